#include "cli/options.h"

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

// The value of an option given as "--name=VALUE", "-xVALUE" or as the next
// argument. Returns false when there is none.
bool TakeValue(const std::vector<std::string>& arguments, size_t* index,
               size_t prefix_length, std::string* value) {
  const std::string& argument = arguments[*index];
  if (argument.size() > prefix_length) {
    size_t start = argument[prefix_length] == '=' ? prefix_length + 1 : prefix_length;
    *value = argument.substr(start);
    return true;
  }
  if (*index + 1 >= arguments.size()) return false;
  *value = arguments[++*index];
  return true;
}

bool StartsWithOption(const std::string& argument, const std::string& name) {
  if (argument.compare(0, name.size(), name) != 0) return false;
  if (argument.size() == name.size()) return true;
  // Long options take "=VALUE"; the short one is glued to its value.
  return name.size() == 2 || argument[name.size()] == '=';
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments,
                    CliOptions* options, std::string* error) {
  bool options_ended = false;
  size_t standard_streams = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      if (argument == kStandardStreams) ++standard_streams;
      options->files.push_back(argument);
      continue;
    }
    std::string value;
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      options->help = true;
    } else if (argument == "--version") {
      options->version = true;
    } else if (argument == "--no-link") {
      options->links = false;
    } else if (argument == "-v" || argument == "--verbose") {
      options->verbose = true;
    } else if (StartsWithOption(argument, "-o") ||
               StartsWithOption(argument, "--output-dir")) {
      size_t prefix = argument[1] == 'o' ? 2 : std::string("--output-dir").size();
      if (!TakeValue(arguments, &i, prefix, &value) || value.empty()) {
        *error = "option " + argument.substr(0, prefix) + " needs a folder";
        return false;
      }
      options->output_dir = value;
    } else if (StartsWithOption(argument, "--charset")) {
      if (!TakeValue(arguments, &i, std::string("--charset").size(), &value) ||
          !IsCharsetName(value)) {
        *error = "option --charset needs a character set name (letters, digits, - _ . : +)";
        return false;
      }
      options->charset = value;
    } else if (StartsWithOption(argument, "--title")) {
      if (!TakeValue(arguments, &i, std::string("--title").size(), &value)) {
        *error = "option --title needs a text";
        return false;
      }
      options->title = value;
    } else {
      *error = "unknown option " + argument;
      return false;
    }
  }
  if (options->help || options->version) return true;
  if (options->files.empty()) {
    *error = "no FILE given";
    return false;
  }
  if (standard_streams > 1) {
    *error = "- (the standard input) may be given only once";
    return false;
  }
  return true;
}

}  // namespace kestrova
