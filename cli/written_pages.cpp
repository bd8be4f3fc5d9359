#include "cli/written_pages.h"

#include <algorithm>
#include <utility>

#include "engine/paths.h"

namespace kestrova {
namespace {

// How many recorded pages wait unsorted: few enough that looking through
// them costs less than the lookup that found the page.
constexpr size_t kUnsortedPages = 64;

}  // namespace

WrittenPages::WrittenPages(const std::vector<std::string>& sources, std::string folder,
                           IdentityReader read_identity)
    : sources_(sources), folder_(std::move(folder)), read_identity_(std::move(read_identity)) {
  pages_.reserve(sources.size());
}

size_t WrittenPages::Find(const FileIdentity& page) const {
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto found = std::lower_bound(pages_.begin(), sorted_end, page,
                                [](const Written& w, const FileIdentity& p) { return w.page < p; });
  if (found == sorted_end || found->page != page) {
    found = std::find_if(sorted_end, pages_.end(), [&](const Written& w) { return w.page == page; });
  }
  return static_cast<size_t>(found - pages_.begin());
}

const std::string* WrittenPages::SourceOf(const FileIdentity& page) const {
  const size_t found = Find(page);
  if (found == pages_.size()) return nullptr;
  const size_t index = pages_[found].source;
  const std::string* source = nullptr;
  // Where that source's page is: the path fitted when it was written.
  std::string path;
  if (index < sources_.size()) {
    source = &sources_[index];
    if (!PageDestination(*source, folder_, &path)) return nullptr;
  } else {
    source = &walked_[index - sources_.size()].source;
    path = walked_[index - sources_.size()].page_path;
  }
  FileIdentity now;
  if (!read_identity_(path, &now) || now != page) return nullptr;
  return source;
}

void WrittenPages::Record(size_t source, const FileIdentity& page) { Add(source, page); }

void WrittenPages::Record(std::string source, std::string page_path, const FileIdentity& page) {
  walked_.push_back({std::move(source), std::move(page_path)});
  Add(sources_.size() + walked_.size() - 1, page);
}

void WrittenPages::Add(size_t source, const FileIdentity& page) {
  // A file that has this identity now is this page, so an earlier page
  // with it is gone.
  const size_t found = Find(page);
  if (found != pages_.size()) {
    pages_[found].source = source;
    return;
  }
  pages_.push_back({page, source});
  if (pages_.size() - sorted_ < kUnsortedPages) return;
  auto by_page = [](const Written& a, const Written& b) { return a.page < b.page; };
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // The merge's buffer holds the shorter part: the newest pages only.
  std::sort(sorted_end, pages_.end(), by_page);
  std::inplace_merge(pages_.begin(), sorted_end, pages_.end(), by_page);
  sorted_ = pages_.size();
}

}  // namespace kestrova
