// What makes a file itself, whatever name reaches it: for telling that a
// page is its own source, and which pages a run has written. A plain value
// here, so that the engine's face (engine.h) brings no system header into
// its includers; POSIX and Windows versions in file_identity_posix.cpp and
// file_identity_win32.cpp.
#ifndef KESTROVA_ENGINE_FILE_IDENTITY_H_
#define KESTROVA_ENGINE_FILE_IDENTITY_H_

#include <cstdint>
#include <string>
#include <tuple>

// What the system tells of a file, declared only: the files that read it
// include the system's headers themselves.
#ifdef _WIN32
struct _BY_HANDLE_FILE_INFORMATION;
#else
struct stat;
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

// The identity in what the system tells of a file.
#ifdef _WIN32
// The identity of the file an open handle is open on (on POSIX the file
// layer reads it from the fstat it makes anyway). 0, or the system error.
int ReadHandleIdentity(intptr_t handle, FileIdentity* identity);
FileIdentity IdentityOf(const _BY_HANDLE_FILE_INFORMATION& info);
#else
FileIdentity IdentityOf(const struct stat& info);
#endif

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_FILE_IDENTITY_H_
