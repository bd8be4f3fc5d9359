#include "engine/engine.h"

namespace kestrova {
namespace {

void WriteAnchor(const std::string& tail, PageWriter& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
  // The address is escaped like body text, so that no byte of it can end
  // the attribute or open an element; a browser decodes it back.
  out.Put("<A HREF=\"http:/");
  out.PutEscaped(bytes, tail.size());
  out.Put("\">http:/");
  out.PutEscaped(bytes, tail.size());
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

int FeedLinkDetector(LinkDetector& detector, unsigned char byte,
                     PageWriter& out) {
  if (detector.state == kLinkInAddress) {
    if (byte == '\n' || byte == ' ') {
      CloseAddress(detector, out);
      return detector.state;
    }
    if (byte == 0x00) return detector.state;
    if (detector.address_tail.size() < kMaxAddressTail) {
      detector.address_tail += static_cast<char>(byte);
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
