// The conversion engine: turns one text source into one HTML page. This
// header is its whole public face; what the engine's own files share lives
// in headers of their own (page_writer.h, link_style.h, link_detector.h,
// escape.h, scanner.h, file.h).
//
// Offers
//   - ByteSource / ByteSink: where source bytes come from and page bytes go;
//   - ReadObserver: told of each block a document reads, for progress;
//   - WriteHtmlDocument: header, escaped body with links, footer;
//   - ConvertToPage, ConvertStandardStreams: one source into one page file
//     (paths.h says where pages go and what they are called), PageFolder:
//     the folder of a run's pages, opened once, SourceFolder: the folder of
//     a run's sources, walked once for the sources in it one after another;
//   - SourceTree: a folder of sources walked as a tree, folder by folder.
//
// The command-line converter and the Windows program both convert through
// these calls. The Windows program's conversion job (convert_file_win32.h:
// one dropped file, its window titles and message boxes) lives in this
// folder too, in a library of its own that the command-line converter does
// not link. The engine applies the text rules itself on every platform, so
// every build writes the same bytes:
//   source: every CR byte is dropped, the first 0x1A ends the source, every
//           other byte (0x00 included) is taken as it is;
//   page:   every LF reaches the file as CR LF.
// Bytes 0x80-0xFF pass untouched; nothing is decoded. (Some of the source's
// bytes may be looked at first, for the character set the page declares:
// DeclaredCharset.)
//
// One conversion runs in a process at a time: the scanner's choice of path
// (ForceScanPath), the pool of random bytes for temporary names and the
// pending page that RemoveTemporaryPage removes are the process's, not a
// conversion's, so two conversions on two threads would share them.
#ifndef KESTROVA_ENGINE_ENGINE_H_
#define KESTROVA_ENGINE_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_identity.h"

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
  // Reads the bytes from offset on (counted from the source's start)
  // without moving where Read goes on; size 0 at the end. nullopt where the
  // source offers no such reads, as a pipe or a terminal does not: only a
  // source that is a regular file offers them (the standard input too,
  // where it is one), for the charset detection to look further
  // (DeclaredCharset).
  virtual std::optional<ReadResult> ReadAt(uint64_t offset, unsigned char* buffer,
                                           size_t capacity) {
    (void)offset, (void)buffer, (void)capacity;
    return std::nullopt;
  }
};

// Final bytes of a page. Write returns false when they could not be stored.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const unsigned char* data, size_t size) = 0;
};

// ---------------------------------------------------------------- documents

// The source is read in blocks of this size: few system calls, and with
// the page buffer nearly all the memory a conversion takes, whatever the
// source's size. 1 MiB was the fastest size measured, and keeps a
// conversion's peak well under 8 MiB.
constexpr size_t kReadBlockSize = 1024 * 1024;

// How much of the source shows its character set, where that is detected
// (DeclaredCharset): a size of its own, so that a change of the read block
// leaves the choice of every page as it was. And how far past the window
// the detection looks for the first byte beyond ASCII, where the window
// holds none. (Smaller where defined, for the fuzz target's short inputs.)
#ifdef KESTROVA_CHARSET_WINDOW
constexpr size_t kCharsetWindow = KESTROVA_CHARSET_WINDOW;
constexpr size_t kCharsetLookAhead = 16 * KESTROVA_CHARSET_WINDOW;
#else
constexpr size_t kCharsetWindow = 256 * 1024;
constexpr size_t kCharsetLookAhead = 16 * 1024 * 1024;
#endif

// Told of each block read from a source, as it is read: for a front end
// that shows how far a conversion has come.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void BlockRead(size_t size) = 0;  // size > 0: bytes just read
};

// Which addresses a page links, and how: none; those after "http:/", or
// those and the ones after "https:/" too, each followed by its anchor; or,
// inline, those that begin with "http://" or "https://", each replaced by
// its anchor, as link_style.h says (one type for each mode).
enum class LinkMode {
  kNone,
  kHttp,
  kHttpAndHttps,
  kInline,
};

// The character set a page declares in its META line: a name given, or the
// one detected from the source, "UTF-8" where the source's first
// kCharsetWindow bytes show UTF-8 (ShowsUtf8 in utf8.h), else "Shift_JIS".
// To detect it those bytes are read whole, into the first block, before
// the header is written, with the bytes past them (up to three) that
// complete a character cut by their edge: it counts only where they do.
// Where they are all ASCII, no 0x1A among them, and the source goes on
// past them, a source that offers ByteSource::ReadAt is looked at further:
// the first byte beyond ASCII in the kCharsetLookAhead bytes after the
// window, before any 0x1A, and the kCharsetWindow bytes from it on decide
// by the same rule. This look is not told to the ReadObserver; a failed
// look finds nothing.
class DeclaredCharset {
 public:
  // name as given, declared without a look at the source.
  static constexpr DeclaredCharset Named(std::string_view name) { return DeclaredCharset(name); }
  static constexpr DeclaredCharset Detected() { return DeclaredCharset(std::nullopt); }

  bool detected() const { return !name_.has_value(); }
  std::string_view name() const { return *name_; }  // where not detected

 private:
  constexpr explicit DeclaredCharset(std::optional<std::string_view> name) : name_(name) {}
  std::optional<std::string_view> name_;
};

struct DocumentOptions {
  std::string_view title;  // page title as given: bytes, as the platform names files
  LinkMode links = LinkMode::kHttp;  // which addresses get anchors
  DeclaredCharset charset = DeclaredCharset::Named("Shift_JIS");
  ReadObserver* read_observer = nullptr;  // told of each block, if set
};

enum class DocumentStatus {
  kOk,
  kReadFailed,   // the body ends early; the page is complete but short
  kWriteFailed,  // the page could not be stored whole
};

// Writes the whole page: header with the title (as TitleMarkup makes it for
// the declared character set), every source byte escaped (with anchors
// after or in place of the addresses options.links names), footer. A read
// failure ends the body like the end of the source and is reported after
// the footer is written. declared, if set, is given the character set the
// header declares: options.charset's name, or the one detected (a view
// that lives as long as the program).
DocumentStatus WriteHtmlDocument(ByteSource& source, ByteSink& sink,
                                 const DocumentOptions& options,
                                 std::string_view* declared = nullptr);

// ---------------------------------------------------------------- files

// Why a conversion failed. Those marked (POSIX) only the POSIX build
// gives; on Windows each of their causes, where it can arise, is the
// nearest general status (kDestinationOpenFailed with the system's error).
enum class ConvertStatus {
  kOk,
  kSourceOpenFailed,       // missing, no rights
  kSourceIsFolder,         // a folder (a SourceTree walks one)
  kSourceLinkNotFollowed,  // (POSIX) the source is, or leads through, a
                           // symbolic link of another user than this one or root
  kFolderLinkNotFollowed,  // (POSIX) a folder on the source's path, or on the
                           // path of a PageFolder, is or leads through such a
                           // link; link_end says which
  // (POSIX) the source is a FIFO, a socket or a device of another user
  // than this one or root:
  kSourceFifoOfOtherUser,
  kSourceSocketOfOtherUser,
  kSourceDeviceOfOtherUser,
  kStreamWithoutFolder,    // (POSIX) the source is the system's link to an open
                           // file (as /dev/stdin is), and no PageFolder is open
                           // for its page: it has no folder of its own
  kDestinationOpenFailed,  // folder missing, no rights
  kPageLinkNotFollowed,    // (POSIX) the page is, or leads through, a symbolic
                           // link of another user than this one or root
  kPageSpecialFile,        // (POSIX) a FIFO, a socket or a block device is at
                           // the page's place
  kPageOpenFileLink,       // (POSIX) the page leads to a link in procfs (a
                           // process's open file), where no page can be made
  kPageReadOnly,           // an existing page without any write permission
                           // (on Windows: with the read-only attribute)
  kPageNotWritable,        // (POSIX) an existing page this user may not write
  kFolderNotWritable,      // (POSIX) no new file may be made in the page's folder
  kLinkFolderNotWritable,  // (POSIX) the page is a symbolic link, and no new
                           // file may be made in its final target's folder
  kPageNotReplaceable,     // (POSIX) a sticky folder keeps another user's page
  kPageOwnerMayNotRead,    // (POSIX) the replaced page would keep an owner other
                           // than this user who may not read the source
  kNoTemporaryName,        // (POSIX) every temporary file name tried was taken
  kNoPlacementWithoutOverwriting,  // (POSIX) the page's file system can put a new
                                   // page in place only over any file there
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
  // With kFolderLinkNotFollowed: the length of the start of the path (the
  // source's, or the one given to PageFolder::Open) that names the folder
  // whose link is not followed.
  size_t link_end = 0;
  // With ConvertToPage's kOk: the file the page now is (the file put in
  // the page's place, or the device written), known without a second
  // lookup by path.
  FileIdentity page = {};
  // With kOk of ConvertToPage and ConvertStandardStreams: the character set
  // the page declares, as WriteHtmlDocument gives it.
  std::string_view charset = {};
};

// A folder that the pages of a run go into, opened once before the first
// of them. On POSIX its path is walked one folder at a time, as a source's
// (SourceFolder), and each page is then found, made and put in place
// through the folder's descriptor: the folder stays the one opened,
// whatever becomes of its path. On Windows it is only looked at (that it
// exists and is a folder) and each page goes by its path.
class PageFolder {
 public:
  PageFolder() = default;  // none: each page goes into the folder its path names
  ~PageFolder();
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  // Opens the folder at path. kOk, or kFolderMissing, kNotAFolder,
  // kFolderNotWritable (POSIX: no new file may be made in it),
  // kFolderLinkNotFollowed (POSIX), or kDestinationOpenFailed with the
  // system error.
  ConvertResult Open(const std::string& path);
  bool is_open() const { return open_; }
  // POSIX: the folder's descriptor (O_PATH), while it is open.
  intptr_t handle() const { return handle_; }

 private:
  friend class SourceTree;
  // POSIX: makes handle, an open folder, the one pages go into.
  void Hold(intptr_t handle);

  bool open_ = false;
  intptr_t handle_ = -1;
};

// The folder that a run's sources are in, one after another. On POSIX a
// source's folder part ("notes/" of "notes/memo.txt") is walked one folder
// at a time from the working folder or "/", each opened with O_PATH and
// O_NOFOLLOW relative to the one before; a symbolic link on the way is
// followed only where it belongs to this user or root (and where it has
// more than one name, only in a folder of this user's or root's), and a
// link in procfs by the system. The source is then opened, and a page
// beside it made and put in place, through the descriptor of the folder
// the walk ended in: nothing is looked up by path twice. The descriptor is
// kept for the next source whose folder part is the same string, so that a
// run of many files in one folder walks it once. On Windows it holds
// nothing, and each source goes by its path.
class SourceFolder {
 public:
  SourceFolder() = default;
  ~SourceFolder();
  SourceFolder(const SourceFolder&) = delete;
  SourceFolder& operator=(const SourceFolder&) = delete;

 private:
  friend class FileReader;
  friend class FileWriter;
  friend class SourceTree;
  // POSIX: makes part the folder walked, unless it is already. kOk, or
  // kFolderLinkNotFollowed or kSourceOpenFailed.
  ConvertResult Reach(const std::string& part);
  // POSIX: makes handle, an open folder, the one walked for part, closing
  // the one held before.
  void Hold(std::string part, intptr_t handle);

  std::string part_;  // the folder part walked, while open
  bool open_ = false;
  intptr_t handle_ = -1;  // POSIX: an open folder (O_PATH), or AT_FDCWD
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
// makes it, and names it in messages), the source found through sources,
// and refusing an existing page that keep keeps. A source that is the
// system's link to an open file (POSIX) needs folder open
// (kStreamWithoutFolder otherwise).
ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path, const PageFolder& folder,
                            SourceFolder& sources, const KeepPage& keep,
                            const DocumentOptions& options);

// ---------------------------------------------------------------- trees

// What the walk of a SourceTree meets, one at a time.
struct TreeEntry {
  enum class Kind {
    kSource,        // a regular file whose name matches: to be converted
    kLink,          // a symbolic link (on Windows, a reparse point that is a
                    // link, a junction too): skipped
    kUnusableName,  // (Windows) a file whose path the code page cannot hold
    kFailed,        // a folder that could not be entered or read
  };
  Kind kind = Kind::kSource;
  // As messages name it: the root as given, then the names below it.
  std::string path;
  // kSource: the folder its page goes into, as PageDestination takes it:
  // "" beside it; else the run's folder of pages, and below it the
  // folders the source is in below the root.
  std::string page_folder;
  // kSource: the file as the walk found it, where that can be told.
  std::optional<FileIdentity> identity;
  // kFailed: why.
  ConvertResult failure = {ConvertStatus::kOk, 0};
  // kUnusableName: the path as the system names it, and the pattern its
  // name matched.
  std::wstring found;
  std::string pattern;
};

// A folder given as a source, walked as a tree of sources. Each folder's
// names are read whole as the walk enters it, before any page is made
// there; then its regular files whose names match the patterns are given
// in byte order of their names (on Windows, in UTF-16 code units), then
// its folders are walked in that order, each whole before the next. Names
// beginning with "." are passed over, and so is every kind of file but
// these; a link is given as one and never followed, and the run's folder
// of pages, where it lies in the tree, is not entered. The walk keeps the
// names of the folders it is in, and nothing of those it has left.
//
// On POSIX each folder is opened from the one above it without following
// a link (openat, O_NOFOLLOW), its names read through that descriptor
// (fdopendir), and it stays open while the walk is in it: each source is
// opened, and its page made, through those descriptors (sources(),
// page_folder()), never looked up by path. On Windows the names are
// searched for (FindFirstFileW) and each path is made in the ANSI code
// page: one that the code page cannot hold is given as kUnusableName.
class SourceTree {
 public:
  // patterns: what a file's name must match, any of them: fnmatch's,
  // without flags; on Windows "*", "?" and "[...]" alike, ignoring case.
  explicit SourceTree(std::vector<std::string> patterns);
  ~SourceTree();
  SourceTree(const SourceTree&) = delete;
  SourceTree& operator=(const SourceTree&) = delete;

  // Opens the folder root as the walk's top, and reads its names. root is
  // found as ConvertToPage finds a source, through sources (POSIX), a link
  // followed by the rule of path_walk.h. pages is the run's folder of
  // pages, open where output_dir, its path, is not empty; both must
  // outlive the walk. kOk, or kSourceOpenFailed (ENOTDIR, on Windows
  // ERROR_DIRECTORY: root is no folder), kSourceLinkNotFollowed,
  // kFolderLinkNotFollowed, or kDestinationOpenFailed where the folder of
  // pages cannot be told.
  ConvertResult Open(const std::string& root, SourceFolder& sources, const PageFolder& pages,
                     const std::string& output_dir);
  // The walk's next entry; false once it has ended.
  bool Next(TreeEntry* entry);
  // Makes the folder of the last kSource entry's page, and those above it
  // below the run's folder of pages, where they are not yet, as mkdir -p
  // makes them: each no more open than its source folder (POSIX: its
  // mode, less the umask), through the folder made before it, a link on
  // the way followed by the rule of path_walk.h. Each is made once, and
  // what failed is given again. kOk (at once without an output_dir), or
  // kDestinationOpenFailed, or kFolderLinkNotFollowed with link_end
  // counted in the page's folder, entry.page_folder.
  ConvertResult MakePageFolder();
  // Where the last kSource entry's source is found and its page goes, for
  // ConvertToPage: the page is named in page_folder(), when it is open,
  // else beside its source.
  SourceFolder& sources();
  const PageFolder& page_folder() const;

 private:
  struct Level;  // a folder the walk is in (source_tree.h)

  // Fills entry for level's file at index file; false for a file that is
  // passed over.
  bool LookAtFile(const Level& level, size_t file, TreeEntry* entry) const;
  // Enters level's folder at index folder, as the next level; false where
  // that gave no entry (a folder entered, or passed over).
  bool EnterFolder(const Level& level, size_t folder, TreeEntry* entry);
  // Makes the folder of pages of the level at depth, as MakePageFolder;
  // MakeFolderOfPages makes that one folder, those above it made.
  ConvertResult MakePageFolderOf(size_t depth);
  ConvertResult MakeFolderOfPages(size_t depth);
  // The folder of pages of the level at depth, once made.
  const PageFolder& PagesOf(size_t depth) const;
  // The path of the folder of pages of level: output_dir_ and its path
  // below the root.
  std::string PageFolderPath(const Level& level) const;

  const std::vector<std::string> patterns_;
#ifdef _WIN32
  std::vector<std::wstring> folded_patterns_;  // in UTF-16, in upper case
#endif
  std::string output_dir_;
  const PageFolder* pages_ = nullptr;
  std::optional<FileIdentity> pages_identity_;  // of the run's folder of pages
  std::vector<std::unique_ptr<Level>> levels_;  // from the root down
};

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
