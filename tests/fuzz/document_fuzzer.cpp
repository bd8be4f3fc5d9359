// Fuzzes WriteHtmlDocument against the byte-at-a-time reference page.
//
// The first two input bytes pick how the page is made, the rest is the
// source. The first byte:
//   bit 0      links on (1) or off (0);
//   bit 1      with links in the after style, "https:/" opens an address
//              too (1) or not (0);
//   bits 2-7   how the source is read: 0-31 fixed blocks of 1 to 32 bytes,
//              32-47 one large block, 48-63 blocks of varying sizes and
//              then a read failure.
// The second byte:
//   bit 0      the charset detected (1) or given by name (0);
//   bit 1      with links, the link style: inline (1) or after (0);
//   bit 2      the source offers positioned reads (1), as a regular file
//              does, or not (0); they give as much as its reads do;
//   bit 3      with the charset given by name, the name: "sjis" (1), a name
//              of Shift_JIS, or "EUC-JP" (0);
//   bits 4-7   not used yet: 0 in the seeds.
// Each input is converted into a sink that stores everything once on every
// scanner path this processor can run, and then on one of them again into
// sinks that fail after K writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/scan_path.h"
#include "tests/engine/reference_page.h"

#ifndef KESTROVA_MAX_ADDRESS_TAIL
#define KESTROVA_MAX_ADDRESS_TAIL 65536
#endif

namespace kestrova {
namespace {

constexpr std::string_view kTitle = "fuzz";
// The names given where the charset is not detected: ones that detection
// never yields, so that a page shows which way it was made; the second
// declares Shift_JIS by another of its names.
constexpr std::string_view kGivenCharset = "EUC-JP";
constexpr std::string_view kGivenShiftJis = "sjis";

struct ReadPattern {
  enum Kind { kFixedBlocks, kOneBlock, kVaryingThenFail } kind;
  size_t block_size;  // kFixedBlocks only
};

ReadPattern ReadPatternOf(unsigned char control) {
  unsigned pick = control >> 2;
  if (pick < 32) return {ReadPattern::kFixedBlocks, pick + 1u};
  if (pick < 48) return {ReadPattern::kOneBlock, 0};
  return {ReadPattern::kVaryingThenFail, 0};
}

// Delivers the source by the read pattern. Block sizes of the varying
// pattern come from a small generator seeded by the input, so a crash
// reproduces from its input alone.
class PatternSource : public ByteSource {
 public:
  PatternSource(std::string_view data, ReadPattern pattern, uint32_t seed, bool reads_at)
      : data_(data), pattern_(pattern), random_(seed | 1u), reads_at_(reads_at) {}

  ReadResult Read(unsigned char* buffer, size_t capacity) override {
    size_t left = data_.size() - position_;
    if (left == 0) return {0, pattern_.kind == ReadPattern::kVaryingThenFail};
    size_t size = left;
    if (pattern_.kind == ReadPattern::kFixedBlocks) {
      size = pattern_.block_size;
    } else if (pattern_.kind == ReadPattern::kVaryingThenFail) {
      // Mostly short blocks, now and then one of up to 4 KiB.
      size = 1 + Next() % (size_t{1} << (Next() % 13));
    }
    if (size > left) size = left;
    if (size > capacity) size = capacity;
    std::memcpy(buffer, data_.data() + position_, size);
    position_ += size;
    return {size, false};
  }

  std::optional<ReadResult> ReadAt(uint64_t offset, unsigned char* buffer,
                                   size_t capacity) override {
    if (!reads_at_) return std::nullopt;
    if (offset >= data_.size()) return ReadResult{0, false};
    const size_t at = static_cast<size_t>(offset);
    size_t size = std::min(capacity, data_.size() - at);
    if (pattern_.kind == ReadPattern::kFixedBlocks) size = std::min(size, pattern_.block_size);
    std::memcpy(buffer, data_.data() + at, size);
    return ReadResult{size, false};
  }

 private:
  uint32_t Next() {  // xorshift32
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
  }

  std::string_view data_;
  ReadPattern pattern_;
  uint32_t random_;
  bool reads_at_;
  size_t position_ = 0;
};

// Stores the first `accepted` writes and refuses every later one, counting
// the writes that still came after the first refusal.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(size_t accepted = SIZE_MAX) : accepted_(accepted) {}

  bool Write(const unsigned char* data, size_t size) override {
    if (writes_ >= accepted_) {
      if (refused_) ++writes_after_refusal_;
      refused_ = true;
      return false;
    }
    ++writes_;
    stored_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }

  const std::string& stored() const { return stored_; }
  size_t writes() const { return writes_; }
  bool refused() const { return refused_; }
  size_t writes_after_refusal() const { return writes_after_refusal_; }

 private:
  size_t accepted_;
  size_t writes_ = 0;
  bool refused_ = false;
  size_t writes_after_refusal_ = 0;
  std::string stored_;
};

std::vector<ScanPath> RunnablePaths() {
  std::vector<ScanPath> paths;
  for (ScanPath path : {ScanPath::kAvx512, ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kBytes}) {
    if (ForceScanPath(path)) paths.push_back(path);
  }
  return paths;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "document fuzzer: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Converts the source into sinks that fail after each of a few write counts:
// none stored, half of them, all but the last.
void CheckWriteFailures(std::string_view source, ReadPattern pattern,
                        uint32_t seed, bool reads_at, const DocumentOptions& options,
                        const std::string& page, size_t writes) {
  for (size_t accepted : {size_t{0}, writes / 2, writes - 1}) {
    PatternSource input(source, pattern, seed, reads_at);
    CountingSink sink(accepted);
    DocumentStatus status = WriteHtmlDocument(input, sink, options);
    Check(status == DocumentStatus::kWriteFailed, "a failed write was not reported");
    Check(sink.refused(), "the failing sink was never asked to store");
    Check(sink.writes_after_refusal() == 0, "bytes were written after a failed write");
    Check(page.compare(0, sink.stored().size(), sink.stored()) == 0,
          "the stored bytes are not the start of the page");
  }
}

}  // namespace
}  // namespace kestrova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  if (size < 2) return 0;
  const unsigned char control = data[0];
  const unsigned char choices = data[1];
  const std::string_view source(reinterpret_cast<const char*>(data + 2), size - 2);
  const ReadPattern pattern = ReadPatternOf(control);
  const uint32_t seed = static_cast<uint32_t>(size) * 2654435761u ^ control;

  DocumentOptions options;
  options.title = kTitle;
  const bool links = (control & 1) != 0;
  const bool inline_style = links && (choices & 2) != 0;
  const bool https = links && !inline_style && (control & 2) != 0;
  options.links = !links          ? LinkMode::kNone
                  : inline_style  ? LinkMode::kInline
                  : https         ? LinkMode::kHttpAndHttps
                                  : LinkMode::kHttp;
  const bool detected = (choices & 1) != 0;
  const bool reads_at = (choices & 4) != 0;
  const std::string_view given = (choices & 8) != 0 ? kGivenShiftJis : kGivenCharset;
  options.charset = detected ? DeclaredCharset::Detected() : DeclaredCharset::Named(given);

  const bool shows_utf8 =
      detected && ReferenceShowsUtf8(source, reads_at, kCharsetWindow, kCharsetLookAhead);
  const std::string_view charset = !detected    ? given
                                   : shows_utf8 ? "UTF-8"
                                                : "Shift_JIS";
  const bool shift_jis = charset == "Shift_JIS" || charset == kGivenShiftJis;
  const std::string body =
      inline_style ? ReferenceInlineBody(source, KESTROVA_MAX_ADDRESS_TAIL, shift_jis)
                   : ReferenceBody(source, links, KESTROVA_MAX_ADDRESS_TAIL, https);
  const std::string page = ReferenceHeader(kTitle, charset) + body + kReferenceFooter;

  static const std::vector<ScanPath> paths = RunnablePaths();
  const bool read_fails = pattern.kind == ReadPattern::kVaryingThenFail &&
                          source.find('\x1a') == std::string_view::npos;
  // How many writes a page takes depends on the path, so the sinks that
  // fail count on the path they run on.
  const ScanPath failing_writes_path = paths[seed % paths.size()];
  for (ScanPath path : paths) {
    ForceScanPath(path);
    PatternSource input(source, pattern, seed, reads_at);
    CountingSink sink;
    DocumentStatus status = WriteHtmlDocument(input, sink, options);
    Check(sink.stored() == page, "the page differs from the reference page");
    Check(status == (read_fails ? DocumentStatus::kReadFailed : DocumentStatus::kOk),
          "wrong status after a whole page");
    if (path == failing_writes_path) {
      CheckWriteFailures(source, pattern, seed, reads_at, options, page, sink.writes());
    }
  }
  return 0;
}
