#include <sys/stat.h>

#include "cli/platform.h"

namespace kestrova {

// A name is bytes, and argv holds them as they are.
bool ReadArguments(int argc, char** argv, std::vector<std::string>* arguments,
                   std::vector<bool>* unusable) {
  arguments->assign(argv + 1, argv + argc);
  unusable->assign(arguments->size(), false);
  return true;
}

// The shell has expanded every pattern before the program starts.
bool IsWildcardPattern(const std::string&) { return false; }

void ExpandWildcards(std::vector<std::string>*, std::vector<std::string>*) {}

bool IsHelpRequest(const std::string&) { return false; }

bool ReadFileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  identity->volume = static_cast<uint64_t>(info.st_dev);
  identity->file = static_cast<uint64_t>(info.st_ino);
  return true;
}

// A file another process has open can always be replaced by a rename.
bool IsFileInUse(int) { return false; }

}  // namespace kestrova
