#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/file_identity.h"
#include "tests/engine/reference_page.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Makes writes fail with EFBIG beyond limit bytes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    struct rlimit lower = old_limit_;
    lower.rlim_cur = limit;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_limit_;
  void (*old_handler_)(int);
};

class ConvertToPageTest : public TempFolderTest {
 protected:
  // Source and page relative to the test folder, or absolute.
  ConvertResult Convert(const std::string& source, const std::string& page) {
    DocumentOptions options;
    options.title = "memo.txt";
    auto in_folder = [&](const std::string& name) {
      return name[0] == '/' ? name : Path(name);
    };
    return ConvertToPage(in_folder(source), in_folder(page), options);
  }

  // Every name in the test folder and its subfolders, so that no stray
  // temporary file goes unseen.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder())) {
      names.insert(entry.path().lexically_relative(folder()).string());
    }
    return names;
  }

  static std::string PageOf(const std::string& text) {
    return ReferenceHeader("memo.txt") + text + kReferenceFooter;
  }
};

TEST_F(ConvertToPageTest, WritesThePageAndOverwritesAnOldOne) {
  WriteFile("memo.txt", "a<b\r\n");
  WriteFile("memo.html", std::string(10000, 'x'));
  ASSERT_EQ(Convert("memo.txt", "memo.html").status, ConvertStatus::kOk);
  EXPECT_EQ(ReadFile("memo.html"), PageOf("a&lt;b\r\n"));
  EXPECT_EQ(Names(), (std::set<std::string>{"memo.txt", "memo.html"}));
}

// A source of several read blocks comes out whole and in order, with what
// stands at the blocks' edges (an address, entities, a CR LF pair) as
// anywhere else; a Ctrl-Z in a later block ends the page there.
TEST_F(ConvertToPageTest, ASourceOfManyBlocksComesOutWholeAndInOrder) {
  const size_t block = kReadBlockSize;
  std::string text;
  for (size_t i = 0; text.size() < 3 * block + 5000; ++i) {
    text += "line " + std::to_string(i) + " \"a\" & <b>\r\n";
  }
  for (size_t edge : {block, 2 * block, 3 * block}) {
    text.replace(edge - 9, 18, "http:/x&y<\r\nz\"q ");
  }
  const struct {
    const char* name;
    std::string source;
    std::string body;
  } cases[] = {
      {"whole", text, text},
      {"ended by Ctrl-Z", text.substr(0, 2 * block + 77) + "\x1a" + text,
       text.substr(0, 2 * block + 77)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("memo.txt", c.source);
    ASSERT_EQ(Convert("memo.txt", "memo.html").status, ConvertStatus::kOk);
    EXPECT_TRUE(ReadFile("memo.html") == PageOf(ReferenceBody(c.body, true)));
  }
}

// A source that opens but cannot be read, and a page that cannot be
// written whole: an old page stays exactly as it was, no new one appears,
// and no temporary file is left.
TEST_F(ConvertToPageTest, AFailureLeavesTheOldPageAsItWas) {
  WriteFile("big.txt", std::string(1 << 20, '&'));
  for (bool old_page : {false, true}) {
    SCOPED_TRACE(old_page ? "old page" : "no page");
    if (old_page) WriteFile("memo.html", "the old page");
    ConvertResult read = Convert("/proc/self/mem", "memo.html");
    EXPECT_EQ(read.status, ConvertStatus::kReadFailed);
    EXPECT_EQ(read.system_error, EIO);
    ConvertResult write{};
    {
      FileSizeLimit limit(4096);
      write = Convert("big.txt", "memo.html");
    }
    EXPECT_EQ(write.status, ConvertStatus::kWriteFailed);
    EXPECT_EQ(write.system_error, EFBIG);
    std::set<std::string> expected = {"big.txt"};
    if (old_page) expected.insert("memo.html");
    EXPECT_EQ(Names(), expected);
    if (old_page) {
      EXPECT_EQ(ReadFile("memo.html"), "the old page");
    }
  }
}

// Through a symbolic link the page replaces the link's final target, in the
// target's folder; the link stays. A failure leaves both alone, and a
// dangling link gets its target made.
TEST_F(ConvertToPageTest, ThroughASymbolicLinkTheLinkStays) {
  fs::create_directory(Path("real"));
  WriteFile("real/page.html", "the old page");
  WriteFile("memo.txt", "new\n");
  WriteFile("big.txt", std::string(1 << 20, '&'));
  fs::create_symlink("real/page.html", Path("chain.html"));
  fs::create_symlink("chain.html", Path("link.html"));
  fs::create_symlink("real/made.html", Path("dangling.html"));
  const std::set<std::string> names = Names();

  {
    FileSizeLimit limit(4096);
    EXPECT_EQ(Convert("big.txt", "link.html").status, ConvertStatus::kWriteFailed);
  }
  EXPECT_EQ(ReadFile("real/page.html"), "the old page");
  EXPECT_EQ(Names(), names);

  ASSERT_EQ(Convert("memo.txt", "link.html").status, ConvertStatus::kOk);
  EXPECT_EQ(fs::read_symlink(Path("link.html")), "chain.html");
  EXPECT_EQ(fs::read_symlink(Path("chain.html")), "real/page.html");
  EXPECT_EQ(ReadFile("real/page.html"), PageOf("new\r\n"));
  ASSERT_EQ(Convert("memo.txt", "dangling.html").status, ConvertStatus::kOk);
  EXPECT_EQ(fs::read_symlink(Path("dangling.html")), "real/made.html");
  EXPECT_EQ(ReadFile("real/made.html"), PageOf("new\r\n"));
  std::set<std::string> with_made = names;
  with_made.insert("real/made.html");
  EXPECT_EQ(Names(), with_made);
}

// A replaced page keeps its permissions; a new one gets a new file's.
TEST_F(ConvertToPageTest, PermissionsAreThoseOfTheOldPageOrANewFile) {
  WriteFile("memo.txt", "x");
  WriteFile("kept.html", "old");
  fs::permissions(Path("kept.html"), fs::perms(0604));
  mode_t old_mask = umask(027);
  ConvertResult kept = Convert("memo.txt", "kept.html");
  ConvertResult made = Convert("memo.txt", "new.html");
  umask(old_mask);
  ASSERT_EQ(kept.status, ConvertStatus::kOk);
  ASSERT_EQ(made.status, ConvertStatus::kOk);
  EXPECT_EQ(fs::status(Path("kept.html")).permissions(), fs::perms(0604));
  EXPECT_EQ(fs::status(Path("new.html")).permissions(), fs::perms(0640));
}

TEST_F(ConvertToPageTest, UnopenableSourceCreatesNothing) {
  fs::create_directory(Path("folder.txt"));
  EXPECT_EQ(Convert("missing.txt", "missing.html").status,
            ConvertStatus::kSourceOpenFailed);
  EXPECT_EQ(Convert("folder.txt", "folder.html").status, ConvertStatus::kSourceIsFolder);
  EXPECT_EQ(Convert("folder.txt/", "folder.html").status, ConvertStatus::kSourceIsFolder);
  EXPECT_EQ(Convert("missing/", "missing.html").status, ConvertStatus::kSourceOpenFailed);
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

TEST_F(ConvertToPageTest, WriteFailureOnADeviceLeavesTheDevice) {
  WriteFile("memo.txt", "x");
  fs::create_symlink("/dev/full", Path("memo.html"));
  ConvertResult result = Convert("memo.txt", "memo.html");
  EXPECT_EQ(result.status, ConvertStatus::kWriteFailed);
  EXPECT_EQ(result.system_error, ENOSPC);
  EXPECT_TRUE(fs::exists("/dev/full"));
  EXPECT_EQ(fs::read_symlink(Path("memo.html")), "/dev/full");
}

// The result names the file the page now is, as a lookup of the page's
// path after the run finds it: a new page, a replaced one, and through a
// link the link's target.
TEST_F(ConvertToPageTest, TheResultIsTheFileThePageNowIs) {
  WriteFile("memo.txt", "x");
  WriteFile("old.html", "old");
  WriteFile("target.html", "old");
  fs::create_symlink("target.html", Path("link.html"));
  for (const char* page : {"new.html", "old.html", "link.html"}) {
    SCOPED_TRACE(page);
    ConvertResult result = Convert("memo.txt", page);
    ASSERT_EQ(result.status, ConvertStatus::kOk);
    FileIdentity now;
    ASSERT_TRUE(ReadFileIdentity(Path(page), &now));
    EXPECT_TRUE(result.page == now);
  }
}

// An existing page the caller keeps is refused before anything is written,
// asked about by the identity of the file at the page's place (through a
// link, its target's); a page not there yet is not asked about.
TEST_F(ConvertToPageTest, AKeptPageIsRefusedBeforeAnythingIsWritten) {
  WriteFile("memo.txt", "x");
  WriteFile("target.html", "old");
  fs::create_symlink("target.html", Path("link.html"));
  FileIdentity target;
  ASSERT_TRUE(ReadFileIdentity(Path("target.html"), &target));
  std::vector<FileIdentity> asked;
  const KeepPage keep_target = [&](const FileIdentity& page) {
    asked.push_back(page);
    return page == target;
  };
  DocumentOptions options;
  SourceFolder sources;
  const std::set<std::string> names = Names();
  for (const char* page : {"target.html", "link.html"}) {
    SCOPED_TRACE(page);
    asked.clear();
    ConvertResult result =
        ConvertToPage(Path("memo.txt"), Path(page), PageFolder(), sources, keep_target, options);
    EXPECT_EQ(result.status, ConvertStatus::kPageKept);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0] == target);
    EXPECT_EQ(ReadFile("target.html"), "old");
    EXPECT_EQ(Names(), names);
  }
  asked.clear();
  EXPECT_EQ(ConvertToPage(Path("memo.txt"), Path("new.html"), PageFolder(), sources, keep_target,
                          options)
                .status,
            ConvertStatus::kOk);
  EXPECT_TRUE(asked.empty());
}

// A folder for a run's pages is refused for what it is, before any page.
TEST_F(ConvertToPageTest, APageFolderIsOpenedOnlyWhenItIsAFolder) {
  WriteFile("notes", "a file");
  fs::create_directory(Path("out"));
  const struct {
    const char* path;
    ConvertStatus status;
  } cases[] = {
      {"out", ConvertStatus::kOk},
      {"missing", ConvertStatus::kFolderMissing},
      {"missing/below", ConvertStatus::kFolderMissing},
      {"notes", ConvertStatus::kNotAFolder},
  };
  for (const auto& c : cases) {
    PageFolder folder;
    EXPECT_EQ(folder.Open(Path(c.path)).status, c.status) << c.path;
    EXPECT_EQ(folder.is_open(), c.status == ConvertStatus::kOk) << c.path;
  }
}

// The pages of a run go into the folder opened for it, through its
// descriptor: once open, the folder is the one that was opened, whatever
// takes its path.
TEST_F(ConvertToPageTest, PagesGoIntoTheFolderOpenedForThem) {
  WriteFile("memo.txt", "x");
  fs::create_directory(Path("out"));
  PageFolder folder;
  ASSERT_EQ(folder.Open(Path("out")).status, ConvertStatus::kOk);
  fs::rename(Path("out"), Path("moved"));
  fs::create_directory(Path("out"));
  DocumentOptions options;
  options.title = "memo.txt";
  SourceFolder sources;
  ConvertResult result =
      ConvertToPage(Path("memo.txt"), Path("out/memo.html"), folder, sources, nullptr, options);
  ASSERT_EQ(result.status, ConvertStatus::kOk);
  EXPECT_EQ(ReadFile("moved/memo.html"), PageOf("x"));
  EXPECT_TRUE(fs::is_empty(Path("out")));
}

// Sources one after another with the same folder part share one walk of
// it: the folder found for the first is the one the next is found in, and
// its page made in, whatever takes the path meanwhile; a source with
// another folder part ends it, and the path is walked again after.
TEST_F(ConvertToPageTest, SourcesInOneFolderShareOneWalkOfIt) {
  fs::create_directory(Path("notes"));
  fs::create_directory(Path("other"));
  WriteFile("notes/a.txt", "a");
  WriteFile("notes/b.txt", "walked");
  WriteFile("other/c.txt", "c");
  const std::string notes = Path("notes") + "/";
  DocumentOptions options;
  options.title = "memo.txt";
  SourceFolder sources;
  const auto convert = [&](const std::string& source) {
    const std::string page = source.substr(0, source.size() - 3) + "html";
    return ConvertToPage(source, page, PageFolder(), sources, nullptr, options).status;
  };
  ASSERT_EQ(convert(notes + "a.txt"), ConvertStatus::kOk);
  fs::rename(Path("notes"), Path("walked"));
  fs::create_directory(Path("notes"));
  WriteFile("notes/b.txt", "the path's");
  ASSERT_EQ(convert(notes + "b.txt"), ConvertStatus::kOk);
  EXPECT_EQ(ReadFile("walked/b.html"), PageOf("walked"));
  EXPECT_FALSE(fs::exists(Path("notes/b.html")));

  ASSERT_EQ(convert(Path("other") + "/c.txt"), ConvertStatus::kOk);
  ASSERT_EQ(convert(notes + "b.txt"), ConvertStatus::kOk);
  EXPECT_EQ(ReadFile("notes/b.html"), PageOf("the path's"));
}

}  // namespace
}  // namespace kestrova
