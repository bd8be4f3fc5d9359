// Started in a console of its own by messages_test: sets the console's
// output code page to 437 (the OEM code page of the United States), which
// has no Japanese, runs the command line given after the file name on that
// console, and writes into the file what the console then shows: its rows
// in UTF-16, each without its trailing spaces and ended by "\n", up to the
// last row that is not blank.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!SetConsoleOutputCP(437) || !GetConsoleScreenBufferInfo(console, &info)) return 3;
  // The rest of the command line as it was given: after the probe's own
  // name and the file's.
  std::string command;
  for (int i = 2; i < argc; ++i) command += std::string(i > 2 ? " " : "") + "\"" + argv[i] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 4;
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::wstring shown;
  std::wstring blank_rows;
  for (SHORT row = 0; row < info.dwSize.Y; ++row) {
    std::wstring text(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(console, &text[0], info.dwSize.X, COORD{0, row}, &read)) {
      return 5;
    }
    text.resize(read);
    text.erase(text.find_last_not_of(L' ') + 1);
    if (text.empty()) {
      blank_rows += L"\n";
    } else {
      shown += blank_rows + text + L"\n";
      blank_rows.clear();
    }
  }
  std::FILE* findings = std::fopen(argv[1], "wb");
  if (findings == nullptr) return 1;
  std::fwrite(shown.data(), sizeof(wchar_t), shown.size(), findings);
  return std::fclose(findings) == 0 ? 0 : 1;
}
