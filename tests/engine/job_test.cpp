#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "tests/engine/reference_page.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class ConvertToPageTest : public TempFolderTest {
 protected:
  ConvertResult Convert(const std::string& source, const std::string& page) {
    DocumentOptions options;
    options.title_markup = "memo.txt";
    return ConvertToPage(Path(source), Path(page), options);
  }
};

TEST_F(ConvertToPageTest, WritesThePageAndOverwritesAnOldOne) {
  WriteFile("memo.txt", "a<b\r\n");
  WriteFile("memo.html", std::string(10000, 'x'));
  ASSERT_EQ(Convert("memo.txt", "memo.html").status, ConvertStatus::kOk);
  EXPECT_EQ(ReadFile("memo.html"),
            ReferenceHeader("memo.txt") + "a&lt;b\r\n" + kReferenceFooter);
}

TEST_F(ConvertToPageTest, UnopenableSourceCreatesNothing) {
  fs::create_directory(Path("folder.txt"));
  EXPECT_EQ(Convert("missing.txt", "missing.html").status,
            ConvertStatus::kSourceOpenFailed);
  EXPECT_EQ(Convert("folder.txt", "folder.html").status,
            ConvertStatus::kSourceOpenFailed);
  EXPECT_FALSE(fs::exists(Path("missing.html")));
  EXPECT_FALSE(fs::exists(Path("folder.html")));
}

TEST_F(ConvertToPageTest, MissingDestinationFolderFails) {
  WriteFile("memo.txt", "x");
  ConvertResult result = Convert("memo.txt", "gone/memo.html");
  EXPECT_EQ(result.status, ConvertStatus::kDestinationOpenFailed);
  EXPECT_EQ(result.system_error, ENOENT);
  EXPECT_FALSE(fs::exists(Path("gone")));
}

TEST_F(ConvertToPageTest, NeverOverwritesItsSource) {
  const std::string text = "precious <text>\n";
  WriteFile("memo.html", text);
  fs::create_symlink(Path("memo.html"), Path("link.html"));
  fs::create_hard_link(Path("memo.html"), Path("hard.html"));
  for (const char* page : {"memo.html", "link.html", "hard.html", "./memo.html"}) {
    EXPECT_EQ(Convert("memo.html", page).status, ConvertStatus::kSameFile) << page;
    EXPECT_EQ(ReadFile("memo.html"), text) << page;
  }
}

TEST_F(ConvertToPageTest, WriteFailureRemovesTheIncompletePage) {
  WriteFile("memo.txt", std::string(1 << 20, '&'));
  // A file size limit makes the page's writes fail part way.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ConvertResult result = Convert("memo.txt", "memo.html");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result.status, ConvertStatus::kWriteFailed);
  EXPECT_EQ(result.system_error, EFBIG);
  EXPECT_FALSE(fs::exists(Path("memo.html")));
}

TEST_F(ConvertToPageTest, WriteFailureOnADeviceLeavesTheDevice) {
  WriteFile("memo.txt", "x");
  fs::create_symlink("/dev/full", Path("memo.html"));
  ConvertResult result = Convert("memo.txt", "memo.html");
  EXPECT_EQ(result.status, ConvertStatus::kWriteFailed);
  EXPECT_EQ(result.system_error, ENOSPC);
  EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
}  // namespace kestrova
