// UTF-8, as far as the engine looks at it: a decoder, for titles and for
// telling a UTF-8 source from a Shift_JIS one. Page bodies are never
// decoded.
#ifndef KESTROVA_ENGINE_UTF8_H_
#define KESTROVA_ENGINE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace kestrova {

// The UTF-8 sequence at the start of a text that is not empty.
struct Utf8Sequence {
  size_t size;          // its bytes; 0 when they are no well-formed sequence
  char32_t code_point;  // what it encodes, when size > 0
  bool cut;             // size is 0 only because the text ends inside a
                        // sequence that is well formed so far
};

// Decodes by the Unicode standard's table of well-formed sequences:
// overlong forms, surrogates and values beyond U+10FFFF are not well
// formed.
Utf8Sequence DecodeUtf8(std::string_view text);

// Whether all of text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Whether a stretch of a source (kCharsetWindow bytes of it, engine.h)
// shows a UTF-8 text: it begins with the byte order mark, or it is
// well-formed UTF-8 with at least one character beyond ASCII. A sequence
// cut by the stretch's end counts as such a character where the source goes
// on past it, since the edge may fall inside one; where the source ends
// there (ends_source), it is no UTF-8.
bool ShowsUtf8(std::string_view stretch, bool ends_source);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_UTF8_H_
