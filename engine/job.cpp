#include "engine/file.h"

namespace kestrova {
namespace {

ConvertResult Failure(ConvertStatus status, int system_error) {
  return {status, system_error};
}

}  // namespace

ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path,
                            const DocumentOptions& options) {
  FileReader source;
  if (int error = source.Open(source_path)) {
    return Failure(ConvertStatus::kSourceOpenFailed, error);
  }
  FileWriter page;
  bool same_file = false;
  if (int error = page.Open(destination_path, source, &same_file)) {
    return Failure(ConvertStatus::kDestinationOpenFailed, error);
  }
  if (same_file) return Failure(ConvertStatus::kSameFile, 0);

  DocumentStatus written = WriteHtmlDocument(source, page, options);
  source.Close();
  int close_error = page.Close();

  ConvertResult result{ConvertStatus::kOk, 0};
  if (written == DocumentStatus::kWriteFailed) {
    result = Failure(ConvertStatus::kWriteFailed, page.error());
  } else if (written == DocumentStatus::kReadFailed) {
    result = Failure(ConvertStatus::kReadFailed, source.error());
  } else if (close_error != 0) {
    result = Failure(ConvertStatus::kWriteFailed, close_error);
  }
  // An incomplete page is worse than none: it looks like a finished one.
  // Should the removal fail too, the failure reported is still the one that
  // matters to the user.
  if (result.status != ConvertStatus::kOk && page.IsRegularFile()) {
    RemoveFile(destination_path);
  }
  return result;
}

ConvertResult ConvertStandardStreams(const DocumentOptions& options) {
  FileReader source;
  source.UseStandardInput();
  FileWriter page;
  page.UseStandardOutput();
  switch (WriteHtmlDocument(source, page, options)) {
    case DocumentStatus::kWriteFailed:
      return Failure(ConvertStatus::kWriteFailed, page.error());
    case DocumentStatus::kReadFailed:
      return Failure(ConvertStatus::kReadFailed, source.error());
    case DocumentStatus::kOk:
      break;
  }
  return {ConvertStatus::kOk, 0};
}

}  // namespace kestrova
