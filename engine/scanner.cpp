#include "engine/scanner.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/escape.h"
#include "engine/link_detector.h"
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
  uint64_t starts;   // "h" of a prefix, or an "h" too near the end to tell
};

// How many bytes from an "h" on tell whether it is marked. The inline
// style marks each "h" that "t" or a CR follows, since a CR dropped inside
// its prefix would otherwise let the prefix be copied before it is known:
// the detector holds a prefix back, and matches it byte by byte.
constexpr size_t PrefixReach(LinkMode links) {
  switch (links) {
    case LinkMode::kHttpAndHttps: return kHttpsPrefix.size();
    case LinkMode::kInline: return 2;
    case LinkMode::kNone:
    case LinkMode::kHttp:
      break;
  }
  return kHttpPrefix.size();
}

bool Spells(const unsigned char* p, std::string_view prefix) {
  return std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

enum ByteClass : unsigned char {
  kSpecial = 1,
  kCr = 2,
  kLf = 4,
  kEnd = 8,
  kH = 16,
};

constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (const HtmlSpecial& special : kHtmlSpecials) classes[special.byte] = kSpecial;
  classes[kCtrlZ] = kSpecial;
  classes['\r'] = kCr;
  classes['\n'] = kLf;
  classes[' '] = kEnd;
  classes[0] = kEnd;
  classes['h'] = kH;
  return classes;
}();

// One byte at a time: the fallback, and the block's first and last group
// on every path. available counts the bytes from p to the block's end;
// cr_before tells whether the byte before p, in the block, is a CR.
template <LinkMode kLinks>
Planes BytePlanes(const unsigned char* p, size_t available, bool cr_before) {
  constexpr bool kHttps = kLinks == LinkMode::kHttpAndHttps;
  Planes planes{};
  size_t size = available < kGroupSize ? available : kGroupSize;
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte_class = kClasses[p[i]];
    if (byte_class == 0) continue;
    uint64_t bit = uint64_t{1} << i;
    if (byte_class & kSpecial) planes.special |= bit;
    if (byte_class & (kCr | kLf)) planes.line_ends |= bit;
    if ((byte_class & kCr) && !(i + 1 < available && p[i + 1] == '\n')) planes.lone |= bit;
    if ((byte_class & kLf) && !(i > 0 ? p[i - 1] == '\r' : cr_before)) planes.lone |= bit;
    if (byte_class & kEnd) planes.ends |= bit;
    if (!(byte_class & kH)) continue;
    if (available - i < PrefixReach(kLinks)) {
      planes.starts |= bit;
    } else if constexpr (kLinks == LinkMode::kInline) {
      if (p[i + 1] == 't' || p[i + 1] == '\r') planes.starts |= bit;
    } else if (Spells(p + i, kHttpPrefix) || (kHttps && Spells(p + i, kHttpsPrefix))) {
      planes.starts |= bit;
    }
  }
  return planes;
}

struct Bytes {
  static constexpr size_t kWidth = 1;
};

// The vector paths. Each answers, for the kWidth bytes at p, one bit per
// byte: Special (< > & " 0x1A), LineEnds (CR, LF), Lone (a CR that no LF
// follows, an LF that no CR precedes, with the bytes before and after
// read too), Ends (space or 0x00) and Starts (the "h" of "http:/" and,
// with kHttpAndHttps, of "https:/", with the rest of the prefix read too;
// in the inline style, the "h" that "t" or a CR follows).
// Compares are combined before they become bits, the costly step below
// AVX-512; pairs that differ in one bit take one compare once that bit is
// set: < > (0x3C 0x3E), " & (0x22 0x26), 0x00 and space (0x00 0x20).
// Vectors stay inside each path's functions, which carry its target.

// The two pairs of Special are the HTML special characters.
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
struct Sse2 {
  static constexpr size_t kWidth = 16;
  static uint64_t Special(const unsigned char* p) {
    __m128i bytes = Load(p);
    return Bits(_mm_or_si128(_mm_or_si128(Near(bytes, '>', 0x02), Near(bytes, '&', 0x04)),
                             Eq(bytes, kCtrlZ)));
  }
  static uint64_t LineEnds(const unsigned char* p) {
    __m128i bytes = Load(p);
    return Bits(_mm_or_si128(Eq(bytes, '\r'), Eq(bytes, '\n')));
  }
  static uint64_t Lone(const unsigned char* p) {
    __m128i bytes = Load(p);
    return Bits(_mm_or_si128(_mm_andnot_si128(Eq(Load(p + 1), '\n'), Eq(bytes, '\r')),
                             _mm_andnot_si128(Eq(Load(p - 1), '\r'), Eq(bytes, '\n'))));
  }
  static uint64_t Ends(const unsigned char* p) { return Bits(Near(Load(p), ' ', 0x20)); }
  template <LinkMode kLinks>
  static uint64_t Starts(const unsigned char* p) {
    if constexpr (kLinks == LinkMode::kInline) {
      __m128i next = Load(p + 1);
      return Bits(_mm_and_si128(Eq(Load(p), 'h'), _mm_or_si128(Eq(next, 't'), Eq(next, '\r'))));
    }
    __m128i marks = Spells(p, kHttpPrefix);
    if constexpr (kLinks == LinkMode::kHttpAndHttps) {
      marks = _mm_or_si128(marks, Spells(p, kHttpsPrefix));
    }
    return Bits(marks);
  }

 private:
  static __m128i Spells(const unsigned char* p, std::string_view prefix) {
    __m128i marks = Eq(Load(p), static_cast<unsigned char>(prefix[0]));
    for (size_t k = 1; k < prefix.size(); ++k) {
      marks = _mm_and_si128(marks, Eq(Load(p + k), static_cast<unsigned char>(prefix[k])));
    }
    return marks;
  }
  static __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static __m128i Eq(__m128i bytes, unsigned char c) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
  }
  static __m128i Near(__m128i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(ignored))), c);
  }
  static uint64_t Bits(__m128i marks) {
    return static_cast<uint32_t>(_mm_movemask_epi8(marks));
  }
};
#endif

#if defined(KESTROVA_SCAN_WIDE)
#define KESTROVA_AVX2 __attribute__((target("avx2"))) static
struct Avx2 {
  static constexpr size_t kWidth = 32;
  KESTROVA_AVX2 uint64_t Special(const unsigned char* p) {
    __m256i bytes = Load(p);
    return Bits(_mm256_or_si256(_mm256_or_si256(Near(bytes, '>', 0x02), Near(bytes, '&', 0x04)),
                                Eq(bytes, kCtrlZ)));
  }
  KESTROVA_AVX2 uint64_t LineEnds(const unsigned char* p) {
    __m256i bytes = Load(p);
    return Bits(_mm256_or_si256(Eq(bytes, '\r'), Eq(bytes, '\n')));
  }
  KESTROVA_AVX2 uint64_t Lone(const unsigned char* p) {
    __m256i bytes = Load(p);
    return Bits(
        _mm256_or_si256(_mm256_andnot_si256(Eq(Load(p + 1), '\n'), Eq(bytes, '\r')),
                        _mm256_andnot_si256(Eq(Load(p - 1), '\r'), Eq(bytes, '\n'))));
  }
  KESTROVA_AVX2 uint64_t Ends(const unsigned char* p) { return Bits(Near(Load(p), ' ', 0x20)); }
  template <LinkMode kLinks>
  KESTROVA_AVX2 uint64_t Starts(const unsigned char* p) {
    if constexpr (kLinks == LinkMode::kInline) {
      __m256i next = Load(p + 1);
      return Bits(_mm256_and_si256(Eq(Load(p), 'h'),
                                   _mm256_or_si256(Eq(next, 't'), Eq(next, '\r'))));
    }
    __m256i marks = Spells(p, kHttpPrefix);
    if constexpr (kLinks == LinkMode::kHttpAndHttps) {
      marks = _mm256_or_si256(marks, Spells(p, kHttpsPrefix));
    }
    return Bits(marks);
  }

 private:
  KESTROVA_AVX2 __m256i Spells(const unsigned char* p, std::string_view prefix) {
    __m256i marks = Eq(Load(p), static_cast<unsigned char>(prefix[0]));
    for (size_t k = 1; k < prefix.size(); ++k) {
      marks = _mm256_and_si256(marks, Eq(Load(p + k), static_cast<unsigned char>(prefix[k])));
    }
    return marks;
  }
  KESTROVA_AVX2 __m256i Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  KESTROVA_AVX2 __m256i Eq(__m256i bytes, unsigned char c) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(c)));
  }
  KESTROVA_AVX2 __m256i Near(__m256i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm256_or_si256(bytes, _mm256_set1_epi8(static_cast<char>(ignored))), c);
  }
  KESTROVA_AVX2 uint64_t Bits(__m256i marks) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(marks));
  }
};
#undef KESTROVA_AVX2

// AVX-512 compares yield bit masks directly: a group is one vector.
#define KESTROVA_AVX512 __attribute__((target("avx512bw"))) static
struct Avx512 {
  static constexpr size_t kWidth = 64;
  KESTROVA_AVX512 uint64_t Special(const unsigned char* p) {
    __m512i bytes = Load(p);
    return Near(bytes, '>', 0x02) | Near(bytes, '&', 0x04) | Eq(bytes, kCtrlZ);
  }
  KESTROVA_AVX512 uint64_t LineEnds(const unsigned char* p) {
    __m512i bytes = Load(p);
    return Eq(bytes, '\r') | Eq(bytes, '\n');
  }
  KESTROVA_AVX512 uint64_t Lone(const unsigned char* p) {
    __m512i bytes = Load(p);
    return (Eq(bytes, '\r') & ~Eq(Load(p + 1), '\n')) |
           (Eq(bytes, '\n') & ~Eq(Load(p - 1), '\r'));
  }
  KESTROVA_AVX512 uint64_t Ends(const unsigned char* p) { return Near(Load(p), ' ', 0x20); }
  template <LinkMode kLinks>
  KESTROVA_AVX512 uint64_t Starts(const unsigned char* p) {
    if constexpr (kLinks == LinkMode::kInline) {
      __m512i next = Load(p + 1);
      return Eq(Load(p), 'h') & (Eq(next, 't') | Eq(next, '\r'));
    }
    uint64_t marks = Spells(p, kHttpPrefix);
    if constexpr (kLinks == LinkMode::kHttpAndHttps) marks |= Spells(p, kHttpsPrefix);
    return marks;
  }

 private:
  KESTROVA_AVX512 uint64_t Spells(const unsigned char* p, std::string_view prefix) {
    uint64_t marks = Eq(Load(p), static_cast<unsigned char>(prefix[0]));
    for (size_t k = 1; k < prefix.size(); ++k) {
      marks &= Eq(Load(p + k), static_cast<unsigned char>(prefix[k]));
    }
    return marks;
  }
  KESTROVA_AVX512 __m512i Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  KESTROVA_AVX512 uint64_t Eq(__m512i bytes, unsigned char c) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(c)));
  }
  KESTROVA_AVX512 uint64_t Near(__m512i bytes, unsigned char c, unsigned char ignored) {
    return Eq(_mm512_or_si512(bytes, _mm512_set1_epi8(static_cast<char>(ignored))), c);
  }
};
#undef KESTROVA_AVX512
#endif

// A whole group through vectors; reads VectorView bytes from p, since a
// prefix is matched whole, with shifted loads, and the byte before p.
constexpr size_t VectorView(LinkMode links) { return kGroupSize + PrefixReach(links) - 1; }

// The inline style needs no marks inside an address: the detector takes
// its run itself (TakeInlineRun).
template <typename V, LinkMode kLinks>
Planes VectorPlanes(const unsigned char* p) {
  Planes planes{};
  for (size_t i = 0; i < kGroupSize; i += V::kWidth) {
    const unsigned char* q = p + i;
    planes.special |= V::Special(q) << i;
    planes.lone |= V::Lone(q) << i;
    if constexpr (kLinks == LinkMode::kHttp || kLinks == LinkMode::kHttpAndHttps) {
      planes.line_ends |= V::LineEnds(q) << i;
      planes.ends |= V::Ends(q) << i;
    }
    if constexpr (kLinks != LinkMode::kNone) {
      planes.starts |= V::template Starts<kLinks>(q) << i;
    }
  }
  return planes;
}

EventMasks Combine(const Planes& planes) {
  EventMasks masks;
  masks.text = planes.special | planes.lone;
  masks.address_starts = planes.starts;
  masks.in_address = planes.special | planes.line_ends | planes.ends;
  return masks;
}

template <typename Path, LinkMode kLinks>
void ScanGroupsWith(const unsigned char* block, size_t block_size, size_t offset,
                    size_t groups, EventMasks* masks) {
  for (size_t k = 0; k < groups; ++k) {
    size_t start = offset + k * kGroupSize;
    size_t available = block_size - start;
    Planes planes;
    // A vector path reads the byte before the group too: not for the
    // block's first group.
    bool vectors = false;
    if constexpr (Path::kWidth > 1) {
      vectors = start > 0 && available >= VectorView(kLinks);
      if (vectors) planes = VectorPlanes<Path, kLinks>(block + start);
    }
    if (!vectors) {
      planes = BytePlanes<kLinks>(block + start, available,
                                  start > 0 && block[start - 1] == '\r');
    }
    masks[k] = Combine(planes);
  }
}

using ScanFunction = void (*)(const unsigned char*, size_t, size_t, size_t, EventMasks*);

// A path's scans, one for each link mode: without links only the text
// marks are needed, and found sooner, and the "https:/" marks and the
// inline style have functions of their own, so that asking for them
// leaves the code of the usual scan as it is.
struct ScanFunctions {
  ScanFunction none = nullptr;
  ScanFunction http = nullptr;
  ScanFunction http_and_https = nullptr;
  ScanFunction inline_style = nullptr;

  ScanFunction For(LinkMode links) const {
    switch (links) {
      case LinkMode::kNone: return none;
      case LinkMode::kHttp: return http;
      case LinkMode::kHttpAndHttps: return http_and_https;
      case LinkMode::kInline: return inline_style;
    }
    return none;
  }
};

// The scans of a path, one for each link mode.
template <template <LinkMode> class Scan>
constexpr ScanFunctions ScansOf() {
  return {Scan<LinkMode::kNone>::Run, Scan<LinkMode::kHttp>::Run,
          Scan<LinkMode::kHttpAndHttps>::Run, Scan<LinkMode::kInline>::Run};
}

template <LinkMode kLinks>
struct ScanBytes {
  static void Run(const unsigned char* block, size_t block_size, size_t offset, size_t groups,
                  EventMasks* masks) {
    ScanGroupsWith<Bytes, kLinks>(block, block_size, offset, groups, masks);
  }
};

#if defined(__SSE2__)
template <LinkMode kLinks>
struct ScanSse2 {
  __attribute__((flatten)) static void Run(const unsigned char* block, size_t block_size,
                                           size_t offset, size_t groups, EventMasks* masks) {
    ScanGroupsWith<Sse2, kLinks>(block, block_size, offset, groups, masks);
  }
};
#endif

#if defined(KESTROVA_SCAN_WIDE)
// flatten inlines the shared templates here, where AVX2 may be used.
template <LinkMode kLinks>
struct ScanAvx2 {
  __attribute__((target("avx2"), flatten)) static void Run(const unsigned char* block,
                                                           size_t block_size, size_t offset,
                                                           size_t groups, EventMasks* masks) {
    ScanGroupsWith<Avx2, kLinks>(block, block_size, offset, groups, masks);
  }
};

template <LinkMode kLinks>
struct ScanAvx512 {
  __attribute__((target("avx512bw"), flatten)) static void Run(
      const unsigned char* block, size_t block_size, size_t offset, size_t groups,
      EventMasks* masks) {
    ScanGroupsWith<Avx512, kLinks>(block, block_size, offset, groups, masks);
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
    if (FunctionsOf(path).http != nullptr) return path;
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
  if (functions.http == nullptr) return false;
  active_path = path == ScanPath::kAuto ? WidestScanPath() : path;
  active_scans = functions;
  return true;
}

}  // namespace kestrova
