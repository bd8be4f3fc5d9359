#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/link_detector.h"
#include "engine/page_writer.h"
#include "tests/engine/test_streams.h"

namespace kestrova {
namespace {

// A detector writing into a page kept in memory.
class LinkDetectorTest : public testing::Test {
 protected:
  // Feeds each byte; returns the detector's result for each.
  std::vector<int> Feed(const std::string& bytes) {
    std::vector<int> results;
    for (char c : bytes) {
      results.push_back(FeedLinkDetector(detector_, static_cast<unsigned char>(c), out_));
    }
    return results;
  }

  // What has been written so far.
  const std::string& Written() {
    out_.Flush();
    return sink_.data();
  }

  StringSink sink_;
  PageWriter out_{sink_};
  LinkDetector detector_;
};

TEST_F(LinkDetectorTest, ReportsEveryStepOfAnAddress) {
  EXPECT_EQ(Feed("a http://x b"),
            (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 10, 10, 10, 0, 0}));
  EXPECT_EQ(Written(), "<A HREF=\"http://x\">http://x</A>");
}

TEST_F(LinkDetectorTest, ReportsEveryStepOfAnHttpsAddress) {
  detector_.https = true;
  EXPECT_EQ(Feed("a https://x b"),
            (std::vector<int>{0, 0, 1, 2, 3, 4, 6, 7, 10, 10, 10, 0, 0}));
  EXPECT_EQ(Written(), "<A HREF=\"https://x\">https://x</A>");
}

TEST_F(LinkDetectorTest, HttpAddressesStayHttpWithHttps) {
  detector_.https = true;
  Feed("https:/a http:/b ");
  EXPECT_EQ(Written(), "<A HREF=\"https:/a\">https:/a</A><A HREF=\"http:/b\">http:/b</A>");
}

TEST_F(LinkDetectorTest, AnchorIsWrittenWhenTheTerminatorArrives) {
  Feed("http:/x");
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(FeedLinkDetector(detector_, '\n', out_), kLinkIdle);
  EXPECT_EQ(Written(), "<A HREF=\"http:/x\">http:/x</A>");
}

TEST_F(LinkDetectorTest, FlushWritesTheOpenAddressAndGoesIdle) {
  Feed("http://a&b");
  FlushPendingLink(detector_, out_);
  EXPECT_EQ(detector_.state, kLinkIdle);
  EXPECT_TRUE(detector_.address_tail.empty());
  EXPECT_EQ(Written(), "<A HREF=\"http://a&amp;b\">http://a&amp;b</A>");
}

TEST_F(LinkDetectorTest, NearMissesOpenNothing) {
  for (const char* text : {"https://x ", "HTTP://x ", "http:x ", "htp:/x ",
                           "http;/x ", "ttp:/x "}) {
    EXPECT_EQ(Feed(text).back(), kLinkIdle) << text;
  }
  EXPECT_EQ(Written(), "");
}

TEST_F(LinkDetectorTest, HttpsNearMissesOpenNothing) {
  detector_.https = true;
  for (const char* text : {"httpsx ", "https:x ", "httpss:/x ", "http:s/x ", "HTTPS://x ",
                           "httpS://x ", "https;/x ", "ttps:/x "}) {
    EXPECT_EQ(Feed(text).back(), kLinkIdle) << text;
  }
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace kestrova
