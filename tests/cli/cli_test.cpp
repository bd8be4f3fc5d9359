// Runs the real kestrova program on real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/reference_page.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_status;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string command = Quote(KESTROVA_BINARY);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return command;
}

class CliTest : public TempFolderTest {
 protected:
  // Runs the program in the test folder, with stdin from the given text.
  // stdout_to, when set, replaces the captured standard output.
  Outcome Run(const std::vector<std::string>& arguments,
              const std::string& input = "", const std::string& stdout_to = "") {
    WriteFile(".stdin", input);
    Outcome outcome = RunShell(CommandLine(arguments) + " <.stdin >" +
                               (stdout_to.empty() ? ".stdout" : stdout_to));
    outcome.out = stdout_to.empty() ? ReadFile(".stdout") : "";
    return outcome;
  }

  // The names in the test folder, so that no stray temporary file goes
  // unseen.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Runs a shell command line in the test folder; its standard error is
  // captured.
  Outcome RunShell(const std::string& line) {
    std::string command = "cd " + Quote(folder().string()) + " && " + line + " 2>.stderr";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(".stderr")};
  }
};

TEST_F(CliTest, ConvertsEachFileNextToItQuietly) {
  WriteFile("a.txt", "see http://x <b>\r\n");
  WriteFile("README", "plain");
  Outcome run = Run({"a.txt", "README"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile("a.html"),
            ReferenceHeader("a.txt") +
                "see http://x<A HREF=\"http://x\">http://x</A> &lt;b&gt;\r\n" +
                kReferenceFooter);
  EXPECT_EQ(ReadFile("README.html"),
            ReferenceHeader("README") + "plain" + kReferenceFooter);
}

TEST_F(CliTest, OptionsShapeThePage) {
  WriteFile("a&b.txt", "http://x y");
  Outcome run = Run({"--no-link", "--charset", "EUC-JP", "a&b.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile("a&b.html"),
            ReferenceHeader("a&amp;b.txt", "EUC-JP") + "http://x y" + kReferenceFooter);
}

TEST_F(CliTest, HttpsIsLinkedOnlyWithItsOption) {
  const std::string text = "https://s http://p\r\n";
  WriteFile("memo.txt", text);
  struct Row {
    std::vector<std::string> options;
    std::string body;
  };
  const Row rows[] = {
      {{}, "https://s http://p" + ReferenceAnchor("/p") + "\r\n"},
      {{"--https"},
       "https://s" + ReferenceAnchor("/s", "https:/") + " http://p" + ReferenceAnchor("/p") + "\r\n"},
      {{"--https", "--no-link"}, text},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments = row.options;
    arguments.push_back("memo.txt");
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0) << CommandLine(arguments);
    EXPECT_EQ(ReadFile("memo.html"), ReferenceHeader("memo.txt") + row.body + kReferenceFooter)
        << CommandLine(arguments);
  }
}

TEST_F(CliTest, OutputFolderWithOrWithoutTrailingSlash) {
  WriteFile("memo.txt", "x");
  fs::create_directory(Path("out"));
  for (const char* folder : {"out", "out/", "--output-dir=out"}) {
    fs::remove(Path("out/memo.html"));
    std::vector<std::string> arguments = {"-v", "memo.txt"};
    if (std::string(folder).rfind("--", 0) == 0) {
      arguments.insert(arguments.begin(), folder);
    } else {
      arguments.insert(arguments.begin(), {"-o", folder});
    }
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0) << folder;
    EXPECT_EQ(run.out, "memo.txt -> out/memo.html\n") << folder;
    EXPECT_TRUE(fs::exists(Path("out/memo.html"))) << folder;
  }
}

TEST_F(CliTest, FailuresAreReportedAndTheRestConverted) {
  WriteFile("good.txt", "x");
  WriteFile("same.html", "keep me");
  fs::create_directory(Path("dir.txt"));
  Outcome run = Run({"missing.txt", "dir.txt", "same.html", "good.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "kestrova: missing.txt: cannot open: No such file or directory\n"
            "kestrova: dir.txt: cannot open: Is a directory\n"
            "kestrova: same.html: same.html is this very file; not converted\n");
  EXPECT_TRUE(fs::exists(Path("good.html")));
  EXPECT_FALSE(fs::exists(Path("missing.html")));
  EXPECT_FALSE(fs::exists(Path("dir.html")));
  EXPECT_EQ(ReadFile("same.html"), "keep me");
}

TEST_F(CliTest, MissingOutputFolderIsNotCreated) {
  WriteFile("memo.txt", "x");
  Outcome run = Run({"-o", "nowhere", "memo.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "kestrova: memo.txt: cannot create nowhere/memo.html: "
                     "No such file or directory\n");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(CliTest, FullDiskFailsAndRemovesNothingElse) {
  WriteFile("memo.txt", "x");
  fs::create_symlink("/dev/full", Path("memo.html"));
  Outcome run = Run({"memo.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("cannot write memo.html: No space left on device"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(fs::read_symlink(Path("memo.html")), "/dev/full");
}

TEST_F(CliTest, StandardInputToStandardOutput) {
  Outcome run = Run({"--title", "<memo>", "-"}, "a & b\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, ReferenceHeader("&lt;memo&gt;") + "a &amp; b\r\n" + kReferenceFooter);

  // The verbose line keeps out of the page.
  Outcome verbose = Run({"-v", "-"}, "x");
  EXPECT_EQ(verbose.exit_status, 0);
  EXPECT_EQ(verbose.out, ReferenceHeader("") + "x" + kReferenceFooter);
  EXPECT_EQ(verbose.err, "- -> the standard output\n");

  Outcome full = Run({"-"}, "text", "/dev/full");
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.err, "kestrova: -: cannot write the standard output: "
                      "No space left on device; the page is incomplete\n");
}

// A page whose standard input is its standard output would read itself
// without end.
TEST_F(CliTest, StandardInputThatIsTheStandardOutputIsRefused) {
  WriteFile("f", "text\n");
  for (const char* redirection : {" <f >>f", " <f 1<>f"}) {
    Outcome run = RunShell(CommandLine({"-"}) + redirection);
    EXPECT_EQ(run.exit_status, 1) << redirection;
    EXPECT_EQ(run.err, "kestrova: -: the standard output is this very file; not converted\n");
    EXPECT_EQ(ReadFile("f"), "text\n");
  }
}

// What cannot reach the standard output is said on the standard error.
TEST_F(CliTest, ALostStandardOutputIsReported) {
  WriteFile("a.txt", "x");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-v", "a.txt"}, {"--help"}, {"--version"}}) {
    Outcome run = Run(arguments, "", "/dev/full");
    EXPECT_EQ(run.exit_status, 1) << arguments[0];
    EXPECT_EQ(run.err, "kestrova: cannot write to the standard output: "
                       "No space left on device\n");
  }
  EXPECT_TRUE(fs::exists(Path("a.html")));
}

// A source that opens but cannot be read, and a file size limit: reported,
// exit 1, and an old page stays as it was (the limit's signal is no end).
TEST_F(CliTest, ReadAndWriteFailuresKeepTheOldPage) {
  fs::create_directory(Path("out"));
  WriteFile("out/mem.html", "old");
  Outcome read = Run({"-o", "out", "/proc/self/mem"});
  EXPECT_EQ(read.exit_status, 1);
  EXPECT_EQ(read.err, "kestrova: /proc/self/mem: read error: Input/output error; "
                      "not converted\n");
  EXPECT_EQ(ReadFile("out/mem.html"), "old");

  WriteFile("big.txt", std::string(1 << 20, '&'));
  WriteFile("big.html", "old");
  Outcome write = RunShell("ulimit -f 8 && " + CommandLine({"big.txt"}));
  EXPECT_EQ(write.exit_status, 1);
  EXPECT_EQ(write.err, "kestrova: big.txt: cannot write big.html: File too large; "
                       "not converted\n");
  EXPECT_EQ(ReadFile("big.html"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{".stdin", ".stdout", ".stderr", "out",
                                             "big.txt", "big.html"}));
}

// An interrupted run removes its temporary file; an old page stays as it
// was. The source is a pipe that the test keeps open, so the program waits
// in the middle of its page until the signal comes.
TEST_F(CliTest, AnInterruptedRunLeavesNoTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    ASSERT_EQ(mkfifo(Path("slow.txt").c_str(), 0600), 0);
    WriteFile("slow.html", "old");
    const std::set<std::string> names = Names();
    pid_t child = fork();
    if (child == 0) {
      std::signal(signal_number, SIG_DFL);  // as a shell would start it
      if (chdir(folder().c_str()) == 0) {
        execl(KESTROVA_BINARY, "kestrova", "slow.txt", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    int writer = open(Path("slow.txt").c_str(), O_WRONLY);
    ASSERT_EQ(write(writer, "text", 4), 4);
    for (int waited = 0; Names() == names && waited < 500; ++waited) usleep(10000);
    EXPECT_NE(Names(), names) << "no temporary file seen";
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(ReadFile("slow.html"), "old");
    fs::remove(Path("slow.txt"));
  }
}

// A page made read-only is not replaced, even by a user who may write its
// folder. (Run as another user: root may write any file.)
TEST_F(CliTest, AReadOnlyPageIsNotReplaced) {
  WriteFile("memo.txt", "x");
  WriteFile("memo.html", "old");
  fs::permissions(folder(), fs::perms::all);
  fs::permissions(Path("memo.txt"), fs::perms(0644));
  fs::permissions(Path("memo.html"), fs::perms(0444));
  std::string as_other_user =
      getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  Outcome run = RunShell(as_other_user + CommandLine({"memo.txt"}));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "kestrova: memo.txt: cannot create memo.html: Permission denied\n");
  EXPECT_EQ(ReadFile("memo.html"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{".stderr", "memo.txt", "memo.html"}));
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kestrova", 0), 0u);
  EXPECT_EQ(help.err, "");
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out.rfind("kestrova ", 0), 0u);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndConvertNothing) {
  WriteFile("memo.txt", "x");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "memo.txt"},
      {"memo.txt", "-o"},
      {"--charset", "x\"onload=\"y", "memo.txt"},
      {"-", "-"},
  };
  for (const auto& arguments : cases) {
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 2) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_NE(run.err.find("Try 'kestrova --help'."), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("memo.html")));
  }
}

TEST_F(CliTest, DoubleDashEndsOptions) {
  WriteFile("-v.txt", "x");
  Outcome run = Run({"--", "-v.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::exists(Path("-v.html")));
}

}  // namespace
}  // namespace kestrova
