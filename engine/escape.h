// The escape table of the page, shared by the page writer and the title
// markup.
#ifndef KESTROVA_ENGINE_ESCAPE_H_
#define KESTROVA_ENGINE_ESCAPE_H_

#include <array>
#include <string_view>

namespace kestrova {
namespace escape_internal {

// The four HTML special characters, and LF as the page's line end CR LF.
// The apostrophe is left alone: nothing we write is quoted with it.
constexpr std::array<std::string_view, 256> MakeEscapeTable() {
  std::array<std::string_view, 256> table{};
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['&'] = "&amp;";
  table['"'] = "&quot;";
  table['\n'] = "\r\n";
  return table;
}

inline constexpr std::array<std::string_view, 256> kEscapeTable = MakeEscapeTable();

}  // namespace escape_internal

// What a byte becomes in the page, or an empty view when it stays as it is.
inline std::string_view EscapeOf(unsigned char byte) {
  return escape_internal::kEscapeTable[byte];
}

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_ESCAPE_H_
