#include "engine/link_detector.h"

#include <cstring>
#include <string_view>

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

// The anchor with the prefix its open and middle pieces end in. Never
// inlined: its callers are inlined into the body's copy loops, which it
// would leave short of registers.
template <size_t kOpenSize, size_t kMiddleSize>
__attribute__((noinline)) void WriteAnchorWith(const char (&open)[kOpenSize],
                                               const char (&middle)[kMiddleSize],
                                               const unsigned char* escaped_tail, size_t size,
                                               PageWriter& out) {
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

void PutEscapedBytes(const unsigned char* data, size_t size, PageWriter& out) {
  for (size_t k = 0; k < size; ++k) out.PutEscaped(data[k]);
}

// The inline style's anchor of the address prefix + run[0, size).
void WriteInlineAnchor(std::string_view prefix, const unsigned char* run, size_t size,
                       PageWriter& out) {
  out.Put("<A HREF=\"");
  out.Put(prefix);
  PutEscapedBytes(run, size, out);
  out.Put("\">");
  out.Put(prefix);
  PutEscapedBytes(run, size, out);
  out.Put(kAnchorClose);
}

// What the inline style holds in each state of a prefix: the bytes
// matched so far.
std::string_view HeldPrefix(LinkState state) {
  switch (state) {
    case LinkState::kSeenH: return kInlineHttpPrefix.substr(0, 1);
    case LinkState::kSeenHt: return kInlineHttpPrefix.substr(0, 2);
    case LinkState::kSeenHtt: return kInlineHttpPrefix.substr(0, 3);
    case LinkState::kSeenHttp: return kInlineHttpPrefix.substr(0, 4);
    case LinkState::kSeenHttpColon: return kInlineHttpPrefix.substr(0, 5);
    case LinkState::kSeenHttpColonSlash: return kInlineHttpPrefix.substr(0, 6);
    case LinkState::kSeenHttps: return kInlineHttpsPrefix.substr(0, 5);
    case LinkState::kSeenHttpsColon: return kInlineHttpsPrefix.substr(0, 6);
    case LinkState::kSeenHttpsColonSlash: return kInlineHttpsPrefix.substr(0, 7);
    case LinkState::kIdle:
    case LinkState::kInAddress:
    case LinkState::kInLongRun:
      break;
  }
  return {};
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

size_t AddressRun::AddressSize() const {
  const unsigned char* const run = bytes_.data();
  size_t parentheses = 0;  // opened less closed, as far as the run goes
  size_t closed_parentheses = 0;
  size_t brackets = 0;
  size_t closed_brackets = 0;
  for (size_t k = 0; k < size_; ++k) {
    parentheses += run[k] == '(';
    closed_parentheses += run[k] == ')';
    brackets += run[k] == '[';
    closed_brackets += run[k] == ']';
  }
  size_t end = size_;
  while (end > 0) {
    const unsigned char last = run[end - 1];
    if (std::string_view(".,:;!?'").find(static_cast<char>(last)) != std::string_view::npos) {
      --end;
    } else if (last == ')' && closed_parentheses > parentheses) {
      --closed_parentheses;
      --end;
    } else if (last == ']' && closed_brackets > brackets) {
      --closed_brackets;
      --end;
    } else {
      break;
    }
  }
  return end;
}

template <bool kInlineStyle>
LinkState LinkDetector<kInlineStyle>::Match(LinkState state, unsigned char byte) const {
  if (byte == 'h') return LinkState::kSeenH;
  if (byte == 't' && state == LinkState::kSeenH) return LinkState::kSeenHt;
  if (byte == 't' && state == LinkState::kSeenHt) return LinkState::kSeenHtt;
  if (byte == 'p' && state == LinkState::kSeenHtt) return LinkState::kSeenHttp;
  if (byte == ':' && state == LinkState::kSeenHttp) return LinkState::kSeenHttpColon;
  if (byte == 's' && state == LinkState::kSeenHttp &&
      (links_ == LinkMode::kHttpAndHttps || kInlineStyle)) {
    return LinkState::kSeenHttps;
  }
  if (byte == ':' && state == LinkState::kSeenHttps) return LinkState::kSeenHttpsColon;
  if (byte == '/' && state == LinkState::kSeenHttpColon) {
    return kInlineStyle ? LinkState::kSeenHttpColonSlash : LinkState::kInAddress;
  }
  if (byte == '/' && state == LinkState::kSeenHttpsColon) {
    return kInlineStyle ? LinkState::kSeenHttpsColonSlash : LinkState::kInAddress;
  }
  if (kInlineStyle && byte == '/' &&
      (state == LinkState::kSeenHttpColonSlash || state == LinkState::kSeenHttpsColonSlash)) {
    return LinkState::kInAddress;
  }
  return LinkState::kIdle;
}

template <bool kInlineStyle>
LinkState LinkDetector<kInlineStyle>::Feed(unsigned char byte, PageWriter& out) {
  if constexpr (kInlineStyle) return FeedInline(byte, out);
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

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::MatchCopied(const unsigned char* begin,
                                              const unsigned char* end) {
  unsigned char last[kHttpsPrefix.size() - 1];
  size_t seen = 0;
  for (const unsigned char* p = end; p > begin && seen < sizeof last;) {
    if (*--p != '\r') last[sizeof last - ++seen] = *p;
  }
  LinkState state = LinkState::kIdle;
  for (size_t k = sizeof last - seen; k < sizeof last; ++k) state = Match(state, last[k]);
  state_ = state;
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::Open(bool https) {
  state_ = LinkState::kInAddress;
  https_address_ = https;
  address_tail_.clear();
}

template <bool kInlineStyle>
LinkState LinkDetector<kInlineStyle>::FeedInline(unsigned char byte, PageWriter& out) {
  if (InInlineRun()) {
    if (IsInlineAddressByte(byte)) {
      HoldInlineByte(byte, out);
      return state_;
    }
    // The byte ends the run; it is no "h", so nothing begins with it.
    if (InAddress()) CloseInline(out);
    state_ = LinkState::kIdle;
    return state_;
  }
  const LinkState before = state_;
  state_ = Match(before, byte);
  // A broken match gives back what it held; "h" is held afresh.
  if (before != LinkState::kIdle &&
      (state_ == LinkState::kIdle || state_ == LinkState::kSeenH)) {
    out.Put(HeldPrefix(before));
  }
  if (InAddress()) Open(before == LinkState::kSeenHttpsColonSlash);
  return state_;
}

template <bool kInlineStyle>
bool LinkDetector<kInlineStyle>::HoldInlineByte(unsigned char byte, PageWriter& out) {
  if (InAddress() && address_run_.full()) {
    WriteHeldAsText(out);
    state_ = LinkState::kInLongRun;
  }
  if (!InAddress()) return false;
  address_run_.Append(byte);
  return true;
}

template <bool kInlineStyle>
size_t LinkDetector<kInlineStyle>::TakeInlineRun(const unsigned char* data, size_t size,
                                                 PageWriter& out) {
  size_t taken = 0;
  for (; taken < size && IsInlineAddressByte(data[taken]); ++taken) {
    if (!HoldInlineByte(data[taken], out)) out.PutEscaped(data[taken]);
  }
  return taken;
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::CloseInline(PageWriter& out) {
  const size_t size = address_run_.AddressSize();
  if (size == 0) {
    WriteHeldAsText(out);
  } else {
    WriteInlineAnchor(https_address_ ? kInlineHttpsPrefix : kInlineHttpPrefix,
                      address_run_.data(), size, out);
    PutEscapedBytes(address_run_.data() + size, address_run_.size() - size, out);
  }
  address_run_.clear();
  state_ = LinkState::kIdle;
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::WriteHeldAsText(PageWriter& out) {
  out.Put(https_address_ ? kInlineHttpsPrefix : kInlineHttpPrefix);
  PutEscapedBytes(address_run_.data(), address_run_.size(), out);
  address_run_.clear();
}

template <bool kInlineStyle>
size_t LinkDetector<kInlineStyle>::TakeRun(const unsigned char* data, size_t size) {
  if (size > address_tail_.Room()) size = address_tail_.Room();
  address_tail_.AppendRun(data, size);
  return size;
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::FlushPendingLink(PageWriter& out) {
  if constexpr (kInlineStyle) {
    if (InAddress()) CloseInline(out);
    if (InPrefix()) out.Put(HeldPrefix(state_));
    state_ = LinkState::kIdle;
    return;
  }
  if (InAddress()) Close(out);
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::LinkWholeAddress(bool https, const unsigned char* escaped_tail,
                                    size_t size, PageWriter& out) {
  WriteAnchor(escaped_tail, size, https, out);
}

template <bool kInlineStyle>
void LinkDetector<kInlineStyle>::Close(PageWriter& out) {
  WriteAnchor(address_tail_.escaped(), address_tail_.escaped_size(), https_address_, out);
  address_tail_.clear();
  state_ = LinkState::kIdle;
}

template class LinkDetector<false>;
template class LinkDetector<true>;

}  // namespace kestrova
