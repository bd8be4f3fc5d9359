#include "engine/charset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/escape.h"
#include "engine/kept_buffer.h"
#include "engine/utf8.h"

namespace kestrova {
namespace {

// The bytes a charset is decided on: a window, and past it those that
// complete a character its edge cuts.
constexpr size_t kCharsetBytes = kCharsetWindow + kLongestUtf8Sequence - 1;
static_assert(kCharsetBytes <= kReadBlockSize, "the first block holds them all");

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kShiftJis = "Shift_JIS";

std::string_view View(const unsigned char* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Where the first byte beyond ASCII or the first 0x1A is in data; size
// where there is neither. An ASCII file pays this over the whole look, so
// the bytes are taken 64 at a time.
size_t FirstStop(const unsigned char* data, size_t size) {
  const auto* ctrl_z = static_cast<const unsigned char*>(std::memchr(data, kCtrlZ, size));
  const size_t end = ctrl_z == nullptr ? size : static_cast<size_t>(ctrl_z - data);
  size_t i = 0;
  for (; end - i >= 64; i += 64) {
    uint64_t any = 0;
    for (size_t k = 0; k < 64; k += 8) {
      uint64_t word;
      std::memcpy(&word, data + i + k, sizeof word);
      any |= word;
    }
    if ((any & 0x8080808080808080u) != 0) break;
  }
  while (i < end && data[i] < 0x80) ++i;
  return i;
}

// Whether the kCharsetWindow bytes from a byte beyond ASCII on show UTF-8.
// buffer (kCharsetBytes of room) holds the first held of them; the rest,
// and the bytes past them that complete a character cut by their edge,
// are read from offset next on. A failed read ends them as the end of the
// source would.
bool StretchShowsUtf8(ByteSource& source, uint64_t next, unsigned char* buffer, size_t held) {
  while (held < kCharsetBytes) {
    const std::optional<ReadResult> read =
        source.ReadAt(next, buffer + held, kCharsetBytes - held);
    if (!read || read->failed || read->size == 0) break;
    held += read->size;
    next += read->size;
  }
  return ShowsUtf8(View(buffer, held), std::min(held, kCharsetWindow));
}

// The look past a window that is all ASCII: the first byte beyond ASCII in
// the kCharsetLookAhead bytes after it, before any 0x1A (which ends the
// source), and the window from it on. The bytes are read a window at a
// time into one buffer, so that the look takes little memory whatever the
// file's size.
bool LaterBytesShowUtf8(ByteSource& source) {
  KeptBuffer<kCharsetBytes> buffer;
  unsigned char* const data = buffer.data();
  constexpr uint64_t kLookEnd = uint64_t{kCharsetWindow} + kCharsetLookAhead;
  for (uint64_t offset = kCharsetWindow; offset < kLookEnd;) {
    const size_t wanted = kLookEnd - offset < kCharsetWindow
                              ? static_cast<size_t>(kLookEnd - offset)
                              : kCharsetWindow;
    const std::optional<ReadResult> read = source.ReadAt(offset, data, wanted);
    if (!read || read->failed || read->size == 0) return false;
    const size_t stop = FirstStop(data, read->size);
    if (stop < read->size) {
      if (data[stop] == kCtrlZ) return false;
      const size_t held = read->size - stop;
      std::memmove(data, data + stop, held);
      return StretchShowsUtf8(source, offset + read->size, data, held);
    }
    offset += read->size;
  }
  return false;
}

}  // namespace

ReadResult ReadCharsetWindow(ByteSource& source, unsigned char* block, bool* ended) {
  size_t size = 0;
  for (;;) {
    ReadResult read = source.Read(block + size, kReadBlockSize - size);
    size += read.size;
    *ended = read.size == 0;
    if (read.failed || read.size == 0 || size >= kCharsetBytes) return {size, read.failed};
  }
}

std::string_view DetectedCharset(ByteSource& source, const unsigned char* first_block,
                                 size_t size) {
  const bool ends_source = size <= kCharsetWindow;
  const size_t window = ends_source ? size : kCharsetWindow;
  if (!ends_source && FirstStop(first_block, window) == window) {
    return LaterBytesShowUtf8(source) ? kUtf8 : kShiftJis;
  }
  return ShowsUtf8(View(first_block, size), window) ? kUtf8 : kShiftJis;
}

bool NamesShiftJis(std::string_view charset) {
  for (std::string_view name : {"shift_jis", "shift-jis", "sjis", "x-sjis", "csshiftjis",
                                "ms932", "ms_kanji", "windows-31j"}) {
    if (charset.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size(); ++k) {
      const char c = charset[k];
      same = same && (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == name[k];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace kestrova
