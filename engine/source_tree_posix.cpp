#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/file.h"
#include "engine/file_identity.h"
#include "engine/path_walk.h"
#include "engine/paths.h"
#include "engine/source_tree.h"

namespace kestrova {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

bool Matches(const std::vector<std::string>& patterns, const char* name) {
  return std::any_of(patterns.begin(), patterns.end(), [name](const std::string& pattern) {
    return fnmatch(pattern.c_str(), name, 0) == 0;
  });
}

// The kind of file at name in folder, as its entry tells it or, where the
// file system does not, as a look without following a link does; a name
// that cannot be looked at is taken for a file, to be looked at again
// (LookAtFile) and said why.
unsigned char KindOf(int folder, const dirent& found) {
  if (found.d_type != DT_UNKNOWN) return found.d_type;
  struct stat info;
  if (fstatat(folder, found.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_REG;
  return IFTODT(info.st_mode);
}

// Reads the names in the folder fd is open on, through a descriptor of
// its own: the files to look at (regular files whose names match, and
// links) and the folders, each in byte order. 0, or the system error.
int ReadNames(int fd, const std::vector<std::string>& patterns, std::vector<ListedFile>* files,
              std::vector<NativeName>* folders) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return errno;
  DIR* folder = fdopendir(own);
  if (folder == nullptr) {
    const int error = errno;
    close(own);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* found = readdir(folder);
    if (found == nullptr) {
      error = errno;
      break;
    }
    if (found->d_name[0] == '.') continue;
    const unsigned char kind = KindOf(fd, *found);
    if (kind == DT_DIR) {
      folders->push_back(found->d_name);
    } else if (kind == DT_LNK || (kind == DT_REG && Matches(patterns, found->d_name))) {
      files->push_back({found->d_name, kind == DT_LNK});
    }
  }
  closedir(folder);
  std::sort(files->begin(), files->end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  std::sort(folders->begin(), folders->end());
  return error;
}

}  // namespace

ConvertResult SourceTree::Open(const std::string& root, SourceFolder& sources,
                               const PageFolder& pages, const std::string& output_dir) {
  output_dir_ = output_dir;
  pages_ = &pages;
  if (!output_dir.empty()) {
    struct stat info;
    if (fstat(Fd(pages.handle()), &info) != 0) {
      return Failure(ConvertStatus::kDestinationOpenFailed, errno);
    }
    pages_identity_ = IdentityOf(info);
  }
  ConvertResult result = sources.Reach(FolderOf(root));
  if (Failed(result)) return result;
  // The root is found as a source is, its link followed by the rule; a
  // link's target ending in "/" names the folder walked to.
  Place place(Fd(sources.handle_));
  place.name = NameOf(root);
  if (!place.name.empty()) result = FindPlace(kSource, &place);
  if (place.name.empty()) {
    place.name = ".";
  } else if (Failed(result)) {
    return result;
  } else if (!place.found.exists) {
    return Failure(ConvertStatus::kSourceOpenFailed, ENOENT);
  }
  const int follow = place.followed_by_system ? 0 : O_NOFOLLOW;
  const int fd =
      openat(place.folder, place.name.c_str(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
  if (fd < 0) return Failure(ConvertStatus::kSourceOpenFailed, errno);
  auto top = std::make_unique<Level>();
  top->path = root;
  top->sources.Hold(JoinPath(root, ""), fd);
  if (int error = ReadNames(fd, patterns_, &top->files, &top->folders)) {
    return Failure(ConvertStatus::kSourceOpenFailed, error);
  }
  levels_.push_back(std::move(top));
  return Succeeded();
}

// Looked at again through the folder's descriptor, the file itself: what
// is there now counts.
bool SourceTree::LookAtFile(const Level& level, size_t file, TreeEntry* entry) const {
  const ListedFile& listed = level.files[file];
  entry->path = JoinPath(level.path, listed.name);
  struct stat info;
  if (fstatat(Fd(level.sources.handle_), listed.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;  // gone since its folder was read
    entry->kind = TreeEntry::Kind::kFailed;
    entry->failure = Failure(ConvertStatus::kSourceOpenFailed, errno);
    return true;
  }
  if (S_ISLNK(info.st_mode)) {
    entry->kind = TreeEntry::Kind::kLink;
    return true;
  }
  if (!S_ISREG(info.st_mode) || (listed.link && !Matches(patterns_, listed.name.c_str()))) {
    return false;
  }
  entry->kind = TreeEntry::Kind::kSource;
  entry->page_folder = PageFolderPath(level);
  entry->identity = IdentityOf(info);
  return true;
}

bool SourceTree::EnterFolder(const Level& level, size_t folder, TreeEntry* entry) {
  const std::string& name = level.folders[folder];
  entry->path = JoinPath(level.path, name);
  const int above = Fd(level.sources.handle_);
  const int fd = openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    // Swapped for a link since its folder was read, or gone.
    if (fstatat(above, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      entry->kind = TreeEntry::Kind::kLink;
      return true;
    }
    if (error == ENOENT) return false;
    entry->kind = TreeEntry::Kind::kFailed;
    entry->failure = Failure(ConvertStatus::kSourceOpenFailed, error);
    return true;
  }
  auto below = std::make_unique<Level>();
  below->sources.Hold(JoinPath(entry->path, ""), fd);
  struct stat info;
  int error = fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && pages_identity_ == IdentityOf(info)) return false;  // the run's pages
  if (error == 0) error = ReadNames(fd, patterns_, &below->files, &below->folders);
  if (error != 0) {
    entry->kind = TreeEntry::Kind::kFailed;
    entry->failure = Failure(ConvertStatus::kSourceOpenFailed, error);
    return true;
  }
  below->path = entry->path;
  below->relative = JoinPath(level.relative, name);
  below->name = name;
  below->mode = info.st_mode & 0777;
  levels_.push_back(std::move(below));
  return false;
}

// mkdir -p makes a folder that is there already its way, and follows a
// link to one.
ConvertResult SourceTree::MakeFolderOfPages(size_t depth) {
  Level& level = *levels_[depth];
  const int above = Fd(PagesOf(depth - 1).handle());
  if (mkdirat(above, level.name.c_str(), level.mode) != 0 && errno != EEXIST) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  }
  Place place(above);
  if (int error = WalkFolders(level.name, &place)) {
    if (error != kLinkRefused) return Failure(ConvertStatus::kDestinationOpenFailed, error);
    ConvertResult refused = Failure(ConvertStatus::kFolderLinkNotFollowed, EPERM);
    refused.link_end = PageFolderPath(level).size();
    return refused;
  }
  level.pages.Hold(place.ReleaseFolder());
  return Succeeded();
}

}  // namespace kestrova
