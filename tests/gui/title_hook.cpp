// A hook library that the tests set on the real program's thread, so that
// they see every title its main window takes, in order, from outside its
// process: after each WM_SETTEXT to the main window, the window's title as
// it then stands is sent to the test's log window, and the program waits
// until the test has taken it.
#include <windows.h>

#include "title_log.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK TitleHook(int code, WPARAM wParam,
                                                            LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  char class_name[64];
  if (code == HC_ACTION && message->message == WM_SETTEXT &&
      GetClassNameA(message->hwnd, class_name, sizeof class_name) &&
      lstrcmpA(class_name, kestrova_test::kMainWindowClassName) == 0) {
    char title[300];
    int length = GetWindowTextA(message->hwnd, title, sizeof title);
    HWND log = FindWindowExA(HWND_MESSAGE, nullptr, kestrova_test::kTitleLogClass, nullptr);
    if (log != nullptr) {
      COPYDATASTRUCT data = {0, static_cast<DWORD>(length), title};
      DWORD_PTR result = 0;
      SendMessageTimeoutA(log, WM_COPYDATA, reinterpret_cast<WPARAM>(message->hwnd),
                          reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &result);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
