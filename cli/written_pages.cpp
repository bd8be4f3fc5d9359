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

WrittenPages::WrittenPages(FileNames sources, std::string folder, IdentityReader read_identity)
    : sources_(sources), folder_(std::move(folder)), read_identity_(std::move(read_identity)) {
  pages_.reserve(sources.size());
}

size_t WrittenPages::VolumeOf(const FileIdentity& page) const {
  return static_cast<size_t>(std::find(volumes_.begin(), volumes_.end(), page.volume) -
                             volumes_.begin());
}

size_t WrittenPages::Find(std::pair<uint32_t, uint64_t> key) const {
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto found = std::lower_bound(
      pages_.begin(), sorted_end, key,
      [](const Written& w, const std::pair<uint32_t, uint64_t>& k) { return w.Key() < k; });
  if (found == sorted_end || found->Key() != key) {
    found = std::find_if(sorted_end, pages_.end(),
                         [&](const Written& w) { return w.Key() == key; });
  }
  return static_cast<size_t>(found - pages_.begin());
}

std::optional<std::string_view> WrittenPages::SourceOf(const FileIdentity& page) const {
  const size_t volume = VolumeOf(page);
  if (volume == volumes_.size()) return std::nullopt;
  const size_t found = Find({static_cast<uint32_t>(volume), page.file});
  if (found == pages_.size()) return std::nullopt;
  const size_t index = pages_[found].source;
  std::string_view source;
  // Where that source's page is: the path fitted when it was written.
  std::string path;
  if (index < sources_.size()) {
    source = sources_[index];
    if (!PageDestination(source, folder_, &path)) return std::nullopt;
  } else {
    source = walked_[index - sources_.size()].source;
    path = walked_[index - sources_.size()].page_path;
  }
  FileIdentity now;
  if (!read_identity_(path, &now) || now != page) return std::nullopt;
  return source;
}

void WrittenPages::Record(size_t source, const FileIdentity& page) { Add(source, page); }

void WrittenPages::Record(std::string source, std::string page_path, const FileIdentity& page) {
  walked_.push_back({std::move(source), std::move(page_path)});
  Add(sources_.size() + walked_.size() - 1, page);
}

void WrittenPages::Add(size_t source, const FileIdentity& page) {
  const size_t volume = VolumeOf(page);
  if (volume == volumes_.size()) volumes_.push_back(page.volume);
  const Written written = {page.file, static_cast<uint32_t>(volume),
                           static_cast<uint32_t>(source)};
  // A file that has this identity now is this page, so an earlier page
  // with it is gone.
  const size_t found = Find(written.Key());
  if (found != pages_.size()) {
    pages_[found].source = written.source;
    return;
  }
  pages_.push_back(written);
  if (pages_.size() - sorted_ < kUnsortedPages) return;
  auto by_page = [](const Written& a, const Written& b) { return a.Key() < b.Key(); };
  auto sorted_end = pages_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // The merge's buffer holds the shorter part: the newest pages only.
  std::sort(sorted_end, pages_.end(), by_page);
  std::inplace_merge(pages_.begin(), sorted_end, pages_.end(), by_page);
  sorted_ = pages_.size();
}

}  // namespace kestrova
