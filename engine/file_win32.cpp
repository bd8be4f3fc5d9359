#include <windows.h>
#include <shlwapi.h>

#include "engine/file.h"
#include "engine/file_identity.h"
#include "messages/messages.h"

namespace kestrova {
namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Stored(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// The path of the file that file, opened as path, finally is: through a
// symbolic link, its target, so that the page replaces the target and the
// link stays. path itself when the system cannot tell or the final path
// does not fit where paths live.
std::string FinalPath(HANDLE file, const std::string& path) {
  char final_path[MAX_PATH + 8];
  DWORD size = GetFinalPathNameByHandleA(file, final_path, sizeof final_path,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0 || size >= sizeof final_path) return path;
  std::string result(final_path, size);
  if (result.rfind("\\\\?\\UNC\\", 0) == 0) {
    result.erase(2, 6);  // \\?\UNC\server becomes \\server
  } else if (result.rfind("\\\\?\\", 0) == 0) {
    result.erase(0, 4);
  }
  return result.size() < MAX_PATH ? result : path;
}

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack: a folder
// named as a source, or at a page's place.
constexpr int kFolderNotFile = 336;

// The temporary file and the record of it change only while this lock is
// held, and RemoveTemporaryPage, which runs on a thread of its own (that of
// a console control event), holds it for good: it sees the file exactly
// when the record names it, and none is made or renamed after it.
SRWLOCK g_temporary_lock = SRWLOCK_INIT;

class TemporaryLock {
 public:
  TemporaryLock() { AcquireSRWLockExclusive(&g_temporary_lock); }
  ~TemporaryLock() { ReleaseSRWLockExclusive(&g_temporary_lock); }
  TemporaryLock(const TemporaryLock&) = delete;
  TemporaryLock& operator=(const TemporaryLock&) = delete;
};

// Creates a file of a name of its own next to path, as short as a page's
// name (".html") so that it fits wherever the page fits, and makes it the
// pending page. The names count on from the process id, so that runs side
// by side start apart; a name taken is never opened, only passed over.
ConvertResult CreateTemporaryFile(const std::string& path, HANDLE* file, std::string* temporary) {
  const char* name_start = PathFindFileNameA(path.c_str());
  const std::string folder(path.c_str(), static_cast<size_t>(name_start - path.c_str()));
  static unsigned counter = GetCurrentProcessId();
  TemporaryLock lock;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[8];
    wsprintfA(name, "~%04x", ++counter & 0xFFFF);
    temporary->assign(folder).append(name);
    if (!SetPendingPage(*temporary)) {
      return Failure(ConvertStatus::kDestinationOpenFailed, ERROR_FILENAME_EXCED_RANGE);
    }
    // Deletable while open, so that an interrupted run can remove it.
    *file = CreateFileA(temporary->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*file != INVALID_HANDLE_VALUE) return Succeeded();
    DWORD error = GetLastError();
    ClearPendingPage();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(error));
    }
  }
  return Failure(ConvertStatus::kDestinationOpenFailed, ERROR_FILE_EXISTS);
}

// Whether another program has the file at path open: then nothing can be
// renamed over it, and a handle that shares nothing is refused. Any other
// failure (a folder now at path) is no sign of it.
bool InUse(const std::string& path) {
  HANDLE probe = CreateFileA(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

// Why the source at path could not be opened. A folder gives "access
// denied", like a file without rights (and "notes\" another error): told
// apart only to say so, since nothing was opened.
ConvertResult SourceOpenFailure(const std::string& path) {
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure(ConvertStatus::kSourceIsFolder, kFolderNotFile);
  }
  return Failure(ConvertStatus::kSourceOpenFailed, static_cast<int>(error));
}

// ---------------------------------------------------------------- pages

// What is at a page's path.
struct Place {
  bool exists = false;
  bool device = false;     // no disk file: written as it is
  FileIdentity identity;   // of a disk file
  bool read_only = false;  // the read-only attribute
  std::string target;      // the file a rename replaces: through a link, its final path
};

// Looks at what is at path through one handle that asks for no data, so
// that neither a read-only page nor one another program holds open hides
// it, and nothing opens the page for writing before it is known; through
// any link, the file the rename would replace. A folder there is refused
// as one: opened too (FILE_FLAG_BACKUP_SEMANTICS), so that it is not
// taken for a file without rights.
ConvertResult FindPlace(const std::string& path, Place* place) {
  place->target = path;
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kAllSharing, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Succeeded();
    return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(error));
  }
  place->exists = true;
  place->device = GetFileType(file) != FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD error = 0;
  if (!place->device) {
    place->target = FinalPath(file, path);
    if (!GetFileInformationByHandle(file, &info)) {
      error = GetLastError();
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = kFolderNotFile;
    } else {
      place->identity = IdentityOf(info);
      place->read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    }
  }
  CloseHandle(file);
  if (error != 0) return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(error));
  return Succeeded();
}

// Refuses an existing page at place that keep, if set, keeps, as
// kPageKept. A device has no identity to keep.
ConvertResult CheckKept(const Place& place, const KeepPage& keep) {
  if (place.exists && !place.device && keep && keep(place.identity)) {
    return Failure(ConvertStatus::kPageKept, 0);
  }
  return Succeeded();
}

// Refuses the page's place as kSameFile when it holds the very file that
// source is; a source that is no disk file (a pipe) is no page either. A
// failure to tell is one: nothing may be written, since the page might be
// the source.
ConvertResult CheckNotSource(const Place& place, HANDLE source) {
  if (!place.exists || place.device || GetFileType(source) != FILE_TYPE_DISK) {
    return Succeeded();
  }
  FileIdentity original;
  if (int error = ReadHandleIdentity(Stored(source), &original)) {
    return Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  if (place.identity == original) return Failure(ConvertStatus::kSameFile, 0);
  return Succeeded();
}

// Opens the device at path to write the page straight into it.
ConvertResult OpenDevice(const std::string& path, HANDLE* file) {
  *file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*file == INVALID_HANDLE_VALUE) {
    return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(GetLastError()));
  }
  return Succeeded();
}

// Whether the existing page at place, named path, may be replaced, found
// before anything is written. A read-only page is refused, since an
// administrator's rename would replace it as any other. One that may not
// be written is not replaced either, nor one that another program has open
// (a sharing violation), since nothing can be renamed over it: asked for
// with the right to delete it, as the rename needs, and sharing nothing.
ConvertResult CheckReplaceable(const Place& place, const std::string& path) {
  if (place.read_only) return Failure(ConvertStatus::kPageReadOnly, ERROR_ACCESS_DENIED);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Failure(ConvertStatus::kDestinationOpenFailed, static_cast<int>(GetLastError()));
  }
  CloseHandle(file);
  return Succeeded();
}

}  // namespace

FileReader::~FileReader() { Close(); }

ConvertResult FileReader::Open(const std::string& path, SourceFolder& /*folder*/) {
  // Others may keep writing it, as with any text file opened for reading;
  // the share modes also let the page be opened to see whether it is this
  // very file. A folder cannot be opened this way at all.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return SourceOpenFailure(path);
  handle_ = Stored(file);
  owned_ = true;
  reads_at_ = true;
  return Succeeded();
}

void FileReader::UseStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  handle_ = Stored(input);
  owned_ = false;
  // A disk file is looked at as a FILE is, from where its reading begins.
  LARGE_INTEGER start = {};
  reads_at_ = GetFileType(input) == FILE_TYPE_DISK &&
              SetFilePointerEx(input, LARGE_INTEGER{}, &start, FILE_CURRENT);
  start_ = reads_at_ ? static_cast<uint64_t>(start.QuadPart) : 0;
}

ReadResult FileReader::Read(unsigned char* buffer, size_t capacity) {
  DWORD got = 0;
  if (ReadFile(Handle(handle_), buffer, static_cast<DWORD>(capacity), &got,
               nullptr)) {
    return {got, false};
  }
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return {0, false};  // the writer closed
  error_ = static_cast<int>(error);
  return {0, true};
}

void FileReader::Close() {
  if (owned_) CloseHandle(Handle(handle_));
  handle_ = -1;
  owned_ = false;
  reads_at_ = false;
  start_ = 0;
  if (look_handle_ != -1) CloseHandle(Handle(look_handle_));
  look_handle_ = -1;
}

std::optional<ReadResult> FileReader::ReadAt(uint64_t offset, unsigned char* buffer,
                                             size_t capacity) {
  if (look_handle_ == -1) {
    if (!reads_at_ || GetFileType(Handle(handle_)) != FILE_TYPE_DISK) return std::nullopt;
    // A read at an offset on a handle opened without FILE_FLAG_OVERLAPPED
    // moves that handle's file pointer: so not through handle_, whose
    // pointer is where the conversion's Read goes on.
    HANDLE look = ReOpenFile(Handle(handle_), GENERIC_READ, kAllSharing, 0);
    if (look == INVALID_HANDLE_VALUE) return ReadResult{0, true};
    look_handle_ = Stored(look);
  }
  const uint64_t position = start_ + offset;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD got = 0;
  if (ReadFile(Handle(look_handle_), buffer, static_cast<DWORD>(capacity), &got, &at)) {
    return ReadResult{got, false};
  }
  // Past the end, a read at an offset fails with this instead of giving 0.
  if (GetLastError() == ERROR_HANDLE_EOF) return ReadResult{0, false};
  return ReadResult{0, true};
}

FileWriter::~FileWriter() { Discard(); }

// The folder was checked when it was opened; a page goes by its path.
ConvertResult FileWriter::Open(const std::string& path, const PageFolder& /*folder*/,
                               const KeepPage& keep, const FileReader& source) {
  Place place;
  ConvertResult result = FindPlace(path, &place);
  if (Failed(result)) return result;
  result = CheckKept(place, keep);
  if (Failed(result)) return result;
  result = CheckNotSource(place, Handle(source.handle_));
  if (Failed(result)) return result;
  if (place.exists && place.device) {
    HANDLE file = INVALID_HANDLE_VALUE;
    result = OpenDevice(path, &file);
    if (Failed(result)) return result;
    handle_ = Stored(file);
    owned_ = true;
    return Succeeded();
  }
  if (place.exists) {
    result = CheckReplaceable(place, path);
    if (Failed(result)) return result;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string temporary;
  result = CreateTemporaryFile(place.target, &file, &temporary);
  if (Failed(result)) return result;
  handle_ = Stored(file);
  owned_ = true;
  temporary_ = temporary;
  target_ = place.target;
  // The rename keeps the file's index: this is the page once in place.
  if (int error = ReadHandleIdentity(handle_, &identity_)) {
    Discard();
    return Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  return Succeeded();
}

ConvertResult FileWriter::UseStandardOutput(const FileReader& source) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  handle_ = Stored(output);
  owned_ = false;
  if (GetFileType(output) != FILE_TYPE_DISK ||
      GetFileType(Handle(source.handle_)) != FILE_TYPE_DISK) {
    return Succeeded();
  }
  FileIdentity page, original;
  int error = ReadHandleIdentity(Stored(output), &page);
  if (error == 0) error = ReadHandleIdentity(source.handle_, &original);
  if (error != 0) return Failure(ConvertStatus::kDestinationOpenFailed, error);
  if (page == original) return Failure(ConvertStatus::kSameFile, 0);
  return Succeeded();
}

bool FileWriter::Write(const unsigned char* data, size_t size) {
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(Handle(handle_), data, static_cast<DWORD>(size), &put,
                   nullptr)) {
      error_ = static_cast<int>(GetLastError());
      return false;
    }
    if (put == 0) {
      error_ = ERROR_WRITE_FAULT;
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

ConvertResult FileWriter::Commit() {
  int error = 0;
  if (owned_ && !CloseHandle(Handle(handle_))) error = static_cast<int>(GetLastError());
  handle_ = -1;
  owned_ = false;
  if (temporary_.empty()) return WriteResult(error);
  TemporaryLock lock;
  if (error == 0 &&
      !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = static_cast<int>(GetLastError());
    // Opened by another program while the page was written.
    if (error == ERROR_ACCESS_DENIED && InUse(target_)) error = ERROR_SHARING_VIOLATION;
  }
  if (error != 0) DeleteFileA(temporary_.c_str());
  ClearPendingPage();
  temporary_.clear();
  return WriteResult(error);
}

void FileWriter::Discard() {
  if (owned_) CloseHandle(Handle(handle_));
  handle_ = -1;
  owned_ = false;
  if (temporary_.empty()) return;
  TemporaryLock lock;
  DeleteFileA(temporary_.c_str());
  ClearPendingPage();
  temporary_.clear();
}

PageFolder::~PageFolder() = default;

SourceFolder::~SourceFolder() = default;

ConvertResult PageFolder::Open(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return Failure(missing ? ConvertStatus::kFolderMissing : ConvertStatus::kDestinationOpenFailed,
                   static_cast<int>(error));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Failure(ConvertStatus::kNotAFolder, ERROR_DIRECTORY);
  }
  open_ = true;
  return Succeeded();
}

void RemoveTemporaryPage() {
  AcquireSRWLockExclusive(&g_temporary_lock);  // never released: the program is ending
  if (const char* path = PendingPage()) DeleteFileA(path);
}

std::string SystemErrorText(int system_error) {
  if (system_error == kFolderNotFile) return _("Is a directory");  // as POSIX says it
  char text[512];
  DWORD size = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n')) --size;
  if (size == 0) return Format(_("system error %s"), {std::to_string(system_error)});
  return std::string(text, size);
}

}  // namespace kestrova
