#include "cli/options.h"

#include <getopt.h>

#include <algorithm>

#include "cli/platform.h"
#include "messages/messages.h"

namespace kestrova {

const char kUsage[] = N_(
    "Usage: kestrova [OPTION]... FILE...\n"
    "  or:  kestrova [OPTION]... [--title TEXT] -\n"
    "Convert plain-text files (Shift_JIS or UTF-8) into HTML pages. Each FILE\n"
    "becomes a page of the same name with the extension .html, next to it or\n"
    "in DIR.\n"
    "A FILE of - converts the standard input to the standard output.\n"
    "\n"
    "  -o, --output-dir DIR  write the pages into DIR (which must exist)\n"
    "  -r, --recursive       convert the text files in each FILE that is a folder\n"
    "                        and in the folders below it (links are not\n"
    "                        followed), each page beside its source or in the\n"
    "                        same folders under DIR\n"
    "      --include GLOB    with -r, convert the files whose names match GLOB\n"
    "                        (*, ? and [...]) instead of *.txt and *.md; may\n"
    "                        be given more than once\n"
    "      --no-link         do not link addresses\n"
    "      --link-style STYLE\n"
    "                        inline (the default since 1.1.0): the address itself\n"
    "                        is the link (http://, https:// and www.), ending at\n"
    "                        a space, < > \" or other text, without trailing . ,\n"
    "                        : ; ! ? ' * _ ~ or an unmatched ) or ]; after (the\n"
    "                        default before): a link after each address that\n"
    "                        begins with http:/, up to the next space or line\n"
    "                        end, as the Windows program kestrova-gui.exe links\n"
    "      --https           with --link-style=after, also link addresses that\n"
    "                        begin with https:/\n"
    "      --charset NAME    character set the pages declare; auto (the default)\n"
    "                        declares UTF-8 for a source that has its byte\n"
    "                        order mark or whose first text beyond ASCII is\n"
    "                        UTF-8 (looked for in its first 256 KiB, and in a\n"
    "                        file up to 16 MiB beyond them), else Shift_JIS\n"
    "      --title TEXT      page title for - given alone (default: none)\n"
    "  -v, --verbose         print SOURCE -> DESTINATION (CHARSET) for each\n"
    "                        file, with the character set its page declares\n"
    "      --no-progress     show no progress line on a terminal\n"
    "  -h, --help            show this help and exit (kestrova.exe: also /?)\n"
    "      --version         show the version and exit\n"
    "\n"
    "A page is written beside its place and replaces an existing page only when\n"
    "whole. It keeps the old page's permissions, and its owner and group where\n"
    "the user may give them, but not set-user-ID, set-group-ID or sticky bits;\n"
    "other hard links to the old page keep the old text. A FILE whose page this\n"
    "run has already written is not converted.\n"
    "\n"
    "Exit status: 0 if every file was converted, 1 if any failed, 2 for a\n"
    "usage error.\n"
    "\n"
    "Report problems to the Kestrova developers, with the command, what it\n"
    "printed and what kestrova --version says.\n");

const char kCopyright[] = N_(
    "Copyright (C) 2026 the Kestrova developers.\n"
    "MIT License: free to use, change and share; there is NO WARRANTY.\n");

namespace {

// Names as character-set registries spell them, in ASCII; nothing that
// could end the attribute it is written into. Not isalnum: under the
// user's LC_CTYPE that takes letters such as "é" (a byte of ISO-8859-1).
bool IsCharsetName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
  });
}

const char kCharsetError[] =
    N_("option --charset needs a character set name (letters, digits, - _ . : +)");
const char kLinkStyleError[] = N_("option --link-style takes after or inline");
const char kIncludeMissing[] = N_("option --include needs a pattern");

// What getopt_long returns for each long option. The long forms of -o and
// -v have values of their own, so that a message can name the form the
// user wrote. An operand comes as kOperand: getopt_long then leaves the
// arguments in their order, and what follows "--" in argv.
enum LongOption {
  kOperand = 1,
  kOutputDir = 256, kVerbose, kNoLink, kCharset, kTitle, kHelp, kVersion, kNoProgress, kHttps,
  kLinkStyle, kRecursive, kInclude
};

// "-": operands in order, as kOperand; ":": a missing value is ':', not '?'.
const char kShortOptions[] = "-:ho:rv";

const option kLongOptions[] = {
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"verbose", no_argument, nullptr, kVerbose},
    {"no-link", no_argument, nullptr, kNoLink},
    {"https", no_argument, nullptr, kHttps},
    {"link-style", required_argument, nullptr, kLinkStyle},
    {"charset", required_argument, nullptr, kCharset},
    {"title", required_argument, nullptr, kTitle},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"recursive", no_argument, nullptr, kRecursive},
    {"include", required_argument, nullptr, kInclude},
    {nullptr, 0, nullptr, 0},
};

const option* LongOptionOf(int value) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == value) return o;
  }
  return nullptr;
}

// Whether the option takes a value: -o, or a long option that needs one.
bool TakesValue(int taken) {
  const option* long_option = LongOptionOf(taken);
  return taken == 'o' || (long_option != nullptr && long_option->has_arg == required_argument);
}

// An option that takes a value, as the user wrote it: -o or --name.
std::string NameOfValueOption(int taken) {
  return taken == 'o' ? "-o" : std::string("--") + LongOptionOf(taken)->name;
}

std::string FolderMissing(int option) {
  return Format(_("option %s needs a folder"), {NameOfValueOption(option)});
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
    case kLinkStyle:
      if (std::string(value) == "after") {
        options->link_style = LinkStyle::kAfter;
      } else if (std::string(value) == "inline") {
        options->link_style = LinkStyle::kInline;
      } else {
        *error = Translate(kLinkStyleError);
        return false;
      }
      return true;
    case kCharset:
      if (!IsCharsetName(value)) {
        *error = Translate(kCharsetError);
        return false;
      }
      options->charset = value;
      return true;
    case kTitle:
      options->title = value;
      options->title_given = true;
      return true;
    case 'h':
    case kHelp:
      options->help = true;
      return true;
    case kVersion:
      options->version = true;
      return true;
    case kNoProgress:
      options->progress = false;
      return true;
    case 'r':
    case kRecursive:
      options->recursive = true;
      return true;
    case kInclude:
      if (*value == '\0') {
        *error = _(kIncludeMissing);
        return false;
      }
      if (HoldsPathSeparator(value)) {
        *error = _("option --include takes a pattern of file names, not of paths");
        return false;
      }
      options->includes.push_back(value);
      return true;
  }
  *error = _("unknown option");
  return false;
}

// The long options whose names begin with what argument ("--name" or
// "--name=VALUE") names, as "--verbose, --version". No name ("--=x") is
// no option's beginning.
std::string LongOptionsBeginningAs(const std::string& argument, int* count) {
  const std::string name = argument.substr(2, argument.find('=') - 2);
  std::string names;
  *count = 0;
  if (name.empty()) return names;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string(o->name).compare(0, name.size(), name) != 0) continue;
    names += (*count == 0 ? "--" : ", --") + std::string(o->name);
    ++*count;
  }
  return names;
}

// What is wrong when getopt_long refuses an option. Which of its two
// refusals it reports differs between C libraries, so this goes by the
// option alone: optopt names it, or is 0 for a long option that is
// unknown or ambiguous (then the argument it came from is last_argument;
// both libraries take an exact name, or a prefix of one name only).
std::string Refusal(int refused, const char* last_argument) {
  if (refused == 'o' || refused == kOutputDir) return FolderMissing(refused);
  if (refused == kCharset) return Translate(kCharsetError);
  if (refused == kLinkStyle) return Translate(kLinkStyleError);
  if (refused == kTitle) return _("option --title needs a text");
  if (refused == kInclude) return Translate(kIncludeMissing);
  if (const option* long_option = LongOptionOf(refused)) {
    return Format(_("option --%s takes no value"), {long_option->name});
  }
  if (refused == 0) {
    const std::string argument = last_argument;
    int count = 0;
    std::string names = LongOptionsBeginningAs(argument, &count);
    if (count > 1) {
      return Format(_("option %s is ambiguous (%s)"),
                    {argument.substr(0, argument.find('=')), names});
    }
    return Format(_("unknown option %s"), {argument});
  }
  return Format(_("unknown option -%s"), {std::string(1, static_cast<char>(refused))});
}

}  // namespace

std::vector<std::string> WalkPatterns(const CliOptions& options) {
  if (options.includes.empty()) return {"*.txt", "*.md"};
  return options.includes;
}

LinkMode LinkModeOf(const CliOptions& options) {
  if (!options.links) return LinkMode::kNone;
  if (options.link_style == LinkStyle::kInline) return LinkMode::kInline;
  return options.https ? LinkMode::kHttpAndHttps : LinkMode::kHttp;
}

bool ParseArguments(int argc, char** argv, const std::vector<bool>& unusable,
                    CliOptions* options, std::string* error) {
  const size_t arguments = static_cast<size_t>(argc) - 1;
  // getopt_long keeps its place in globals: 0 starts it afresh. The
  // messages are ours, not the library's. It leaves the arguments in their
  // order, and never writes to their strings.
  optind = 0;
  opterr = 0;
  std::vector<bool> is_file(arguments);
  int output_option = 0;  // the last -o or --output-dir, for its message
  for (;;) {
    int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    if (option == 'o' || option == kOutputDir) output_option = option;
    if (option == '?' || option == ':') {
      *error = Refusal(optopt, argv[optind - 1]);
      return false;
    }
    // An operand, or an option's value, is the last argument read
    // (argv[optind - 1], whose place in unusable and is_file is
    // optind - 2); inside a group of short options optind has not moved on
    // yet.
    if (option == kOperand) {
      const size_t operand = static_cast<size_t>(optind - 2);
      if (!unusable[operand] && IsHelpRequest(optarg)) {
        options->help = true;
      } else {
        is_file[operand] = true;
      }
      continue;
    }
    if (TakesValue(option) && unusable[static_cast<size_t>(optind - 2)]) {
      *error = Format(_("option %s: its value has characters this program cannot use in "
                        "this code page"),
                      {NameOfValueOption(option)});
      return false;
    }
    if (!TakeOption(option, optarg, options, error)) return false;
  }
  // Whatever follows "--" is an operand as it stands.
  for (size_t i = static_cast<size_t>(optind) - 1; i < arguments; ++i) is_file[i] = true;
  char** const operands = argv + 1;
  size_t files = 0;
  for (size_t i = 0; i < arguments; ++i) {
    if (!is_file[i]) continue;
    if (unusable[i]) {
      options->unusable_files.push_back({operands[i], i + 1, {}, {}});
      continue;
    }
    operands[files++] = operands[i];
  }
  options->files = FileNames(operands, files);

  if (options->help || options->version) return true;
  if (options->files.empty() && options->unusable_files.empty()) {
    *error = _("no FILE given");
    return false;
  }
  const size_t standard_streams = options->files.Count(kStandardStreams);
  if (standard_streams > 1) {
    *error = _("- (the standard input) may be given only once");
    return false;
  }
  if (options->title_given &&
      (options->files.size() != 1 || standard_streams != 1 || !options->unusable_files.empty())) {
    *error = _("option --title is for - given alone: a FILE's page has the FILE's name");
    return false;
  }
  if (!options->output_dir.empty() && standard_streams != 0) {
    *error = Format(_("option %s is for FILEs: the page of - goes to the standard output"),
                    {NameOfValueOption(output_option)});
    return false;
  }
  return true;
}

}  // namespace kestrova
