#include <csignal>

#include "cli/signals.h"
#include "engine/engine.h"

namespace kestrova {
namespace {

// Ends the program as the signal would, leaving no temporary page file.
extern "C" void RemovePageAndEnd(int signal_number) {
  RemoveTemporaryPage();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

// Of the C library's signals, SIGINT (Ctrl-C) and SIGTERM are the ones
// that come from outside the program.
void RemovePageOnEndingSignals() {
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (std::signal(signal_number, RemovePageAndEnd) == SIG_IGN) {
      std::signal(signal_number, SIG_IGN);
    }
  }
}

}  // namespace kestrova
