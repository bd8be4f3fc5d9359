// Page names by the Windows path rules, through the real shell path
// functions in code page 932.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/paths.h"

namespace {

struct DestinationCase {
  const char* source;
  const char* folder;
  const char* page;
};

TEST(PageDestination, RenamesTheLastComponentsExtension) {
  ASSERT_EQ(GetACP(), 932u);
  const DestinationCase cases[] = {
      {"C:\\docs\\memo.txt", "", "C:\\docs\\memo.html"},
      {"C:\\docs\\README", "", "C:\\docs\\README.html"},
      {"C:\\docs\\a.b.txt", "", "C:\\docs\\a.b.html"},
      {"C:\\docs.d\\notes", "", "C:\\docs.d\\notes.html"},
      {"C:\\docs\\.bashrc", "", "C:\\docs\\.html"},  // from the last dot
      {"memo.txt", "", "memo.html"},
      {"C:\\docs\\memo.txt", "D:\\out", "D:\\out\\memo.html"},
      {"C:\\docs\\memo.txt", "D:\\out\\", "D:\\out\\memo.html"},
      {"C:\\docs\\.bashrc", "D:\\out", "D:\\out\\.html"},
      // 表 ends in the byte 0x5C, which is no separator.
      {"C:\\\x95\x5c.txt", "", "C:\\\x95\x5c.html"},
      {"C:\\docs\\memo.txt", "D:\\\x95\x5c", "D:\\\x95\x5c\\memo.html"},
      {"C:\\\x95\x5c\\memo.txt", "", "C:\\\x95\x5c\\memo.html"},
  };
  for (const DestinationCase& c : cases) {
    std::string page;
    ASSERT_TRUE(kestrova::PageDestination(c.source, c.folder, &page)) << c.source;
    EXPECT_EQ(page, c.page) << c.source << " in " << c.folder;
  }
}

}  // namespace
