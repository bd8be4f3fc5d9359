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
  EXPECT_EQ(run.messages, "C.txt -> out\\C.html (Shift_JIS)\r\n"
                          "a.txt -> out\\a.html (Shift_JIS)\r\n"
                          "b.txt -> out\\b.html (Shift_JIS)\r\n" +
                              kHyou + ".txt -> out\\" + kHyou + ".html (Shift_JIS)\r\n");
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
  EXPECT_EQ(run.messages, "sub\\" + kHyou + "1.txt -> sub\\" + kHyou + "1.html (Shift_JIS)\r\n");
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

// "/?" is the help, not a pattern of one-letter names in the root folder.
TEST_F(WildcardTest, SlashQuestionMarkIsTheHelp) {
  kestrova_test::ConsoleRun run = RunConverter("/?");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.messages.rfind("Usage: kestrova ", 0), 0u) << run.messages;
}

TEST_F(WildcardTest, QuotedNameWithASpaceIsOneFile) {
  WriteFileBytes("my memo.txt", "x");
  kestrova_test::ConsoleRun run = RunConverter("\"my memo.txt\"");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(FileExists("my memo.html"));
}

// Said as such, not as the system's word for a name with '*' in it.
TEST_F(WildcardTest, PatternMatchingNothingIsSaidToMatchNothing) {
  kestrova_test::ConsoleRun run = RunConverter("-o out *.none sub\\?.txt a.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages,
            "kestrova: *.none: cannot open: no file matches this pattern\r\n"
            "kestrova: sub\\?.txt: cannot open: no file matches this pattern\r\n");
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
  EXPECT_EQ(run.messages, "note.md -> out\\note.html (Shift_JIS)\r\n");
}

// Names the ANSI code page lacks, in a folder of their own: 絵文字😀.txt
// beside 絵文字A.txt and 絵文字AB.txt and their pages, café.txt beside
// cafe.txt. In argv the first comes as 絵文字?.txt or, under Wine, one '?'
// for each half of the surrogate pair, 絵文字??.txt: a pattern either way.
// The second comes as cafe.txt.
class CodePageTest : public WildcardTest {
 protected:
  CodePageTest() {
    MakeFolder("wide");
    for (const wchar_t* name : {L"wide\\絵文字😀.txt", L"wide\\café.txt"}) {
      HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      EXPECT_NE(file, INVALID_HANDLE_VALUE);
      CloseHandle(file);
    }
    for (const char* tail : {"A", "AB"}) {
      WriteFileBytes(kEmoji + tail + ".txt", tail);
      WriteFileBytes(kEmoji + tail + ".html", "edited by hand");
    }
    WriteFileBytes("wide\\cafe.txt", "e");
  }

  kestrova_test::ConsoleRun RunWide(const std::wstring& arguments) {
    return kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, arguments);
  }

  // 絵文字, in Shift_JIS, in the folder.
  const std::string kEmoji = "wide\\\x8a\x47\x95\xb6\x8e\x9a";
  const std::string kRefused =
      ": its name has characters this program cannot use in this code page; not converted\r\n";
};

// Such a FILE is refused and the others converted; such an option's value
// is a usage error, the folder "e" that stands for "é" left alone.
TEST_F(CodePageTest, AnArgumentWithACharacterTheCodePageLacksNamesNoOtherFile) {
  MakeFolder("e");
  const struct {
    const wchar_t* arguments;
    DWORD exit_code;
    std::string messages;
  } cases[] = {
      {L"-v wide\\絵文字😀.txt a.txt", 1,
       "kestrova: " + kEmoji + "??.txt" + kRefused + "a.txt -> a.html (Shift_JIS)\r\n"},
      {L"-- wide\\café.txt", 1, "kestrova: wide\\caf?.txt" + kRefused},
      // 丂 is not in code page 932: a lone '?' that is not "/?".
      {L"/丂", 1, "kestrova: /?" + kRefused},
      {L"-o é wide\\cafe.txt", 2,
       "kestrova: option -o: its value has characters this program cannot use in this "
       "code page\r\nTry 'kestrova --help'.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments);
    kestrova_test::ConsoleRun run = RunWide(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.messages, c.messages);
  }
  EXPECT_TRUE(FileExists("a.html"));
  EXPECT_EQ(Contents(kEmoji + "A.html"), "edited by hand");
  EXPECT_EQ(Contents(kEmoji + "AB.html"), "edited by hand");
  EXPECT_FALSE(FileExists("wide\\cafe.html"));
  EXPECT_EQ(kestrova_test::FolderNames("e"), std::vector<std::string>{});
}

// A pattern's matches go by their own names: those the code page lacks are
// refused (first), the others converted each once.
TEST_F(CodePageTest, APatternRefusesTheNamesItMatchesThatTheCodePageLacks) {
  kestrova_test::ConsoleRun run = RunWide(L"-v wide\\*.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages, "kestrova: wide\\caf?.txt" + kRefused + "kestrova: " + kEmoji +
                              "??.txt" + kRefused +
                              "wide\\cafe.txt -> wide\\cafe.html (Shift_JIS)\r\n" + kEmoji +
                              "A.txt -> " + kEmoji + "A.html (Shift_JIS)\r\n" + kEmoji +
                              "AB.txt -> " + kEmoji + "AB.html (Shift_JIS)\r\n");
  EXPECT_EQ(Contents("wide\\cafe.html"), kestrova_test::Page("cafe.txt", "e"));
}

}  // namespace
