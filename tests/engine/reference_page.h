// A plain byte-at-a-time model of a page, written straight from the rules,
// as an oracle for the block engine.
#ifndef KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_
#define KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_

#include <string>
#include <string_view>

namespace kestrova {

inline std::string ReferenceHeader(std::string_view title,
                                   std::string_view charset = "Shift_JIS") {
  return "<HTML>\r\n<HEAD>\r\n<TITLE>" + std::string(title) +
         "</TITLE>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=" +
         std::string(charset) +
         "\">\r\n</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE=\"3\">\r\n";
}

inline const std::string kReferenceFooter =
    "\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>";

inline std::string ReferenceEscape(char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\n': return "\r\n";
    default: return std::string(1, c);
  }
}

inline std::string ReferenceAnchor(const std::string& tail) {
  std::string escaped;
  for (char c : tail) escaped += ReferenceEscape(c);
  return "<A HREF=\"http:/" + escaped + "\">http:/" + escaped + "</A>";
}

// The body of a page, between header and footer.
inline std::string ReferenceBody(std::string_view source, bool links,
                                 size_t max_tail = 65536) {
  const std::string prefix = "http:/";
  std::string out;
  std::string tail;
  size_t matched = 0;  // bytes of the prefix matched so far
  bool in_address = false;
  for (char c : source) {
    if (c == '\r') continue;
    if (c == '\x1a') break;
    if (links && in_address) {
      bool ends = c == '\n' || c == ' ';
      bool full = !ends && c != '\0' && tail.size() == max_tail;
      if (ends || full) {
        out += ReferenceAnchor(tail);
        tail.clear();
        in_address = false;
        matched = 0;
      } else if (c != '\0') {
        tail += c;
      }
    }
    if (links && !in_address && !(c == '\n' || c == ' ') ) {
      if (c == 'h') {
        matched = 1;
      } else if (matched > 0 && c == prefix[matched]) {
        ++matched;
      } else {
        matched = 0;
      }
      if (matched == prefix.size()) in_address = true;
    } else if (links && !in_address) {
      matched = 0;
    }
    out += ReferenceEscape(c);
  }
  if (links && in_address) out += ReferenceAnchor(tail);
  return out;
}

}  // namespace kestrova

#endif  // KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_
