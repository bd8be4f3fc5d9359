#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/file.h"
#include "engine/file_identity.h"
#include "engine/path_walk.h"

namespace kestrova {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// Closes an open folder of a run's, unless it is the working folder.
void CloseFolder(intptr_t folder) {
  if (folder != AT_FDCWD) close(Fd(folder));
}

// A folder on a path, the start of the path that ends at named, whose
// link is not followed.
ConvertResult FolderLinkRefused(size_t named) {
  ConvertResult refused = Failure(ConvertStatus::kFolderLinkNotFollowed, EPERM);
  refused.link_end = named;
  return refused;
}

// ---------------------------------------------------------------- sources

// Opens name in folder for reading without waiting (a FIFO does not hold
// the run) and without making a terminal the program's own; follow is 0
// or O_NOFOLLOW.
int OpenForReading(int folder, const std::string& name, int follow) {
  return openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | follow | O_CLOEXEC);
}

// The status of a source of info's kind and owner: a FIFO, a socket or a
// device of another user than this one or root is refused; kOk for any
// other.
ConvertStatus OtherUsersKind(const struct stat& info) {
  ConvertStatus kind = ConvertStatus::kOk;
  if (S_ISFIFO(info.st_mode)) kind = ConvertStatus::kSourceFifoOfOtherUser;
  if (S_ISSOCK(info.st_mode)) kind = ConvertStatus::kSourceSocketOfOtherUser;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    kind = ConvertStatus::kSourceDeviceOfOtherUser;
  }
  return kind == ConvertStatus::kOk || OfThisUserOrRoot(info.st_uid) ? ConvertStatus::kOk : kind;
}

// Opens the source that place names. Most sources are no link, and are
// opened at once; a link (the open's ELOOP) is first followed by
// FindPlace, and a file that has taken the name since is not followed,
// unless the system follows it. A socket cannot be opened (ENXIO), and is
// named as another user's where it is one.
ConvertResult OpenSourceAt(Place* place, int* fd) {
  *fd = OpenForReading(place->folder, place->name, O_NOFOLLOW);
  if (*fd >= 0) return Succeeded();
  if (errno == ELOOP) {
    ConvertResult found = FindPlace(kSource, place);
    if (Failed(found)) return found;
    if (!place->found.exists) return Failure(ConvertStatus::kSourceOpenFailed, ENOENT);
    *fd = OpenForReading(place->folder, place->name, place->followed_by_system ? 0 : O_NOFOLLOW);
    if (*fd >= 0) return Succeeded();
  }
  const int error = errno;
  struct stat info;
  if (error == ENXIO && !place->followed_by_system &&
      fstatat(place->folder, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISSOCK(info.st_mode) && OtherUsersKind(info) != ConvertStatus::kOk) {
    return Failure(OtherUsersKind(info), EPERM);
  }
  return Failure(ConvertStatus::kSourceOpenFailed, error);
}

// Waits until a FIFO opened without waiting has had a writer that wrote
// or went, as a read does from a FIFO opened the usual way, which waits for
// its writer first (poll reports no hang-up before a first writer). 0, or
// the system error.
int AwaitWriter(int fd) {
  struct pollfd fifo = {fd, POLLIN, 0};
  while (poll(&fifo, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Tells the source open on fd by that descriptor, so that a file swapped in
// after any look is seen: a folder is refused (kSourceIsFolder), and so is
// another user's FIFO, socket or device, unless the system's link to an
// open file led to it. Reads then wait again, as usual.
ConvertResult MakeReadable(int fd, bool through_system_link, struct stat* info) {
  if (fstat(fd, info) != 0) return Failure(ConvertStatus::kSourceOpenFailed, errno);
  if (S_ISDIR(info->st_mode)) return Failure(ConvertStatus::kSourceIsFolder, EISDIR);
  const ConvertStatus kind = through_system_link ? ConvertStatus::kOk : OtherUsersKind(*info);
  if (kind != ConvertStatus::kOk) return Failure(kind, EPERM);
  if (S_ISFIFO(info->st_mode)) {
    if (int error = AwaitWriter(fd)) return Failure(ConvertStatus::kSourceOpenFailed, error);
  }
  // Opened with no other status flag to keep.
  if (fcntl(fd, F_SETFL, 0) != 0) return Failure(ConvertStatus::kSourceOpenFailed, errno);
  return Succeeded();
}

// ---------------------------------------------------------------- pages

// Refuses an existing page at place that keep, if set, keeps, as
// kPageKept.
ConvertResult CheckKept(const Place& place, const KeepPage& keep) {
  if (place.found.exists && keep && keep(IdentityOf(place.found.info))) {
    return Failure(ConvertStatus::kPageKept, 0);
  }
  return Succeeded();
}

// Refuses the page's place as kSameFile when it holds the very file that
// source is.
ConvertResult CheckNotSource(const Place& place, const FileIdentity& source) {
  if (place.found.exists && IdentityOf(place.found.info) == source) {
    return Failure(ConvertStatus::kSameFile, 0);
  }
  return Succeeded();
}

// What is at the page's place: nothing, an ordinary file or a character
// device (such as /dev/full) may take a page; a folder cannot (EISDIR). A
// FIFO, a socket or a block device is refused without being opened: a
// FIFO would hold the run, a block device would be overwritten.
ConvertResult CheckPageKind(const Place& place) {
  if (!place.found.exists) return Succeeded();
  const mode_t type = place.found.info.st_mode & S_IFMT;
  if (type == S_IFREG || type == S_IFCHR) return Succeeded();
  if (type == S_IFDIR) return Failure(ConvertStatus::kDestinationOpenFailed, EISDIR);
  return Failure(ConvertStatus::kPageSpecialFile, EPERM);
}

// Opens the file at place with flags, which hold O_NOFOLLOW; a file that
// has taken its name since it was looked at is refused (EAGAIN). 0, or the
// system error.
int OpenLookedAt(const Place& place, int flags, int* fd) {
  const int opened = openat(place.folder, place.name.c_str(), flags);
  if (opened < 0) return errno;
  struct stat info;
  int error = fstat(opened, &info) != 0 ? errno : 0;
  if (error == 0 && IdentityOf(info) != IdentityOf(place.found.info)) error = EAGAIN;
  if (error != 0) {
    close(opened);
    return error;
  }
  *fd = opened;
  return 0;
}

// O_NONBLOCK: a FIFO that has taken a page's name does not hold the run.
constexpr int kPageOpenFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// Opens the character device at place to write the page straight into it.
ConvertResult OpenDevice(const Place& place, int* fd) {
  int error = OpenLookedAt(place, O_WRONLY | kPageOpenFlags, fd);
  if (error == 0 && fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
    close(*fd);
    *fd = -1;
  }
  if (error != 0) return Failure(ConvertStatus::kDestinationOpenFailed, error);
  return Succeeded();
}

// Whether the existing page at place may be replaced, found before
// anything is written. A page without any write permission is read-only
// for every user, root included; one this user may not write is not
// replaced either (asked of the folder, without opening the page); in a
// sticky folder only the page's owner, the folder's owner and root may
// rename over it.
ConvertResult CheckReplaceable(const Place& place) {
  const struct stat& page = place.found.info;
  if ((page.st_mode & 0222) == 0) return Failure(ConvertStatus::kPageReadOnly, EACCES);
  if (faccessat(place.folder, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    int error = errno;
    return Failure(error == EACCES ? ConvertStatus::kPageNotWritable
                                   : ConvertStatus::kDestinationOpenFailed,
                   error);
  }
  struct stat folder;
  if (fstatat(place.folder, "", &folder, AT_EMPTY_PATH) != 0) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  }
  uid_t user = geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && page.st_uid != user &&
      folder.st_uid != user) {
    return Failure(ConvertStatus::kPageNotReplaceable, EPERM);
  }
  return Succeeded();
}

// The group's and others' read bits (070, 007) that a page whose group is
// page_group may carry: where anyone may read the source, both; where its
// group may, the group's, if that is the page's group. A source that is no
// regular file tells nothing of who may read it.
mode_t ReadersOfPage(const SourceReaders& source, gid_t page_group) {
  if (!source.known || (source.mode & S_IROTH) != 0) return 077;
  if ((source.mode & S_IRGRP) != 0 && page_group == source.group) return 070;
  return 0;
}

// Whether user may read the source: its owner, or anyone where anyone may.
bool MayRead(uid_t user, const SourceReaders& source) {
  return !source.known || user == source.owner || (source.mode & S_IROTH) != 0;
}

// An existing page's access ACL, as the system stores it: none (nullopt)
// where its file system has no ACLs, empty where the page has none.
using AccessAcl = std::optional<std::string>;
constexpr char kAccessAcl[] = "system.posix_acl_access";

// The access ACL of the file fd is open on. 0, or the system error.
int ReadAccessAcl(int fd, AccessAcl* acl) {
  std::string value;
  for (;;) {
    const ssize_t size = fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size < 0 && errno == ENODATA) break;
    if (size < 0 && errno == EOPNOTSUPP) {
      acl->reset();
      return 0;
    }
    if (size < 0) return errno;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(fd, kAccessAcl, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      break;
    }
    if (errno == ENODATA) break;
    if (errno != ERANGE) return errno;  // ERANGE: it grew meanwhile
  }
  *acl = value;
  return 0;
}

// The access ACL of the old page at place, read through a descriptor of the
// very file looked at: one for reading, or where this user may only write
// the page, for writing (nothing is written through it).
ConvertResult ReadOldPageAcl(const Place& place, AccessAcl* acl) {
  int fd = -1;
  int error = OpenLookedAt(place, O_RDONLY | kPageOpenFlags, &fd);
  if (error == EACCES) error = OpenLookedAt(place, O_WRONLY | kPageOpenFlags, &fd);
  if (error == 0) {
    error = ReadAccessAcl(fd, acl);
    close(fd);
  }
  if (error != 0) return Failure(ConvertStatus::kDestinationOpenFailed, error);
  return Succeeded();
}

// Gives fd, a replaced page's temporary file, the old page's access ACL, or
// takes away the one that the folder's default ACL gave it where the old
// page had none. 0, or the system error.
int GiveAccessAcl(int fd, const AccessAcl& acl) {
  if (!acl) return 0;
  if (acl->empty()) return fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA ? 0 : errno;
  return fsetxattr(fd, kAccessAcl, acl->data(), acl->size(), 0) == 0 ? 0 : errno;
}

// The status of a page's file that could not be made in the folder of
// place.
ConvertResult TemporaryFailure(const Place& place, int error) {
  if (error == EACCES) {
    return Failure(place.through_link ? ConvertStatus::kLinkFolderNotWritable
                                      : ConvertStatus::kFolderNotWritable,
                   error);
  }
  if (error == EEXIST) return Failure(ConvertStatus::kNoTemporaryName, error);
  return Failure(ConvertStatus::kDestinationOpenFailed, error);
}

// Makes the page's temporary file in the folder of place, with mode less
// the umask, named from getrandom.
ConvertResult CreateTemporaryPage(const Place& place, mode_t mode, int* fd, std::string* name) {
  int error = CreateTemporaryFile(place.folder, mode, RandomNamePart, fd, name);
  if (error == 0) return Succeeded();
  return TemporaryFailure(place, error);
}

// "/proc/self/fd/N", the system's link to this process's open file fd.
std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether this process's open files show in procfs, where an unnamed file
// is given its name from. Looked at once.
bool ProcFdReachable() {
  static const bool reachable = [] {
    struct statfs info;
    return statfs("/proc/self/fd", &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
  }();
  return reachable;
}

// Makes a new page's file in the folder of place with no name at all
// (O_TMPFILE), with mode less the umask: it vanishes with the process
// however the process ends, even by SIGKILL, and takes no name to search
// for in the folder until Commit. *fd stays -1 where the kernel or the
// folder's file system has no such files (EISDIR, EOPNOTSUPP), or no procfs
// shows the file to name it by.
ConvertResult CreateUnnamedPage(const Place& place, mode_t mode, int* fd) {
  if (!ProcFdReachable()) return Succeeded();
  *fd = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (*fd >= 0 || errno == EISDIR || errno == EOPNOTSUPP) return Succeeded();
  return TemporaryFailure(place, errno);
}

// Closes fd, a new page's unnamed file, and gives it name in folder, never
// over a file that has taken the name meanwhile (EEXIST): that file was
// never looked at, and stays. The name is given through a second
// descriptor of the file, so that an error the close reports (a write that
// failed late, which every close of the file asks for) is known before the
// page has its name. 0, or the system error.
int CloseAndLink(int fd, int folder, const std::string& name) {
  const int file = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  int error = file < 0 ? errno : 0;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && linkat(AT_FDCWD, ProcFdPath(file).c_str(), folder, name.c_str(),
                           AT_SYMLINK_FOLLOW) != 0) {
    error = errno;
  }
  if (file >= 0) close(file);
  return error;
}

// Gives the named temporary file of a new page the page's name target in
// folder, never over a file that has taken the name meanwhile (EEXIST): by
// a rename that replaces nothing or, where the file system has no such
// rename (EINVAL; ENOSYS: an older kernel), as a second name of the file,
// the temporary name staying for Discard to remove. *renamed: whether the
// temporary name is gone.
ConvertResult PlaceNewPage(int folder, const std::string& temporary, const std::string& target,
                           bool* renamed) {
  *renamed = renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0;
  if (*renamed) return Succeeded();
  if (errno != EINVAL && errno != ENOSYS) return WriteResult(errno);
  if (linkat(folder, temporary.c_str(), folder, target.c_str(), 0) == 0) return Succeeded();
  // No hard links either (FAT, some FUSE file systems): only a rename that
  // replaces is left, which could overwrite a file made meanwhile.
  if (errno == EPERM || errno == EOPNOTSUPP) {
    return Failure(ConvertStatus::kNoPlacementWithoutOverwriting, errno);
  }
  return WriteResult(errno);
}

// Closes *fd, a page's file, and removes it where it has a name (*temporary,
// the pending page); both are then none.
void RemovePageFile(int folder, int* fd, std::string* temporary) {
  if (*fd >= 0) close(*fd);  // an unnamed file is gone with it
  *fd = -1;
  if (temporary->empty()) return;
  unlinkat(folder, temporary->c_str(), 0);
  ClearPendingPage();
  temporary->clear();
}

// Makes the page's file in the folder of place, with mode less the umask:
// for a new page an unnamed one where the system has them, else one named
// *temporary. *made: its status.
ConvertResult CreatePageFile(const Place& place, mode_t mode, bool new_page, int* fd,
                             std::string* temporary, struct stat* made) {
  ConvertResult result = new_page ? CreateUnnamedPage(place, mode, fd) : Succeeded();
  if (!Failed(result) && *fd < 0) result = CreateTemporaryPage(place, mode, fd, temporary);
  if (Failed(result)) return result;
  if (fstat(*fd, made) == 0) return Succeeded();
  const int error = errno;
  RemovePageFile(place.folder, fd, temporary);
  return Failure(ConvertStatus::kDestinationOpenFailed, error);
}

// Makes a new page's file, with mode 0666 as far as source allows (less the
// umask, or as the folder's default ACL says). The group the file system
// gives the file is known only once it is made: one for the source's group
// is made first, and where the file system gave it another group, it is
// removed unwritten and made again without the group's bits.
ConvertResult CreateNewPage(const Place& place, const SourceReaders& source, int* fd,
                            std::string* temporary, struct stat* made) {
  const mode_t mode = 0666 & (0600 | ReadersOfPage(source, source.group));
  ConvertResult result = CreatePageFile(place, mode, true, fd, temporary, made);
  if (Failed(result) || (made->st_mode & 070 & ~ReadersOfPage(source, made->st_gid)) == 0) {
    return result;
  }
  RemovePageFile(place.folder, fd, temporary);
  return CreatePageFile(place, mode & ~070, true, fd, temporary, made);
}

// Creates the file name in folder, with mode less the umask, and makes it
// the pending page. Signals wait meanwhile, so that a signal handler
// neither misses the file made nor removes one of that name that was there
// before. 0, or the system error.
int CreatePending(int folder, const std::string& name, mode_t mode, int* fd) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  int error = SetPendingPage(name, folder) ? 0 : ENAMETOOLONG;
  if (error == 0) {
    // O_EXCL: never a file already there, nor one a symbolic link planted
    // at the name points to.
    *fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (*fd < 0) {
      error = errno;
      ClearPendingPage();
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

// Whether a failed fchown only says that this user may not give those ids
// (EPERM), or that they have no meaning here (EINVAL: ids outside the user
// namespace's range), so that the file stays the user's, as any file it
// makes.
bool IdsNotGiven(int error) { return error == EPERM || error == EINVAL; }

// Gives fd, the temporary file of a replaced page, made as made, the old
// page's owner and group as far as this user may (root: both; others: a
// group they belong to), its access ACL, and then its permission bits as
// far as source allows (last: with an ACL, the group's bits are its mask,
// which limits its named entries as the group is). A file that would keep
// another owner who may not read the source is refused, still empty.
ConvertResult TakeOldPageRights(int fd, const struct stat& made, const struct stat& page,
                                const AccessAcl& acl, const SourceReaders& source) {
  uid_t owner = made.st_uid;
  gid_t group = made.st_gid;
  if (fchown(fd, page.st_uid, page.st_gid) == 0) {
    owner = page.st_uid;
    group = page.st_gid;
  } else if (!IdsNotGiven(errno)) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  } else if (fchown(fd, static_cast<uid_t>(-1), page.st_gid) == 0) {
    group = page.st_gid;
  } else if (!IdsNotGiven(errno)) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  }
  if (owner != made.st_uid && !MayRead(owner, source)) {
    return Failure(ConvertStatus::kPageOwnerMayNotRead, EPERM);
  }
  if (int error = GiveAccessAcl(fd, acl)) {
    return Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  if (fchmod(fd, page.st_mode & (0700 | ReadersOfPage(source, group))) != 0) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  }
  return Succeeded();
}

// Who may read the file of info, where it is a regular file.
SourceReaders ReadersOf(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return {};
  return {true, static_cast<uint32_t>(info.st_mode & 0777), info.st_uid, info.st_gid};
}

}  // namespace

int RandomNamePart(std::string* part) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kCount = sizeof kLetters - 1;
  // Read ahead: 256 bytes, the most one getrandom call gives whole, make
  // about 20 names. A byte is used once.
  static unsigned char pool[256];
  static size_t filled = 0;
  static size_t used = 0;
  part->clear();
  while (part->size() < kTemporaryNameLength) {
    if (used == filled) {
      ssize_t got = getrandom(pool, sizeof pool, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      filled = static_cast<size_t>(got);
      used = 0;
      continue;
    }
    const unsigned char byte = pool[used++];
    // Bytes from the last, partial round of letters are dropped, so that
    // every letter is as likely as any other.
    if (byte < 256 / kCount * kCount) *part += kLetters[byte % kCount];
  }
  return 0;
}

int CreateTemporaryFile(int folder, unsigned mode, const TemporaryNameSource& names, int* fd,
                        std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string part;
    if (int error = names(&part)) return error;
    std::string candidate = ".kestrova-" + part + ".tmp";
    int error = CreatePending(folder, candidate, static_cast<mode_t>(mode), fd);
    if (error == 0) {
      *name = candidate;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

FileReader::~FileReader() { Close(); }

ConvertResult FileReader::Open(const std::string& path, SourceFolder& folder) {
  ConvertResult result = folder.Reach(FolderOf(path));
  if (Failed(result)) return result;
  // "notes/" names the folder just reached.
  if (NameOf(path).empty()) return Failure(ConvertStatus::kSourceIsFolder, EISDIR);
  Place place(Fd(folder.handle_));
  place.name = NameOf(path);
  int fd = -1;
  result = OpenSourceAt(&place, &fd);
  if (Failed(result)) return result;
  struct stat info;
  result = MakeReadable(fd, place.followed_by_system, &info);
  if (Failed(result)) {
    close(fd);
    return result;
  }
  folder_ = &folder;
  through_system_link_ = place.followed_by_system;
  handle_ = fd;
  owned_ = true;
  regular_file_ = S_ISREG(info.st_mode);
  identity_ = IdentityOf(info);
  readers_ = ReadersOf(info);
  return Succeeded();
}

void FileReader::UseStandardInput() {
  handle_ = STDIN_FILENO;
  owned_ = false;
  // A regular file is looked at as a FILE is, from where its reading
  // begins.
  struct stat info;
  const off_t start = lseek(STDIN_FILENO, 0, SEEK_CUR);
  regular_file_ = start >= 0 && fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode);
  start_ = regular_file_ ? static_cast<uint64_t>(start) : 0;
}

ReadResult FileReader::Read(unsigned char* buffer, size_t capacity) {
  for (;;) {
    ssize_t got = read(Fd(handle_), buffer, capacity);
    if (got >= 0) return {static_cast<size_t>(got), false};
    if (errno == EINTR) continue;
    error_ = errno;
    return {0, true};
  }
}

void FileReader::Close() {
  if (owned_) close(Fd(handle_));
  handle_ = -1;
  owned_ = false;
  regular_file_ = false;
  start_ = 0;
}

std::optional<ReadResult> FileReader::ReadAt(uint64_t offset, unsigned char* buffer,
                                             size_t capacity) {
  if (!regular_file_) return std::nullopt;
  for (;;) {
    ssize_t got = pread(Fd(handle_), buffer, capacity, static_cast<off_t>(start_ + offset));
    if (got >= 0) return ReadResult{static_cast<size_t>(got), false};
    if (errno != EINTR) return ReadResult{0, true};
  }
}

FileWriter::~FileWriter() { Discard(); }

ConvertResult FileWriter::Open(const std::string& path, const PageFolder& folder,
                               const KeepPage& keep, const FileReader& source) {
  // Found through the run's page folder; else, beside its source, through
  // the folder its source was found in; else through its own folder part,
  // walked.
  Place place(AT_FDCWD);
  const SourceFolder* beside = source.folder_;
  if (folder.is_open()) {
    place.folder = Fd(folder.handle());
  } else if (beside != nullptr && beside->part_ == FolderOf(path)) {
    place.folder = Fd(beside->handle_);
  } else if (int error = WalkFolders(FolderOf(path), &place)) {
    return error == kLinkRefused ? Failure(ConvertStatus::kPageLinkNotFollowed, EPERM)
                                 : Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  place.name = NameOf(path);
  // A page whose identity cannot be told is refused too.
  ConvertResult result = FindPlace(kPage, &place);
  if (Failed(result)) return result;
  result = CheckKept(place, keep);
  if (Failed(result)) return result;
  result = CheckNotSource(place, source.identity_);
  if (Failed(result)) return result;
  result = CheckPageKind(place);
  if (Failed(result)) return result;
  const bool exists = place.found.exists;
  if (exists && S_ISCHR(place.found.info.st_mode)) {
    int fd = -1;
    result = OpenDevice(place, &fd);
    if (Failed(result)) return result;
    handle_ = fd;
    owned_ = true;
    identity_ = IdentityOf(place.found.info);
    return Succeeded();
  }
  AccessAcl acl;
  if (exists) {
    result = CheckReplaceable(place);
    if (!Failed(result)) result = ReadOldPageAcl(place, &acl);
    if (Failed(result)) return result;
  }
  // Everything about the old page comes from this folder's descriptor, the
  // one the temporary file is renamed in: no second lookup by path can see
  // another file. An existing page's file is private until it has the
  // page's owner and permissions; a new one gets its own (less the umask)
  // from the start, and is an unnamed one where the system has them.
  int fd = -1;
  struct stat made;
  result = exists ? CreatePageFile(place, 0600, false, &fd, &temporary_, &made)
                  : CreateNewPage(place, source.readers_, &fd, &temporary_, &made);
  if (Failed(result)) return result;
  // Discard() removes the file, and closes the folder if it is the page's
  // own, from here on.
  folder_ = place.folder;
  owns_folder_ = place.owns_folder;
  place.owns_folder = false;
  target_ = place.name;
  handle_ = fd;
  owned_ = true;
  unnamed_ = temporary_.empty();
  replaces_ = exists;
  identity_ = IdentityOf(made);
  if (exists) {
    result = TakeOldPageRights(fd, made, place.found.info, acl, source.readers_);
    if (Failed(result)) Discard();
  }
  return result;
}

ConvertResult FileWriter::UseStandardOutput(const FileReader& source) {
  struct stat original, page;
  if (fstat(Fd(source.handle_), &original) != 0 || fstat(STDOUT_FILENO, &page) != 0) {
    return Failure(ConvertStatus::kDestinationOpenFailed, errno);
  }
  handle_ = STDOUT_FILENO;
  owned_ = false;
  if (S_ISREG(page.st_mode) && IdentityOf(page) == IdentityOf(original)) {
    return Failure(ConvertStatus::kSameFile, 0);
  }
  return Succeeded();
}

bool FileWriter::Write(const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t put = write(Fd(handle_), data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : EIO;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

ConvertResult FileWriter::Commit() {
  int error = 0;
  if (unnamed_) {
    error = CloseAndLink(Fd(handle_), Fd(folder_), target_);
  } else if (owned_ && close(Fd(handle_)) != 0) {
    error = errno;
  }
  handle_ = -1;
  owned_ = false;
  unnamed_ = false;
  ConvertResult result = WriteResult(error);
  if (!Failed(result) && !temporary_.empty()) {
    // A replaced page is renamed over; a new one never is.
    bool renamed = false;
    if (replaces_) {
      renamed = renameat(Fd(folder_), temporary_.c_str(), Fd(folder_), target_.c_str()) == 0;
      if (!renamed) result = WriteResult(errno);
    } else {
      result = PlaceNewPage(Fd(folder_), temporary_, target_, &renamed);
    }
    if (renamed) {
      ClearPendingPage();
      temporary_.clear();
    }
  }
  Discard();  // a temporary file still there, and the folder
  return result;
}

void FileWriter::Discard() {
  int fd = owned_ ? Fd(handle_) : -1;
  RemovePageFile(Fd(folder_), &fd, &temporary_);
  handle_ = -1;
  owned_ = false;
  unnamed_ = false;
  if (owns_folder_) close(Fd(folder_));
  folder_ = -1;
  owns_folder_ = false;
}

PageFolder::~PageFolder() {
  if (open_) CloseFolder(handle_);
}

ConvertResult PageFolder::Open(const std::string& path) {
  Place place(AT_FDCWD);
  size_t named = 0;
  if (int error = WalkFolders(path, &place, &named)) {
    if (error == kLinkRefused) return FolderLinkRefused(named);
    if (error == ENOENT) return Failure(ConvertStatus::kFolderMissing, error);
    if (error == ENOTDIR) return Failure(ConvertStatus::kNotAFolder, error);
    return Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  // Every page is made in it as a new file first.
  if (faccessat(place.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    return Failure(refused ? ConvertStatus::kFolderNotWritable
                           : ConvertStatus::kDestinationOpenFailed,
                   error);
  }
  handle_ = place.ReleaseFolder();
  open_ = true;
  return Succeeded();
}

SourceFolder::~SourceFolder() {
  if (open_) CloseFolder(handle_);
}

ConvertResult SourceFolder::Reach(const std::string& part) {
  if (open_ && part_ == part) return Succeeded();
  if (open_) CloseFolder(handle_);
  open_ = false;
  Place place(AT_FDCWD);
  size_t named = 0;
  if (int error = WalkFolders(part, &place, &named)) {
    return error == kLinkRefused ? FolderLinkRefused(named)
                                 : Failure(ConvertStatus::kSourceOpenFailed, error);
  }
  handle_ = place.ReleaseFolder();
  part_ = part;
  open_ = true;
  return Succeeded();
}

void PageFolder::Hold(intptr_t handle) {
  if (open_) CloseFolder(handle_);
  handle_ = handle;
  open_ = true;
}

void SourceFolder::Hold(std::string part, intptr_t handle) {
  if (open_) CloseFolder(handle_);
  handle_ = handle;
  part_ = std::move(part);
  open_ = true;
}

void RemoveTemporaryPage() {
  if (const char* name = PendingPage()) unlinkat(Fd(PendingFolder()), name, 0);
}

std::string SystemErrorText(int system_error) {
  return std::strerror(system_error);
}

}  // namespace kestrova
