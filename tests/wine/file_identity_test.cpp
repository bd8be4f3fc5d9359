// What makes a file itself, read by the engine's Windows calls.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/file_identity.h"
#include "wine_test_support.h"

namespace {

using kestrova::FileIdentity;
using kestrova::ReadFileIdentity;

// Another program may hold a file open sharing nothing, for reading or
// writing (an editor, a backup): its identity, read through a handle that
// asks for no data, still answers, and is the file's own. Without it a page
// written earlier in a run would not be known again.
TEST(ReadFileIdentity, AnswersForAFileHeldOpenSharingNothing) {
  kestrova_test::TemporaryCurrentDirectory directory;
  kestrova_test::WriteFileBytes("held.html", "page");
  kestrova_test::WriteFileBytes("other.html", "page");
  FileIdentity before, other;
  ASSERT_TRUE(ReadFileIdentity("held.html", &before));
  ASSERT_TRUE(ReadFileIdentity("other.html", &other));
  EXPECT_NE(before, other);
  for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE},
                       DWORD{GENERIC_READ | GENERIC_WRITE | DELETE}}) {
    SCOPED_TRACE(access);
    HANDLE held = CreateFileA("held.html", access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FileIdentity now;
    EXPECT_TRUE(ReadFileIdentity("held.html", &now));
    EXPECT_EQ(now, before);
    CloseHandle(held);
  }
  FileIdentity none;
  EXPECT_FALSE(ReadFileIdentity("missing.html", &none));
}

}  // namespace
