#include "cli/progress.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

#include "cli/options.h"

namespace kestrova {
namespace {

// A short run stays silent; a long one is told of a few times a second,
// often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::seconds kFirstDraw{1};
constexpr std::chrono::milliseconds kRedrawInterval{200};

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "512 B", "1.5 KiB", "4.0 GiB".
std::string Amount(double bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  if (bytes < 1024) return Formatted("%.0f B", bytes);
  size_t unit = 0;
  for (bytes /= 1024; bytes >= 1024 && unit + 1 < std::size(kUnits); ++unit) bytes /= 1024;
  return Formatted("%.1f ", bytes) + kUnits[unit];
}

// "0:07", "12:34", "1:02:03"; past "99:59:59" an estimate says nothing more.
std::string Duration(double seconds) {
  const uint64_t whole = static_cast<uint64_t>(std::min(seconds + 0.5, 359999.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", whole / 3600,
                  static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(whole / 60),
                  static_cast<unsigned>(whole % 60));
  }
  return text;
}

}  // namespace

std::string ProgressText(const ProgressFigures& figures, int columns) {
  std::string text;
  if (figures.files_total > 1) {
    text = std::to_string(figures.files_done) + " of " +
           std::to_string(figures.files_total) + " files, ";
  }
  text += Amount(static_cast<double>(figures.bytes_done));
  const bool total_known = figures.total_known;
  if (total_known) {
    const uint64_t percent =
        figures.bytes_total == 0
            ? 100
            : std::min<uint64_t>(100, figures.bytes_done * 100 / figures.bytes_total);
    text += " of " + Amount(static_cast<double>(figures.bytes_total)) + " (" +
            std::to_string(percent) + "%)";
  }
  const double rate =
      figures.seconds > 0 ? static_cast<double>(figures.bytes_done) / figures.seconds : 0;
  text += ", " + Amount(rate) + "/s";
  if (total_known && rate > 0) {
    const uint64_t left =
        figures.bytes_total - std::min(figures.bytes_done, figures.bytes_total);
    text += ", " + Duration(static_cast<double>(left) / rate) + " left";
  }
  text.resize(std::min(text.size(), static_cast<size_t>(std::max(columns - 1, 0))));
  return text;
}

ProgressLine::ProgressLine(bool wanted, const std::vector<std::string>& files)
    : files_(files), start_(Clock::now()) {
  if (!wanted || !StandardErrorIsTerminal()) return;
  stdout_on_terminal_ = StandardOutputIsThatTerminal();
  const bool page_on_stdout =
      std::find(files.begin(), files.end(), kStandardStreams) != files.end();
  shows_ = !(page_on_stdout && stdout_on_terminal_);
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
    const int64_t size = sizes_[files_done_];
    if (size == kUnknownSize) {
      --unknown_left_;
    } else {
      bytes_total_ -= static_cast<uint64_t>(size);
    }
    bytes_total_ += bytes_of_file_;
  }
  bytes_of_file_ = 0;
  ++files_done_;
  if (shows_) Update();
}

void ProgressLine::ClearFor(std::FILE* stream) {
  if (!drawn_ || (stream != stderr && !(stream == stdout && stdout_on_terminal_))) return;
  std::fputs(Rubout(drawn_size_).c_str(), stderr);
  drawn_ = false;
}

void ProgressLine::Finish() {
  ClearFor(stderr);
  shows_ = false;
}

ProgressFigures ProgressLine::Figures() {
  if (!measured_) MeasureTheRest();
  ProgressFigures figures;
  figures.bytes_done = bytes_done_;
  figures.bytes_total = bytes_total_;
  figures.total_known = unknown_left_ == 0;
  figures.files_done = files_done_;
  figures.files_total = files_.size();
  figures.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  return figures;
}

// Draws the line when it is due: first after a second, then whenever it
// was erased or has stood for a while.
void ProgressLine::Update() {
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstDraw) return;
  if (drawn_ && now - drawn_at_ < kRedrawInterval) return;
  // What the standard output still holds for the same terminal goes first,
  // so that it lands where the line was erased for it, not on the line.
  if (stdout_on_terminal_) std::fflush(stdout);
  const std::string text = ProgressText(Figures(), TerminalColumns());
  std::fputs((Rubout(drawn_ ? drawn_size_ : 0) + text).c_str(), stderr);
  drawn_ = true;
  drawn_size_ = text.size();
  drawn_at_ = now;
}

void ProgressLine::MeasureTheRest() {
  measured_ = true;
  sizes_.assign(files_.size(), 0);
  bytes_total_ = bytes_done_ - bytes_of_file_;
  for (size_t i = files_done_; i < files_.size(); ++i) {
    sizes_[i] = SourceSize(files_[i]);
    if (sizes_[i] == kUnknownSize) {
      ++unknown_left_;
    } else {
      bytes_total_ += static_cast<uint64_t>(sizes_[i]);
    }
  }
}

}  // namespace kestrova
