// kestrova.exe ended by its console in the middle of a page: Ctrl-C,
// Ctrl-Break and the closing of the console window each remove the
// temporary page, leave the old page as it was, and end the program as
// Windows ends a console program on them. A test of its own: sending
// Ctrl-Break takes this process away from its console.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using kestrova_test::Contents;
using kestrova_test::FolderNames;
using kestrova_test::MakeFolder;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

// Ends the program (with its id), or is false when it could not.
using Ending = std::function<bool(HANDLE process, DWORD process_id)>;

// Runs kestrova.exe on a slow source into the folder "out", which holds
// the source's old page, and ends it once the temporary page is there. A
// program that does not end within 5 s gets the end of its source
// instead, and finishes its page. *ended: whether end said it ended it.
kestrova_test::ConsoleRun RunEndedBy(const Ending& end, DWORD creation_flags, bool* ended) {
  MakeFolder("out");
  WriteFileBytes("out\\slow.html", "old");
  kestrova_test::SlowSource source;
  HANDLE process = nullptr;
  kestrova_test::ProgramHooks hooks;
  hooks.creation_flags = creation_flags;
  DWORD process_id = 0;
  hooks.before_start = [&](DWORD id) {
    process_id = id;
    process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                              PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ |
                              SYNCHRONIZE,
                          FALSE, id);
    EXPECT_NE(process, nullptr);
  };
  hooks.meanwhile = [&] {
    source.StartPage("new", "out", 1);
    *ended = end(process, process_id);
    if (!*ended || WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) source.End();
  };
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
      KESTROVA_CLI_EXE, "-o out " + source.path(), "", "", hooks);
  if (process != nullptr) CloseHandle(process);
  return run;
}

// What every ending leaves: the old page and nothing else.
void ExpectEndedWithoutTrace(const kestrova_test::ConsoleRun& run) {
  EXPECT_EQ(run.exit_code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(FolderNames("out"), std::vector<std::string>{"slow.html"});
  EXPECT_EQ(Contents("out\\slow.html"), "old");
}

// The event delivered as the system delivers console events: on a thread
// of the program's own, started at the routine that calls its control
// handlers. So the closing of a console, which no test can bring about
// without a window manager, reaches the program's handler.
bool CallControlHandlers(HANDLE process, DWORD event) {
  FARPROC routine = GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine");
  if (routine == nullptr) return false;
  HANDLE thread = CreateRemoteThread(
      process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
      reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

TEST(ConsoleEvents, EachEventThatEndsARunRemovesItsTemporaryPage) {
  const struct {
    DWORD event;
    const char* name;
  } events[] = {
      {CTRL_C_EVENT, "Ctrl-C"},
      {CTRL_BREAK_EVENT, "Ctrl-Break"},
      {CTRL_CLOSE_EVENT, "the console closed"},
  };
  for (const auto& e : events) {
    SCOPED_TRACE(e.name);
    TemporaryCurrentDirectory directory;
    bool ended = false;
    kestrova_test::ConsoleRun run = RunEndedBy(
        [&](HANDLE process, DWORD) { return CallControlHandlers(process, e.event); }, 0,
        &ended);
    ASSERT_TRUE(ended) << "no thread at CtrlRoutine";
    ExpectEndedWithoutTrace(run);
  }
}

// Ctrl-Break from the console, to the program's process group alone: this
// process joins the program's new console to send it.
TEST(ConsoleEvents, CtrlBreakFromTheConsoleRemovesTheTemporaryPage) {
  TemporaryCurrentDirectory directory;
  DWORD error = 0;
  bool sent = false;
  kestrova_test::ConsoleRun run = RunEndedBy(
      [&](HANDLE, DWORD process_id) {
        FreeConsole();
        bool done = AttachConsole(process_id) &&
                    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_id);
        error = GetLastError();
        FreeConsole();
        return done;
      },
      CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, &sent);
  if (!sent) {
    // Wine 8 sends Ctrl-C only (error 6); the test above still calls the
    // handler with Ctrl-Break.
    GTEST_SKIP() << "GenerateConsoleCtrlEvent cannot send Ctrl-Break here: error " << error;
  }
  ExpectEndedWithoutTrace(run);
}

}  // namespace
