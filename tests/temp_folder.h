// A test fixture with a folder of its own under /tmp (or the parent
// folder given, for a test that needs another file system), removed with
// everything in it when the test ends.
#ifndef KESTROVA_TESTS_TEMP_FOLDER_H_
#define KESTROVA_TESTS_TEMP_FOLDER_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kestrova {

class TempFolderTest : public testing::Test {
 protected:
  explicit TempFolderTest(const std::string& parent = "/tmp") {
    std::string pattern = parent + "/kestrova-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolderTest() override { std::filesystem::remove_all(path_); }

  const std::filesystem::path& folder() const { return path_; }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrova

#endif  // KESTROVA_TESTS_TEMP_FOLDER_H_
