// kestrova.exe's messages in the user's UI language: Japanese, from the
// catalogue built into it, where Windows' UI language is Japanese, in the
// ANSI code page where the messages are redirected and in UTF-16 on a
// console; English elsewhere, and where the code page cannot show Japanese.
// Each suite is run by a test of its own, in the environment that gives
// Wine that language and code page (tests/wine/CMakeLists.txt).
// This file is compiled with the Shift_JIS execution character set.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using kestrova_test::TemporaryCurrentDirectory;

// What the system says of error in this process's language, as
// kestrova.exe says it: without the line end.
std::string SystemText(DWORD error) {
  char text[512];
  DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              error, 0, text, sizeof text, nullptr);
  while (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n')) --size;
  return std::string(text, size);
}

struct Lines {
  std::string missing_file;  // kestrova.exe missing.txt
  std::string usage_error;   // kestrova.exe with no FILE
  std::string help;          // --help's first line
};

const Lines kJapanese = {
    "kestrova: missing.txt: 開けません: ",
    "kestrova: ファイルが指定されていません\r\n詳しくは 'kestrova --help' を実行してください。\r\n",
    "使い方: kestrova [オプション]... ファイル..."};
const Lines kEnglish = {"kestrova: missing.txt: cannot open: ",
                        "kestrova: no FILE given\r\nTry 'kestrova --help'.\r\n",
                        "Usage: kestrova [OPTION]... FILE..."};

// The three lines kestrova.exe writes to a file, in the ANSI code page.
void ExpectLines(const Lines& lines) {
  TemporaryCurrentDirectory directory;
  kestrova_test::ConsoleRun missing =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "missing.txt");
  EXPECT_EQ(missing.exit_code, 1u);
  EXPECT_EQ(missing.messages, lines.missing_file + SystemText(ERROR_FILE_NOT_FOUND) + "\r\n");
  kestrova_test::ConsoleRun usage = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "");
  EXPECT_EQ(usage.exit_code, 2u);
  EXPECT_EQ(usage.messages, lines.usage_error);
  kestrova_test::ConsoleRun help = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "--help");
  EXPECT_EQ(help.exit_code, 0u);
  EXPECT_EQ(help.messages.substr(0, help.messages.find("\r\n")), lines.help);
}

// text, in the ANSI code page, in UTF-16.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
      static_cast<int>(wide.size()))));
  return wide;
}

TEST(JapaneseWindows, MessagesAreJapanese) {
  ASSERT_EQ(GetUserDefaultUILanguage(), 0x0411);
  ASSERT_EQ(GetACP(), 932u);
  ExpectLines(kJapanese);
}

// On a console whose own code page (437) has no Japanese, the line reads
// right: written in UTF-16, not in the bytes of code page 932.
TEST(JapaneseWindows, AConsoleShowsTheJapaneseLine) {
  TemporaryCurrentDirectory directory;
  kestrova_test::ProgramHooks in_a_console;
  in_a_console.creation_flags = CREATE_NEW_CONSOLE;
  EXPECT_EQ(kestrova_test::RunProgram(KESTROVA_MESSAGES_CONSOLE_PROBE_EXE,
                                      "shown.txt \"" +
                                          kestrova_test::WindowsPath(KESTROVA_CLI_EXE) +
                                          "\" missing.txt",
                                      {}, in_a_console),
            0u);
  std::string bytes;
  ASSERT_TRUE(kestrova_test::ReadFileBytes("shown.txt", &bytes));
  const std::wstring shown(reinterpret_cast<const wchar_t*>(bytes.data()),
                           bytes.size() / sizeof(wchar_t));
  EXPECT_EQ(shown, Wide(kJapanese.missing_file + SystemText(ERROR_FILE_NOT_FOUND)) + L"\n");
}

TEST(EnglishWindows, MessagesAreEnglish) {
  ASSERT_EQ(GetUserDefaultUILanguage(), 0x0409);
  ASSERT_EQ(GetACP(), 932u);
  ExpectLines(kEnglish);
}

// A Japanese UI with a code page that lacks Japanese (1252): a message the
// code page cannot show stays English, rather than come out as "?".
TEST(JapaneseUiWithoutItsCodePage, MessagesStayEnglish) {
  ASSERT_EQ(GetUserDefaultUILanguage(), 0x0411);
  ASSERT_EQ(GetACP(), 1252u);
  ExpectLines(kEnglish);
}

}  // namespace
