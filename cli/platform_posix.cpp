#include "cli/platform.h"

namespace kestrova {

// The shell has expanded every pattern before the program starts.
void ExpandWildcards(std::vector<std::string>*) {}

bool IsHelpRequest(const std::string&) { return false; }

// A file another process has open can always be replaced by a rename.
bool IsFileInUse(int) { return false; }

}  // namespace kestrova
