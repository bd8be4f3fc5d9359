// Names held as a run holds its FILEs: each a C string that outlives the
// FileNames that view them.
#ifndef KESTROVA_TESTS_CLI_HELD_NAMES_H_
#define KESTROVA_TESTS_CLI_HELD_NAMES_H_

#include <string>
#include <utility>
#include <vector>

#include "cli/file_names.h"

namespace kestrova {

class HeldNames {
 public:
  explicit HeldNames(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& name : names_) strings_.push_back(name.c_str());
  }
  HeldNames(const HeldNames&) = delete;
  HeldNames& operator=(const HeldNames&) = delete;

  FileNames view() const { return FileNames(strings_.data(), strings_.size()); }

 private:
  const std::vector<std::string> names_;
  std::vector<const char*> strings_;
};

}  // namespace kestrova

#endif  // KESTROVA_TESTS_CLI_HELD_NAMES_H_
