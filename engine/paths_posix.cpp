/*
 * Works out page paths and names by string operations alone, without looking at the file system.
 * The text after the last "/" is the name; its extension is swapped and a folder put in front.
 */
#include "engine/escape.h"
#include "engine/paths.h"
#include "engine/utf8.h"

namespace kestrova {
namespace {

// A path ending in "/" gives its full size, so the name is empty.
size_t FileNameStart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string PageName(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  // Without a dot, npos makes substr keep the whole name: "notes" gives "notes.html", "a.tar.gz"
  // gives "a.tar.html".
  return std::string(file_name.substr(0, dot)) + ".html";
}

// The characters of a name that is well-formed UTF-8.
std::u32string DecodedName(std::string_view name) {
  std::u32string characters;
  while (!name.empty()) {
    Utf8Sequence sequence = DecodeUtf8(name);
    characters += sequence.code_point;
    name.remove_prefix(sequence.size);
  }
  return characters;
}

}  // namespace

bool PageDestination(std::string_view source, std::string_view folder,
                     std::string* destination) {
  size_t name_start = FileNameStart(source);
  std::string name = PageName(source.substr(name_start));
  if (folder.empty()) {
    *destination = std::string(source.substr(0, name_start)) + name;
    return true;
  }
  size_t end = folder.find_last_not_of('/');
  // "out//" is cut to "out"; a folder of slashes alone becomes empty, so the "/" added next
  // restores the root.
  std::string_view base = end == std::string_view::npos ? "" : folder.substr(0, end + 1);
  *destination = std::string(base) + "/" + name;
  return true;
}

std::string FileNameOf(std::string_view path) {
  return std::string(path.substr(FileNameStart(path)));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // The empty test must come first, since back() needs a character.
  if (!folder.empty() && folder.back() != '/') joined += '/';
  return joined.append(name);
}

// Character references are right under every character set, so the page's
// makes no difference.
std::string TitleMarkup(std::string_view title, std::string_view /*charset*/) {
  // DecodedName needs well-formed input, hence the check before it.
  return IsUtf8(title) ? CharacterMarkup(DecodedName(title)) : EscapeHtml(title);
}

}  // namespace kestrova
