#include "cli/platform.h"

namespace kestrova {

// A name is bytes, and argv holds them as they are.
bool ReadArguments(int argc, char** argv, std::vector<std::string>* arguments,
                   std::vector<bool>* unusable) {
  arguments->assign(argv + 1, argv + argc);
  unusable->assign(arguments->size(), false);
  return true;
}

// The shell has expanded every pattern before the program starts.
bool IsWildcardPattern(const std::string&) { return false; }

void ExpandWildcards(std::vector<std::string>*, std::vector<UnusableFile>*) {}

// Every name is usable, and a terminal takes the bytes as they are.
bool WriteOnConsoleAsTyped(const UnusableFile&, std::string_view) { return false; }

bool HoldsPathSeparator(const std::string& text) { return text.find('/') != std::string::npos; }

bool IsHelpRequest(const std::string&) { return false; }

// A file another process has open can always be replaced by a rename.
bool IsFileInUse(int) { return false; }

}  // namespace kestrova
