// The program's entry: registers the main window's class, creates the
// window and runs the message loop until the quit message.
#include <windows.h>

#include "app/main_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  if (kestrova::RegisterMainWindowClass(instance) == 0) return 0;
  if (kestrova::CreateMainWindow(instance, show_command) == 0) return 0;
  // Zeroed, so a first fetch that fails ends the program with 0.
  MSG message = {};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
