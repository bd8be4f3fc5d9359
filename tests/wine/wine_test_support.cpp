/*
 * Gives the Windows tests a folder of their own, plain file helpers, a way to run a program and
 * collect its exit code and messages, and tools that drive a window by messages. Relative paths
 * resolve in the folder that TemporaryCurrentDirectory has made current, and started programs
 * inherit that folder. RunConsoleProgram opens the standard handles and leaves the start and the
 * wait to RunProgram. The window helpers act on the calling thread's windows and make progress
 * only while that thread dispatches messages. Window procedures and timer callbacks get no object
 * of ours, so titles and boxes are recorded in namespace globals: use one TitleRecorder and one
 * BoxAnswerer at a time.
 */
#include "wine_test_support.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "app/main_window_win32.h"
#include "settings/settings.h"

namespace kestrova_test {

const char kErrorCaptionSjis[] = "\x83\x47\x83\x89\x81\x5b";  // エラー
const char kWarningCaptionSjis[] = "\x8c\x78\x8d\x90";        // 警告
// The second byte is 0x5c, the same as an ASCII backslash, so a name with this character shows
// whether code that splits paths byte by byte cuts it in half.
const char kHyou[] = "\x95\x5c";                            // 表

// ---------------------------------------------------------------- files

namespace {

// The ANSI text as CreateProcessA passes it on.
std::wstring Wide(std::string_view ansi) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // the string gets exactly the converted characters; empty text gives size 0 and an empty string.
  int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                 nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], size);
  return wide;
}

// Removes the folder and everything in it, by the wide functions: a name
// the code page lacks has no ANSI name to remove it by. (Symbolic links
// are SymbolicLink's to remove.) False when the folder is still there.
bool RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  // A folder that does not exist skips the loop, and the check at the end then answers true, so
  // callers need not ask first whether it is there.
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // In a do-while loop, continue goes on to FindNextFileW. Without this test the recursion
      // would descend into the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The result can be ignored: whatever stays behind in a subfolder makes the removal of
        // this folder fail too, and the last line reports that.
        RemoveTree(path);
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // An open search keeps a handle on the folder, so it must be closed before RemoveDirectoryW.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
  return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TemporaryCurrentDirectory::TemporaryCurrentDirectory() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  static int counter = 0;
  char name[MAX_PATH];
  // The process id keeps test processes running side by side apart, the counter the objects within
  // one process: the first two in process 1234 end in "-1234-1" and "-1234-2".
  wsprintfA(name, "%skestrova-test-%lu-%d", base, GetCurrentProcessId(), ++counter);
  path_ = name;
  RemoveTree(Wide(path_));  // what a test ended by force left
  if (!CreateDirectoryA(path_.c_str(), nullptr)) {
    // A constructor cannot use ASSERT_*, which returns from the function, so the failure is
    // recorded and construction goes on.
    ADD_FAILURE() << "cannot create " << path_;
  }
  char previous[MAX_PATH];
  // Kept for the destructor to go back to. Nested objects must therefore end in the reverse order
  // of their making.
  GetCurrentDirectoryA(sizeof previous, previous);
  previous_ = previous;
  if (!SetCurrentDirectoryA(path_.c_str())) {
    ADD_FAILURE() << "cannot enter " << path_;
  }
}

TemporaryCurrentDirectory::~TemporaryCurrentDirectory() {
  // Windows does not remove a folder that is a process's current one, so this process has to leave
  // it first.
  SetCurrentDirectoryA(previous_.c_str());
  // Left behind, it would take the name of a later test's folder whose
  // process gets the same id. The host of a console made for a program
  // (CREATE_NEW_CONSOLE) keeps the program's current folder for some 200 ms
  // after the program ends: it is tried for up to 5 s.
  bool removed = RemoveTree(Wide(path_));
  for (int tries = 0; !removed && tries < 50; ++tries) {
    Sleep(100);
    removed = RemoveTree(Wide(path_));
  }
  if (!removed) ADD_FAILURE() << "cannot remove " << path_;
}

// Replaces a file that is already there. A failed ASSERT leaves only this function: the calling
// test runs on, with the failure recorded.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                      &written, nullptr);
  // Closed before the check, so that a failed assertion does not leave the handle open.
  CloseHandle(file);
  ASSERT_TRUE(ok && written == bytes.size()) << "cannot write " << path;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  // A missing folder gives the same empty list as an empty one.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // std::string compares its characters as unsigned bytes, so "C.html" comes before "a.html" and
  // names that start with a Shift_JIS lead byte come last. The search itself promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Returns before the clear: when the file cannot be opened, the caller's string keeps what it
  // held.
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char block[4096];
  DWORD got = 0;
  bool ok = true;
  // The loop ends in two ways: at the end of the file ReadFile succeeds with 0 bytes and ok stays
  // true, on an error ok becomes false. An empty file is thus a success with no bytes.
  while ((ok = ReadFile(file, block, sizeof block, &got, nullptr) != 0) && got > 0) {
    bytes->append(block, got);
  }
  CloseHandle(file);
  return ok;
}

std::string Contents(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, &bytes)) << "no file " << path;
  return bytes;
}

bool FileExists(const std::string& path) {
  // True for a folder as well as for a file.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << "cannot create " << path;
}

namespace {

// Whether the folder holds an entry at path, a link to nothing included.
bool HasEntry(const std::string& path) {
  WIN32_FIND_DATAA found;
  // The path is taken as a search pattern, so it must not hold '*' or '?', which would let another
  // entry answer for it.
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// The path in Linux's file system that Wine maps the Windows path to; ""
// when there is none.
std::string UnixPath(const std::string& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t* path);
  // Looked up at run time because only Wine's kernel32.dll exports it; elsewhere the pointer is
  // null and the result is "".
  const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  char full[MAX_PATH];
  const DWORD size = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // With too small a buffer GetFullPathNameA returns the size it needs, which is not less than the
  // buffer's, so that case is told from success by the size.
  if (unix_file_name == nullptr || size == 0 || size >= sizeof full) return "";
  char* unix_path = unix_file_name(Wide(full).c_str());
  if (unix_path == nullptr) return "";
  std::string result = unix_path;
  // The name was allocated on the process heap for the caller, who frees it once it is copied.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Starts a Unix program, then waits up to 5 s for the entry at path to be
// there or gone; false when it is not so by then.
bool RunUnixUntil(std::string command, const std::string& path, bool there) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  // The handles are tested for null since the started program is a Unix one, not a Windows
  // process. For the same reason success is judged by the entry at path, not by an exit code.
  for (HANDLE handle : {process.hThread, process.hProcess}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  for (int waited = 0; HasEntry(path) != there && waited < 500; ++waited) Sleep(10);
  return HasEntry(path) == there;
}

}  // namespace

SymbolicLink::SymbolicLink(const std::string& target, const std::string& path) : path_(path) {
  const std::string unix_path = UnixPath(path);
  if (unix_path.empty()) {
    ADD_FAILURE() << "no Linux path for " << path;
  } else if (!RunUnixUntil("/bin/ln -s \"" + target + "\" \"" + unix_path + "\"", path, true)) {
    ADD_FAILURE() << "cannot link " << path << " to " << target;
  } else {
    // Set only once the link is seen to exist, so the destructor removes nothing that this object
    // did not make.
    unix_path_ = unix_path;
  }
}

SymbolicLink::~SymbolicLink() {
  if (unix_path_.empty()) return;
  EXPECT_TRUE(RunUnixUntil("/bin/rm \"" + unix_path_ + "\"", path_, false))
      << "cannot remove " << path_;
}

// ---------------------------------------------------------------- drops

HDROP MakeDropHandle(const std::vector<std::string>& paths) {
  // The header, each path with its terminating zero, and one more zero that ends the list: "a.txt"
  // and "b.txt" need 6 + 6 + 1 = 13 bytes after the header.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& path : paths) size += path.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->pt = {20, 20};
  header->fNC = FALSE;
  header->fWide = FALSE;
  char* names = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
  for (const std::string& path : paths) {
    std::memcpy(names, path.c_str(), path.size() + 1);
    names += path.size() + 1;
  }
  *names = '\0';  // GHND zeroed it already; the list's end, stated
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

void RegisterMainWindowClassOnce() {
  // A function's static is initialised once, so the class is registered at the first call only; a
  // second registration under the same name would fail. The result is still checked at each call.
  static const ATOM atom = kestrova::RegisterMainWindowClass(GetModuleHandleA(nullptr));
  ASSERT_NE(atom, 0);
}

HWND CreateTestMainWindow(int show_command) {
  RegisterMainWindowClassOnce();
  if (kestrova::CreateMainWindow(GetModuleHandleA(nullptr), show_command) == 0) {
    return nullptr;
  }
  std::vector<HWND> windows = ThreadWindowsOfClass(kestrova::kMainWindowClass);
  // Exactly one window must be found: an earlier main window still open on this thread makes the
  // result null, as the new one could not be told from it.
  return windows.size() == 1 ? windows[0] : nullptr;
}

// ---------------------------------------------------------------- drops

TemporaryCurrentDirectory* DropFixture::directory_ = nullptr;
HWND DropFixture::window_ = nullptr;

void DropFixture::SetUpTestSuite() {
  directory_ = new TemporaryCurrentDirectory;
  window_ = CreateTestMainWindow();
}

void DropFixture::TearDownTestSuite() {
  // The window goes first and its remaining messages are dispatched before the folder is deleted,
  // the reverse of the order in SetUpTestSuite.
  DestroyWindow(window_);
  DispatchPendingMessages();
  delete directory_;
}

void DropFixture::SetUp() {
  ASSERT_NE(window_, nullptr);
  // The window and the temporary folder are shared by the whole suite; a subfolder with the test's
  // name keeps each test's files apart.
  folder_ = directory_->path() + "\\" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
  MakeFolder(folder_);
  // The settings are a global that outlives a test, so each test starts again from the defaults.
  kestrova::g_settings = kestrova::Settings{};
  recorder_ = new TitleRecorder(window_);
}

void DropFixture::TearDown() {
  delete recorder_;
  recorder_ = nullptr;
}

void DropFixture::Drop(const std::vector<std::string>& paths) {
  // A drop is posted, as the shell does it, and the queue is then emptied here, so the window has
  // handled the message by the time this returns.
  PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle(paths)), 0);
  DispatchPendingMessages();
}

std::string Page(const std::string& title, const std::string& body) {
  // Title and body go in as they are, with no escaping. The line break before the closing FONT tag
  // is added to the body's own: "x\r\n" is followed by an empty line. Nothing follows the closing
  // HTML tag.
  return "<HTML>\r\n<HEAD>\r\n<TITLE>" + title +
         "</TITLE>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
         "CHARSET=Shift_JIS\">\r\n</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE=\"3\">\r\n" +
         body + "\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>";
}

std::string WindowsPath(std::string_view path) {
  std::string windows(path);
  for (char& c : windows) {
    // Going byte by byte cannot hit half a Shift_JIS character: second bytes start at 0x40, above
    // '/' (0x2f).
    if (c == '/') c = '\\';
  }
  return windows;
}

DWORD RunProgram(std::string_view path, const std::string& arguments,
                 const StandardHandles& handles, const ProgramHooks& hooks) {
  // Only text the ANSI code page can express comes through here; the wide overload takes arguments
  // with other characters.
  return RunProgram(path, Wide(arguments), handles, hooks);
}

DWORD RunProgram(std::string_view path, const std::wstring& arguments,
                 const StandardHandles& handles, const ProgramHooks& hooks) {
  // The path is quoted so that a space in it does not end the program's name, since CreateProcessW
  // gets no separate application name.
  std::wstring command = L"\"" + Wide(WindowsPath(path)) + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  bool redirected = handles.input != nullptr || handles.output != nullptr ||
                    handles.error != nullptr;
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    // STARTF_USESTDHANDLES replaces all three handles at once, so one that was not given is filled
    // with this process's own.
    auto either = [](HANDLE given, DWORD own) {
      return given != nullptr ? given : GetStdHandle(own);
    };
    startup.hStdInput = either(handles.input, STD_INPUT_HANDLE);
    startup.hStdOutput = either(handles.output, STD_OUTPUT_HANDLE);
    startup.hStdError = either(handles.error, STD_ERROR_HANDLE);
  }
  // No CREATE_NO_WINDOW: with it, Wine does not pass the handles on.
  PROCESS_INFORMATION process = {};
  // Inheritance is switched on only with redirection, and the handles given must themselves have
  // been created inheritable, or the program cannot use them.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, redirected,
                      hooks.creation_flags | (hooks.before_start ? CREATE_SUSPENDED : 0),
                      nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << command;
    return 0xDEAD;
  }
  if (hooks.before_start) {
    // The program is still suspended here, so the hook can prepare for its process id before its
    // main thread runs.
    hooks.before_start(process.dwProcessId);
    ResumeThread(process.hThread);
  }
  if (hooks.meanwhile) hooks.meanwhile();
  // The wait starts only when the meanwhile hook has returned. A program still running 30 s later
  // yields STILL_ACTIVE (259) as its code.
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

ConsoleRun RunConsoleProgram(std::string_view path, const std::string& arguments,
                             const std::string& input, const std::string& output,
                             const ProgramHooks& hooks) {
  return RunConsoleProgram(path, Wide(arguments), input, output, hooks);
}

ConsoleRun RunConsoleProgram(std::string_view path, const std::wstring& arguments,
                             const std::string& input, const std::string& output,
                             const ProgramHooks& hooks) {
  // The messages go to a file outside the current directory, so that they
  // are never among the files a test looks at.
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  char log[MAX_PATH];
  // One log for each process, emptied at each run by CREATE_ALWAYS, so two runs within one process
  // must not overlap.
  wsprintfA(log, "%skestrova-messages-%lu.log", folder, GetCurrentProcessId());
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  StandardHandles handles;
  handles.error = CreateFileA(log, GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Output and errors share one handle and so one file position: the log holds both in the order
  // they were written. With an output file given, it holds the errors alone.
  handles.output = handles.error;
  if (!input.empty()) {
    handles.input = CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited,
                                OPEN_EXISTING, 0, nullptr);
  }
  if (!output.empty()) {
    // CREATE_NEW refuses an existing file, so a test that runs twice with the same output name
    // deletes the file in between.
    handles.output = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ConsoleRun run = {0xDEAD, ""};
  if (handles.error == INVALID_HANDLE_VALUE || handles.input == INVALID_HANDLE_VALUE ||
      handles.output == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open the standard handles for " << arguments;
  } else {
    run.exit_code = RunProgram(path, arguments, handles, hooks);
  }
  // The shared handle is dropped from one of its two places, or the loop would close it twice.
  if (handles.output == handles.error) handles.output = nullptr;
  for (HANDLE handle : {handles.input, handles.output, handles.error}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  // Only now that the handles are closed: ReadFileBytes does not share writing and could not open
  // the log while a write handle was open.
  ReadFileBytes(log, &run.messages);
  DeleteFileA(log);
  return run;
}

SlowSource::SlowSource() {
  static int counter = 0;
  char path[64];
  // The pipe's name ends like a path to a text file, slow.txt in a folder. At its longest it takes
  // 53 characters, within the 64 of the buffer.
  wsprintfA(path, "\\\\.\\pipe\\kestrova-test-%lu-%d\\slow.txt", GetCurrentProcessId(),
            ++counter);
  path_ = path;
  pipe_ = CreateNamedPipeA(path, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                           4096, 0, nullptr);
  if (pipe_ == INVALID_HANDLE_VALUE) ADD_FAILURE() << "cannot create " << path_;
}

SlowSource::~SlowSource() { End(); }

void SlowSource::StartPage(const std::string& text, const std::string& folder,
                           size_t old_names) {
  // Waits until a reader opens the pipe, so the reading program must be started already or by
  // another thread. Had it connected before this call, the call returns at once.
  ConnectNamedPipe(pipe_, nullptr);
  DWORD put = 0;
  WriteFile(pipe_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  // Up to 500 waits of 10 ms, 5 s, for a new name in the folder. The pipe stays open afterwards,
  // so the reader has not met the end of its input until End is called.
  for (int waited = 0; FolderNames(folder).size() <= old_names && waited < 500; ++waited) {
    Sleep(10);
  }
  EXPECT_EQ(FolderNames(folder).size(), old_names + 1) << "no temporary file seen";
}

void SlowSource::End() {
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  // Reset so that the destructor can call End again after a test has done so.
  pipe_ = INVALID_HANDLE_VALUE;
}

void DispatchPendingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Dropped, so that a quit message posted while one test closes its window does not end a later
    // message loop on this thread.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

namespace {

struct ClassSearch {
  const char* class_name;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOfClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  char name[64];
  if (GetClassNameA(window, name, sizeof name) &&
      lstrcmpiA(name, search->class_name) == 0) {
    search->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> ThreadWindowsOfClass(const char* class_name) {
  ClassSearch search{class_name, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectOfClass,
                    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// ---------------------------------------------------------------- titles

namespace {

WNDPROC g_recorded_original = nullptr;
std::vector<std::string> g_titles;
std::vector<bool> g_accepting;
std::vector<DWORD> g_title_times;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  // The original procedure runs first, so the title read below is the new one. Reading it sends
  // WM_GETTEXT through this procedure again, which records nothing.
  LRESULT result = CallWindowProcA(g_recorded_original, window, message, wParam, lParam);
  if (message == WM_SETTEXT) {
    char title[256];
    GetWindowTextA(window, title, sizeof title);
    g_titles.push_back(title);
    // The three lists grow together: the same index in each belongs to the same title change.
    g_accepting.push_back((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0);
    g_title_times.push_back(GetTickCount());
  }
  return result;
}

}  // namespace

TitleRecorder::TitleRecorder(HWND window) : window_(window) {
  Clear();
  original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
  g_recorded_original = original_;
}

TitleRecorder::~TitleRecorder() {
  // The recorded lists are left as they are; the next recorder's constructor clears them.
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  g_recorded_original = nullptr;
}

const std::vector<std::string>& TitleRecorder::titles() const { return g_titles; }
const std::vector<bool>& TitleRecorder::accepting_drops() const { return g_accepting; }
const std::vector<DWORD>& TitleRecorder::times() const { return g_title_times; }

void TitleRecorder::Clear() {
  g_titles.clear();
  g_accepting.clear();
  g_title_times.clear();
}

// ---------------------------------------------------------------- boxes

namespace {

std::deque<int> g_planned;
std::vector<SeenBox> g_seen;
std::vector<HWND> g_answered;  // boxes clicked already, still closing

bool IsIconStatic(HWND control) {
  char name[16];
  GetClassNameA(control, name, sizeof name);
  return lstrcmpiA(name, "Static") == 0 &&
         (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM data) {
  auto* box = reinterpret_cast<SeenBox*>(data);
  char name[16];
  GetClassNameA(control, name, sizeof name);
  if (IsIconStatic(control)) {
    box->icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
  } else if (lstrcmpiA(name, "Static") == 0) {
    char text[1024];
    GetWindowTextA(control, text, sizeof text);
    if (text[0] != '\0') box->text = text;
  }
  return TRUE;
}

SeenBox ReadBox(HWND window) {
  SeenBox box{};
  char caption[256];
  GetWindowTextA(window, caption, sizeof caption);
  box.caption = caption;
  box.owner = GetWindow(window, GW_OWNER);
  // Starts empty so that a box without an owner gets an empty owner title.
  char owner_title[256] = "";
  GetWindowTextA(box.owner, owner_title, sizeof owner_title);
  box.owner_title = owner_title;
  box.has_ok = GetDlgItem(window, IDOK) != nullptr;
  box.has_yes = GetDlgItem(window, IDYES) != nullptr;
  box.has_no = GetDlgItem(window, IDNO) != nullptr;
  EnumChildWindows(window, ReadBoxControl, reinterpret_cast<LPARAM>(&box));
  return box;
}

BOOL CALLBACK AnswerIfBox(HWND window, LPARAM) {
  char name[16];
  if (!GetClassNameA(window, name, sizeof name) || lstrcmpA(name, "#32770") != 0 ||
      !IsWindowVisible(window)) {
    return TRUE;
  }
  for (HWND answered : g_answered) {
    if (answered == window) return TRUE;
  }
  SeenBox box = ReadBox(window);
  // Without a plan a box is answered with OK if it has that button, else with No. After
  // Plan({IDYES, IDNO}) the first box gets Yes, the second No and a third this default. A planned
  // button must be one the box has.
  int button = box.has_ok ? IDOK : IDNO;
  if (!g_planned.empty()) {
    button = g_planned.front();
    g_planned.pop_front();
  }
  g_seen.push_back(box);
  g_answered.push_back(window);
  // Posted, not sent: the box's own message loop handles the click after this callback has
  // returned.
  PostMessageA(GetDlgItem(window, button), BM_CLICK, 0, 0);
  return TRUE;
}

void CALLBACK LookForBoxes(HWND, UINT, UINT_PTR, DWORD) {
  // Forget boxes that have gone, so a handle reused by a later box counts.
  std::vector<HWND> open;
  for (HWND answered : g_answered) {
    if (IsWindow(answered)) open.push_back(answered);
  }
  g_answered = open;
  EnumThreadWindows(GetCurrentThreadId(), AnswerIfBox, 0);
}

}  // namespace

// A modal box blocks the test's code but runs a message loop on the same thread, and that loop
// dispatches this timer every 50 ms.
BoxAnswerer::BoxAnswerer() : timer_(SetTimer(nullptr, 0, 50, LookForBoxes)) {
  Clear();
}

BoxAnswerer::~BoxAnswerer() { KillTimer(nullptr, timer_); }

void BoxAnswerer::Plan(std::vector<int> buttons) {
  g_planned.assign(buttons.begin(), buttons.end());
}

const std::vector<SeenBox>& BoxAnswerer::seen() const { return g_seen; }

void BoxAnswerer::Clear() {
  // g_answered is left alone: a box clicked but still closing must stay known, or the next tick
  // would answer it again.
  g_planned.clear();
  g_seen.clear();
}

}  // namespace kestrova_test
