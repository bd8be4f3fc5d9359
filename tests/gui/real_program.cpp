/*
 * Runs the real GUI program under Wine and works it with X input, dispatching this thread's
 * messages while it waits. The constructor starts the program suspended, hooks its titles into a
 * log window and then lets it run. Drops, clicks, key presses and close requests go out as shell
 * scripts through RunOnLinux, whose wait keeps title messages coming in. Titles gather in titles_,
 * which Answer compares with a goal to tell when the conversions are done, while it also clicks
 * away the message boxes. Windows of the program are found by process id and class.
 */
#include "real_program.h"

#include <gtest/gtest.h>

#include "title_log.h"
#include "wine_test_support.h"

namespace kestrova_test {
namespace {

constexpr DWORD kPatience = 20000;  // ms for the program to do what a step asks
constexpr int kMessageBoxTextId = 0xFFFF;  // the static that holds a box's text

// Where the drag source's window opens and where the drop lands, in the
// main window's client area, away from its settings button.
constexpr int kSourceX = 500;
constexpr int kSourceY = 400;
constexpr int kDropX = 60;
constexpr int kDropY = 60;

// ------------------------------------------------------------ waiting

// Dispatches this thread's messages (the title log's among them) for up to
// milliseconds.
void DispatchFor(DWORD milliseconds) {
  // With no handles to wait for, this returns at the first message or at the timeout, so a call
  // can take less than milliseconds. A WM_COPYDATA from another process is sent, not posted:
  // PeekMessageA hands it to the window procedure itself and never returns it.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Polls done about every 20 ms and keeps messages flowing in between, so a condition may depend on
// titles that arrive during the wait. done may run many times and may store what it finds.
template <typename Condition>
bool WaitFor(Condition done, DWORD limit_ms) {
  // The unsigned difference stays right when GetTickCount wraps round to zero.
  for (DWORD start = GetTickCount(); GetTickCount() - start < limit_ms;) {
    if (done()) return true;
    DispatchFor(20);
  }
  // One last look, so that a condition met during the final DispatchFor counts, and a limit of 0
  // still checks once.
  return done();
}

// ------------------------------------------------------------ Linux side

// A shell word that stands for text exactly.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes the word, adds an escaped quote
  // and opens the word again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The process id keeps test programs running side by side apart, and the counter keeps the calls
// within one apart. GetTempPathA ends its path with a backslash, so the format adds none.
std::string ScratchPath(const char* suffix) {
  static int counter = 0;
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  char name[MAX_PATH];
  wsprintfA(name, "%skestrova-linux-%lu-%d%s", base, GetCurrentProcessId(), ++counter,
            suffix);
  return name;
}

// True means only that the process was started. With no handle to wait on, a caller learns of its
// end by other means, as RunOnLinux does with its status file.
bool StartLinuxProcess(const std::string& command_line) {
  std::string command = command_line;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Wine runs a Unix executable without giving its caller a handle.
  return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process) != FALSE;
}

// The point at the centre of a window, in screen coordinates, which are
// the X display's own when Wine runs without a virtual desktop.
POINT CentreOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::string Number(long value) { return std::to_string(value); }

// The main window's X window, found by its title.
constexpr char kFindMainWindow[] =
    "window=$(xdotool search --name '^Kestrova for GUI$' | head -n 1)\n"
    "[ -n \"$window\" ] || { echo 'no X window is named Kestrova for GUI'; exit 1; }\n";

// ------------------------------------------------------------ the program

LRESULT CALLBACK TitleLogProc(HWND log, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    auto* titles = reinterpret_cast<std::vector<std::string>*>(
        GetWindowLongPtrA(log, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The sender's data is valid only while this message is handled, so it is copied. The length
    // comes from cbData, so the text needs no terminating zero.
    titles->emplace_back(static_cast<const char*>(data->lpData), data->cbData);
    return TRUE;
  }
  return DefWindowProcA(log, message, wParam, lParam);
}

// Makes a message-only window, which is never shown. It keeps a bare pointer to titles, so the
// vector must outlive the window. The class is registered once per process, however many logs are
// made.
HWND CreateTitleLog(std::vector<std::string>* titles) {
  static const ATOM registered = [] {
    WNDCLASSA log_class = {};
    log_class.lpfnWndProc = TitleLogProc;
    log_class.hInstance = GetModuleHandleA(nullptr);
    log_class.lpszClassName = kTitleLogClass;
    return RegisterClassA(&log_class);
  }();
  EXPECT_NE(registered, 0);
  HWND log = CreateWindowExA(0, kTitleLogClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(log, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(titles));
  return log;
}

// The hook runs inside the program's process, so its procedure has to live in a library that can
// be loaded there. The library is loaded once and stays loaded for later hooks. Returns null when
// the library, the procedure or the hook cannot be had.
HHOOK HookTitles(DWORD thread_id) {
  static HMODULE library = LoadLibraryA(WindowsPath(KESTROVA_TITLE_HOOK).c_str());
  if (library == nullptr) return nullptr;
  auto procedure = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, kTitleHookName)));
  if (procedure == nullptr) return nullptr;
  return SetWindowsHookExA(WH_CALLWNDPROCRET, procedure, library, thread_id);
}

// Carries the wanted values into the EnumWindows callback and the match back out.
struct Search {
  DWORD process_id;
  const char* class_name;
  const char* caption;  // null: any caption
  HWND found;
};

std::string TextOf(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (owner == search->process_id && IsWindowVisible(window) &&
      lstrcmpA(name, search->class_name) == 0 &&
      (search->caption == nullptr || TextOf(window) == search->caption)) {
    search->found = window;
    // FALSE ends the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}

// Returns null when nothing matches. EnumWindows also returns FALSE when the callback stops it, so
// the answer is read from found instead.
HWND FindVisibleWindowOf(DWORD process_id, const char* class_name, const char* caption) {
  Search search{process_id, class_name, caption, nullptr};
  EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// Asks Wine itself for the mapping, through a function that only Wine's kernel32 exports. On
// failure it records a test failure and returns an empty string.
std::string UnixPath(const std::string& windows_path) {
  using UnixFileName = char*(CDECL*)(LPCWSTR);
  static const auto to_unix = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) {
    ADD_FAILURE() << "not running under Wine";
    return "";
  }
  wchar_t wide[MAX_PATH * 2];
  if (MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide, MAX_PATH * 2) == 0) {
    ADD_FAILURE() << "cannot read the path " << windows_path;
    return "";
  }
  char* unix_path = to_unix(wide);
  std::string result = unix_path != nullptr ? unix_path : "";
  // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
  // copy into result first.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Runs script in /bin/sh and returns its exit status with its standard output and errors together.
// The status stays -1 when the shell cannot be started or the limit passes.
LinuxResult RunOnLinux(const std::string& script, DWORD limit_ms) {
  const std::string body = ScratchPath(".body.sh"), runner = ScratchPath(".sh");
  const std::string pid = ScratchPath(".pid"), status = ScratchPath(".status");
  const std::string output = ScratchPath(".out");
  WriteFileBytes(body, script);
  // The body runs as a child of its own, so that its process id is known
  // and its traps are its own; the runner writes its exit status last.
  WriteFileBytes(runner,
                 "exec >" + Quoted(UnixPath(output)) + " 2>&1\n"
                 "/bin/sh " + Quoted(UnixPath(body)) + " &\n"
                 "echo $! >" + Quoted(UnixPath(pid)) + "\n"
                 "wait $!\n"
                 "echo $? >" + Quoted(UnixPath(status) + ".part") + " && mv " +
                 Quoted(UnixPath(status) + ".part") + " " + Quoted(UnixPath(status)) + "\n");
  LinuxResult result{-1, ""};
  if (!StartLinuxProcess("/bin/sh \"" + UnixPath(runner) + "\"")) {
    ADD_FAILURE() << "cannot start /bin/sh";
    return result;
  }
  std::string text;
  // The runner writes the status under another name and then renames it, so once this file can be
  // read it holds the whole number.
  if (WaitFor([&] { return ReadFileBytes(status, &text); }, limit_ms)) {
    result.status = atoi(text.c_str());
  } else if (ReadFileBytes(pid, &text)) {
    // Only the body is killed. The runner's wait then returns and it still writes a status, which
    // is awaited so that the runner is done with the files before they are deleted. That late
    // status is not reported.
    StartLinuxProcess("/bin/kill " + std::to_string(atoi(text.c_str())));
    WaitFor([&] { return FileExists(status); }, 5000);
  }
  // Read after a timeout too, so that a failure message can show how far the script came.
  ReadFileBytes(output, &result.output);
  for (const std::string& file : {body, runner, pid, status, output}) {
    DeleteFileA(file.c_str());
  }
  return result;
}

// The log window must exist before the hook that feeds it, and the hook before the program runs.
// Arguments are put in quotes but not escaped, so one must not contain a quote or end in a
// backslash.
RealProgram::RealProgram(const std::vector<std::string>& arguments) {
  log_ = CreateTitleLog(&titles_);
  std::string command = "\"" + WindowsPath(KESTROVA_GUI_EXE) + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Suspended until the title hook is set, so that not even the first
  // title of a conversion it starts with is missed.
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process_)) {
    ADD_FAILURE() << "cannot start " << command;
    return;
  }
  hook_ = HookTitles(process_.dwThreadId);
  EXPECT_NE(hook_, nullptr) << "cannot hook the program's titles";
  ResumeThread(process_.hThread);
  // Stops early if the program ends without showing a window. window_ is then null, and no test
  // failure is recorded here.
  WaitFor([&] {
    window_ = FindVisibleWindowOf(process_.dwProcessId, kMainWindowClassName, nullptr);
    return window_ != nullptr ||
           WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
  }, kPatience);
}

RealProgram::~RealProgram() {
  if (process_.hProcess != nullptr) {
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, kPatience);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  // The log goes while titles_, which it points to, still exists.
  DestroyWindow(log_);
}

// Leaves titles_ empty, so later counts start again from zero.
std::vector<std::string> RealProgram::TakeTitles() {
  std::vector<std::string> titles;
  titles.swap(titles_);
  return titles;
}

std::vector<ShownBox> RealProgram::Drop(const std::vector<std::string>& paths,
                                        std::vector<int> buttons, size_t title_count) {
  std::vector<ShownBox> shown;
  // Taken before the drag, since titles can arrive while the script runs. With 3 titles held and 2
  // expected, the goal is 5.
  const size_t goal = titles_.size() + title_count;
  // A program still busy (Wine stalls it for a while after a window of
  // its own closes) cannot answer the drag source, which then gives up.
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &result), 0)
      << "the program does not respond";
  POINT target = {kDropX, kDropY};
  ClientToScreen(window_, &target);
  std::string files;
  for (const std::string& path : paths) files += " " + Quoted(UnixPath(path));
  // The button goes down at 540, 440, inside the source's window, and the pointer then moves to
  // 530, 430, which starts the drag.
  const std::string source_x = Number(kSourceX + 40), source_y = Number(kSourceY + 40);
  // The drag starts once the pointer has moved a little with the button
  // down; each step gives the drag source and Wine time to exchange their
  // XDND messages. The drag source ends when Wine confirms the drop.
  LinuxResult drop = RunOnLinux(
      "status=$(mktemp)\n"
      "/usr/bin/python3 " KESTROVA_GUI_TEST_DIR "/drag_source.py " + Number(kSourceX) +
      " " + Number(kSourceY) + " \"$status\"" + files + " &\n"
      "source=$!\n"
      "trap 'kill $source 2>/dev/null; rm -f \"$status\"' EXIT\n"
      "for i in $(seq 200); do grep -q ready \"$status\" && break; sleep 0.05; done\n"
      "xdotool mousemove " + source_x + " " + source_y + " sleep 0.1 mousedown 1 sleep 0.1"
      " mousemove " + Number(kSourceX + 30) + " " + Number(kSourceY + 30) + " sleep 0.1"
      " mousemove " + Number(target.x + 20) + " " + Number(target.y + 20) + " sleep 0.2"
      " mousemove " + Number(target.x) + " " + Number(target.y) + " sleep 0.5 mouseup 1\n"
      "wait $source\n"
      "result=$?\n"
      "cat \"$status\"\n"
      "exit $result\n");
  if (drop.status != 0) {
    ADD_FAILURE() << "the drop failed: " << drop.output;
    return shown;
  }
  Answer(&buttons, &shown, goal);
  return shown;
}

// Unlike in Drop, title_count includes the titles already held since the last TakeTitles.
std::vector<ShownBox> RealProgram::AwaitConversions(std::vector<int> buttons,
                                                    size_t title_count) {
  std::vector<ShownBox> shown;
  Answer(&buttons, &shown, title_count);
  return shown;
}

// Answers message boxes in the order of buttons and records each in shown. It is done when the
// buttons are used up, the goal is reached, the main window accepts files again and no dialog is
// open.
void RealProgram::Answer(std::vector<int>* buttons, std::vector<ShownBox>* shown,
                         size_t goal) {
  auto finished = [&] {
    return buttons->empty() && titles_.size() >= goal &&
           (GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  };
  for (DWORD start = GetTickCount(); GetTickCount() - start < kPatience;) {
    HWND box = FindVisibleWindowOf(process_.dwProcessId, "#32770", nullptr);
    if (box != nullptr && GetDlgItem(box, kMessageBoxTextId) != nullptr) {
      shown->push_back({TextOf(box), TextOf(GetDlgItem(box, kMessageBoxTextId)),
                        GetWindow(box, GW_OWNER) == window_});
      int button = IDOK;
      if (!buttons->empty()) {
        button = buttons->front();
        buttons->erase(buttons->begin());
      } else {
        ADD_FAILURE() << "a box nobody expected: " << shown->back().text;
        // An unexpected box is still closed, with No where it has no OK button, so that the
        // program can go on.
        if (GetDlgItem(box, IDOK) == nullptr) button = IDNO;
      }
      HWND control = GetDlgItem(box, button);
      EXPECT_NE(control, nullptr) << "the box has no button " << button;
      if (control == nullptr) return;
      Click(control);
      // Without this wait the next pass could find the same box and spend another button on it.
      EXPECT_TRUE(WaitUntilGone(box)) << "the box stayed open";
      continue;
    }
    // Looks again after finished, since a box may have opened since the search above.
    if (finished() && FindVisibleWindowOf(process_.dwProcessId, "#32770", nullptr) == nullptr) {
      return;
    }
    DispatchFor(20);
  }
  ADD_FAILURE() << "the program did not finish: " << titles_.size() << " of " << goal
                << " titles, " << buttons->size() << " boxes still expected";
}

// Clicks with the X pointer, so the control's centre must not be covered by another window.
void RealProgram::Click(HWND control) {
  POINT centre = CentreOf(control);
  LinuxResult click =
      RunOnLinux("xdotool mousemove " + Number(centre.x) + " " + Number(centre.y) + " click 1\n");
  EXPECT_EQ(click.status, 0) << click.output;
}

HWND RealProgram::WaitForDialog(const char* caption, DWORD limit_ms) {
  HWND dialog = nullptr;
  WaitFor([&] {
    dialog = FindVisibleWindowOf(process_.dwProcessId, "#32770", caption);
    return dialog != nullptr;
  }, limit_ms);
  return dialog;
}

// A window that is hidden but not destroyed counts as gone.
bool RealProgram::WaitUntilGone(HWND window, DWORD limit_ms) {
  return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, limit_ms);
}

// Returns once the request script has ended, which need not be when the program has closed;
// WaitForExit waits for that.
void RealProgram::RequestClose() {
  LinuxResult close = RunOnLinux(std::string(kFindMainWindow) +
                                 "/usr/bin/python3 " KESTROVA_GUI_TEST_DIR
                                 "/close_request.py \"$window\"\n");
  EXPECT_EQ(close.status, 0) << close.output;
}

void RealProgram::PressAltF4() {
  // The key goes to whichever window has the focus, so the main window is focused first and given
  // 0.2 seconds to take it.
  LinuxResult keys = RunOnLinux(std::string(kFindMainWindow) +
                                "xdotool windowfocus \"$window\" sleep 0.2 key alt+F4\n");
  EXPECT_EQ(keys.status, 0) << keys.output;
}

// Returns STILL_ACTIVE if the program has not ended within the limit.
DWORD RealProgram::WaitForExit(DWORD limit_ms) {
  WaitFor([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; },
          limit_ms);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

}  // namespace kestrova_test
