// Files opened by the conversion job, through the platform's own calls, in
// binary: the engine applies the text rules itself.
#ifndef KESTROVA_ENGINE_FILE_H_
#define KESTROVA_ENGINE_FILE_H_

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace kestrova {

// A source file, or the standard input.
class FileReader : public ByteSource {
 public:
  FileReader() = default;
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // 0, or the system error; a folder is refused.
  int Open(const std::string& path);
  void UseStandardInput();
  ReadResult Read(unsigned char* buffer, size_t capacity) override;
  void Close();
  // The system error of the failed read, if one failed.
  int error() const { return error_; }

 private:
  friend class FileWriter;
  intptr_t handle_ = -1;
  bool owned_ = false;
  int error_ = 0;
};

// A page file, or the standard output.
class FileWriter : public ByteSink {
 public:
  FileWriter() = default;
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Opens path for writing, creating it if needed. When it is the very file
  // that source has open, sets *same_file and leaves it untouched; otherwise
  // empties it. 0, or the system error.
  int Open(const std::string& path, const FileReader& source, bool* same_file);
  void UseStandardOutput();
  bool Write(const unsigned char* data, size_t size) override;
  // 0, or the system error of the failed close.
  int Close();
  // Whether the open file is an ordinary file (and not, say, a device), so
  // that removing an incomplete one is sound.
  bool IsRegularFile() const { return regular_; }
  int error() const { return error_; }

 private:
  intptr_t handle_ = -1;
  bool owned_ = false;
  bool regular_ = false;
  int error_ = 0;
};

// 0, or the system error.
int RemoveFile(const std::string& path);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_FILE_H_
