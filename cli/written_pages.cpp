#include "cli/written_pages.h"

namespace kestrova {

const std::string* WrittenPages::SourceOf(const std::string& page) const {
  auto by_path = source_by_path_.find(page);
  if (by_path != source_by_path_.end()) return &by_path->second;
  FileIdentity identity;
  if (!ReadFileIdentity(page, &identity)) return nullptr;  // not there yet
  auto by_identity = source_by_identity_.find(identity);
  return by_identity != source_by_identity_.end() ? &by_identity->second : nullptr;
}

void WrittenPages::Record(const std::string& source, const std::string& page) {
  source_by_path_.emplace(page, source);
  // A page that cannot be identified now (removed at once by someone else)
  // is still known by its path.
  FileIdentity identity;
  if (ReadFileIdentity(page, &identity)) source_by_identity_.emplace(identity, source);
}

}  // namespace kestrova
