// Windows: the user's UI language, the Japanese catalogue built into
// kestrova.exe (catalogue.rc), and the console written in UTF-16.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <vector>

#include "messages/messages.h"
#include "messages/mo_catalogue.h"

namespace kestrova {
namespace {

// The resource that holds po/ja.po compiled (catalogue.rc).
constexpr char kJapaneseCatalogue[] = "MESSAGES_JA";

struct Message {
  std::string_view original;
  std::string translated;  // in the ANSI code page
};

// Sorted by original; empty unless the user's language is Japanese.
std::vector<Message> g_messages;

// text in UTF-16, from code_page, into *wide; false where it is not
// text in that code page (with flags MB_ERR_INVALID_CHARS).
bool InUtf16(UINT code_page, DWORD flags, std::string_view text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide->assign(static_cast<size_t>(size), L'\0');
  return MultiByteToWideChar(code_page, flags, text.data(), length, &(*wide)[0], size) == size;
}

// text (UTF-8) in the ANSI code page, into *ansi; false where the code page
// lacks one of its characters (a Japanese text on a Windows whose code page
// is not 932). Code page 65001 (UTF-8) takes text as it is.
bool InAnsiCodePage(std::string_view text, std::string* ansi) {
  if (GetACP() == CP_UTF8) {
    ansi->assign(text);
    return true;
  }
  std::wstring wide;
  if (!InUtf16(CP_UTF8, MB_ERR_INVALID_CHARS, text, &wide) || wide.empty()) return false;
  const int wide_size = static_cast<int>(wide.size());
  // Without WC_NO_BEST_FIT_CHARS a look-alike would stand for a character
  // the code page lacks, unnoticed.
  BOOL lacking = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size,
                                       nullptr, 0, nullptr, &lacking);
  if (size <= 0 || lacking) return false;
  ansi->assign(static_cast<size_t>(size), '\0');
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, &(*ansi)[0],
                             size, nullptr, nullptr) == size;
}

// The bytes of the catalogue resource; empty where it is missing.
std::string_view CatalogueResource(const char* name) {
  HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(nullptr, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

// text on stream's console in UTF-16; false where stream is no console,
// or the console did not take it.
bool WrittenToConsole(std::FILE* stream, std::string_view text) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  // What the stream holds for the console goes first.
  std::fflush(stream);
  std::wstring wide;
  DWORD written = 0;
  return InUtf16(CP_ACP, 0, text, &wide) &&
         (wide.empty() || (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                         &written, nullptr) &&
                           written == wide.size()));
}

}  // namespace

void SetUpMessages() {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE) return;
  std::vector<CatalogueEntry> entries;
  if (!ReadMoCatalogue(CatalogueResource(kJapaneseCatalogue), &entries)) return;
  // A message the code page cannot show stays English, whole.
  for (const CatalogueEntry& entry : entries) {
    Message message = {entry.original, std::string()};
    if (InAnsiCodePage(entry.translated, &message.translated)) {
      g_messages.push_back(std::move(message));
    }
  }
}

const char* Translate(const char* message) {
  const std::string_view original = message;
  const auto found = std::lower_bound(
      g_messages.begin(), g_messages.end(), original,
      [](const Message& entry, std::string_view text) { return entry.original < text; });
  if (found == g_messages.end() || found->original != original) return message;
  return found->translated.c_str();
}

bool WriteMessage(std::FILE* stream, std::string_view text) {
  if (WrittenToConsole(stream, text)) return true;
  // Elsewhere as bytes, and so too where the console failed: a failure
  // then shows in the stream's error flag, as the caller may look for it.
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  // msvcrt buffers the standard error where it is a file, and fwrite, unlike
  // fprintf, leaves it there: a message goes out now, in its place among
  // the standard output's lines.
  return stream == stderr ? std::fflush(stderr) == 0 && written : written;
}

}  // namespace kestrova
