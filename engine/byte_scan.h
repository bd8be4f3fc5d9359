// Finding the next byte that needs attention, so that runs of plain bytes
// can be copied in one piece.
//
// The sets are template arguments, so that each scan compiles to straight
// compares with constants.
#ifndef KESTROVA_ENGINE_BYTE_SCAN_H_
#define KESTROVA_ENGINE_BYTE_SCAN_H_

#include <array>
#include <cstddef>

#include "engine/scan_path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova {

// The bytes that end a run.
template <unsigned char... kStops>
struct StopBytes {
  static constexpr std::array<bool, 256> kTable = [] {
    std::array<bool, 256> table{};
    ((table[kStops] = true), ...);
    return table;
  }();

#if defined(__SSE2__)
  // 0xFF in each lane that holds a stop.
  static __m128i Hits(__m128i block) {
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kStops))))), ...);
    return hits;
  }
#endif
};

// No lead byte: see CopyRun.
struct NoLead {};

// A lead byte that ends a run only where one of two given bytes follows it.
template <unsigned char kLead, unsigned char kFollower1, unsigned char kFollower2>
struct LeadByte {};

namespace scan_internal {

// The path ForceScanPath chose; kAuto unless a test chose one.
inline ScanPath forced_path = ScanPath::kAuto;

template <typename Lead>
struct LeadTraits {
  static constexpr bool kPresent = false;
  static constexpr unsigned char kByte = 0;
};

template <unsigned char kLead, unsigned char kFollower1, unsigned char kFollower2>
struct LeadTraits<LeadByte<kLead, kFollower1, kFollower2>> {
  static constexpr bool kPresent = true;
  static constexpr unsigned char kByte = kLead;
#if defined(__SSE2__)
  static __m128i Hits(__m128i block, __m128i next) {
    __m128i followed =
        _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(kFollower1))),
                     _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(kFollower2))));
    return _mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kLead))),
                         followed);
  }
#endif
};

}  // namespace scan_internal

// Copies the bytes at the start of data that end no run to out, and returns
// how many they are. out has room for size bytes; beyond the run it may be
// written on. Ending a run early is always allowed, since the caller takes
// the next byte on its own: byte by byte, a lead always ends it.
template <typename Stops, typename Lead = NoLead>
inline size_t CopyRun(const unsigned char* data, size_t size, unsigned char* out) {
  using Traits = scan_internal::LeadTraits<Lead>;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: copy them whole, then look for any stop. A
  // lead needs the byte after it in view, so it may not be the last one.
  constexpr size_t kView = Traits::kPresent ? 17 : 16;
  size_t vector_end = scan_internal::forced_path == ScanPath::kBytes ? 0 : size;
  for (; i + kView <= vector_end; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
    __m128i hits = Stops::Hits(block);
    if constexpr (Traits::kPresent) {
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
      hits = _mm_or_si128(hits, Traits::Hits(block, next));
    }
    int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < size; ++i) {
    unsigned char byte = data[i];
    if (Stops::kTable[byte] || (Traits::kPresent && byte == Traits::kByte)) break;
    out[i] = byte;
  }
  return i;
}

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_BYTE_SCAN_H_
