#include <windows.h>

#include <cstring>
#include <string>

#include "cli/options.h"
#include "cli/progress.h"

namespace kestrova {
namespace {

// The full path of file, as the system opens it: "nul.txt" is "\\.\nul";
// file itself where it has none.
std::string FullPath(const std::string& file) {
  const DWORD size = GetFullPathNameA(file.c_str(), 0, nullptr, nullptr);
  std::string full(size, '\0');
  const DWORD length = size == 0 ? 0 : GetFullPathNameA(file.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return file;
  full.resize(length);
  return full;
}

// Whether a full path names no file on a disk: a device ("\\.\CON",
// "\\.\COM1") or a named pipe ("\\.\pipe\NAME", "\\HOST\pipe\NAME"),
// where a disk's files are "C:\...", "\\?\C:\..." and "\\HOST\SHARE\...".
bool NamesNoDiskFile(const std::string& full) {
  auto starts = [](const char* text, const char* prefix) {
    return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
  };
  const char* rest = full.c_str();
  if (starts(rest, "\\\\.\\") || starts(rest, "\\\\?\\")) {
    rest += 4;
    if (rest[0] != '\0' && rest[1] == ':') return false;
    if (!starts(rest, "UNC\\")) return true;
    rest += 4;
  } else if (starts(rest, "\\\\")) {
    rest += 2;
  } else {
    return false;
  }
  // "HOST\SHARE\...", where a host's named pipes are its share "pipe". A
  // name in the ANSI code page may hold a backslash as the second byte of a
  // character.
  while (*rest != '\0' && *rest != '\\') rest = CharNextA(rest);
  return starts(rest, "\\pipe\\");
}

}  // namespace

int64_t SourceSize(const std::string& file) {
  if (file == kStandardStreams) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    LARGE_INTEGER size;
    if (GetFileType(input) != FILE_TYPE_DISK) return kUnknownSize;
    return GetFileSizeEx(input, &size) ? size.QuadPart : 0;
  }
  // Not even looked at: opening a named pipe, if only for its attributes,
  // would take it from the conversion.
  if (NamesNoDiskFile(FullPath(file))) return kUnknownSize;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolderSize;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

// A console handle takes console modes; a file or a pipe does not.
bool StandardErrorIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// A process has one console at most: any console handle is that one.
bool StandardOutputIsThatTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool StandardInputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 80;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// A console has no process groups to take turns with.
bool InTerminalForeground() { return true; }

// The classic console shows escape sequences as text: the line is
// overwritten with spaces instead.
std::string Rubout(size_t size) { return "\r" + std::string(size, ' ') + "\r"; }

}  // namespace kestrova
