// Large buffers that each thread keeps from one conversion to the next, so
// that a batch of small files maps and faults their memory once instead of
// for every file.
#ifndef KESTROVA_ENGINE_KEPT_BUFFER_H_
#define KESTROVA_ENGINE_KEPT_BUFFER_H_

#include <cstddef>
#include <memory>
#include <vector>

namespace kestrova {

// kSize bytes, not cleared: what an earlier buffer of this size left there.
// Buffers alive at the same time are distinct.
template <size_t kSize>
class KeptBuffer {
 public:
  KeptBuffer() {
    auto& spares = Spares();
    if (spares.empty()) {
      data_.reset(new unsigned char[kSize]);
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
  static std::vector<std::unique_ptr<unsigned char[]>>& Spares() {
    thread_local std::vector<std::unique_ptr<unsigned char[]>> spares;
    return spares;
  }
  std::unique_ptr<unsigned char[]> data_;
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_KEPT_BUFFER_H_
