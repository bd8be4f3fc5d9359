// The real kestrova program's messages in the language gettext chooses
// from the environment, from the catalogue in the build tree, with the
// system's own error texts (strerror) as the system gives them in that
// language; and nothing else of the locale taken.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/cli/built_locale.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

// The variables a language is chosen from, unset before each case's own.
constexpr const char* kLanguageVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE",
                                              "LANG"};

struct Language {
  const char* name;
  const char* environment;  // assignments, as "NAME=VALUE NAME=VALUE"
  bool japanese;
};

const Language kLanguages[] = {
    {"JapaneseLocale", "LC_ALL=ja_JP.UTF-8", true},
    {"LanguageJaInCUtf8", "LANGUAGE=ja LC_ALL=C.UTF-8", true},
    // gettext leaves LANGUAGE aside under the C locale.
    {"LanguageJaInC", "LANGUAGE=ja LC_ALL=C", false},
    {"CLocale", "LC_ALL=C", false},
    {"LcMessagesJapanese", "LANG=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8", true},
    {"LcAllBeforeLcMessages", "LC_ALL=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8", false},
};

// For the tests' names: the environment.
void PrintTo(const Language& language, std::ostream* out) { *out << language.environment; }

bool NeedsJapaneseLocale(const Language& language) {
  return std::strstr(language.environment, "ja_JP") != nullptr;
}

// Whether locale -a lists ja_JP.UTF-8 (as "ja_JP.utf8").
bool HasJapaneseLocale() {
  std::FILE* listing = popen("locale -a", "r");
  if (listing == nullptr) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, listing) != nullptr) {
    std::string name(line, std::strcspn(line, "\n"));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    found = found || name == "ja_jp.utf8" || name == "ja_jp.utf-8";
  }
  pclose(listing);
  return found;
}

// Sets the language's environment in this process (a child's).
void TakeEnvironment(const Language& language) {
  for (const char* variable : kLanguageVariables) unsetenv(variable);
  std::istringstream assignments(language.environment);
  std::string assignment;
  while (assignments >> assignment) {
    const size_t equals = assignment.find('=');
    setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
  }
}

// strerror(error) as a program in the language's environment gets it.
std::string SystemText(const Language& language, int error) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    TakeEnvironment(language);
    std::setlocale(LC_ALL, "");
    const char* text = std::strerror(error);
    const ssize_t written = write(pipe_ends[1], text, std::strlen(text));
    _exit(written < 0 ? 1 : 0);
  }
  close(pipe_ends[1]);
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return text;
}

struct Outcome {
  int exit_status;
  std::string out;
  std::string err;
};

class LanguageTest : public TempFolderTest, public testing::WithParamInterface<Language> {
 protected:
  // Runs "kestrova arguments" in the test folder in the environment given
  // ("NAME=VALUE ...", after the language variables are unset).
  Outcome Run(const std::string& environment, const std::string& arguments) {
    std::string command = "cd '" + folder().string() + "' && env";
    for (const char* variable : kLanguageVariables) command += std::string(" -u ") + variable;
    command += " " + environment + " '" KESTROVA_BINARY "' " + arguments +
               " >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(".stdout"),
            ReadFile(".stderr")};
  }
};

// A missing file, a usage error and --help's first line, each in the
// language, the missing file's reason as the system says it.
TEST_P(LanguageTest, MessagesAreInTheUsersLanguage) {
  const Language& language = GetParam();
  if (NeedsJapaneseLocale(language) && !HasJapaneseLocale()) {
    GTEST_SKIP() << "the Japanese locale, which locale -a lacks here";
  }
  const std::string no_such_file = SystemText(language, ENOENT);
  const Outcome missing = Run(language.environment, "missing.txt");
  EXPECT_EQ(missing.exit_status, 1);
  const Outcome usage = Run(language.environment, "");
  EXPECT_EQ(usage.exit_status, 2);
  const Outcome help = Run(language.environment, "--help");
  EXPECT_EQ(help.exit_status, 0);
  const std::string help_line = help.out.substr(0, help.out.find('\n'));
  if (language.japanese) {
    EXPECT_EQ(missing.err, "kestrova: missing.txt: 開けません: " + no_such_file + "\n");
    EXPECT_EQ(usage.err,
              "kestrova: ファイルが指定されていません\n"
              "詳しくは 'kestrova --help' を実行してください。\n");
    EXPECT_EQ(help_line, "使い方: kestrova [オプション]... ファイル...");
  } else {
    EXPECT_EQ(missing.err, "kestrova: missing.txt: cannot open: " + no_such_file + "\n");
    EXPECT_EQ(usage.err, "kestrova: no FILE given\nTry 'kestrova --help'.\n");
    EXPECT_EQ(help_line, "Usage: kestrova [OPTION]... FILE...");
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, LanguageTest, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& language) {
                           return std::string(language.param.name);
                         });

class LocaleTest : public TempFolderTest {};

// Under a locale whose character set takes "é" for a letter, a character
// set name is still ASCII alone: "é" would go into the page's META as it
// is, in whatever encoding the page has.
TEST_F(LocaleTest, CharsetNamesAreAsciiInAnyLocale) {
  if (!BuildLocale(folder().string())) {
    GTEST_SKIP() << "a locale built with localedef, which cannot build " << kBuiltLocale;
  }
  WriteFile("a.txt", "a");
  const std::string command = "cd '" + folder().string() + "' && env -u LANGUAGE LOCPATH=. " +
                              "LC_ALL=" + kBuiltLocale + " '" KESTROVA_BINARY "' " +
                              "--charset '\xe9' a.txt 2>.stderr";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(ReadFile(".stderr"),
            "kestrova: option --charset needs a character set name (letters, digits, - _ . : +)\n"
            "Try 'kestrova --help'.\n");
  EXPECT_FALSE(std::ifstream(Path("a.html")).good());
}

}  // namespace
}  // namespace kestrova
