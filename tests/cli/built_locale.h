// A locale the system need not have, built for a test with localedef:
// de_DE.ISO-8859-1, whose figures have a decimal comma ("1,5") and whose
// character set takes the byte 0xE9 ("é") for a letter.
#ifndef KESTROVA_TESTS_CLI_BUILT_LOCALE_H_
#define KESTROVA_TESTS_CLI_BUILT_LOCALE_H_

#include <cstdlib>
#include <string>

namespace kestrova {

constexpr char kBuiltLocale[] = "de_DE.ISO-8859-1";

// Builds the locale into folder, which LOCPATH is then to name; false where
// localedef cannot (it, or the locale's sources, are missing). The C library
// looks it up by its name with the character set spelt as it normalises it.
inline bool BuildLocale(const std::string& folder) {
  const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + folder +
                              "/de_DE.iso88591' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace kestrova

#endif  // KESTROVA_TESTS_CLI_BUILT_LOCALE_H_
