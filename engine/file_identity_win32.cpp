/*
 * Tells a file by its volume's serial number and its index there, both read from an open handle; a
 * path is first opened to get one.
 */
#include <windows.h>

#include "engine/file_identity.h"

namespace kestrova {

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  // Widened to 64 bits before the shift, which would be undefined on 32: high 1 and low 2 give
  // 0x100000002.
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool ReadFileIdentity(const std::string& path, FileIdentity* identity) {
  // With no FILE_FLAG_BACKUP_SEMANTICS, a path that names a folder fails here.
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  int error = ReadHandleIdentity(reinterpret_cast<intptr_t>(file), identity);
  CloseHandle(file);
  return error == 0;
}

int ReadHandleIdentity(intptr_t handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info)) {
    return static_cast<int>(GetLastError());
  }
  *identity = IdentityOf(info);
  return 0;
}

}  // namespace kestrova
