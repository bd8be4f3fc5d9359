// What the title hook library and the tests agree on.
#ifndef KESTROVA_TESTS_GUI_TITLE_LOG_H_
#define KESTROVA_TESTS_GUI_TITLE_LOG_H_

namespace kestrova_test {

// The program's main window class, whose titles are logged.
constexpr char kMainWindowClassName[] = "kestrova_gui";
// The class of the test's message-only window that receives each title as
// WM_COPYDATA (the bytes, without a terminator).
constexpr char kTitleLogClass[] = "kestrova_test_title_log";
// The hook procedure's exported name.
constexpr char kTitleHookName[] = "TitleHook";

}  // namespace kestrova_test

#endif  // KESTROVA_TESTS_GUI_TITLE_LOG_H_
