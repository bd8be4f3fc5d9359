// The link styles: for each LinkMode one type that says what its links
// are, so that the scanner, the link detector and the document writer's
// body, which take the style as a type parameter, each compile with its
// rules and none asks at run time which style it is in.
//
// Offers
//   - LinkPrefix: a prefix that opens an address;
//   - NoLinks, AfterHttp, AfterHttpAndHttps, InlineLinks: the styles;
//   - WithLinkStyle, WithEveryLinkStyle, kLinkStyles: the style of a
//     LinkMode, and all of them in the order of LinkMode's values;
//   - StartsAny, StartsSchemeless, kLongestPrefix: what a style's prefixes
//     have in common;
//   - CharacterBefore: where an address without a scheme may begin
//     (NamesShiftJis, charset.h, says how it parses a page's characters).
//
// Each style has
//   kMode             its LinkMode;
//   kPrefixes         the prefixes that open its addresses (none: no links);
//   kReplacesAddress  the anchor takes the address's place (the inline
//                     style), or follows it;
//   kStarts           its start test: the scanner marks each byte from
//                     which the source spells one of these, so that every
//                     place a prefix may begin is marked (a superset: the
//                     detector decides). Every scanner path runs it
//                     (scan_kernel.inc), each spelling compared as one;
//   kStartsCutByCr    whether a beginning of a spelling that a CR follows
//                     is marked too;
//   kReach            how many bytes from a byte the test reads: the
//                     longest spelling.
// A new style is one more type here, with its place in WithEveryLinkStyle.
#ifndef KESTROVA_ENGINE_LINK_STYLE_H_
#define KESTROVA_ENGINE_LINK_STYLE_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {

// A prefix that opens an address, as the source spells it.
struct LinkPrefix {
  std::string_view text;
  // An address written without its scheme ("www."): it begins only after
  // a break in the text (CharacterBefore::IsBreak), its link's target has
  // kSchemelessScheme before it, and it is linked only with a domain
  // (InlineLinks::HasDomain).
  bool schemeless = false;
};

// The scheme that the target of an address written without one gets.
constexpr std::string_view kSchemelessScheme = "http://";

// The longest prefix of any style, so that one fixed-size store writes it.
constexpr size_t kLongestPrefix = 8;

// The longest of a start test's spellings.
template <size_t kSize>
constexpr size_t ReachOf(const std::array<std::string_view, kSize>& spellings) {
  size_t reach = 0;
  for (std::string_view spelling : spellings) {
    if (spelling.size() > reach) reach = spelling.size();
  }
  return reach;
}

constexpr bool IsAsciiAlphanumeric(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The bytes after which no address without a scheme begins: ASCII letters
// and digits and . - / @ :, which would make it the end of a word or of
// another address.
inline constexpr std::array<bool, 256> kGlueBytes = [] {
  std::array<bool, 256> glue{};
  for (size_t byte = 0; byte < glue.size(); ++byte) {
    glue[byte] = IsAsciiAlphanumeric(static_cast<unsigned char>(byte));
  }
  for (char c : std::string_view(".-/@:")) glue[static_cast<unsigned char>(c)] = true;
  return glue;
}();
constexpr bool GluesOn(unsigned char byte) { return kGlueBytes[byte]; }

// What comes before a place in a page's text (the source after its
// rules, CR bytes dropped), as far as an address without a scheme cares:
// it begins only at a byte that begins a character, after a break: no
// character at all, a character beyond ASCII (Japanese text, say), or an
// ASCII one that is no letter, digit, ".", "-", "/", "@" or ":". So
// "(www.example.org)" and "詳細はwww.example.jp" link; "awww.x.jp" and
// "user@www.x.jp" do not.
//
// On a page that declares Shift_JIS the second byte of a character may be
// an ASCII letter: a byte below 0x40 is always a character of its own, a
// lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it, from 0x40 on,
// are one, and every other byte is one of its own. On every other page
// (UTF-8 among them) each byte of a character beyond ASCII is above 0x7F,
// so the byte before decides.
class CharacterBefore {
 public:
  explicit CharacterBefore(bool shift_jis) : shift_jis_(shift_jis) {}

  // The text goes on with byte.
  void Take(unsigned char byte) {
    if (pending_lead_ && byte >= 0x40) {
      pending_lead_ = false;
      last_ = kBeyondAscii;
      return;
    }
    pending_lead_ =
        shift_jis_ && ((byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc));
    last_ = byte < 0x80 ? byte : kBeyondAscii;
  }
  // Whether byte, once taken, makes what came before it count no more.
  bool Settles(unsigned char byte) const { return !shift_jis_ || byte < 0x40; }
  // Whether a break comes before the next byte, which begins a character.
  bool IsBreak() const {
    if (pending_lead_) return false;
    if (last_ == kNothing || last_ == kBeyondAscii) return true;
    return !GluesOn(static_cast<unsigned char>(last_));
  }

 private:
  static constexpr int kNothing = -1;
  static constexpr int kBeyondAscii = 0x80;
  bool shift_jis_;
  bool pending_lead_ = false;  // a lead byte, whose character goes on
  int last_ = kNothing;        // the last character: an ASCII byte, or
                               // kBeyondAscii, or kNothing yet
};

// No link at all: a page of escaped text.
struct NoLinks {
  static constexpr LinkMode kMode = LinkMode::kNone;
  static constexpr std::array<LinkPrefix, 0> kPrefixes{};
  static constexpr bool kReplacesAddress = false;
  static constexpr std::array<std::string_view, 0> kStarts{};
  static constexpr bool kStartsCutByCr = false;
  static constexpr size_t kReach = 0;
};

// The address, then its anchor: an address runs from its prefix to the
// next space or LF, everything else (Japanese text included) belonging to
// it but 0x00, which stays in the text only.
struct AfterStyle {
  static constexpr bool kReplacesAddress = false;
  // A CR dropped inside a prefix makes the document writer look back at
  // the bytes it copied (LinkDetector::MatchCopied).
  static constexpr bool kStartsCutByCr = false;
  static bool EndsAddress(unsigned char byte) { return byte == '\n' || byte == ' '; }
};

struct AfterHttp : AfterStyle {
  static constexpr LinkMode kMode = LinkMode::kHttp;
  static constexpr std::array<LinkPrefix, 1> kPrefixes = {{{"http:/"}}};
  static constexpr std::array<std::string_view, 1> kStarts = {"http:/"};
  static constexpr size_t kReach = ReachOf(kStarts);
};

struct AfterHttpAndHttps : AfterStyle {
  static constexpr LinkMode kMode = LinkMode::kHttpAndHttps;
  static constexpr std::array<LinkPrefix, 2> kPrefixes = {{{"http:/"}, {"https:/"}}};
  static constexpr std::array<std::string_view, 2> kStarts = {"http:/", "https:/"};
  static constexpr size_t kReach = ReachOf(kStarts);
};

// The address itself is the link: it begins at "http://" or "https://"
// and runs while its bytes are characters an address may hold unencoded,
// ASCII letters and digits and -._~:/?#[]@!$&'()*+,;= and %. Any other
// byte ends it and stays outside the link. Then its trailing . , : ; ! ?
// ' * _ and ~ are left out of it (the last three are Markdown's emphasis
// marks), and a trailing ) or ] while the address holds more of it than of
// its opening bracket, until nothing more is. A prefix with nothing left
// after it is text. A run after the prefix longer than kMaxAddressTail
// (link_detector.h) is text up to the byte that ends it, and no address
// begins inside it.
//
// An address may also begin at "www." (lower case), where a break in the
// text comes before it (CharacterBefore), and is linked with "http://" in
// its target. It runs, ends and loses its trailing characters as the
// others do; then, without a domain (HasDomain), the whole run is text.
struct InlineLinks {
  static constexpr LinkMode kMode = LinkMode::kInline;
  static constexpr std::array<LinkPrefix, 3> kPrefixes = {
      {{"http://"}, {"https://"}, {"www.", true}}};
  static constexpr bool kReplacesAddress = true;
  // Each "h" that "t" or a CR follows is marked, and "www." whole, so
  // that English text stops at no "w", or a beginning of it that a CR
  // follows: a CR dropped inside a prefix would otherwise let the prefix
  // be copied before it is known. The detector holds a prefix back and
  // matches it byte by byte.
  static constexpr std::array<std::string_view, 2> kStarts = {"ht", "www."};
  static constexpr bool kStartsCutByCr = true;
  static constexpr size_t kReach = ReachOf(kStarts);

  // Whether an address written without a scheme, the size bytes at
  // address after its prefix, has a domain: its letters, digits, hyphens
  // and dots, up to the first other byte, hold at least two parts that are
  // not empty between the dots ("example.com", not "x" or "example.").
  static bool HasDomain(const unsigned char* address, size_t size) {
    size_t parts = 0;
    bool in_part = false;
    for (size_t k = 0; k < size; ++k) {
      const unsigned char byte = address[k];
      if (byte == '.') {
        in_part = false;
      } else if (IsAsciiAlphanumeric(byte) || byte == '-') {
        parts += !in_part;
        in_part = true;
      } else {
        break;
      }
    }
    return parts >= 2;
  }

  // What one look at a run's bytes finds, for AddressSize and for the
  // escape table: how many of each of the bytes it counts.
  enum RunClass : unsigned char {
    kNoAddressByte,
    kPlainAddressByte,
    kOpenParenthesis,
    kCloseParenthesis,
    kOpenBracket,
    kCloseBracket,
    kAmpersand,  // the one address byte the escape table replaces
    kRunClasses
  };
  struct RunCounts {
    std::array<size_t, kRunClasses> of{};
  };

  static bool IsAddressByte(unsigned char byte) { return kClassOf[byte] != kNoAddressByte; }

  // How many bytes from run on, at most limit, an address may hold: the
  // run after a prefix. Counts them into counts.
  static size_t MeasureRun(const unsigned char* run, size_t limit, RunCounts& counts) {
    size_t k = 0;
    for (; k < limit; ++k) {
      const unsigned char byte_class = kClassOf[run[k]];
      if (byte_class == kNoAddressByte) break;
      if (byte_class != kPlainAddressByte) ++counts.of[byte_class];
    }
    return k;
  }

  // Whether the escape table replaces any byte of a run so counted.
  static bool NeedsEscapes(const RunCounts& counts) { return counts.of[kAmpersand] > 0; }

  // Whether NeedsEscapes may look at the ampersands only.
  static constexpr bool OnlyAmpersandsEscaped() {
    for (size_t byte = 0; byte < kClassOf.size(); ++byte) {
      const bool replaced = escape_internal::kReplaced[byte];
      if (kClassOf[byte] != kNoAddressByte && replaced != (kClassOf[byte] == kAmpersand)) {
        return false;
      }
    }
    return true;
  }

  // How many bytes of the run after a prefix, counted by MeasureRun, are
  // the address: the run without its trailing characters.
  static size_t AddressSize(const unsigned char* run, size_t size, const RunCounts& counts) {
    size_t closed_parentheses = counts.of[kCloseParenthesis];
    size_t closed_brackets = counts.of[kCloseBracket];
    size_t end = size;
    while (end > 0) {
      const unsigned char last = run[end - 1];
      if (kTrailing[last]) {
        --end;
      } else if (last == ')' && closed_parentheses > counts.of[kOpenParenthesis]) {
        --closed_parentheses;
        --end;
      } else if (last == ']' && closed_brackets > counts.of[kOpenBracket]) {
        --closed_brackets;
        --end;
      } else {
        break;
      }
    }
    return end;
  }

 private:
  static constexpr std::array<bool, 256> kTrailing = [] {
    std::array<bool, 256> trailing{};
    for (char c : std::string_view(".,:;!?'*_~")) trailing[static_cast<unsigned char>(c)] = true;
    return trailing;
  }();
  static constexpr std::array<unsigned char, 256> kClassOf = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<size_t>(c)] = kPlainAddressByte;
    for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<size_t>(c)] = kPlainAddressByte;
    for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = kPlainAddressByte;
    for (char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
      classes[static_cast<unsigned char>(c)] = kPlainAddressByte;
    }
    classes['('] = kOpenParenthesis;
    classes[')'] = kCloseParenthesis;
    classes['['] = kOpenBracket;
    classes[']'] = kCloseBracket;
    classes['&'] = kAmpersand;
    return classes;
  }();
};

static_assert(InlineLinks::OnlyAmpersandsEscaped(),
              "the ampersand is the one address byte the escape table replaces");

// Calls f with a value of each style, in the order of LinkMode's values,
// and returns what it returns.
template <typename F>
constexpr auto WithEveryLinkStyle(F f) {
  return f(NoLinks{}, AfterHttp{}, AfterHttpAndHttps{}, InlineLinks{});
}

// How many styles there are: one for each LinkMode.
constexpr size_t kLinkStyles = WithEveryLinkStyle([](auto... styles) { return sizeof...(styles); });

// Calls f with a value of the style of links.
template <typename F>
void WithLinkStyle(LinkMode links, F f) {
  WithEveryLinkStyle([&](auto... styles) {
    ((decltype(styles)::kMode == links ? f(styles) : void()), ...);
  });
}

namespace link_style_internal {
// The bytes that begin one of Style's prefixes, or one without a scheme.
template <typename Style>
constexpr std::array<bool, 256> FirstBytes(bool schemeless_only) {
  std::array<bool, 256> first{};
  for (const LinkPrefix& prefix : Style::kPrefixes) {
    if (prefix.schemeless || !schemeless_only) {
      first[static_cast<unsigned char>(prefix.text[0])] = true;
    }
  }
  return first;
}
template <typename Style>
inline constexpr std::array<bool, 256> kStartsAny = FirstBytes<Style>(false);
template <typename Style>
inline constexpr std::array<bool, 256> kStartsSchemeless = FirstBytes<Style>(true);
}  // namespace link_style_internal

// Whether a prefix of Style begins with byte; and one without a scheme.
template <typename Style>
bool StartsAny(unsigned char byte) {
  return link_style_internal::kStartsAny<Style>[byte];
}

template <typename Style>
bool StartsSchemeless(unsigned char byte) {
  return link_style_internal::kStartsSchemeless<Style>[byte];
}

namespace link_style_internal {
template <typename... Styles>
constexpr bool InModeOrder(Styles...) {
  size_t index = 0;
  return ((static_cast<size_t>(Styles::kMode) == index++) && ...);
}

template <typename Style>
constexpr bool PrefixesFit(Style) {
  for (const LinkPrefix& prefix : Style::kPrefixes) {
    if (prefix.text.empty() || prefix.text.size() > kLongestPrefix) return false;
  }
  return true;
}

static_assert(WithEveryLinkStyle([](auto... styles) { return InModeOrder(styles...); }),
              "WithEveryLinkStyle lists the styles in the order of LinkMode's values");
static_assert(WithEveryLinkStyle([](auto... styles) { return (PrefixesFit(styles) && ...); }),
              "every prefix fits a store");
}  // namespace link_style_internal

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_LINK_STYLE_H_
