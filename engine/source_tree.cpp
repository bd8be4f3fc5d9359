/*
 * Walks the source folders depth first on a stack of levels, a folder's files before its
 * subfolders. Open pushes the root's level, EnterFolder the deeper ones, and Next pops those used
 * up. A page folder is made only when MakePageFolder asks, for the level on top.
 */
#include "engine/source_tree.h"

#include <utility>

#include "engine/file.h"
#include "engine/paths.h"

namespace kestrova {

SourceTree::SourceTree(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

SourceTree::~SourceTree() = default;

bool SourceTree::Next(TreeEntry* entry) {
  while (!levels_.empty()) {
    Level& level = *levels_.back();
    *entry = TreeEntry();
    if (level.next_file < level.files.size()) {
      if (LookAtFile(level, level.next_file++, entry)) return true;
      continue;
    }
    // Done with: below here, only the folders' names are kept.
    std::vector<ListedFile>().swap(level.files);
    if (level.next_folder < level.folders.size()) {
      // False means the folder is now the top level, walked next, or was passed over.
      if (EnterFolder(level, level.next_folder++, entry)) return true;
      continue;
    }
    levels_.pop_back();
  }
  return false;
}

// Needs a level on the stack, as after Next returns true.
ConvertResult SourceTree::MakePageFolder() { return MakePageFolderOf(levels_.size() - 1); }

SourceFolder& SourceTree::sources() { return levels_.back()->sources; }

const PageFolder& SourceTree::page_folder() const { return PagesOf(levels_.size() - 1); }

// The root's pages go into the run's folder of pages itself.
ConvertResult SourceTree::MakePageFolderOf(size_t depth) {
  if (output_dir_.empty() || depth == 0) return Succeeded();
  Level& level = *levels_[depth];
  // Failure is kept too, so later files here cause no second try. For a/b, a comes first, and its
  // failure becomes b's.
  if (!level.made) {
    const ConvertResult above = MakePageFolderOf(depth - 1);
    level.made = Failed(above) ? above : MakeFolderOfPages(depth);
  }
  return *level.made;
}

const PageFolder& SourceTree::PagesOf(size_t depth) const {
  const PageFolder& own = levels_[depth]->pages;
  return own.is_open() ? own : *pages_;
}

std::string SourceTree::PageFolderPath(const Level& level) const {
  if (output_dir_.empty()) return "";
  return level.relative.empty() ? output_dir_ : JoinPath(output_dir_, level.relative);
}

}  // namespace kestrova
