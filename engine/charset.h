// The character set a page declares where it is detected from the source
// (DeclaredCharset, engine.h).
#ifndef KESTROVA_ENGINE_CHARSET_H_
#define KESTROVA_ENGINE_CHARSET_H_

#include <cstddef>
#include <string_view>

#include "engine/engine.h"

namespace kestrova {

// Reads the first block of a source (kReadBlockSize bytes of room) until it
// holds the charset window and the bytes past it that complete a character
// cut by its edge, the source ends or a read fails, so that what is decided
// on the window does not depend on how the source hands its bytes over (a
// pipe gives what it holds at the moment), and a block of at most
// kCharsetWindow bytes is the whole source. *ended says that the source
// ended: a terminal reports its end once, so it is not asked again.
ReadResult ReadCharsetWindow(ByteSource& source, unsigned char* block, bool* ended);

// "UTF-8" or "Shift_JIS", for the source whose first block of size bytes
// ReadCharsetWindow read; looks further through source.ReadAt where the
// window is all ASCII and the source goes on past it.
std::string_view DetectedCharset(ByteSource& source, const unsigned char* first_block,
                                 size_t size);

// Whether a page that declares charset declares Shift_JIS: by one of the
// names browsers read as Shift_JIS, in any letter case.
bool NamesShiftJis(std::string_view charset);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_CHARSET_H_
