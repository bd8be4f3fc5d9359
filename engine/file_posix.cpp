#include <fcntl.h>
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

// Creates a file of a name of its own in folder ("" or ending in "/") and
// makes it the pending page. 0, or the system error.
int CreateTemporary(const std::string& folder, int* fd, std::string* path) {
  static unsigned counter = 0;
  const std::string prefix = folder + ".kestrova-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = prefix + std::to_string(++counter) + ".tmp";
    if (!SetPendingPage(*path)) return ENAMETOOLONG;
    *fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (*fd >= 0) return 0;
    int error = errno;
    ClearPendingPage();
    if (error != EEXIST) return error;
  }
  return EEXIST;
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
  if (exists) {
    // A page that may not be written is not replaced either.
    int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return errno;
    close(probe);
  }
  std::string target;
  if (int error = FinalTarget(path, &target)) return error;
  // An existing page keeps its permissions; a new one gets those of any
  // new file (0666 less the umask).
  int fd = -1;
  std::string temporary;
  if (int error = CreateTemporary(FolderOf(target), &fd, &temporary)) return error;
  if (exists && fchmod(fd, page.st_mode & 0777) != 0) {
    int error = errno;
    close(fd);
    unlink(temporary.c_str());
    ClearPendingPage();
    return error;
  }
  handle_ = fd;
  owned_ = true;
  temporary_ = temporary;
  target_ = target;
  return 0;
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
  if (temporary_.empty()) return error;
  if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) unlink(temporary_.c_str());
  ClearPendingPage();
  temporary_.clear();
  return error;
}

void FileWriter::Discard() {
  if (owned_) close(Fd(handle_));
  handle_ = -1;
  owned_ = false;
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  ClearPendingPage();
  temporary_.clear();
}

void RemoveTemporaryPage() {
  if (const char* path = PendingPage()) unlink(path);
}

std::string SystemErrorText(int system_error) {
  return std::strerror(system_error);
}

}  // namespace kestrova
