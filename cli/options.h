// The command line of the converter: what it asks for, and how it is read.
#ifndef KESTROVA_CLI_OPTIONS_H_
#define KESTROVA_CLI_OPTIONS_H_

#include <string>
#include <vector>

#include "cli/file_names.h"
#include "cli/platform.h"
#include "engine/engine.h"

namespace kestrova {

// A FILE of "-" stands for the standard input, converted to the standard
// output.
constexpr char kStandardStreams[] = "-";

// A --charset of "auto" has the engine choose UTF-8 or Shift_JIS for each
// source (DeclaredCharset::Detected).
constexpr char kAutoCharset[] = "auto";

// How an address is linked (--link-style): followed by its anchor, as the
// Windows program links, or replaced by it (the default).
enum class LinkStyle { kAfter, kInline };

struct CliOptions {
  bool links = true;
  bool https = false;  // links after "https:/" too, in the after style
  LinkStyle link_style = LinkStyle::kInline;
  std::string output_dir;  // empty: pages go next to their sources
  std::string charset = kAutoCharset;
  std::string title;  // the page title for "-"
  bool title_given = false;
  // -r: a FILE that is a folder is walked as a tree (SourceTree), its
  // files whose names match WalkPatterns converted.
  bool recursive = false;
  std::vector<std::string> includes;  // the --include GLOBs, in order
  bool verbose = false;
  bool progress = true;  // the progress line on a terminal (progress.h)
  bool help = false;
  bool version = false;
  FileNames files;
  // FILE operands whose names have characters the code page lacks
  // (ReadArguments), in their order: never converted.
  std::vector<UnusableFile> unusable_files;
};

// Reads the arguments after the program's name (argv[0]) with getopt_long:
// options and files in any order, short options grouped ("-vo out"), long
// ones abbreviated while unambiguous, values as "--name=VALUE", "-oVALUE"
// or the next argument, and "--" ending the options. files gets the FILE
// operands as they were given (patterns are the caller's to expand,
// platform.h). The platform's own help request ("/?" on Windows) before
// "--" is --help. Returns false for a usage error, with *error saying what
// is wrong. Not reentrant: getopt_long keeps its place in globals. The
// operands stay argv's own strings, moved up to argv[1] on (over the
// options, whose values are copied out), so that a run of many files holds
// no copy of their names: files views them there. unusable[i] says that
// argv[i + 1] has characters the code page lacks (ReadArguments): as a
// FILE it goes to unusable_files with its place (i + 1), never to files
// nor taken for "/?"; as an option's value it is a usage error, since the
// option would apply to every file.
bool ParseArguments(int argc, char** argv, const std::vector<bool>& unusable,
                    CliOptions* options, std::string* error);

// What the names of the files a walk converts match (-r): the --include
// GLOBs, or where none is given *.txt and *.md.
std::vector<std::string> WalkPatterns(const CliOptions& options);

// The engine's link mode for the options: --no-link makes none whatever
// else is given, and the inline style takes "https://" with or without
// --https.
LinkMode LinkModeOf(const CliOptions& options);

extern const char kUsage[];
// What --version prints after the program's name and version.
extern const char kCopyright[];

}  // namespace kestrova

#endif  // KESTROVA_CLI_OPTIONS_H_
