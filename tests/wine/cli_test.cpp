// The command-line converter built for Windows, kestrova.exe, run as a
// process on real files: ANSI (Shift_JIS) names through the shell path
// functions, and file identity on a file system that ignores case.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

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

// On a line long enough that the 32-bit build's SSE2 scanner reads the
// address as a vector.
TEST(Converter, HttpsIsLinkedWithItsOption) {
  TemporaryCurrentDirectory directory;
  const std::string line = std::string(100, 'x') + " https://s " + std::string(100, 'y');
  WriteFileBytes("memo.txt", line + "\r\n");
  ASSERT_EQ(RunConverter("--https memo.txt"), 0u);
  std::string page;
  ASSERT_TRUE(ReadFileBytes("memo.html", &page));
  EXPECT_EQ(page, Page("memo.txt", std::string(100, 'x') +
                                       " https://s<A HREF=\"https://s\">https://s</A> " +
                                       std::string(100, 'y') + "\r\n"));
}

}  // namespace
