// The program's entry: registers the main window's class, creates the
// window, converts the files named on the command line as one drop, and
// runs the message loop until the quit message.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/drop_handling_win32.h"
#include "app/main_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  if (kestrova::RegisterMainWindowClass(instance) == 0) return 0;
  HWND window = kestrova::CreateMainWindow(instance, show_command);
  if (window == nullptr) return 0;
  // Files dropped on the program's icon, or sent to it, arrive as its
  // arguments (split by the C runtime, in the ANSI code page).
  kestrova::ConvertFilesAsOneDrop(window, std::vector<std::string>(__argv + 1, __argv + __argc));
  // Zeroed, so a first fetch that fails ends the program with 0.
  MSG message = {};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
