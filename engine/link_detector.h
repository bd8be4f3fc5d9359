// The automatic links of a page's body: the addresses after "http:/" (and
// "https:/" where asked for), each followed by its anchor.
//
// Offers
//   - LinkDetector: the one owner of a document's match and open address.
//     It goes on matching byte by byte (Feed) or after bytes its caller
//     copied (MatchCopied), opens an address whose prefix the caller wrote
//     (Open), takes runs of it (TakeRun), and closes it with its anchor
//     (Feed, FlushPendingLink); an address the caller took whole gets its
//     anchor from LinkWholeAddress;
//   - the prefixes, the longest tail linked whole, and the size of an
//     anchor's own markup, for callers that keep room for one.
#ifndef KESTROVA_ENGINE_LINK_DETECTOR_H_
#define KESTROVA_ENGINE_LINK_DETECTOR_H_

#include <cstddef>
#include <string_view>

#include "engine/engine.h"
#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/page_writer.h"

namespace kestrova {

// The prefixes that open an address: "http:/" always, "https:/" only for
// LinkMode::kHttpAndHttps.
constexpr std::string_view kHttpPrefix = "http:/";
constexpr std::string_view kHttpsPrefix = "https:/";

// Detector states. Matching is by byte and case. Each "h" restarts the
// match, and every other byte either takes the next step of a prefix or
// breaks the match (the detector goes idle). After "http", ":" goes on
// towards "http:/" and, where "https:/" is taken, "s" towards it; so
// "httpsx" and "https:x" open nothing, nor does "https:/" where it is not
// taken. CR bytes never reach the detector (the source rules drop
// them): a lone CR inside a prefix joins its neighbours, while the LF of a
// CR LF breaks the match like any other byte.
enum class LinkState {
  kIdle,
  kSeenH,
  kSeenHt,
  kSeenHtt,
  kSeenHttp,
  kSeenHttpColon,
  kSeenHttps,
  kSeenHttpsColon,
  kInAddress,  // a prefix seen; address bytes are being collected
};

// The longest address part after its prefix that is linked whole. A further
// address byte first closes the anchor and is then taken as in the idle state.
// Tests may shrink it (scan_path.h).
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

// The anchor's own bytes, "https:/" twice: an anchor takes at most this
// and twice its escaped tail.
constexpr size_t kAnchorMarkup = 29;

// One detector per document: a page never continues a match of another.
// Every anchor of a page is written through it, as
//   <A HREF="http:/TAIL">http:/TAIL</A>
// (TAIL escaped; https:/ in place of http:/ for an address that began so).
class LinkDetector {
 public:
  // links: the prefixes that open an address. A document that links
  // nothing (LinkMode::kNone) feeds its detector nothing.
  explicit LinkDetector(LinkMode links) : links_(links) {}
  LinkDetector(const LinkDetector&) = delete;
  LinkDetector& operator=(const LinkDetector&) = delete;

  LinkState state() const { return state_; }
  bool InAddress() const { return state_ == LinkState::kInAddress; }
  // Part of a prefix matched: neither idle nor in an address.
  bool InPrefix() const { return state_ != LinkState::kIdle && !InAddress(); }
  const AddressTail& address_tail() const { return address_tail_; }

  // Takes one source byte (after the text rules). Inside an address, a
  // space or LF writes the anchor before the caller writes the byte
  // itself. A 0x00 byte keeps the address open but adds nothing to it.
  // Returns the new state.
  LinkState Feed(unsigned char byte, PageWriter& out);

  // For an idle detector whose caller copied the bytes from begin to end
  // without feeding them, begin being where the detector last became
  // idle: the state those bytes leave, as if each had been fed (CR bytes
  // skipped, as the source rules drop them). Only the last few count,
  // since each "h" restarts the match.
  void MatchCopied(const unsigned char* begin, const unsigned char* end);

  // Opens an address whose whole prefix the caller has written: "https:/"
  // where https is true, else "http:/".
  void Open(bool https);

  // In an open address: takes a run of bytes that the escape table leaves
  // as they are, and that the caller writes itself, as far as the address
  // has room; size <= AddressTail::kLongestRun, and that many bytes must be
  // readable at data. Returns how many it took.
  size_t TakeRun(const unsigned char* data, size_t size);

  // At the end of the source: writes the anchor of the address still open,
  // if any, and goes idle.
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

  const LinkMode links_;
  LinkState state_ = LinkState::kIdle;
  bool https_address_ = false;  // the open address began with "https:/"
  AddressTail address_tail_;
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_LINK_DETECTOR_H_
