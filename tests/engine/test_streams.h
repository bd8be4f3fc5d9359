// In-memory sources and sinks for driving the engine in tests.
#ifndef KESTROVA_TESTS_ENGINE_TEST_STREAMS_H_
#define KESTROVA_TESTS_ENGINE_TEST_STREAMS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace kestrova {

// Delivers a string in blocks of at most block_size bytes; optionally fails
// once fail_after bytes have been delivered.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string data, size_t block_size = 1 << 20,
                        size_t fail_after = std::string::npos)
      : data_(std::move(data)), block_size_(block_size), fail_after_(fail_after) {}

  ReadResult Read(unsigned char* buffer, size_t capacity) override {
    if (position_ >= fail_after_) return {0, true};
    size_t size = std::min({capacity, block_size_, data_.size() - position_,
                            fail_after_ - position_});
    std::memcpy(buffer, data_.data() + position_, size);
    position_ += size;
    return {size, false};
  }

 protected:
  std::string data_;
  size_t block_size_;
  size_t fail_after_;
  size_t position_ = 0;
};

// A StringSource that offers positioned reads too, as a regular file does:
// each of at most block_size bytes, failing from fail_after on as Read
// does. Counts the bytes they gave.
class FileLikeSource : public StringSource {
 public:
  using StringSource::StringSource;

  std::optional<ReadResult> ReadAt(uint64_t offset, unsigned char* buffer,
                                   size_t capacity) override {
    if (offset >= fail_after_) return ReadResult{0, true};
    if (offset >= data_.size()) return ReadResult{0, false};
    const size_t at = static_cast<size_t>(offset);
    size_t size = std::min({capacity, block_size_, data_.size() - at, fail_after_ - at});
    std::memcpy(buffer, data_.data() + at, size);
    read_at_bytes_ += size;
    return ReadResult{size, false};
  }

  size_t read_at_bytes() const { return read_at_bytes_; }

 private:
  size_t read_at_bytes_ = 0;
};

// Collects everything written; optionally refuses writes once it holds
// capacity bytes.
class StringSink : public ByteSink {
 public:
  explicit StringSink(size_t capacity = std::string::npos) : capacity_(capacity) {}

  bool Write(const unsigned char* data, size_t size) override {
    if (data_.size() + size > capacity_) return false;
    data_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }

  const std::string& data() const { return data_; }

 private:
  size_t capacity_;
  std::string data_;
};

}  // namespace kestrova

#endif  // KESTROVA_TESTS_ENGINE_TEST_STREAMS_H_
