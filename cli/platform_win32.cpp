// Windows: wildcards expanded with FindFirstFileA, as Windows programs
// expand them, "/?", and the errors of a file in use. The runtime's
// own expansion (_dowildcard) is not used: under Wine it keeps
// the quotes of every quoted argument, so "my memo.txt" would not be found;
// and it would expand option values too.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "cli/platform.h"

namespace kestrova {
namespace {

// The names matching the pattern, each with the pattern's folder part in
// front, in byte order; none when nothing matches or the folder cannot be
// read (the pattern is then reported when it is opened as a file).
std::vector<std::string> Matches(const std::string& pattern, size_t folder_length) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) {
      continue;
    }
    names.push_back(pattern.substr(0, folder_length) + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void ExpandWildcards(std::vector<std::string>* operands) {
  std::vector<std::string> expanded;
  for (std::string& operand : *operands) {
    // PathFindFileNameA knows that a Shift_JIS character may end in the
    // byte of '\'; '*' and '?' are never part of one.
    size_t folder_length = PathFindFileNameA(operand.c_str()) - operand.c_str();
    bool is_pattern = operand.find_first_of("*?", folder_length) != std::string::npos;
    std::vector<std::string> names;
    if (is_pattern) names = Matches(operand, folder_length);
    if (names.empty()) {
      expanded.push_back(std::move(operand));
    } else {
      expanded.insert(expanded.end(), names.begin(), names.end());
    }
  }
  *operands = std::move(expanded);
}

bool IsHelpRequest(const std::string& operand) { return operand == "/?"; }

bool IsFileInUse(int system_error) {
  return system_error == ERROR_SHARING_VIOLATION || system_error == ERROR_LOCK_VIOLATION;
}

}  // namespace kestrova
