#include <cstring>

#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {
namespace {

// Most addresses are short: their tail is copied in one store of
// kMinRoom bytes, which both the page buffer and the tail's buffer have.
void PutTail(const AddressTail& tail, PageWriter& out) {
  if (tail.escaped_size() > PageWriter::kMinRoom) {
    out.Put(tail.escaped(), tail.escaped_size());
    return;
  }
  std::memcpy(out.Cursor(), tail.escaped(), PageWriter::kMinRoom);
  out.Advance(tail.escaped_size());
}

void WriteAnchor(const AddressTail& tail, PageWriter& out) {
  // The address is escaped like body text, so that no byte of it can end
  // the attribute or open an element; a browser decodes it back.
  out.Put("<A HREF=\"http:/");
  PutTail(tail, out);
  out.Put("\">http:/");
  PutTail(tail, out);
  out.Put("</A>");
}

void CloseAddress(LinkDetector& detector, PageWriter& out) {
  WriteAnchor(detector.address_tail, out);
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
