#include "engine/link_detector.h"

#include <cstring>
#include <string_view>

#include "engine/escape.h"

namespace kestrova {
namespace link_internal {
namespace {

// Stores a piece of the anchor's own text; returns the new cursor.
unsigned char* Store(unsigned char* cursor, const AnchorPieces::Piece& piece) {
  std::memcpy(cursor, piece.bytes, sizeof piece.bytes);
  return cursor + piece.size;
}

// Where the page buffer is short of room for the whole anchor: a short
// tail, which is then in the tail's own buffer, is copied in one store of
// kMinRoom bytes, which both buffers have.
void PutTail(const unsigned char* tail, size_t size, PageWriter& out) {
  if (size > PageWriter::kMinRoom) return out.Put(tail, size);
  std::memcpy(out.Cursor(), tail, PageWriter::kMinRoom);
  out.Advance(size);
}

void PutPiece(const AnchorPieces::Piece& piece, PageWriter& out) {
  out.Put(piece.bytes, piece.size);
}

}  // namespace

// Never inlined: its callers are inlined into the body's copy loops, which
// it would leave short of registers.
__attribute__((noinline)) void WriteAnchor(const AnchorPieces& pieces,
                                           const unsigned char* escaped_tail, size_t size,
                                           PageWriter& out) {
  // The address is escaped like body text, so that no byte of it can end
  // the attribute or open an element; a browser decodes it back.
  constexpr size_t kPiece = PageWriter::kMinRoom;
  static_assert(sizeof pieces.open.bytes <= kPiece, "a piece's store stays inside the room");
  if (size <= kPiece && out.Room() >= kAnchorMarkup + 2 * size + kPiece) {
    // The usual anchor: a short tail, read once, and room for all of it,
    // so that it is written with fixed-size stores and advanced once.
    unsigned char piece[kPiece];
    std::memcpy(piece, escaped_tail, kPiece);
    unsigned char* const begin = out.Cursor();
    unsigned char* cursor = Store(begin, pieces.open);
    std::memcpy(cursor, piece, kPiece);
    cursor = Store(cursor + size, pieces.middle);
    std::memcpy(cursor, piece, kPiece);
    cursor += size;
    std::memcpy(cursor, kAnchorClose.data(), kAnchorClose.size());
    cursor += kAnchorClose.size();
    out.Advance(static_cast<size_t>(cursor - begin));
    return;
  }
  PutPiece(pieces.open, out);
  PutTail(escaped_tail, size, out);
  PutPiece(pieces.middle, out);
  PutTail(escaped_tail, size, out);
  out.Put(kAnchorClose);
}

void PutEscapedBytes(const unsigned char* data, size_t size, PageWriter& out) {
  for (size_t k = 0; k < size; ++k) out.PutEscaped(data[k]);
}

}  // namespace link_internal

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

}  // namespace kestrova
