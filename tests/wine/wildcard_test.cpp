// kestrova.exe expands the wildcards that the Windows shell hands over as
// they are: run as a process with the command line cmd.exe would give it.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using kestrova_test::Contents;
using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

const std::string kHyou = kestrova_test::kHyou;

// Runs kestrova.exe with the command line's arguments in the current
// directory.
kestrova_test::ConsoleRun RunConverter(const std::string& arguments,
                                       const std::string& input = "",
                                       const std::string& output = "") {
  return kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, arguments, input, output);
}

class WildcardTest : public testing::Test {
 protected:
  WildcardTest() {
    // Made in another order than their names'.
    WriteFileBytes("b.txt", "b");
    WriteFileBytes("C.txt", "C");
    WriteFileBytes("a.txt", "a");
    WriteFileBytes(kHyou + ".txt", "c");
    WriteFileBytes("note.md", "d");
    MakeFolder("sub");
    WriteFileBytes("sub\\" + kHyou + "1.txt", "e");
    MakeFolder("out");
  }

  TemporaryCurrentDirectory directory_;
};

// Byte order: capitals before small letters, Shift_JIS lead bytes last.
TEST_F(WildcardTest, PatternConvertsEveryMatchingFileInNameOrder) {
  kestrova_test::ConsoleRun run = RunConverter("-vo out *.txt");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_EQ(run.messages, "C.txt -> out\\C.html\r\na.txt -> out\\a.html\r\n"
                          "b.txt -> out\\b.html\r\n" +
                              kHyou + ".txt -> out\\" + kHyou + ".html\r\n");
  std::string page;
  ASSERT_TRUE(ReadFileBytes("out\\" + kHyou + ".html", &page));
  EXPECT_NE(page.find("<TITLE>" + kHyou + ".txt</TITLE>"), std::string::npos);
  EXPECT_FALSE(FileExists("out\\note.html"));
}

TEST_F(WildcardTest, QuotedPatternInAFolderKeepsTheFolder) {
  kestrova_test::ConsoleRun run = RunConverter("\"sub\\" + kHyou + "?.txt\" \"?.txt\"");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(FileExists("sub\\" + kHyou + "1.html"));
  EXPECT_TRUE(FileExists("a.html"));
  EXPECT_TRUE(FileExists("b.html"));
}

// The search of a folder also finds "." and "..", which no pattern means.
TEST_F(WildcardTest, APatternForAFolderTakesNeitherItNorItsParent) {
  kestrova_test::ConsoleRun run = RunConverter("-v sub\\*");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_EQ(run.messages, "sub\\" + kHyou + "1.txt -> sub\\" + kHyou + "1.html\r\n");
}

// Matched like any name, a folder is then said to be one.
TEST_F(WildcardTest, AFolderThePatternMatchesIsSaidToBeOne) {
  MakeFolder("dd.txt");
  kestrova_test::ConsoleRun run = RunConverter("-o out *.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages, "kestrova: dd.txt: cannot open: Is a directory\r\n");
  EXPECT_EQ(kestrova_test::FolderNames("out"),
            (std::vector<std::string>{"C.html", "a.html", "b.html", kHyou + ".html"}));
}

TEST_F(WildcardTest, QuotedNameWithASpaceIsOneFile) {
  WriteFileBytes("my memo.txt", "x");
  kestrova_test::ConsoleRun run = RunConverter("\"my memo.txt\"");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(FileExists("my memo.html"));
}

TEST_F(WildcardTest, PatternMatchingNothingIsAFileThatCannotBeOpened) {
  kestrova_test::ConsoleRun run = RunConverter("-o out *.none a.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages.rfind("kestrova: *.none: cannot open: ", 0), 0u) << run.messages;
  EXPECT_TRUE(FileExists("out\\a.html"));
}

// An option's value is never a pattern, however it is given: "*.txt" as a
// title stays the title and converts no file, "out?" is a folder's name
// (that does not exist), "*.txt" is no character set. After "--" the
// operands are still patterns.
TEST_F(WildcardTest, OptionValuesAreNotPatterns) {
  WriteFileBytes("b.html", "edited by hand");
  WriteFileBytes("x.txt", "x\r\n");
  MakeFolder("outA");
  for (const char* title : {"--title \"*.txt\"", "--title=*.txt"}) {
    SCOPED_TRACE(title);
    DeleteFileA("o.html");
    kestrova_test::ConsoleRun run =
        RunConverter(std::string(title) + " -", "x.txt", "o.html");
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(Contents("o.html"), kestrova_test::Page("*.txt", "x\r\n"));
  }
  const struct {
    const char* arguments;
    DWORD exit_code;
  } refused[] = {
      {"-o out? a.txt", 1},
      {"-oout? a.txt", 1},
      {"--output-dir out? a.txt", 1},
      {"--output-dir=out? a.txt", 1},
      {"--charset *.txt a.txt", 2},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments);
    kestrova_test::ConsoleRun run = RunConverter(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.messages;
  }
  EXPECT_EQ(kestrova_test::FolderNames("outA"), std::vector<std::string>{});
  EXPECT_EQ(Contents("b.html"), "edited by hand");
  EXPECT_FALSE(FileExists("a.html"));

  kestrova_test::ConsoleRun run = RunConverter("-vo out -- *.md");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_EQ(run.messages, "note.md -> out\\note.html\r\n");
}

}  // namespace
