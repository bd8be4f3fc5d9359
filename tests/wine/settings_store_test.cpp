// The settings store on real "settings.ini" files in a temporary current
// directory. LoadSettings gets a message-only window that records the
// close request, so no real window has to be created for each case.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings/settings_store_win32.h"
#include "wine_test_support.h"

namespace {

using kestrova::g_settings;
using kestrova::LoadSettings;
using kestrova::LoadStatus;
using kestrova::SaveSettings;
using kestrova::SaveStatus;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

int g_close_requests = 0;

LRESULT CALLBACK CountCloseRequests(HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++g_close_requests;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = CountCloseRequests;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "close_counter";
    RegisterClassA(&window_class);  // fails harmlessly when already there
    window_ = CreateWindowA("close_counter", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    g_close_requests = 0;
    g_settings = kestrova::Settings{};
    g_settings.SaveType = 77;  // neither a value read nor a default
    g_settings.Link = 77;
  }
  void TearDown() override { DestroyWindow(window_); }

  TemporaryCurrentDirectory directory_;
  HWND window_ = nullptr;
};

struct LoadCase {
  const char* file;  // nullptr: no file at all
  int save_type;
  int link;
  const char* save_folder;
};

TEST_F(SettingsStoreTest, ReadsNumbersByTheirFirstFourCharacters) {
  const LoadCase cases[] = {
      {nullptr, 0, 1, ""},
      {"[Kestrova]\r\n", 0, 1, ""},
      {"[Kestrova]\r\nSaveType=2\r\nLink=0\r\nSaveFolder=D:\\out\r\n", 2, 0, "D:\\out"},
      // Present but empty is not missing: no defaults.
      {"[Kestrova]\r\nSaveType=\r\nLink=\r\n", 0, 0, ""},
      {"[Kestrova]\r\nSaveType=00002\r\n", 0, 1, ""},
      {"[Kestrova]\r\nSaveType=+2\r\nLink=-5\r\n", 2, -5, ""},
      {"[Kestrova]\r\nSaveType=-1\r\nLink=+1\r\n", -1, 1, ""},
      {"[Kestrova]\r\nSaveType=2abc\r\nLink=abc\r\n", 2, 0, ""},
      {"[Kestrova]\r\nSaveType=-\r\nLink=1x2\r\n", 0, 1, ""},
      {"[Kestrova]\r\nLink=00001\r\n", 0, 0, ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    DeleteFileA("settings.ini");
    if (c.file) WriteFileBytes("settings.ini", c.file);
    EXPECT_EQ(LoadSettings(window_), LoadStatus::kLoaded);
    EXPECT_EQ(g_close_requests, 0);
    EXPECT_EQ(g_settings.SaveType, c.save_type);
    EXPECT_EQ(g_settings.Link, c.link);
    EXPECT_STREQ(g_settings.SaveFolder, c.save_folder);
  }
}

// Files no one wrote by hand, as they come: each loads by the same rules,
// and a value above the range still only ends the program.
TEST_F(SettingsStoreTest, LoadsBadFilesByTheSameRules) {
  const struct {
    std::string file;
    LoadStatus status;
    int save_type;
    int link;
  } cases[] = {
      {std::string("\x00\xff\x81\x40[\x1a=\r\n\x95\x5c\x00SaveType=2\x00\xfe", 17),
       LoadStatus::kLoaded, 0, 1},
      {"[Kestrova]\r\nSaveType=\x81\x40\r\nLink=\xff\xfe\r\n", LoadStatus::kLoaded, 0, 0},
      {"SaveType=2\r\nLink=0\r\n", LoadStatus::kLoaded, 0, 1},  // no section
      {"[kestrova]\r\nSaveType=2\r\n", LoadStatus::kLoaded, 2, 1},
      {"[Kestrova]\r\nSaveType=-99999\r\nLink=-99999\r\n", LoadStatus::kLoaded, -999, -999},
      {"[Kestrova]\r\nSaveType=99999999999\r\n", LoadStatus::kRefused, 9999, 1},
      {"[Kestrova]\r\nLink=99999999999\r\n", LoadStatus::kRefused, 77, 9999},
      {"[Kestrova]\r\nSaveType=  2  \r\nLink= \t+0\r\n", LoadStatus::kLoaded, 2, 0},
      {"[Kestrova]\r\nSaveType=+-2\r\nLink=- 1\r\n", LoadStatus::kLoaded, 0, 0},
      {"[Kestrova]\r\nSaveType=\"2\"\r\nLink=--1\r\n", LoadStatus::kLoaded, 2, 0},
      {"[Kestrova]\r\nSaveType = 2\r\nLink =0\r\n", LoadStatus::kLoaded, 2, 0},
      // A vertical tab before the number is white space: Wine's reader
      // drops it before an unquoted value, the number's rule inside quotes.
      {"[Kestrova]\r\nLink=\v2\r\n", LoadStatus::kRefused, 77, 2},
      {"[Kestrova]\r\nLink=\"\v2\"\r\n", LoadStatus::kRefused, 77, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFileBytes("settings.ini", c.file);
    g_settings.SaveType = 77;
    g_settings.Link = 77;
    g_close_requests = 0;
    EXPECT_EQ(LoadSettings(window_), c.status);
    EXPECT_EQ(g_close_requests, c.status == LoadStatus::kRefused ? 1 : 0);
    EXPECT_EQ(g_settings.SaveType, c.save_type);
    EXPECT_EQ(g_settings.Link, c.link);
    std::string stored;
    ASSERT_TRUE(ReadFileBytes("settings.ini", &stored));
    EXPECT_EQ(stored, c.file);
  }
}

// A settings.ini that is a folder reads as no file.
TEST_F(SettingsStoreTest, LoadsAFolderAsNoFile) {
  ASSERT_TRUE(CreateDirectoryA("settings.ini", nullptr));
  EXPECT_EQ(LoadSettings(window_), LoadStatus::kLoaded);
  EXPECT_EQ(g_close_requests, 0);
  EXPECT_EQ(g_settings.SaveType, 0);
  EXPECT_EQ(g_settings.Link, 1);
  EXPECT_STREQ(g_settings.SaveFolder, "");
}

TEST_F(SettingsStoreTest, CutsALongFolderTo299Bytes) {
  for (size_t size : {310, 10000}) {
    std::string folder = "C:\\" + std::string(size, 'f');
    SCOPED_TRACE(folder.size());
    WriteFileBytes("settings.ini",
                   "[Kestrova]\r\nSaveFolder=" + folder + "\r\nLink=0\r\n");
    ASSERT_EQ(LoadSettings(window_), LoadStatus::kLoaded);
    EXPECT_EQ(std::string(g_settings.SaveFolder), folder.substr(0, 299));
    EXPECT_EQ(g_settings.Link, 0);  // the line after it is read too
  }
}

TEST_F(SettingsStoreTest, OutOfRangeValueRequestsCloseAndKeepsTheFile) {
  const char* const files[] = {
      "[Kestrova]\r\nLink=2\r\nSaveFolder=D:\\keep\r\n",
      "[Kestrova]\r\nSaveType=3\r\nLink=1\r\nSaveFolder=D:\\keep\r\n",
      "[Kestrova]\r\nSaveType=12345\r\n",  // read as 1234
      "[Kestrova]\r\nSaveType=3\r\nLink=9\r\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    WriteFileBytes("settings.ini", file);
    g_close_requests = 0;
    EXPECT_EQ(LoadSettings(window_), LoadStatus::kRefused);
    EXPECT_EQ(g_close_requests, 1);
    // The close path saves; after a refused load nothing may be written.
    EXPECT_EQ(SaveSettings(), SaveStatus::kSkippedAfterRefusedLoad);
    std::string stored;
    ASSERT_TRUE(ReadFileBytes("settings.ini", &stored));
    EXPECT_EQ(stored, file);
  }
}

TEST_F(SettingsStoreTest, SavesAfterAnAcceptedLoadAgain) {
  WriteFileBytes("settings.ini", "[Kestrova]\r\nLink=2\r\n");
  ASSERT_EQ(LoadSettings(window_), LoadStatus::kRefused);
  WriteFileBytes("settings.ini", "[Kestrova]\r\nLink=0\r\n");
  ASSERT_EQ(LoadSettings(window_), LoadStatus::kLoaded);
  g_settings.SaveType = 2;
  lstrcpyA(g_settings.SaveFolder, "D:\\out");
  EXPECT_EQ(SaveSettings(), SaveStatus::kSaved);
  char value[16];
  GetPrivateProfileStringA("Kestrova", "SaveType", "", value, sizeof value, ".\\settings.ini");
  EXPECT_STREQ(value, "2");
  GetPrivateProfileStringA("Kestrova", "Link", "", value, sizeof value, ".\\settings.ini");
  EXPECT_STREQ(value, "0");
}

TEST_F(SettingsStoreTest, ReportsAFailedWrite) {
  // A folder named like the file: the file cannot be written.
  ASSERT_TRUE(CreateDirectoryA("settings.ini", nullptr));
  ASSERT_EQ(LoadSettings(window_), LoadStatus::kLoaded);
  EXPECT_EQ(SaveSettings(), SaveStatus::kWriteFailed);
}

}  // namespace
