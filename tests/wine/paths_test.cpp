// Page names by the Windows path rules, through the real shell path
// functions in code page 932.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/paths.h"
#include "tests/engine/page_destination_cases.h"

namespace {

using kestrova::DestinationCase;

// A path of the shared cases in Windows spelling: "\" for "/", and a root
// on the drive C:.
std::string WindowsPath(std::string_view path) {
  std::string windows(path);
  std::replace(windows.begin(), windows.end(), '/', '\\');
  if (!windows.empty() && windows[0] == '\\') windows.insert(0, "C:");
  return windows;
}

TEST(PageDestination, RenamesTheLastComponentsExtension) {
  ASSERT_EQ(GetACP(), 932u);
  for (const DestinationCase& c : kestrova::kDestinationCases) {
    const std::string source = WindowsPath(c.source);
    const std::string folder = WindowsPath(c.folder);
    std::string page;
    ASSERT_TRUE(kestrova::PageDestination(source, folder, &page)) << source;
    EXPECT_EQ(page, WindowsPath(c.page)) << source << " in " << folder;
  }
}

}  // namespace
