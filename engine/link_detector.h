// The automatic links of a page's body: the addresses after "http:/" (and
// "https:/" where asked for), each followed by its anchor.
//
// Offers
//   - LinkDetector, FeedLinkDetector, FlushPendingLink: the detector that
//     follows the source byte by byte and writes each anchor;
//   - AddressTail: the open address, kept escaped;
//   - WriteAnchor: an anchor, for a tail already escaped.
#ifndef KESTROVA_ENGINE_LINK_DETECTOR_H_
#define KESTROVA_ENGINE_LINK_DETECTOR_H_

#include <cstddef>
#include <string_view>

#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/page_writer.h"

namespace kestrova {

// The prefixes that open an address: "http:/" always, "https:/" only for a
// detector that takes it (LinkDetector::https).
constexpr std::string_view kHttpPrefix = "http:/";
constexpr std::string_view kHttpsPrefix = "https:/";

// Detector states. Matching is by byte and case. Each "h" restarts the
// match, and every other byte either takes the next step of a prefix or
// breaks the match (the detector goes idle). After "http", ":" goes on
// towards "http:/" and, where https is taken, "s" towards "https:/"; so
// "httpsx" and "https:x" open nothing, nor does "https:/" where https is
// not taken. CR bytes never reach the detector (the source rules drop
// them): a lone CR inside a prefix joins its neighbours, while the LF of a
// CR LF breaks the match like any other byte.
enum LinkState : int {
  kLinkIdle = 0,
  kLinkSeenH = 1,
  kLinkSeenHt = 2,
  kLinkSeenHtt = 3,
  kLinkSeenHttp = 4,
  kLinkSeenHttpColon = 5,
  kLinkSeenHttps = 6,
  kLinkSeenHttpsColon = 7,
  kLinkInAddress = 10,  // a prefix seen; address bytes are being collected
};

// The state after byte for a detector outside an address (idle or in a
// prefix); https says whether "https:/" opens an address too.
int MatchLinkPrefix(int state, unsigned char byte, bool https);

// The longest address part after its prefix that is linked whole. A further
// address byte first closes the anchor and is then taken as in the idle state.
// Tests may shrink it (scan_path.h).
#ifdef KESTROVA_MAX_ADDRESS_TAIL
constexpr size_t kMaxAddressTail = KESTROVA_MAX_ADDRESS_TAIL;
#else
constexpr size_t kMaxAddressTail = 65536;
#endif

// The part after the prefix of the open address, kept as the page shows it,
// escaped: the anchor repeats it twice, so it is escaped once, here, into a
// buffer of fixed size.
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

// One detector per document: a page never continues a match of another.
struct LinkDetector {
  bool https = false;  // "https:/" opens an address too
  int state = kLinkIdle;
  bool https_address = false;  // the open address began with "https:/"
  AddressTail address_tail;
};

// Takes one source byte (after the text rules). Inside an address, a space
// or LF writes the anchor
//   <A HREF="http:/TAIL">http:/TAIL</A>
// (TAIL escaped; https:/ in place of http:/ for an address that began so)
// before the caller writes the byte itself. A 0x00 byte keeps the address
// open but adds nothing to it. Returns the new state.
int FeedLinkDetector(LinkDetector& detector, unsigned char byte,
                     PageWriter& out);

// Writes the anchor of the address still open at the end of the source and
// returns the detector to idle.
void FlushPendingLink(LinkDetector& detector, PageWriter& out);

// Writes the anchor of an address, with the prefix "https:/" where https is
// true and "http:/" otherwise, for a TAIL already escaped; kMinRoom bytes
// must be readable at it. The tail may lie in out's own buffer where out
// has room for the whole anchor, at most kAnchorMarkup + 2 * size bytes,
// and kMinRoom more, so that nothing is handed to the sink meanwhile.
constexpr size_t kAnchorMarkup = 29;  // the anchor's own bytes, https:/ twice
void WriteAnchor(const unsigned char* escaped_tail, size_t size, bool https,
                 PageWriter& out);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_LINK_DETECTOR_H_
