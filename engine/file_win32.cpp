#include <windows.h>

#include "engine/file.h"

namespace kestrova {
namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Stored(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!GetFileInformationByHandle(a, &first) ||
      !GetFileInformationByHandle(b, &second)) {
    return false;
  }
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

FileReader::~FileReader() { Close(); }

int FileReader::Open(const std::string& path) {
  // Others may keep writing it, as with any text file opened for reading;
  // the share modes also let the page be opened to see whether it is this
  // very file. A folder cannot be opened this way at all.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = Stored(file);
  owned_ = true;
  return 0;
}

void FileReader::UseStandardInput() {
  handle_ = Stored(GetStdHandle(STD_INPUT_HANDLE));
  owned_ = false;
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
}

FileWriter::~FileWriter() { Close(); }

int FileWriter::Open(const std::string& path, const FileReader& source,
                     bool* same_file) {
  *same_file = false;
  // Not truncated on open: it may turn out to be the source itself.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  if (SameFile(file, Handle(source.handle_))) {
    CloseHandle(file);
    *same_file = true;
    return 0;
  }
  regular_ = GetFileType(file) == FILE_TYPE_DISK;
  if (regular_ && !SetEndOfFile(file)) {
    int error = static_cast<int>(GetLastError());
    CloseHandle(file);
    return error;
  }
  handle_ = Stored(file);
  owned_ = true;
  return 0;
}

void FileWriter::UseStandardOutput() {
  handle_ = Stored(GetStdHandle(STD_OUTPUT_HANDLE));
  owned_ = false;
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

int FileWriter::Close() {
  int error = 0;
  if (owned_ && !CloseHandle(Handle(handle_))) {
    error = static_cast<int>(GetLastError());
  }
  handle_ = -1;
  owned_ = false;
  return error;
}

int RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) ? 0 : static_cast<int>(GetLastError());
}

std::string SystemErrorText(int system_error) {
  char text[512];
  DWORD size = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n')) --size;
  if (size == 0) return "system error " + std::to_string(system_error);
  return std::string(text, size);
}

}  // namespace kestrova
