// Every buffer the engine hands a read or a write starts at a page's start,
// where the system copies fastest: the read block, the look of the charset
// detection and the page buffer. Built natively and for Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/kept_buffer.h"
#include "tests/engine/test_streams.h"

namespace kestrova {
namespace {

bool Aligned(const unsigned char* buffer) {
  return reinterpret_cast<uintptr_t>(buffer) % kBufferAlignment == 0;
}

// Where the reads of one kind (Read, or ReadAt) went.
struct ReadPlaces {
  const unsigned char* start = nullptr;  // the buffer of the first one
  int count = 0;
  int continued = 0;  // those after bytes their buffer already held
};

// Checks each read as it comes: the first of its kind must start at an
// aligned buffer, each later one at that buffer's start or right after
// bytes the buffer holds, which must be the source's bytes just before
// the read's offset (a part-filled buffer being filled on).
class CheckedSource : public ByteSource {
 public:
  CheckedSource(const std::string& data, size_t block_size, bool offers_read_at)
      : data_(data), inner_(data, block_size), offers_read_at_(offers_read_at) {}

  ReadResult Read(unsigned char* buffer, size_t capacity) override {
    Check(&reads_, buffer, position_, "Read");
    const ReadResult read = inner_.Read(buffer, capacity);
    position_ += read.size;
    return read;
  }
  std::optional<ReadResult> ReadAt(uint64_t offset, unsigned char* buffer,
                                   size_t capacity) override {
    if (!offers_read_at_) return std::nullopt;
    Check(&read_ats_, buffer, offset, "ReadAt");
    return inner_.ReadAt(offset, buffer, capacity);
  }

  const ReadPlaces& reads() const { return reads_; }
  const ReadPlaces& read_ats() const { return read_ats_; }

 private:
  void Check(ReadPlaces* places, const unsigned char* buffer, uint64_t offset,
             const char* kind) {
    ++places->count;
    if (places->start == nullptr) {
      places->start = buffer;
      EXPECT_TRUE(Aligned(buffer)) << "the first " << kind << " at "
                                   << static_cast<const void*>(buffer);
      return;
    }
    if (buffer == places->start) return;
    const size_t held = static_cast<size_t>(buffer - places->start);
    const bool continues = buffer > places->start && held <= offset &&
                           std::memcmp(places->start, data_.data() + (offset - held), held) == 0;
    EXPECT_TRUE(continues) << kind << " " << places->count << " at " << held
                           << " bytes past its buffer's start, which holds no bytes it follows";
    if (continues) ++places->continued;
  }

  const std::string& data_;
  FileLikeSource inner_;
  const bool offers_read_at_;
  uint64_t position_ = 0;
  ReadPlaces reads_, read_ats_;
};

// Checks that every write comes from the start of one aligned buffer.
class CheckedSink : public StringSink {
 public:
  bool Write(const unsigned char* data, size_t size) override {
    ++writes_;
    if (start_ == nullptr) {
      start_ = data;
      EXPECT_TRUE(Aligned(data)) << "the first write at " << static_cast<const void*>(data);
    }
    EXPECT_EQ(data, start_) << "write " << writes_;
    return StringSink::Write(data, size);
  }
  int writes() const { return writes_; }

 private:
  const unsigned char* start_ = nullptr;
  int writes_ = 0;
};

// Shift_JIS lines with an address and escaped characters, over 2 MiB: the
// source takes several blocks and the page several writes.
std::string JapaneseText() {
  const std::string line = "\x93\xfa\x96\x7b\x8c\xea http://example.com/a?b=1&c <\"x\">\r\n";
  std::string text;
  while (text.size() < (5u << 19)) text += line;
  return text;
}

TEST(BufferAlignment, EveryReadAndWriteStartsAtAPage) {
  const std::string japanese = JapaneseText();
  // An ASCII window: the detection looks on past it, in reads at offsets
  // of at most the block, then fills the stretch it found.
  const std::string ascii_first = std::string(kCharsetWindow + 100000, 'a') + japanese;
  struct AlignmentCase {
    const char* name;
    const std::string& source;
    size_t block_size;
    bool offers_read_at;
    DeclaredCharset charset;
    bool reads_continue;  // reads fill the charset window in parts
    bool looks_on;        // the detection reads on with ReadAt
  };
  const AlignmentCase cases[] = {
      {"a file, its charset given", japanese, kReadBlockSize, true,
       DeclaredCharset::Named("Shift_JIS"), false, false},
      {"a file, its charset detected", japanese, kReadBlockSize, true,
       DeclaredCharset::Detected(), false, false},
      {"a pipe's short reads, the charset detected", japanese, 5000, false,
       DeclaredCharset::Detected(), true, false},
      {"an ASCII window, then the look past it", ascii_first, 100000, true,
       DeclaredCharset::Detected(), true, true},
  };
  // Twice: the second conversion takes the buffers the first one left.
  for (int round = 0; round < 2; ++round) {
    for (const AlignmentCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      CheckedSource source(c.source, c.block_size, c.offers_read_at);
      CheckedSink sink;
      DocumentOptions options;
      options.charset = c.charset;
      ASSERT_EQ(WriteHtmlDocument(source, sink, options), DocumentStatus::kOk);
      EXPECT_GT(source.reads().count, 3);
      EXPECT_EQ(source.reads().continued > 0, c.reads_continue);
      EXPECT_EQ(source.read_ats().count > 1, c.looks_on);
      EXPECT_EQ(source.read_ats().continued > 0, c.looks_on);
      EXPECT_GT(sink.writes(), 1);
    }
  }
}

}  // namespace
}  // namespace kestrova
