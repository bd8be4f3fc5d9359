/*
 * Checks how a link detector, fed byte by byte, writes addresses as anchors, in a style that knows
 * http:/ and one that also knows https:/. The fixture turns the state after each byte into a
 * character, so one string shows a whole run. Detector and page last for one test, so a later Feed
 * carries on from the state an earlier one left.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/link_detector.h"
#include "engine/link_style.h"
#include "engine/page_writer.h"
#include "tests/engine/test_streams.h"

namespace kestrova {
namespace {

// A detector of the given style writing into a page kept in memory.
template <typename Style>
class DetectorTest : public testing::Test {
 protected:
  // Feeds each byte; returns the detector's state after each, one
  // character for each: "-" idle, the number of prefix bytes matched, "A"
  // in an address.
  std::string Feed(const std::string& bytes) {
    std::string states;
    for (char c : bytes) {
      switch (detector_.Feed(static_cast<unsigned char>(c), out_)) {
        case LinkState::kIdle: states += '-'; break;
        // One digit is enough: the longest prefix, https:/, has seven bytes, and the seventh
        // already gives A.
        case LinkState::kInPrefix: states += static_cast<char>('0' + detector_.matched()); break;
        case LinkState::kInAddress: states += 'A'; break;
        case LinkState::kInLongRun: states += 'L'; break;
      }
    }
    return states;
  }

  // What has been written so far.
  const std::string& Written() {
    out_.Flush();
    return sink_.data();
  }

  // The sink is declared before the writer because members are built in declaration order and the
  // writer is built from it.
  StringSink sink_;
  PageWriter out_{sink_};
  LinkDetector<Style> detector_;
};

using LinkDetectorTest = DetectorTest<AfterHttp>;
using HttpsLinkDetectorTest = DetectorTest<AfterHttpAndHttps>;

// The first slash completes http:/ and gives A, so the count stops at 5.
TEST_F(LinkDetectorTest, ReportsEveryStepOfAnAddress) {
  EXPECT_EQ(Feed("a http://x b"), "--12345AAA--");
  EXPECT_EQ(Written(), "<A HREF=\"http://x\">http://x</A>");
}

TEST_F(HttpsLinkDetectorTest, ReportsEveryStepOfAnHttpsAddress) {
  EXPECT_EQ(Feed("a https://x b"), "--123456AAA--");
  EXPECT_EQ(Written(), "<A HREF=\"https://x\">https://x</A>");
}

// The spaces end the addresses but are missing from the output, as the detector writes only the
// anchors.
TEST_F(HttpsLinkDetectorTest, HttpAddressesStayHttp) {
  Feed("https:/a http:/b ");
  EXPECT_EQ(Written(), "<A HREF=\"https:/a\">https:/a</A><A HREF=\"http:/b\">http:/b</A>");
}

TEST_F(LinkDetectorTest, AnchorIsWrittenWhenTheTerminatorArrives) {
  Feed("http:/x");
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(detector_.Feed('\n', out_), LinkState::kIdle);
  EXPECT_EQ(Written(), "<A HREF=\"http:/x\">http:/x</A>");
}

TEST_F(LinkDetectorTest, FlushWritesTheOpenAddressAndGoesIdle) {
  Feed("http://a&b");
  detector_.FlushPendingLink(out_);
  EXPECT_TRUE(detector_.Idle());
  EXPECT_TRUE(detector_.address_tail().empty());
  EXPECT_EQ(Written(), "<A HREF=\"http://a&amp;b\">http://a&amp;b</A>");
}

TEST_F(LinkDetectorTest, NearMissesOpenNothing) {
  for (const char* text : {"https://x ", "HTTP://x ", "http:x ", "htp:/x ",
                           "http;/x ", "ttp:/x "}) {
    // A closed address also ends in "-", so the empty page checked after the loop is what shows
    // that none opened.
    EXPECT_EQ(Feed(text).back(), '-') << text;
  }
  EXPECT_EQ(Written(), "");
}

TEST_F(HttpsLinkDetectorTest, NearMissesOpenNothing) {
  for (const char* text : {"httpsx ", "https:x ", "httpss:/x ", "http:s/x ", "HTTPS://x ",
                           "httpS://x ", "https;/x ", "ttps:/x "}) {
    EXPECT_EQ(Feed(text).back(), '-') << text;
  }
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace kestrova
