// The real kestrova-gui.exe as a process, in a temporary current directory:
// it starts with its defaults and writes its three keys when its window is
// closed; a stored value out of range ends it at once without a window and
// leaves the settings file as it was.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

constexpr DWORD kPatience = 20000;  // ms; Wine is slow to start a process

PROCESS_INFORMATION StartProgram() {
  std::string command = "\"" + kestrova_test::WindowsPath(KESTROVA_GUI_EXE) + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  EXPECT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process))
      << "cannot start " << command;
  return process;
}

DWORD ExitCodeOf(const PROCESS_INFORMATION& process) {
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

void Release(const PROCESS_INFORMATION& process) {
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[64];
  if (owner == search->process_id && GetClassNameA(window, name, sizeof name) &&
      lstrcmpA(name, "kestrova_gui") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForWindow(const PROCESS_INFORMATION& process) {
  for (DWORD waited = 0; waited < kPatience; waited += 100) {
    WindowSearch search{process.dwProcessId, nullptr};
    EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr && IsWindowVisible(search.found)) return search.found;
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

TEST(Program, StartsWithDefaultsAndWritesThemWhenClosed) {
  TemporaryCurrentDirectory directory;
  PROCESS_INFORMATION process = StartProgram();
  HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr) << "no window appeared";
  char title[64];
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Kestrova for GUI");

  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, kPatience), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(process), 0u);
  Release(process);
  std::string stored;
  ASSERT_TRUE(ReadFileBytes("settings.ini", &stored));
  EXPECT_EQ(stored, "[Kestrova]\r\nSaveType=0\r\nLink=1\r\nSaveFolder=\r\n");
}

TEST(Program, StoredValueOutOfRangeEndsItWithoutAWindow) {
  const char* const files[] = {
      "[Kestrova]\r\nSaveType=1\r\nLink=2\r\nSaveFolder=D:\\keep\r\n",
      "[Kestrova]\r\nSaveType=12345\r\nLink=0\r\nSaveFolder=D:\\keep\r\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    TemporaryCurrentDirectory directory;
    WriteFileBytes("settings.ini", file);
    PROCESS_INFORMATION process = StartProgram();
    // It ends by itself; a window, once shown, would keep it running.
    EXPECT_EQ(WaitForWindow(process), nullptr);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(process), 0u);
    Release(process);
    std::string stored;
    ASSERT_TRUE(ReadFileBytes("settings.ini", &stored));
    EXPECT_EQ(stored, file);
  }
}

}  // namespace
