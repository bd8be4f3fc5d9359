// UTF-8, as far as the engine looks at it: a decoder, for titles and for
// telling a UTF-8 source from a Shift_JIS one. Page bodies are never
// decoded.
#ifndef KESTROVA_ENGINE_UTF8_H_
#define KESTROVA_ENGINE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace kestrova {

// The most bytes a UTF-8 sequence has.
constexpr size_t kLongestUtf8Sequence = 4;

// The UTF-8 sequence at the start of a text that is not empty.
struct Utf8Sequence {
  size_t size;          // its bytes; 0 when they are no well-formed sequence
                        // (the text's end cutting one included)
  char32_t code_point;  // what it encodes, when size > 0
};

// Decodes by the Unicode standard's table of well-formed sequences:
// overlong forms, surrogates and values beyond U+10FFFF are not well
// formed.
Utf8Sequence DecodeUtf8(std::string_view text);

// Whether all of text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Whether a stretch of a source (kCharsetWindow bytes of it, engine.h)
// shows a UTF-8 text: it begins with the byte order mark, or it is
// well-formed UTF-8 with at least one character beyond ASCII. text is the
// stretch, its first stretch_size bytes, and what follows it in the source,
// up to kLongestUtf8Sequence - 1 bytes where the source goes on: the
// stretch's edge may fall inside a character, which those bytes then
// decide; it counts only where they complete it, and the text's end (the
// source's) cuts no character that counts.
bool ShowsUtf8(std::string_view text, size_t stretch_size);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_UTF8_H_
