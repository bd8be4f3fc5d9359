#include "cli/platform.h"

namespace kestrova {

// A name is bytes, and argv holds them as they are. A program started
// with no arguments at all, not even its name, has none to read.
bool ReadArguments(int* argc, char***, std::vector<bool>* unusable) {
  if (*argc < 1) return false;
  unusable->assign(static_cast<size_t>(*argc) - 1, false);
  return true;
}

// The shell has expanded every pattern before the program starts.
bool IsWildcardPattern(const std::string&) { return false; }

void ExpandWildcards(FileNames*, std::vector<UnusableFile>*) {}

// Every name is usable, and a terminal takes the bytes as they are.
bool WriteOnConsoleAsTyped(const UnusableFile&, std::string_view) { return false; }

bool HoldsPathSeparator(const std::string& text) { return text.find('/') != std::string::npos; }

bool IsHelpRequest(const std::string&) { return false; }

// A file another process has open can always be replaced by a rename.
bool IsFileInUse(int) { return false; }

}  // namespace kestrova
