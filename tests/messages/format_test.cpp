// A message's values filled in, as the translations may place them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "messages/messages.h"

namespace kestrova {
namespace {

TEST(Format, FillsEachDirectiveWithItsValue) {
  const struct {
    const char* message;
    std::initializer_list<std::string_view> values;
    const char* text;
  } cases[] = {
      {"cannot open: %s", {"No such file"}, "cannot open: No such file"},
      {"%s of %s (%s%%)", {"1.0 KiB", "2.0 KiB", "50"}, "1.0 KiB of 2.0 KiB (50%)"},
      {"no values", {}, "no values"},
      // A translation that puts the values in another order.
      {"%2$s \xe4\xb8\xad %1$s", {"a", "b"}, "b \xe4\xb8\xad a"},
      {"%2$s then %s", {"a", "b", "c"}, "b then c"},
      // A value is put in as it is, its own % included.
      {"%s and %s", {"%s", "x"}, "%s and x"},
      // Shift_JIS around a directive: 表 ends in the byte of '\'.
      {"\x95\x5c%s\x95\x5c", {"x"}, "\x95\x5cx\x95\x5c"},
      // What is no directive, or lacks its value, stays as it stands.
      {"100%", {}, "100%"},
      {"%d and %", {"x"}, "%d and %"},
      {"%s and %s", {"a"}, "a and %s"},
      {"%3$s", {"a"}, "%3$s"},
      {"%0$s %1s", {"a"}, "%0$s %1s"},
      {"%99999999999999999999$s", {"a"}, "%99999999999999999999$s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.message, c.values), c.text) << c.message;
}

}  // namespace
}  // namespace kestrova
