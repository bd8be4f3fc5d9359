// The escape table of the page, shared by the page writer, the link
// detector, the scanner and the title markup.
//
// Offers
//   - kHtmlSpecials, kCtrlZ: the bytes the page's rules single out, named
//     once for all of them;
//   - EscapeOf, IsReplaced: what one byte becomes, as one fixed-size entry,
//     and whether that is other than itself;
//   - EscapeHtml, CharacterMarkup: whole texts through the table.
#ifndef KESTROVA_ENGINE_ESCAPE_H_
#define KESTROVA_ENGINE_ESCAPE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova {

// The HTML special characters, and what the page shows for each. LF is the
// one other byte the table replaces: by the page's line end, CR LF.
struct HtmlSpecial {
  unsigned char byte;
  const char* markup;
};
inline constexpr HtmlSpecial kHtmlSpecials[] = {
    {'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'"', "&quot;"}};

// The byte that ends a source (the text rules, engine.h).
constexpr unsigned char kCtrlZ = 0x1A;

// The longest replacement in the table, "&quot;".
constexpr size_t kLongestEscape = 6;

// What a byte becomes in the page. Eight bytes in all, so that writing one
// is a single store of the whole entry; only the first size bytes count.
struct Escape {
  unsigned char bytes[7];
  unsigned char size;
};
static_assert(sizeof(Escape) == 8, "an entry is stored in one piece");
static_assert(kLongestEscape <= sizeof(Escape::bytes), "every replacement fits");

namespace escape_internal {

constexpr Escape Replacement(const char* text) {
  Escape escape{};
  for (; text[escape.size] != '\0'; ++escape.size) {
    escape.bytes[escape.size] = static_cast<unsigned char>(text[escape.size]);
  }
  return escape;
}

// The HTML special characters, and LF as the page's line end CR LF; every
// other byte stays itself. The apostrophe is left alone: nothing we
// write is quoted with it.
constexpr std::array<Escape, 256> MakeEscapeTable() {
  std::array<Escape, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    table[byte].bytes[0] = static_cast<unsigned char>(byte);
    table[byte].size = 1;
  }
  for (const HtmlSpecial& special : kHtmlSpecials) {
    table[special.byte] = Replacement(special.markup);
  }
  table['\n'] = Replacement("\r\n");
  return table;
}

inline constexpr std::array<Escape, 256> kEscapeTable = MakeEscapeTable();

inline constexpr std::array<bool, 256> kReplaced = [] {
  std::array<bool, 256> replaced{};
  for (size_t byte = 0; byte < replaced.size(); ++byte) {
    const Escape& escape = kEscapeTable[byte];
    replaced[byte] = escape.size != 1 || escape.bytes[0] != byte;
  }
  return replaced;
}();

}  // namespace escape_internal

inline const Escape& EscapeOf(unsigned char byte) {
  return escape_internal::kEscapeTable[byte];
}

// Whether the table replaces byte: an HTML special character, or LF.
inline bool IsReplaced(unsigned char byte) { return escape_internal::kReplaced[byte]; }

// The escape table: < > & " become &lt; &gt; &amp; &quot;, LF becomes CR LF
// (the page's line-end rule), every other byte stays as it is.
std::string EscapeHtml(std::string_view bytes);

// Characters as page markup whatever the page's character set: ASCII
// through the escape table, every other character as a numeric character
// reference (&#x30E1;). For titles, whose names come decoded.
std::string CharacterMarkup(std::u32string_view characters);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_ESCAPE_H_
