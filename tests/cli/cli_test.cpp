// Runs the real kestrova program on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

class CliTest : public TempFolderTest {
 protected:
  // Runs the program in the test folder, with stdin from the given text.
  // stdout_to, when set, replaces the captured standard output.
  Outcome Run(const std::vector<std::string>& arguments,
              const std::string& input = "", const std::string& stdout_to = "") {
    WriteFile(".stdin", input);
    std::string command = "cd " + Quote(folder().string()) + " && " + Quote(KESTROVA_BINARY);
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    command += " <.stdin >" + (stdout_to.empty() ? ".stdout" : stdout_to) + " 2>.stderr";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            stdout_to.empty() ? ReadFile(".stdout") : "",
            ReadFile(".stderr")};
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
}

TEST_F(CliTest, StandardInputToStandardOutput) {
  Outcome run = Run({"--title", "<memo>", "-"}, "a & b\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, ReferenceHeader("&lt;memo&gt;") + "a &amp; b\r\n" + kReferenceFooter);

  Outcome full = Run({"-"}, "text", "/dev/full");
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_NE(full.err.find("cannot write the standard output"), std::string::npos)
      << full.err;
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
