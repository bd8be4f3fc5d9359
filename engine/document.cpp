#include <cstring>

#include "engine/charset.h"
#include "engine/engine.h"
#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/link_detector.h"
#include "engine/link_style.h"
#include "engine/page_writer.h"
#include "engine/paths.h"
#include "engine/scanner.h"

namespace kestrova {
namespace {

// Groups scanned at a time: their masks stay small, and the bytes they
// cover are still in the cache when they are copied.
constexpr size_t kChunkGroups = 64;
constexpr size_t kChunkSize = kChunkGroups * kGroupSize;

// Runs between marks are at most a group long: each is copied as one
// store of kShortRun bytes, since the read block, the page buffer and the
// address tail all have room for them past the run.
constexpr size_t kShortRun = kGroupSize;
static_assert(kShortRun <= AddressTail::kLongestRun, "the address tail has the room");
static_assert(kShortRun <= PageWriter::kMinRoom, "the page buffer has the room");

// The most a group of source bytes may take in the page, and the room
// past it that its fixed-size stores may write on.
constexpr size_t kGroupRoom = kGroupSize * kLongestEscape + kShortRun;

static_assert(kLongestPrefix <= kShortRun,
              "the read block and the page buffer have room for a prefix's store");

// The body of one page: the source bytes, after the input rules, escaped,
// with anchors in the link style Style (link_style.h).
//
// The scanner marks the bytes that need a look (scanner.h); the bytes
// between them are copied as they are, and each marked byte goes through
// ApplyByteRules. Outside an address the copy does not follow the prefix
// match: a marked byte starts it, and a dropped CR, which may stand inside
// a prefix, looks back at what was copied.
template <typename Style>
class Body {
 public:
  // charset: what the page declares, which tells where its characters
  // begin (CharacterBefore).
  Body(PageWriter& out, std::string_view charset)
      : out_(out), before_block_(NamesShiftJis(charset)) {}

  // Writes the page's part of one block of raw source bytes; false once
  // Ctrl-Z ended the source.
  bool WriteBlock(const unsigned char* data, size_t size) {
    block_ = data;
    size_ = size;
    idle_from_ = 0;
    size_t position = 0;
    for (chunk_ = 0; chunk_ < size; chunk_ += kChunkSize) {
      chunk_end_ = size - chunk_ < kChunkSize ? size : chunk_ + kChunkSize;
      ScanGroups(data, size, chunk_, (chunk_end_ - chunk_ + kGroupSize - 1) / kGroupSize,
                 Style::kMode, masks_);
      while (position < chunk_end_) {
        if (!WriteNext(position)) return false;
      }
    }
    if constexpr (kSchemeless) before_block_ = BeforeAt(size);
    return true;
  }

  void Finish() {
    if constexpr (kLinking) detector_.FlushPendingLink(out_);
  }

 private:
  static constexpr bool kLinking = !Style::kPrefixes.empty();
  static constexpr bool kInPlace = Style::kReplacesAddress;
  static constexpr bool kSchemeless = [] {
    for (const LinkPrefix& prefix : Style::kPrefixes) {
      if (prefix.schemeless) return true;
    }
    return false;
  }();

  // Writes what comes next from position on, as the detector's state asks:
  // a byte of a prefix, an inline address's run, or a stretch. False once
  // Ctrl-Z ended the source.
  bool WriteNext(size_t& position) {
    if (detector_.InPrefix()) return ApplyByteRulesAt(position++);
    if constexpr (kInPlace) {
      if (detector_.InInlineRun()) return CollectInlineRun(position, chunk_end_);
    }
    return WriteStretch(position, chunk_end_);
  }

  // The kinds of stretch the marks are chosen for: text, where a prefix
  // may begin; part of a prefix matched, where the bytes are taken one at
  // a time until the match fails or the address opens; an open address.
  enum class Stretch { kText, kPrefix, kAddress };

  // Writes the bytes from position on: copies the runs and applies the
  // byte rules to the marked bytes, until the detector leaves the kind of
  // stretch the marks were chosen for, or end. False once Ctrl-Z ended the
  // source.
  bool WriteStretch(size_t& position, size_t end) {
    const Stretch stretch = StretchNow();
    while (position < end) {
      if (stretch == Stretch::kText) {
        position = WriteEscapedGroups<false>(position, end);
        if (position == end) break;
      }
      size_t group = (position - chunk_) / kGroupSize;
      size_t start = chunk_ + group * kGroupSize;
      size_t group_end = end - start < kGroupSize ? end : start + kGroupSize;
      uint64_t marks = MarksOf(masks_[group]) & (~uint64_t{0} << (position - start));
      for (; marks != 0; marks &= marks - 1) {
        size_t event = start + static_cast<size_t>(__builtin_ctzll(marks));
        position += CopyPlain(position, event);
        if (position != event) return ApplyByteRulesAt(position++);  // the address is full
        if constexpr (kLinking) {
          if (stretch == Stretch::kText) {
            if (const size_t prefix = PrefixAt(position); prefix != kNoPrefix) {
              if constexpr (kInPlace) {
                if (WriteWholeInlineRun(position, prefix)) return true;
              } else {
                if (WriteWholeAddress(position, prefix)) return true;
              }
              OpenAddress(position, prefix);
              position += Style::kPrefixes[prefix].text.size();
              return true;
            }
          }
        }
        if (!ApplyByteRulesAt(position++)) return false;
        if (StretchNow() != stretch) return true;
      }
      position += CopyPlain(position, group_end);
      if (position != group_end) return ApplyByteRulesAt(position++);  // the address is full
    }
    return true;
  }

  // Most marks are bytes whose whole effect is their escape. While they
  // are, group after group is written with fixed-size stores and nothing
  // else, as long as the page buffer has room for a group at its longest.
  // The marks are those of the text, or those in an address for a tail
  // (where the byte at end, which ends it, is marked too). Returns where it
  // stopped: end, or the start of the run before the first mark that is
  // more than an escape.
  template <bool kTail>
  size_t WriteEscapedGroups(size_t position, size_t end) {
    if (position >= end || out_.Room() < kGroupRoom) return position;
    // Members are copied: stores through the cursor could change them.
    const unsigned char* const block = block_;
    const size_t chunk = chunk_;
    const uint64_t starts_wanted = kLinking && !kTail ? ~uint64_t{0} : 0;
    unsigned char* const begin = out_.Cursor();
    unsigned char* const last = begin + (out_.Room() - kGroupRoom);
    unsigned char* cursor = begin;
    // The group of position, and the marks from position on in it; the
    // groups after it are taken whole.
    size_t start = GroupStart(position);
    const EventMasks* masks = &masks_[(start - chunk) / kGroupSize];
    uint64_t from = ~uint64_t{0} << (position - start);
    while (cursor <= last) {
      size_t group_end = start + kGroupSize < end ? start + kGroupSize : end;
      uint64_t marks = ((kTail ? masks->in_address : masks->text) |
                        (masks->address_starts & starts_wanted)) &
                       from;
      // A tail's marks end at end (its group holds at least one byte).
      if constexpr (kTail) marks &= ~uint64_t{0} >> (kGroupSize - (group_end - start));
      for (; marks != 0; marks &= marks - 1) {
        size_t event = start + static_cast<size_t>(__builtin_ctzll(marks));
        unsigned char byte = block[event];
        if (!IsReplaced(byte) && !(kInPlace && !kTail && BeginsNoPrefix(event))) {
          out_.Advance(static_cast<size_t>(cursor - begin));
          return position;
        }
        cursor = StoreRunAndEscape(cursor, block + position, event - position, byte);
        position = event + 1;
      }
      std::memcpy(cursor, block + position, kShortRun);
      cursor += group_end - position;
      position = group_end;
      if (position == end) break;
      start = group_end;
      ++masks;
      from = ~uint64_t{0};
    }
    out_.Advance(static_cast<size_t>(cursor - begin));
    return position;
  }

  // Stores the size bytes at run as they are and the escape of byte, in
  // two fixed-size stores; returns the new cursor. size is at most a
  // group.
  static unsigned char* StoreRunAndEscape(unsigned char* cursor, const unsigned char* run,
                                          size_t size, unsigned char byte) {
    // Most runs between escapes are short: one store of half a group
    // takes them, and a second half only the longer ones.
    std::memcpy(cursor, run, kShortRun / 2);
    if (size > kShortRun / 2) {
      std::memcpy(cursor + kShortRun / 2, run + kShortRun / 2, kShortRun / 2);
    }
    cursor += size;
    const Escape& escape = EscapeOf(byte);
    std::memcpy(cursor, &escape, sizeof escape);
    return cursor + escape.size;
  }

  // Most addresses of the after style end in the scanned chunk, at a space
  // or a line end, with nothing in them but bytes that stay as they are and
  // bytes that are only escaped. Such an address at position is written at
  // once, anchor and all: its tail is escaped once, into the page, and the
  // anchor copies it from there. Returns false, having written nothing,
  // for every other address; the byte rules take those one byte at a time.
  bool WriteWholeAddress(size_t& position, size_t prefix) {
    const size_t prefix_size = Style::kPrefixes[prefix].text.size();
    const size_t tail_begin = position + prefix_size;
    size_t end = 0;
    if (!FindAddressEnd(tail_begin, end)) return false;
    const size_t tail_size = end - tail_begin;
    // Room for all of it, so that nothing is handed to the sink meanwhile
    // and the escaped tail stays where it was written.
    const size_t longest = prefix_size + 3 * kLongestEscape * tail_size + kAnchorMarkup;
    if (tail_size > kMaxAddressTail || out_.Room() < longest + kGroupRoom) return false;

    PutPrefix(position, prefix_size);
    const unsigned char* tail = out_.Cursor();
    // Every mark in the tail is an escape, and the room is there: all of
    // it is taken.
    WriteEscapedGroups<true>(tail_begin, end);
    const size_t escaped_size = static_cast<size_t>(out_.Cursor() - tail);
    LinkDetector<Style>::LinkWholeAddress(prefix, tail, escaped_size, out_);
    position = end;
    idle_from_ = end;
    return true;
  }

  // Where the address whose tail begins at tail_begin ends: false where
  // that is not in the scanned chunk, or a byte before it is more than an
  // escape (CR, 0x00, 0x1A). An address ends at a space or an LF; the CR
  // of a CR LF pair is dropped, so the address ends there too.
  bool FindAddressEnd(size_t tail_begin, size_t& end) const {
    for (size_t start = GroupStart(tail_begin); start < chunk_end_; start += kGroupSize) {
      uint64_t marks = masks_[(start - chunk_) / kGroupSize].in_address;
      if (start < tail_begin) marks &= ~uint64_t{0} << (tail_begin - start);
      for (; marks != 0; marks &= marks - 1) {
        size_t event = start + static_cast<size_t>(__builtin_ctzll(marks));
        unsigned char byte = block_[event];
        if (Style::EndsAddress(byte) ||
            (byte == '\r' && event + 1 < size_ && block_[event + 1] == '\n')) {
          end = event;
          return true;
        }
        if (!IsReplaced(byte)) return false;
      }
    }
    return false;
  }

  // Most inline addresses end in the block, well short of the longest, at
  // a byte the source rules keep (not a CR, which is dropped and lets the
  // run go on). Such an address, whose prefix is at position, is measured
  // in one look at its bytes and written at once by the detector, which
  // stays idle. Returns false, having written nothing, for every other
  // address; the detector collects those byte by byte.
  bool WriteWholeInlineRun(size_t& position, size_t prefix) {
    const size_t run_begin = position + Style::kPrefixes[prefix].text.size();
    const size_t left = size_ - run_begin;
    const size_t limit = left < kMaxAddressTail + 1 ? left : kMaxAddressTail + 1;
    typename Style::RunCounts counts;
    const size_t size = Style::MeasureRun(block_ + run_begin, limit, counts);
    if (size == limit || block_[run_begin + size] == '\r') return false;
    detector_.WriteInlineRun(prefix, block_ + run_begin, size, counts, out_);
    position = run_begin + size;
    return true;
  }

  // Whether the byte at position, in the text, is a start test's mark
  // that begins no prefix, and nothing else follows from it: the bytes a prefix would
  // take are in the block, spell none, and hold no CR, which the source
  // rules drop and so could join a prefix across it. Such a byte is
  // copied as it is. (The inline style's test marks every "h" that "t"
  // follows.)
  bool BeginsNoPrefix(size_t position) const {
    if (!StartsAny<Style>(block_[position]) || size_ - position < kLongestPrefix) return false;
    uint64_t bytes;
    std::memcpy(&bytes, block_ + position, sizeof bytes);
    static_assert(sizeof bytes == kLongestPrefix, "one load takes a prefix's bytes");
    // No byte is CR: none of bytes ^ CRs is zero.
    const uint64_t crs = bytes ^ 0x0D0D0D0D0D0D0D0Dull;
    if (((crs - 0x0101010101010101ull) & ~crs & 0x8080808080808080ull) != 0) return false;
    return PrefixAt(position) == kNoPrefix;
  }

  // In the inline style's address or overlong run: the detector collects
  // the bytes it may hold, and the byte after them goes through the byte
  // rules. False once Ctrl-Z ended the source.
  bool CollectInlineRun(size_t& position, size_t end) {
    position += detector_.CollectAddressBytes(block_ + position, end - position, out_);
    return position == end || ApplyByteRulesAt(position++);
  }

  // Where the scanned group that holds position begins.
  size_t GroupStart(size_t position) const {
    return position - (position - chunk_) % kGroupSize;
  }

  static constexpr size_t kNoPrefix = ~size_t{0};

  // Which of the style's prefixes, from the kth on, the block spells whole
  // at position, where it may begin, or kNoPrefix. One compare of constant
  // size for each.
  template <size_t k = 0>
  size_t PrefixAt(size_t position) const {
    if constexpr (k == Style::kPrefixes.size()) {
      return kNoPrefix;
    } else {
      constexpr LinkPrefix kPrefix = Style::kPrefixes[k];
      if (size_ - position >= kPrefix.text.size() &&
          std::memcmp(block_ + position, kPrefix.text.data(), kPrefix.text.size()) == 0 &&
          (!kPrefix.schemeless || AfterBreak(position))) {
        return k;
      }
      return PrefixAt<k + 1>(position);
    }
  }

  // Whether a prefix without a scheme may begin at position. Out of line:
  // rare, and its callers are inlined into the body's loops.
  __attribute__((noinline)) bool AfterBreak(size_t position) const {
    return BeforeAt(position).IsBreak();
  }

  // What comes before position in the text (CR bytes dropped): from the
  // last byte before it that settles what came earlier, or from the block's
  // start, after the blocks before.
  CharacterBefore BeforeAt(size_t position) const {
    size_t from = position;
    while (from > 0 && (block_[from - 1] == '\r' || !before_block_.Settles(block_[from - 1]))) {
      --from;
    }
    CharacterBefore before = before_block_;
    for (size_t k = from > 0 ? from - 1 : 0; k < position; ++k) {
      if (block_[k] != '\r') before.Take(block_[k]);
    }
    return before;
  }

  // The prefix at position as the source spells it, in one store.
  void PutPrefix(size_t position, size_t prefix_size) {
    std::memcpy(out_.Cursor(), block_ + position, kLongestPrefix);
    out_.Advance(prefix_size);
  }

  // What the detector would do with the whole prefix at position, taken at
  // once. The inline style holds the prefix back.
  void OpenAddress(size_t position, size_t prefix) {
    if (!kInPlace) PutPrefix(position, Style::kPrefixes[prefix].text.size());
    detector_.Open(prefix);
  }

  // The kind of stretch the detector is in, as far as the marks go.
  Stretch StretchNow() const {
    if constexpr (kLinking) {
      if (detector_.InAddress()) return Stretch::kAddress;
      if (detector_.InPrefix()) return Stretch::kPrefix;
    }
    return Stretch::kText;
  }

  uint64_t MarksOf(const EventMasks& masks) const {
    if constexpr (kLinking) {
      if (detector_.InAddress()) return masks.in_address;
      return masks.text | masks.address_starts;
    }
    return masks.text;
  }

  // Copies the unmarked bytes from position to event, with the effect
  // ApplyByteRules would have on each of them; an address takes no more
  // than it has room for. Returns how many were copied. A run never leaves
  // its group, so it is copied as one store of kShortRun bytes.
  size_t CopyPlain(size_t position, size_t event) {
    size_t size = event - position;
    if constexpr (kLinking && !kInPlace) {
      if (detector_.InAddress()) size = detector_.AppendToTail(block_ + position, size);
    }
    std::memcpy(out_.Cursor(), block_ + position, kShortRun);
    out_.Advance(size);
    return size;
  }

  // A byte the copy may not take: through the byte rules, with the prefix
  // match brought up to date first where a copy went before it.
  bool ApplyByteRulesAt(size_t position) {
    unsigned char byte = block_[position];
    if constexpr (kLinking) {
      const bool was_idle = detector_.Idle();
      // A dropped CR may stand inside a prefix: the match catches up with
      // the bytes copied since the detector was last idle. (The inline
      // style marks every byte that may begin a prefix, so copies none.)
      if (!kInPlace && was_idle && byte == '\r') {
        detector_.MatchCopied(block_ + idle_from_, block_ + position);
      }
      bool goes_on = ApplyByteRules(byte, position);
      if (!was_idle && detector_.Idle()) idle_from_ = position + 1;
      return goes_on;
    }
    return ApplyByteRules(byte, position);
  }

  // One source byte, at position, through the input rules, the detector
  // and the escape table; false when it ends the source.
  bool ApplyByteRules(unsigned char byte, size_t position) {
    if (byte == '\r') return true;
    if (byte == kCtrlZ) return false;
    if constexpr (kLinking) {
      // An idle detector stays idle for every byte that begins no prefix.
      if (!detector_.Idle() || StartsAny<Style>(byte)) {
        // A "w" that breaks a match may begin "www." too: after an "h"
        // that is the second byte of a Shift_JIS character, say.
        bool after_break = false;
        if constexpr (kSchemeless) {
          after_break = StartsSchemeless<Style>(byte) && !detector_.InInlineRun() &&
                        AfterBreak(position);
        }
        detector_.Feed(byte, out_, after_break);
        if (kInPlace && detector_.Holds()) return true;
      }
    }
    out_.PutEscaped(byte);
    return true;
  }

  PageWriter& out_;
  LinkDetector<Style> detector_;
  const unsigned char* block_ = nullptr;
  size_t size_ = 0;
  size_t chunk_ = 0;      // where the scanned groups begin in the block
  size_t chunk_end_ = 0;  // and where they end
  size_t idle_from_ = 0;  // where the detector last became idle in the block
  CharacterBefore before_block_;  // what the blocks before this one end in
  EventMasks masks_[kChunkGroups];
};

void WriteHeader(PageWriter& out, std::string_view title_markup, std::string_view charset) {
  out.Put("<HTML>\r\n<HEAD>\r\n<TITLE>");
  out.Put(title_markup);
  out.Put("</TITLE>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=");
  out.Put(charset);
  out.Put("\">\r\n</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE=\"3\">\r\n");
}

void WriteFooter(PageWriter& out) {
  out.Put("\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>");
}

// Body::WriteBlock compiled once more for AVX-512, where the scanner takes
// that path, so that the fixed-size copies of runs are single stores too
// (flatten inlines the body's own functions here).
template <typename Style>
using WriteBlockFunction = bool (*)(Body<Style>&, const unsigned char*, size_t);

template <typename Style>
bool WriteBlockPlain(Body<Style>& body, const unsigned char* data, size_t size) {
  return body.WriteBlock(data, size);
}

#if defined(KESTROVA_SCAN_WIDE)
template <typename Style>
__attribute__((target("avx512bw"), flatten)) bool WriteBlockAvx512(Body<Style>& body,
                                                                   const unsigned char* data,
                                                                   size_t size) {
  return body.WriteBlock(data, size);
}
#endif

template <typename Style>
WriteBlockFunction<Style> WriteBlockFor(ScanPath path) {
#if defined(KESTROVA_SCAN_WIDE)
  if (path == ScanPath::kAvx512) return WriteBlockAvx512<Style>;
#endif
  (void)path;
  return WriteBlockPlain<Style>;
}

// Writes the body in Style from the first block read on, reading the rest
// of the source; true where a read failed.
template <typename Style>
bool WriteBody(ByteSource& source, unsigned char* block, ReadResult read, bool ended,
               std::string_view charset, PageWriter& out, ReadObserver* read_observer) {
  Body<Style> body(out, charset);
  const WriteBlockFunction<Style> write_block = WriteBlockFor<Style>(ActiveScanPath());
  bool read_failed = false;
  for (;;) {
    if (read.size > 0 && read_observer != nullptr) read_observer->BlockRead(read.size);
    // A failed read may have delivered bytes before it failed.
    if (read.size > 0 && !write_block(body, block, read.size)) break;
    if (read.failed) read_failed = true;
    // The end, a failure, or a page that can take nothing more.
    if (read.size == 0 || read.failed || ended || out.Failed()) break;
    read = source.Read(block, kReadBlockSize);
  }
  body.Finish();
  return read_failed;
}

}  // namespace

DocumentStatus WriteHtmlDocument(ByteSource& source, ByteSink& sink,
                                 const DocumentOptions& options, std::string_view* declared) {
  KeptBuffer<kReadBlockSize + kShortRun> block;
  bool ended = false;
  ReadResult read = options.charset.detected() ? ReadCharsetWindow(source, block.data(), &ended)
                                               : source.Read(block.data(), kReadBlockSize);
  const std::string_view charset = options.charset.detected()
                                       ? DetectedCharset(source, block.data(), read.size)
                                       : options.charset.name();
  if (declared != nullptr) *declared = charset;
  PageWriter out(sink);
  WriteHeader(out, TitleMarkup(options.title, charset), charset);
  bool read_failed = false;
  WithLinkStyle(options.links, [&](auto style) {
    read_failed = WriteBody<decltype(style)>(source, block.data(), read, ended, charset, out,
                                             options.read_observer);
  });
  WriteFooter(out);

  if (!out.Flush()) return DocumentStatus::kWriteFailed;
  if (read_failed) return DocumentStatus::kReadFailed;
  return DocumentStatus::kOk;
}

}  // namespace kestrova
