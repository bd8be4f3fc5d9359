#include "engine/file.h"

namespace kestrova {
namespace {

ConvertResult Failure(ConvertStatus status, int system_error) {
  return {status, system_error};
}

// Writes the page from source into page, then puts it in place or, on any
// failure, discards it.
ConvertResult WritePage(FileReader& source, FileWriter& page,
                        const DocumentOptions& options) {
  DocumentStatus written = WriteHtmlDocument(source, page, options);
  source.Close();
  if (written == DocumentStatus::kWriteFailed) {
    page.Discard();
    return Failure(ConvertStatus::kWriteFailed, page.error());
  }
  if (written == DocumentStatus::kReadFailed) {
    page.Discard();
    return Failure(ConvertStatus::kReadFailed, source.error());
  }
  if (int error = page.Commit()) return Failure(ConvertStatus::kWriteFailed, error);
  return {ConvertStatus::kOk, 0};
}

}  // namespace

ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path,
                            const DocumentOptions& options) {
  FileReader source;
  if (int error = source.Open(source_path)) {
    return Failure(source.open_status(), error);
  }
  FileWriter page;
  bool same_file = false;
  if (int error = page.Open(destination_path, source, &same_file)) {
    return Failure(page.open_status(), error);
  }
  if (same_file) return Failure(ConvertStatus::kSameFile, 0);
  return WritePage(source, page, options);
}

ConvertResult ConvertStandardStreams(const DocumentOptions& options) {
  FileReader source;
  source.UseStandardInput();
  FileWriter page;
  bool same_file = false;
  if (int error = page.UseStandardOutput(source, &same_file)) {
    return Failure(page.open_status(), error);
  }
  if (same_file) return Failure(ConvertStatus::kSameFile, 0);
  return WritePage(source, page, options);
}

}  // namespace kestrova
