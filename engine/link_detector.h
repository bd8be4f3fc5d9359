// The automatic links of a page's body, in the style a LinkStyle type
// gives (link_style.h): the address followed by its anchor, or replaced by
// it.
//
// Offers
//   - LinkDetector: the one owner of a document's match and open address.
//     It goes on matching byte by byte (Feed) or after bytes its caller
//     copied (MatchCopied), opens an address whose prefix the caller
//     found (Open), adds the runs its caller copies to the address's tail
//     (AppendToTail) or, in the inline style, collects an address's bytes
//     and writes the ones that are text (CollectAddressBytes), and closes
//     an address with its anchor (Feed, FlushPendingLink); an address the
//     caller took whole gets its anchor from LinkWholeAddress;
//   - the longest tail linked whole, and the size of an anchor's own
//     markup, for callers that keep room for one.
#ifndef KESTROVA_ENGINE_LINK_DETECTOR_H_
#define KESTROVA_ENGINE_LINK_DETECTOR_H_

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "engine/engine.h"
#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/link_style.h"
#include "engine/page_writer.h"

namespace kestrova {

// Where a detector is. Matching is by byte and case. A byte that begins a
// prefix restarts the match, and every other byte either takes the next
// step of a prefix or breaks the match (the detector goes idle). So, with
// "http:/" and "https:/", "httpsx" and "https:x" open nothing. CR bytes
// never reach the detector (the source rules drop them): a lone CR inside
// a prefix joins its neighbours, while the LF of a CR LF breaks the match
// like any other byte.
enum class LinkState {
  kIdle,
  kInPrefix,   // the first matched() bytes of prefix() seen
  kInAddress,  // a prefix seen; address bytes are being collected
  kInLongRun,  // inline style: a run too long to be an address, taken as text
};

// The longest address part after its prefix that is linked whole. A further
// address byte first closes the anchor and is then taken as in the idle
// state; in the inline style it makes the whole run text. Tests may shrink
// it (scan_path.h).
#ifdef KESTROVA_MAX_ADDRESS_TAIL
constexpr size_t kMaxAddressTail = KESTROVA_MAX_ADDRESS_TAIL;
#else
constexpr size_t kMaxAddressTail = 65536;
#endif

// The part after the prefix of a detector's open address, kept as the page
// shows it, escaped: the anchor repeats it twice, so it is escaped once,
// here, into a buffer of fixed size.
class AddressTail {
 public:
  // Whether address bytes were taken: taken_ counts them, before escaping,
  // up to kMaxAddressTail.
  bool empty() const { return taken_ == 0; }
  size_t Room() const { return kMaxAddressTail - taken_; }

  // Takes a run of bytes that the escape table leaves as they are;
  // size <= Room() and size <= kLongestRun. The run is copied in one store
  // of kLongestRun bytes, so that many must be readable at data.
  static constexpr size_t kLongestRun = PageWriter::kMinRoom;
  void AppendRun(const unsigned char* data, size_t size);
  // Takes one byte through the escape table; Room() > 0.
  void Append(unsigned char byte);
  void clear() { taken_ = escaped_size_ = 0; }

  const unsigned char* escaped() const { return escaped_.data(); }
  size_t escaped_size() const { return escaped_size_; }

 private:
  // Room for the longest address escaped throughout, and past it for the
  // fixed-size stores that write an entry (escape.h) or a run, or read a
  // short tail (link_detector.cpp).
  KeptBuffer<kMaxAddressTail * kLongestEscape + PageWriter::kMinRoom> escaped_;
  size_t taken_ = 0;
  size_t escaped_size_ = 0;
};

// The run after the prefix of an inline address, kept as the source spells
// it until its end shows how much of it is the address. PageWriter::kMinRoom
// bytes may be read from its start (WriteAnchor).
class AddressRun {
 public:
  bool full() const { return size_ == kMaxAddressTail; }
  void Append(unsigned char byte) { bytes_.data()[size_++] = byte; }  // !full()
  void clear() { size_ = 0; }

  const unsigned char* data() const { return bytes_.data(); }
  size_t size() const { return size_; }

 private:
  KeptBuffer<kMaxAddressTail + PageWriter::kMinRoom> bytes_;
  size_t size_ = 0;
};

namespace link_internal {
inline constexpr std::string_view kAnchorOpen = "<A HREF=\"";
inline constexpr std::string_view kAnchorMiddle = "\">";
inline constexpr std::string_view kAnchorClose = "</A>";
}  // namespace link_internal

// The anchor's own bytes, at most: its markup and a prefix twice (an
// address without a scheme, with its shorter prefix, has room for the
// scheme it gets). An anchor takes at most this and twice its escaped tail.
constexpr size_t kAnchorMarkup = link_internal::kAnchorOpen.size() +
                                 link_internal::kAnchorMiddle.size() +
                                 link_internal::kAnchorClose.size() + 2 * kLongestPrefix;

namespace link_internal {

// The fixed pieces of an anchor for one prefix: the opening up to the
// tail in its target (with the scheme an address without one gets), and
// from there up to the tail in its text. Kept in arrays of fixed size, so
// that each is written with one store.
struct AnchorPieces {
  struct Piece {
    unsigned char bytes[24];
    size_t size;
  };
  Piece open;
  Piece middle;
};

constexpr AnchorPieces::Piece PieceOf(std::initializer_list<std::string_view> texts) {
  AnchorPieces::Piece piece{};
  for (std::string_view text : texts) {
    for (char c : text) piece.bytes[piece.size++] = static_cast<unsigned char>(c);
  }
  return piece;
}

constexpr AnchorPieces PiecesOf(const LinkPrefix& prefix) {
  const std::string_view scheme = prefix.schemeless ? kSchemelessScheme : std::string_view();
  return {PieceOf({kAnchorOpen, scheme, prefix.text}), PieceOf({kAnchorMiddle, prefix.text})};
}

template <typename Style>
inline constexpr std::array<AnchorPieces, Style::kPrefixes.size()> kAnchorPieces = [] {
  std::array<AnchorPieces, Style::kPrefixes.size()> pieces{};
  for (size_t k = 0; k < pieces.size(); ++k) pieces[k] = PiecesOf(Style::kPrefixes[k]);
  return pieces;
}();

template <typename Style>
constexpr bool AnchorsFit(Style) {
  for (const AnchorPieces& pieces : kAnchorPieces<Style>) {
    if (pieces.open.size + pieces.middle.size + kAnchorClose.size() > kAnchorMarkup) {
      return false;
    }
  }
  return true;
}
static_assert(WithEveryLinkStyle([](auto... styles) { return (AnchorsFit(styles) && ...); }),
              "kAnchorMarkup counts the longest anchor's own bytes");

// kAlike<Style>[j][k]: how many bytes Style's prefixes j and k begin with
// alike.
template <typename Style>
inline constexpr auto kAlike = [] {
  constexpr size_t kCount = Style::kPrefixes.size();
  std::array<std::array<size_t, kCount>, kCount> alike{};
  for (size_t j = 0; j < kCount; ++j) {
    for (size_t k = 0; k < kCount; ++k) {
      const std::string_view a = Style::kPrefixes[j].text;
      const std::string_view b = Style::kPrefixes[k].text;
      size_t size = 0;
      while (size < a.size() && size < b.size() && a[size] == b[size]) ++size;
      alike[j][k] = size;
    }
  }
  return alike;
}();

// Writes the anchor of an address with the given pieces, for a tail already
// escaped; kMinRoom bytes must be readable at it. The tail may lie in out's
// own buffer where out has room for the whole anchor and kMinRoom more.
void WriteAnchor(const AnchorPieces& pieces, const unsigned char* escaped_tail, size_t size,
                 PageWriter& out);

// Writes each byte through the escape table.
void PutEscapedBytes(const unsigned char* data, size_t size, PageWriter& out);

// Writes the bytes through the escape table, where escapes says it
// replaces any of them, or else as they are.
inline void PutRun(const unsigned char* data, size_t size, bool escapes, PageWriter& out) {
  if (escapes) return PutEscapedBytes(data, size, out);
  out.Put(data, size);
}

}  // namespace link_internal

// One detector per document: a page never continues a match of another.
// Every anchor of a page is written through it, as
//   <A HREF="PREFIXTAIL">PREFIXTAIL</A>
// (TAIL escaped). Where the anchor replaces the address (the inline
// style), it holds back each prefix and address until it knows what they
// are, writes them itself, as such an anchor or as text, and writes the
// bytes of a run too long to be an address.
template <typename Style>
class LinkDetector {
 public:
  LinkDetector() = default;
  LinkDetector(const LinkDetector&) = delete;
  LinkDetector& operator=(const LinkDetector&) = delete;

  LinkState state() const { return state_; }
  bool Idle() const { return state_ == LinkState::kIdle; }
  bool InAddress() const { return state_ == LinkState::kInAddress; }
  // Part of a prefix matched: the first matched() bytes of prefix().
  bool InPrefix() const { return state_ == LinkState::kInPrefix; }
  const LinkPrefix& prefix() const { return Style::kPrefixes[prefix_]; }
  size_t matched() const { return matched_; }
  // In the inline style, an address or a run too long to be one: its bytes
  // go to CollectAddressBytes.
  bool InInlineRun() const {
    return Style::kReplacesAddress && (InAddress() || state_ == LinkState::kInLongRun);
  }
  // Whether the byte last fed is the detector's to write: in the inline
  // style, a byte of a prefix or of an address.
  bool Holds() const { return Style::kReplacesAddress && (InPrefix() || InAddress()); }
  const AddressTail& address_tail() const { return address_tail_; }

  // Takes one source byte (after the text rules). Inside an address of
  // the after style, a space or LF writes the anchor before the caller
  // writes the byte itself, and a 0x00 byte keeps the address open but adds
  // nothing to it. In the inline style, a byte that ends an address or
  // breaks a prefix writes what was held first; the caller writes the byte
  // itself unless the detector Holds() it. A prefix without a scheme
  // begins only where after_break says that the text allows one at byte
  // (CharacterBefore, which the caller keeps). Returns the new state.
  LinkState Feed(unsigned char byte, PageWriter& out, bool after_break = false);

  // For an idle detector whose caller copied the bytes from begin to end
  // without feeding them, begin being where the detector last became
  // idle: the state those bytes leave, as if each had been fed (CR bytes
  // skipped, as the source rules drop them). Only the last few count,
  // since a byte that begins a prefix restarts the match.
  void MatchCopied(const unsigned char* begin, const unsigned char* end);

  // Opens an address with Style::kPrefixes[prefix], found whole by the
  // caller, which has written it in the after style and nothing in the
  // inline style.
  void Open(size_t prefix);

  // In an open address of the after style: adds a run of bytes that the
  // escape table leaves as they are, and that the caller writes itself, to
  // the tail, as far as the address has room; size <=
  // AddressTail::kLongestRun, and that many bytes must be readable at data.
  // Returns how many it added.
  size_t AppendToTail(const unsigned char* data, size_t size);

  // InInlineRun(): collects the bytes from data on while an address may
  // hold them, at most size, holding them for the address or, in a run too
  // long to be one, writing them as text; returns how many it took. The
  // byte after them is one for Feed (or for the source rules: CR, Ctrl-Z).
  size_t CollectAddressBytes(const unsigned char* data, size_t size, PageWriter& out);

  // At the end of the source: writes the anchor of the address still open,
  // if any (in the inline style, or what else is held), and goes idle.
  void FlushPendingLink(PageWriter& out);

  // The anchor of an address the caller took whole, without the detector
  // (which stays as it is): prefix and tail written already, the escaped
  // tail at escaped_tail in out's own buffer, and out with room for the
  // whole anchor, kAnchorMarkup + 2 * size bytes, and PageWriter::kMinRoom
  // more, so that nothing is handed to the sink meanwhile.
  static void LinkWholeAddress(size_t prefix, const unsigned char* escaped_tail, size_t size,
                               PageWriter& out);

  // In the inline style, for an idle detector (which stays idle): writes
  // the run after Style::kPrefixes[prefix], size bytes at run that an
  // address may hold, found whole by the caller and counted by
  // Style::MeasureRun into counts, as it would have written the prefix and
  // run fed byte by byte: its address as an anchor and the rest as text,
  // or all of it as text. PageWriter::kMinRoom bytes must be readable at
  // run.
  // (Counts is Style::RunCounts, which only that style has.)
  template <typename Counts>
  void WriteInlineRun(size_t prefix, const unsigned char* run, size_t size,
                      const Counts& counts, PageWriter& out);

 private:
  // Takes byte outside an address (idle or in a prefix): the next step of
  // a prefix, a prefix begun afresh, or idle. A prefix without a scheme
  // begins only after_break.
  void Match(unsigned char byte, bool after_break);
  // The bytes of the prefix matched so far.
  std::string_view Matched() const { return prefix().text.substr(0, matched_); }
  // Writes the open address's anchor and goes idle.
  void Close(PageWriter& out);
  LinkState FeedInline(unsigned char byte, PageWriter& out, bool after_break);
  // One address byte of an inline run: held while the address has room;
  // the byte that goes past it makes the run text. Returns whether it
  // was held; if not, it is the caller's to write.
  bool HoldInlineByte(unsigned char byte, PageWriter& out);
  // Writes the held inline address, as a link or as text, and goes idle.
  void CloseInline(PageWriter& out);
  // Writes the held prefix and run as text.
  void WriteHeldAsText(PageWriter& out);

  LinkState state_ = LinkState::kIdle;
  size_t prefix_ = 0;   // of Style::kPrefixes, where not idle
  size_t matched_ = 0;  // in a prefix
  AddressTail address_tail_;
  AddressRun address_run_;  // inline style
};

template <typename Style>
void LinkDetector<Style>::Match(unsigned char byte, bool after_break) {
  if (InPrefix()) {
    // The next step of the prefix matched, or of another that begins as
    // it does ("http" goes on to "http:/" or "https:/").
    for (size_t k = 0; k < Style::kPrefixes.size(); ++k) {
      const std::string_view text = Style::kPrefixes[k].text;
      if (link_internal::kAlike<Style>[prefix_][k] >= matched_ && text.size() > matched_ &&
          static_cast<unsigned char>(text[matched_]) == byte) {
        prefix_ = k;
        ++matched_;
        state_ = matched_ == text.size() ? LinkState::kInAddress : LinkState::kInPrefix;
        return;
      }
    }
  }
  for (size_t k = 0; k < Style::kPrefixes.size(); ++k) {
    const LinkPrefix& candidate = Style::kPrefixes[k];
    if (static_cast<unsigned char>(candidate.text[0]) == byte &&
        (!candidate.schemeless || after_break)) {
      prefix_ = k;
      matched_ = 1;
      state_ = LinkState::kInPrefix;
      return;
    }
  }
  state_ = LinkState::kIdle;
}

template <typename Style>
LinkState LinkDetector<Style>::Feed(unsigned char byte, PageWriter& out, bool after_break) {
  if constexpr (Style::kReplacesAddress) {
    return FeedInline(byte, out, after_break);
  } else {
    if (InAddress()) {
      if (Style::EndsAddress(byte)) {
        Close(out);
        return state_;
      }
      if (byte == 0x00) return state_;
      if (address_tail_.Room() > 0) {
        address_tail_.Append(byte);
        return state_;
      }
      // Full: the anchor closes here and the byte starts afresh.
      Close(out);
    }
    Match(byte, after_break);
    if (InAddress()) Open(prefix_);
    return state_;
  }
}

template <typename Style>
void LinkDetector<Style>::MatchCopied(const unsigned char* begin, const unsigned char* end) {
  // The bytes a prefix may have matched before the last of them.
  constexpr size_t kWanted = [] {
    size_t longest = 1;
    for (const LinkPrefix& prefix : Style::kPrefixes) {
      if (prefix.text.size() > longest) longest = prefix.text.size();
    }
    return longest - 1;
  }();
  unsigned char last[kWanted > 0 ? kWanted : 1];
  size_t seen = 0;
  for (const unsigned char* p = end; p > begin && seen < kWanted;) {
    if (*--p != '\r') last[kWanted - ++seen] = *p;
  }
  state_ = LinkState::kIdle;
  for (size_t k = kWanted - seen; k < kWanted; ++k) Match(last[k], false);
}

template <typename Style>
void LinkDetector<Style>::Open(size_t prefix) {
  state_ = LinkState::kInAddress;
  prefix_ = prefix;
  address_tail_.clear();
}

template <typename Style>
LinkState LinkDetector<Style>::FeedInline(unsigned char byte, PageWriter& out,
                                          bool after_break) {
  if (InInlineRun()) {
    if (Style::IsAddressByte(byte)) {
      HoldInlineByte(byte, out);
      return state_;
    }
    // The byte ends the run; no address byte, it begins no prefix.
    if (InAddress()) CloseInline(out);
    state_ = LinkState::kIdle;
    return state_;
  }
  const bool was_in_prefix = InPrefix();
  const std::string_view held = was_in_prefix ? Matched() : std::string_view();
  Match(byte, after_break);
  // A broken match gives back what it held; a byte that begins a prefix
  // is held afresh.
  if (was_in_prefix && (Idle() || matched_ == 1)) out.Put(held);
  if (InAddress()) Open(prefix_);
  return state_;
}

template <typename Style>
bool LinkDetector<Style>::HoldInlineByte(unsigned char byte, PageWriter& out) {
  if (InAddress() && address_run_.full()) {
    WriteHeldAsText(out);
    state_ = LinkState::kInLongRun;
  }
  if (!InAddress()) return false;
  address_run_.Append(byte);
  return true;
}

template <typename Style>
size_t LinkDetector<Style>::CollectAddressBytes(const unsigned char* data, size_t size,
                                                PageWriter& out) {
  size_t taken = 0;
  for (; taken < size && Style::IsAddressByte(data[taken]); ++taken) {
    if (!HoldInlineByte(data[taken], out)) out.PutEscaped(data[taken]);
  }
  return taken;
}

template <typename Style>
void LinkDetector<Style>::CloseInline(PageWriter& out) {
  typename Style::RunCounts counts;
  Style::MeasureRun(address_run_.data(), address_run_.size(), counts);
  WriteInlineRun(prefix_, address_run_.data(), address_run_.size(), counts, out);
  address_run_.clear();
  state_ = LinkState::kIdle;
}

template <typename Style>
template <typename Counts>
void LinkDetector<Style>::WriteInlineRun(size_t prefix, const unsigned char* run, size_t size,
                                         const Counts& counts, PageWriter& out) {
  const LinkPrefix& text = Style::kPrefixes[prefix];
  const size_t address = Style::AddressSize(run, size, counts);
  const bool escapes = Style::NeedsEscapes(counts);
  if (address == 0 || (text.schemeless && !Style::HasDomain(run, address))) {
    out.Put(text.text);
    link_internal::PutRun(run, size, escapes, out);
    return;
  }
  const link_internal::AnchorPieces& pieces = link_internal::kAnchorPieces<Style>[prefix];
  if (escapes) {
    // Escaped once, for the anchor to repeat.
    address_tail_.clear();
    for (size_t k = 0; k < address; ++k) address_tail_.Append(run[k]);
    link_internal::WriteAnchor(pieces, address_tail_.escaped(), address_tail_.escaped_size(),
                               out);
    address_tail_.clear();
  } else {
    link_internal::WriteAnchor(pieces, run, address, out);
  }
  link_internal::PutRun(run + address, size - address, escapes, out);
}

template <typename Style>
void LinkDetector<Style>::WriteHeldAsText(PageWriter& out) {
  out.Put(prefix().text);
  link_internal::PutEscapedBytes(address_run_.data(), address_run_.size(), out);
  address_run_.clear();
}

template <typename Style>
size_t LinkDetector<Style>::AppendToTail(const unsigned char* data, size_t size) {
  if (size > address_tail_.Room()) size = address_tail_.Room();
  address_tail_.AppendRun(data, size);
  return size;
}

template <typename Style>
void LinkDetector<Style>::FlushPendingLink(PageWriter& out) {
  if constexpr (Style::kReplacesAddress) {
    if (InAddress()) CloseInline(out);
    if (InPrefix()) out.Put(Matched());
    state_ = LinkState::kIdle;
  } else {
    if (InAddress()) Close(out);
  }
}

template <typename Style>
void LinkDetector<Style>::LinkWholeAddress(size_t prefix, const unsigned char* escaped_tail,
                                           size_t size, PageWriter& out) {
  link_internal::WriteAnchor(link_internal::kAnchorPieces<Style>[prefix], escaped_tail, size, out);
}

template <typename Style>
void LinkDetector<Style>::Close(PageWriter& out) {
  link_internal::WriteAnchor(link_internal::kAnchorPieces<Style>[prefix_],
                             address_tail_.escaped(), address_tail_.escaped_size(), out);
  address_tail_.clear();
  state_ = LinkState::kIdle;
}

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_LINK_DETECTOR_H_
