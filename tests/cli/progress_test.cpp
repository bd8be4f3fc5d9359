// The progress line: its text, its figures, and the real kestrova program
// on a pseudo-terminal, with a source that the test feeds slowly so that
// the run takes longer than the line's first second.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "cli/progress.h"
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
      {"narrow terminal", {3 * kGiB / 2, 4 * kGiB, true, 0, 1, 10}, 20, "1.5 GiB of 4.0 GiB "},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ProgressText(c.figures, c.columns), c.text) << c.name;
  }
}

class ProgressFiguresTest : public TempFolderTest {};

// Files done count as what was read of them, the rest as measured.
TEST_F(ProgressFiguresTest, FollowTheRun) {
  WriteFile("a.txt", std::string(10, 'a'));
  WriteFile("c.txt", "ccc\x1a" "c");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  const std::vector<std::string> files = {Path("a.txt"), Path("missing.txt"),
                                          Path("c.txt"), Path("pipe")};
  ProgressLine line(false, files);
  line.BlockRead(10);
  line.FileDone();
  line.FileDone();  // missing.txt: nothing read
  line.BlockRead(2);
  ProgressFigures figures = line.Figures();  // measured in the middle of c.txt
  EXPECT_EQ(figures.bytes_done, 12u);
  EXPECT_EQ(figures.bytes_total, 15u);
  EXPECT_FALSE(figures.total_known);  // the pipe is still to come
  EXPECT_EQ(figures.files_done, 2u);
  EXPECT_EQ(figures.files_total, 4u);

  line.BlockRead(1);
  line.FileDone();  // c.txt ended at its Ctrl-Z
  figures = line.Figures();
  EXPECT_EQ(figures.bytes_done, 13u);
  EXPECT_EQ(figures.bytes_total, 13u);
  EXPECT_EQ(figures.files_done, 3u);

  line.BlockRead(7);
  figures = line.Figures();
  EXPECT_EQ(figures.bytes_done, 20u);
  EXPECT_FALSE(figures.total_known);
  line.FileDone();
  figures = line.Figures();
  EXPECT_TRUE(figures.total_known);
  EXPECT_EQ(figures.bytes_total, 20u);
  EXPECT_EQ(figures.files_done, 4u);
}

// What reaches a terminal, as bytes and as the rows it then shows.
struct TerminalRun {
  int exit_status = -1;
  std::string bytes;
};

// Where the program's standard streams go instead of the terminal; empty:
// to the terminal.
struct Redirections {
  std::string in, out, err;
};

// Where the slow source comes from: the FIFO slow.txt, or the terminal, as
// if typed.
enum class Feed { kFifo, kTyped };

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
  const std::string rubout = "\r\033[K";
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

class ProgressTerminalTest : public TempFolderTest {
 protected:
  ProgressTerminalTest() {
    if (mkfifo(Path("slow.txt").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    WriteFile("b.txt", "b");
  }

  // Runs kestrova in the test folder on a new pseudo-terminal of the given
  // width, and feeds the slow source a chunk every 100 ms for 1.5 s.
  TerminalRun Run(const std::vector<std::string>& arguments,
                  const Redirections& redirections = {}, unsigned short columns = 80,
                  Feed feed = Feed::kFifo) {
    std::vector<std::string> argv_strings = {"kestrova"};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_strings) argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    winsize size = {24, columns, 0, 0};
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
      if (chdir(folder().c_str()) == 0 && Redirect(redirections.in, STDIN_FILENO, O_RDONLY) &&
          Redirect(redirections.out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) &&
          Redirect(redirections.err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC)) {
        execv(KESTROVA_BINARY, argv.data());
      }
      _exit(127);
    }
    TerminalRun run;
    if (child < 0) {
      ADD_FAILURE() << "forkpty";
      return run;
    }
    FeedSlowly(terminal, feed, &run.bytes);
    while (Take(terminal, 10000, &run.bytes)) {
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  static std::string Fed() {
    std::string fed;
    for (int i = 0; i < kChunks; ++i) fed += kChunk;
    return fed;
  }

 private:
  static bool Redirect(const std::string& name, int fd, int flags) {
    if (name.empty()) return true;
    int opened = open(name.c_str(), flags, 0644);
    return opened >= 0 && dup2(opened, fd) == fd;
  }

  // Adds to bytes what the terminal shows within milliseconds; false once
  // the program is gone and has left nothing more.
  static bool Take(int terminal, int milliseconds, std::string* bytes) {
    pollfd wait = {terminal, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) return false;  // EIO: the last end of the terminal closed
    bytes->append(buffer, static_cast<size_t>(got));
    return true;
  }

  // Writes the slow source while the terminal is read: into slow.txt, once
  // the program opens it, or typed on the terminal and ended with Ctrl-D.
  void FeedSlowly(int terminal, Feed feed, std::string* bytes) {
    int writer = feed == Feed::kTyped ? dup(terminal) : -1;
    for (int waited = 0; writer < 0 && waited < 500; ++waited) {
      writer = open(Path("slow.txt").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer < 0) Take(terminal, 10, bytes);
    }
    ASSERT_GE(writer, 0) << "the program never opened slow.txt";
    for (int i = 0; i < kChunks; ++i) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (std::chrono::steady_clock::now() < until) Take(terminal, 10, bytes);
      ASSERT_EQ(write(writer, kChunk, sizeof kChunk - 1),
                static_cast<ssize_t>(sizeof kChunk - 1));
    }
    if (feed == Feed::kTyped) {
      ASSERT_EQ(write(writer, "\x04", 1), 1);
    }
    close(writer);
  }
};

const char kMissing[] = "kestrova: missing.txt: cannot open: No such file or directory";

// The line shows while the slow file is read, and is gone before each
// message and at the end: every message stands on a clean row.
TEST_F(ProgressTerminalTest, ShowsAndMakesWayForMessages) {
  const TerminalRun run = Run({"-v", "slow.txt", "missing.txt", "b.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(Screen(run.bytes), (std::vector<std::string>{
                                   "slow.txt -> slow.html", kMissing, "b.txt -> b.html", ""}))
      << run.bytes;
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

TEST_F(ProgressTerminalTest, KeepsWithinTheWidth) {
  const TerminalRun run = Run({"slow.txt", "b.txt"}, {}, 20);
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> texts = StatusTexts(run.bytes);
  ASSERT_FALSE(texts.empty()) << run.bytes;
  for (const std::string& text : texts) EXPECT_EQ(text.size(), 19u) << text;
  EXPECT_EQ(Screen(run.bytes), std::vector<std::string>{""});
}

// With --no-progress, or where the page itself goes to the terminal, the
// terminal gets exactly the messages (each \n turned into \r\n by it); nor
// is it shown over a text typed on the terminal.
TEST_F(ProgressTerminalTest, ShowsNothingWhenToldOrWhereThePageGoes) {
  const TerminalRun quiet = Run({"--no-progress", "-v", "slow.txt", "missing.txt", "b.txt"});
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(quiet.bytes, "slow.txt -> slow.html\r\n" + std::string(kMissing) +
                             "\r\nb.txt -> b.html\r\n");

  const TerminalRun page = Run({"-"}, {"slow.txt", "", ""});
  EXPECT_EQ(page.exit_status, 0);
  std::string shown;
  for (char c : ReferenceHeader("") + ReferenceBody(Fed(), true) + kReferenceFooter) {
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  EXPECT_EQ(page.bytes, shown);

  const TerminalRun typed = Run({"-"}, {"", "typed.html", ""}, 80, Feed::kTyped);
  EXPECT_EQ(typed.exit_status, 0);
  EXPECT_EQ(typed.bytes.find('\033'), std::string::npos) << typed.bytes;
  EXPECT_EQ(ReadFile("typed.html"),
            ReferenceHeader("") + ReferenceBody(Fed(), true) + kReferenceFooter);
}

// A run whose standard error is a file writes there exactly its messages.
TEST_F(ProgressTerminalTest, RedirectedRunWritesOnlyItsMessages) {
  const TerminalRun run =
      Run({"-v", "slow.txt", "missing.txt", "b.txt"}, {"", ".stdout", ".stderr"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.bytes, "");
  EXPECT_EQ(ReadFile(".stderr"), std::string(kMissing) + "\n");
  EXPECT_EQ(ReadFile(".stdout"), "slow.txt -> slow.html\nb.txt -> b.html\n");
}

}  // namespace
}  // namespace kestrova
