/*
 * Measures the run before the next stop byte: with SSE2, whole blocks of sixteen are compared with
 * the list of stops, and the bytes left are looked up in a table of the same stops.
 */
#include "engine/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova {

StopSet::StopSet(std::initializer_list<unsigned char> stops) {
  for (unsigned char stop : stops) {
    // A stop without room stays out of the table too, so both loops agree.
    if (member_[stop] || count_ == sizeof stops_) continue;
    member_[stop] = true;
    stops_[count_++] = stop;
  }
}

size_t StopSet::RunLength(const unsigned char* data, size_t size) const {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: compare with every stop and look for any hit.
  __m128i stops[16];
  for (size_t k = 0; k < count_; ++k) {
    stops[k] = _mm_set1_epi8(static_cast<char>(stops_[k]));
  }
  for (; i + 16 <= size; i += 16) {
    __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_setzero_si128();
    for (size_t k = 0; k < count_; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, stops[k]));
    }
    int mask = _mm_movemask_epi8(hits);
    // The lowest bit is the earliest byte: hits in lanes 3 and 9 give 0x208, so i + 3.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < size && !member_[data[i]]) ++i;
  return i;
}

}  // namespace kestrova
