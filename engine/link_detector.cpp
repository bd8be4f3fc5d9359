#include <cstring>

#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {
namespace {

constexpr char kAnchorOpen[] = "<A HREF=\"http:/";
constexpr char kAnchorMiddle[] = "\">http:/";
constexpr char kAnchorClose[] = "</A>";
static_assert(kAnchorMarkup == sizeof kAnchorOpen + sizeof kAnchorMiddle + sizeof kAnchorClose - 3,
              "kAnchorMarkup counts the anchor's own bytes");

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
  WriteAnchor(tail.escaped(), tail.escaped_size(), out);
  detector.address_tail.clear();
  detector.state = kLinkIdle;
}

int MatchPrefix(int state, unsigned char byte) {
  if (byte == 'h') return kLinkSeenH;
  if (byte == 't' && state == kLinkSeenH) return kLinkSeenHt;
  if (byte == 't' && state == kLinkSeenHt) return kLinkSeenHtt;
  if (byte == 'p' && state == kLinkSeenHtt) return kLinkSeenHttp;
  if (byte == ':' && state == kLinkSeenHttp) return kLinkSeenHttpColon;
  if (byte == '/' && state == kLinkSeenHttpColon) return kLinkInAddress;
  return kLinkIdle;
}

}  // namespace

void WriteAnchor(const unsigned char* escaped_tail, size_t size, PageWriter& out) {
  // The address is escaped like body text, so that no byte of it can end
  // the attribute or open an element; a browser decodes it back.
  constexpr size_t kPiece = PageWriter::kMinRoom;
  if (size <= kPiece && out.Room() >= kAnchorMarkup + 2 * size + kPiece) {
    // The usual anchor: a short tail, read once, and room for all of it,
    // so that it is written with fixed-size stores and advanced once.
    unsigned char piece[kPiece];
    std::memcpy(piece, escaped_tail, kPiece);
    unsigned char* const begin = out.Cursor();
    unsigned char* cursor = Store(begin, kAnchorOpen);
    std::memcpy(cursor, piece, kPiece);
    cursor = Store(cursor + size, kAnchorMiddle);
    std::memcpy(cursor, piece, kPiece);
    cursor = Store(cursor + size, kAnchorClose);
    out.Advance(static_cast<size_t>(cursor - begin));
    return;
  }
  out.Put(kAnchorOpen);
  PutTail(escaped_tail, size, out);
  out.Put(kAnchorMiddle);
  PutTail(escaped_tail, size, out);
  out.Put(kAnchorClose);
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
  detector.state = MatchPrefix(detector.state, byte);
  if (detector.state == kLinkInAddress) detector.address_tail.clear();
  return detector.state;
}

void FlushPendingLink(LinkDetector& detector, PageWriter& out) {
  CloseAddress(detector, out);
}

}  // namespace kestrova
