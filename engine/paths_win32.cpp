#include <windows.h>
#include <shlwapi.h>

#include <cstring>

#include "engine/engine.h"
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

std::string FileNameOf(std::string_view path) {
  std::string name(path);
  PathStripPathA(&name[0]);
  return name.c_str();
}

// Names are in the ANSI code page, as is the page: they pass as bytes.
std::string TitleMarkup(std::string_view title) { return EscapeHtml(title); }

}  // namespace kestrova
