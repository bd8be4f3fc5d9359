// Started in a console of its own by progress_test, its standard output
// elsewhere: writes into the file named by its argument what kestrova.exe's
// progress line finds of that console.
#include <windows.h>

#include <cstdio>

#include "cli/progress.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Wine opens a new console's window narrower than its buffer: the window
  // is made to span the buffer, as wide as the test asked.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(error, &info)) {
    SMALL_RECT window = {0, info.srWindow.Top, static_cast<SHORT>(info.dwSize.X - 1),
                         info.srWindow.Bottom};
    SetConsoleWindowInfo(error, TRUE, &window);
  }
  std::FILE* findings = std::fopen(argv[1], "w");
  if (findings == nullptr) return 1;
  std::fprintf(findings,
               "standard error a console: %d, standard output that console: %d, columns: %d\n",
               kestrova::StandardErrorIsTerminal(), kestrova::StandardOutputIsThatTerminal(),
               kestrova::TerminalColumns());
  return std::fclose(findings) == 0 ? 0 : 1;
}
