// The pages written in this run, so that a second source whose page is one
// of them (notes.txt and notes.md both make notes.html) is refused instead
// of silently replacing the first one's page.
#ifndef KESTROVA_CLI_WRITTEN_PAGES_H_
#define KESTROVA_CLI_WRITTEN_PAGES_H_

#include <map>
#include <string>

#include "cli/platform.h"

namespace kestrova {

class WrittenPages {
 public:
  // The source whose page, written earlier in this run, page names: by the
  // same path, or as the same file (a symbolic link to it, another case of
  // its name where case is ignored). Null when there is none.
  const std::string* SourceOf(const std::string& page) const;

  // Records that source's page has been written at page.
  void Record(const std::string& source, const std::string& page);

 private:
  std::map<std::string, std::string> source_by_path_;
  std::map<FileIdentity, std::string> source_by_identity_;
};

}  // namespace kestrova

#endif  // KESTROVA_CLI_WRITTEN_PAGES_H_
