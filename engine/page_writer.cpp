/*
 * Spreads long writes over several buffer loads on their way to the sink.
 */
#include <cstring>

#include "engine/page_writer.h"

namespace kestrova {

void PageWriter::PutAcrossDrains(const unsigned char* data, size_t size) {
  while (size > 0) {
    // Advance() drains once less than kMinRoom is left, so take is never zero.
    size_t take = size < Room() ? size : Room();
    std::memcpy(Cursor(), data, take);
    data += take;
    size -= take;
    Advance(take);
  }
}

bool PageWriter::Flush() {
  Drain();
  return !failed_;
}

void PageWriter::Drain() {
  if (used_ > 0 && !failed_ && !sink_.Write(buffer_.data(), used_)) failed_ = true;
  // Reset after a failed write too, so writers keep their room.
  used_ = 0;
}

}  // namespace kestrova
