// Files opened by the conversion job, through the platform's own calls, in
// binary: the engine applies the text rules itself.
#ifndef KESTROVA_ENGINE_FILE_H_
#define KESTROVA_ENGINE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace kestrova {

#ifndef _WIN32
// POSIX: who may read a source's text, as the source's status told when it
// was opened: a page is made no more readable than that (see FileWriter).
struct SourceReaders {
  bool known = false;  // false for no regular file (a pipe, a device)
  uint32_t mode = 0;   // permission bits
  uint32_t owner = 0;
  uint32_t group = 0;
};
#endif

// A source file, or the standard input.
//
// On POSIX a source is found in the folder that folder walked for its
// path's folder part, and a source that is a symbolic link is followed by
// the rule of path_walk.h; such a link in procfs (/dev/stdin leads to
// /proc/self/fd/0) is followed by the system: its target is an open file
// (a pipe, say), not a path, and no other user can change it. A FIFO, a
// socket or a device of another user than this one or root is refused,
// unless reached through such a link: it could hold the run, or be any
// device. The source is opened without waiting (O_NONBLOCK), so that a
// FIFO that has taken its name does not hold the run, and told by the
// descriptor it is open on; one's own FIFO then waits for its writer, as
// an open that waits would.
class FileReader : public ByteSource {
 public:
  FileReader() = default;
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the source at path, found through folder (POSIX), which must
  // outlive this; a folder is refused as kSourceIsFolder. kOk, or
  // kSourceOpenFailed or a status naming the cause more exactly.
  ConvertResult Open(const std::string& path, SourceFolder& folder);
  void UseStandardInput();
  ReadResult Read(unsigned char* buffer, size_t capacity) override;
  void Close();
  // The system error of the failed read, if one failed.
  int error() const { return error_; }
  // Whether Open reached the source through the system's link to an open
  // file (POSIX: a link in procfs, as /dev/stdin is): a stream whose page
  // has no folder of its own.
  bool through_system_link() const { return through_system_link_; }

  // Offered for a regular file, the standard input too: pread on POSIX; on
  // Windows a second handle of the open file (ReOpenFile, no second lookup
  // by name), made at the first ReadAt, whose file pointer is its own. The
  // standard input's offset 0 is where UseStandardInput found its offset,
  // which is where its reading begins. A failure here leaves error() as it
  // was.
  std::optional<ReadResult> ReadAt(uint64_t offset, unsigned char* buffer,
                                   size_t capacity) override;

 private:
  friend class FileWriter;
  intptr_t handle_ = -1;
  const SourceFolder* folder_ = nullptr;  // POSIX: the folder Open found the source in
  bool through_system_link_ = false;
  bool owned_ = false;
  int error_ = 0;
  uint64_t start_ = 0;  // where ReadAt's offset 0 is in the file
#ifdef _WIN32
  bool reads_at_ = false;      // ReadAt is offered, on a disk file
  intptr_t look_handle_ = -1;  // for ReadAt, once made
#else
  bool regular_file_ = false;  // the source is one: ReadAt is offered
  FileIdentity identity_;      // of the file Open opened, read as it was opened
  SourceReaders readers_;      // of the file Open opened, read as it was opened
#endif
};

// A page file, or the standard output.
//
// A page is written to a temporary file in the page's folder (in the folder
// of its final target when the page's path is a symbolic link, so the link
// stays) and takes the page's place only on Commit(): on Linux a new page's
// file has no name until then, and is given the page's name only while no
// file has taken it (EEXIST otherwise); a failed conversion
// leaves an existing page as it was, and no partial page ever carries the
// page's name. An existing page that is a character device (such as
// /dev/full) is written directly, since nothing can be renamed over it.
// An existing page without any write permission (on Windows, with the
// read-only attribute) is refused as read-only.
//
// On POSIX the page's folder is the one its source was found in, for a
// page beside it (SourceFolder), else the open PageFolder or its own folder
// part, walked; a page that is a symbolic link is followed by the rule of
// path_walk.h, never to a link in procfs, and so is each
// link it leads to; a FIFO, a socket or a block device at the page's place
// is refused without being opened. The temporary file is made with no more
// rights than the page will have, and takes an existing page's owner and
// group as far as the user may give them (root: both; others: a group they
// belong to), its access ACL, and then its permission bits; special bits
// are not kept. All it takes comes from the folder the page is renamed in,
// looked at through that folder's descriptor.
//
// On POSIX a page is no more readable than its source (a regular file): its
// group may read it only where anyone may read the source, or where the
// source's group may and is the page's group; others only where anyone may
// read the source. A new page is made with mode 0666 so limited (the system
// applies the umask, or the folder's default ACL); a replaced page keeps
// its owner's bits and what the rule leaves of its group's and others'. A
// page that would keep an owner other than this user who neither owns the
// source nor may read it as anyone may is refused (kPageOwnerMayNotRead).
// A new page's named file (where the system has no unnamed ones) too is put
// in place only where no file has taken the page's name meanwhile.
class FileWriter : public ByteSink {
 public:
  FileWriter() = default;
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Refuses path as kSameFile when it is the very file that source has
  // open (touching nothing), and as kDestinationOpenFailed when that
  // cannot be told, then prepares the page for writing. path is in folder
  // when folder is open (see ConvertToPage); an existing page that keep,
  // if set, keeps is refused as kPageKept. kOk, or kDestinationOpenFailed
  // or a status naming the cause more exactly.
  ConvertResult Open(const std::string& path, const PageFolder& folder, const KeepPage& keep,
                     const FileReader& source);
  // The standard output, refused as kSameFile when it is the very file
  // that source reads. kOk, or kDestinationOpenFailed.
  ConvertResult UseStandardOutput(const FileReader& source);
  bool Write(const unsigned char* data, size_t size) override;
  // Closes the page and puts it in place; the temporary file is gone either
  // way. kOk, or kWriteFailed with the system error, or (POSIX)
  // kNoPlacementWithoutOverwriting.
  ConvertResult Commit();
  // Closes the page and removes its temporary file; an existing page stays
  // as it was.
  void Discard();
  int error() const { return error_; }
  // After a successful Open: the file the page is written into, and that
  // Commit puts in place.
  const FileIdentity& identity() const { return identity_; }

 private:
  intptr_t handle_ = -1;
  bool owned_ = false;
  int error_ = 0;
  FileIdentity identity_;
  std::string temporary_;  // "" when writing directly or unnamed
  bool unnamed_ = false;   // POSIX: a new page's file, named only on Commit
  bool replaces_ = false;  // POSIX: the page exists, and Commit renames over it
  std::string target_;     // what the temporary file becomes
  // POSIX: the open folder of the page, temporary_ and target_ being names
  // in it, so that only the page's own name counts against the path limit;
  // closed with the page unless it is a PageFolder's (or AT_FDCWD).
  intptr_t folder_ = -1;
  bool owns_folder_ = false;
};

// The results of the steps of opening a file: one that went well, and one
// that failed with status and the system's error.
inline ConvertResult Succeeded() { return {ConvertStatus::kOk, 0}; }
inline ConvertResult Failure(ConvertStatus status, int system_error) {
  return {status, system_error};
}
inline bool Failed(const ConvertResult& result) { return result.status != ConvertStatus::kOk; }
// The result of the last steps of writing a page, which ended with the
// system's error (0: none).
inline ConvertResult WriteResult(int system_error) {
  return system_error == 0 ? Succeeded() : Failure(ConvertStatus::kWriteFailed, system_error);
}

// The temporary file of the page being written, kept where
// RemoveTemporaryPage finds it: a path, or a name in the open folder
// (POSIX). SetPendingPage is false when path does not fit; PendingPage is
// null when there is none. PendingPage and PendingFolder are
// async-signal-safe.
bool SetPendingPage(const std::string& path, intptr_t folder = -1);
void ClearPendingPage();
const char* PendingPage();
intptr_t PendingFolder();

#ifndef _WIN32
// POSIX: a page's temporary file is named ".kestrova-", then
// kTemporaryNameLength characters of [A-Za-z0-9] from getrandom, then
// ".tmp": a name another user cannot guess, to plant a file there first.
constexpr size_t kTemporaryNameLength = 12;

// Gives the part of a temporary file's name between ".kestrova-" and
// ".tmp". 0, or the system error.
using TemporaryNameSource = std::function<int(std::string* part)>;

// The random part, kTemporaryNameLength characters from getrandom. The
// bytes are read ahead, enough for many names, so that a run of many pages
// asks the system for them once in a while only.
int RandomNamePart(std::string* part);

// Creates a temporary file in folder, with mode less the umask, named by
// names and never one already there (O_EXCL), and makes it the pending
// page; up to 100 names are tried. 0, or the system error: EEXIST when
// every name tried was taken.
int CreateTemporaryFile(int folder, unsigned mode, const TemporaryNameSource& names, int* fd,
                        std::string* name);
#endif

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_FILE_H_
