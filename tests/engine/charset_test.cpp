// The character set a page declares: fixed, or detected from the source's
// first block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
constexpr size_t kWhole = 1 << 20;  // reads as large as the first block

struct CharsetCase {
  std::string name;
  std::string source;
  size_t read_size;  // the most the source gives in one read
  DeclaredCharset charset;
  const char* declared;            // by a stream, as a pipe or a terminal
  const char* declared_from_file;  // by a source that offers ReadAt
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

const CharsetCase kCharsetCases[] = {
    {"ByteOrderMark", kByteOrderMark + "plain", kWhole, kDetected, "UTF-8", "UTF-8"},
    {"ByteOrderMarkBeforeShiftJis", kByteOrderMark + kJapanese, kWhole, kDetected, "UTF-8",
     "UTF-8"},
    {"Utf8BeyondAscii", "a " + kMemo + " <b>\n", kWhole, kDetected, "UTF-8", "UTF-8"},
    {"PureAscii", "plain <ascii> & \"text\"\r\n", kWhole, kDetected, "Shift_JIS", "Shift_JIS"},
    {"ShiftJisJapanese", kJapanese + "\r\n", kWhole, kDetected, "Shift_JIS", "Shift_JIS"},
    {"Utf8ThenAByteNoSequenceHas", kMemo + "\xff", kWhole, kDetected, "Shift_JIS",
     "Shift_JIS"},
    // F5 to F7 once led four bytes, but only to values beyond U+10FFFF.
    {"Utf8ThenALeadBeyondF4", kMemo + "\xf5\x80\x80\x80", kWhole, kDetected, "Shift_JIS",
     "Shift_JIS"},
    // The window's edge falls inside a character, and the bytes after the
    // window complete it: its first byte, or three of four, are in the
    // window. (More rows of each cut: CutCases.)
    {"SequenceCutByTheWindow", AsciiToEdge(1) + kMemo, kWhole, kDetected, "UTF-8", "UTF-8"},
    {"FourByteSequenceCutByTheWindow", kMemo + AsciiToEdge(9) + "\xf0\x9f\x98\x80", kWhole,
     kDetected, "UTF-8", "UTF-8"},
    // Reads that fill the window exactly: one more brings the bytes that
    // complete the character, or show that nothing does.
    {"SequenceCutByTheWindowInReadsThatFillIt", AsciiToEdge(1) + kMemo, 4096, kDetected,
     "UTF-8", "UTF-8"},
    {"SequenceCutByTheWindowAndNotCompletedInReadsThatFillIt", AsciiToEdge(1) + "\xe3x", 4096,
     kDetected, "Shift_JIS", "Shift_JIS"},
    // Shift_JIS text whose first byte beyond ASCII is the window's last:
    // E0 80 (a kanji) begins no UTF-8 character. But the half-width
    // katakana C2 B2 also spell one in UTF-8, and the bytes after that one
    // are no part of the window.
    {"ShiftJisKanjiCutByTheWindow", AsciiToEdge(1) + "\xe0\x80\x81\x41", kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    {"ShiftJisKatakanaThatSpellAUtf8CharacterAcrossTheWindowsEdge",
     AsciiToEdge(1) + "\xc2\xb2\xc3\xd9\xc8", kWhole, kDetected, "UTF-8", "UTF-8"},
    // A character cut by the source's end is none, wherever the end is.
    {"SequenceCutByTheSourcesEnd", "ab\xe3", kWhole, kDetected, "Shift_JIS", "Shift_JIS"},
    {"FourByteSequenceCutByTheSourcesEnd", kMemo + "\xf0\x9f\x98", kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    {"SequenceCutByTheSourcesEndAtTheWindowsEdge", AsciiToEdge(1) + "\xe3", 4096, kDetected,
     "Shift_JIS", "Shift_JIS"},
    // E0 80 begins only overlong forms: cut or not, it is no UTF-8.
    {"IllFormedStartCutByTheWindow", AsciiToEdge(2) + "\xe0\x80\xaf", kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    // A window with a character beyond ASCII decides, whatever follows it.
    {"ShiftJisAfterTheWindow", kMemo + AsciiToEdge(6) + kJapanese, kWhole, kDetected, "UTF-8",
     "UTF-8"},
    // An ASCII window: a stream keeps to it; a file is looked at further,
    // from its first byte beyond ASCII on.
    {"Utf8AfterAnAsciiWindow", AsciiToEdge(0) + kMemo, kWhole, kDetected, "Shift_JIS",
     "UTF-8"},
    {"Utf8AfterAnAsciiWindowInSmallReads", AsciiToEdge(0) + std::string(5000, 'y') + kMemo,
     1000, kDetected, "Shift_JIS", "UTF-8"},
    {"ShiftJisAfterAnAsciiWindow", AsciiToEdge(0) + kJapanese + "\r\n", kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    {"IllFormedAfterAnAsciiWindow", AsciiToEdge(0) + kMemo + "\xff", kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    {"Utf8AtTheLooksLastByte", std::string(kCharsetWindow + kCharsetLookAhead - 1, 'x') + kMemo,
     kWhole, kDetected, "Shift_JIS", "UTF-8"},
    {"Utf8BeyondTheLook", std::string(kCharsetWindow + kCharsetLookAhead, 'x') + kMemo, kWhole,
     kDetected, "Shift_JIS", "Shift_JIS"},
    // Ctrl-Z ends the source: the look stops at it, and does not begin
    // past one in the window.
    {"CtrlZBeforeTheFirstByteBeyondAscii", AsciiToEdge(0) + "\x1a" + kMemo, kWhole, kDetected,
     "Shift_JIS", "Shift_JIS"},
    {"CtrlZInAnAsciiWindow", "a\x1a" + AsciiToEdge(2) + kMemo, kWhole, kDetected, "Shift_JIS",
     "Shift_JIS"},
    // The stretch after the window is cut as the window is: by the
    // source's end (no UTF-8), or by its own edge, the bytes after it
    // completing the character (UTF-8).
    {"CutWhereTheSourceEndsAfterAnAsciiWindow", AsciiToEdge(0) + kMemo + "\xe3\x83", kWhole,
     kDetected, "Shift_JIS", "Shift_JIS"},
    {"CutByTheLaterStretchsEdge", AsciiToEdge(0) + kMemo + AsciiToEdge(7) + kMemo, kWhole,
     kDetected, "Shift_JIS", "UTF-8"},
    // A source that gives its bytes in small reads, as a pipe may: the
    // window is still read whole.
    {"Utf8BeyondTheFirstRead", std::string(5000, 'x') + kMemo, 1000, kDetected, "UTF-8",
     "UTF-8"},
    {"ByteOrderMarkInOneByteReads", kByteOrderMark + "x", 1, kDetected, "UTF-8", "UTF-8"},
    // A given name is declared without a look at the source.
    {"GivenNameOverUtf8", kByteOrderMark + kMemo, kWhole, DeclaredCharset::Named("EUC-JP"),
     "EUC-JP", "EUC-JP"},
    {"GivenShiftJisOverUtf8", AsciiToEdge(0) + kMemo, kWhole,
     DeclaredCharset::Named("Shift_JIS"), "Shift_JIS", "Shift_JIS"},
};

// For a character of each size, cut by an edge after each number of its
// bytes: the bytes after the edge complete it (UTF-8); its last byte is one
// that ends no character (Shift_JIS); or the source ends before its last
// byte (Shift_JIS). At the first window's edge, and at the edge of the
// stretch that the look past an ASCII window decides on (from a file
// only); in reads of two bytes, so that those after the edge come in reads
// of their own.
std::vector<CharsetCase> CutCases() {
  const std::string characters[] = {"\xc3\xa9", "\xe3\x83\xa1", "\xf0\x9f\x98\x80"};
  std::vector<CharsetCase> cases;
  for (const std::string& character : characters) {
    for (size_t in_window = 1; in_window < character.size(); ++in_window) {
      const std::string cut = "Cut" + std::to_string(in_window) + "Of" +
                              std::to_string(character.size());
      const std::string broken = character.substr(0, character.size() - 1) + "x";
      const struct {
        const char* name;
        std::string tail;  // the character's bytes and what follows them
        bool utf8;
      } endings[] = {
          {"Completed", character + "end", true},
          {"NotCompleted", broken + "end", false},
          {"AtTheSourcesEnd", character.substr(0, character.size() - 1), false},
      };
      for (const auto& ending : endings) {
        const char* declared = ending.utf8 ? "UTF-8" : "Shift_JIS";
        cases.push_back({cut + "ByTheWindow" + ending.name, AsciiToEdge(in_window) + ending.tail,
                         2, kDetected, declared, declared});
        cases.push_back({cut + "ByTheLooksStretch" + ending.name,
                         AsciiToEdge(0) + kMemo + AsciiToEdge(kMemo.size() + in_window) +
                             ending.tail,
                         2, kDetected, "Shift_JIS", declared});
      }
    }
  }
  return cases;
}

class CharsetTest : public testing::TestWithParam<CharsetCase> {};

// The page declares the charset, and its body is the source's bytes as
// ever, a byte order mark included: a look further moves none of the
// reads the body is made of.
TEST_P(CharsetTest, IsDeclaredAndTheBodyIsUnchanged) {
  const CharsetCase& c = GetParam();
  for (bool from_file : {false, true}) {
    const char* declared = from_file ? c.declared_from_file : c.declared;
    for (bool links : {false, true}) {
      StringSource stream(c.source, c.read_size);
      FileLikeSource file(c.source, c.read_size);
      StringSink out;
      DocumentOptions options;
      options.title = "t.txt";
      options.links = links ? LinkMode::kHttp : LinkMode::kNone;
      options.charset = c.charset;
      ByteSource& in = from_file ? static_cast<ByteSource&>(file) : stream;
      ASSERT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kOk);
      EXPECT_TRUE(out.data() == ReferenceHeader("t.txt", declared) +
                                    ReferenceBody(c.source, links, kMaxAddressTail) +
                                    kReferenceFooter)
          << "from a file " << from_file << ", links " << links
          << ", declared: " << out.data().substr(0, out.data().find("\">"));
    }
    // The fuzz target's oracle keeps the same rule.
    if (c.charset.detected()) {
      EXPECT_EQ(ReferenceShowsUtf8(c.source, from_file) ? "UTF-8" : "Shift_JIS",
                std::string(declared))
          << "from a file " << from_file;
    }
  }
}

// The look past the window is the detection's own: the progress of the
// reading is told only of the blocks the page is made of, and an ASCII
// file larger than the look pays for the look once.
TEST(CharsetLookTest, IsNotToldAsReadingAndReadsTheLookAtMostOnce) {
  struct Total : ReadObserver {
    void BlockRead(size_t size) override { total += size; }
    size_t total = 0;
  };
  const struct {
    std::string source;
    size_t read_at_bytes;  // what the look reads
  } cases[] = {
      // Up to the first byte beyond ASCII, then the window from it on and
      // the three bytes past it that could complete a character it cuts.
      {AsciiToEdge(0) + std::string(5000, 'y') + kMemo + std::string(kReadBlockSize, 'x'),
       5000 + kCharsetWindow + 3},
      {std::string(kCharsetWindow + kCharsetLookAhead + kReadBlockSize, 'x'), kCharsetLookAhead},
  };
  for (const auto& c : cases) {
    FileLikeSource in(c.source);
    StringSink out;
    Total told;
    DocumentOptions options;
    options.title = "t.txt";
    options.charset = kDetected;
    options.read_observer = &told;
    ASSERT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kOk);
    EXPECT_EQ(told.total, c.source.size());
    EXPECT_EQ(in.read_at_bytes(), c.read_at_bytes);
  }
}

// A look that fails finds nothing: the page is made from the reads as
// ever, and declares what the window shows.
TEST(CharsetLookTest, ThatFailsFindsNothingAndFailsNoPage) {
  struct FailingLook : StringSource {
    using StringSource::StringSource;
    std::optional<ReadResult> ReadAt(uint64_t, unsigned char*, size_t) override {
      return ReadResult{0, true};
    }
  };
  const std::string source = AsciiToEdge(0) + kMemo;
  FailingLook in(source);
  StringSink out;
  DocumentOptions options;
  options.title = "t.txt";
  options.charset = kDetected;
  ASSERT_EQ(WriteHtmlDocument(in, out, options), DocumentStatus::kOk);
  EXPECT_TRUE(out.data() == ReferenceHeader("t.txt", "Shift_JIS") +
                                ReferenceBody(source, true, kMaxAddressTail) + kReferenceFooter);
}

std::string CaseName(const testing::TestParamInfo<CharsetCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, CharsetTest, testing::ValuesIn(kCharsetCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cuts, CharsetTest, testing::ValuesIn(CutCases()), CaseName);

}  // namespace
}  // namespace kestrova
