/*
 * Records the forced scan path, accepting kAuto, kBytes and, where the compiler targets SSE2,
 * kSse2.
 */
#include "engine/scan_path.h"

#include "engine/byte_scan.h"

namespace kestrova {

bool ForceScanPath(ScanPath path) {
  bool available = path == ScanPath::kAuto || path == ScanPath::kBytes;
#if defined(__SSE2__)
  available = available || path == ScanPath::kSse2;
#endif
  if (available) scan_internal::forced_path = path;
  return available;
}

}  // namespace kestrova
