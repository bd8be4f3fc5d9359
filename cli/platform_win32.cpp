// Windows: the arguments read from the wide command line, wildcards
// expanded as Windows programs expand them, "/?", and the errors of a file
// in use. The runtime's own expansion (_dowildcard) is not used: under
// Wine it keeps the quotes of every quoted argument, so "my memo.txt"
// would not be found; and it would expand option values too.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "cli/platform.h"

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

// text in the ANSI code page with WideCharToMultiByte, into *ansi; false,
// and *ansi empty, when the conversion fails.
bool Convert(const wchar_t* text, DWORD flags, BOOL* used_default, std::string* ansi) {
  ansi->clear();
  int size = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, nullptr, used_default);
  if (size <= 0) return false;
  ansi->assign(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text, -1, &(*ansi)[0], size, nullptr,
                          used_default) != size) {
    ansi->clear();
    return false;
  }
  ansi->pop_back();  // the terminating NUL
  return true;
}

// text in the ANSI code page, into *ansi; false when it has a character
// the code page lacks, which then stands as '?'. Without
// WC_NO_BEST_FIT_CHARS a look-alike would stand for it unnoticed ("e" for
// "é"). Code page 65001 (UTF-8, a choice in Windows 10 and later) takes
// neither that flag nor the question, and lacks only halves of surrogate
// pairs.
bool ToAnsi(const wchar_t* text, std::string* ansi) {
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lacking = FALSE;
  if (Convert(text, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
              utf8 ? nullptr : &lacking, ansi)) {
    return !lacking;
  }
  Convert(text, 0, nullptr, ansi);
  return false;
}

// ansi in UTF-16; empty when it cannot be converted.
std::wstring FromAnsi(const std::string& ansi) {
  int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], size);
  wide.pop_back();  // the terminating NUL
  return wide;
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
                std::vector<std::string>* unusable) {
  const std::string folder = pattern.substr(0, FolderLength(pattern));
  std::vector<std::string> found_names;
  std::vector<std::string> found_unusable;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(FromAnsi(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (lstrcmpW(found.cFileName, L".") == 0 || lstrcmpW(found.cFileName, L"..") == 0) {
      continue;
    }
    std::string name;
    const bool usable = ToAnsi(found.cFileName, &name);
    (usable ? found_names : found_unusable).push_back(folder + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (std::vector<std::string>* list : {&found_names, &found_unusable}) {
    std::sort(list->begin(), list->end());
  }
  names->insert(names->end(), found_names.begin(), found_names.end());
  unusable->insert(unusable->end(), found_unusable.begin(), found_unusable.end());
}

}  // namespace

bool ReadArguments(int, char**, std::vector<std::string>* arguments,
                   std::vector<bool>* unusable) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  MsvcrtStartupInfo startup = {0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 || wide == nullptr) {
    return false;
  }
  for (int i = 1; i < count; ++i) {
    std::string argument;
    unusable->push_back(!ToAnsi(wide[i], &argument));
    arguments->push_back(std::move(argument));
  }
  return true;
}

bool IsWildcardPattern(const std::string& operand) {
  return operand.find_first_of("*?", FolderLength(operand)) != std::string::npos;
}

void ExpandWildcards(std::vector<std::string>* operands, std::vector<std::string>* unusable) {
  std::vector<std::string> expanded;
  for (std::string& operand : *operands) {
    const size_t expanded_before = expanded.size();
    const size_t unusable_before = unusable->size();
    if (IsWildcardPattern(operand)) AddMatches(operand, &expanded, unusable);
    if (expanded.size() == expanded_before && unusable->size() == unusable_before) {
      expanded.push_back(std::move(operand));
    }
  }
  *operands = std::move(expanded);
}

bool IsHelpRequest(const std::string& operand) { return operand == "/?"; }

bool IsFileInUse(int system_error) {
  return system_error == ERROR_SHARING_VIOLATION || system_error == ERROR_LOCK_VIOLATION;
}

}  // namespace kestrova
