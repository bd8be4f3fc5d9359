// Finding the next byte that needs attention, so that runs of plain bytes
// can be copied in one piece.
#ifndef KESTROVA_ENGINE_BYTE_SCAN_H_
#define KESTROVA_ENGINE_BYTE_SCAN_H_

#include <cstddef>
#include <initializer_list>

namespace kestrova {

// A small set of bytes (at most 16) that end a run.
class StopSet {
 public:
  StopSet(std::initializer_list<unsigned char> stops);

  // How many bytes at the start of data are not in the set.
  size_t RunLength(const unsigned char* data, size_t size) const;

 private:
  bool member_[256] = {};
  unsigned char stops_[16] = {};
  size_t count_ = 0;
};

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_BYTE_SCAN_H_
