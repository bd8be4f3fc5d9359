// Files named on the command line, on the real main window in this
// process: none change nothing, and several go through the checks of one
// drop (asked once, then converted in order, drops refused meanwhile).
// The real program started with arguments is driven in tests/gui.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/drop_handling_win32.h"
#include "settings/settings.h"
#include "wine_test_support.h"

namespace {

using kestrova::ConvertFilesAsOneDrop;
using kestrova::g_settings;
using kestrova_test::BoxAnswerer;
using kestrova_test::FileExists;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::TitleRecorder;
using Titles = std::vector<std::string>;

// One main window serves the suite: Wine takes a while to destroy one.
class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = kestrova_test::CreateTestMainWindow(); }
  static void TearDownTestSuite() {
    DestroyWindow(window_);
    kestrova_test::DispatchPendingMessages();
  }
  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    g_settings = kestrova::Settings{};
    g_settings.SaveType = kestrova::AskEachTime;
  }

  std::string In(const std::string& name) const { return directory_.path() + "\\" + name; }
  bool AcceptsDrops() const {
    return (GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  }

  static HWND window_;
  TemporaryCurrentDirectory directory_;
  BoxAnswerer answerer_;
};

HWND CommandLineTest::window_ = nullptr;

TEST_F(CommandLineTest, NoFilesChangeNothing) {
  TitleRecorder recorder(window_);
  ConvertFilesAsOneDrop(window_, {});
  EXPECT_TRUE(answerer_.seen().empty()) << "a drop with AskEachTime would ask";
  EXPECT_TRUE(recorder.titles().empty());
  EXPECT_EQ(g_settings.SaveType, kestrova::AskEachTime);
  EXPECT_TRUE(AcceptsDrops());
}

TEST_F(CommandLineTest, FilesAreCheckedOnceThenConvertedInOrderAsOneDrop) {
  kestrova_test::WriteFileBytes(In("first.txt"), "1\r\n");
  kestrova_test::WriteFileBytes(In("last.txt"), "3\r\n");
  answerer_.Plan({IDYES, IDOK});
  TitleRecorder recorder(window_);
  ConvertFilesAsOneDrop(window_, {In("first.txt"), In("missing.txt"), In("last.txt")});

  ASSERT_EQ(answerer_.seen().size(), 2u);
  EXPECT_EQ(answerer_.seen()[0].caption, kestrova_test::kWarningCaptionSjis);
  EXPECT_TRUE(answerer_.seen()[0].has_yes);
  EXPECT_EQ(answerer_.seen()[1].caption, kestrova_test::kErrorCaptionSjis);
  EXPECT_EQ(answerer_.seen()[1].owner_title, "Converting...");
  EXPECT_EQ(recorder.titles(), (Titles{"Converting...", "Finish!", "Kestrova for GUI",
                                       "Converting...", "Error!", "Kestrova for GUI",
                                       "Converting...", "Finish!", "Kestrova for GUI"}));
  for (bool accepting : recorder.accepting_drops()) EXPECT_FALSE(accepting);
  EXPECT_TRUE(AcceptsDrops());
  EXPECT_EQ(g_settings.SaveType, kestrova::SourceFolder);
  EXPECT_TRUE(FileExists(In("first.html")));
  EXPECT_TRUE(FileExists(In("last.html")));
}

}  // namespace
