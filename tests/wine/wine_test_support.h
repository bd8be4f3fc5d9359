// Helpers for driving the real Windows program in a test: a temporary
// current directory, files, drop handles, the main window's title changes
// and the message boxes it opens.
#ifndef KESTROVA_TESTS_WINE_WINE_TEST_SUPPORT_H_
#define KESTROVA_TESTS_WINE_WINE_TEST_SUPPORT_H_

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kestrova_test {

// A fresh folder under the temporary folder, made the current directory
// while the object lives; removed with everything in it afterwards.
class TemporaryCurrentDirectory {
 public:
  TemporaryCurrentDirectory();
  ~TemporaryCurrentDirectory();
  TemporaryCurrentDirectory(const TemporaryCurrentDirectory&) = delete;
  TemporaryCurrentDirectory& operator=(const TemporaryCurrentDirectory&) = delete;

  // The folder's full path, without a trailing backslash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Whole files, as bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string* bytes);
// The bytes of a file; a file that cannot be read fails the test.
std::string Contents(const std::string& path);
bool FileExists(const std::string& path);
void MakeFolder(const std::string& path);

// A symbolic link at path to target, as the link holds it
// ("real/page.html", "/dev/full"), made for a test and removed when the
// object goes, so that no run can spoil it for the next. Wine 8 can
// neither make one (CreateSymbolicLinkW reports success and makes nothing)
// nor remove one (DeleteFileW removes its target instead): the Unix ln and
// rm do both, which Wine starts for CreateProcess without a handle to wait
// on, so the link itself is waited for (up to 5 s, else the test fails).
class SymbolicLink {
 public:
  SymbolicLink(const std::string& target, const std::string& path);
  ~SymbolicLink();
  SymbolicLink(const SymbolicLink&) = delete;
  SymbolicLink& operator=(const SymbolicLink&) = delete;

 private:
  std::string path_;
  std::string unix_path_;  // "" when the link was not made
};
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderNames(const std::string& folder);

// A drop handle as the shell makes it: GlobalAlloc memory holding a
// DROPFILES header and the ANSI paths, each NUL-terminated, and one more NUL.
HDROP MakeDropHandle(const std::vector<std::string>& paths);

// Registers the main window's class for this process, once.
void RegisterMainWindowClassOnce();

// Creates the main window as the program's entry does; null when no window
// was made.
HWND CreateTestMainWindow(int show_command = SW_SHOWNORMAL);

// Dispatches every message waiting for this thread. A quit message (posted
// when a main window is destroyed) is taken out of the queue, so it cannot
// end a later modal loop.
void DispatchPendingMessages();

// The top-level windows of this thread with the given class.
std::vector<HWND> ThreadWindowsOfClass(const char* class_name);

// Records each title the window really takes, and whether the window then
// accepts dropped files, by subclassing it. One window at a time.
class TitleRecorder {
 public:
  explicit TitleRecorder(HWND window);
  ~TitleRecorder();
  TitleRecorder(const TitleRecorder&) = delete;
  TitleRecorder& operator=(const TitleRecorder&) = delete;

  const std::vector<std::string>& titles() const;
  // Per title: WS_EX_ACCEPTFILES was set when the title was taken.
  const std::vector<bool>& accepting_drops() const;
  // Per title: GetTickCount() when it was taken.
  const std::vector<DWORD>& times() const;
  void Clear();

 private:
  HWND window_;
  WNDPROC original_;
};

// A message box as it was seen on the screen.
struct SeenBox {
  std::string caption;
  std::string text;
  HICON icon;    // the icon shown; compare with LoadIcon(nullptr, IDI_...)
  HWND owner;
  std::string owner_title;  // the owner's title while the box was open
  bool has_ok;   // buttons present
  bool has_yes;
  bool has_no;
};

// Answers the message boxes of this thread while it lives: a thread timer
// (dispatched by the box's own modal loop) finds each box, records it and
// clicks the next planned button, or OK / No when nothing is planned left,
// so that an unexpected box never blocks a test.
class BoxAnswerer {
 public:
  BoxAnswerer();
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The buttons to click, one per box, in order (IDOK, IDYES, IDNO).
  void Plan(std::vector<int> buttons);
  const std::vector<SeenBox>& seen() const;
  void Clear();

 private:
  UINT_PTR timer_;
};

// Tests of drops onto one main window made for the whole suite, in a
// temporary current directory. Each test gets a folder of its own named
// after it, the settings as at start, and a fresh title recorder and box
// answerer.
class DropFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Posts the drop as the shell does and lets the window handle it.
  void Drop(const std::vector<std::string>& paths);
  // A path in the test's own folder.
  std::string In(const std::string& name) const { return folder_ + "\\" + name; }

  static TemporaryCurrentDirectory* directory_;
  static HWND window_;
  std::string folder_;
  TitleRecorder* recorder_ = nullptr;
  BoxAnswerer answerer_;
};

// The whole page the program writes for a source named title whose text,
// with CR LF line ends, becomes body.
std::string Page(const std::string& title, const std::string& body);

// "Z:/a/b" (a path Wine maps to the Linux file system) as "Z:\a\b".
std::string WindowsPath(std::string_view path);

// Standard handles for a child process; null ones are not passed on.
struct StandardHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// Ways into a program's run: before_start gets the process id while the
// process exists but has not started; meanwhile runs while it runs;
// creation_flags are added to CreateProcess's own.
struct ProgramHooks {
  std::function<void(DWORD process_id)> before_start;
  std::function<void()> meanwhile;
  DWORD creation_flags = 0;
};

// Runs the program at path (a Z: path) with the given arguments in the
// current directory, waits up to 30 s and returns its exit code (0xDEAD when
// it could not be started). Inheritable handles, when given, become its
// standard handles; the others stay this process's own.
DWORD RunProgram(std::string_view path, const std::string& arguments,
                 const StandardHandles& handles = {}, const ProgramHooks& hooks = {});
// The same with the arguments in UTF-16, as Windows passes every command
// line, for names the ANSI code page lacks.
DWORD RunProgram(std::string_view path, const std::wstring& arguments,
                 const StandardHandles& handles = {}, const ProgramHooks& hooks = {});

// What a console program did: its exit code, and what it wrote to its
// standard error (and to its standard output, unless that went to a file).
struct ConsoleRun {
  DWORD exit_code;
  std::string messages;
};

// Runs the console program at path as RunProgram does, with its standard
// input read from the file input ("": this process's) and its standard
// output written to the new file output ("": with the messages).
ConsoleRun RunConsoleProgram(std::string_view path, const std::string& arguments,
                             const std::string& input = "", const std::string& output = "",
                             const ProgramHooks& hooks = {});
ConsoleRun RunConsoleProgram(std::string_view path, const std::wstring& arguments,
                             const std::string& input = "", const std::string& output = "",
                             const ProgramHooks& hooks = {});

// A source that is a named pipe this process writes, so that a converter
// reading it waits for the test: the disk can change while a page is
// written.
class SlowSource {
 public:
  SlowSource();
  ~SlowSource();  // ends the source if End() has not
  SlowSource(const SlowSource&) = delete;
  SlowSource& operator=(const SlowSource&) = delete;

  // The pipe's path, ending in "\slow.txt": its page is slow.html.
  const std::string& path() const { return path_; }
  // Waits for the converter to open the source, gives it text, and waits
  // up to 5 s for folder to hold one name more than before, the temporary
  // page beside old_names (a failure of the test when it does not).
  void StartPage(const std::string& text, const std::string& folder, size_t old_names);
  // The end of the source: the converter then puts the page in place.
  void End();

 private:
  std::string path_;
  HANDLE pipe_;
};

// The Shift_JIS texts of the program, as bytes.
extern const char kErrorCaptionSjis[];
extern const char kWarningCaptionSjis[];
// 表: its second byte is 0x5C, the backslash.
extern const char kHyou[];

}  // namespace kestrova_test

#endif  // KESTROVA_TESTS_WINE_WINE_TEST_SUPPORT_H_
