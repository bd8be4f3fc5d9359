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
  EXPECT_EQ(run.messages,
            "kestrova: dd.txt: is a folder (use -r to convert the text files in it)\r\n");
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

// Only the last part of a path is a pattern, as for cmd.exe: a wildcard in
// its folder part ("s?b" would match the folder sub) is a name the system
// refuses, and said in its words.
TEST_F(WildcardTest, AWildcardInTheFolderPartIsNoPattern) {
  for (const char* file : {"no*where\\memo.txt", "s?b\\" "\x95\x5c" "1.txt"}) {
    SCOPED_TRACE(file);
    kestrova_test::ConsoleRun run = RunConverter(std::string("\"") + file + "\"");
    EXPECT_EQ(run.exit_code, 1u);
    const std::string start = "kestrova: " + std::string(file) + ": cannot open: ";
    EXPECT_EQ(run.messages.compare(0, start.size(), start), 0) << run.messages;
    EXPECT_EQ(run.messages.find("pattern"), std::string::npos) << run.messages;
  }
  EXPECT_FALSE(FileExists("sub\\" + kHyou + "1.html"));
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

  // Runs kestrova.exe with a new console of this process's own, 200
  // columns wide, as its standard output and error; the console's rows
  // that hold text, without their trailing spaces. This process's standard
  // handles are its own again afterwards.
  static std::vector<std::wstring> RunOnAConsole(const std::wstring& arguments,
                                                 DWORD* exit_code) {
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE own[3];
    for (int i = 0; i < 3; ++i) own[i] = GetStdHandle(kinds[i]);
    FreeConsole();
    std::vector<std::wstring> rows;
    if (!AllocConsole()) {
      ADD_FAILURE() << "no console: error " << GetLastError();
      return rows;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                 nullptr);
    constexpr SHORT kColumns = 200;
    constexpr SHORT kRows = 40;
    EXPECT_TRUE(SetConsoleScreenBufferSize(console, {kColumns, kRows}));
    *exit_code = kestrova_test::RunProgram(KESTROVA_CLI_EXE, arguments,
                                           {nullptr, console, console});
    for (SHORT y = 0; y < kRows; ++y) {
      std::wstring row(kColumns, L' ');
      DWORD got = 0;
      ReadConsoleOutputCharacterW(console, &row[0], kColumns, {0, y}, &got);
      row.resize(row.find_last_not_of(L' ') + 1);
      if (!row.empty()) rows.push_back(row);
    }
    CloseHandle(console);
    FreeConsole();
    for (int i = 0; i < 3; ++i) SetStdHandle(kinds[i], own[i]);
    return rows;
  }

  // 絵文字, in Shift_JIS, in the folder.
  const std::string kEmoji = "wide\\\x8a\x47\x95\xb6\x8e\x9a";
  const std::string kRefused =
      ": its name has characters this program cannot use in this code page; not converted\r\n";
};

// Such a FILE is refused and the others converted; such an option's value
// is a usage error, the folder "e" that stands for "é" left alone. Where
// the messages go to a file, each such FILE is told by its place among the
// arguments, since its name in the code page may be another's.
TEST_F(CodePageTest, AnArgumentWithACharacterTheCodePageLacksNamesNoOtherFile) {
  MakeFolder("e");
  const struct {
    const wchar_t* arguments;
    DWORD exit_code;
    std::string messages;
  } cases[] = {
      {L"-v wide\\絵文字😀.txt a.txt", 1,
       "kestrova: " + kEmoji + "??.txt (argument 2)" + kRefused + "a.txt -> a.html (Shift_JIS)\r\n"},
      {L"-- wide\\café.txt", 1, "kestrova: wide\\caf?.txt (argument 2)" + kRefused},
      {L"é.txt ☃.txt 😀.txt", 1,
       "kestrova: ?.txt (argument 1)" + kRefused + "kestrova: ?.txt (argument 2)" + kRefused +
           "kestrova: ??.txt (argument 3)" + kRefused},
      // 丂 is not in code page 932: a lone '?' that is not "/?".
      {L"/丂", 1, "kestrova: /? (argument 1)" + kRefused},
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
// refused (first), told by the pattern, the others converted each once. A
// pattern that matches such names only is said to match them, not to
// match nothing.
TEST_F(CodePageTest, APatternRefusesTheNamesItMatchesThatTheCodePageLacks) {
  const std::string matched = " (matched by wide\\*.txt)";
  kestrova_test::ConsoleRun run = RunWide(L"-v wide\\*.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages, "kestrova: wide\\caf?.txt" + matched + kRefused + "kestrova: " +
                              kEmoji + "??.txt" + matched + kRefused +
                              "wide\\cafe.txt -> wide\\cafe.html (Shift_JIS)\r\n" + kEmoji + "A.txt -> " +
                              kEmoji + "A.html (Shift_JIS)\r\n" + kEmoji + "AB.txt -> " + kEmoji +
                              "AB.html (Shift_JIS)\r\n");
  EXPECT_EQ(Contents("wide\\cafe.html"), kestrova_test::Page("cafe.txt", "e"));

  MakeFolder("lacking");
  for (const wchar_t* name : {L"lacking\\é.txt", L"lacking\\☃.txt"}) {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  run = RunWide(L"lacking\\*.txt a.txt");
  EXPECT_EQ(run.exit_code, 1u);
  const std::string lacking = "kestrova: lacking\\?.txt (matched by lacking\\*.txt)" + kRefused;
  EXPECT_EQ(run.messages, lacking + lacking);
  EXPECT_TRUE(FileExists("a.html"));
}

// On a console each such name is written as it was typed or found, in
// UTF-16, so that the user sees which file it is.
TEST_F(CodePageTest, OnAConsoleEachIsNamedAsItWasTypedOrFound) {
  DWORD exit_code = 0;
  const std::vector<std::wstring> rows =
      RunOnAConsole(L"-v é.txt ☃.txt 😀.txt wide\\caf?.txt", &exit_code);
  EXPECT_EQ(exit_code, 1u);
  const std::wstring refused =
      L": its name has characters this program cannot use in this code page; not converted";
  EXPECT_EQ(rows, (std::vector<std::wstring>{
                      L"kestrova: é.txt" + refused,
                      L"kestrova: ☃.txt" + refused,
                      L"kestrova: 😀.txt" + refused,
                      L"kestrova: wide\\café.txt" + refused,
                      L"wide\\cafe.txt -> wide\\cafe.html (Shift_JIS)",
                  }));
}

}  // namespace
