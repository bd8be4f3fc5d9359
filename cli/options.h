// The command line of the converter: what it asks for, and how it is read.
#ifndef KESTROVA_CLI_OPTIONS_H_
#define KESTROVA_CLI_OPTIONS_H_

#include <string>
#include <vector>

namespace kestrova {

// A FILE of "-" stands for the standard input, converted to the standard
// output.
constexpr char kStandardStreams[] = "-";

struct CliOptions {
  bool links = true;
  bool https = false;  // links after "https:/" too
  std::string output_dir;  // empty: pages go next to their sources
  std::string charset = "Shift_JIS";
  std::string title;  // the page title for "-"
  bool verbose = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// Reads the arguments after the program name with getopt_long: options
// and files in any order, short options grouped ("-vo out"), long ones
// abbreviated while unambiguous, values as "--name=VALUE", "-oVALUE" or the
// next argument, and "--" ending the options. Returns false for a usage
// error, with *error saying what is wrong. Not reentrant: getopt_long keeps
// its place in globals.
bool ParseArguments(const std::vector<std::string>& arguments,
                    CliOptions* options, std::string* error);

extern const char kUsage[];

// The arguments with each wildcard pattern ('*' or '?' in the last part of
// a path, as in "*.txt" or "notes\memo?.txt") replaced by the names it
// matches, in byte order. Windows hands patterns to the program as they are,
// and its programs expand them; a pattern that matches nothing stays, and
// then fails as a file that cannot be opened. Elsewhere the shell has
// expanded them already and the arguments come back unchanged.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

}  // namespace kestrova

#endif  // KESTROVA_CLI_OPTIONS_H_
