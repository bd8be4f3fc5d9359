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

// Writes the anchor of an address, with the prefix "https:/" where https is
// true and "http:/" otherwise, for a tail already escaped; kMinRoom bytes
// must be readable at it. The tail may lie in out's own buffer where out
// has room for the whole anchor and kMinRoom more.
void WriteAnchor(const unsigned char* escaped_tail, size_t size, bool https,
                 PageWriter& out) {
  if (https) return WriteAnchorWith(kHttpsOpen, kHttpsMiddle, escaped_tail, size, out);
  WriteAnchorWith(kHttpOpen, kHttpMiddle, escaped_tail, size, out);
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

LinkState LinkDetector::Match(LinkState state, unsigned char byte) const {
  if (byte == 'h') return LinkState::kSeenH;
  if (byte == 't' && state == LinkState::kSeenH) return LinkState::kSeenHt;
  if (byte == 't' && state == LinkState::kSeenHt) return LinkState::kSeenHtt;
  if (byte == 'p' && state == LinkState::kSeenHtt) return LinkState::kSeenHttp;
  if (byte == ':' && state == LinkState::kSeenHttp) return LinkState::kSeenHttpColon;
  if (byte == 's' && state == LinkState::kSeenHttp && links_ == LinkMode::kHttpAndHttps) {
    return LinkState::kSeenHttps;
  }
  if (byte == ':' && state == LinkState::kSeenHttps) return LinkState::kSeenHttpsColon;
  if (byte == '/' &&
      (state == LinkState::kSeenHttpColon || state == LinkState::kSeenHttpsColon)) {
    return LinkState::kInAddress;
  }
  return LinkState::kIdle;
}

LinkState LinkDetector::Feed(unsigned char byte, PageWriter& out) {
  if (InAddress()) {
    if (byte == '\n' || byte == ' ') {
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
  const LinkState before = state_;
  state_ = Match(before, byte);
  if (InAddress()) Open(before == LinkState::kSeenHttpsColon);
  return state_;
}

void LinkDetector::MatchCopied(const unsigned char* begin, const unsigned char* end) {
  unsigned char last[kHttpsPrefix.size() - 1];
  size_t seen = 0;
  for (const unsigned char* p = end; p > begin && seen < sizeof last;) {
    if (*--p != '\r') last[sizeof last - ++seen] = *p;
  }
  LinkState state = LinkState::kIdle;
  for (size_t k = sizeof last - seen; k < sizeof last; ++k) state = Match(state, last[k]);
  state_ = state;
}

void LinkDetector::Open(bool https) {
  state_ = LinkState::kInAddress;
  https_address_ = https;
  address_tail_.clear();
}

size_t LinkDetector::TakeRun(const unsigned char* data, size_t size) {
  if (size > address_tail_.Room()) size = address_tail_.Room();
  address_tail_.AppendRun(data, size);
  return size;
}

void LinkDetector::FlushPendingLink(PageWriter& out) {
  if (InAddress()) Close(out);
}

void LinkDetector::LinkWholeAddress(bool https, const unsigned char* escaped_tail,
                                    size_t size, PageWriter& out) {
  WriteAnchor(escaped_tail, size, https, out);
}

void LinkDetector::Close(PageWriter& out) {
  WriteAnchor(address_tail_.escaped(), address_tail_.escaped_size(), https_address_, out);
  address_tail_.clear();
  state_ = LinkState::kIdle;
}

}  // namespace kestrova
