// Drives the real kestrova-gui.exe from outside its process, as a user
// does: real X input through xdotool, files dropped from a GTK drag source
// over XDND, the close request a window manager sends, and the program's
// real windows (title, message boxes, settings dialog) read through the
// Win32 functions. Wine runs the Linux programs natively when a Windows
// process starts them.
#ifndef KESTROVA_TESTS_GUI_REAL_PROGRAM_H_
#define KESTROVA_TESTS_GUI_REAL_PROGRAM_H_

#include <windows.h>

#include <string>
#include <vector>

namespace kestrova_test {

// The Unix path (UTF-8) of a Windows path, as Wine maps it.
std::string UnixPath(const std::string& windows_path);

struct LinuxResult {
  int status;          // the script's exit status; -1 when it ran out of time
  std::string output;  // its standard output and error
};

// Runs script with /bin/sh on the Linux side and waits for it to end, at
// most limit_ms; dispatches this thread's messages meanwhile. A script
// that runs out of time is ended by its process id.
LinuxResult RunOnLinux(const std::string& script, DWORD limit_ms = 30000);

// A message box as the program showed it.
struct ShownBox {
  std::string caption;
  std::string text;
  bool owned_by_main_window;
};

// kestrova-gui.exe started in the current directory. Every title its main
// window takes is recorded, in order, by a hook on the program's thread
// that is set before the program runs.
class RealProgram {
 public:
  explicit RealProgram(const std::vector<std::string>& arguments = {});
  // Ends the process if it still runs.
  ~RealProgram();
  RealProgram(const RealProgram&) = delete;
  RealProgram& operator=(const RealProgram&) = delete;

  // Null when no main window appeared.
  HWND window() const { return window_; }
  std::vector<std::string> TakeTitles();

  // Drops paths onto the window from the drag source and clicks, in each
  // message box that opens meanwhile, the next of buttons (IDOK, IDYES,
  // IDNO). Returns once the window has taken title_count titles, every
  // button was clicked, no box is open and the window accepts drops again.
  std::vector<ShownBox> Drop(const std::vector<std::string>& paths,
                             std::vector<int> buttons, size_t title_count);
  // Waits for the window to convert files without a drop (those it was
  // started with), answering boxes like Drop.
  std::vector<ShownBox> AwaitConversions(std::vector<int> buttons, size_t title_count);

  // Clicks the centre of a window or control of the program.
  void Click(HWND control);
  // The program's visible dialog with this caption; null after limit_ms.
  HWND WaitForDialog(const char* caption, DWORD limit_ms = 10000);
  bool WaitUntilGone(HWND window, DWORD limit_ms = 10000);

  // The close request, as a window manager's close button sends it.
  void RequestClose();
  // Alt+F4 typed into the focused window.
  void PressAltF4();
  // The exit code once the process has ended; STILL_ACTIVE after limit_ms.
  DWORD WaitForExit(DWORD limit_ms = 20000);

 private:
  void Answer(std::vector<int>* buttons, std::vector<ShownBox>* shown,
              size_t title_count);

  PROCESS_INFORMATION process_ = {};
  HHOOK hook_ = nullptr;
  HWND log_ = nullptr;
  HWND window_ = nullptr;
  std::vector<std::string> titles_;
};

}  // namespace kestrova_test

#endif  // KESTROVA_TESTS_GUI_REAL_PROGRAM_H_
