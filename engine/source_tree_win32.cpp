#include <windows.h>

#include <algorithm>

#include "engine/ansi_names.h"
#include "engine/file.h"
#include "engine/file_identity.h"
#include "engine/paths.h"
#include "engine/source_tree.h"

namespace kestrova {
namespace {

// text in upper case, as a file system that ignores case compares names:
// by the invariant locale's letters, never the user's.
std::wstring Folded(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  std::wstring folded(text.size(), L'\0');
  if (size == 0) return text;
  const int mapped =
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), size, &folded[0], size);
  return mapped == size ? folded : text;
}

// Whether c is in the set that begins at the "[" of set: one of its
// characters or ranges ("a-z"), or with "!" or "^" first none of them; a
// "]" first is one of them. *end: past the set's "]", or null where no "]"
// closes it.
bool InSet(const wchar_t* set, wchar_t c, const wchar_t** end) {
  const wchar_t* at = set + 1;
  const bool negated = *at == L'!' || *at == L'^';
  if (negated) ++at;
  const wchar_t* first = at;
  bool found = false;
  while (*at != L'\0' && (*at != L']' || at == first)) {
    if (at[1] == L'-' && at[2] != L']' && at[2] != L'\0') {
      found = found || (at[0] <= c && c <= at[2]);
      at += 3;
    } else {
      found = found || *at == c;
      ++at;
    }
  }
  *end = *at == L']' ? at + 1 : nullptr;
  return found != negated;
}

// Whether name matches pattern as fnmatch matches without flags: "*" any
// run of characters, "?" any one, "[...]" one of a set, a "[" that no "]"
// closes and any other character itself. ("\" quotes nothing: it
// separates paths, and no pattern holds one.) On a mismatch after a "*",
// the "*" takes one character more.
bool Matches(const wchar_t* name, const wchar_t* pattern) {
  const wchar_t* after_star = nullptr;
  const wchar_t* star_took = nullptr;  // the end of what the last "*" takes
  while (*name != L'\0') {
    const wchar_t* next = nullptr;
    if (*pattern == L'*') {
      after_star = ++pattern;
      star_took = name;
      continue;
    }
    if (*pattern == L'[') {
      const wchar_t* end = nullptr;
      const bool in_set = InSet(pattern, *name, &end);
      if (end == nullptr && *name == L'[') next = pattern + 1;
      if (end != nullptr && in_set) next = end;
    } else if (*pattern == L'?' || *pattern == *name) {
      next = pattern + 1;
    }
    if (next != nullptr) {
      pattern = next;
      ++name;
    } else if (after_star != nullptr) {
      pattern = after_star;
      name = ++star_took;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == L'\0';
}

// The first of patterns, folded, that name matches, by its index; the
// patterns' count where none does.
size_t MatchedPattern(const std::vector<std::wstring>& patterns, const std::wstring& name) {
  const std::wstring folded = Folded(name);
  size_t index = 0;
  while (index < patterns.size() && !Matches(folded.c_str(), patterns[index].c_str())) ++index;
  return index;
}

// folder and name joined with one separator between them, in UTF-16.
std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  std::wstring joined(folder);
  const wchar_t last = folder.empty() ? L'\\' : folder.back();
  if (last != L'\\' && last != L'/' && last != L':') joined += L'\\';
  return joined.append(name);
}

// The identity of the file or folder at path, through a handle that asks
// for no data. 0, or the system error.
int ReadIdentityAt(const std::wstring& path, FileIdentity* identity) {
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  const int error = ReadHandleIdentity(reinterpret_cast<intptr_t>(file), identity);
  CloseHandle(file);
  return error;
}

std::optional<FileIdentity> IdentityAt(const std::wstring& path) {
  FileIdentity identity;
  if (ReadIdentityAt(path, &identity) != 0) return std::nullopt;
  return identity;
}

// Whether what the search found is a link: a reparse point whose tag
// says it stands for another name (a symbolic link, a junction), or that
// has no tag to say it (Wine's only sign of a Unix link to a folder). Other
// reparse points (files kept in the cloud, say) are files and folders as
// any.
bool IsLink(const WIN32_FIND_DATAW& found) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0);
}

// Reads the names in folder: the files to look at (those whose names
// match, and links) and the folders, each in the order of their UTF-16
// code units. 0, or the system error.
int ReadNames(const std::wstring& folder, const std::vector<std::wstring>& patterns,
              std::vector<ListedFile>* files, std::vector<NativeName>* folders) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(JoinWide(folder, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);  // not even "."
  }
  do {
    if (found.cFileName[0] == L'.') continue;
    if (IsLink(found)) {
      files->push_back({found.cFileName, true});
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      folders->push_back(found.cFileName);
    } else if (MatchedPattern(patterns, found.cFileName) < patterns.size()) {
      files->push_back({found.cFileName, false});
    }
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  std::sort(files->begin(), files->end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  std::sort(folders->begin(), folders->end());
  return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
}

}  // namespace

// Windows goes by paths: sources holds nothing.
ConvertResult SourceTree::Open(const std::string& root, SourceFolder& /*sources*/,
                               const PageFolder& pages, const std::string& output_dir) {
  output_dir_ = output_dir;
  pages_ = &pages;
  for (const std::string& pattern : patterns_) {
    folded_patterns_.push_back(Folded(FromAnsi(pattern)));
  }
  if (!output_dir.empty()) {
    FileIdentity identity;
    if (int error = ReadIdentityAt(FromAnsi(output_dir), &identity)) {
      return Failure(ConvertStatus::kDestinationOpenFailed, error);
    }
    pages_identity_ = identity;
  }
  auto top = std::make_unique<Level>();
  top->path = root;
  top->wide = FromAnsi(root);
  const DWORD attributes = GetFileAttributesW(top->wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Failure(ConvertStatus::kSourceOpenFailed, static_cast<int>(GetLastError()));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Failure(ConvertStatus::kSourceOpenFailed, ERROR_DIRECTORY);
  }
  if (int error = ReadNames(top->wide, folded_patterns_, &top->files, &top->folders)) {
    return Failure(ConvertStatus::kSourceOpenFailed, error);
  }
  levels_.push_back(std::move(top));
  return Succeeded();
}

bool SourceTree::LookAtFile(const Level& level, size_t file, TreeEntry* entry) const {
  const ListedFile& listed = level.files[file];
  std::string name;
  const bool usable = ToAnsi(listed.name.c_str(), &name) && level.usable;
  entry->path = JoinPath(level.path, name);
  if (listed.link) {
    entry->kind = TreeEntry::Kind::kLink;
    return true;
  }
  const std::wstring path = JoinWide(level.wide, listed.name);
  if (!usable) {
    entry->kind = TreeEntry::Kind::kUnusableName;
    entry->found = path;
    entry->pattern = patterns_[MatchedPattern(folded_patterns_, listed.name)];
    return true;
  }
  entry->kind = TreeEntry::Kind::kSource;
  entry->page_folder = PageFolderPath(level);
  entry->identity = IdentityAt(path);
  return true;
}

bool SourceTree::EnterFolder(const Level& level, size_t folder, TreeEntry* entry) {
  const std::wstring& name = level.folders[folder];
  std::string ansi;
  auto below = std::make_unique<Level>();
  below->usable = ToAnsi(name.c_str(), &ansi) && level.usable;
  below->path = JoinPath(level.path, ansi);
  below->relative = JoinPath(level.relative, ansi);
  below->wide = JoinWide(level.wide, name);
  if (pages_identity_ && IdentityAt(below->wide) == pages_identity_) return false;  // the pages
  if (int error = ReadNames(below->wide, folded_patterns_, &below->files, &below->folders)) {
    entry->path = below->path;
    entry->kind = TreeEntry::Kind::kFailed;
    entry->failure = Failure(ConvertStatus::kSourceOpenFailed, error);
    return true;
  }
  levels_.push_back(std::move(below));
  return false;
}

// mkdir -p makes a folder that is there already its way. Its rights are
// those the folder above gives it.
ConvertResult SourceTree::MakeFolderOfPages(size_t depth) {
  const std::string path = PageFolderPath(*levels_[depth]);
  if (CreateDirectoryA(path.c_str(), nullptr)) return Succeeded();
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Succeeded();
  }
  return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(error));
}

}  // namespace kestrova
