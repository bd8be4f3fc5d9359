// The record of the pages a run has written, with identities in no order,
// as file systems hand them out, and a folder whose files the test sets.
#include "cli/written_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paths.h"
#include "tests/cli/held_names.h"

namespace kestrova {
namespace {

// The identities of the files at the pages' paths, as the test sets them.
class Folder {
 public:
  explicit Folder(std::string folder) : folder_(std::move(folder)) {}

  // The page of source is now the file identity.
  void Put(const std::string& source, const FileIdentity& identity) {
    files_[PageOf(source)] = identity;
  }

  void Remove(const std::string& source) { files_.erase(PageOf(source)); }

  // The file at path is now the file identity.
  void PutAt(const std::string& path, const FileIdentity& identity) { files_[path] = identity; }

  WrittenPages Record(const HeldNames& sources) const {
    return WrittenPages(sources.view(), folder_,
                        [this](const std::string& path, FileIdentity* identity) {
                          auto file = files_.find(path);
                          if (file == files_.end()) return false;
                          *identity = file->second;
                          return true;
                        });
  }

 private:
  std::string PageOf(const std::string& source) const {
    std::string page;
    EXPECT_TRUE(PageDestination(source, folder_, &page)) << source;
    return page;
  }

  const std::string folder_;
  std::map<std::string, FileIdentity> files_;
};

// Distinct identities out of order: page k gets file number (k / 3) * 7919
// mod 1009, on volume k mod 3, so that every file number is on three
// volumes and only the volume tells those pages apart.
FileIdentity PageOf(size_t k) { return {k % 3, ((k / 3) * 7919) % 1009}; }

TEST(WrittenPages, FindsEveryRecordedPageWhereverItWasRecorded) {
  std::vector<std::string> sources;
  for (size_t k = 0; k < 300; ++k) sources.push_back("source" + std::to_string(k));
  Folder folder("");
  const HeldNames held(sources);
  WrittenPages written = folder.Record(held);
  // Every step checks the pages so far, so each is found while it waits
  // unsorted, once it is sorted in, and after later batches.
  for (size_t k = 0; k < sources.size(); ++k) {
    EXPECT_FALSE(written.SourceOf(PageOf(k))) << k;
    folder.Put(sources[k], PageOf(k));
    written.Record(k, PageOf(k));
    for (size_t j = 0; j <= k; ++j) {
      const std::optional<std::string_view> source = written.SourceOf(PageOf(j));
      ASSERT_TRUE(source) << j << " after " << k;
      EXPECT_EQ(*source, sources[j]) << j << " after " << k;
    }
  }
  EXPECT_FALSE(written.SourceOf({3, PageOf(1).file}));  // another volume
}

// A recorded identity is a source's page only while that source's page path
// still names it: another program that replaces the page frees its
// identity, and the file system may give it to the next page. Each row
// writes the pages of the sources recorded, one after the other and each
// as the same identity, then sets the files now at the pages' paths and
// asks whose page that identity is.
TEST(WrittenPages, AnIdentityIsAPageOnlyWhileItsPathStillNamesIt) {
  const FileIdentity reused = {1, 7};
  const FileIdentity other = {1, 8};
  struct Now {
    size_t source;
    std::optional<FileIdentity> page;  // none: removed
  };
  const struct {
    const char* name;
    std::vector<std::string> sources;
    std::string folder;
    std::vector<size_t> recorded;
    std::vector<Now> now;
    std::optional<size_t> page_of;
  } rows[] = {
      {"still there", {"f1.txt", "f1.md"}, "", {0}, {{0, reused}}, 0},
      {"through -o", {"a/f1.txt", "b/f1.md"}, "out", {0}, {{0, reused}}, 0},
      {"replaced, its identity given to the next page",
       {"f1.txt", "f2.txt"}, "", {0}, {{0, other}, {1, reused}}, std::nullopt},
      {"removed", {"f1.txt", "f1.md"}, "", {0}, {{0, std::nullopt}}, std::nullopt},
      {"replaced, its identity given to this run's next page",
       {"f1.txt", "f2.txt", "f2.md"}, "", {0, 1}, {{0, other}, {1, reused}}, 1},
  };
  // With 70 other pages after each, the reused identity is also found once
  // sorted in.
  for (size_t others : {0, 70}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(others) + " others");
      std::vector<std::string> sources = row.sources;
      for (size_t k = 0; k < row.recorded.size() * others; ++k) {
        sources.push_back("other" + std::to_string(k));
      }
      Folder folder(row.folder);
      const HeldNames held(sources);
      WrittenPages written = folder.Record(held);
      size_t next_other = row.sources.size();
      for (size_t source : row.recorded) {
        folder.Put(sources[source], reused);
        written.Record(source, reused);
        for (size_t k = 0; k < others; ++k, ++next_other) {
          folder.Put(sources[next_other], {2, next_other});
          written.Record(next_other, {2, next_other});
        }
      }
      for (const Now& now : row.now) {
        if (now.page) {
          folder.Put(sources[now.source], *now.page);
        } else {
          folder.Remove(sources[now.source]);
        }
      }
      const std::optional<std::string_view> source = written.SourceOf(reused);
      if (row.page_of) {
        ASSERT_TRUE(source);
        EXPECT_EQ(*source, sources[*row.page_of]);
      } else {
        EXPECT_FALSE(source) << *source;
      }
    }
  }
}

// A walk's source is recorded with its page's path, which is where the
// record looks, beside the run's FILEs, before and after the newest are
// sorted in; a later source whose page has the same identity takes it.
TEST(WrittenPages, AWalksSourcesAreKnownByTheirOwnPagePaths) {
  std::vector<std::string> sources = {"a.txt"};
  const HeldNames held(sources);
  Folder folder("site");
  WrittenPages written = folder.Record(held);
  folder.Put("a.txt", {1, 1});
  written.Record(0, {1, 1});
  for (uint64_t k = 0; k < 70; ++k) {
    const std::string n = std::to_string(k);
    folder.PutAt("site/" + n + "/x.html", {2, k});
    written.Record("notes/" + n + "/x.md", "site/" + n + "/x.html", {2, k});
  }
  for (uint64_t k = 0; k < 70; ++k) {
    const std::optional<std::string_view> source = written.SourceOf({2, k});
    ASSERT_TRUE(source.has_value()) << k;
    EXPECT_EQ(*source, "notes/" + std::to_string(k) + "/x.md");
  }
  ASSERT_TRUE(written.SourceOf({1, 1}).has_value());
  EXPECT_EQ(*written.SourceOf({1, 1}), "a.txt");

  folder.PutAt("site/3/x.html", {2, 1000});  // replaced by another program
  EXPECT_FALSE(written.SourceOf({2, 3}).has_value());
  folder.PutAt("site/more/x.html", {2, 5});
  written.Record("notes/more/x.txt", "site/more/x.html", {2, 5});
  ASSERT_TRUE(written.SourceOf({2, 5}).has_value());
  EXPECT_EQ(*written.SourceOf({2, 5}), "notes/more/x.txt");
}

}  // namespace
}  // namespace kestrova
