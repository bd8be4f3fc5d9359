// The pages written in this run, so that a second source whose page is one
// of them (notes.txt and notes.md both make notes.html) is refused instead
// of silently replacing the first one's page.
#ifndef KESTROVA_CLI_WRITTEN_PAGES_H_
#define KESTROVA_CLI_WRITTEN_PAGES_H_

#include <string>
#include <vector>

#include "cli/platform.h"

namespace kestrova {

// Pages are known as the files they are (platform.h's FileIdentity), so
// that the same path, a symbolic link to the page and another case of its
// name where case is ignored all find it.
class WrittenPages {
 public:
  // sources: the run's FILEs, which outlive this; pages are recorded by
  // the index of their source, so that a run of many files keeps little.
  explicit WrittenPages(const std::vector<std::string>& sources);

  // The source whose page, written earlier in this run, is the file page;
  // null when there is none.
  const std::string* SourceOf(const FileIdentity& page) const;

  // Records that the page of sources[source] has been written as page.
  void Record(size_t source, const FileIdentity& page);

 private:
  struct Written {
    FileIdentity page;
    size_t source;
  };

  const std::vector<std::string>& sources_;
  // Sorted by page up to sorted_; the newest after it, looked through one
  // by one until there are enough of them to sort in.
  std::vector<Written> pages_;
  size_t sorted_ = 0;
};

}  // namespace kestrova

#endif  // KESTROVA_CLI_WRITTEN_PAGES_H_
