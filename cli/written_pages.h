// The pages written in this run, so that a second source whose page is one
// of them (notes.txt and notes.md both make notes.html) is refused instead
// of silently replacing the first one's page.
#ifndef KESTROVA_CLI_WRITTEN_PAGES_H_
#define KESTROVA_CLI_WRITTEN_PAGES_H_

#include <string>
#include <vector>

#include "cli/platform.h"

namespace kestrova {

class WrittenPages {
 public:
  // sources: the run's FILEs, which outlive this; pages are recorded by
  // the index of their source, so that a run of many files keeps little.
  explicit WrittenPages(const std::vector<std::string>& sources);

  // The source whose page, written earlier in this run, is the file page
  // names: by the same path, through a symbolic link, or by another case
  // of its name where case is ignored. Null when there is none (no page
  // there yet is never one of them).
  const std::string* SourceOf(const std::string& page) const;

  // Records that the page of sources[source] has been written at page.
  void Record(size_t source, const std::string& page);

 private:
  struct Written {
    FileIdentity identity;
    size_t source;
  };

  const std::vector<std::string>& sources_;
  // Sorted by identity up to sorted_; the newest after it, looked through
  // one by one until there are enough of them to sort in.
  std::vector<Written> pages_;
  size_t sorted_ = 0;
};

}  // namespace kestrova

#endif  // KESTROVA_CLI_WRITTEN_PAGES_H_
