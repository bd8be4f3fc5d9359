// POSIX: gettext, as GNU programs use it.
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <climits>

#include "messages/messages.h"

namespace kestrova {
namespace {

constexpr char kDomain[] = "kestrova";

// The folder of the catalogues, KESTROVA_LOCALE_FROM_PROGRAM from the
// program's own folder: the installed program's, wherever it was installed
// (the package's /usr/bin/kestrova finds /usr/share/locale), and the build
// tree's, which has its catalogues at the same place. Empty where the
// program cannot tell where it is.
std::string CatalogueFolder() {
  char program[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", program, sizeof program);
  if (size <= 0 || static_cast<size_t>(size) >= sizeof program) return "";
  const std::string path(program, static_cast<size_t>(size));
  return path.substr(0, path.rfind('/') + 1) + KESTROVA_LOCALE_FROM_PROGRAM;
}

}  // namespace

void SetUpMessages() {
  // Not LC_ALL: under LC_NUMERIC the progress line's figures would take
  // the locale's decimal comma, and under LC_COLLATE nothing would gain.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // A program that cannot tell where its catalogues are speaks English,
  // rather than take another installation's.
  const std::string folder = CatalogueFolder();
  if (folder.empty()) return;
  bindtextdomain(kDomain, folder.c_str());
  textdomain(kDomain);
}

const char* Translate(const char* message) { return gettext(message); }

bool WriteMessage(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace kestrova
