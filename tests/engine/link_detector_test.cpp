/*
 * Feeds a LinkDetector one byte at a time and checks the state each byte leaves it in, then the
 * anchors it has put into a page held in memory. Bytes outside an address never reach that page,
 * so the expected output is anchors alone. The detector and page last for a whole test, so
 * successive feeds continue from the state and output before them.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/link_detector.h"
#include "engine/page_writer.h"
#include "tests/engine/test_streams.h"

namespace kestrova {

// For GoogleTest's messages.
void PrintTo(LinkState state, std::ostream* out) { *out << static_cast<int>(state); }

namespace {

constexpr LinkState kIdle = LinkState::kIdle;
constexpr LinkState kH = LinkState::kSeenH;
constexpr LinkState kHt = LinkState::kSeenHt;
constexpr LinkState kHtt = LinkState::kSeenHtt;
constexpr LinkState kHttp = LinkState::kSeenHttp;
constexpr LinkState kHttpColon = LinkState::kSeenHttpColon;
constexpr LinkState kHttps = LinkState::kSeenHttps;
constexpr LinkState kHttpsColon = LinkState::kSeenHttpsColon;
constexpr LinkState kIn = LinkState::kInAddress;

// A detector of the given link mode writing into a page kept in memory.
template <LinkMode kLinks>
class DetectorTest : public testing::Test {
 protected:
  // Feeds each byte; returns the detector's result for each.
  std::vector<LinkState> Feed(const std::string& bytes) {
    std::vector<LinkState> results;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (char c : bytes) results.push_back(detector_.Feed(static_cast<unsigned char>(c), out_));
    return results;
  }

  // What has been written so far.
  const std::string& Written() {
    // Flushing first makes an empty result mean that the detector is still holding the address,
    // not the writer's buffer.
    out_.Flush();
    return sink_.data();
  }

  // Declared before out_, which is constructed from it and is destroyed first.
  StringSink sink_;
  PageWriter out_{sink_};
  // The template argument is false for both aliases below; the constructor's mode tells them
  // apart.
  LinkDetector<kLinks == LinkMode::kInline> detector_{kLinks};
};

using LinkDetectorTest = DetectorTest<LinkMode::kHttp>;
using HttpsLinkDetectorTest = DetectorTest<LinkMode::kHttpAndHttps>;

// The first slash already gives kIn, so the second one and the "x" are address bytes; the space
// closes it.
TEST_F(LinkDetectorTest, ReportsEveryStepOfAnAddress) {
  EXPECT_EQ(Feed("a http://x b"), (std::vector<LinkState>{kIdle, kIdle, kH, kHt, kHtt, kHttp,
                                                          kHttpColon, kIn, kIn, kIn, kIdle,
                                                          kIdle}));
  EXPECT_EQ(Written(), "<A HREF=\"http://x\">http://x</A>");
}

TEST_F(HttpsLinkDetectorTest, ReportsEveryStepOfAnHttpsAddress) {
  EXPECT_EQ(Feed("a https://x b"), (std::vector<LinkState>{kIdle, kIdle, kH, kHt, kHtt, kHttp,
                                                           kHttps, kHttpsColon, kIn, kIn, kIn,
                                                           kIdle, kIdle}));
  EXPECT_EQ(Written(), "<A HREF=\"https://x\">https://x</A>");
}

TEST_F(HttpsLinkDetectorTest, HttpAddressesStayHttp) {
  Feed("https:/a http:/b ");
  EXPECT_EQ(Written(), "<A HREF=\"https:/a\">https:/a</A><A HREF=\"http:/b\">http:/b</A>");
}

TEST_F(LinkDetectorTest, AnchorIsWrittenWhenTheTerminatorArrives) {
  Feed("http:/x");
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(detector_.Feed('\n', out_), kIdle);
  EXPECT_EQ(Written(), "<A HREF=\"http:/x\">http:/x</A>");
}

// Stands for a source that ends inside an address, with no terminator to close it.
TEST_F(LinkDetectorTest, FlushWritesTheOpenAddressAndGoesIdle) {
  Feed("http://a&b");
  detector_.FlushPendingLink(out_);
  EXPECT_EQ(detector_.state(), kIdle);
  EXPECT_TRUE(detector_.address_tail().empty());
  EXPECT_EQ(Written(), "<A HREF=\"http://a&amp;b\">http://a&amp;b</A>");
}

// The closing space would return a real address to idle too, so the empty output is what proves
// that none opened.
TEST_F(LinkDetectorTest, NearMissesOpenNothing) {
  for (const char* text : {"https://x ", "HTTP://x ", "http:x ", "htp:/x ",
                           "http;/x ", "ttp:/x "}) {
    EXPECT_EQ(Feed(text).back(), kIdle) << text;
  }
  EXPECT_EQ(Written(), "");
}

// "https:x " gets as far as kHttpsColon before the missing slash drops it.
TEST_F(HttpsLinkDetectorTest, NearMissesOpenNothing) {
  for (const char* text : {"httpsx ", "https:x ", "httpss:/x ", "http:s/x ", "HTTPS://x ",
                           "httpS://x ", "https;/x ", "ttps:/x "}) {
    EXPECT_EQ(Feed(text).back(), kIdle) << text;
  }
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace kestrova
