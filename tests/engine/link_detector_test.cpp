#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/test_streams.h"

namespace kestrova {
namespace {

struct Fed {
  std::vector<int> results;
  std::string written;
};

// Feeds each byte and records the results and what the detector wrote.
Fed Feed(const std::string& bytes) {
  StringSink sink;
  Fed fed;
  {
    PageWriter out(sink);
    LinkDetector detector;
    for (char c : bytes) {
      fed.results.push_back(
          FeedLinkDetector(detector, static_cast<unsigned char>(c), out));
    }
    out.Flush();
  }
  fed.written = sink.data();
  return fed;
}

TEST(LinkDetector, ReportsEveryStepOfAnAddress) {
  Fed fed = Feed("a http://x b");
  EXPECT_EQ(fed.results,
            (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 10, 10, 10, 0, 0}));
  EXPECT_EQ(fed.written, "<A HREF=\"http://x\">http://x</A>");
}

TEST(LinkDetector, AnchorIsWrittenWhenTheTerminatorArrives) {
  StringSink sink;
  PageWriter out(sink);
  LinkDetector detector;
  for (char c : std::string("http:/x")) {
    FeedLinkDetector(detector, static_cast<unsigned char>(c), out);
  }
  out.Flush();
  EXPECT_EQ(sink.data(), "");
  EXPECT_EQ(FeedLinkDetector(detector, '\n', out), kLinkIdle);
  out.Flush();
  EXPECT_EQ(sink.data(), "<A HREF=\"http:/x\">http:/x</A>");
}

TEST(LinkDetector, FlushWritesTheOpenAddressAndGoesIdle) {
  StringSink sink;
  PageWriter out(sink);
  LinkDetector detector;
  for (char c : std::string("http://a&b")) {
    FeedLinkDetector(detector, static_cast<unsigned char>(c), out);
  }
  FlushPendingLink(detector, out);
  out.Flush();
  EXPECT_EQ(detector.state, kLinkIdle);
  EXPECT_TRUE(detector.address_tail.empty());
  EXPECT_EQ(sink.data(), "<A HREF=\"http://a&amp;b\">http://a&amp;b</A>");
}

TEST(LinkDetector, NearMissesOpenNothing) {
  for (const char* text : {"https://x ", "HTTP://x ", "http:x ", "htp:/x ",
                           "http;/x ", "ttp:/x "}) {
    Fed fed = Feed(text);
    EXPECT_EQ(fed.written, "") << text;
    EXPECT_EQ(fed.results.back(), kLinkIdle) << text;
  }
}

}  // namespace
}  // namespace kestrova
