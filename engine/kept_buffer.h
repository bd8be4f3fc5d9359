// Large buffers that each thread keeps from one conversion to the next, so
// that a batch of small files maps and faults their memory once instead of
// for every file.
//
// Offers
//   - KeptBuffer: a buffer of a fixed size that starts at a page's start;
//   - kBufferAlignment: that alignment.
#ifndef KESTROVA_ENGINE_KEPT_BUFFER_H_
#define KESTROVA_ENGINE_KEPT_BUFFER_H_

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kestrova {

// The system copies into and out of a buffer that starts at a page far
// faster than one that starts a few bytes past it (which is where the
// allocator puts a large block of its own): so every buffer that a read or
// a write is given starts at one. C++17's aligned new rather than
// aligned_alloc, which the Windows runtime lacks.
constexpr size_t kBufferAlignment = 4096;

// kSize bytes, not cleared: what an earlier buffer of this size left there.
// Buffers alive at the same time are distinct.
template <size_t kSize>
class KeptBuffer {
 public:
  KeptBuffer() {
    auto& spares = Spares();
    if (spares.empty()) {
      data_.reset(static_cast<unsigned char*>(
          ::operator new[](kSize, std::align_val_t{kBufferAlignment})));
    } else {
      data_ = std::move(spares.back());
      spares.pop_back();
    }
  }
  ~KeptBuffer() { Spares().push_back(std::move(data_)); }
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;

  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }

 private:
  struct AlignedDelete {
    void operator()(unsigned char* data) const {
      ::operator delete[](data, std::align_val_t{kBufferAlignment});
    }
  };
  using Storage = std::unique_ptr<unsigned char[], AlignedDelete>;

  static std::vector<Storage>& Spares() {
    thread_local std::vector<Storage> spares;
    return spares;
  }
  Storage data_;
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_KEPT_BUFFER_H_
