// The temporary files pages are written to, and their names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/file.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Names of a fixed sequence, "fixed001", "fixed002" and so on, so that a
// test knows which names the function will try.
TemporaryNameSource FixedNames() {
  auto count = std::make_shared<int>(0);
  return [count](std::string* part) {
    std::string number = std::to_string(++*count);
    *part = "fixed" + std::string(3 - number.size(), '0') + number;
    return 0;
  };
}

std::string TemporaryName(int number) {
  std::string part;
  TemporaryNameSource names = FixedNames();
  for (int n = 0; n < number; ++n) names(&part);
  return ".kestrova-" + part + ".tmp";
}

class TemporaryFileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    folder_fd_ = open(folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_fd_, 0);
  }
  void TearDown() override {
    ClearPendingPage();
    close(folder_fd_);
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  int folder_fd_ = -1;
};

// Each random part is twelve letters and digits; none repeats, and every
// one of the 62 characters turns up, so none is left out of the alphabet.
TEST(RandomNamePart, IsTwelveLettersOrDigitsUnlikeAnyOther) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::string> parts;
  std::set<char> seen;
  for (int n = 0; n < 1000; ++n) {
    std::string part;
    ASSERT_EQ(RandomNamePart(&part), 0);
    ASSERT_EQ(part.size(), kTemporaryNameLength) << part;
    for (char c : part) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << part;
      seen.insert(c);
    }
    parts.insert(part);
  }
  EXPECT_EQ(parts.size(), 1000u);
  EXPECT_EQ(seen.size(), alphabet.size());
}

// A name already taken, by a file or by a symbolic link to another file,
// is passed over: the link is never written through, and the file made is
// the next name's, the pending page, with the mode asked for. When every
// name tried is taken, nothing is made.
TEST_F(TemporaryFileTest, ATakenNameIsPassedOverAndNeverWrittenThrough) {
  WriteFile("victim", "untouched");
  const struct {
    const char* name;
    int taken;  // names taken before the call, the first a link to victim
    int error;
  } cases[] = {
      {"one name taken", 1, 0},
      {"two names taken", 2, 0},
      {"every name taken", 100, EEXIST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Names()) {
      if (name != "victim") fs::remove(Path(name));
    }
    fs::create_symlink("victim", Path(TemporaryName(1)));
    for (int n = 2; n <= c.taken; ++n) WriteFile(TemporaryName(n), "planted");
    const std::set<std::string> planted = Names();
    const mode_t mask = umask(022);
    int fd = -1;
    std::string made;
    int error = CreateTemporaryFile(folder_fd_, 0640, FixedNames(), &fd, &made);
    umask(mask);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ReadFile("victim"), "untouched");
    std::set<std::string> expected = planted;
    if (error == 0) {
      close(fd);
      EXPECT_EQ(made, TemporaryName(c.taken + 1));
      ASSERT_NE(PendingPage(), nullptr);
      EXPECT_EQ(PendingPage(), made);
      EXPECT_EQ(PendingFolder(), folder_fd_);
      struct stat info;
      ASSERT_EQ(lstat(Path(made).c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 07777, 0640u & ~022u) << std::oct << info.st_mode;
      expected.insert(made);
    } else {
      EXPECT_EQ(PendingPage(), nullptr);
    }
    EXPECT_EQ(Names(), expected);
    for (int n = 2; n <= c.taken; ++n) EXPECT_EQ(ReadFile(TemporaryName(n)), "planted");
  }
}

}  // namespace
}  // namespace kestrova
