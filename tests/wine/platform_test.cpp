// What the converter asks of Windows, called directly.
#include <windows.h>

#include <gtest/gtest.h>

#include "cli/platform.h"

namespace {

// Another program's handle keeps a page from being replaced by its share
// modes or by a locked range; a page that is denied or gone is no one's.
TEST(IsFileInUse, SharingAndLockViolationsOnly) {
  const struct {
    DWORD error;
    bool in_use;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, true}, {ERROR_LOCK_VIOLATION, true},
      {ERROR_ACCESS_DENIED, false},    {ERROR_FILE_NOT_FOUND, false},
      {ERROR_PATH_NOT_FOUND, false},   {0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kestrova::IsFileInUse(static_cast<int>(c.error)), c.in_use) << c.error;
  }
}

}  // namespace
