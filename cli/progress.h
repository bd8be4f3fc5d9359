// The converter's progress line: while a long run converts, one status
// line on the standard error, rewritten in place, so that a large file or
// a folder of many files does not pass in silence.
//
// Offers
//   - ProgressFigures / ProgressText: what the line says, fitted to a width;
//   - ProgressLine: follows a run's files and the bytes read from them, and
//     keeps the line on the terminal out of the way of every message;
//   - SourceSize: the size of a FILE, measured before it is read;
//   - the few terminal calls the line needs, per platform.
//
// The line shows only where the standard error is a terminal (on Windows, a
// console), and not where a FILE of "-" is typed on a terminal or has its
// page shown on that one. It appears once the run has taken a second, is
// redrawn at most five times a second, and is erased before any message, at
// the end and (POSIX) before a signal ends the run. A job in the background
// of a shell neither draws nor erases it: the terminal belongs to the
// foreground, and a write from elsewhere would stop the job ("stty tostop")
// or land on the prompt. The terminal's own calls are in progress_posix.cpp
// and progress_win32.cpp.
#ifndef KESTROVA_CLI_PROGRESS_H_
#define KESTROVA_CLI_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/file_names.h"
#include "engine/engine.h"

namespace kestrova {

struct ProgressFigures {
  uint64_t bytes_done = 0;   // read from the sources so far
  uint64_t bytes_total = 0;  // of all the sources, when known
  bool total_known = false;  // false while a source of unknown size is to come
  size_t files_done = 0;
  size_t files_total = 1;
  double seconds = 0;  // since the run began
  // A folder is walked (-r): the files are counted as they come, with no
  // total of files or bytes.
  bool walking = false;
};

// The line, as in "2 of 9 files, 1.5 MiB of 4.0 MiB (37%), 3.0 MiB/s, 0:01
// left": the files only for a run of several ("12 files, 1.5 MiB, 3.0
// MiB/s" where a folder is walked), the total and the time left only
// where the total is known, the time left only once bytes were read.
// At most columns - 1 characters, so that the terminal never wraps it: as
// many whole ", "-separated parts as fit, from the first (none where even
// the first does not fit).
std::string ProgressText(const ProgressFigures& figures, int columns);

// The size in bytes of FILE (kStandardStreams: the standard input) before
// it is read: kUnknownSize where it is no ordinary file (a pipe, a device),
// kFolderSize for a folder, and 0 where it cannot be looked at, since it
// then cannot be opened either.
constexpr int64_t kUnknownSize = -1;
constexpr int64_t kFolderSize = -2;
int64_t SourceSize(const std::string& file);

// Follows a run that converts files one after another: tell it of each
// block read (it is the documents' ReadObserver) and of each file done.
class ProgressLine : public ReadObserver {
 public:
  // Shows nothing unless wanted, and only where the streams allow (above).
  // recursive: a FILE that is a folder is walked (-r).
  ProgressLine(bool wanted, FileNames files, bool recursive = false);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void BlockRead(size_t size) override;
  // The current FILE is done with, converted or not.
  void FileDone();
  // The current FILE is a folder, whose walk begins; each file it finds is
  // told of as WalkedFileDone.
  void WalkStarted();
  void WalkedFileDone();
  // Before a message on stream: erases the line if the message would land
  // on it (the standard error, or the standard output where it is the same
  // terminal). The line comes back at its next update.
  void ClearFor(std::FILE* stream);
  // At the end of the run: erases the line for good.
  void Finish();

  // What the line says now. The first call measures the sizes of the files
  // not yet done (only a run that shows the line pays for that).
  ProgressFigures MeasureFigures();

 private:
  using Clock = std::chrono::steady_clock;

  void Update();
  void MeasureTheRest();

  const FileNames files_;
  const bool recursive_;
  bool shows_ = false;             // the line may be drawn
  bool stdout_on_terminal_ = false;
  bool drawn_ = false;             // the line is on the terminal now
  size_t drawn_size_ = 0;
  Clock::time_point start_;
  Clock::time_point drawn_at_;

  size_t files_done_ = 0;  // FILEs, and files found by walks
  size_t operand_ = 0;     // the current FILE
  bool walking_ = false;   // a FILE is a folder walked, or will be
  bool in_walk_ = false;   // the current FILE is
  uint64_t bytes_done_ = 0;
  uint64_t bytes_of_file_ = 0;  // read from the current FILE
  bool measured_ = false;
  std::vector<int64_t> sizes_;  // by file, once measured
  uint64_t bytes_total_ = 0;    // done files as read, the rest as measured
  size_t unknown_left_ = 0;     // files of unknown size not yet done
};

// ------------------------------------------------ the terminal (per platform)

// Whether the standard error is a terminal (a console).
bool StandardErrorIsTerminal();
// Whether the standard output is that same terminal.
bool StandardOutputIsThatTerminal();
// Whether the standard input is a terminal (where the user types).
bool StandardInputIsTerminal();
// The width of the standard error's terminal; 80 where it does not say.
int TerminalColumns();
// Whether this process may write to the standard error's terminal without
// getting in the way: it is in the terminal's foreground process group
// (always, on a console). False where that cannot be told, as for a run
// with no controlling terminal. Async-signal-safe.
bool InTerminalForeground();
// What returns the cursor to the line's start and erases a line of size
// characters drawn there.
std::string Rubout(size_t size);

// Whether a line is on the terminal now, drawn by a ProgressLine and not
// yet erased. Async-signal-safe.
bool ProgressLineShown();
// For the handler of a signal that ends the program (POSIX): erases the
// line, if it is shown and the run is in the terminal's foreground.
// Async-signal-safe.
void EraseProgressLineForSignal();

}  // namespace kestrova

#endif  // KESTROVA_CLI_PROGRESS_H_
