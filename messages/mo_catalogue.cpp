#include "messages/mo_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kestrova {
namespace {

// The header's words: magic, revision, number of messages, and where the
// tables of the originals and of the translations begin. Each table has a
// length and an offset (two words) for each message; each string ends in a
// NUL byte that its length leaves out.
constexpr uint32_t kMagic = 0x950412de;
constexpr uint64_t kHeaderSize = 7 * 4;

// The little-endian word at offset, which the caller knows to be within bytes.
uint32_t WordAt(std::string_view bytes, uint64_t offset) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) {
    word = (word << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(offset) + i]);
  }
  return word;
}

// The index-th string of the table at table, up to its first NUL (the
// singular of a message with plural forms, or the first form of its
// translation); false where it lies outside bytes or its NUL is missing.
bool StringAt(std::string_view bytes, uint64_t table, uint64_t index, std::string_view* text) {
  const uint64_t entry = table + 8 * index;
  if (entry + 8 > bytes.size()) return false;
  const uint64_t length = WordAt(bytes, entry);
  const uint64_t offset = WordAt(bytes, entry + 4);
  if (offset + length >= bytes.size() || bytes[static_cast<size_t>(offset + length)] != '\0') {
    return false;
  }
  *text = std::string_view(bytes.data() + offset);
  return true;
}

}  // namespace

bool ReadMoCatalogue(std::string_view bytes, std::vector<CatalogueEntry>* entries) {
  entries->clear();
  if (bytes.size() < kHeaderSize || WordAt(bytes, 0) != kMagic) return false;
  // Revision 1 adds messages that depend on the system (<inttypes.h>
  // macros) in tables of their own; the ones read here are as in 0.
  if ((WordAt(bytes, 4) >> 16) > 1) return false;
  const uint64_t count = WordAt(bytes, 8);
  const uint64_t originals = WordAt(bytes, 12);
  const uint64_t translations = WordAt(bytes, 16);
  std::vector<CatalogueEntry> read;
  for (uint64_t i = 0; i < count; ++i) {
    CatalogueEntry entry;
    if (!StringAt(bytes, originals, i, &entry.original) ||
        !StringAt(bytes, translations, i, &entry.translated)) {
      return false;
    }
    if (!entry.original.empty()) read.push_back(entry);
  }
  std::sort(read.begin(), read.end(), [](const CatalogueEntry& a, const CatalogueEntry& b) {
    return a.original < b.original;
  });
  *entries = std::move(read);
  return true;
}

}  // namespace kestrova
