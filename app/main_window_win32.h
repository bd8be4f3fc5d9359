// The main window: class "kestrova_gui", a small fixed-size drop target
// with the idle title "Kestrova for GUI", the painted prompt and the
// settings button (control 100). It loads the settings while it is created
// and saves them when it is asked to close; dropped files go to the drop
// handling, the settings button opens the settings dialog.
#ifndef KESTROVA_APP_MAIN_WINDOW_WIN32_H_
#define KESTROVA_APP_MAIN_WINDOW_WIN32_H_

#include <windows.h>

namespace kestrova {

constexpr char kMainWindowClass[] = "kestrova_gui";

// The prompt painted into the window, Shift_JIS.
extern const char kDropPrompt[];

// Registers the window class; 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window, shows it with show_command and updates it.
// Null when no window was made (also when the stored settings were refused
// and the window closed itself while it was created).
HWND CreateMainWindow(HINSTANCE instance, int show_command);

// Decodes the messages and calls one handler each; returns 0 for every
// message it handles, DefWindowProcA's result for all others.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam);

}  // namespace kestrova

#endif  // KESTROVA_APP_MAIN_WINDOW_WIN32_H_
