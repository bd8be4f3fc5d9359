#include "cli/options.h"

namespace kestrova {

// The shell has expanded every pattern before the program starts.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  return arguments;
}

}  // namespace kestrova
