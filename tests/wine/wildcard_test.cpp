// kestrova.exe expands the wildcards that the Windows shell hands over as
// they are: run as a process with the command line cmd.exe would give it.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

const std::string kHyou = kestrova_test::kHyou;

struct Outcome {
  DWORD exit_code;
  std::string out;  // the standard output and the standard error, together
};

// Runs kestrova.exe with the command line's arguments in the current
// directory.
Outcome RunConverter(const std::string& arguments) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileA("output.log", GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Outcome run = {kestrova_test::RunProgram(KESTROVA_CLI_EXE, arguments,
                                           {nullptr, output, output}),
                 ""};
  CloseHandle(output);
  ReadFileBytes("output.log", &run.out);
  return run;
}

class WildcardTest : public testing::Test {
 protected:
  WildcardTest() {
    WriteFileBytes("b.txt", "b");
    WriteFileBytes("a.txt", "a");
    WriteFileBytes(kHyou + ".txt", "c");
    WriteFileBytes("note.md", "d");
    MakeFolder("sub");
    WriteFileBytes("sub\\" + kHyou + "1.txt", "e");
    MakeFolder("out");
  }

  TemporaryCurrentDirectory directory_;
};

TEST_F(WildcardTest, PatternConvertsEveryMatchingFileInNameOrder) {
  Outcome run = RunConverter("-vo out *.txt");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_EQ(run.out, "a.txt -> out\\a.html\r\nb.txt -> out\\b.html\r\n" + kHyou +
                         ".txt -> out\\" + kHyou + ".html\r\n");
  std::string page;
  ASSERT_TRUE(ReadFileBytes("out\\" + kHyou + ".html", &page));
  EXPECT_NE(page.find("<TITLE>" + kHyou + ".txt</TITLE>"), std::string::npos);
  EXPECT_FALSE(FileExists("out\\note.html"));
}

TEST_F(WildcardTest, QuotedPatternInAFolderKeepsTheFolder) {
  Outcome run = RunConverter("\"sub\\" + kHyou + "?.txt\" \"?.txt\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_TRUE(FileExists("sub\\" + kHyou + "1.html"));
  EXPECT_TRUE(FileExists("a.html"));
  EXPECT_TRUE(FileExists("b.html"));
}

TEST_F(WildcardTest, QuotedNameWithASpaceIsOneFile) {
  WriteFileBytes("my memo.txt", "x");
  Outcome run = RunConverter("\"my memo.txt\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_TRUE(FileExists("my memo.html"));
}

TEST_F(WildcardTest, PatternMatchingNothingIsAFileThatCannotBeOpened) {
  Outcome run = RunConverter("-o out *.none a.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.out.rfind("kestrova: *.none: cannot open: ", 0), 0u) << run.out;
  EXPECT_TRUE(FileExists("out\\a.html"));
}

}  // namespace
