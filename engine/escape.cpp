#include "engine/escape.h"

#include "engine/engine.h"

namespace kestrova {
std::string EscapeHtml(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (char c : bytes) {
    const Escape& escape = EscapeOf(static_cast<unsigned char>(c));
    escaped.append(reinterpret_cast<const char*>(escape.bytes), escape.size);
  }
  return escaped;
}

}  // namespace kestrova
