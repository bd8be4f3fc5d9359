// The conversion engine: turns one text source into one HTML page.
//
// Offers
//   - ByteSource / ByteSink: where source bytes come from and page bytes go;
//   - PageWriter: the buffered page output;
//   - FeedLinkDetector / FlushPendingLink: the automatic links after "http:/"
//     (and "https:/" where asked for);
//   - WriteHtmlDocument: header, escaped body with links, footer;
//   - ReadObserver: told of each block a document reads, for progress;
//   - EscapeHtml: the escape table, for page titles;
//   - ConvertToPage, ConvertStandardStreams: one source into one page file
//     (paths.h says where pages go and what they are called), PageFolder:
//     the folder of a run's pages, opened once.
//
// The engine knows nothing of windows or command lines. It applies the text
// rules itself on every platform, so every build writes the same bytes:
//   source: every CR byte is dropped, the first 0x1A ends the source, every
//           other byte (0x00 included) is taken as it is;
//   page:   every LF reaches the file as CR LF.
// Bytes 0x80-0xFF pass untouched; nothing is decoded. (The first block may
// be looked at, for the character set the page declares.)
#ifndef KESTROVA_ENGINE_ENGINE_H_
#define KESTROVA_ENGINE_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/escape.h"
#include "engine/file_identity.h"
#include "engine/kept_buffer.h"

namespace kestrova {

// ---------------------------------------------------------------- streams

struct ReadResult {
  size_t size;  // bytes placed in the buffer; 0 at the end or on failure
  bool failed;  // the source could not be read
};

// Raw bytes of a source, before the text rules are applied.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ReadResult Read(unsigned char* buffer, size_t capacity) = 0;
};

// Final bytes of a page. Write returns false when they could not be stored.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const unsigned char* data, size_t size) = 0;
};

// Collects page bytes in a large buffer and hands them to a sink in blocks.
// After the first failed write it stores nothing more and Failed() says so.
class PageWriter {
 public:
  explicit PageWriter(ByteSink& sink) : sink_(sink) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Bytes exactly as they must reach the file.
  void Put(const unsigned char* data, size_t size) {
    if (size >= Room()) return PutAcrossDrains(data, size);
    if (size > 0) std::memcpy(Cursor(), data, size);  // data may be null then
    Advance(size);
  }
  void Put(std::string_view text) {
    Put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  // One byte through the escape table (see EscapeHtml), in one store.
  void PutEscaped(unsigned char byte) {
    const Escape& escape = EscapeOf(byte);
    std::memcpy(Cursor(), &escape, sizeof escape);  // Room() >= kMinRoom
    Advance(escape.size);
  }

  // For writing straight into the buffer: Room() bytes, never fewer than
  // kMinRoom, may be written at Cursor(); then Advance() takes the ones
  // that count.
  static constexpr size_t kMinRoom = 64;
  unsigned char* Cursor() { return buffer_.data() + used_; }
  size_t Room() const { return kCapacity - used_; }
  void Advance(size_t size) {
    used_ += size;
    KeepRoom();
  }

  // Hands everything buffered to the sink; false if any write failed.
  bool Flush();
  bool Failed() const { return failed_; }

  // The buffer's size: large enough that the sink sees few, big writes
  // (larger ones were no faster); small enough to keep the memory of a
  // conversion constant and modest. Tests may shrink it (scan_path.h).
#ifdef KESTROVA_PAGE_BUFFER_CAPACITY
  static constexpr size_t kCapacity = KESTROVA_PAGE_BUFFER_CAPACITY;
#else
  static constexpr size_t kCapacity = 256 * 1024;
#endif
  static_assert(kCapacity > kMinRoom, "the buffer must hold a run's room");

 private:
  void KeepRoom() {
    if (Room() < kMinRoom) Drain();
  }
  void PutAcrossDrains(const unsigned char* data, size_t size);
  void Drain();

  ByteSink& sink_;
  KeptBuffer<kCapacity> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// ---------------------------------------------------------------- escaping

// The escape table: < > & " become &lt; &gt; &amp; &quot;, LF becomes CR LF
// (the page's line-end rule), every other byte stays as it is.
std::string EscapeHtml(std::string_view bytes);

// ---------------------------------------------------------------- links

// The prefixes that open an address: "http:/" always, "https:/" only for a
// detector that takes it (LinkDetector::https).
constexpr std::string_view kHttpPrefix = "http:/";
constexpr std::string_view kHttpsPrefix = "https:/";

// Detector states. Matching is by byte and case. Each "h" restarts the
// match, and every other byte either takes the next step of a prefix or
// breaks the match (the detector goes idle). After "http", ":" goes on
// towards "http:/" and, where https is taken, "s" towards "https:/"; so
// "httpsx" and "https:x" open nothing, nor does "https:/" where https is
// not taken. CR bytes never reach the detector (the source rules drop
// them): a lone CR inside a prefix joins its neighbours, while the LF of a
// CR LF breaks the match like any other byte.
enum LinkState : int {
  kLinkIdle = 0,
  kLinkSeenH = 1,
  kLinkSeenHt = 2,
  kLinkSeenHtt = 3,
  kLinkSeenHttp = 4,
  kLinkSeenHttpColon = 5,
  kLinkSeenHttps = 6,
  kLinkSeenHttpsColon = 7,
  kLinkInAddress = 10,  // a prefix seen; address bytes are being collected
};

// The state after byte for a detector outside an address (idle or in a
// prefix); https says whether "https:/" opens an address too.
int MatchLinkPrefix(int state, unsigned char byte, bool https);

// The longest address part after its prefix that is linked whole. A further
// address byte first closes the anchor and is then taken as in the idle state.
// Tests may shrink it (scan_path.h).
#ifdef KESTROVA_MAX_ADDRESS_TAIL
constexpr size_t kMaxAddressTail = KESTROVA_MAX_ADDRESS_TAIL;
#else
constexpr size_t kMaxAddressTail = 65536;
#endif

// The part after the prefix of the open address, kept as the page shows it,
// escaped: the anchor repeats it twice, so it is escaped once, here, into a
// buffer of fixed size.
class AddressTail {
 public:
  // Whether address bytes were taken: taken_ counts them, before escaping,
  // up to kMaxAddressTail.
  bool empty() const { return taken_ == 0; }
  size_t Room() const { return kMaxAddressTail - taken_; }

  // Takes a run of bytes that the escape table leaves as they are;
  // size <= Room() and size <= kLongestRun. The run is copied in one store
  // of kLongestRun bytes, so that many must be readable at data.
  static constexpr size_t kLongestRun = PageWriter::kMinRoom;
  void AppendRun(const unsigned char* data, size_t size);
  // Takes one byte through the escape table; Room() > 0.
  void Append(unsigned char byte);
  void clear() { taken_ = escaped_size_ = 0; }

  const unsigned char* escaped() const { return escaped_.data(); }
  size_t escaped_size() const { return escaped_size_; }

 private:
  // Room for the longest address escaped throughout, and past it for the
  // fixed-size stores that write an entry (escape.h) or a run, or read a
  // short tail (link_detector.cpp).
  KeptBuffer<kMaxAddressTail * kLongestEscape + PageWriter::kMinRoom> escaped_;
  size_t taken_ = 0;
  size_t escaped_size_ = 0;
};

// One detector per document: a page never continues a match of another.
struct LinkDetector {
  bool https = false;  // "https:/" opens an address too
  int state = kLinkIdle;
  bool https_address = false;  // the open address began with "https:/"
  AddressTail address_tail;
};

// Takes one source byte (after the text rules). Inside an address, a space
// or LF writes the anchor
//   <A HREF="http:/TAIL">http:/TAIL</A>
// (TAIL escaped; https:/ in place of http:/ for an address that began so)
// before the caller writes the byte itself. A 0x00 byte keeps the address
// open but adds nothing to it. Returns the new state.
int FeedLinkDetector(LinkDetector& detector, unsigned char byte,
                     PageWriter& out);

// Writes the anchor of the address still open at the end of the source and
// returns the detector to idle.
void FlushPendingLink(LinkDetector& detector, PageWriter& out);

// Writes the anchor of an address, with the prefix "https:/" where https is
// true and "http:/" otherwise, for a TAIL already escaped; kMinRoom bytes
// must be readable at it. The tail may lie in out's own buffer where out
// has room for the whole anchor, at most kAnchorMarkup + 2 * size bytes,
// and kMinRoom more, so that nothing is handed to the sink meanwhile.
constexpr size_t kAnchorMarkup = 29;  // the anchor's own bytes, https:/ twice
void WriteAnchor(const unsigned char* escaped_tail, size_t size, bool https,
                 PageWriter& out);

// ---------------------------------------------------------------- documents

// The source is read in blocks of this size: few system calls, and with
// the page buffer nearly all the memory a conversion takes, whatever the
// source's size (larger blocks were no faster).
constexpr size_t kReadBlockSize = 256 * 1024;

// Told of each block read from a source, as it is read: for a front end
// that shows how far a conversion has come.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void BlockRead(size_t size) = 0;  // size > 0: bytes just read
};

struct DocumentOptions {
  std::string_view title;  // page title as given: bytes, as the platform names files
  bool links = true;       // anchors after "http:/" addresses
  bool https = false;      // with links, after "https:/" ones too
  // The character set declared in the META line: charset, or, when
  // detect_charset is set, "UTF-8" where the source's first block shows
  // UTF-8 (ShowsUtf8 in utf8.h), else "Shift_JIS". That first block is
  // read whole, up to kReadBlockSize bytes, before the header is written.
  bool detect_charset = false;
  std::string_view charset = "Shift_JIS";
  ReadObserver* read_observer = nullptr;  // told of each block, if set
};

enum class DocumentStatus {
  kOk,
  kReadFailed,   // the body ends early; the page is complete but short
  kWriteFailed,  // the page could not be stored whole
};

// Writes the whole page: header with the title (as TitleMarkup makes it for
// the declared character set), every source byte escaped (with anchors
// when links are on), footer. A read failure ends the body like the end of
// the source and is reported after the footer is written.
DocumentStatus WriteHtmlDocument(ByteSource& source, ByteSink& sink,
                                 const DocumentOptions& options);

// ---------------------------------------------------------------- files

// Why a conversion failed. Those marked (POSIX) only the POSIX build
// gives; on Windows each of their causes, where it can arise, is the
// nearest general status (kDestinationOpenFailed with the system's error).
enum class ConvertStatus {
  kOk,
  kSourceOpenFailed,       // missing, a folder, no rights
  kSourceLinkNotFollowed,  // (POSIX) the source is, or leads through, a
                           // symbolic link of another user than this one or root
  kDestinationOpenFailed,  // folder missing, no rights
  kPageLinkNotFollowed,    // (POSIX) the page is, or leads through, a symbolic
                           // link of another user than this one or root
  kPageSpecialFile,        // (POSIX) a FIFO, a socket or a block device is at
                           // the page's place
  kPageReadOnly,           // an existing page without any write permission
                           // (on Windows: with the read-only attribute)
  kPageNotWritable,        // (POSIX) an existing page this user may not write
  kFolderNotWritable,      // (POSIX) no new file may be made in the page's folder
  kLinkFolderNotWritable,  // (POSIX) the page is a symbolic link, and no new
                           // file may be made in its final target's folder
  kPageNotReplaceable,     // (POSIX) a sticky folder keeps another user's page
  kNoTemporaryName,        // (POSIX) every temporary file name tried was taken
  kSameFile,               // the destination is the source itself
  kPageKept,               // an existing page that the caller keeps (KeepPage)
  kReadFailed,
  kWriteFailed,            // includes a failed close
  // Of a folder that pages go into (PageFolder::Open):
  kFolderMissing,          // there is no such folder
  kNotAFolder,             // it is a file, not a folder
};

struct ConvertResult {
  ConvertStatus status;
  int system_error;  // errno or GetLastError() of the failing call; 0 if none
  // With ConvertToPage's kOk: the file the page now is (the file put in
  // the page's place, or the device written), known without a second
  // lookup by path.
  FileIdentity page = {};
};

// A folder that the pages of a run go into, opened once before the first
// of them. On POSIX each page is then found, made and put in place through
// the folder's descriptor: the folder stays the one opened, whatever
// becomes of its path. On Windows it is only looked at (that it exists and
// is a folder) and each page goes by its path.
class PageFolder {
 public:
  PageFolder() = default;  // none: each page goes into the folder its path names
  ~PageFolder();
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  // Opens the folder at path. kOk, or kFolderMissing, kNotAFolder,
  // kFolderNotWritable (POSIX: no new file may be made in it), or
  // kDestinationOpenFailed with the system error.
  ConvertResult Open(const std::string& path);
  bool is_open() const { return open_; }
  // POSIX: the folder's descriptor (O_PATH), while it is open.
  intptr_t handle() const { return handle_; }

 private:
  bool open_ = false;
  intptr_t handle_ = -1;
};

// Whether an existing page, known by its identity, is one to keep: it is
// then refused as kPageKept, before anything is written.
using KeepPage = std::function<bool(const FileIdentity& page)>;

// Converts one file: opens the source first (so a source that cannot be
// opened leaves nothing behind), refuses a destination that is the same file
// as the source (by file identity, not by name) or whose identity cannot be
// told, refuses before writing a destination it may not replace (the
// statuses above name why), writes the page into a temporary file in the
// destination's folder and only then puts it in the destination's place.
// On any failure the temporary file is removed and an existing destination
// stays as it was.
ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path,
                            const DocumentOptions& options);

// The same for one of the pages of a run: into folder when it is open
// (destination_path then names a page directly in it, as PageDestination
// makes it, and names it in messages), and refusing an existing page that
// keep keeps.
ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path, const PageFolder& folder,
                            const KeepPage& keep, const DocumentOptions& options);

// Converts the standard input into a page on the standard output; refused as
// kSameFile when both are the same ordinary file (the page would read itself
// without end), and as kDestinationOpenFailed when that cannot be told.
ConvertResult ConvertStandardStreams(const DocumentOptions& options);

// Removes the temporary file of the page ConvertToPage is writing, if any.
// Async-signal-safe: for the handlers of signals that end the program. On
// Windows, where such a handler runs on a thread of its own, no temporary
// file is made or put in place after it.
void RemoveTemporaryPage();

// Text of a system error code, for messages.
std::string SystemErrorText(int system_error);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_ENGINE_H_
