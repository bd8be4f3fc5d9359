// The pages written in this run, so that a second source whose page is one
// of them (notes.txt and notes.md both make notes.html) is refused instead
// of silently replacing the first one's page.
#ifndef KESTROVA_CLI_WRITTEN_PAGES_H_
#define KESTROVA_CLI_WRITTEN_PAGES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/file_names.h"
#include "engine/file_identity.h"

namespace kestrova {

// Pages are known as the files they are (engine/file_identity.h), so
// that the same path, a symbolic link to the page and another case of its
// name where case is ignored all find it. An identity is the page's only
// while the page is still there: once another program replaces it, the file
// system may give the freed identity to any new file, such as the next
// source's page.
class WrittenPages {
 public:
  // Reads the identity of the file a path names (as ReadFileIdentity).
  using IdentityReader = std::function<bool(const std::string& path, FileIdentity* identity)>;

  // sources: the run's FILEs; pages are recorded by the index of their
  // source, so that a run of many files keeps little (16 bytes a page).
  // folder: the run's page folder as PageDestination takes it (empty: each
  // page next to its source).
  WrittenPages(FileNames sources, std::string folder,
               IdentityReader read_identity = ReadFileIdentity);

  // The source whose page, written earlier in this run, the file page
  // still is: that source's page path names it now. None when there is
  // none.
  std::optional<std::string_view> SourceOf(const FileIdentity& page) const;

  // Records that the page of sources[source] has been written as page.
  void Record(size_t source, const FileIdentity& page);
  // Records that the page of source, a file found by a walk of a folder
  // (not one of sources), has been written at page_path as page.
  void Record(std::string source, std::string page_path, const FileIdentity& page);

 private:
  // A page's identity with its volume as its place in volumes_: a run
  // writes on few volumes. The index of a source fits in 32 bits: a command
  // line holds fewer than 2^31 arguments, and the 32-bit Windows program
  // could not hold 2^32 names.
  // source: an index in sources_, or past them in walked_.
  struct Written {
    uint64_t file;
    uint32_t volume;
    uint32_t source;

    // What pages_ is sorted by.
    std::pair<uint32_t, uint64_t> Key() const { return {volume, file}; }
  };
  struct Walked {
    std::string source;
    std::string page_path;
  };

  void Add(size_t source, const FileIdentity& page);

  // The place in volumes_ of page's volume; volumes_.size() when no page
  // recorded is on it.
  size_t VolumeOf(const FileIdentity& page) const;
  // The index in pages_ of the page recorded as key; pages_.size() when
  // there is none.
  size_t Find(std::pair<uint32_t, uint64_t> key) const;

  const FileNames sources_;
  const std::string folder_;
  const IdentityReader read_identity_;
  std::vector<uint64_t> volumes_;
  // Sorted by volume and file up to sorted_; the newest after it, looked
  // through one by one until there are enough of them to sort in. An
  // identity is recorded once: for its newest page.
  std::vector<Written> pages_;
  size_t sorted_ = 0;
  std::vector<Walked> walked_;
};

}  // namespace kestrova

#endif  // KESTROVA_CLI_WRITTEN_PAGES_H_
