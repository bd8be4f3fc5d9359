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
//   - StartsAny, kLongestPrefix: what a style's prefixes have in common.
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
//   kReach            how many bytes from a byte the test reads: the
//                     longest spelling.
// A new style is one more type here, with its place in WithEveryLinkStyle.
#ifndef KESTROVA_ENGINE_LINK_STYLE_H_
#define KESTROVA_ENGINE_LINK_STYLE_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/engine.h"

namespace kestrova {

// A prefix that opens an address, as the source spells it.
struct LinkPrefix {
  std::string_view text;
};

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

// No link at all: a page of escaped text.
struct NoLinks {
  static constexpr LinkMode kMode = LinkMode::kNone;
  static constexpr std::array<LinkPrefix, 0> kPrefixes{};
  static constexpr bool kReplacesAddress = false;
  static constexpr std::array<std::string_view, 0> kStarts{};
  static constexpr size_t kReach = 0;
};

// The address, then its anchor: an address runs from its prefix to the
// next space or LF, everything else (Japanese text included) belonging to
// it but 0x00, which stays in the text only.
struct AfterStyle {
  static constexpr bool kReplacesAddress = false;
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
// its opening bracket, until nothing more is. A prefix
// with nothing left after it is text. A run after the prefix longer than
// kMaxAddressTail (link_detector.h) is text up to the byte that ends it,
// and no address begins inside it.
struct InlineLinks {
  static constexpr LinkMode kMode = LinkMode::kInline;
  static constexpr std::array<LinkPrefix, 2> kPrefixes = {{{"http://"}, {"https://"}}};
  static constexpr bool kReplacesAddress = true;
  // Each "h" that "t" or a CR follows is marked: a CR dropped inside a
  // prefix would otherwise let the prefix be copied before it is known.
  // The detector holds a prefix back and matches it byte by byte.
  static constexpr std::array<std::string_view, 2> kStarts = {"ht", "h\r"};
  static constexpr size_t kReach = ReachOf(kStarts);

  static bool IsAddressByte(unsigned char byte) { return kAddressBytes[byte]; }
  // How many bytes of the run after a prefix are the address: the run
  // without its trailing characters.
  static size_t AddressSize(const unsigned char* run, size_t size) {
    size_t parentheses = 0;  // opened less closed, as far as the run goes
    size_t closed_parentheses = 0;
    size_t brackets = 0;
    size_t closed_brackets = 0;
    for (size_t k = 0; k < size; ++k) {
      parentheses += run[k] == '(';
      closed_parentheses += run[k] == ')';
      brackets += run[k] == '[';
      closed_brackets += run[k] == ']';
    }
    size_t end = size;
    while (end > 0) {
      const unsigned char last = run[end - 1];
      if (kTrailing.find(static_cast<char>(last)) != std::string_view::npos) {
        --end;
      } else if (last == ')' && closed_parentheses > parentheses) {
        --closed_parentheses;
        --end;
      } else if (last == ']' && closed_brackets > brackets) {
        --closed_brackets;
        --end;
      } else {
        break;
      }
    }
    return end;
  }

 private:
  static constexpr std::string_view kTrailing = ".,:;!?'*_~";
  static constexpr std::array<bool, 256> kAddressBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 'a'; c <= 'z'; ++c) bytes[static_cast<size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) bytes[static_cast<size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) bytes[static_cast<size_t>(c)] = true;
    for (char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
      bytes[static_cast<unsigned char>(c)] = true;
    }
    return bytes;
  }();
};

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

// Whether a prefix of Style begins with byte.
template <typename Style>
constexpr bool StartsAny(unsigned char byte) {
  for (const LinkPrefix& prefix : Style::kPrefixes) {
    if (static_cast<unsigned char>(prefix.text[0]) == byte) return true;
  }
  return false;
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
