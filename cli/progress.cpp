#include "cli/progress.h"

#include <algorithm>
#include <csignal>
#include <iterator>

#include "cli/options.h"
#include "messages/messages.h"

namespace kestrova {
namespace {

// A short run stays silent; a long one is told of a few times a second,
// often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::seconds kFirstDraw{1};
constexpr std::chrono::milliseconds kRedrawInterval{200};

// What ProgressLineShown says: set before a line is drawn and cleared
// after it is erased, so that a signal in between erases once too often
// rather than not at all.
volatile std::sig_atomic_t g_line_shown = 0;

// Appends to text as snprintf would, up to a part of 63 characters.
template <typename... Values>
void AppendFormatted(std::string& text, const char* format, Values... values) {
  char part[64];
  std::snprintf(part, sizeof part, format, values...);
  text += part;
}

// "512 B", "1.5 KiB", "4.0 GiB".
std::string Amount(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  size_t unit = 0;
  for (; bytes >= 1024 && unit + 1 < std::size(kUnits); ++unit) bytes /= 1024;
  std::string text;
  AppendFormatted(text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

// "0:07", "12:34", "1:02:03"; past "99:59:59" an estimate says nothing more.
std::string Duration(double seconds) {
  const unsigned whole = static_cast<unsigned>(std::min(seconds + 0.5, 359999.0));
  std::string text;
  if (whole >= 3600) {
    AppendFormatted(text, "%u:%02u:%02u", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    AppendFormatted(text, "%u:%02u", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(const ProgressFigures& figures, int columns) {
  std::string text;
  if (figures.walking) {
    text += figures.files_done == 1
                ? std::string(_("1 file"))
                : Format(_("%s files"), {std::to_string(figures.files_done)});
    text += ", ";
  } else if (figures.files_total > 1) {
    // TRANSLATORS: the parts of the progress line, as in "2 of 9 files, 1.5
    // MiB of 4.0 MiB (37%), 3.0 MiB/s, 0:01 left", each without ", ", where
    // a line too long for the terminal is cut.
    text = Format(_("%s of %s files"), {std::to_string(figures.files_done),
                                        std::to_string(figures.files_total)}) + ", ";
  }
  const uint64_t done = figures.bytes_done;
  const uint64_t total = figures.bytes_total;
  if (figures.total_known) {
    const unsigned percent =
        total == 0 ? 100 : static_cast<unsigned>(std::min<uint64_t>(100, done * 100 / total));
    text += Format(_("%s of %s (%s%%)"), {Amount(static_cast<double>(done)),
                                          Amount(static_cast<double>(total)),
                                          std::to_string(percent)});
  } else {
    text += Amount(static_cast<double>(done));
  }
  const double rate = figures.seconds > 0 ? static_cast<double>(done) / figures.seconds : 0;
  text += ", " + Amount(rate) + "/s";
  if (figures.total_known && rate > 0) {
    const double left = static_cast<double>(total - std::min(done, total)) / rate;
    text += ", " + Format(_("%s left"), {Duration(left)});
  }
  const size_t width = static_cast<size_t>(std::max(columns - 1, 0));
  if (text.size() > width) {
    // A part cut short would say something else: "1019.3 KiB/s" cut to
    // "1019.3 KiB" reads as an amount.
    const size_t last_part_end = text.rfind(", ", width);
    text.resize(last_part_end == std::string::npos ? 0 : last_part_end);
  }
  return text;
}

bool ProgressLineShown() { return g_line_shown != 0; }

ProgressLine::ProgressLine(bool wanted, FileNames files, bool recursive)
    : files_(files), recursive_(recursive), start_(Clock::now()) {
  if (!wanted || !StandardErrorIsTerminal()) return;
  stdout_on_terminal_ = StandardOutputIsThatTerminal();
  // Not over the page itself, nor over the text the user types.
  const bool standard_streams = files.Count(kStandardStreams) != 0;
  shows_ = !(standard_streams && (stdout_on_terminal_ || StandardInputIsTerminal()));
}

void ProgressLine::BlockRead(size_t size) {
  bytes_done_ += size;
  bytes_of_file_ += size;
  if (shows_) Update();
}

void ProgressLine::FileDone() {
  // From now on the file counts as what was read of it: a file that failed
  // or ended early at a Ctrl-Z leaves no gap, one that grew no excess.
  if (measured_) {
    const int64_t size = sizes_[operand_];
    if (size == kUnknownSize) {
      --unknown_left_;
    } else {
      bytes_total_ -= static_cast<uint64_t>(size);
    }
    bytes_total_ += bytes_of_file_;
  }
  bytes_of_file_ = 0;
  ++operand_;
  if (!in_walk_) ++files_done_;  // a folder's files are counted as they come
  in_walk_ = false;
  if (shows_) Update();
}

void ProgressLine::WalkStarted() {
  walking_ = true;
  in_walk_ = true;
}

void ProgressLine::WalkedFileDone() {
  ++files_done_;
  if (shows_) Update();
}

void ProgressLine::ClearFor(std::FILE* stream) {
  if (!drawn_ || (stream != stderr && !(stream == stdout && stdout_on_terminal_))) return;
  // Moved to the background since it was drawn, the run leaves the line
  // where it stands: the row is the foreground's now.
  if (InTerminalForeground()) WriteMessage(stderr, Rubout(drawn_size_));
  drawn_ = false;
  g_line_shown = 0;
}

void ProgressLine::Finish() {
  ClearFor(stderr);
  shows_ = false;
}

ProgressFigures ProgressLine::MeasureFigures() {
  if (!measured_) MeasureTheRest();
  ProgressFigures figures;
  figures.bytes_done = bytes_done_;
  figures.bytes_total = bytes_total_;
  figures.total_known = !walking_ && unknown_left_ == 0;
  figures.files_done = files_done_;
  figures.files_total = files_.size();
  figures.walking = walking_;
  figures.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  return figures;
}

// Draws the line when it is due: first after a second, then whenever it
// was erased or has stood for a while, and only in the foreground.
void ProgressLine::Update() {
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstDraw) return;
  if (drawn_ && now - drawn_at_ < kRedrawInterval) return;
  if (!InTerminalForeground()) {
    // A line drawn before the move to the background is left behind, and
    // the next one, back in the foreground, starts a row of its own.
    drawn_ = false;
    g_line_shown = 0;
    return;
  }
  // What the standard output still holds for the same terminal goes first,
  // so that it lands where the line was erased for it, not on the line.
  if (stdout_on_terminal_) std::fflush(stdout);
  const std::string text = ProgressText(MeasureFigures(), TerminalColumns());
  g_line_shown = 1;
  WriteMessage(stderr, Rubout(drawn_ ? drawn_size_ : 0) + text);
  drawn_ = true;
  drawn_size_ = text.size();
  drawn_at_ = now;
}

void ProgressLine::MeasureTheRest() {
  measured_ = true;
  sizes_.assign(files_.size(), 0);
  bytes_total_ = bytes_done_ - bytes_of_file_;
  for (size_t i = operand_; i < files_.size(); ++i) {
    sizes_[i] = SourceSize(std::string(files_[i]));
    // A folder's walk has no size before it ends; without -r, nothing is
    // read of it.
    if (sizes_[i] == kFolderSize) {
      walking_ = walking_ || recursive_;
      sizes_[i] = recursive_ ? kUnknownSize : 0;
    }
    if (sizes_[i] == kUnknownSize) {
      ++unknown_left_;
    } else {
      bytes_total_ += static_cast<uint64_t>(sizes_[i]);
    }
  }
}

}  // namespace kestrova
