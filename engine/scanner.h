// Finding the source bytes that need a look, 64 at a time, so that the
// bytes between them can be copied to the page as they are.
//
// Offers
//   - EventMasks: which bytes of a group of 64 need a look, for each kind
//     of stretch the document writer may be in;
//   - ScanGroups: the masks of consecutive groups of a block, by the
//     widest path the processor offers (scan_path.h lets tests choose);
//   - ActiveScanPath, WidestScanPath: which path that is.
#ifndef KESTROVA_ENGINE_SCANNER_H_
#define KESTROVA_ENGINE_SCANNER_H_

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "engine/scan_path.h"

// AVX2 and AVX-512 are chosen at run time, so the program still runs on
// processors without them. Not on 32-bit Windows: its compilers do not
// align the stack for 32-byte spills.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define KESTROVA_SCAN_WIDE 1
#endif

namespace kestrova {

constexpr size_t kGroupSize = 64;

// Bit i stands for byte i of the group. A marked byte goes through the
// byte rules one at a time; every other byte is copied as it is.
struct EventMasks {
  // Outside an address: < > & " (escaped), 0x1A (ends the source), a CR
  // that no LF follows (dropped) and an LF that no CR precedes (written as
  // CR LF). A CR LF pair is copied whole: it is the page's line end already.
  uint64_t text;
  // Where links are on and no address is open: each byte that the link
  // style's start test marks (link_style.h: the "h" of "http:/", say),
  // and each byte that may begin a prefix among the block's last bytes,
  // fewer than the test reads, whose rest is out of view.
  uint64_t address_starts;
  // Inside an address of an after style: the marks of text, and also every
  // CR and LF (an LF ends the address, so a pair may not pass whole), space
  // (ends it) and 0x00 (written, but not part of the address). Not in the
  // inline style, whose addresses the link detector takes byte by byte.
  uint64_t in_address;
};

// Fills masks[k] for the group at block + offset + 64 k, for k < groups,
// for the link style of links. address_starts holds only where links is
// not LinkMode::kNone, and in_address only for the after styles.
// offset is a multiple of 64; bits beyond block_size are clear. The byte
// before the block and the byte after it count as neither CR nor LF: the
// byte rules take a CR at the block's end and an LF at its start one at a
// time, whatever is on the other side.
void ScanGroups(const unsigned char* block, size_t block_size, size_t offset,
                size_t groups, LinkMode links, EventMasks* masks);

// The path ScanGroups takes (never kAuto), so that the document writer
// can take the same; and the widest this build and processor can run.
ScanPath ActiveScanPath();
ScanPath WidestScanPath();

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_SCANNER_H_
