#include <cstdio>

#include "engine/engine.h"
#include "engine/paths.h"

namespace kestrova {
namespace {

size_t FileNameStart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string PageName(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  return std::string(file_name.substr(0, dot)) + ".html";
}

// The length of the UTF-8 sequence at the start of text and its code point,
// or 0 when it is not well formed (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view text, char32_t* code_point) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length;
  char32_t value, minimum;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code_point = value;
  return length;
}

bool IsUtf8(std::string_view text) {
  char32_t code_point = 0;
  while (!text.empty()) {
    size_t length = DecodeUtf8(text, &code_point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string Utf8TitleMarkup(std::string_view title) {
  std::string markup;
  char32_t code_point = 0;
  while (!title.empty()) {
    size_t length = DecodeUtf8(title, &code_point);
    if (length == 1) {
      markup += EscapeHtml(title.substr(0, 1));
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;",
                    static_cast<unsigned>(code_point));
      markup += reference;
    }
    title.remove_prefix(length);
  }
  return markup;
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
  std::string_view base = end == std::string_view::npos ? "" : folder.substr(0, end + 1);
  *destination = std::string(base) + "/" + name;
  return true;
}

std::string FileNameOf(std::string_view path) {
  return std::string(path.substr(FileNameStart(path)));
}

std::string TitleMarkup(std::string_view title) {
  return IsUtf8(title) ? Utf8TitleMarkup(title) : EscapeHtml(title);
}

}  // namespace kestrova
