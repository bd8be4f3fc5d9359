// kestrova: converts plain-text files into HTML pages from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/platform.h"
#include "cli/progress.h"
#include "cli/signals.h"
#include "cli/written_pages.h"
#include "engine/engine.h"
#include "engine/paths.h"
#include "messages/messages.h"

namespace kestrova {
namespace {

enum ExitStatus { kAllConverted = 0, kSomeFailed = 1, kUsageError = 2 };

void ReportFailure(ProgressLine& progress, const std::string& source, std::string_view detail) {
  progress.ClearFor(stderr);
  WriteMessage(stderr, "kestrova: " + source + ": " + std::string(detail) + "\n");
}

// A page on the standard output may have gone out in part; a page file is
// put in place only when whole, so a failed one leaves nothing behind.
std::string Explain(const ConvertResult& result, const std::string& source,
                    const std::string& page, bool to_standard_output) {
  const std::string reason = SystemErrorText(result.system_error);
  const bool in_use = IsFileInUse(result.system_error);
  switch (result.status) {
    case ConvertStatus::kSourceOpenFailed:
      // A pattern still here matched nothing: no name can hold '*' or '?'.
      if (IsWildcardPattern(source)) return _("cannot open: no file matches this pattern");
      return Format(_("cannot open: %s"), {reason});
    case ConvertStatus::kSourceIsFolder:
      return _("is a folder (use -r to convert the text files in it)");
    case ConvertStatus::kSourceLinkNotFollowed:
      return _("it is a link that belongs to another user; not converted");
    case ConvertStatus::kFolderLinkNotFollowed:
      return Format(_("%s is a link that belongs to another user; not converted"),
                    {source.substr(0, result.link_end)});
    case ConvertStatus::kSourceFifoOfOtherUser:
      return Format(_("%s is a FIFO that belongs to another user; not converted"),
                    {FileNameOf(source)});
    case ConvertStatus::kSourceSocketOfOtherUser:
      return Format(_("%s is a socket that belongs to another user; not converted"),
                    {FileNameOf(source)});
    case ConvertStatus::kSourceDeviceOfOtherUser:
      return Format(_("%s is a device that belongs to another user; not converted"),
                    {FileNameOf(source)});
    case ConvertStatus::kStreamWithoutFolder:
      return _("give -o DIR for the page of a stream, or use -");
    case ConvertStatus::kDestinationOpenFailed:
      if (to_standard_output) {
        return Format(_("cannot tell whether the standard output is the standard input's "
                        "file (%s); not converted"),
                      {reason});
      }
      if (in_use) return Format(_("%s is in use by another program; not converted"), {page});
      return Format(_("cannot create %s: %s"), {page, reason});
    case ConvertStatus::kPageLinkNotFollowed:
      return Format(_("%s is a link that belongs to another user; not converted"), {page});
    case ConvertStatus::kPageSpecialFile:
      return Format(_("cannot write %s: it is a FIFO, a socket or a block device"), {page});
    case ConvertStatus::kPageOpenFileLink:
      return Format(_("cannot write %s: it leads to a link in /proc, where no page can be put"),
                    {page});
    case ConvertStatus::kPageReadOnly:
      return Format(_("cannot replace %s: it is read-only"), {page});
    case ConvertStatus::kPageNotWritable:
      return Format(_("cannot replace %s: the page exists, and this user may not write it"),
                    {page});
    case ConvertStatus::kFolderNotWritable:
      return Format(_("cannot write %s: its folder is not writable "
                      "(the page is written there as a new file)"),
                    {page});
    case ConvertStatus::kLinkFolderNotWritable:
      return Format(_("cannot write %s: it is a link, and the folder of its target is "
                      "not writable (the page is written there as a new file)"),
                    {page});
    case ConvertStatus::kPageNotReplaceable:
      return Format(_("cannot replace %s: it belongs to another user, in a "
                      "folder where only its owner may replace it"),
                    {page});
    case ConvertStatus::kPageOwnerMayNotRead:
      return Format(_("cannot replace %s: it belongs to another user, who may not read %s"),
                    {page, FileNameOf(source)});
    case ConvertStatus::kNoTemporaryName:
      return Format(_("cannot create %s: every temporary file name tried in "
                      "its folder is taken"),
                    {page});
    case ConvertStatus::kNoPlacementWithoutOverwriting:
      return Format(_("cannot create %s: its file system cannot put the page in place "
                      "without overwriting"),
                    {page});
    case ConvertStatus::kSameFile:
      return Format(_("%s is this very file; not converted"), {page});
    case ConvertStatus::kReadFailed:
      return Format(to_standard_output ? _("read error: %s; the page is incomplete")
                                       : _("read error: %s; not converted"),
                    {reason});
    case ConvertStatus::kWriteFailed:
      if (in_use) {
        return Format(to_standard_output
                          ? _("%s is in use by another program, so it was not replaced; "
                              "the page is incomplete")
                          : _("%s is in use by another program, so it was not replaced; "
                              "not converted"),
                      {page});
      }
      return Format(to_standard_output ? _("cannot write %s: %s; the page is incomplete")
                                       : _("cannot write %s: %s; not converted"),
                    {page, reason});
    case ConvertStatus::kOk:
    case ConvertStatus::kPageKept:        // said by ConvertFile, which knows whose
    case ConvertStatus::kFolderMissing:   // of the -o folder, said once
    case ConvertStatus::kNotAFolder:
      break;
  }
  return "";
}

// The options every page of the run is made with; each page's title is
// its own.
DocumentOptions PageOptions(const CliOptions& options, ProgressLine& progress) {
  DocumentOptions document;
  document.links = LinkModeOf(options);
  document.charset = options.charset == kAutoCharset ? DeclaredCharset::Detected()
                                                     : DeclaredCharset::Named(options.charset);
  document.read_observer = &progress;
  return document;
}

// Says that a FILE the code page cannot name is not converted, naming it
// so that the user can tell which: on a console as typed, elsewhere in the
// code page with where it came from ("?.txt (argument 2)").
void ReportUnusable(ProgressLine& progress, const UnusableFile& file) {
  const std::string_view detail =
      _("its name has characters this program cannot use in this code page; not converted");
  progress.ClearFor(stderr);
  if (WriteOnConsoleAsTyped(file, detail)) return;
  const std::string named =
      file.argument != 0 ? Format(_("%s (argument %s)"), {file.name, std::to_string(file.argument)})
                         : Format(_("%s (matched by %s)"), {file.name, file.pattern});
  ReportFailure(progress, named, detail);
}

// Says that source became page, declaring charset, when asked to.
void ReportConverted(const std::string& source, const std::string& page,
                     std::string_view charset, std::FILE* verbose_out, ProgressLine& progress) {
  if (verbose_out == nullptr) return;
  progress.ClearFor(verbose_out);
  // TRANSLATORS: the line of -v, SOURCE -> PAGE (CHARSET), as "memo.txt ->
  // memo.html (Shift_JIS)"; scripts may read it, so its form is best kept.
  WriteMessage(verbose_out, Format(_("%s -> %s (%s)"), {source, page, charset}) + "\n");
}

// Converts the standard input to the standard output, with the title the
// options give; false when it failed (and was reported).
bool ConvertStandardInput(const CliOptions& options, DocumentOptions document,
                          std::FILE* verbose_out, ProgressLine& progress) {
  const std::string page = _("the standard output");
  document.title = options.title;
  ConvertResult result = ConvertStandardStreams(document);
  if (result.status != ConvertStatus::kOk) {
    ReportFailure(progress, kStandardStreams, Explain(result, kStandardStreams, page, true));
    return false;
  }
  ReportConverted(kStandardStreams, page, result.charset, verbose_out, progress);
  return true;
}

// The page of source in folder ("": beside it), in *page; false when its
// path would be too long (and that was reported).
bool PagePath(const std::string& source, const std::string& folder, std::string* page,
              ProgressLine& progress) {
  if (PageDestination(source, folder, page)) return true;
  ReportFailure(progress, source, _("the page's path would be too long"));
  return false;
}

// Converts source into page, in folder when it is open, found through
// sources, unless the page there is one this run has written (kPageKept,
// *earlier naming its source).
ConvertResult ConvertUnlessWritten(const std::string& source, const std::string& page,
                                   const PageFolder& folder, SourceFolder& sources,
                                   DocumentOptions document, const WrittenPages& written,
                                   std::optional<std::string_view>* earlier) {
  // The page already there is known as the file layer finds it; a page not
  // there yet is none of this run's.
  const KeepPage written_earlier = [&](const FileIdentity& existing) {
    *earlier = written.SourceOf(existing);
    return earlier->has_value();
  };
  const std::string title = FileNameOf(source);
  document.title = title;
  return ConvertToPage(source, page, folder, sources, written_earlier, document);
}

// Says how the conversion of source into page ended (earlier: as
// ConvertUnlessWritten gave it); false when it failed.
bool ReportConversion(const ConvertResult& result, const std::string& source,
                      const std::string& page, std::optional<std::string_view> earlier,
                      std::FILE* verbose_out, ProgressLine& progress) {
  if (result.status == ConvertStatus::kPageKept) {
    ReportFailure(progress, source,
                  Format(_("%s is the page of %s, written in this run; not converted"),
                         {page, std::string(*earlier)}));
    return false;
  }
  if (result.status != ConvertStatus::kOk) {
    ReportFailure(progress, source, Explain(result, source, page, false));
    return false;
  }
  ReportConverted(source, page, result.charset, verbose_out, progress);
  return true;
}

// Says that a link a walk found was not followed, when asked to.
void ReportSkippedLink(const std::string& link, std::FILE* verbose_out, ProgressLine& progress) {
  if (verbose_out == nullptr) return;
  progress.ClearFor(verbose_out);
  WriteMessage(verbose_out, Format(_("%s: a symbolic link; skipped"), {link}) + "\n");
}

// Converts the source a walk has just given, entry, its page's folder made
// first where it is not yet; false when it failed (and was reported).
bool ConvertWalkedFile(const TreeEntry& entry, SourceTree& tree, DocumentOptions document,
                       WrittenPages* written, std::FILE* verbose_out, ProgressLine& progress) {
  std::string page;
  if (!PagePath(entry.path, entry.page_folder, &page, progress)) return false;
  const ConvertResult made = tree.MakePageFolder();
  if (made.status != ConvertStatus::kOk) {
    // Said of the page's folder, as far as the page's path names it.
    ReportFailure(progress, entry.path, Explain(made, page, page, false));
    return false;
  }
  std::optional<std::string_view> earlier;
  const ConvertResult result = ConvertUnlessWritten(entry.path, page, tree.page_folder(),
                                                    tree.sources(), document, *written, &earlier);
  if (result.status == ConvertStatus::kOk) written->Record(entry.path, page, result.page);
  return ReportConversion(result, entry.path, page, earlier, verbose_out, progress);
}

// Walks the folder root (-r) and converts the files it finds, each page
// beside its source or in the same folders under the -o folder; false when
// any failed (and was reported).
bool ConvertTree(const std::string& root, const CliOptions& options, const PageFolder& folder,
                 SourceFolder& sources, const DocumentOptions& document, WrittenPages* written,
                 std::FILE* verbose_out, ProgressLine& progress) {
  progress.WalkStarted();
  SourceTree tree(WalkPatterns(options));
  const ConvertResult opened = tree.Open(root, sources, folder, options.output_dir);
  if (opened.status != ConvertStatus::kOk) {
    ReportFailure(progress, root, Explain(opened, root, "", false));
    return false;
  }
  bool converted = true;
  TreeEntry entry;
  while (tree.Next(&entry)) {
    switch (entry.kind) {
      case TreeEntry::Kind::kSource:
        // A page of this run's is never a source.
        if (entry.identity && written->SourceOf(*entry.identity)) continue;
        converted = ConvertWalkedFile(entry, tree, document, written, verbose_out, progress) &&
                    converted;
        progress.WalkedFileDone();
        break;
      case TreeEntry::Kind::kLink:
        ReportSkippedLink(entry.path, verbose_out, progress);
        break;
      case TreeEntry::Kind::kUnusableName:
        ReportUnusable(progress, {entry.path, 0, entry.pattern, entry.found});
        converted = false;
        progress.WalkedFileDone();
        break;
      case TreeEntry::Kind::kFailed:
        ReportFailure(progress, entry.path, Explain(entry.failure, entry.path, "", false));
        converted = false;
        break;
    }
  }
  return converted;
}

// Converts options.files[index] into folder (open for -o), found through
// sources, unless its page is one this run has written; with -r a folder
// is walked. False when it failed (and was reported).
bool ConvertFile(size_t index, const CliOptions& options, const PageFolder& folder,
                 SourceFolder& sources, const DocumentOptions& document, WrittenPages* written,
                 std::FILE* verbose_out, ProgressLine& progress) {
  const std::string source(options.files[index]);
  std::string page;
  if (!PagePath(source, options.output_dir, &page, progress)) return false;
  std::optional<std::string_view> earlier;
  const ConvertResult result =
      ConvertUnlessWritten(source, page, folder, sources, document, *written, &earlier);
  if (result.status == ConvertStatus::kSourceIsFolder && options.recursive) {
    return ConvertTree(source, options, folder, sources, document, written, verbose_out,
                       progress);
  }
  if (result.status == ConvertStatus::kOk) written->Record(index, result.page);
  return ReportConversion(result, source, page, earlier, verbose_out, progress);
}

// What keeps the -o folder from taking pages, as the message says it.
std::string FolderProblem(const ConvertResult& opened, const std::string& folder) {
  switch (opened.status) {
    case ConvertStatus::kFolderLinkNotFollowed:
      return Format(_("%s is a link that belongs to another user; nothing converted"),
                    {folder.substr(0, opened.link_end)});
    case ConvertStatus::kFolderMissing:
      return Format(_("%s: no such folder; nothing converted"), {folder});
    case ConvertStatus::kNotAFolder:
      return Format(_("%s: not a folder; nothing converted"), {folder});
    case ConvertStatus::kFolderNotWritable:
      return Format(_("%s: folder not writable; nothing converted"), {folder});
    default:
      return Format(_("%s: cannot open: %s; nothing converted"),
                    {folder, SystemErrorText(opened.system_error)});
  }
}

// Opens the -o folder, if one is given, before any file: a folder that
// cannot take pages is said once, for the run. False when it cannot (and
// was reported).
bool OpenOutputFolder(const CliOptions& options, PageFolder* folder) {
  if (options.output_dir.empty()) return true;
  ConvertResult opened = folder->Open(options.output_dir);
  if (opened.status == ConvertStatus::kOk) return true;
  WriteMessage(stderr, "kestrova: " + FolderProblem(opened, options.output_dir) + "\n");
  return false;
}

// Flushes what was written to the standard output through stdio; false,
// and said on the standard error, when it could not be written.
bool StandardOutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const std::string reason = std::strerror(errno);
  WriteMessage(stderr, "kestrova: " + Format(_("cannot write to the standard output: %s"),
                                              {reason}) + "\n");
  return false;
}

// Reads the command line into options, the FILE operands with their
// wildcards expanded (never an option's value). With many files every copy
// of the arguments counts in the peak memory: the operands stay argv's own
// strings, where nothing expands them.
bool ReadCommandLine(int argc, char** argv, CliOptions* options, std::string* error) {
  std::vector<bool> unusable;
  if (!ReadArguments(&argc, &argv, &unusable)) {
    *error = _("cannot read the command line");
    return false;
  }
  if (!ParseArguments(argc, argv, unusable, options, error)) return false;
  ExpandWildcards(&options->files, &options->unusable_files);
  return true;
}

int Run(int argc, char** argv) {
  SetUpMessages();
  CliOptions options;
  std::string error;
  if (!ReadCommandLine(argc, argv, &options, &error)) {
    WriteMessage(stderr, "kestrova: " + error + "\n" + _("Try 'kestrova --help'.") + "\n");
    return kUsageError;
  }
  if (options.help || options.version) {
    // A failed write shows in the standard output's error flag.
    if (options.help) {
      WriteMessage(stdout, Translate(kUsage));
    } else {
      WriteMessage(stdout, "kestrova " KESTROVA_VERSION "\n");
      WriteMessage(stdout, Translate(kCopyright));
    }
    return StandardOutputWritten() ? kAllConverted : kSomeFailed;
  }
  // The standard output may carry a page; the verbose lines then go aside.
  std::FILE* verbose_out = nullptr;
  if (options.verbose) {
    const bool page_on_stdout = options.files.Count(kStandardStreams) != 0;
    verbose_out = page_on_stdout ? stderr : stdout;
  }
  PageFolder folder;
  if (!OpenOutputFolder(options, &folder)) return kSomeFailed;
  RemovePageOnEndingSignals();
  int status = kAllConverted;
  WrittenPages written(options.files, options.output_dir);
  ProgressLine progress(options.progress, options.files, options.recursive);
  for (const UnusableFile& file : options.unusable_files) {
    ReportUnusable(progress, file);
    status = kSomeFailed;
  }
  const DocumentOptions document = PageOptions(options, progress);
  // Kept from one FILE to the next: FILEs in one folder walk it once.
  SourceFolder sources;
  for (size_t index = 0; index < options.files.size(); ++index) {
    const bool converted =
        options.files[index] == kStandardStreams
            ? ConvertStandardInput(options, document, verbose_out, progress)
            : ConvertFile(index, options, folder, sources, document, &written, verbose_out,
                          progress);
    if (!converted) status = kSomeFailed;
    progress.FileDone();
  }
  progress.Finish();
  if (!StandardOutputWritten()) return kSomeFailed;
  return status;
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) { return kestrova::Run(argc, argv); }
