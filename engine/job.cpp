/*
 * Runs one conversion from end to end, between two paths or between the standard streams. The
 * source is opened first, since opening the page compares the two and refuses a page that is its
 * own source; then the document is written and the page committed or discarded.
 */
#include <string_view>

#include "engine/file.h"

namespace kestrova {
namespace {

// Writes the page from source into page, then puts it in place or, on any
// failure, discards it.
ConvertResult WritePage(FileReader& source, FileWriter& page,
                        const DocumentOptions& options) {
  std::string_view charset;
  DocumentStatus written = WriteHtmlDocument(source, page, options, &charset);
  // Closed before the page is put in place; source.error() can still be read below, since Close
  // leaves it alone.
  source.Close();
  if (written == DocumentStatus::kWriteFailed) {
    // For a device or standard output there is no temporary file to delete, so what was already
    // written stays.
    page.Discard();
    return Failure(ConvertStatus::kWriteFailed, page.error());
  }
  if (written == DocumentStatus::kReadFailed) {
    page.Discard();
    return Failure(ConvertStatus::kReadFailed, source.error());
  }
  ConvertResult result = page.Commit();
  if (!Failed(result)) result.charset = charset;
  return result;
}

}  // namespace

ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path,
                            const DocumentOptions& options) {
  SourceFolder sources;
  // A PageFolder never opened and a null keep: an existing page is not refused as kept.
  return ConvertToPage(source_path, destination_path, PageFolder(), sources, nullptr, options);
}

ConvertResult ConvertToPage(const std::string& source_path,
                            const std::string& destination_path, const PageFolder& folder,
                            SourceFolder& sources, const KeepPage& keep,
                            const DocumentOptions& options) {
  FileReader source;
  ConvertResult opened = source.Open(source_path, sources);
  if (Failed(opened)) return opened;
  // Checked before the page is opened, so that a refusal leaves the destination untouched.
  if (source.through_system_link() && !folder.is_open()) {
    return Failure(ConvertStatus::kStreamWithoutFolder, 0);
  }
  FileWriter page;
  opened = page.Open(destination_path, folder, keep, source);
  if (Failed(opened)) return opened;
  ConvertResult result = WritePage(source, page, options);
  // The identity was read from the temporary file, and the rename preserves it.
  if (!Failed(result)) result.page = page.identity();
  return result;
}

ConvertResult ConvertStandardStreams(const DocumentOptions& options) {
  FileReader source;
  source.UseStandardInput();
  FileWriter page;
  ConvertResult opened = page.UseStandardOutput(source);
  if (Failed(opened)) return opened;
  return WritePage(source, page, options);
}

}  // namespace kestrova
