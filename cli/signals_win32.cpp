#include <windows.h>

#include "cli/signals.h"
#include "engine/engine.h"

namespace kestrova {
namespace {

// Called on a thread the system starts for the event. Logoff and shutdown
// are not sent to a console program that loads user32, as this one does.
// The program then ends as Windows ends a console program on these events
// (Wine would give 0, as if all had been converted).
BOOL WINAPI RemovePageAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  RemoveTemporaryPage();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

// A Ctrl-C that whoever started the program disabled reaches no handler.
void RemovePageOnEndingSignals() { SetConsoleCtrlHandler(RemovePageAndEnd, TRUE); }

}  // namespace kestrova
