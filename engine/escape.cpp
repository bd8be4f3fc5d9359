#include "engine/escape.h"

#include "engine/engine.h"

namespace kestrova {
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
