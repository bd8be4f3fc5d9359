#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/paths.h"
#include "tests/engine/page_destination_cases.h"

namespace kestrova {
namespace {

// The shared cases, and what only POSIX paths have.
TEST(PageDestination, RenamesTheLastComponentsExtension) {
  std::vector<DestinationCase> cases(std::begin(kDestinationCases), std::end(kDestinationCases));
  cases.push_back({"/docs/memo.txt", "/out//", "/out/memo.html"});
  for (const DestinationCase& c : cases) {
    std::string page;
    ASSERT_TRUE(PageDestination(c.source, c.folder, &page)) << c.source;
    EXPECT_EQ(page, c.page) << c.source << " in " << c.folder;
  }
}

TEST(FileNameOf, IsTheLastComponent) {
  EXPECT_EQ(FileNameOf("/docs/memo.txt"), "memo.txt");
  EXPECT_EQ(FileNameOf("memo.txt"), "memo.txt");
  EXPECT_EQ(FileNameOf("a/b/"), "");
}

TEST(TitleMarkup, EscapesAndSpellsOutUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&b.txt", "a&amp;b.txt"},
      {"<script>.txt", "&lt;script&gt;.txt"},
      {"\"q\".txt", "&quot;q&quot;.txt"},
      {"\xe3\x83\xa1\xe3\x83\xa2.txt", "&#x30E1;&#x30E2;.txt"},  // メモ
      {"\xf0\x9f\x98\x80", "&#x1F600;"},
      {"\xc2\x80", "&#x80;"},  // the first character beyond ASCII
      // Not UTF-8 (here Shift_JIS): the bytes pass as they are.
      {"\x83\x81\x83\x82.txt", "\x83\x81\x83\x82.txt"},
      {"\xc0\xaf&", "\xc0\xaf&amp;"},  // overlong form
      {"\xed\xa0\x80", "\xed\xa0\x80"},  // surrogate
      {"\xe0\x80\xaf", "\xe0\x80\xaf"},  // overlong form of three bytes
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", "\xf5\x80\x80\x80"},  // a lead byte beyond U+10FFFF
      {"\xe3\x83", "\xe3\x83"},  // cut short
  };
  for (const auto& [title, markup] : cases) {
    for (const char* charset : {"Shift_JIS", "UTF-8"}) {
      EXPECT_EQ(TitleMarkup(title, charset), markup) << title << " " << charset;
    }
  }
}

}  // namespace
}  // namespace kestrova
