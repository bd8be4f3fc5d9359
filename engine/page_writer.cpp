#include <cstring>

#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {
namespace {

// Large enough that the sink sees few, big writes; small enough to keep the
// memory of a conversion constant and modest.
constexpr size_t kPageBufferSize = 256 * 1024;

}  // namespace

PageWriter::PageWriter(ByteSink& sink)
    : sink_(sink), buffer_(new unsigned char[kPageBufferSize]) {}

PageWriter::~PageWriter() { delete[] buffer_; }

void PageWriter::Put(const unsigned char* data, size_t size) {
  while (size > 0) {
    size_t room = kPageBufferSize - used_;
    size_t take = size < room ? size : room;
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ == kPageBufferSize) Drain();
  }
}

void PageWriter::Put(std::string_view text) {
  Put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void PageWriter::Put(unsigned char byte) {
  buffer_[used_++] = byte;
  if (used_ == kPageBufferSize) Drain();
}

void PageWriter::PutEscaped(const unsigned char* data, size_t size) {
  size_t run_start = 0;
  for (size_t i = 0; i < size; ++i) {
    std::string_view replacement = EscapeOf(data[i]);
    if (replacement.empty()) continue;
    Put(data + run_start, i - run_start);
    Put(replacement);
    run_start = i + 1;
  }
  Put(data + run_start, size - run_start);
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
