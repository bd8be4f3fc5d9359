#include "engine/scanner.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/escape.h"
#include "engine/link_style.h"
#include "engine/scan_path.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kestrova {
namespace {

// What a group's bytes are, one bit per byte; ScanGroups combines them
// into the event masks.
struct Planes {
  uint64_t special;     // < > & " 0x1A
  uint64_t line_ends;   // CR and LF
  uint64_t lone;        // a CR that no LF follows, an LF that no CR precedes
  uint64_t ends;        // space and 0x00
  uint64_t starts;      // what the style's start test marks, or a first
                        // byte of a prefix too near the end to tell
};

template <typename Style>
constexpr bool kLinks = !Style::kPrefixes.empty();

// Whether the style's addresses need the scanner's marks: those of the
// after styles do, while the inline style's detector takes its runs
// itself (LinkDetector::CollectAddressBytes).
template <typename Style>
constexpr bool kMarksAddresses = kLinks<Style> && !Style::kReplacesAddress;

// How many bytes a vector path reads from a group's start: the group, and
// past its end what a start test reads (and Lone, one byte). It reads the
// byte before the group too.
template <typename Style>
constexpr size_t kVectorView = kGroupSize + (Style::kReach > 2 ? Style::kReach : 2) - 1;

EventMasks Combine(const Planes& planes) {
  EventMasks masks;
  masks.text = planes.special | planes.lone;
  masks.address_starts = planes.starts;
  masks.in_address = planes.special | planes.line_ends | planes.ends;
  return masks;
}

// One byte at a time: the fallback, and the block's first and last group
// on every path (below).
template <typename Style>
Planes BytePlanes(const unsigned char* p, size_t available, bool cr_before);

// The one-byte path's primitives (scan_kernel.inc): a mask is a bool.
namespace bytes {
struct V {
  static constexpr size_t kWidth = 1;
  using Mask = bool;
  static unsigned char Load(const unsigned char* p) { return *p; }
  static bool Eq(unsigned char byte, unsigned char c) { return byte == c; }
  static bool Near(unsigned char byte, unsigned char c, unsigned char ignored) {
    return (byte | ignored) == c;
  }
  static bool And(bool a, bool b) { return a && b; }
  static bool Or(bool a, bool b) { return a || b; }
  static bool AndNot(bool a, bool b) { return !a && b; }
  static bool All() { return true; }
  static bool None() { return false; }
  static uint64_t Bits(bool mask) { return mask; }
};
#include "engine/scan_kernel.inc"
}  // namespace bytes

enum ByteClass : unsigned char {
  kSpecial = 1,
  kCr = 2,
  kLf = 4,
  kEnd = 8,
  kFirst = 16,  // where the style's start test or one of its prefixes begins
};

template <typename Style>
constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (const HtmlSpecial& special : kHtmlSpecials) classes[special.byte] = kSpecial;
  classes[kCtrlZ] = kSpecial;
  classes['\r'] = kCr;
  classes['\n'] = kLf;
  classes[' '] = kEnd;
  classes[0] = kEnd;
  for (std::string_view spelling : Style::kStarts) {
    classes[static_cast<unsigned char>(spelling[0])] |= kFirst;
  }
  for (const LinkPrefix& prefix : Style::kPrefixes) {
    classes[static_cast<unsigned char>(prefix.text[0])] |= kFirst;
  }
  return classes;
}();

// available counts the bytes from p to the block's end;
// cr_before tells whether the byte before p, in the block, is a CR. Where
// fewer than the start test's bytes are left, a byte that may begin a
// prefix is marked: its rest is out of view.
template <typename Style>
Planes BytePlanes(const unsigned char* p, size_t available, bool cr_before) {
  Planes planes{};
  size_t size = available < kGroupSize ? available : kGroupSize;
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte_class = kClasses<Style>[p[i]];
    if (byte_class == 0) continue;
    uint64_t bit = uint64_t{1} << i;
    if (byte_class & kSpecial) planes.special |= bit;
    if (byte_class & (kCr | kLf)) planes.line_ends |= bit;
    if ((byte_class & kCr) && !(i + 1 < available && p[i + 1] == '\n')) planes.lone |= bit;
    if ((byte_class & kLf) && !(i > 0 ? p[i - 1] == '\r' : cr_before)) planes.lone |= bit;
    if (byte_class & kEnd) planes.ends |= bit;
    if constexpr (kLinks<Style>) {
      if ((byte_class & kFirst) &&
          (available - i < Style::kReach || bytes::Starts<Style>(p + i))) {
        planes.starts |= bit;
      }
    }
  }
  return planes;
}

// The vector paths' primitives (scan_kernel.inc). Compares are combined
// before they become bits, the costly step below AVX-512.

// The two pairs that Special compares at once are the HTML special
// characters.
constexpr bool SpecialsAreTwoPairs() {
  size_t count = 0;
  for (const HtmlSpecial& special : kHtmlSpecials) {
    if ((special.byte | 0x02) != '>' && (special.byte | 0x04) != '&') return false;
    ++count;
  }
  return count == 4;
}
static_assert(SpecialsAreTwoPairs(), "the vector compares find every HTML special character");

#if defined(__SSE2__)
namespace sse2 {
struct V {
  static constexpr size_t kWidth = 16;
  using Mask = __m128i;
  static __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static __m128i Eq(__m128i bytes, unsigned char c) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
  }
  static __m128i Near(__m128i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(ignored))), c);
  }
  static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
  static __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
  static __m128i All() { return _mm_set1_epi8(-1); }
  static __m128i None() { return _mm_setzero_si128(); }
  static uint64_t Bits(__m128i marks) {
    return static_cast<uint32_t>(_mm_movemask_epi8(marks));
  }
};
#include "engine/scan_kernel.inc"
}  // namespace sse2
#endif

#if defined(KESTROVA_SCAN_WIDE)
// Every function from here to the end of the region is compiled for the
// instruction set named, as if it carried the target attribute.
#if defined(__clang__)
#define KESTROVA_TARGET_REGION(isa) \
  _Pragma(KESTROVA_STRING(clang attribute push(__attribute__((target(isa))), apply_to = function)))
#define KESTROVA_END_TARGET_REGION _Pragma("clang attribute pop")
#else
#define KESTROVA_TARGET_REGION(isa) \
  _Pragma("GCC push_options") _Pragma(KESTROVA_STRING(GCC target(isa)))
#define KESTROVA_END_TARGET_REGION _Pragma("GCC pop_options")
#endif
#define KESTROVA_STRING(text) #text

KESTROVA_TARGET_REGION("avx2")
namespace avx2 {
struct V {
  static constexpr size_t kWidth = 32;
  using Mask = __m256i;
  static __m256i Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static __m256i Eq(__m256i bytes, unsigned char c) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(c)));
  }
  static __m256i Near(__m256i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm256_or_si256(bytes, _mm256_set1_epi8(static_cast<char>(ignored))), c);
  }
  static __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  static __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  static __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
  static __m256i All() { return _mm256_set1_epi8(-1); }
  static __m256i None() { return _mm256_setzero_si256(); }
  static uint64_t Bits(__m256i marks) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(marks));
  }
};
#include "engine/scan_kernel.inc"
}  // namespace avx2
KESTROVA_END_TARGET_REGION

// AVX-512 compares yield bit masks directly: a group is one vector.
KESTROVA_TARGET_REGION("avx512bw")
namespace avx512 {
struct V {
  static constexpr size_t kWidth = 64;
  using Mask = uint64_t;
  static __m512i Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static uint64_t Eq(__m512i bytes, unsigned char c) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(c)));
  }
  static uint64_t Near(__m512i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm512_or_si512(bytes, _mm512_set1_epi8(static_cast<char>(ignored))), c);
  }
  static uint64_t And(uint64_t a, uint64_t b) { return a & b; }
  static uint64_t Or(uint64_t a, uint64_t b) { return a | b; }
  static uint64_t AndNot(uint64_t a, uint64_t b) { return ~a & b; }
  static uint64_t All() { return ~uint64_t{0}; }
  static uint64_t None() { return 0; }
  static uint64_t Bits(uint64_t marks) { return marks; }
};
#include "engine/scan_kernel.inc"
}  // namespace avx512
KESTROVA_END_TARGET_REGION
#endif

using ScanFunction = void (*)(const unsigned char*, size_t, size_t, size_t, EventMasks*);

// A path's scans, one for each link style: without links only the text
// marks are needed, and found sooner, and each style's marks have a
// function of their own, so that asking for one leaves the code of the
// others as it is.
struct ScanFunctions {
  std::array<ScanFunction, kLinkStyles> by_mode{};

  ScanFunction For(LinkMode links) const { return by_mode[static_cast<size_t>(links)]; }
  bool available() const { return by_mode[0] != nullptr; }
};

// The scans of a path, one for each link style.
template <template <typename> class Scan>
constexpr ScanFunctions ScansOf() {
  return WithEveryLinkStyle([](auto... styles) {
    return ScanFunctions{{Scan<decltype(styles)>::Run...}};
  });
}

template <typename Style>
struct ScanBytes {
  static void Run(const unsigned char* block, size_t block_size, size_t offset, size_t groups,
                  EventMasks* masks) {
    bytes::ScanGroupsWith<Style>(block, block_size, offset, groups, masks);
  }
};

#if defined(__SSE2__)
template <typename Style>
struct ScanSse2 {
  __attribute__((flatten)) static void Run(const unsigned char* block, size_t block_size,
                                           size_t offset, size_t groups, EventMasks* masks) {
    sse2::ScanGroupsWith<Style>(block, block_size, offset, groups, masks);
  }
};
#endif

#if defined(KESTROVA_SCAN_WIDE)
// flatten inlines the shared templates here, where AVX2 may be used.
template <typename Style>
struct ScanAvx2 {
  __attribute__((target("avx2"), flatten)) static void Run(const unsigned char* block,
                                                           size_t block_size, size_t offset,
                                                           size_t groups, EventMasks* masks) {
    avx2::ScanGroupsWith<Style>(block, block_size, offset, groups, masks);
  }
};

template <typename Style>
struct ScanAvx512 {
  __attribute__((target("avx512bw"), flatten)) static void Run(
      const unsigned char* block, size_t block_size, size_t offset, size_t groups,
      EventMasks* masks) {
    avx512::ScanGroupsWith<Style>(block, block_size, offset, groups, masks);
  }
};
#endif

// The functions of a path, or none where this build or processor has
// none.
ScanFunctions FunctionsOf(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx512:
#if defined(KESTROVA_SCAN_WIDE)
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx512bw")) return ScansOf<ScanAvx512>();
#endif
      return {};
    case ScanPath::kAvx2:
#if defined(KESTROVA_SCAN_WIDE)
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2")) return ScansOf<ScanAvx2>();
#endif
      return {};
    case ScanPath::kSse2:
#if defined(__SSE2__)
      return ScansOf<ScanSse2>();
#else
      return {};
#endif
    case ScanPath::kBytes:
      return ScansOf<ScanBytes>();
    case ScanPath::kAuto:
      return FunctionsOf(WidestScanPath());
  }
  return {};
}

ScanPath active_path = WidestScanPath();
ScanFunctions active_scans = FunctionsOf(active_path);

}  // namespace

ScanPath WidestScanPath() {
  for (ScanPath path : {ScanPath::kAvx512, ScanPath::kAvx2, ScanPath::kSse2}) {
    if (FunctionsOf(path).available()) return path;
  }
  return ScanPath::kBytes;
}

ScanPath ActiveScanPath() { return active_path; }

void ScanGroups(const unsigned char* block, size_t block_size, size_t offset,
                size_t groups, LinkMode links, EventMasks* masks) {
  active_scans.For(links)(block, block_size, offset, groups, masks);
}

bool ForceScanPath(ScanPath path) {
  ScanFunctions functions = FunctionsOf(path);
  if (!functions.available()) return false;
  active_path = path == ScanPath::kAuto ? WidestScanPath() : path;
  active_scans = functions;
  return true;
}

}  // namespace kestrova
