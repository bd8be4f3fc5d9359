// Wildcards expanded with FindFirstFileA, as Windows programs expand them.
// The runtime's own expansion (_dowildcard) is not used: under Wine it keeps
// the quotes of every quoted argument, so "my memo.txt" would not be found.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "cli/options.h"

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

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments) {
    // PathFindFileNameA knows that a Shift_JIS character may end in the
    // byte of '\'; '*' and '?' are never part of one.
    size_t folder_length = PathFindFileNameA(argument.c_str()) - argument.c_str();
    bool is_pattern = argument.find_first_of("*?", folder_length) != std::string::npos;
    std::vector<std::string> names;
    if (is_pattern) names = Matches(argument, folder_length);
    if (names.empty()) {
      expanded.push_back(argument);
    } else {
      expanded.insert(expanded.end(), names.begin(), names.end());
    }
  }
  return expanded;
}

}  // namespace kestrova
