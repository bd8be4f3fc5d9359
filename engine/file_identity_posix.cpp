/*
 * Takes a file's device and inode numbers from stat, which follows symbolic links, so that two
 * names of one file compare equal.
 */
#include <sys/stat.h>

#include "engine/file_identity.h"

namespace kestrova {

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool ReadFileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat info;
  // On failure *identity keeps its old value.
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = IdentityOf(info);
  return true;
}

}  // namespace kestrova
