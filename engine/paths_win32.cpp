#include <windows.h>
#include <shlwapi.h>

#include <cstring>

#include "engine/charset.h"
#include "engine/escape.h"
#include "engine/paths.h"

namespace kestrova {
namespace {

// Copies text into a MAX_PATH buffer; false when it does not fit.
bool CopyToPathBuffer(std::string_view text, char (&buffer)[MAX_PATH]) {
  if (text.size() >= MAX_PATH) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

// Whether a page that declares charset reads the ANSI code page's bytes
// as that code page has them: charset names Shift_JIS and the code page is
// 932. Any other code page's names are not told apart, so their pages get
// character references, which are right under every set.
bool NamesTheAnsiCharset(std::string_view charset) {
  return GetACP() == 932 && NamesShiftJis(charset);
}

// The characters of a name in the ANSI code page, surrogate pairs joined.
std::u32string DecodedName(std::string_view name) {
  std::u32string characters;
  const int size = static_cast<int>(name.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  if (wide_size <= 0) return characters;
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, &wide[0], wide_size);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = wide[i];
    char32_t next = i + 1 < wide.size() ? wide[i + 1] : 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      characters += 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    } else {
      characters += unit;
    }
  }
  return characters;
}

}  // namespace

// The shell path functions walk the ANSI code page's characters, so a
// double-byte character whose second byte is 0x5C separates nothing.
bool PageDestination(std::string_view source, std::string_view folder,
                     std::string* destination) {
  char path[MAX_PATH];
  if (!CopyToPathBuffer(source, path)) return false;
  if (folder.empty()) {
    if (!PathRenameExtensionA(path, ".html")) return false;
    *destination = path;
    return true;
  }
  char name[MAX_PATH];
  char base[MAX_PATH];
  char combined[MAX_PATH];
  if (!CopyToPathBuffer(PathFindFileNameA(path), name) ||
      !PathRenameExtensionA(name, ".html") ||
      !CopyToPathBuffer(folder, base) ||
      PathCombineA(combined, base, name) == nullptr) {
    return false;
  }
  *destination = combined;
  return true;
}

// The folder's last character is found character by character: a
// double-byte one may end in the byte of '\'.
std::string JoinPath(std::string_view folder, std::string_view name) {
  char last = '\0';
  for (size_t i = 0; i < folder.size(); ++i) {
    last = folder[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(folder[i])) && i + 1 < folder.size()) {
      last = '\0';
      ++i;
    }
  }
  std::string joined(folder);
  if (!folder.empty() && last != '\\' && last != '/' && last != ':') joined += '\\';
  return joined.append(name);
}

std::string FileNameOf(std::string_view path) {
  std::string name(path);
  PathStripPathA(&name[0]);
  return name.c_str();
}

// Names are in the ANSI code page. They pass as bytes under its own
// character set, as the program's own Shift_JIS pages have them; a page
// that declares another set (UTF-8, EUC-JP) gets their characters instead.
std::string TitleMarkup(std::string_view title, std::string_view charset) {
  return NamesTheAnsiCharset(charset) ? EscapeHtml(title) : CharacterMarkup(DecodedName(title));
}

}  // namespace kestrova
