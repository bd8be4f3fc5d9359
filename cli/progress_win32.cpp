#include <windows.h>

#include "cli/options.h"
#include "cli/progress.h"

namespace kestrova {

int64_t SourceSize(const std::string& file) {
  if (file == kStandardStreams) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    LARGE_INTEGER size;
    if (GetFileType(input) != FILE_TYPE_DISK) return kUnknownSize;
    return GetFileSizeEx(input, &size) ? size.QuadPart : 0;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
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

// The classic console shows escape sequences as text: the line is
// overwritten with spaces instead.
std::string Rubout(size_t size) { return "\r" + std::string(size, ' ') + "\r"; }

}  // namespace kestrova
