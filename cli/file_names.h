// The FILE operands of a run, as the run holds them: a view of C strings
// that live as long as the program. Where nothing expands them (POSIX)
// they are argv's own, so that a run of many files keeps no copy of their
// names.
#ifndef KESTROVA_CLI_FILE_NAMES_H_
#define KESTROVA_CLI_FILE_NAMES_H_

#include <cstddef>
#include <string_view>

namespace kestrova {

class FileNames {
 public:
  FileNames() = default;
  // The count names from names on, which outlive this and every copy.
  FileNames(const char* const* names, size_t count) : names_(names), count_(count) {}

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // A view of a C string: its data() is that string, ended by a NUL.
  std::string_view operator[](size_t index) const { return names_[index]; }

  // How many of the names are name.
  size_t Count(std::string_view name) const {
    size_t count = 0;
    for (size_t i = 0; i < count_; ++i) count += name == names_[i] ? 1 : 0;
    return count;
  }

 private:
  const char* const* names_ = nullptr;
  size_t count_ = 0;
};

}  // namespace kestrova

#endif  // KESTROVA_CLI_FILE_NAMES_H_
