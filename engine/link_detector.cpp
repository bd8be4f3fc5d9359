#include "engine/link_detector.h"

#include <cstring>

#include "engine/escape.h"

namespace kestrova {
namespace {

constexpr char kHttpOpen[] = "<A HREF=\"http:/";
constexpr char kHttpMiddle[] = "\">http:/";
constexpr char kHttpsOpen[] = "<A HREF=\"https:/";
constexpr char kHttpsMiddle[] = "\">https:/";
constexpr char kAnchorClose[] = "</A>";
static_assert(kAnchorMarkup == sizeof kHttpsOpen + sizeof kHttpsMiddle + sizeof kAnchorClose - 3,
              "kAnchorMarkup counts the longest anchor's own bytes");

// Stores a piece of the anchor's own text; returns the new cursor.
template <size_t kSize>
unsigned char* Store(unsigned char* cursor, const char (&text)[kSize]) {
  std::memcpy(cursor, text, kSize - 1);
  return cursor + kSize - 1;
}

// Where the page buffer is short of room for the whole anchor: a short
// tail, which is then in the tail's own buffer, is copied in one store of
// kMinRoom bytes, which both buffers have.
void PutTail(const unsigned char* tail, size_t size, PageWriter& out) {
  if (size > PageWriter::kMinRoom) return out.Put(tail, size);
  std::memcpy(out.Cursor(), tail, PageWriter::kMinRoom);
  out.Advance(size);
}

void CloseAddress(LinkDetector& detector, PageWriter& out) {
  const AddressTail& tail = detector.address_tail;
  WriteAnchor(tail.escaped(), tail.escaped_size(), detector.https_address, out);
  detector.address_tail.clear();
  detector.state = kLinkIdle;
}

// The anchor with the prefix its open and middle pieces end in.
template <size_t kOpenSize, size_t kMiddleSize>
void WriteAnchorWith(const char (&open)[kOpenSize], const char (&middle)[kMiddleSize],
                     const unsigned char* escaped_tail, size_t size, PageWriter& out) {
  // The address is escaped like body text, so that no byte of it can end
  // the attribute or open an element; a browser decodes it back.
  constexpr size_t kPiece = PageWriter::kMinRoom;
  if (size <= kPiece && out.Room() >= kAnchorMarkup + 2 * size + kPiece) {
    // The usual anchor: a short tail, read once, and room for all of it,
    // so that it is written with fixed-size stores and advanced once.
    unsigned char piece[kPiece];
    std::memcpy(piece, escaped_tail, kPiece);
    unsigned char* const begin = out.Cursor();
    unsigned char* cursor = Store(begin, open);
    std::memcpy(cursor, piece, kPiece);
    cursor = Store(cursor + size, middle);
    std::memcpy(cursor, piece, kPiece);
    cursor = Store(cursor + size, kAnchorClose);
    out.Advance(static_cast<size_t>(cursor - begin));
    return;
  }
  out.Put(open);
  PutTail(escaped_tail, size, out);
  out.Put(middle);
  PutTail(escaped_tail, size, out);
  out.Put(kAnchorClose);
}

}  // namespace

int MatchLinkPrefix(int state, unsigned char byte, bool https) {
  if (byte == 'h') return kLinkSeenH;
  if (byte == 't' && state == kLinkSeenH) return kLinkSeenHt;
  if (byte == 't' && state == kLinkSeenHt) return kLinkSeenHtt;
  if (byte == 'p' && state == kLinkSeenHtt) return kLinkSeenHttp;
  if (byte == ':' && state == kLinkSeenHttp) return kLinkSeenHttpColon;
  if (byte == 's' && state == kLinkSeenHttp && https) return kLinkSeenHttps;
  if (byte == ':' && state == kLinkSeenHttps) return kLinkSeenHttpsColon;
  if (byte == '/' && (state == kLinkSeenHttpColon || state == kLinkSeenHttpsColon)) {
    return kLinkInAddress;
  }
  return kLinkIdle;
}

void WriteAnchor(const unsigned char* escaped_tail, size_t size, bool https,
                 PageWriter& out) {
  if (https) return WriteAnchorWith(kHttpsOpen, kHttpsMiddle, escaped_tail, size, out);
  WriteAnchorWith(kHttpOpen, kHttpMiddle, escaped_tail, size, out);
}

void AddressTail::AppendRun(const unsigned char* data, size_t size) {
  std::memcpy(escaped_.data() + escaped_size_, data, kLongestRun);
  escaped_size_ += size;
  taken_ += size;
}

void AddressTail::Append(unsigned char byte) {
  const Escape& escape = EscapeOf(byte);
  std::memcpy(escaped_.data() + escaped_size_, &escape, sizeof escape);
  escaped_size_ += escape.size;
  ++taken_;
}

int FeedLinkDetector(LinkDetector& detector, unsigned char byte,
                     PageWriter& out) {
  if (detector.state == kLinkInAddress) {
    if (byte == '\n' || byte == ' ') {
      CloseAddress(detector, out);
      return detector.state;
    }
    if (byte == 0x00) return detector.state;
    if (detector.address_tail.Room() > 0) {
      detector.address_tail.Append(byte);
      return detector.state;
    }
    // Full: the anchor closes here and the byte starts afresh.
    CloseAddress(detector, out);
  }
  const int before = detector.state;
  detector.state = MatchLinkPrefix(before, byte, detector.https);
  if (detector.state == kLinkInAddress) {
    detector.address_tail.clear();
    detector.https_address = before == kLinkSeenHttpsColon;
  }
  return detector.state;
}

void FlushPendingLink(LinkDetector& detector, PageWriter& out) {
  CloseAddress(detector, out);
}

}  // namespace kestrova
