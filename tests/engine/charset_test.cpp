// The character set a page declares: fixed, or detected from the source's
// first block.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/link_detector.h"
#include "tests/engine/reference_page.h"
#include "tests/engine/test_streams.h"

namespace kestrova {
namespace {

const std::string kMemo = "\xe3\x83\xa1\xe3\x83\xa2";      // メモ in UTF-8
const std::string kJapanese = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語 in Shift_JIS
const std::string kByteOrderMark = "\xef\xbb\xbf";

// ASCII up to the end of the bytes that show the charset, less the given
// number of bytes.
std::string AsciiToEdge(size_t short_of_edge) {
  return std::string(kCharsetWindow - short_of_edge, 'x');
}

constexpr DeclaredCharset kDetected = DeclaredCharset::Detected();

struct CharsetCase {
  const char* name;
  std::string source;
  size_t read_size;  // the most the source gives in one read
  DeclaredCharset charset;
  const char* declared;  // what the page declares
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

const CharsetCase kCharsetCases[] = {
    {"ByteOrderMark", kByteOrderMark + "plain", 1 << 20, kDetected, "UTF-8"},
    {"ByteOrderMarkBeforeShiftJis", kByteOrderMark + kJapanese, 1 << 20, kDetected, "UTF-8"},
    {"Utf8BeyondAscii", "a " + kMemo + " <b>\n", 1 << 20, kDetected, "UTF-8"},
    {"PureAscii", "plain <ascii> & \"text\"\r\n", 1 << 20, kDetected, "Shift_JIS"},
    {"ShiftJisJapanese", kJapanese + "\r\n", 1 << 20, kDetected, "Shift_JIS"},
    {"Utf8ThenAByteNoSequenceHas", kMemo + "\xff", 1 << 20, kDetected, "Shift_JIS"},
    // F5 to F7 once led four bytes, but only to values beyond U+10FFFF.
    {"Utf8ThenALeadBeyondF4", kMemo + "\xf5\x80\x80\x80", 1 << 20, kDetected, "Shift_JIS"},
    // The first block's edge falls inside a character: its first byte, or
    // three of four, are in the block.
    {"SequenceCutByTheFirstBlock", AsciiToEdge(1) + kMemo, 1 << 20, kDetected, "UTF-8"},
    {"FourByteSequenceCutByTheFirstBlock", kMemo + AsciiToEdge(9) + "\xf0\x9f\x98\x80",
     1 << 20, kDetected, "UTF-8"},
    // E0 80 begins only overlong forms: cut or not, it is no UTF-8.
    {"IllFormedStartCutByTheFirstBlock", AsciiToEdge(2) + "\xe0\x80\xaf", 1 << 20, kDetected,
     "Shift_JIS"},
    // The first block decides, whatever follows it.
    {"ShiftJisAfterTheFirstBlock", kMemo + AsciiToEdge(6) + kJapanese, 1 << 20, kDetected,
     "UTF-8"},
    {"Utf8AfterTheFirstBlock", AsciiToEdge(0) + kMemo, 1 << 20, kDetected, "Shift_JIS"},
    // A source that gives its bytes in small reads, as a pipe may: the
    // first block is still read whole.
    {"Utf8BeyondTheFirstRead", std::string(5000, 'x') + kMemo, 1000, kDetected, "UTF-8"},
    {"ByteOrderMarkInOneByteReads", kByteOrderMark + "x", 1, kDetected, "UTF-8"},
    // A given name is declared without a look at the source.
    {"GivenNameOverUtf8", kByteOrderMark + kMemo, 1 << 20, DeclaredCharset::Named("EUC-JP"),
     "EUC-JP"},
    {"GivenShiftJisOverUtf8", kMemo, 1 << 20, DeclaredCharset::Named("Shift_JIS"),
     "Shift_JIS"},
};

class CharsetTest : public testing::TestWithParam<CharsetCase> {};

// The page declares the charset, and its body is the source's bytes as
// ever, a byte order mark included.
TEST_P(CharsetTest, IsDeclaredAndTheBodyIsUnchanged) {
  const CharsetCase& c = GetParam();
  for (bool links : {false, true}) {
    StringSource in(c.source, c.read_size);
    StringSink out;
    DocumentOptions options;
    options.title = "t.txt";
    options.links = links ? LinkMode::kHttp : LinkMode::kNone;
    options.charset = c.charset;
    ASSERT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kOk);
    EXPECT_TRUE(out.data() == ReferenceHeader("t.txt", c.declared) +
                                  ReferenceBody(c.source, links, kMaxAddressTail) +
                                  kReferenceFooter)
        << "links " << links << ", declared: "
        << out.data().substr(0, out.data().find("\">"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetTest, testing::ValuesIn(kCharsetCases),
                         [](const testing::TestParamInfo<CharsetCase>& c) {
                           return c.param.name;
                         });

}  // namespace
}  // namespace kestrova
