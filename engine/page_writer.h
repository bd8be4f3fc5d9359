// The page output of the document writer: a large buffer in front of the
// page's sink, which the writer, the link detector and their fixed-size
// stores write into.
//
// Offers
//   - PageWriter: bytes as they must reach the file, bytes through the
//     escape table, and the cursor protocol for writing straight into the
//     buffer (Cursor, Room, Advance).
#ifndef KESTROVA_ENGINE_PAGE_WRITER_H_
#define KESTROVA_ENGINE_PAGE_WRITER_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/engine.h"
#include "engine/escape.h"
#include "engine/kept_buffer.h"

namespace kestrova {

// Collects page bytes in a large buffer and hands them to a sink in blocks.
// After the first failed write it stores nothing more and Failed() says so.
class PageWriter {
 public:
  explicit PageWriter(ByteSink& sink) : sink_(sink) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Bytes exactly as they must reach the file.
  void Put(const unsigned char* data, size_t size) {
    if (size >= Room()) return PutAcrossDrains(data, size);
    if (size > 0) std::memcpy(Cursor(), data, size);  // data may be null then
    Advance(size);
  }
  void Put(std::string_view text) {
    Put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  // One byte through the escape table (see EscapeHtml), in one store.
  void PutEscaped(unsigned char byte) {
    const Escape& escape = EscapeOf(byte);
    std::memcpy(Cursor(), &escape, sizeof escape);  // Room() >= kMinRoom
    Advance(escape.size);
  }

  // For writing straight into the buffer: Room() bytes, never fewer than
  // kMinRoom, may be written at Cursor(); then Advance() takes the ones
  // that count.
  static constexpr size_t kMinRoom = 64;
  unsigned char* Cursor() { return buffer_.data() + used_; }
  size_t Room() const { return kCapacity - used_; }
  void Advance(size_t size) {
    used_ += size;
    KeepRoom();
  }

  // Hands everything buffered to the sink; false if any write failed.
  bool Flush();
  bool Failed() const { return failed_; }

  // The buffer's size: large enough that the sink sees few, big writes
  // (1 MiB was the fastest measured, as for the read block); small enough
  // to keep the memory of a conversion constant and modest. Tests may
  // shrink it (scan_path.h).
#ifdef KESTROVA_PAGE_BUFFER_CAPACITY
  static constexpr size_t kCapacity = KESTROVA_PAGE_BUFFER_CAPACITY;
#else
  static constexpr size_t kCapacity = 1024 * 1024;
#endif
  static_assert(kCapacity > kMinRoom, "the buffer must hold a run's room");

 private:
  void KeepRoom() {
    if (Room() < kMinRoom) Drain();
  }
  void PutAcrossDrains(const unsigned char* data, size_t size);
  void Drain();

  ByteSink& sink_;
  KeptBuffer<kCapacity> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_PAGE_WRITER_H_
