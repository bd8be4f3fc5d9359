#include "engine/escape.h"

#include <array>

#include "engine/engine.h"

namespace kestrova {
namespace {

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

constexpr std::array<std::string_view, 256> kEscapeTable = MakeEscapeTable();

}  // namespace

std::string_view EscapeOf(unsigned char byte) { return kEscapeTable[byte]; }

std::string EscapeHtml(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (char c : bytes) {
    std::string_view replacement = EscapeOf(static_cast<unsigned char>(c));
    if (replacement.empty()) {
      escaped += c;
    } else {
      escaped += replacement;
    }
  }
  return escaped;
}

}  // namespace kestrova
