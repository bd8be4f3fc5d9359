/*
 * Decodes one sequence at a time from the front of a view; both checks walk a text by the sizes
 * that come back and give up with false at a size of 0. The decoder reads the first byte without
 * asking for the length, so it must not be handed an empty view.
 */
#include "engine/utf8.h"

namespace kestrova {

Utf8Sequence DecodeUtf8(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  size_t size;
  char32_t value;
  // The range of the second byte; the later ones are 0x80-0xBF. The narrow
  // ranges are what keep out overlong forms, surrogates and values beyond
  // U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 0};
  }
  for (size_t i = 1; i < size; ++i) {
    if (i == text.size() || byte(i) < low || byte(i) > high) return {0, 0};
    // Each later byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    value = (value << 6) | (byte(i) & 0x3Fu);
    low = 0x80, high = 0xBF;
  }
  return {size, value};
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.size == 0) return false;
    text.remove_prefix(sequence.size);
  }
  return true;
}

bool ShowsUtf8(std::string_view text, size_t stretch_size) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) return true;
  bool beyond_ascii = false;
  // Needs stretch_size to be at most text.size(). The last character may end past the stretch:
  // with a stretch of 4, a three-byte one at 3 moves at to 6.
  for (size_t at = 0; at < stretch_size;) {
    Utf8Sequence sequence = DecodeUtf8(text.substr(at));
    if (sequence.size == 0) return false;
    beyond_ascii = beyond_ascii || sequence.size > 1;
    at += sequence.size;
  }
  return beyond_ascii;
}

}  // namespace kestrova
