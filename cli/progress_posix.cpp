#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/options.h"
#include "cli/progress.h"

namespace kestrova {
namespace {

// Carriage return, then erase to the end of the line (every terminal since
// the VT100 knows it).
constexpr char kRubout[] = "\r\033[K";

}  // namespace

int64_t SourceSize(const std::string& file) {
  struct stat info;
  const int looked = file == kStandardStreams ? fstat(STDIN_FILENO, &info)
                                              : stat(file.c_str(), &info);
  if (looked != 0) return 0;
  if (S_ISDIR(info.st_mode)) return kFolderSize;
  return S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : kUnknownSize;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsThatTerminal() {
  struct stat out, err;
  return isatty(STDOUT_FILENO) == 1 && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

int TerminalColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

// tcgetpgrp fails where the standard error is not this process's
// controlling terminal (after setsid, under cron): the process then has no
// foreground to be in.
bool InTerminalForeground() { return tcgetpgrp(STDERR_FILENO) == getpgrp(); }

std::string Rubout(size_t) { return kRubout; }

void EraseProgressLineForSignal() {
  if (ProgressLineShown() && InTerminalForeground()) {
    // Nothing is left to do about a failed write: the run is ending.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kRubout, sizeof kRubout - 1);
  }
}

}  // namespace kestrova
