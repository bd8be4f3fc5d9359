// A plain byte-at-a-time model of a page, written straight from the rules,
// as an oracle for the block engine.
#ifndef KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_
#define KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

inline std::string ReferenceAnchor(const std::string& tail,
                                   const std::string& prefix = "http:/") {
  std::string escaped;
  for (char c : tail) escaped += ReferenceEscape(c);
  return "<A HREF=\"" + prefix + escaped + "\">" + prefix + escaped + "</A>";
}

// The body of a page, between header and footer. An address opens where
// the bytes since the last "h" spell "http:/" (or, with https, "https:/").
inline std::string ReferenceBody(std::string_view source, bool links,
                                 size_t max_tail = 65536, bool https = false) {
  std::vector<std::string> prefixes = {"http:/"};
  if (https) prefixes.push_back("https:/");
  auto begins_a_prefix = [&](const std::string& text) {
    for (const std::string& prefix : prefixes) {
      if (prefix.compare(0, text.size(), text) == 0) return true;
    }
    return false;
  };
  std::string out;
  std::string tail;
  std::string matched;  // the bytes from the last "h" on, while they begin a prefix
  std::string open;     // the prefix of the open address; empty while none is
  for (char c : source) {
    if (c == '\r') continue;
    if (c == '\x1a') break;
    if (links && !open.empty()) {
      bool ends = c == '\n' || c == ' ';
      bool full = !ends && c != '\0' && tail.size() == max_tail;
      if (ends || full) {
        out += ReferenceAnchor(tail, open);
        tail.clear();
        open.clear();  // and the byte is taken afresh below
      } else if (c != '\0') {
        tail += c;
      }
    }
    if (links && open.empty()) {
      if (c == 'h') {
        matched = "h";
      } else if (!matched.empty()) {
        matched += c;
      }
      if (!begins_a_prefix(matched)) matched.clear();
      for (const std::string& prefix : prefixes) {
        if (matched == prefix) open = prefix;
      }
      if (!open.empty()) matched.clear();
    }
    out += ReferenceEscape(c);
  }
  if (links && !open.empty()) out += ReferenceAnchor(tail, open);
  return out;
}

// The body in the inline style, from its rules: the text rules first (CR
// dropped, the first Ctrl-Z ends the source), then from each "http://" or
// "https://" the run of bytes an address may hold, without its trailing
// characters (. , : ; ! ? ' * _ ~, and a closing bracket that has more of
// its kind than of its opening one), becomes <A HREF="ADDRESS">ADDRESS</A>.
// So does the run from a "www." that begins a character after a break in
// the text (none, a character beyond ASCII, or an ASCII one but a letter,
// digit, . - / @ :), if what follows it begins with two dot-separated
// parts of letters, digits and hyphens, with "http://" in its target; and
// otherwise the whole run is text. shift_jis: the page declares Shift_JIS,
// whose characters are parsed from the text's start (a lead byte and a
// byte from 0x40 on after it are one); on any other page the byte before
// decides.
inline std::string ReferenceInlineBody(std::string_view source, size_t max_tail = 65536,
                                       bool shift_jis = true) {
  std::string text;
  for (char c : source) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  auto byte_at = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  // begins[at]: a character begins at text[at].
  std::vector<bool> begins(text.size() + 1, true);
  for (size_t at = 0; shift_jis && at < text.size(); ++at) {
    const unsigned char byte = byte_at(at);
    const bool lead = (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
    if (lead && at + 1 < text.size() && byte_at(at + 1) >= 0x40) begins[++at] = false;
  }
  auto alphanumeric = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  auto after_break = [&](size_t at) {
    if (!begins[at]) return false;
    if (at == 0 || !begins[at - 1] || byte_at(at - 1) >= 0x80) return true;
    const unsigned char before = byte_at(at - 1);
    return !alphanumeric(before) &&
           std::string_view(".-/@:").find(static_cast<char>(before)) == std::string_view::npos;
  };
  auto has_domain = [&](std::string_view rest) {
    size_t parts = 0;
    std::string part;
    for (char c : rest) {
      if (c != '.' && c != '-' && !alphanumeric(static_cast<unsigned char>(c))) break;
      if (c == '.') {
        parts += !part.empty();
        part.clear();
      } else {
        part += c;
      }
    }
    return parts + !part.empty() >= 2;
  };
  auto in_address = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) !=
                              std::string_view::npos);
  };
  auto escaped = [](std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += ReferenceEscape(c);
    return out;
  };
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t prefix = 0;
    for (std::string_view candidate : {"http://", "https://"}) {
      if (text.compare(at, candidate.size(), candidate) == 0) prefix = candidate.size();
    }
    const bool www = prefix == 0 && text.compare(at, 4, "www.") == 0 && after_break(at);
    if (www) prefix = 4;
    if (prefix == 0) {
      out += ReferenceEscape(text[at++]);
      continue;
    }
    const size_t run_begin = at + prefix;
    size_t run_end = run_begin;
    while (run_end < text.size() && in_address(text[run_end])) ++run_end;
    if (run_end - run_begin > max_tail) {  // text, and no address inside it
      out += escaped(text.substr(at, run_end - at));
      at = run_end;
      continue;
    }
    size_t end = run_end;
    for (;;) {
      const std::string_view address(text.data() + at, end - at);
      auto count = [&](char c) { return std::count(address.begin(), address.end(), c); };
      const char last = text[end - 1];
      if (end > run_begin && std::string_view(".,:;!?'*_~").find(last) != std::string_view::npos) {
        --end;
      } else if (end > run_begin && last == ')' && count(')') > count('(')) {
        --end;
      } else if (end > run_begin && last == ']' && count(']') > count('[')) {
        --end;
      } else {
        break;
      }
    }
    if (end == run_begin) {  // nothing after the prefix: text, from after its first byte on
      out += ReferenceEscape(text[at++]);
      continue;
    }
    if (www && !has_domain(std::string_view(text).substr(run_begin, end - run_begin))) {
      out += escaped(text.substr(at, run_end - at));  // text, and no address inside it
      at = run_end;
      continue;
    }
    const std::string address = escaped(text.substr(at, end - at));
    out += "<A HREF=\"" + std::string(www ? "http://" : "") + address + "\">" + address + "</A>";
    at = end;
  }
  return out;
}

}  // namespace kestrova

// Whether a stretch of a source shows UTF-8: its first window bytes begin
// with the byte order mark, or are well-formed UTF-8 with a character
// beyond ASCII, a character cut by their end decoded with the bytes after
// it (so one the source's end cuts is none). Well-formed as the Unicode
// standard's table of sequences has it: a lead byte's range gives the range
// of each byte after it.
inline bool ReferenceStretchShowsUtf8(std::string_view stretch_and_on, size_t window) {
  const std::string_view start = stretch_and_on.substr(0, window);
  if (start.substr(0, 3) == "\xef\xbb\xbf") return true;
  struct Row {
    unsigned char lead_low, lead_high;
    size_t size;
    unsigned char low[3], high[3];  // of each byte after the lead
  };
  static const Row kTable[] = {
      {0x00, 0x7f, 1, {}, {}},
      {0xc2, 0xdf, 2, {0x80}, {0xbf}},
      {0xe0, 0xe0, 3, {0xa0, 0x80}, {0xbf, 0xbf}},
      {0xe1, 0xec, 3, {0x80, 0x80}, {0xbf, 0xbf}},
      {0xed, 0xed, 3, {0x80, 0x80}, {0x9f, 0xbf}},
      {0xee, 0xef, 3, {0x80, 0x80}, {0xbf, 0xbf}},
      {0xf0, 0xf0, 4, {0x90, 0x80, 0x80}, {0xbf, 0xbf, 0xbf}},
      {0xf1, 0xf3, 4, {0x80, 0x80, 0x80}, {0xbf, 0xbf, 0xbf}},
      {0xf4, 0xf4, 4, {0x80, 0x80, 0x80}, {0x8f, 0xbf, 0xbf}},
  };
  bool beyond_ascii = false;
  size_t at = 0;
  while (at < start.size()) {
    const unsigned char lead = static_cast<unsigned char>(start[at]);
    const Row* row = nullptr;
    for (const Row& candidate : kTable) {
      if (lead >= candidate.lead_low && lead <= candidate.lead_high) row = &candidate;
    }
    if (row == nullptr) return false;
    for (size_t k = 1; k < row->size; ++k) {
      if (at + k == stretch_and_on.size()) return false;  // cut by the source's end
      const unsigned char later = static_cast<unsigned char>(stretch_and_on[at + k]);
      if (later < row->low[k - 1] || later > row->high[k - 1]) return false;
    }
    beyond_ascii = beyond_ascii || row->size > 1;
    at += row->size;
  }
  return beyond_ascii;
}

// Whether a detected charset is UTF-8. The source's first window bytes
// decide, unless they are all ASCII without a 0x1A, the source goes on past
// them and it offers positioned reads (reads_at: a regular file): then the
// first byte beyond ASCII in the look_ahead bytes after the window, before
// any 0x1A, begins the stretch that decides; no such byte, Shift_JIS.
inline bool ReferenceShowsUtf8(std::string_view source, bool reads_at,
                               size_t window = 256 * 1024,
                               size_t look_ahead = 16 * 1024 * 1024) {
  auto stops = [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\x1a'; };
  bool ascii_window = true;
  for (size_t at = 0; at < window && at < source.size(); ++at) {
    if (stops(source[at])) ascii_window = false;
  }
  if (!reads_at || !ascii_window || source.size() <= window) {
    return ReferenceStretchShowsUtf8(source, window);
  }
  for (size_t at = window; at < window + look_ahead && at < source.size(); ++at) {
    if (source[at] == '\x1a') return false;
    if (stops(source[at])) return ReferenceStretchShowsUtf8(source.substr(at), window);
  }
  return false;
}

#endif  // KESTROVA_TESTS_ENGINE_REFERENCE_PAGE_H_
