// kestrova: converts plain-text files into HTML pages from the command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/engine.h"
#include "engine/paths.h"

namespace kestrova {
namespace {

enum ExitStatus { kAllConverted = 0, kSomeFailed = 1, kUsageError = 2 };

void ReportFailure(const std::string& source, const std::string& detail) {
  std::fprintf(stderr, "kestrova: %s: %s\n", source.c_str(), detail.c_str());
}

// A page on the standard output may have gone out in part; a page file is
// put in place only when whole, so a failed one leaves nothing behind.
std::string Explain(const ConvertResult& result, const std::string& page,
                    bool to_standard_output) {
  std::string reason = SystemErrorText(result.system_error);
  const char* outcome = to_standard_output ? "; the page is incomplete" : "; not converted";
  switch (result.status) {
    case ConvertStatus::kSourceOpenFailed:
      return "cannot open: " + reason;
    case ConvertStatus::kDestinationOpenFailed:
      return "cannot create " + page + ": " + reason;
    case ConvertStatus::kSameFile:
      return page + " is this very file; not converted";
    case ConvertStatus::kReadFailed:
      return "read error: " + reason + outcome;
    case ConvertStatus::kWriteFailed:
      return "cannot write " + page + ": " + reason + outcome;
    case ConvertStatus::kOk:
      break;
  }
  return "";
}

// Converts one FILE; false when it failed (and was reported).
bool ConvertOne(const std::string& source, const CliOptions& options,
                std::FILE* verbose_out) {
  DocumentOptions document;
  document.links = options.links;
  document.https = options.https;
  document.charset = options.charset;

  std::string page;
  std::string title;
  ConvertResult result;
  if (source == kStandardStreams) {
    page = "the standard output";
    title = TitleMarkup(options.title);
    document.title_markup = title;
    result = ConvertStandardStreams(document);
  } else {
    if (!PageDestination(source, options.output_dir, &page)) {
      ReportFailure(source, "the page's path would be too long");
      return false;
    }
    title = TitleMarkup(FileNameOf(source));
    document.title_markup = title;
    result = ConvertToPage(source, page, document);
  }
  if (result.status != ConvertStatus::kOk) {
    ReportFailure(source, Explain(result, page, source == kStandardStreams));
    return false;
  }
  if (verbose_out != nullptr) {
    std::fprintf(verbose_out, "%s -> %s\n", source.c_str(), page.c_str());
  }
  return true;
}

// Ends the program as the signal would, leaving no temporary page file.
extern "C" void RemovePageAndEnd(int signal_number) {
  RemoveTemporaryPage();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void HandleSignals() {
#ifdef SIGXFSZ
  // Beyond a file size limit a write then fails and is reported, instead of
  // the signal ending the program in the middle of a page.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  for (int signal_number : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the program stays ignored.
    if (std::signal(signal_number, RemovePageAndEnd) == SIG_IGN) {
      std::signal(signal_number, SIG_IGN);
    }
  }
}

// Flushes what was written to the standard output through stdio; false,
// and said on the standard error, when it could not be written.
bool StandardOutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "kestrova: cannot write to the standard output: %s\n",
               std::strerror(errno));
  return false;
}

int Run(const std::vector<std::string>& arguments) {
  CliOptions options;
  std::string error;
  if (!ParseArguments(arguments, &options, &error)) {
    std::fprintf(stderr, "kestrova: %s\nTry 'kestrova --help'.\n", error.c_str());
    return kUsageError;
  }
  if (options.help || options.version) {
    std::fputs(options.help ? kUsage : "kestrova " KESTROVA_VERSION "\n", stdout);
    return StandardOutputWritten() ? kAllConverted : kSomeFailed;
  }
  // The standard output may carry a page; the verbose lines then go aside.
  std::FILE* verbose_out = nullptr;
  if (options.verbose) {
    bool page_on_stdout = false;
    for (const std::string& file : options.files) {
      page_on_stdout = page_on_stdout || file == kStandardStreams;
    }
    verbose_out = page_on_stdout ? stderr : stdout;
  }
  HandleSignals();
  int status = kAllConverted;
  for (const std::string& file : options.files) {
    if (!ConvertOne(file, options, verbose_out)) status = kSomeFailed;
  }
  if (!StandardOutputWritten()) return kSomeFailed;
  return status;
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return kestrova::Run(kestrova::ExpandWildcards(arguments));
}
