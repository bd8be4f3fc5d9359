// The folders a SourceTree's walk is in (engine.h), shared by its walk
// (source_tree.cpp) and the platform's own calls (source_tree_posix.cpp,
// source_tree_win32.cpp).
#ifndef KESTROVA_ENGINE_SOURCE_TREE_H_
#define KESTROVA_ENGINE_SOURCE_TREE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace kestrova {

// A name as the platform's folders hold it: bytes, or UTF-16 on Windows.
#ifdef _WIN32
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif

// A name of a file in a folder, as the walk read it: a regular file whose
// name matches, or a link.
struct ListedFile {
  NativeName name;
  bool link;
};

struct SourceTree::Level {
  std::string path;      // as messages name it
  std::string relative;  // its path below the root: "" for the root
  std::vector<ListedFile> files;   // in the order of their names
  std::vector<NativeName> folders;  // likewise
  size_t next_file = 0;
  size_t next_folder = 0;
  SourceFolder sources;  // POSIX: open on this folder
  // Below the root with an output_dir: the folder its pages go into (POSIX:
  // open once made), and what making it gave, once tried.
  PageFolder pages;
  std::optional<ConvertResult> made;
#ifdef _WIN32
  std::wstring wide;  // its path as the system names it
  bool usable = true;  // path holds no character that the code page lacks
#else
  std::string name;   // its name in the folder above
  uint32_t mode = 0;  // its permission bits
#endif
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_SOURCE_TREE_H_
