#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/link_detector.h"
#include "engine/page_writer.h"
#include "engine/scan_path.h"
#include "engine/scanner.h"
#include "tests/engine/reference_page.h"
#include "tests/engine/test_streams.h"

namespace kestrova {

const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kAuto: return "Auto";
    case ScanPath::kAvx512: return "Avx512";
    case ScanPath::kAvx2: return "Avx2";
    case ScanPath::kSse2: return "Sse2";
    case ScanPath::kBytes: return "Bytes";
  }
  return "Unknown";
}

// For GoogleTest's messages and test listings.
void PrintTo(ScanPath path, std::ostream* out) { *out << ScanPathName(path); }

namespace {

struct Page {
  DocumentStatus status;
  std::string bytes;
};

constexpr LinkMode kNone = LinkMode::kNone;
constexpr LinkMode kHttp = LinkMode::kHttp;
constexpr LinkMode kHttps = LinkMode::kHttpAndHttps;
constexpr LinkMode kInline = LinkMode::kInline;

// For messages.
const char* LinkModeName(LinkMode links) {
  switch (links) {
    case kNone: return "none";
    case kHttp: return "http";
    case kHttps: return "http and https";
    case kInline: return "inline";
  }
  return "unknown";
}

Page Convert(const std::string& source, LinkMode links, size_t block_size = 1 << 20,
             std::string_view title = "t.txt", std::string_view charset = "Shift_JIS") {
  StringSource in(source, block_size);
  StringSink out;
  DocumentOptions options;
  options.title = title;
  options.links = links;
  options.charset = DeclaredCharset::Named(charset);
  DocumentStatus status = WriteHtmlDocument(in, out, options);
  return {status, out.data()};
}

// The byte model's body under a link mode, on a page that declares charset:
// UTF-8, or a name of Shift_JIS.
std::string ModelBody(std::string_view source, LinkMode links,
                      std::string_view charset = "Shift_JIS") {
  if (links == kInline) return ReferenceInlineBody(source, kMaxAddressTail, charset != "UTF-8");
  return ReferenceBody(source, links != kNone, kMaxAddressTail, links == kHttps);
}

// The body as it stands between header and footer.
std::string Body(const std::string& source, LinkMode links,
                 std::string_view charset = "Shift_JIS") {
  Page page = Convert(source, links, 1 << 20, "t.txt", charset);
  EXPECT_EQ(page.status, DocumentStatus::kOk);
  std::string header = ReferenceHeader("t.txt", charset);
  EXPECT_EQ(page.bytes.substr(0, header.size()), header);
  EXPECT_EQ(page.bytes.substr(page.bytes.size() - kReferenceFooter.size()),
            kReferenceFooter);
  return page.bytes.substr(header.size(), page.bytes.size() - header.size() -
                                              kReferenceFooter.size());
}

TEST(Document, WholePageOfTwoLines) {
  Page page = Convert("a<b\r\nc\r\n", kHttp);
  EXPECT_EQ(page.status, DocumentStatus::kOk);
  EXPECT_EQ(page.bytes,
            "<HTML>\r\n<HEAD>\r\n<TITLE>t.txt</TITLE>\r\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">\r\n"
            "</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE=\"3\">\r\n"
            "a&lt;b\r\nc\r\n"
            "\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>");
}

TEST(Document, EmptySourceIsHeaderThenFooter) {
  for (LinkMode links : {kNone, kHttp, kHttps}) {
    EXPECT_EQ(Convert("", links).bytes, ReferenceHeader("t.txt") + kReferenceFooter);
  }
}

TEST(Document, TitleIsEscapedAndCharsetTakenAsGiven) {
  StringSource in("x");
  StringSink out;
  DocumentOptions options;
  options.title = "a&b.txt";
  options.charset = DeclaredCharset::Named("EUC-JP");
  ASSERT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kOk);
  EXPECT_EQ(out.data().substr(0, ReferenceHeader("a&amp;b.txt", "EUC-JP").size()),
            ReferenceHeader("a&amp;b.txt", "EUC-JP"));
}

struct BodyCase {
  const char* name;
  std::string source;
  LinkMode links;
  std::string body;
  const char* charset = "Shift_JIS";  // what the page declares
};

// A case with "https:/" opening addresses too.
BodyCase HttpsCase(const char* name, std::string source, std::string body) {
  return BodyCase{name, std::move(source), kHttps, std::move(body)};
}

// For GoogleTest's messages and test listings: the name, not the bytes.
void PrintTo(const BodyCase& body_case, std::ostream* out) { *out << body_case.name; }

const std::string kJapanese = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
const std::string kHyou = "\x95\x5c";                       // 表: second byte 0x5C

// A line long enough that the scanner reads it in whole vectors before the
// bytes that follow it.
const std::string kLongLine(100, 'x');

const BodyCase kBodyCases[] = {
    BodyCase{"EscapeTable", "<>&\"'", kNone, "&lt;&gt;&amp;&quot;'"},
    BodyCase{"LfBecomesCrLf", "a\nb\n", kNone, "a\r\nb\r\n"},
    BodyCase{"CrLfStaysOneCrLf", "a\r\nb\r\n", kNone, "a\r\nb\r\n"},
    BodyCase{"LoneCrIsDropped", "one\rtwo", kNone, "onetwo"},
    BodyCase{"CrCrLfIsOneLineEnd", "a\r\r\nb", kNone, "a\r\nb"},
    BodyCase{"CtrlZEndsTheSource", "ab\x1a" "cd<", kNone, "ab"},
    BodyCase{"NulIsKept", std::string("a\0b", 3), kNone, std::string("a\0b", 3)},
    BodyCase{"ShiftJisPassesUntouched", kJapanese + kHyou + "\n", kNone,
             kJapanese + kHyou + "\r\n"},
    BodyCase{"LinkClosedBySpace", "a http://x b", kHttp,
             "a http://x<A HREF=\"http://x\">http://x</A> b"},
    BodyCase{"LinkClosedByLineEnd", "see http://x/y\r\nnext", kHttp,
             "see http://x/y<A HREF=\"http://x/y\">http://x/y</A>\r\nnext"},
    BodyCase{"LinkClosedByEndOfSource", "go http://x", kHttp,
             "go http://x<A HREF=\"http://x\">http://x</A>"},
    BodyCase{"LinkClosedByCtrlZ", "http://x\x1a rest", kHttp,
             "http://x<A HREF=\"http://x\">http://x</A>"},
    BodyCase{"BarePrefixIsLinked", "http:/ x", kHttp,
             "http:/<A HREF=\"http:/\">http:/</A> x"},
    BodyCase{"LinksOff", "a http://x b", kNone, "a http://x b"},
    BodyCase{"OnlyLowerCaseHttpColonSlash", "https://x HTTP://y http:x", kHttp,
             "https://x HTTP://y http:x"},
    BodyCase{"EveryHRestartsTheMatch", "hhttp:/a", kHttp,
             "hhttp:/a<A HREF=\"http:/a\">http:/a</A>"},
    BodyCase{"AmpersandEscapedInTextAndAnchor", "http://x?a=1&b=2 ", kHttp,
             "http://x?a=1&amp;b=2<A HREF=\"http://x?a=1&amp;b=2\">"
             "http://x?a=1&amp;b=2</A> "},
    // Markup in an address cannot leave the attribute or open an element.
    BodyCase{"AttributeCannotBeBroken", "http://x\"onmouseover=\"alert(1)<b> ", kHttp,
             "http://x&quot;onmouseover=&quot;alert(1)&lt;b&gt;"
             "<A HREF=\"http://x&quot;onmouseover=&quot;alert(1)&lt;b&gt;\">"
             "http://x&quot;onmouseover=&quot;alert(1)&lt;b&gt;</A> "},
    BodyCase{"JapaneseAfterAddressJoinsIt", "http://x" + kJapanese + " ", kHttp,
             "http://x" + kJapanese + "<A HREF=\"http://x" + kJapanese +
                 "\">http://x" + kJapanese + "</A> "},
    // Ｉ is 0x82 0x68: its second byte counts as "h".
    BodyCase{"SecondByteCountsAsLetter", "\x82\x68ttp:/x ", kHttp,
             "\x82\x68ttp:/x<A HREF=\"http:/x\">http:/x</A> "},
    BodyCase{"NulInsideAddressAddsNothing", std::string("http://a\0b ", 11), kHttp,
             std::string("http://a\0b", 10) + "<A HREF=\"http://ab\">http://ab</A> "},
    BodyCase{"CrInsideAddressIsDropped", "http://a\rb ", kHttp,
             "http://ab<A HREF=\"http://ab\">http://ab</A> "},
    BodyCase{"TabContinuesAddress", "http://a\tb ", kHttp,
             "http://a\tb<A HREF=\"http://a\tb\">http://a\tb</A> "},
    // A CR inside the prefix is dropped, so the prefix is whole; the
    // bytes before it were copied, not matched one at a time.
    BodyCase{"LoneCrBeforeTtpOnLongLine", kLongLine + " h\rttp:/a b", kHttp,
             kLongLine + " http:/a" + ReferenceAnchor("a") + " b"},
    BodyCase{"LoneCrBeforeTpOnLongLine", kLongLine + " ht\rtp:/a b", kHttp,
             kLongLine + " http:/a" + ReferenceAnchor("a") + " b"},
    BodyCase{"LoneCrsThroughPrefixOnLongLine", kLongLine + "htt\rp\r:\r\r/a b", kHttp,
             kLongLine + "http:/a" + ReferenceAnchor("a") + " b"},
    BodyCase{"CrLfInsidePrefixBreaksIt", kLongLine + "ht\r\ntp:/a b", kHttp,
             kLongLine + "ht\r\ntp:/a b"},
    BodyCase{"CrLfPairsPassOnLongLines", kLongLine + "\r\n" + kLongLine + "\r\n", kNone,
             kLongLine + "\r\n" + kLongLine + "\r\n"},
    BodyCase{"CrLfEndsAddressOnLongLine", kLongLine + " http:/a\r\nb", kHttp,
             kLongLine + " http:/a" + ReferenceAnchor("a") + "\r\nb"},
    BodyCase{"HttpsIsTextWithoutTheOption", "a https://x b", kHttp, "a https://x b"},
    BodyCase{"HttpsIsTextWithLinksOff", "a https://x b", kNone, "a https://x b"},
    HttpsCase("HttpsLinkedAsWritten", "a https://x b",
              "a https://x<A HREF=\"https://x\">https://x</A> b"),
    HttpsCase("HttpStillLinkedWithHttps", "http://a https://b\n",
              "http://a" + ReferenceAnchor("/a") + " https://b" +
                  ReferenceAnchor("/b", "https:/") + "\r\n"),
    HttpsCase("BareHttpsPrefixAtTheEnd", "go https:/", "go https:/" + ReferenceAnchor("", "https:/")),
    HttpsCase("HttpsNearMissesOpenNothing",
              "https httpsx https:x https;/ httpss:/ http:s/ HTTPS:/ httpS:/ https\r\n:/a",
              "https httpsx https:x https;/ httpss:/ http:s/ HTTPS:/ httpS:/ https\r\n:/a"),
    HttpsCase("EveryHRestartsHttps", "hhttps:/a httphttps:/b htthttps:/c",
              "hhttps:/a" + ReferenceAnchor("a", "https:/") + " httphttps:/b" +
                  ReferenceAnchor("b", "https:/") + " htthttps:/c" +
                  ReferenceAnchor("c", "https:/")),
    HttpsCase("HttpsAttributeCannotBeBroken", "https://x\"<&> ",
              "https://x&quot;&lt;&amp;&gt;<A HREF=\"https://x&quot;&lt;&amp;&gt;\">"
              "https://x&quot;&lt;&amp;&gt;</A> "),
    HttpsCase("HttpsClosedByCtrlZ", "https://x\x1a rest", "https://x" + ReferenceAnchor("/x", "https:/")),
    HttpsCase("SecondByteCountsAsLetterForHttps", "\x82\x68ttps:/x ",
              "\x82\x68ttps:/x" + ReferenceAnchor("x", "https:/") + " "),
    HttpsCase("NulInsidePrefixBreaksHttps", std::string("http\0s:/x ", 10),
              std::string("http\0s:/x ", 10)),
    // "http" then "s:/" split by a lone CR: the prefix is whole. On a long
    // line, so that the bytes before the CR were copied, not matched.
    HttpsCase("LoneCrBeforeSOnLongLine", kLongLine + " http\rs:/a b",
              kLongLine + " https:/a" + ReferenceAnchor("a", "https:/") + " b"),
    HttpsCase("LoneCrBeforeTpsOnLongLine", kLongLine + " ht\rtps:/a b",
              kLongLine + " https:/a" + ReferenceAnchor("a", "https:/") + " b"),
    HttpsCase("LoneCrBeforeColonOnLongLine", kLongLine + " https\r:/a b",
              kLongLine + " https:/a" + ReferenceAnchor("a", "https:/") + " b"),
    HttpsCase("LoneCrBeforeSlashOnLongLine", kLongLine + " https:\r/a b",
              kLongLine + " https:/a" + ReferenceAnchor("a", "https:/") + " b"),
    HttpsCase("LoneCrsThroughHttpsOnLongLine", kLongLine + "h\rt\rt\rp\rs\r:\r/a b",
              kLongLine + "https:/a" + ReferenceAnchor("a", "https:/") + " b"),
    HttpsCase("LoneCrAfterHttpsxOnLongLine", kLongLine + " httpsx\r:/a b",
              kLongLine + " httpsx:/a b"),
    HttpsCase("LoneCrAfterHttpColonOnLongLine", kLongLine + " http:\r/a b",
              kLongLine + " http:/a" + ReferenceAnchor("a") + " b"),
    HttpsCase("HttpsOnLongLinesEndedByCrLf", kLongLine + " https:/a\r\n" + kLongLine + "\r\n",
              kLongLine + " https:/a" + ReferenceAnchor("a", "https:/") + "\r\n" + kLongLine +
                  "\r\n"),
};

// The inline style: the address itself is the link.
BodyCase InlineCase(const char* name, std::string source, std::string body) {
  return BodyCase{name, std::move(source), kInline, std::move(body)};
}

// The inline style's anchor of an address as the source spells it.
std::string Inline(const std::string& address) {
  std::string escaped;
  for (char c : address) escaped += ReferenceEscape(c);
  return "<A HREF=\"" + escaped + "\">" + escaped + "</A>";
}

const std::string kUtf8Shousai = "\xe8\xa9\xb3\xe3\x81\x97\xe3\x81\x8f\xe3\x81\xaf";  // 詳しくは
const std::string kUtf8Mite = "\xe3\x82\x92\xe8\xa6\x8b\xe3\x81\xa6\xe3\x80\x82";   // を見て。
const std::string kSjisShousai = "\x8f\xda\x82\xb5\x82\xad\x82\xcd";  // 詳しくは
const std::string kSjisMite = "\x82\xf0\x8c\xa9\x82\xc4\x81\x42";      // を見て。
const std::string kSjisShousaiWa = "\x8f\xda\x8d\xd7\x82\xcd";          // 詳細は
const std::string kSjisWoSanshou = "\x82\xf0\x8e\x51\x8f\xc6";          // を参照
const std::string kSjisSaito = "\x83\x54\x83\x43\x83\x67";              // サイト

// An inline case on a page that declares UTF-8.
BodyCase Utf8InlineCase(const char* name, std::string source, std::string body) {
  return BodyCase{name, std::move(source), kInline, std::move(body), "UTF-8"};
}

// The anchor of an address written without its scheme.
std::string Www(const std::string& address) {
  std::string escaped;
  for (char c : address) escaped += ReferenceEscape(c);
  return "<A HREF=\"http://" + escaped + "\">" + escaped + "</A>";
}

const BodyCase kInlineCases[] = {
    InlineCase("InlineGluedToUtf8Japanese",
               kUtf8Shousai + "https://example.com/docs/" + kUtf8Mite,
               kUtf8Shousai + Inline("https://example.com/docs/") + kUtf8Mite),
    InlineCase("InlineGluedToShiftJis",
               kSjisShousai + "https://example.com/docs/" + kSjisMite,
               kSjisShousai + Inline("https://example.com/docs/") + kSjisMite),
    // 表 (0x95 0x5C) right after an address: its lead byte ends it.
    InlineCase("InlineEndsAtShiftJisLeadByte", "http://x/a" + kHyou,
               Inline("http://x/a") + kHyou),
    InlineCase("InlineAngleBrackets", "<https://example.net/x>",
               "&lt;" + Inline("https://example.net/x") + "&gt;"),
    InlineCase("InlineParenthesesAndFullStop", "(see http://example.com/a).",
               "(see " + Inline("http://example.com/a") + ")."),
    InlineCase("InlineBalancedParenthesisKept", "http://en.example.org/wiki/Foo_(bar) x",
               Inline("http://en.example.org/wiki/Foo_(bar)") + " x"),
    InlineCase("InlineBalancedThenFullStop", "http://x/Foo_(bar).",
               Inline("http://x/Foo_(bar)") + "."),
    InlineCase("InlineOneOfTwoParenthesesLeftOut", "(http://x/(a))",
               "(" + Inline("http://x/(a)") + ")"),
    InlineCase("InlineBracketsBalancedAndNot", "[http://x/[a]] http://x/a]",
               "[" + Inline("http://x/[a]") + "] " + Inline("http://x/a") + "]"),
    InlineCase("InlineParenthesisNotMatchedByBracket", "http://x/[a)",
               Inline("http://x/[a") + ")"),
    InlineCase("InlineOpeningBracketsStay", "http://x/a( http://x/b[",
               Inline("http://x/a(") + " " + Inline("http://x/b[")),
    InlineCase("InlineTrailingRepeated", "http://x/a)'.,;:!?.\n",
               Inline("http://x/a") + ")'.,;:!?.\r\n"),
    InlineCase("InlineTrailingInsideKept", "http://x/a.b,c;d:e!f?g'h x",
               Inline("http://x/a.b,c;d:e!f?g'h") + " x"),
    // Markdown's emphasis marks around an address, and inside one.
    InlineCase("InlineBoldMarksLeftOut", "**https://example.com/bold**",
               "**" + Inline("https://example.com/bold") + "**"),
    InlineCase("InlineEmphasisMarksLeftOut", "_http://x/a_ ~~http://x/b~~ *http://x/c*.",
               "_" + Inline("http://x/a") + "_ ~~" + Inline("http://x/b") + "~~ *" +
                   Inline("http://x/c") + "*."),
    InlineCase("InlineEmphasisMarksMixedWithFullStops", "http://x/a._*~.~ http://x/b*._",
               Inline("http://x/a") + "._*~.~ " + Inline("http://x/b") + "*._"),
    InlineCase("InlineEmphasisMarksInsideKept", "http://x/~u/a_b*c x",
               Inline("http://x/~u/a_b*c") + " x"),
    InlineCase("InlineOnlyEmphasisMarksIsText", "http://*_~ x", "http://*_~ x"),
    InlineCase("InlineAmpersandEscapedInBothPlaces", "http://x?a=1&b=2 ",
               "<A HREF=\"http://x?a=1&amp;b=2\">http://x?a=1&amp;b=2</A> "),
    InlineCase("InlineQuoteEndsTheAttributeNever", "http://x\"onclick=\"y",
               Inline("http://x") + "&quot;onclick=&quot;y"),
    InlineCase("InlineNoPrefixBeforeH", "xhttp://a ", "x" + Inline("http://a") + " "),
    InlineCase("InlinePrefixInsideIsAddress", "http://a/http://b ",
               Inline("http://a/http://b") + " "),
    InlineCase("InlineSingleSlashIsText", "http:/x https:/y http:x", "http:/x https:/y http:x"),
    InlineCase("InlineUpperCaseIsText", "HTTP://x Https://y", "HTTP://x Https://y"),
    InlineCase("InlinePrefixAloneIsText", "http:// https://. http://). x",
               "http:// https://. http://). x"),
    InlineCase("InlinePrefixAtTheEnd", "go http://", "go http://"),
    InlineCase("InlineHttpsPrefixAtTheEnd", "go https://", "go https://"),
    InlineCase("InlinePartPrefixAtTheEnd", "go https:/", "go https:/"),
    InlineCase("InlineAtTheEnd", "go http://x/a.", "go " + Inline("http://x/a") + "."),
    InlineCase("InlineCtrlZEndsTheAddress", "http://x/a.\x1a rest", Inline("http://x/a") + "."),
    InlineCase("InlineCtrlZAfterPrefix", "http://\x1ax", "http://"),
    InlineCase("InlineCrInsideIsDropped", "http://a\rb c", Inline("http://ab") + " c"),
    InlineCase("InlineCrLfEnds", "http://a\r\nb", Inline("http://a") + "\r\nb"),
    // Long lines both sides, so that the vector paths read the prefix.
    InlineCase("InlineLoneCrsThroughPrefixOnLongLine",
               kLongLine + " h\rt\rt\rp\rs\r:\r/\r/a b" + kLongLine,
               kLongLine + " " + Inline("https://a") + " b" + kLongLine),
    InlineCase("InlineLoneCrAfterHOnLongLine", kLongLine + " h\rttp://a b" + kLongLine,
               kLongLine + " " + Inline("http://a") + " b" + kLongLine),
    InlineCase("InlineCrLfInsidePrefixBreaksIt", kLongLine + " http:/\r\n/a b" + kLongLine,
               kLongLine + " http:/\r\n/a b" + kLongLine),
    InlineCase("InlineOnLongLines", kLongLine + " http://a/b. " + kLongLine + "\r\n",
               kLongLine + " " + Inline("http://a/b") + ". " + kLongLine + "\r\n"),
    InlineCase("InlineBrokenPrefixesGiveTheirBytesBack", "hhttp://a htthttps://b httpsx",
               "h" + Inline("http://a") + " htt" + Inline("https://b") + " httpsx"),
    // Addresses written without their scheme.
    InlineCase("WwwAtTheSourceStart", "www.example.com/a b", Www("www.example.com/a") + " b"),
    InlineCase("WwwAfterASpace", "see www.example.com/a.",
               "see " + Www("www.example.com/a") + "."),
    InlineCase("WwwAfterALineEndAndATab", "a\r\nwww.a.b\twww.c.d",
               "a\r\n" + Www("www.a.b") + "\t" + Www("www.c.d")),
    InlineCase("WwwGluedToShiftJis", kSjisShousaiWa + "www.example.jp/a" + kSjisWoSanshou,
               kSjisShousaiWa + Www("www.example.jp/a") + kSjisWoSanshou),
    // ト is 0x83 0x67: its second byte is "g", yet "www." begins a character.
    InlineCase("WwwAfterAShiftJisCharacterEndingInALetter", kSjisSaito + "www.example.jp",
               kSjisSaito + Www("www.example.jp")),
    // Ｉ is 0x82 0x68: its "h" begins a match that the "w" breaks and begins afresh.
    InlineCase("WwwAfterAShiftJisCharacterEndingInH", "\x82\x68www.x.jp",
               "\x82\x68" + Www("www.x.jp")),
    // Ｘ is 0x82 0x77: its second byte is "w", and no "www." begins a character.
    InlineCase("WwwInsideAShiftJisCharacterIsText", "\x82\x77ww.x.jp", "\x82\x77ww.x.jp"),
    // UTF-8 ト (0xE3 0x83 0x88) read as Shift_JIS: 0x88 and "w" are one character.
    InlineCase("WwwAfterUtf8BytesOnAShiftJisPageIsText", "\xe3\x83\x88www.x.jp",
               "\xe3\x83\x88www.x.jp"),
    BodyCase{"WwwOnAPageThatNamesShiftJisOtherwise", kSjisSaito + "www.example.jp", kInline,
             kSjisSaito + Www("www.example.jp"), "Windows-31J"},
    Utf8InlineCase("WwwAfterUtf8Japanese", kUtf8Shousai + "www.example.jp/a" + kUtf8Mite,
                   kUtf8Shousai + Www("www.example.jp/a") + kUtf8Mite),
    Utf8InlineCase("WwwAfterUtf8BytesOnAUtf8Page", "\xe3\x83\x88www.x.jp",
                   "\xe3\x83\x88" + Www("www.x.jp")),
    InlineCase("WwwInParentheses", "(www.example.org/x)", "(" + Www("www.example.org/x") + ")"),
    InlineCase("WwwGluedToAWordOrAddressIsText",
               "awww.x.jp user@www.x.jp 1www.x.jp a.www.x.jp a-www.x.jp a/www.x.jp a:www.x.jp",
               "awww.x.jp user@www.x.jp 1www.x.jp a.www.x.jp a-www.x.jp a/www.x.jp a:www.x.jp"),
    InlineCase("WwwWithOnePartIsText", "www.x www.example. www.. www.-. www.",
               "www.x www.example. www.. www.-. www."),
    InlineCase("WwwTwoPartsLinked", "www.ex-ample2.co.jp/p?q=1&r=2 www.a..b",
               Www("www.ex-ample2.co.jp/p?q=1&r=2") + " " + Www("www.a..b")),
    InlineCase("WwwWithoutADomainIsTextRunAndAll", "www.x/http://a.b",
               "www.x/http://a.b"),
    InlineCase("WwwUpperCaseIsText", "WWW.x.jp Www.x.jp", "WWW.x.jp Www.x.jp"),
    InlineCase("WwwOneWTooManyIsText", "wwww.x.jp", "wwww.x.jp"),
    InlineCase("WwwInsideAnAddressIsPartOfIt", "http://www.x.jp/www.y.jp www.www.x.jp",
               Inline("http://www.x.jp/www.y.jp") + " " + Www("www.www.x.jp")),
    InlineCase("WwwAtTheSourceEnd", "go www.example.com", "go " + Www("www.example.com")),
    InlineCase("WwwTrailingAtTheSourceEnd", "go www.example.com.)",
               "go " + Www("www.example.com") + ".)"),
    InlineCase("WwwPrefixCutByTheSourceEnd", "go ww", "go ww"),
    InlineCase("WwwLoneCrsInside", "w\rww.x.jp w\rw\rw\r.y.jp aw\rww.z.jp a\rwww.v.jp",
               Www("www.x.jp") + " " + Www("www.y.jp") + " awww.z.jp awww.v.jp"),
    InlineCase("WwwLoneCrInsideOnLongLine", kLongLine + " ww\rw.x.jp " + kLongLine,
               kLongLine + " " + Www("www.x.jp") + " " + kLongLine),
    InlineCase("WwwCrLfInsideBreaksIt", kLongLine + " ww\r\nw.x.jp", kLongLine + " ww\r\nw.x.jp"),
};

class BodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyTest, IsWrittenExactly) {
  EXPECT_EQ(Body(GetParam().source, GetParam().links, GetParam().charset), GetParam().body);
}

TEST_P(BodyTest, IsWhatTheByteModelWrites) {
  EXPECT_EQ(ModelBody(GetParam().source, GetParam().links, GetParam().charset), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyTest, testing::ValuesIn(kBodyCases),
                         [](const testing::TestParamInfo<BodyCase>& c) { return c.param.name; });
INSTANTIATE_TEST_SUITE_P(Inline, BodyTest, testing::ValuesIn(kInlineCases),
                         [](const testing::TestParamInfo<BodyCase>& c) { return c.param.name; });

// The prefixes an address may begin with, with https on.
const std::string kPrefixes[] = {"http:/", "https:/"};

TEST(Document, LongestAddressIsLinkedWhole) {
  std::string tail = "/" + std::string(kMaxAddressTail - 1, 'a');
  for (const std::string& prefix : kPrefixes) {
    std::string body = Body(prefix + tail + " ", kHttps);
    EXPECT_EQ(body, prefix + tail + ReferenceAnchor(tail, prefix) + " ") << prefix;
  }
}

TEST(Document, LongerAddressIsCutAndTheRestTakenAfresh) {
  std::string tail(kMaxAddressTail, 'a');
  // The byte beyond the limit closes the anchor and then starts a new match.
  for (const std::string& prefix : kPrefixes) {
    std::string body = Body(prefix + tail + "https:/b", kHttps);
    EXPECT_EQ(body, prefix + tail + ReferenceAnchor(tail, prefix) + "https:/b" +
                        ReferenceAnchor("b", "https:/"))
        << prefix;
  }
}

// An address just over the limit, ended in the middle of a scanned chunk,
// is cut where the byte model cuts it: with a short limit the writer's
// whole-address path meets it, and must leave it to the byte rules.
TEST(Document, AddressesAroundTheLimitAreCutAsTheByteModelCuts) {
  for (size_t tail : {kMaxAddressTail - 1, kMaxAddressTail, kMaxAddressTail + 1,
                      kMaxAddressTail + 2}) {
    for (char filler : {'a', '&'}) {
      for (const char* end : {" ", "\r\n"}) {
        std::string source = "see http:/" + std::string(tail, filler) + end + "x";
        EXPECT_TRUE(Body(source, kHttp) == ModelBody(source, kHttp))
            << "tail " << tail << " of " << filler << " ended by "
            << testing::PrintToString(end);
      }
    }
  }
}

// The escape loop writes group after group with fixed-size stores while
// the page buffer has room for a group at its longest. Quotes, the longest
// escape, from every offset in a group, fill the buffer to its end in
// every alignment, several times over and across read blocks.
TEST(Document, QuotesFromEveryOffsetOfAGroupFillThePageBuffer) {
  const size_t quotes = std::max(PageWriter::kCapacity, kReadBlockSize) * 6 / 5;
  for (size_t offset = 0; offset < kGroupSize; ++offset) {
    std::string source = std::string(offset, 'x') + std::string(quotes, '"');
    for (LinkMode links : {kNone, kHttp}) {
      ASSERT_TRUE(Convert(source, links).bytes ==
                  ReferenceHeader("t.txt") + ModelBody(source, links) + kReferenceFooter)
          << "after " << offset << " bytes, links " << LinkModeName(links);
    }
  }
}

TEST(Document, EachPageStartsWithIdleDetector) {
  // A page that ends in the middle of a prefix leaves nothing for the next.
  EXPECT_EQ(Body("htt", kHttp), "htt");
  EXPECT_EQ(Body("p:/x ", kHttp), "p:/x ");
  EXPECT_EQ(Body("https", kHttps), "https");
  EXPECT_EQ(Body(":/x ", kHttps), ":/x ");
}

TEST(Document, ReadFailureEndsBodyKeepsFooterAndIsReported) {
  StringSource in("abc http://x def", 4, 10);
  StringSink out;
  DocumentOptions options;
  options.title = "t.txt";
  EXPECT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kReadFailed);
  EXPECT_EQ(out.data(), ReferenceHeader("t.txt") + "abc http:/" +
                            ReferenceAnchor("") + kReferenceFooter);
}

// A sink that refuses the first write, or a later one: the page buffer's
// first drain stored and the next refused.
TEST(Document, WriteFailureIsReported) {
  for (size_t capacity : {size_t{0}, size_t{10}, PageWriter::kCapacity * 5 / 4}) {
    StringSource in(std::string(1 << 20, '&'));
    StringSink out(capacity);
    DocumentOptions options;
    EXPECT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kWriteFailed)
        << capacity;
  }
}

// Bytes that exercise every rule: the input rules, the escape table, the
// prefix and its near misses, the address terminators, Shift_JIS bytes.
std::string RandomSource(std::mt19937& random, size_t size) {
  static const std::string pieces[] = {
      "h", "t", "p", ":", "/", "http:/", "http://", " ", "\n", "\r", "\r\n",
      "<", ">", "&", "\"", "'", std::string(1, '\0'), "\t", "\x93\xfa",
      "\x82\x68", "\x95\x5c", "x", "ab", "\x1a", "h\rttp:/", "ht\rtp:/",
      "http:\r/", "h\r\nttp:/", "abcdefghijklmnopqrstuvwxyz", "s", "https:/",
      "https://", "http\rs:/", "https\r:/", "https:\r/", "ht\rtps:/", "https\r\n:/",
      // the inline style's ends and trailing characters
      ".", ",", ";", "!", "?", "'", "(", ")", "[", "]", "~%=", "\x81\x42", "\xe3\x80\x82",
      "*", "_", "~", "**",
      // addresses without a scheme, and what may come before them
      "w", "ww", "www.", "www.x.jp", "www.a", "@", "-", "\x83\x67", "\x82\x77", "\xe3\x83\x88",
      "w\rww."
      "|", "`", "http:/\r/", "https:/\r/", "http://x/(a)", "https://x/a]."};
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::string source;
  while (source.size() < size) {
    const std::string& piece = pieces[pick(random)];
    // Ctrl-Z ends everything; keep it rare so that bodies stay long.
    if (piece == "\x1a" && pick(random) != 0) continue;
    source += piece;
  }
  return source;
}

// The link modes a page may be made with.
const LinkMode kLinkModes[] = {kNone, kHttp, kHttps, kInline};

// Every scanner path this machine can run, each forced in turn.
class ScanPathTest : public testing::TestWithParam<ScanPath> {
 protected:
  void SetUp() override {
    // As the test summary gives the reason: "7 skipped: Avx512 scanner paths, ...".
    if (!ForceScanPath(GetParam())) {
      GTEST_SKIP() << ScanPathName(GetParam())
                   << " scanner paths, which this processor or this build lacks";
    }
  }
  void TearDown() override { ForceScanPath(ScanPath::kAuto); }
};

// Blocks as a source may deliver them: the small ones cut every group; from
// 69 bytes on (70 with https), groups are read as vectors and still meet
// block edges.
const size_t kBlockSizes[] = {1, 2, 3, 5, 7, 16, 17, 31, 32, 33, 64, 100, 129, 1000,
                              size_t{1} << 20};

TEST_P(ScanPathTest, BodyCasesAreWrittenExactly) {
  for (const BodyCase& body_case : kBodyCases) {
    EXPECT_EQ(Body(body_case.source, body_case.links), body_case.body)
        << body_case.name;
  }
  for (const BodyCase& body_case : kInlineCases) {
    EXPECT_EQ(Body(body_case.source, body_case.links, body_case.charset), body_case.body)
        << body_case.name;
  }
}

// Every byte after an inline address, on a long line (vectors) and a
// short one: the ones an address may hold join it, every other ends it and
// stays outside the link.
TEST_P(ScanPathTest, InlineAddressEndsAtEachByteItMayNotHold) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    if (byte == '\r' || byte == '\x1a' ||
        std::string_view(".,:;!?'*_~)]").find(byte) != std::string_view::npos) {
      continue;  // the source rules' bytes, and the trailing characters
    }
    const bool joins = value != 0 && value < 0x80 &&
                       (std::isalnum(value) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(
                                                   byte) != std::string_view::npos);
    for (const std::string& before : {std::string("see "), kLongLine + " "}) {
      const std::string source = before + "http://x/a" + byte + "b\x82\xa0";
      const std::string expected =
          before + (joins ? Inline(std::string("http://x/a") + byte + "b") + "\x82\xa0"
                          : Inline("http://x/a") + ReferenceEscape(byte) + "b\x82\xa0");
      EXPECT_EQ(Body(source, kInline), expected) << "byte " << value;
    }
  }
}

// Every byte before a "www.", on a long line (vectors) and a short one, on
// a Shift_JIS page and on a UTF-8 one: after a break it begins an address;
// after a letter, digit, . - / @ or : it does not; on the Shift_JIS page a
// lead byte makes its "w" the second byte of a character.
TEST_P(ScanPathTest, WwwBeginsAfterEachByteThatIsABreak) {
  for (const char* charset : {"Shift_JIS", "UTF-8"}) {
    for (int value = 0; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      if (byte == '\r' || byte == '\x1a') continue;  // the source rules' bytes
      const bool lead = std::string_view(charset) == "Shift_JIS" &&
                        ((value >= 0x81 && value <= 0x9f) || (value >= 0xe0 && value <= 0xfc));
      const bool glues =
          value < 0x80 && (std::isalnum(value) ||
                           std::string_view(".-/@:").find(byte) != std::string_view::npos);
      for (const std::string& before : {std::string("see "), kLongLine + " "}) {
        const std::string source = before + byte + "www.x.jp y";
        const std::string expected = before + ReferenceEscape(byte) +
                                     (lead || glues ? std::string("www.x.jp") : Www("www.x.jp")) +
                                     " y";
        EXPECT_EQ(Body(source, kInline, charset), expected) << charset << " byte " << value;
      }
    }
  }
}

// Addresses written without their scheme cut by every block size: what
// comes before each is carried from block to block, Shift_JIS characters
// cut in two included, and a "w" after the "h" that ends Ｉ (0x82 0x68),
// taken as a prefix's beginning where it ends a block, begins "www.".
TEST_P(ScanPathTest, WwwAcrossReadBlocks) {
  const std::string source = kSjisSaito + "www.example.jp \x82\x77ww.x.jp (www.a.b) " +
                             kSjisShousaiWa + "www.c.d/a" + kSjisWoSanshou +
                             "\r\nw\rww.e.f awww.g.h \xe3\x83\x88www.i.j \x82\x68www.k.l www.";
  const std::string body = kSjisSaito + Www("www.example.jp") + " \x82\x77ww.x.jp (" +
                           Www("www.a.b") + ") " + kSjisShousaiWa + Www("www.c.d/a") +
                           kSjisWoSanshou + "\r\n" + Www("www.e.f") +
                           " awww.g.h \xe3\x83\x88www.i.j \x82\x68" + Www("www.k.l") + " www.";
  for (size_t block = 1; block <= source.size(); ++block) {
    EXPECT_EQ(Convert(source, kInline, block).bytes,
              ReferenceHeader("t.txt") + body + kReferenceFooter)
        << "block " << block;
  }
}

// Each trailing character, alone and after the others, ended by each kind
// of end: a byte no address holds, the source's end, a Ctrl-Z.
TEST_P(ScanPathTest, InlineTrailingCharactersAreLeftOut) {
  for (char trailing : std::string(".,:;!?'*_~)]")) {
    for (const std::string& end : {std::string(" x"), std::string(), std::string("\x1a.")}) {
      const std::string shown_end = end == " x" ? end : "";
      const std::string one = std::string(1, trailing);
      EXPECT_EQ(Body("http://x/a" + one + end, kInline), Inline("http://x/a") + one + shown_end)
          << trailing << testing::PrintToString(end);
      EXPECT_EQ(Body("http://x/a.'" + one + end, kInline),
                Inline("http://x/a") + ".'" + one + shown_end)
          << trailing << testing::PrintToString(end);
    }
  }
}

// Addresses at the limit and past it, on every path and across blocks:
// the limit counts the raw run, trailing characters included, and a run
// past it is text with no address inside.
TEST_P(ScanPathTest, InlineRunsAtAndOverTheLimit) {
  const std::string at_limit(kMaxAddressTail, 'a');
  const std::string over = at_limit + "b";
  struct Case {
    std::string source;
    std::string body;
  };
  const Case cases[] = {
      {"x http://" + at_limit + " y", "x " + Inline("http://" + at_limit) + " y"},
      {"x https://" + at_limit + "\x82\xa0", "x " + Inline("https://" + at_limit) + "\x82\xa0"},
      {"x http://" + at_limit.substr(1) + ". y",
       "x " + Inline("http://" + at_limit.substr(1)) + ". y"},
      {"x http://" + over + " y", "x http://" + over + " y"},
      {"x http://" + at_limit + ". y", "x http://" + at_limit + ". y"},
      {"x http://" + at_limit + "&http://b.c http://d",
       "x http://" + at_limit + "&amp;http://b.c " + Inline("http://d")},
      {"x http://" + over, "x http://" + over},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{7}, size_t{1000}, size_t{1} << 20}) {
      const Page page = Convert(c.source, kInline, block);
      EXPECT_TRUE(page.bytes == ReferenceHeader("t.txt") + c.body + kReferenceFooter)
          << "block " << block << " source of " << c.source.size() << " bytes";
      EXPECT_TRUE(ModelBody(c.source, kInline) == c.body);
    }
  }
}

// An address cut by every block size: the detector holds it across the
// edges, and a trailing "." may be a block's last byte.
TEST_P(ScanPathTest, InlineAddressAcrossReadBlocks) {
  const std::string source = kSjisShousai + "https://x/(a)/b." + kSjisMite +
                             " (http://y/c.)" + "\r\nhttp://z/";
  const std::string body = kSjisShousai + Inline("https://x/(a)/b") + "." + kSjisMite + " (" +
                           Inline("http://y/c") + ".)" + "\r\n" + Inline("http://z/");
  for (size_t block = 1; block <= source.size(); ++block) {
    EXPECT_EQ(Convert(source, kInline, block).bytes,
              ReferenceHeader("t.txt") + body + kReferenceFooter)
        << "block " << block;
  }
}

// Each piece at every offset around a block edge, a group edge (64) and a
// scanned chunk's edge (4096), in a long line, so that the vector path
// reads up to it.
TEST_P(ScanPathTest, PiecesAgreeWithByteModelAtEveryOffsetOfAnEdge) {
  const std::string pieces[] = {
      "&", "<>", "\"", "\r", "\n", "\r\n", "\r\r\n", std::string(1, '\0'), "\x1a",
      "http:/a b", "http://a\r\nb", "h\rttp:/a b", "ht\rtp:/a b", "http:/a&b",
      "http:/", "h", "http:/" + std::string(70, 'a') + "&<>\"\r\n", "https:/a b",
      "https://a\r\nb", "http\rs:/a b", "ht\rtps:/a b", "https:\r/a b", "https:/",
      "https", "https:/" + std::string(70, 'a') + "&<>\"\r\n", "http://a/(b). ",
      "(https://a) ", "http://a. ", "https://a.,\r\n", "http://" + std::string(70, 'a') + "&). ",
      "http://a\x93\xfa", " www.a.b ", " w\rww.a.b ", " ww\rw.a.b ", " www\r.a.b ",
      "\x83\x67www.a.b ", "\x82\x77ww.a.b ", "\x82\x68www.a.b ", "\x82www.a.b ", " awww.a.b ",
      " www.a "};
  struct Edge {
    size_t block;
    size_t at;
  };
  // A block of 133 bytes ends in a group of 69, as wide as the vectors
  // read for "http:/" and one byte short of what they read for "https:/".
  const Edge edges[] = {{100, 100}, {129, 129}, {129, 258}, {133, 133}, {1000, 1000},
                        {size_t{1} << 20, 64}, {size_t{1} << 20, 4096}};
  for (const Edge& edge : edges) {
    for (const std::string& piece : pieces) {
      for (size_t offset = edge.at - 8; offset <= edge.at + 8; ++offset) {
        std::string source = std::string(offset, 'x') + piece + std::string(80, 'y');
        for (LinkMode links : kLinkModes) {
          ASSERT_EQ(Convert(source, links, edge.block).bytes,
                    ReferenceHeader("t.txt") + ModelBody(source, links) + kReferenceFooter)
              << "piece " << testing::PrintToString(piece) << " at " << offset
              << " block " << edge.block << " links " << LinkModeName(links);
        }
      }
    }
  }
}

TEST_P(ScanPathTest, AgreesWithByteModelForAnyBlockSize) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 200; ++round) {
    std::string source = RandomSource(random, 1 + round * 7);
    for (LinkMode links : kLinkModes) {
      std::string expected = ReferenceHeader("t.txt") + ModelBody(source, links) + kReferenceFooter;
      for (size_t block : kBlockSizes) {
        ASSERT_EQ(Convert(source, links, block).bytes, expected)
            << "round " << round << " links " << LinkModeName(links) << " block " << block;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ScanPathTest,
    testing::Values(ScanPath::kAuto, ScanPath::kAvx512, ScanPath::kAvx2, ScanPath::kSse2,
                    ScanPath::kBytes),
    [](const testing::TestParamInfo<ScanPath>& path) { return ScanPathName(path.param); });

TEST(Document, LongAddressAgreesWithByteModelAcrossBlocks) {
  for (const std::string& prefix : kPrefixes) {
    std::string source = "x " + prefix + std::string(kMaxAddressTail * 2 + 5, 'q') +
                         "&" + " end\n";
    std::string expected =
        ReferenceHeader("t.txt") + ModelBody(source, kHttps) + kReferenceFooter;
    for (size_t block : {size_t{1000}, size_t{65535}, size_t{1} << 20}) {
      EXPECT_EQ(Convert(source, kHttps, block).bytes, expected) << prefix << block;
    }
  }
}

TEST(Document, LargeEscapeHeavySourceIsWhole) {
  std::string source(3 << 20, '&');
  Page page = Convert(source, kHttp, 65536);
  ASSERT_EQ(page.status, DocumentStatus::kOk);
  EXPECT_EQ(page.bytes.size(), ReferenceHeader("t.txt").size() + source.size() * 5 +
                                   kReferenceFooter.size());
}

}  // namespace
}  // namespace kestrova
