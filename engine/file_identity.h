// What makes a file itself, whatever name reaches it: for telling that a
// page is its own source, and which pages a run has written. POSIX and
// Windows versions in file_identity_posix.cpp and file_identity_win32.cpp.
#ifndef KESTROVA_ENGINE_FILE_IDENTITY_H_
#define KESTROVA_ENGINE_FILE_IDENTITY_H_

#include <cstdint>
#include <string>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kestrova {

// Device and inode numbers, or a volume's serial number and the file's
// index on it.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
  bool operator<(const FileIdentity& other) const {
    return std::tie(volume, file) < std::tie(other.volume, other.file);
  }
};

// The identity of the file path names, through symbolic links; false when
// it cannot be read (no such file, no rights). On Windows it is read
// through a handle that asks for no data, so that a file another program
// holds open without sharing still tells who it is.
bool ReadFileIdentity(const std::string& path, FileIdentity* identity);

// The identity of the file an open handle (a descriptor on POSIX) is open
// on. 0, or the system error.
int ReadHandleIdentity(intptr_t handle, FileIdentity* identity);

// The identity in what the system tells of a file.
#ifdef _WIN32
inline FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
#else
inline FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}
#endif

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_FILE_IDENTITY_H_
