// The record of the pages a run has written, with identities in no order,
// as file systems hand them out.
#include "cli/written_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// Distinct identities out of order: page k gets file number k * 7919 mod
// 1009, on one of two volumes; the volume alone tells some apart.
FileIdentity PageOf(size_t k) { return {k % 2, (k * 7919) % 1009}; }

TEST(WrittenPages, FindsEveryRecordedPageWhereverItWasRecorded) {
  std::vector<std::string> sources;
  for (size_t k = 0; k < 300; ++k) sources.push_back("source" + std::to_string(k));
  WrittenPages written(sources);
  // Every step checks the pages so far, so each is found while it waits
  // unsorted, once it is sorted in, and after later batches.
  for (size_t k = 0; k < sources.size(); ++k) {
    EXPECT_EQ(written.SourceOf(PageOf(k)), nullptr) << k;
    written.Record(k, PageOf(k));
    for (size_t j = 0; j <= k; ++j) {
      const std::string* source = written.SourceOf(PageOf(j));
      ASSERT_NE(source, nullptr) << j << " after " << k;
      EXPECT_EQ(*source, sources[j]) << j << " after " << k;
    }
  }
  EXPECT_EQ(written.SourceOf({2, PageOf(1).file}), nullptr);  // another volume
}

}  // namespace
}  // namespace kestrova
