// The progress line: its text, its figures, and the real kestrova program
// on a pseudo-terminal, with a source that the test feeds slowly so that
// the run takes longer than the line's first second.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "tests/cli/built_locale.h"
#include "tests/cli/held_names.h"
#include "tests/engine/reference_page.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;

struct TextCase {
  const char* name;
  ProgressFigures figures;
  int columns;
  const char* text;
};

TEST(ProgressText, SaysWhatIsKnown) {
  const TextCase cases[] = {
      {"one file", {3 * kGiB / 2, 4 * kGiB, true, 0, 1, 10}, 80,
       "1.5 GiB of 4.0 GiB (37%), 153.6 MiB/s, 0:17 left"},
      {"many files", {3 * kMiB, 9 * kMiB, true, 2, 9, 2}, 80,
       "2 of 9 files, 3.0 MiB of 9.0 MiB (33%), 1.5 MiB/s, 0:04 left"},
      {"unknown size", {512, 0, false, 0, 1, 2}, 80, "512 B, 256 B/s"},
      {"unknown among many", {1536, 0, false, 3, 5, 1}, 80,
       "3 of 5 files, 1.5 KiB, 1.5 KiB/s"},
      {"nothing read yet", {0, 2 * kKiB, true, 0, 1, 1}, 80, "0 B of 2.0 KiB (0%), 0 B/s"},
      {"hours left", {kMiB, 10 * kGiB, true, 0, 1, 1}, 80,
       "1.0 MiB of 10.0 GiB (0%), 1.0 MiB/s, 2:50:39 left"},
      {"next to nothing read", {1, kGiB, true, 0, 1, 1000}, 80,
       "1 B of 1.0 GiB (0%), 0 B/s, 99:59:59 left"},
      {"empty files", {0, 0, true, 2, 3, 1}, 80, "2 of 3 files, 0 B of 0 B (100%), 0 B/s"},
      {"grown past its size", {2 * kKiB, kKiB, true, 0, 1, 1}, 80,
       "2.0 KiB of 1.0 KiB (100%), 2.0 KiB/s, 0:00 left"},
      // At a narrow width the parts that fit, whole: a rate cut to "1.0 MiB"
      // would read as an amount.
      {"every part just fits", {3 * kMiB / 2, 0, false, 0, 1, 1.5}, 19, "1.5 MiB, 1.0 MiB/s"},
      {"the rate does not fit", {3 * kMiB / 2, 0, false, 0, 1, 1.5}, 18, "1.5 MiB"},
      {"the time left does not fit", {3 * kGiB / 2, 4 * kGiB, true, 0, 1, 10}, 48,
       "1.5 GiB of 4.0 GiB (37%), 153.6 MiB/s"},
      {"the first part just fits", {3 * kGiB / 2, 4 * kGiB, true, 0, 1, 10}, 25,
       "1.5 GiB of 4.0 GiB (37%)"},
      {"not even the first part fits", {3 * kGiB / 2, 4 * kGiB, true, 0, 1, 10}, 24, ""},
      {"no width", {512, 0, false, 0, 1, 2}, 0, ""},
      {"a walk", {3 * kMiB, 0, false, 12, 1, 2, true}, 80, "12 files, 3.0 MiB, 1.5 MiB/s"},
      {"a walk's first file", {512, 0, false, 1, 3, 1, true}, 80, "1 file, 512 B, 512 B/s"},
      {"a walk at a narrow width", {512, 0, false, 12, 1, 1, true}, 17, "12 files, 512 B"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ProgressText(c.figures, c.columns), c.text) << c.name;
  }
}

class ProgressFiguresTest : public TempFolderTest {};

// A missing file cannot be opened, so nothing will be read of it: it leaves
// the total known.
TEST_F(ProgressFiguresTest, MissingFileCountsAsEmpty) {
  WriteFile("a.txt", std::string(10, 'a'));
  const HeldNames files({Path("a.txt"), Path("missing.txt")});
  ProgressLine line(false, files.view());
  const ProgressFigures figures = line.MeasureFigures();
  EXPECT_TRUE(figures.total_known);
  EXPECT_EQ(figures.bytes_total, 10u);
}

// Files done count as what was read of them, the rest as measured.
TEST_F(ProgressFiguresTest, FollowTheRun) {
  WriteFile("a.txt", std::string(10, 'a'));
  WriteFile("c.txt", "ccc\x1a" "c");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  const HeldNames files({Path("a.txt"), Path("missing.txt"), Path("c.txt"), Path("pipe")});
  ProgressLine line(false, files.view());
  line.BlockRead(10);
  line.FileDone();
  line.FileDone();  // missing.txt: nothing read
  line.BlockRead(2);
  ProgressFigures figures = line.MeasureFigures();  // measured in the middle of c.txt
  EXPECT_EQ(figures.bytes_done, 12u);
  EXPECT_EQ(figures.bytes_total, 15u);
  EXPECT_FALSE(figures.total_known);  // the pipe is still to come
  EXPECT_EQ(figures.files_done, 2u);
  EXPECT_EQ(figures.files_total, 4u);

  line.BlockRead(1);
  line.FileDone();  // c.txt ended at its Ctrl-Z
  figures = line.MeasureFigures();
  EXPECT_EQ(figures.bytes_done, 13u);
  EXPECT_EQ(figures.bytes_total, 13u);
  EXPECT_EQ(figures.files_done, 3u);

  line.BlockRead(7);
  figures = line.MeasureFigures();
  EXPECT_EQ(figures.bytes_done, 20u);
  EXPECT_FALSE(figures.total_known);
  line.FileDone();
  figures = line.MeasureFigures();
  EXPECT_TRUE(figures.total_known);
  EXPECT_EQ(figures.bytes_total, 20u);
  EXPECT_EQ(figures.files_done, 4u);
}

// With -r a FILE that is a folder makes the run a walk, from the first
// look on: the files it finds count as they come, with the FILEs but not
// the folder, and no total is known. Without -r a folder is nothing to
// read.
TEST_F(ProgressFiguresTest, AWalkCountsItsFilesWithoutATotal) {
  WriteFile("a.txt", std::string(10, 'a'));
  WriteFile("c.txt", "ccc");
  std::filesystem::create_directory(Path("notes"));
  const HeldNames files({Path("a.txt"), Path("notes"), Path("c.txt")});
  ProgressLine line(false, files.view(), true);
  ProgressFigures figures = line.MeasureFigures();
  EXPECT_TRUE(figures.walking);
  EXPECT_FALSE(figures.total_known);
  line.BlockRead(10);
  line.FileDone();  // a.txt
  line.WalkStarted();
  line.BlockRead(4);
  line.WalkedFileDone();
  line.BlockRead(6);
  line.WalkedFileDone();
  line.FileDone();  // notes
  figures = line.MeasureFigures();
  EXPECT_EQ(figures.files_done, 3u);
  EXPECT_EQ(figures.bytes_done, 20u);
  line.BlockRead(3);
  line.FileDone();  // c.txt
  figures = line.MeasureFigures();
  EXPECT_EQ(figures.files_done, 4u);
  EXPECT_FALSE(figures.total_known);

  ProgressLine plain(false, files.view());
  figures = plain.MeasureFigures();
  EXPECT_FALSE(figures.walking);
  EXPECT_TRUE(figures.total_known);
  EXPECT_EQ(figures.bytes_total, 13u);
  EXPECT_EQ(figures.files_total, 3u);
}

// What reaches a terminal, as bytes and as the rows it then shows.
struct TerminalRun {
  int exit_status = -1;  // -1: ended by a signal
  int end_signal = 0;    // the signal that ended the run
  std::string bytes;
  double first_line_seconds = -1;  // from the start until the line first showed
  bool idle = false;               // the terminal had nothing more when last read
};

// Where the program's standard streams go instead of the terminal; empty:
// to the terminal.
struct Redirections {
  std::string in, out, err;
};

// Where the slow source comes from: the FIFO slow.txt, or the terminal, as
// if typed.
enum class Feed { kFifo, kTyped };

// How the converter stands to the terminal. As a job, a shell between them
// starts it in a process group of its own.
enum class Job {
  kForeground,    // the terminal's own process, as from a shell's prompt
  kBackground,    // a job in the background throughout
  kToBackground,  // a job moved from the foreground to the background at hold.txt
  kToForeground,  // a job moved from the background to the foreground 1.2 s into the run
  kOwnSession,    // in a session of its own: the terminal is not its controlling terminal
};

struct RunSetup {
  Redirections redirections;
  unsigned short columns = 80;
  Feed feed = Feed::kFifo;
  Job job = Job::kForeground;
  bool tostop = true;      // for a job: "stty tostop", a write from the background stops it
  int signal_at_hold = 0;  // sent to the converter at hold.txt (by the shell, after a move)
};

// What the shell of a job writes to the terminal as it moves the job, in
// the foreground: before the move to the foreground, after the one to the
// background.
constexpr char kMoved[] = "<moved>";
// The shell's exit status when the job was stopped by the terminal.
constexpr int kStoppedByTerminal = 99;

constexpr char kRubout[] = "\r\033[K";

// The rows a terminal shows after bytes: CR returns to the row's start, LF
// goes down a row, ESC [ K erases to the row's end, any other byte is
// written at the cursor.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  size_t row = 0, column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == rows.size()) rows.emplace_back();
    } else if (c == '\033') {
      EXPECT_EQ(bytes.compare(i, 3, "\033[K"), 0) << "an unknown sequence";
      if (rows[row].size() > column) rows[row].resize(column);
      i += 2;
    } else {
      if (rows[row].size() <= column) rows[row].resize(column + 1, ' ');
      rows[row][column++] = c;
    }
  }
  return rows;
}

// The texts of the progress line in what a run wrote: whatever follows an
// erasure up to the next one, where it holds no line end.
std::vector<std::string> StatusTexts(const std::string& bytes) {
  std::vector<std::string> texts;
  const std::string rubout = kRubout;
  for (size_t at = bytes.find(rubout); at != std::string::npos;) {
    const size_t start = at + rubout.size();
    at = bytes.find(rubout, start);
    const std::string piece = bytes.substr(start, at == std::string::npos ? at : at - start);
    if (!piece.empty() && piece.find('\n') == std::string::npos) texts.push_back(piece);
  }
  return texts;
}

// A status text with each number as "#" and each unit as "B", as in
// "# of # files, # B, # B/s".
std::string Shape(const std::string& text) {
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.') {
      if (shape.empty() || shape.back() != '#') shape += '#';
    } else if (text.compare(i, 3, "KiB") == 0 || text.compare(i, 3, "MiB") == 0) {
      shape += 'B';
      i += 2;
    } else {
      shape += text[i];
    }
  }
  return shape;
}

constexpr int kChunks = 15;
constexpr char kChunk[] = "a line of the slow source\n";

// An environment variable set while it lives, and as it was again after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

class ProgressTerminalTest : public TempFolderTest {
 protected:
  ProgressTerminalTest() {
    if (mkfifo(Path("slow.txt").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    if (mkfifo(Path("hold.txt").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    WriteFile("b.txt", "b");
    // A run that ends before the feed does fails the feed's next write,
    // instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
  }
  ~ProgressTerminalTest() override { signal(SIGPIPE, SIG_DFL); }

  // Runs kestrova in the test folder on a new pseudo-terminal, and feeds
  // the slow source a chunk every 100 ms for 1.5 s. A source named
  // hold.txt, after the slow one, holds the run once the line has been
  // drawn at the end of that one: the test opens it once kestrova does, and
  // then moves the job or sends the signal, and ends it empty. A run still
  // going 20 s after that is killed and fails the test.
  TerminalRun Run(const std::vector<std::string>& arguments, const RunSetup& setup = {}) {
    std::vector<std::string> argv_strings = {"kestrova"};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_strings) argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    const bool moved = setup.job == Job::kToBackground || setup.job == Job::kToForeground;
    int cue_pipe[2] = {-1, -1};
    if (moved && pipe(cue_pipe) != 0) ADD_FAILURE() << "pipe";
    winsize size = {24, setup.columns, 0, 0};
    int terminal = -1;
    started_ = std::chrono::steady_clock::now();
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
      if (setup.job == Job::kForeground) Exec(argv.data(), setup.redirections);
      ActAsShell(setup, cue_pipe[0], argv.data());
    }
    TerminalRun run;
    if (cue_pipe[0] >= 0) close(cue_pipe[0]);
    if (child < 0) {
      ADD_FAILURE() << "forkpty";
      return run;
    }
    Cue cue;
    if (moved) {
      cue.at_chunk = setup.job == Job::kToForeground ? 12 : -1;
      cue.act = [&] { EXPECT_EQ(write(cue_pipe[1], "m", 1), 1); };
    } else if (setup.signal_at_hold != 0) {
      cue.act = [&] { kill(child, setup.signal_at_hold); };
    }
    FeedSlowly(terminal, setup.feed, cue, &run);
    if (std::find(arguments.begin(), arguments.end(), "hold.txt") != arguments.end()) {
      const int holder = OpenOnceRead("hold.txt", terminal, &run);
      // By now, what kestrova drew before it came to hold.txt is on the
      // terminal, to be read.
      while (Take(terminal, 100, &run) && !run.idle) {
      }
      if (cue.act) cue.act();
      // The job goes on only once it is in the background.
      while (setup.job == Job::kToBackground && run.bytes.find(kMoved) == std::string::npos &&
             Take(terminal, 5000, &run) && !run.idle) {
      }
      if (holder >= 0) close(holder);
    }
    if (cue_pipe[1] >= 0) close(cue_pipe[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
      ended = !Take(terminal, 100, &run);
    }
    if (!ended) {
      ADD_FAILURE() << "the run did not end: " << run.bytes;
      kill(child, SIGKILL);
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
  }

  static std::string Fed() {
    std::string fed;
    for (int i = 0; i < kChunks; ++i) fed += kChunk;
    return fed;
  }

 private:
  // Something the test does once: when that many chunks are fed, or at
  // hold.txt (at_chunk < 0).
  struct Cue {
    int at_chunk = -1;
    std::function<void()> act;
  };

  static bool Redirect(const std::string& name, int fd, int flags) {
    if (name.empty()) return true;
    int opened = open(name.c_str(), flags, 0644);
    return opened >= 0 && dup2(opened, fd) == fd;
  }

  // In the child: becomes kestrova, its streams redirected.
  [[noreturn]] void Exec(char** argv, const Redirections& redirections) {
    signal(SIGPIPE, SIG_DFL);
    if (chdir(folder().c_str()) == 0 && Redirect(redirections.in, STDIN_FILENO, O_RDONLY) &&
        Redirect(redirections.out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) &&
        Redirect(redirections.err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC)) {
      execv(KESTROVA_BINARY, argv);
    }
    _exit(127);
  }

  // In the child, the terminal's session leader: does as a shell with job
  // control does for "kestrova ... &", "fg" and "bg", and ends as the job
  // did, or with kStoppedByTerminal once the terminal stopped it.
  [[noreturn]] void ActAsShell(const RunSetup& setup, int cue, char** argv) {
    const Job job = setup.job;
    alarm(30);
    // A shell hands the terminal on from the background too.
    signal(SIGTTOU, SIG_IGN);
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) _exit(126);
    if (setup.tostop) {
      modes.c_lflag |= TOSTOP;
    } else {
      modes.c_lflag &= ~static_cast<tcflag_t>(TOSTOP);
    }
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) _exit(126);
    const pid_t converter = fork();
    if (converter == 0) {
      if (job == Job::kOwnSession) {
        setsid();
      } else {
        setpgid(0, 0);
      }
      if (job == Job::kToBackground) tcsetpgrp(STDIN_FILENO, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      Exec(argv, setup.redirections);
    }
    if (converter < 0) _exit(126);
    if (job != Job::kOwnSession) setpgid(converter, converter);  // whichever comes first
    char cued;
    if (cue >= 0 && read(cue, &cued, 1) == 1) {
      if (job == Job::kToForeground) {
        WriteMoved();
        tcsetpgrp(STDIN_FILENO, converter);
      } else {
        tcsetpgrp(STDIN_FILENO, getpgrp());
        WriteMoved();
        if (setup.signal_at_hold != 0) kill(converter, setup.signal_at_hold);
      }
    }
    int status = 0;
    waitpid(converter, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      kill(converter, SIGKILL);
      waitpid(converter, &status, 0);
      _exit(kStoppedByTerminal);
    }
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }

  static void WriteMoved() {
    if (write(STDOUT_FILENO, kMoved, sizeof kMoved - 1) != sizeof kMoved - 1) _exit(126);
  }

  // Adds to the run what the terminal shows within milliseconds, and notes
  // when the line first showed; false once the program is gone and has
  // left nothing more.
  bool Take(int terminal, int milliseconds, TerminalRun* run) {
    pollfd wait = {terminal, POLLIN, 0};
    run->idle = poll(&wait, 1, milliseconds) <= 0;
    if (run->idle) return true;
    char buffer[4096];
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO: the last end of the terminal closed
    run->bytes.append(buffer, static_cast<size_t>(got));
    if (run->first_line_seconds < 0 && run->bytes.find(kRubout) != std::string::npos) {
      run->first_line_seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    return true;
  }

  // Writes the slow source while the terminal is read: into slow.txt, once
  // the program opens it, or typed on the terminal and ended with Ctrl-D.
  void FeedSlowly(int terminal, Feed feed, Cue& cue, TerminalRun* run) {
    int writer = feed == Feed::kTyped ? dup(terminal) : OpenOnceRead("slow.txt", terminal, run);
    ASSERT_GE(writer, 0) << "the program never opened slow.txt";
    for (int i = 0; i < kChunks; ++i) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (std::chrono::steady_clock::now() < until) Take(terminal, 10, run);
      ASSERT_EQ(write(writer, kChunk, sizeof kChunk - 1),
                static_cast<ssize_t>(sizeof kChunk - 1));
      if (i + 1 == cue.at_chunk) {
        cue.act();
        cue.act = nullptr;
      }
    }
    if (feed == Feed::kTyped) {
      ASSERT_EQ(write(writer, "\x04", 1), 1);
    }
    close(writer);
  }

  // The FIFO name opened for writing once the program has it open for
  // reading (waiting up to 5 s, reading the terminal meanwhile); -1 if it
  // never does.
  int OpenOnceRead(const std::string& name, int terminal, TerminalRun* run) {
    int writer = -1;
    for (int waited = 0; writer < 0 && waited < 500; ++waited) {
      writer = open(Path(name).c_str(), O_WRONLY | O_NONBLOCK);
      if (writer < 0) Take(terminal, 10, run);
    }
    return writer;
  }

  std::chrono::steady_clock::time_point started_;
};

const char kMissing[] = "kestrova: missing.txt: cannot open: No such file or directory";

RunSetup Redirected(const Redirections& redirections) {
  RunSetup setup;
  setup.redirections = redirections;
  return setup;
}

// The line shows while the slow file is read (with a declared character
// set, block by block as it comes), not before the run has taken a second,
// and is gone before each message and at the end: every message stands on
// a clean row.
TEST_F(ProgressTerminalTest, ShowsAndMakesWayForMessages) {
  const TerminalRun run =
      Run({"--charset", "Shift_JIS", "-v", "slow.txt", "missing.txt", "b.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(Screen(run.bytes), (std::vector<std::string>{
                                   "slow.txt -> slow.html (Shift_JIS)", kMissing,
                                   "b.txt -> b.html (Shift_JIS)", ""}))
      << run.bytes;
  // Counted from before the program started: never more than its own time.
  EXPECT_GE(run.first_line_seconds, 1.0);
  const std::vector<std::string> texts = StatusTexts(run.bytes);
  ASSERT_FALSE(texts.empty()) << run.bytes;
  EXPECT_EQ(texts[0].rfind("0 of 3 files, ", 0), 0u) << texts[0];
  for (const std::string& text : texts) {
    EXPECT_TRUE(Shape(text) == "# of # files, # B, # B/s" ||
                Shape(text) == "# of # files, # B of # B (#%), # B/s, #:# left")
        << text;
  }
  EXPECT_EQ(ReadFile("slow.html"), ReferenceHeader("slow.txt") +
                                       ReferenceBody(Fed(), true) + kReferenceFooter);
}

// A message to a standard output that is not the terminal does not touch
// the line: it is never erased to be drawn again at once. A file done
// counts at once.
TEST_F(ProgressTerminalTest, LeavesTheLineForMessagesElsewhere) {
  const TerminalRun run = Run({"-v", "b.txt", "slow.txt"}, Redirected({"", ".stdout", ""}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(".stdout"),
            "b.txt -> b.html (Shift_JIS)\nslow.txt -> slow.html (Shift_JIS)\n");
  const std::vector<std::string> texts = StatusTexts(run.bytes);
  ASSERT_FALSE(texts.empty()) << run.bytes;
  EXPECT_EQ(texts[0].rfind("1 of 2 files, ", 0), 0u) << texts[0];
  EXPECT_EQ(run.bytes.find(std::string(kRubout) + kRubout), std::string::npos) << run.bytes;
  EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""});
}

// A walk's line counts the files as they come, with no total: the two the
// walk of notes found, then the slow FILE. With -r but no folder among
// the FILEs, the total stays.
TEST_F(ProgressTerminalTest, AWalkCountsTheFilesItFinds) {
  std::filesystem::create_directory(Path("notes"));
  WriteFile("notes/x.txt", "x");
  WriteFile("notes/y.md", "y");
  const TerminalRun walk = Run({"-r", "-v", "notes", "slow.txt"});
  EXPECT_EQ(walk.exit_status, 0);
  EXPECT_EQ(Screen(walk.bytes), (std::vector<std::string>{
                                    "notes/x.txt -> notes/x.html (Shift_JIS)",
                                    "notes/y.md -> notes/y.html (Shift_JIS)",
                                    "slow.txt -> slow.html (Shift_JIS)", ""}))
      << walk.bytes;
  std::vector<std::string> texts = StatusTexts(walk.bytes);
  ASSERT_FALSE(texts.empty()) << walk.bytes;
  EXPECT_EQ(texts[0].rfind("2 files, ", 0), 0u) << texts[0];
  for (const std::string& text : texts) {
    EXPECT_EQ(Shape(text), "# files, # B, # B/s") << text;
  }

  const TerminalRun files = Run({"-r", "slow.txt", "b.txt"});
  EXPECT_EQ(files.exit_status, 0);
  texts = StatusTexts(files.bytes);
  ASSERT_FALSE(texts.empty()) << files.bytes;
  EXPECT_EQ(texts[0].rfind("0 of 2 files, ", 0), 0u) << texts[0];
}

// At 24 columns: "0 of 2 files, 390 B" or "0 of 2 files", never a part
// cut short ("0 of 2 files, 390 B, 26").
TEST_F(ProgressTerminalTest, KeepsWithinTheWidth) {
  RunSetup narrow;
  narrow.columns = 24;
  const TerminalRun run = Run({"slow.txt", "b.txt"}, narrow);
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> texts = StatusTexts(run.bytes);
  ASSERT_FALSE(texts.empty()) << run.bytes;
  for (const std::string& text : texts) {
    EXPECT_LE(text.size(), 23u) << text;
    EXPECT_TRUE(Shape(text) == "# of # files" || Shape(text) == "# of # files, # B") << text;
  }
  EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""});
}

// With --no-progress, or where the page itself goes to the terminal, the
// terminal gets exactly the messages (each \n turned into \r\n by it); nor
// is it shown over a text typed on the terminal.
TEST_F(ProgressTerminalTest, ShowsNothingWhenToldOrWhereThePageGoes) {
  const TerminalRun quiet = Run({"--no-progress", "-v", "slow.txt", "missing.txt", "b.txt"});
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(quiet.bytes, "slow.txt -> slow.html (Shift_JIS)\r\n" + std::string(kMissing) +
                             "\r\nb.txt -> b.html (Shift_JIS)\r\n");

  const TerminalRun page = Run({"-"}, Redirected({"slow.txt", "", ""}));
  EXPECT_EQ(page.exit_status, 0);
  std::string shown;
  for (char c : ReferenceHeader("") + ReferenceBody(Fed(), true) + kReferenceFooter) {
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  EXPECT_EQ(page.bytes, shown);

  RunSetup typed_setup = Redirected({"", "typed.html", ""});
  typed_setup.feed = Feed::kTyped;
  const TerminalRun typed = Run({"-"}, typed_setup);
  EXPECT_EQ(typed.exit_status, 0);
  EXPECT_EQ(typed.bytes.find('\033'), std::string::npos) << typed.bytes;
  EXPECT_EQ(ReadFile("typed.html"),
            ReferenceHeader("") + ReferenceBody(Fed(), true) + kReferenceFooter);
}

// The page of "-" on another terminal is not over the line.
TEST_F(ProgressTerminalTest, ShowsWhereThePageGoesToAnotherTerminal) {
  int other = -1, other_end = -1;
  char other_name[64];
  ASSERT_EQ(openpty(&other, &other_end, other_name, nullptr, nullptr), 0);
  const TerminalRun run = Run({"-"}, Redirected({"slow.txt", other_name, ""}));
  close(other_end);
  close(other);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(StatusTexts(run.bytes).empty()) << run.bytes;
  EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""});
}

// A run with its standard error a file writes there exactly its messages.
TEST_F(ProgressTerminalTest, RedirectedRunWritesOnlyItsMessages) {
  const TerminalRun run =
      Run({"-v", "slow.txt", "missing.txt", "b.txt"}, Redirected({"", ".stdout", ".stderr"}));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.bytes, "");
  EXPECT_EQ(ReadFile(".stderr"), std::string(kMissing) + "\n");
  EXPECT_EQ(ReadFile(".stdout"),
            "slow.txt -> slow.html (Shift_JIS)\nb.txt -> b.html (Shift_JIS)\n");
}

// Only a job in the terminal's foreground draws or erases the line: from
// the background, with "stty tostop", the terminal would stop the job at
// its first write, and without it the line would land on the prompt.
TEST_F(ProgressTerminalTest, DrawsAndErasesOnlyInTheForeground) {
  // Block by block, the line is due while the slow file is read.
  const std::vector<std::string> blocks = {"--charset", "Shift_JIS", "slow.txt"};
  struct JobCase {
    const char* name;
    Job job;
    std::vector<std::string> arguments;
    bool tostop;
  };
  const JobCase cases[] = {
      {"in the background", Job::kBackground, blocks, true},
      {"with no controlling terminal", Job::kOwnSession, blocks, true},
      // The verbose line of hold.txt, on the terminal, comes right after the
      // move: the line drawn before is left as it is.
      {"moved to the background", Job::kToBackground, {"-v", "slow.txt", "hold.txt"}, false},
      {"moved to the foreground", Job::kToForeground, blocks, true},
  };
  for (const JobCase& c : cases) {
    RunSetup setup;
    setup.job = c.job;
    setup.tostop = c.tostop;
    const TerminalRun run = Run(c.arguments, setup);
    EXPECT_NE(run.exit_status, kStoppedByTerminal) << c.name << ": stopped by the terminal";
    EXPECT_EQ(run.exit_status, 0) << c.name;
    const size_t moved = run.bytes.find(kMoved);
    const std::string before = run.bytes.substr(0, moved);
    const std::string after =
        moved == std::string::npos ? "" : run.bytes.substr(moved + sizeof kMoved - 1);
    switch (c.job) {
      case Job::kBackground:
      case Job::kOwnSession:
        EXPECT_EQ(run.bytes, "") << c.name;
        break;
      case Job::kToBackground:
        ASSERT_NE(moved, std::string::npos) << c.name;
        EXPECT_FALSE(StatusTexts(before).empty()) << c.name << ": " << run.bytes;
        EXPECT_EQ(after, "hold.txt -> hold.html (Shift_JIS)\r\n") << c.name;
        break;
      case Job::kToForeground:
        ASSERT_NE(moved, std::string::npos) << c.name;
        EXPECT_EQ(before, "") << c.name;
        EXPECT_FALSE(StatusTexts(after).empty()) << c.name << ": " << run.bytes;
        EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""}) << c.name;
        break;
      case Job::kForeground:
        break;
    }
    EXPECT_EQ(ReadFile("slow.html"), ReferenceHeader("slow.txt") +
                                         ReferenceBody(Fed(), true) + kReferenceFooter)
        << c.name;
  }
}

// A signal that ends the run takes the line with it; with no line shown it
// writes nothing. Once the job is in the background the line is the
// terminal's no more: the signal leaves it as it is.
TEST_F(ProgressTerminalTest, EndingSignalErasesTheLine) {
  struct SignalCase {
    const char* name;
    std::vector<std::string> arguments;
    int signal_number;
    bool line_shown;
    Job job = Job::kForeground;
  };
  const SignalCase cases[] = {
      {"Ctrl-C over the line", {"slow.txt", "hold.txt"}, SIGINT, true},
      {"SIGTERM over the line", {"slow.txt", "hold.txt"}, SIGTERM, true},
      {"no line", {"--no-progress", "slow.txt", "hold.txt"}, SIGINT, false},
      {"SIGTERM after a move to the background", {"slow.txt", "hold.txt"}, SIGTERM, true,
       Job::kToBackground},
  };
  for (const SignalCase& c : cases) {
    RunSetup setup;
    setup.signal_at_hold = c.signal_number;
    setup.job = c.job;
    // A write from the background reaches the terminal, to be seen.
    setup.tostop = false;
    const TerminalRun run = Run(c.arguments, setup);
    EXPECT_EQ(run.end_signal, c.signal_number) << c.name;
    const size_t moved = run.bytes.find(kMoved);
    if (c.line_shown) {
      EXPECT_FALSE(StatusTexts(run.bytes.substr(0, moved)).empty()) << c.name << ": " << run.bytes;
    } else {
      EXPECT_EQ(run.bytes, "") << c.name;
    }
    if (c.job == Job::kToBackground) {
      ASSERT_NE(moved, std::string::npos) << c.name;
      EXPECT_EQ(run.bytes.substr(moved + sizeof kMoved - 1), "") << c.name;
    } else {
      EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""}) << c.name << ": " << run.bytes;
    }
  }
}

// The figures keep their "." in a locale that writes "1,5": the program
// takes the user's locale for its messages alone.
TEST_F(ProgressTerminalTest, FiguresKeepTheirPointInAnyLocale) {
  if (!BuildLocale(folder().string())) {
    GTEST_SKIP() << "a locale built with localedef, which cannot build " << kBuiltLocale;
  }
  WriteFile("big.txt", std::string(1536, 'b'));
  const TerminalRun run = [&] {
    ScopedVariable locale_path("LOCPATH", folder().string());
    ScopedVariable locale("LC_ALL", kBuiltLocale);
    ScopedVariable language("LANGUAGE", "");  // gettext's, over LC_ALL
    return Run({"big.txt", "slow.txt"});
  }();
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> texts = StatusTexts(run.bytes);
  ASSERT_FALSE(texts.empty()) << run.bytes;
  for (const std::string& text : texts) {
    EXPECT_EQ(Shape(text), "# of # files, # B, # B/s") << text;
    EXPECT_NE(text.find("1."), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kestrova
