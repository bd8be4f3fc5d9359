// Windows: the arguments read from the wide command line, wildcards
// expanded as Windows programs expand them, names written on the console
// as typed, "/?", and the errors of a file in use. The runtime's own
// expansion (_dowildcard) is not used: under Wine it keeps the quotes of
// every quoted argument, so "my memo.txt" would not be found; and it would
// expand option values too.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "cli/platform.h"
#include "engine/ansi_names.h"

// msvcrt's wide twin of __getmainargs, which gave argv: the same splitting
// rules, applied to the wide command line (GetCommandLineW's). Shell32's
// CommandLineToArgvW splits by other rules ("a""b" c is one argument
// there, two here). No public header declares it.
extern "C" {
struct MsvcrtStartupInfo {
  int new_mode;
};
int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                           int expand_wildcards, MsvcrtStartupInfo* startup);
}

namespace kestrova {
namespace {

// The arguments as the wide command line gives them, the program's name
// first; false when it cannot be read.
bool ReadWideArguments(int* count, wchar_t*** wide) {
  wchar_t** environment = nullptr;
  MsvcrtStartupInfo startup = {0};
  *wide = nullptr;
  return __wgetmainargs(count, wide, &environment, 0, &startup) >= 0 && *wide != nullptr;
}

// What ReadArguments and ExpandWildcards hand out, kept for the rest of
// the program as argv is: the strings (in a deque, where adding one moves
// none) and each array of them handed out.
struct KeptArguments {
  std::deque<std::string> strings;
  std::deque<std::vector<char*>> argument_lists;
  std::deque<std::vector<const char*>> file_lists;
};

KeptArguments& Kept() {
  static KeptArguments kept;
  return kept;
}

// The length of the path's folder part, up to its last part. PathFindFileNameA
// knows that a Shift_JIS character may end in the byte of '\'; '*' and '?'
// are never part of one.
size_t FolderLength(const std::string& path) {
  return static_cast<size_t>(PathFindFileNameA(path.c_str()) - path.c_str());
}

// Adds the names matching the pattern, each with the pattern's folder part
// in front, to *names, or to *unusable when the code page lacks one of its
// characters; each in byte order. None when nothing matches or the folder
// cannot be read (the pattern is then reported when it is opened as a
// file). FindFirstFileA would give a name the code page cannot hold as
// argv does, so the search is by FindFirstFileW: the pattern came from the
// wide command line unchanged, and goes back to it unchanged.
void AddMatches(const std::string& pattern, std::vector<std::string>* names,
                std::vector<UnusableFile>* unusable) {
  const std::string folder = pattern.substr(0, FolderLength(pattern));
  const std::wstring wide_folder = FromAnsi(folder);
  std::vector<std::string> found_names;
  std::vector<UnusableFile> found_unusable;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(FromAnsi(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (lstrcmpW(found.cFileName, L".") == 0 || lstrcmpW(found.cFileName, L"..") == 0) {
      continue;
    }
    std::string name;
    if (ToAnsi(found.cFileName, &name)) {
      found_names.push_back(folder + name);
    } else {
      found_unusable.push_back({folder + name, 0, pattern, wide_folder + found.cFileName});
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(found_names.begin(), found_names.end());
  std::sort(found_unusable.begin(), found_unusable.end(),
            [](const UnusableFile& a, const UnusableFile& b) { return a.name < b.name; });
  names->insert(names->end(), found_names.begin(), found_names.end());
  unusable->insert(unusable->end(), found_unusable.begin(), found_unusable.end());
}

// The file's name as it was typed (its argument, from the command line)
// or found; empty when the command line cannot be read again.
std::wstring TypedName(const UnusableFile& file) {
  if (file.argument == 0) return file.found;
  int count = 0;
  wchar_t** wide = nullptr;
  if (!ReadWideArguments(&count, &wide) || file.argument >= static_cast<size_t>(count)) {
    return std::wstring();
  }
  return wide[file.argument];
}

}  // namespace

bool ReadArguments(int* argc, char*** argv, std::vector<bool>* unusable) {
  int count = 0;
  wchar_t** wide = nullptr;
  if (!ReadWideArguments(&count, &wide)) return false;
  KeptArguments& kept = Kept();
  std::vector<char*>& arguments = kept.argument_lists.emplace_back(1, (*argv)[0]);
  for (int i = 1; i < count; ++i) {
    std::string& argument = kept.strings.emplace_back();
    unusable->push_back(!ToAnsi(wide[i], &argument));
    arguments.push_back(&argument[0]);
  }
  arguments.push_back(nullptr);
  *argc = count;
  *argv = arguments.data();
  return true;
}

bool IsWildcardPattern(const std::string& operand) {
  return operand.find_first_of("*?", FolderLength(operand)) != std::string::npos;
}

void ExpandWildcards(FileNames* operands, std::vector<UnusableFile>* unusable) {
  KeptArguments& kept = Kept();
  std::vector<const char*>& expanded = kept.file_lists.emplace_back();
  for (size_t i = 0; i < operands->size(); ++i) {
    const std::string operand((*operands)[i]);
    std::vector<std::string> matches;
    const size_t unusable_before = unusable->size();
    if (IsWildcardPattern(operand)) AddMatches(operand, &matches, unusable);
    if (matches.empty() && unusable->size() == unusable_before) {
      expanded.push_back((*operands)[i].data());  // kept already
    }
    for (std::string& match : matches) {
      expanded.push_back(kept.strings.emplace_back(std::move(match)).c_str());
    }
  }
  *operands = FileNames(expanded.data(), expanded.size());
}

bool WriteOnConsoleAsTyped(const UnusableFile& file, std::string_view detail) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) return false;
  const std::wstring name = TypedName(file);
  if (name.empty()) return false;
  const std::wstring line =
      L"kestrova: " + name + L": " + FromAnsi(std::string(detail)) + L"\r\n";
  std::fflush(stderr);  // what went before it through stdio comes first
  DWORD written = 0;
  return WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written,
                       nullptr) != 0;
}

bool HoldsPathSeparator(const std::string& text) {
  return FromAnsi(text).find_first_of(L"/\\") != std::wstring::npos;
}

bool IsHelpRequest(const std::string& operand) { return operand == "/?"; }

bool IsFileInUse(int system_error) {
  return system_error == ERROR_SHARING_VIOLATION || system_error == ERROR_LOCK_VIOLATION;
}

}  // namespace kestrova
