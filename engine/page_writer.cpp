#include <cstring>

#include "engine/byte_scan.h"
#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {

PageWriter::PageWriter(ByteSink& sink)
    : sink_(sink), buffer_(new unsigned char[kCapacity]) {}

PageWriter::~PageWriter() { delete[] buffer_; }

void PageWriter::Put(const unsigned char* data, size_t size) {
  while (size > 0) {
    size_t take = size < Room() ? size : Room();
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ == kCapacity) Drain();
  }
}

void PageWriter::PutEscaped(const unsigned char* data, size_t size) {
  using Escaped = StopBytes<'<', '>', '&', '"', '\n'>;
  while (size > 0) {
    size_t room = Room();
    size_t run = CopyRun<Escaped>(data, size < room ? size : room, Cursor());
    Advance(run);
    data += run;
    size -= run;
    if (size == 0 || run == room) continue;  // done, or the buffer was full
    std::string_view replacement = EscapeOf(*data);
    if (replacement.empty()) {
      Put(*data);
    } else {
      Put(replacement);
    }
    ++data;
    --size;
  }
}

bool PageWriter::Flush() {
  Drain();
  return !failed_;
}

void PageWriter::Drain() {
  if (used_ > 0 && !failed_ && !sink_.Write(buffer_, used_)) failed_ = true;
  used_ = 0;
}

}  // namespace kestrova
