// The command-line converter built for Windows, kestrova.exe, run as a
// process on real files: ANSI (Shift_JIS) names through the shell path
// functions, and file identity on a file system that ignores case.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/engine/reference_page.h"
#include "wine_test_support.h"

namespace {

using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::Page;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

const std::string kHyou = kestrova_test::kHyou;

// Runs kestrova.exe with the given arguments in the current directory and
// returns its exit code.
DWORD RunConverter(const std::string& arguments,
                   const kestrova_test::StandardHandles& handles = {}) {
  return kestrova_test::RunProgram(KESTROVA_CLI_EXE, arguments, handles);
}

TEST(Converter, ShiftJisNameKeepsItsCharacter) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes(kHyou + ".txt", "a http://x b\r\n");
  ASSERT_EQ(RunConverter("\"" + kHyou + ".txt\""), 0u);
  std::string page;
  ASSERT_TRUE(ReadFileBytes(kHyou + ".html", &page));
  EXPECT_EQ(page, Page(kHyou + ".txt",
                       "a http://x<A HREF=\"http://x\">http://x</A> b\r\n"));
}

// Names arrive in the ANSI code page (932 here). A page that declares
// UTF-8 spells their characters beyond ASCII out as character references;
// one that declares Shift_JIS has them as bytes.
TEST(Converter, TheTitleIsRightUnderEitherCharset) {
  const std::string memo = "\x83\x81\x83\x82";  // メモ in code page 932
  const std::string name = memo + kHyou + "&.txt";
  const std::string references = "&#x30E1;&#x30E2;&#x8868;&amp;.txt";
  const std::string utf8 = "\xe3\x83\xa1\xe3\x83\xa2 http://x\r\n";  // メモ in UTF-8
  const struct {
    const char* options;
    std::string source;
    const char* declared;
    std::string title;
  } cases[] = {
      {"", utf8, "UTF-8", references},
      {"", "\xef\xbb\xbf" + memo, "UTF-8", references},
      {"--charset utf-8 ", memo, "utf-8", references},
      {"", memo, "Shift_JIS", memo + kHyou + "&amp;.txt"},
      {"--charset Shift_JIS ", utf8, "Shift_JIS", memo + kHyou + "&amp;.txt"},
  };
  for (const auto& c : cases) {
    TemporaryCurrentDirectory directory;
    WriteFileBytes(name, c.source);
    ASSERT_EQ(RunConverter(std::string(c.options) + "\"" + name + "\""), 0u) << c.declared;
    std::string page;
    ASSERT_TRUE(ReadFileBytes(memo + kHyou + "&.html", &page));
    EXPECT_EQ(page, kestrova::ReferenceHeader(c.title, c.declared) +
                        kestrova::ReferenceBody(c.source, true) + kestrova::kReferenceFooter)
        << c.options << c.declared;
  }
}

TEST(Converter, OutputFolderEndingInShiftJisCharacter) {
  TemporaryCurrentDirectory directory;
  MakeFolder(kHyou);
  WriteFileBytes("memo.txt", "x");
  EXPECT_EQ(RunConverter("-o \"" + kHyou + "\" memo.txt"), 0u);
  EXPECT_TRUE(FileExists(kHyou + "\\memo.html"));
}

TEST(Converter, PageThatIsTheSourceInAnotherCaseIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("MEMO.HTML", "keep <me>");
  EXPECT_EQ(RunConverter("MEMO.HTML"), 1u);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes("MEMO.HTML", &bytes));
  EXPECT_EQ(bytes, "keep <me>");
}

// A page written onto its own standard input would read itself without
// end: refused, the file untouched.
TEST(Converter, StandardInputThatIsTheStandardOutputIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("f", "text\r\n");
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE input = CreateFileA("f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE output = CreateFileA("f", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunConverter("-", {input, output, nullptr}), 1u);
  EXPECT_EQ(GetFileSize(input, nullptr), 6u);
  CloseHandle(input);
  CloseHandle(output);
}

TEST(Converter, FailuresDoNotStopTheOthers) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("good.txt", "x");
  MakeFolder("folder.txt");
  EXPECT_EQ(RunConverter("missing.txt folder.txt good.txt"), 1u);
  EXPECT_TRUE(FileExists("good.html"));
  EXPECT_FALSE(FileExists("missing.html"));
  EXPECT_FALSE(FileExists("folder.html"));
}

}  // namespace
