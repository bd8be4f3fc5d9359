#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/file.h"

namespace kestrova {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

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

FileWriter::~FileWriter() { Close(); }

int FileWriter::Open(const std::string& path, const FileReader& source,
                     bool* same_file) {
  *same_file = false;
  // Not truncated on open: it may turn out to be the source itself.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat page, original;
  if (fstat(fd, &page) != 0 || fstat(Fd(source.handle_), &original) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  if (page.st_dev == original.st_dev && page.st_ino == original.st_ino) {
    close(fd);
    *same_file = true;
    return 0;
  }
  regular_ = S_ISREG(page.st_mode);
  if (regular_ && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  handle_ = fd;
  owned_ = true;
  return 0;
}

void FileWriter::UseStandardOutput() {
  handle_ = STDOUT_FILENO;
  owned_ = false;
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

int FileWriter::Close() {
  int error = 0;
  if (owned_ && close(Fd(handle_)) != 0) error = errno;
  handle_ = -1;
  owned_ = false;
  return error;
}

int RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

std::string SystemErrorText(int system_error) {
  return std::strerror(system_error);
}

}  // namespace kestrova
