#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>

namespace kestrova {

const char kUsage[] =
    "Usage: kestrova [OPTION]... FILE...\n"
    "Convert plain-text files (Shift_JIS) into HTML pages. Each FILE becomes\n"
    "a page of the same name with the extension .html, next to it or in DIR;\n"
    "an existing page is overwritten. A FILE of - converts the standard input\n"
    "to the standard output.\n"
    "\n"
    "  -o, --output-dir DIR  write the pages into DIR (which must exist)\n"
    "      --no-link         do not link addresses that begin with http:/\n"
    "      --https           also link addresses that begin with https:/\n"
    "      --charset NAME    character set the pages declare (default Shift_JIS)\n"
    "      --title TEXT      page title for - (default: none)\n"
    "  -v, --verbose         print SOURCE -> DESTINATION for each file\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 if every file was converted, 1 if any failed, 2 for a\n"
    "usage error.\n";

namespace {

// Names as character-set registries spell them; nothing that could end the
// attribute it is written into.
bool IsCharsetName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
           c == '_' || c == '.' || c == ':' || c == '+';
  });
}

const char kCharsetError[] =
    "option --charset needs a character set name (letters, digits, - _ . : +)";

// What getopt_long returns for each long option. The long forms of -o and
// -v have values of their own, so that a message can name the form the
// user wrote.
enum LongOption { kOutputDir = 256, kVerbose, kNoLink, kHttps, kCharset, kTitle, kHelp, kVersion };

const char kShortOptions[] = ":o:v";

const option kLongOptions[] = {
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"verbose", no_argument, nullptr, kVerbose},
    {"no-link", no_argument, nullptr, kNoLink},
    {"https", no_argument, nullptr, kHttps},
    {"charset", required_argument, nullptr, kCharset},
    {"title", required_argument, nullptr, kTitle},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

const option* LongOptionOf(int value) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == value) return o;
  }
  return nullptr;
}

std::string FolderMissing(int option) {
  return option == 'o' ? "option -o needs a folder" : "option --output-dir needs a folder";
}

// Records one option getopt_long has read. Returns false for a usage
// error, with *error saying what is wrong.
bool TakeOption(int option, const char* value, CliOptions* options, std::string* error) {
  switch (option) {
    case 'o':
    case kOutputDir:
      if (*value == '\0') {
        *error = FolderMissing(option);
        return false;
      }
      options->output_dir = value;
      return true;
    case 'v':
    case kVerbose:
      options->verbose = true;
      return true;
    case kNoLink:
      options->links = false;
      return true;
    case kHttps:
      options->https = true;
      return true;
    case kCharset:
      if (!IsCharsetName(value)) {
        *error = kCharsetError;
        return false;
      }
      options->charset = value;
      return true;
    case kTitle:
      options->title = value;
      return true;
    case kHelp:
      options->help = true;
      return true;
    case kVersion:
      options->version = true;
      return true;
  }
  *error = "unknown option";
  return false;
}

// What is wrong when getopt_long refuses an option. Which of its two
// refusals it reports differs between C libraries, so this goes by the
// option alone: optopt names it, or is 0 for a long option that is
// unknown or ambiguous (then the argument it came from is last_argument).
std::string Refusal(int refused, const char* last_argument) {
  if (refused == 'o' || refused == kOutputDir) return FolderMissing(refused);
  if (refused == kCharset) return kCharsetError;
  if (refused == kTitle) return "option --title needs a text";
  if (const option* long_option = LongOptionOf(refused)) {
    return std::string("option --") + long_option->name + " takes no value";
  }
  if (refused == 0) return std::string("unknown option ") + last_argument;
  return std::string("unknown option -") + static_cast<char>(refused);
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments,
                    CliOptions* options, std::string* error) {
  // getopt_long reorders what it is given (options first, then the files
  // in their order), so it works on copies.
  std::string program = "kestrova";
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv = {&program[0]};
  for (std::string& copy : copies) argv.push_back(&copy[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  // getopt_long keeps its place in globals: 0 starts it afresh. The
  // messages are ours, not the library's.
  optind = 0;
  opterr = 0;
  for (;;) {
    int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    if (option == '?' || option == ':') {
      *error = Refusal(optopt, argv[optind - 1]);
      return false;
    }
    if (!TakeOption(option, optarg, options, error)) return false;
  }
  options->files.assign(argv.begin() + optind, argv.end() - 1);

  if (options->help || options->version) return true;
  if (options->files.empty()) {
    *error = "no FILE given";
    return false;
  }
  if (std::count(options->files.begin(), options->files.end(), kStandardStreams) > 1) {
    *error = "- (the standard input) may be given only once";
    return false;
  }
  return true;
}

}  // namespace kestrova
