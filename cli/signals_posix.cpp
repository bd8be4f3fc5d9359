#include <signal.h>

#include <vector>

#include "cli/progress.h"
#include "cli/signals.h"
#include "engine/engine.h"

namespace kestrova {
namespace {

// Ends the program as the signal would, leaving no temporary page file
// and no progress line.
extern "C" void RemovePageAndEnd(int signal_number) {
  RemoveTemporaryPage();
  EraseProgressLineForSignal();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  sigset_t this_signal;
  sigemptyset(&this_signal);
  sigaddset(&this_signal, signal_number);
  sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
  raise(signal_number);
}

// Every signal whose default action ends the program, except SIGKILL,
// which nothing can catch, and SIGXFSZ, which is ignored.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {
      SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
      SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
      SIGXCPU, SIGPROF, SIGSYS,  SIGPOLL, SIGVTALRM,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) {
    signals.push_back(real_time);
  }
  return signals;
}

}  // namespace

void RemovePageOnEndingSignals() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction remove = {};
  remove.sa_handler = RemovePageAndEnd;
  sigfillset(&remove.sa_mask);  // one handler at a time
  for (int signal_number : EndingSignals()) {
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal_number, &remove, nullptr);
    }
  }
}

}  // namespace kestrova
