/*
 * Turns whole texts into page markup, one character at a time, both public functions sending what
 * the escape table covers through one shared helper.
 */
#include "engine/escape.h"

#include <cstdio>

namespace kestrova {
namespace {

void AppendEscaped(unsigned char byte, std::string& markup) {
  const Escape& escape = EscapeOf(byte);
  markup.append(reinterpret_cast<const char*>(escape.bytes), escape.size);
}

}  // namespace

std::string EscapeHtml(std::string_view bytes) {
  std::string escaped;
  // A minimum only: a text with specials outgrows it, as "&" becomes five bytes.
  escaped.reserve(bytes.size());
  for (char c : bytes) AppendEscaped(static_cast<unsigned char>(c), escaped);
  return escaped;
}

std::string CharacterMarkup(std::u32string_view characters) {
  std::string markup;
  for (char32_t character : characters) {
    if (character < 0x80) {
      AppendEscaped(static_cast<unsigned char>(character), markup);
    } else {
      // Room enough: even eight hex digits make 12 characters, 13 bytes with the terminator.
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(character));
      markup += reference;
    }
  }
  return markup;
}

}  // namespace kestrova
