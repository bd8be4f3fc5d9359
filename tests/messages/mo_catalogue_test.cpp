// The .mo reader of the Windows build, on catalogues msgfmt compiled from
// fixture.po, whole and damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "messages/mo_catalogue.h"

namespace kestrova {
namespace {

std::string ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entries as "original=translated" lines.
std::string Listed(const std::vector<CatalogueEntry>& entries) {
  std::string listed;
  for (const CatalogueEntry& entry : entries) {
    listed += std::string(entry.original) + "=" + std::string(entry.translated) + "\n";
  }
  return listed;
}

// The catalogue's little-endian words.
uint32_t WordAt(const std::string& bytes, size_t offset) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return word;
}

void PutWord(std::string* bytes, size_t offset, uint32_t word) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(word >> (8 * i));
}

// Every message msgfmt compiled, sorted, without the header; a message with
// a context under "context\x04message", one with plural forms under its
// singular, with its first form.
TEST(MoCatalogue, ReadsEveryMessage) {
  const std::string bytes = ReadBytes(KESTROVA_FIXTURE_MO);
  std::vector<CatalogueEntry> entries;
  ASSERT_TRUE(ReadMoCatalogue(bytes, &entries));
  EXPECT_EQ(Listed(entries),
            "%s file=%s \xe5\x80\x8b\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\n"
            "cannot open: %s=\xe9\x96\x8b\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93: %s\n"
            "menu\x04Open=\xe9\x96\x8b\xe3\x81\x8f\n"
            "one=\xe4\xb8\x80\xe3\x81\xa4\n");
}

// Cut anywhere, a catalogue loses at least the end of its last string.
TEST(MoCatalogue, RefusesEveryCutCatalogue) {
  const std::string bytes = ReadBytes(KESTROVA_FIXTURE_MO);
  ASSERT_GT(bytes.size(), 28u);
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<CatalogueEntry> entries = {{"stale", "stale"}};
    EXPECT_FALSE(ReadMoCatalogue(std::string_view(bytes.data(), size), &entries)) << size;
    EXPECT_TRUE(entries.empty()) << size;
  }
}

TEST(MoCatalogue, RefusesWhatIsNoCatalogueItReads) {
  const std::string bytes = ReadBytes(KESTROVA_FIXTURE_MO);
  // The table of the originals; its first entry is the header's, "".
  const size_t originals = WordAt(bytes, 12);
  struct Damage {
    const char* name;
    size_t offset;
    uint32_t word;
  };
  const Damage damages[] = {
      {"another magic", 0, 0x12345678},
      {"revision 2", 4, 2u << 16},
      {"more messages than the tables hold", 8, 0xFFFFFFFF},
      {"tables past the end", 12, 0xFFFFFFF0},
      {"a string past the end", originals + 4, 0xFFFFFFF0},
      {"a string longer than the file", originals, 0xFFFFFFF0},
      {"a string that runs into the next", originals, 1},
      {"a translation past the end", WordAt(bytes, 16) + 4, 0xFFFFFFF0},
  };
  for (const Damage& damage : damages) {
    std::string damaged = bytes;
    PutWord(&damaged, damage.offset, damage.word);
    std::vector<CatalogueEntry> entries;
    EXPECT_FALSE(ReadMoCatalogue(damaged, &entries)) << damage.name;
    EXPECT_TRUE(entries.empty()) << damage.name;
  }
  std::vector<CatalogueEntry> entries;
  EXPECT_FALSE(ReadMoCatalogue(ReadBytes(KESTROVA_FIXTURE_BIG_ENDIAN_MO), &entries))
      << "big-endian";
}

TEST(MoCatalogue, ReadsACatalogueOfNoMessages) {
  std::string bytes(28, '\0');
  PutWord(&bytes, 0, 0x950412de);
  PutWord(&bytes, 12, 28);
  PutWord(&bytes, 16, 28);
  std::vector<CatalogueEntry> entries = {{"stale", "stale"}};
  EXPECT_TRUE(ReadMoCatalogue(bytes, &entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace kestrova
