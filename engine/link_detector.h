// The automatic links of a page's body: the addresses after "http:/" (and
// "https:/" where asked for), each followed by its anchor; or, in the
// inline style (LinkMode::kInline), the addresses that begin with "http://"
// or "https://", each replaced by its anchor.
//
// Offers
//   - LinkDetector: the one owner of a document's match and open address.
//     It goes on matching byte by byte (Feed) or after bytes its caller
//     copied (MatchCopied), opens an address whose prefix the caller wrote
//     (Open), takes runs of it (TakeRun, TakeInlineRun), and closes it
//     with its anchor (Feed, FlushPendingLink); an address the caller took
//     whole gets its anchor from LinkWholeAddress;
//   - IsInlineAddressByte: the bytes an inline address may hold;
//   - the prefixes, the longest tail linked whole, and the size of an
//     anchor's own markup, for callers that keep room for one.
#ifndef KESTROVA_ENGINE_LINK_DETECTOR_H_
#define KESTROVA_ENGINE_LINK_DETECTOR_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/engine.h"
#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/page_writer.h"

namespace kestrova {

// The prefixes that open an address: "http:/" always, "https:/" only for
// LinkMode::kHttpAndHttps; in the inline style "http://" and "https://".
constexpr std::string_view kHttpPrefix = "http:/";
constexpr std::string_view kHttpsPrefix = "https:/";
constexpr std::string_view kInlineHttpPrefix = "http://";
constexpr std::string_view kInlineHttpsPrefix = "https://";

// The inline style: an address runs while its bytes are characters an
// address may hold unencoded, ASCII letters and digits and
// -._~:/?#[]@!$&'()*+,;= and %. Any other byte ends it and stays outside
// the link. Then its trailing . , : ; ! ? and ' are left out of it, and a
// trailing ) or ] while the address holds more of it than of its opening
// bracket, until nothing more is. A prefix with nothing left after it is
// text. A run after the prefix longer than kMaxAddressTail is text up to
// the byte that ends it, and no address begins inside it.
namespace link_internal {
inline constexpr std::array<bool, 256> kInlineAddressBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 'a'; c <= 'z'; ++c) bytes[static_cast<size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) bytes[static_cast<size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) bytes[static_cast<size_t>(c)] = true;
  for (char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
    bytes[static_cast<unsigned char>(c)] = true;
  }
  return bytes;
}();
}  // namespace link_internal

inline bool IsInlineAddressByte(unsigned char byte) {
  return link_internal::kInlineAddressBytes[byte];
}

// Detector states. Matching is by byte and case. Each "h" restarts the
// match, and every other byte either takes the next step of a prefix or
// breaks the match (the detector goes idle). After "http", ":" goes on
// towards "http:/" and, where "https:/" is taken, "s" towards it; so
// "httpsx" and "https:x" open nothing, nor does "https:/" where it is not
// taken. The inline style takes both, and a second "/" after each. CR
// bytes never reach the detector (the source rules drop them): a lone CR
// inside a prefix joins its neighbours, while the LF of a CR LF breaks the
// match like any other byte.
enum class LinkState {
  kIdle,
  kSeenH,
  kSeenHt,
  kSeenHtt,
  kSeenHttp,
  kSeenHttpColon,
  kSeenHttps,
  kSeenHttpsColon,
  kSeenHttpColonSlash,   // inline style only
  kSeenHttpsColonSlash,  // inline style only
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
// it until its end shows how much of it is the address.
class AddressRun {
 public:
  bool full() const { return size_ == kMaxAddressTail; }
  void Append(unsigned char byte) { bytes_.data()[size_++] = byte; }  // !full()
  void clear() { size_ = 0; }

  const unsigned char* data() const { return bytes_.data(); }
  size_t size() const { return size_; }
  // How many of the bytes are the address: the run without its trailing
  // characters.
  size_t AddressSize() const;

 private:
  KeptBuffer<kMaxAddressTail> bytes_;
  size_t size_ = 0;
};

// The anchor's own bytes, "https:/" twice: an anchor takes at most this
// and twice its escaped tail.
constexpr size_t kAnchorMarkup = 29;

// One detector per document: a page never continues a match of another.
// Every anchor of a page is written through it, as
//   <A HREF="http:/TAIL">http:/TAIL</A>
// (TAIL escaped; https:/ in place of http:/ for an address that began so).
// In the inline style it holds back each prefix and address until it
// knows what they are, writes them itself, as
//   <A HREF="ADDRESS">ADDRESS</A>
// (ADDRESS escaped, prefix and all) or as text, and writes the bytes of a
// run too long to be an address.
//
// The style is a parameter of the type (kInlineStyle: LinkMode::kInline),
// so that the steps of the inline style add nothing to the others.
template <bool kInlineStyle>
class LinkDetector {
 public:
  // links: the prefixes that open an address, LinkMode::kInline exactly
  // where kInlineStyle. A document that links nothing (LinkMode::kNone)
  // feeds its detector nothing.
  explicit LinkDetector(LinkMode links) : links_(links) {}
  LinkDetector(const LinkDetector&) = delete;
  LinkDetector& operator=(const LinkDetector&) = delete;

  LinkState state() const { return state_; }
  bool InAddress() const { return state_ == LinkState::kInAddress; }
  // Part of a prefix matched.
  bool InPrefix() const {
    return state_ != LinkState::kIdle && !InAddress() &&
           (!kInlineStyle || state_ != LinkState::kInLongRun);
  }
  // In the inline style, an address or a run too long to be one: its bytes
  // go to TakeInlineRun.
  bool InInlineRun() const {
    return kInlineStyle && (InAddress() || state_ == LinkState::kInLongRun);
  }
  // Whether the byte last fed is the detector's to write: in the inline
  // style, a byte of a prefix or of an address.
  bool Holds() const { return kInlineStyle && (InPrefix() || InAddress()); }
  const AddressTail& address_tail() const { return address_tail_; }

  // Takes one source byte (after the text rules). Inside an address, a
  // space or LF writes the anchor before the caller writes the byte
  // itself. A 0x00 byte keeps the address open but adds nothing to it.
  // In the inline style, a byte that ends an address or breaks a prefix
  // writes what was held first; the caller writes the byte itself unless
  // the detector Holds() it. Returns the new state.
  LinkState Feed(unsigned char byte, PageWriter& out);

  // For an idle detector whose caller copied the bytes from begin to end
  // without feeding them, begin being where the detector last became
  // idle: the state those bytes leave, as if each had been fed (CR bytes
  // skipped, as the source rules drop them). Only the last few count,
  // since each "h" restarts the match.
  void MatchCopied(const unsigned char* begin, const unsigned char* end);

  // Opens an address whose whole prefix the caller has written: "https:/"
  // where https is true, else "http:/". In the inline style the caller has
  // written nothing, and the prefix is "https://" or "http://".
  void Open(bool https);

  // In an open address: takes a run of bytes that the escape table leaves
  // as they are, and that the caller writes itself, as far as the address
  // has room; size <= AddressTail::kLongestRun, and that many bytes must be
  // readable at data. Returns how many it took.
  size_t TakeRun(const unsigned char* data, size_t size);

  // InInlineRun(): takes the bytes from data on while an address may hold
  // them, at most size; returns how many it took. The byte after them is
  // one for Feed (or for the source rules: CR, Ctrl-Z).
  size_t TakeInlineRun(const unsigned char* data, size_t size, PageWriter& out);

  // At the end of the source: writes the anchor of the address still open,
  // if any (in the inline style, or what else is held), and goes idle.
  void FlushPendingLink(PageWriter& out);

  // The anchor of an address the caller took whole, without the detector
  // (which stays as it is): prefix and tail written already, the escaped
  // tail at escaped_tail in out's own buffer, and out with room for the
  // whole anchor, kAnchorMarkup + 2 * size bytes, and PageWriter::kMinRoom
  // more, so that nothing is handed to the sink meanwhile.
  static void LinkWholeAddress(bool https, const unsigned char* escaped_tail, size_t size,
                               PageWriter& out);

 private:
  // The state after byte outside an address (idle or in a prefix).
  LinkState Match(LinkState state, unsigned char byte) const;
  // Writes the open address's anchor and goes idle.
  void Close(PageWriter& out);
  LinkState FeedInline(unsigned char byte, PageWriter& out);
  // One address byte of an inline run: held while the address has room;
  // the byte that goes past it makes the run text. Returns whether it
  // was held; if not, it is the caller's to write.
  bool HoldInlineByte(unsigned char byte, PageWriter& out);
  // Writes the held inline address, as a link or as text, and goes idle.
  void CloseInline(PageWriter& out);
  // Writes the held prefix and run as text.
  void WriteHeldAsText(PageWriter& out);

  const LinkMode links_;
  LinkState state_ = LinkState::kIdle;
  bool https_address_ = false;  // the open address began with "https:/"
  AddressTail address_tail_;
  AddressRun address_run_;  // inline style
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_LINK_DETECTOR_H_
