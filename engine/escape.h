// The escape table of the page, shared by the page writer and the title
// markup.
#ifndef KESTROVA_ENGINE_ESCAPE_H_
#define KESTROVA_ENGINE_ESCAPE_H_

#include <string_view>

namespace kestrova {

// What a byte becomes in the page, or an empty view when it stays as it is.
std::string_view EscapeOf(unsigned char byte);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_ESCAPE_H_
