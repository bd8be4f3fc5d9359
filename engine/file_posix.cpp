#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "engine/file.h"

namespace kestrova {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "dir/" of "dir/name", "" of "name".
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

// "name" of "dir/name".
std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The file path finally names, its symbolic links followed as far as they
// lead: a dangling link names the file that writing through it creates.
int FinalTarget(std::string path, std::string* target) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = path;
      return 0;
    }
    char link[PATH_MAX];
    ssize_t size = readlink(path.c_str(), link, sizeof link);
    if (size < 0) return errno;
    if (static_cast<size_t>(size) == sizeof link) return ENAMETOOLONG;
    std::string next(link, static_cast<size_t>(size));
    path = next[0] == '/' ? next : FolderOf(path) + next;
  }
  return ELOOP;
}

// Whether the existing page may be replaced, found before anything is
// written: 0, or the system error, with *status naming the cause where one
// is known. A page without any write permission is read-only for every
// user, root included; one this user may not write is not replaced either;
// in a sticky folder only the page's owner, the folder's owner and root may
// rename over it.
int CheckReplaceable(const std::string& path, const std::string& folder,
                     const struct stat& page, ConvertStatus* status) {
  if ((page.st_mode & 0222) == 0) {
    *status = ConvertStatus::kPageReadOnly;
    return EACCES;
  }
  int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) return errno;
  close(probe);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return errno;
  uid_t user = geteuid();
  if ((info.st_mode & S_ISVTX) != 0 && user != 0 && page.st_uid != user &&
      info.st_uid != user) {
    *status = ConvertStatus::kPageNotReplaceable;
    return EPERM;
  }
  return 0;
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

// Creates a file of a name of its own in folder (see CreatePending).
// 0, or the system error: EEXIST when every name tried was taken.
int CreateTemporary(int folder, mode_t mode, int* fd, std::string* name) {
  static unsigned counter = 0;
  const std::string prefix = ".kestrova-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(++counter) + ".tmp";
    int error = CreatePending(folder, candidate, mode, fd);
    if (error == 0) {
      *name = candidate;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Whether a failed fchown only says that this user may not give those ids
// (EPERM), or that they have no meaning here (EINVAL: ids outside the user
// namespace's range), so that the file stays the user's, as any file it
// makes.
bool IdsNotGiven(int error) { return error == EPERM || error == EINVAL; }

// Gives the temporary file the old page's owner and group as far as this
// user may (root: both; others: a group they belong to), then the old
// page's permission bits. 0, or the system error.
int TakeOldPageRights(int fd, const struct stat& page) {
  if (fchown(fd, page.st_uid, page.st_gid) != 0) {
    if (!IdsNotGiven(errno)) return errno;
    if (fchown(fd, static_cast<uid_t>(-1), page.st_gid) != 0 && !IdsNotGiven(errno)) {
      return errno;
    }
  }
  if (fchmod(fd, page.st_mode & 0777) != 0) return errno;
  return 0;
}

}  // namespace

FileReader::~FileReader() { Close(); }

int FileReader::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return error;
  }
  handle_ = fd;
  owned_ = true;
  return 0;
}

void FileReader::UseStandardInput() {
  handle_ = STDIN_FILENO;
  owned_ = false;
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
}

FileWriter::~FileWriter() { Discard(); }

int FileWriter::Open(const std::string& path, const FileReader& source,
                     bool* same_file) {
  *same_file = false;
  open_status_ = ConvertStatus::kDestinationOpenFailed;
  struct stat original, page;
  if (fstat(Fd(source.handle_), &original) != 0) return errno;
  bool exists = stat(path.c_str(), &page) == 0;
  if (!exists && errno != ENOENT) return errno;  // identity unknown
  if (exists && SameFile(page, original)) {
    *same_file = true;
    return 0;
  }
  if (exists && !S_ISREG(page.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    handle_ = fd;
    owned_ = true;
    return 0;
  }
  std::string target;
  if (int error = FinalTarget(path, &target)) return error;
  const std::string folder_path = FolderOf(target).empty() ? "." : FolderOf(target);
  if (exists) {
    if (int error = CheckReplaceable(path, folder_path, page, &open_status_)) {
      return error;
    }
  }
  int folder = open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  folder_ = folder;  // Discard() closes it from here on
  target_ = NameOf(target);
  // An existing page's file is private until it has the page's owner and
  // permissions; a new one gets those of any new file (0666 less the umask)
  // from the start.
  int fd = -1;
  int error = CreateTemporary(folder, exists ? 0600 : 0666, &fd, &temporary_);
  if (error == EACCES) open_status_ = ConvertStatus::kFolderNotWritable;
  if (error == EEXIST) open_status_ = ConvertStatus::kNoTemporaryName;
  if (error == 0) {
    handle_ = fd;
    owned_ = true;
    if (exists) error = TakeOldPageRights(fd, page);
  }
  if (error != 0) Discard();
  return error;
}

int FileWriter::UseStandardOutput(const FileReader& source, bool* same_file) {
  struct stat original, page;
  if (fstat(Fd(source.handle_), &original) != 0 ||
      fstat(STDOUT_FILENO, &page) != 0) {
    return errno;
  }
  *same_file = S_ISREG(page.st_mode) && SameFile(page, original);
  handle_ = STDOUT_FILENO;
  owned_ = false;
  return 0;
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

int FileWriter::Commit() {
  int error = 0;
  if (owned_ && close(Fd(handle_)) != 0) error = errno;
  handle_ = -1;
  owned_ = false;
  if (error == 0 && !temporary_.empty()) {
    if (renameat(Fd(folder_), temporary_.c_str(), Fd(folder_), target_.c_str()) != 0) {
      error = errno;
    } else {
      ClearPendingPage();
      temporary_.clear();
    }
  }
  Discard();  // a temporary file still there, and the folder
  return error;
}

void FileWriter::Discard() {
  if (owned_) close(Fd(handle_));
  handle_ = -1;
  owned_ = false;
  if (!temporary_.empty()) {
    unlinkat(Fd(folder_), temporary_.c_str(), 0);
    ClearPendingPage();
    temporary_.clear();
  }
  if (folder_ >= 0) close(Fd(folder_));
  folder_ = -1;
}

void RemoveTemporaryPage() {
  if (const char* name = PendingPage()) unlinkat(Fd(PendingFolder()), name, 0);
}

std::string SystemErrorText(int system_error) {
  return std::strerror(system_error);
}

}  // namespace kestrova
