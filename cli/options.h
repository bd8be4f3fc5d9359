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
  std::string output_dir;  // empty: pages go next to their sources
  std::string charset = "Shift_JIS";
  std::string title;  // the page title for "-"
  bool verbose = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// Reads the arguments after the program name. Returns false for a usage
// error, with *error saying what is wrong.
bool ParseArguments(const std::vector<std::string>& arguments,
                    CliOptions* options, std::string* error);

extern const char kUsage[];

}  // namespace kestrova

#endif  // KESTROVA_CLI_OPTIONS_H_
