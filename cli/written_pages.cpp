#include "cli/written_pages.h"

#include <algorithm>

namespace kestrova {
namespace {

// How many recorded pages wait unsorted: few enough that looking through
// them costs less than the stat before it.
constexpr size_t kUnsortedPages = 64;

}  // namespace

WrittenPages::WrittenPages(const std::vector<std::string>& sources) : sources_(sources) {
  pages_.reserve(sources.size());
}

const std::string* WrittenPages::SourceOf(const std::string& page) const {
  FileIdentity identity;
  if (!ReadFileIdentity(page, &identity)) return nullptr;  // not there yet
  auto by_identity = [](const Written& written, const FileIdentity& wanted) {
    return written.identity < wanted;
  };
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto found = std::lower_bound(pages_.begin(), sorted_end, identity, by_identity);
  if (found == sorted_end || identity < found->identity) {
    found = std::find_if(sorted_end, pages_.end(), [&](const Written& written) {
      return !(written.identity < identity) && !(identity < written.identity);
    });
    if (found == pages_.end()) return nullptr;
  }
  return &sources_[found->source];
}

void WrittenPages::Record(size_t source, const std::string& page) {
  // A page that cannot be identified now was removed at once by someone
  // else: nothing of this run is there to keep.
  FileIdentity identity;
  if (!ReadFileIdentity(page, &identity)) return;
  pages_.push_back({identity, source});
  if (pages_.size() - sorted_ < kUnsortedPages) return;
  auto by_identity = [](const Written& a, const Written& b) { return a.identity < b.identity; };
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // The merge's buffer holds the shorter part: the newest pages only.
  std::sort(sorted_end, pages_.end(), by_identity);
  std::inplace_merge(pages_.begin(), sorted_end, pages_.end(), by_identity);
  sorted_ = pages_.size();
}

}  // namespace kestrova
