#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>

#include <cerrno>
#include <climits>

#include "engine/file.h"
#include "engine/path_walk.h"

namespace kestrova {
namespace {

// The target of the link that fd (O_PATH) is open on. 0, or the system
// error.
int ReadLinkTarget(int fd, std::string* target) {
  char text[PATH_MAX];
  ssize_t size = readlinkat(fd, "", text, sizeof text);
  if (size < 0) return errno;
  if (static_cast<size_t>(size) == sizeof text) return ENAMETOOLONG;
  target->assign(text, static_cast<size_t>(size));
  return 0;
}

// Looks at name in folder through one descriptor of it, a link not
// followed, so that no other file can take the name between learning
// whose a link is and where it leads. 0 (found->exists false when nothing
// is there), or the system error.
int LookThrough(int folder, const std::string& name, Found* found) {
  found->exists = false;
  found->link_target.clear();
  int fd = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  int error = fstat(fd, &found->info) == 0 ? 0 : errno;
  if (error == 0 && S_ISLNK(found->info.st_mode)) error = ReadLinkTarget(fd, &found->link_target);
  close(fd);
  found->exists = error == 0;
  return error;
}

// Looks at name in folder without following a link: one status read, and
// for a link its own look through a descriptor. 0 (found->exists false
// when nothing is there), or the system error.
int LookAt(int folder, const std::string& name, Found* found) {
  found->exists = false;
  found->link_target.clear();
  if (fstatat(folder, name.c_str(), &found->info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISLNK(found->info.st_mode)) return LookThrough(folder, name, found);
  found->exists = true;
  return 0;
}

// Opens path from folder as a folder in one call where no symbolic link is
// on the way, as on most paths: openat2 refuses any link (ELOOP). -1 where
// it does not open it, for whatever cause (a link, a missing folder, a
// kernel without openat2 or a filter that refuses it): the walk part by
// part then follows the links by the rule, or finds the cause.
int OpenLinklessFolder(int folder, std::string_view path) {
  static bool unsupported = false;  // ENOSYS: no use asking again
  if (unsupported) return -1;
  const std::string text(path);
  struct open_how how = {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, folder, text.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) unsupported = true;
  return static_cast<int>(fd);
}

// Enters name in place's folder as a folder. Most parts are folders, and
// are entered at once; a link (the open's ENOTDIR) is followed by the rule,
// and in procfs by the system. 0, the system error, or kLinkRefused.
int EnterPart(const std::string& name, Place* place) {
  int fd = openat(place->folder, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    place->Enter(fd);
    return 0;
  }
  if (errno != ENOTDIR) return errno;
  Found link;
  if (int error = LookThrough(place->folder, name, &link)) return error;
  if (!link.exists) return ENOENT;  // gone since
  if (!S_ISLNK(link.info.st_mode)) return ENOTDIR;
  if (!FollowsLink(link.info, place->folder)) return kLinkRefused;
  if (++place->links > kMaxLinks) return ELOOP;
  if (InProcFs(place->folder)) {
    fd = openat(place->folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    place->Enter(fd);
    return 0;
  }
  return WalkFolders(link.link_target, place);
}

}  // namespace

void Place::Enter(int fd) {
  if (owns_folder) close(folder);
  folder = fd;
  owns_folder = true;
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

bool OfThisUserOrRoot(uid_t owner) { return owner == geteuid() || owner == 0; }

bool FollowsLink(const struct stat& info, int folder) {
  // Another user's link could lead to any file this user may write, or
  // read; so could a second name of root's link in that user's folder.
  if (!OfThisUserOrRoot(info.st_uid)) return false;
  if (info.st_nlink <= 1) return true;
  struct stat holder;
  return fstatat(folder, "", &holder, AT_EMPTY_PATH) == 0 && OfThisUserOrRoot(holder.st_uid);
}

bool InProcFs(int folder) {
  struct statfs info;
  int read = folder == AT_FDCWD ? statfs(".", &info) : fstatfs(folder, &info);
  return read == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int WalkFolders(std::string_view path, Place* place, size_t* named) {
  if (path.empty()) return 0;
  if (int fd = OpenLinklessFolder(place->folder, path); fd >= 0) {
    place->Enter(fd);
    return 0;
  }
  if (path[0] == '/') {
    int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return errno;
    place->Enter(root);
  }
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (int error = EnterPart(std::string(part), place)) {
        if (named != nullptr) *named = end;
        return error;
      }
    }
    start = end + 1;
  }
  return 0;
}

ConvertResult FindPlace(const Purpose& purpose, Place* place) {
  for (;;) {
    if (place->name.empty()) return Failure(purpose.folder, EISDIR);
    if (int error = LookAt(place->folder, place->name, &place->found)) {
      return Failure(purpose.failed, error);
    }
    if (!place->found.exists || !S_ISLNK(place->found.info.st_mode)) return Succeeded();
    if (!FollowsLink(place->found.info, place->folder)) {
      return Failure(purpose.link_not_followed, EPERM);
    }
    if (InProcFs(place->folder)) {
      if (!purpose.system_follows_proc_links) {
        return Failure(ConvertStatus::kPageOpenFileLink, ELOOP);
      }
      place->followed_by_system = true;
      return Succeeded();
    }
    if (++place->links > kMaxLinks) return Failure(purpose.failed, ELOOP);
    // A relative target is relative to the link's own folder.
    const std::string target = place->found.link_target;
    int error = WalkFolders(FolderOf(target), place);
    if (error == kLinkRefused) return Failure(purpose.link_not_followed, EPERM);
    if (error != 0) return Failure(purpose.failed, error);
    place->name = NameOf(target);
    place->through_link = true;
  }
}

}  // namespace kestrova
