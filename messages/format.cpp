/*
 * Copies the message in one pass, putting in a value where a directive is complete and a bare
 * percent sign where it is not.
 */
#include <cstddef>

#include "messages/messages.h"

namespace kestrova {

std::string Format(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(message.size());
  size_t next = 0;  // the value a plain %s takes
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '%') {
      text += message[i];
      continue;
    }
    if (message.compare(i, 2, "%%") == 0) {
      text += '%';
      ++i;
      continue;
    }
    // A translation may put its values in another order: %2$s before %1$s.
    size_t at = i + 1;
    size_t index = next;
    if (at < message.size() && message[at] >= '1' && message[at] <= '9') {
      size_t position = 0;
      while (at < message.size() && message[at] >= '0' && message[at] <= '9' && position < 100) {
        position = position * 10 + static_cast<size_t>(message[at++] - '0');
      }
      // A number without its $ gets values.size(), an index the test below turns down.
      index = at < message.size() && message[at] == '$' ? position - 1 : values.size();
      ++at;
    }
    if (at < message.size() && message[at] == 's' && index < values.size()) {
      text += values.begin()[index];
      // A plain %s counts on from a numbered one: "%2$s %s" with a, b, c gives "b c".
      next = index + 1;
      i = at;
      continue;
    }
    // i stays here, so the rest is scanned afresh: "%5d" comes out whole.
    text += '%';
  }
  return text;
}

}  // namespace kestrova
