// Which code path the scanner of the document writer takes.
//
// Offers
//   - ScanPath: the paths there are;
//   - ForceScanPath: a hook for tests and fuzz targets, so that each path
//     can be run on a machine whose processor would pick another.
//
// Compile definitions that shrink the engine's limits, so that tests and
// fuzz targets reach them with small inputs (see page_writer.h, link_detector.h
// and engine.h):
//   KESTROVA_MAX_ADDRESS_TAIL      kMaxAddressTail (65536 unless defined)
//   KESTROVA_PAGE_BUFFER_CAPACITY  PageWriter's buffer (1 MiB unless
//                                  defined; more than PageWriter::kMinRoom)
//   KESTROVA_CHARSET_WINDOW        kCharsetWindow (256 KiB unless defined),
//                                  and kCharsetLookAhead 16 times it
#ifndef KESTROVA_ENGINE_SCAN_PATH_H_
#define KESTROVA_ENGINE_SCAN_PATH_H_

namespace kestrova {

enum class ScanPath {
  kAuto,   // the widest the processor offers; what every program uses
  kAvx512, // 64 bytes at a time
  kAvx2,   // 32 bytes at a time
  kSse2,   // 16 bytes at a time
  kBytes,  // one byte at a time, through a table
};

// Makes every later conversion take the given path. Returns false, and
// changes nothing, when this build or this processor cannot run it.
bool ForceScanPath(ScanPath path);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_SCAN_PATH_H_
