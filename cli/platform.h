// What the converter asks of the platform it runs on, beyond the engine:
// the command line's conventions and what a system error means. POSIX and
// Windows versions in platform_posix.cpp and platform_win32.cpp.
#ifndef KESTROVA_CLI_PLATFORM_H_
#define KESTROVA_CLI_PLATFORM_H_

#include <string>
#include <vector>

namespace kestrova {

// Replaces each wildcard pattern among the FILE operands ('*' or '?' in
// the last part of a path, as in "*.txt" or "notes\memo?.txt") by the
// names it matches, in byte order. Windows hands patterns to the program as they
// are, and its programs expand them; a pattern that matches nothing stays,
// and then fails as a file that cannot be opened. Elsewhere the shell has
// expanded them already and the operands stay as they are. Only
// operands are given: an option's value is never a pattern.
void ExpandWildcards(std::vector<std::string>* operands);

// Whether an operand is the platform's own way of asking for help: "/?" on
// Windows; none elsewhere.
bool IsHelpRequest(const std::string& operand);

// Whether a system error says that another program has the file open in a
// way that keeps it from being replaced (Windows' sharing violation).
bool IsFileInUse(int system_error);

}  // namespace kestrova

#endif  // KESTROVA_CLI_PLATFORM_H_
