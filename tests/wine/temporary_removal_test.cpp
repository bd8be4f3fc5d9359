// RemoveTemporaryPage as the console's handler calls it: on a thread of its
// own, while a conversion goes on in another. The lock it takes is never
// given back, so this test has a process of its own.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "wine_test_support.h"

namespace {

using kestrova_test::FolderNames;

struct Conversion {
  std::string slow_source;  // converted first, into out\slow.html
  kestrova::ConvertStatus slow_status = kestrova::ConvertStatus::kOk;
};

// Converts the slow source, then next.txt: the run of a converter that
// Ctrl-C ends in the middle of its first page.
DWORD WINAPI Convert(void* data) {
  auto* conversion = static_cast<Conversion*>(data);
  kestrova::DocumentOptions options;
  options.title = "slow.txt";
  conversion->slow_status =
      kestrova::ConvertToPage(conversion->slow_source, "out\\slow.html", options).status;
  options.title = "next.txt";
  kestrova::ConvertToPage("next.txt", "out\\next.html", options);
  return 0;
}

// The temporary page goes, and from then on none is made or put in place:
// the conversion waits for good, since the program is ending.
TEST(RemoveTemporaryPage, NothingIsMadeOrPutInPlaceAfterIt) {
  kestrova_test::TemporaryCurrentDirectory directory;
  kestrova_test::MakeFolder("out");
  kestrova_test::WriteFileBytes("next.txt", "next");
  kestrova_test::SlowSource source;
  Conversion conversion;
  conversion.slow_source = source.path();
  HANDLE thread = CreateThread(nullptr, 0, Convert, &conversion, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  source.StartPage("text", "out", 0);
  kestrova::RemoveTemporaryPage();
  source.End();
  // Given the time to go on, as it would with the lock let go.
  EXPECT_EQ(WaitForSingleObject(thread, 1000), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the conversion went on: " << static_cast<int>(conversion.slow_status);
  EXPECT_EQ(FolderNames("out"), std::vector<std::string>{});
  CloseHandle(thread);
}

}  // namespace
