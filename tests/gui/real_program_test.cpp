// The real kestrova-gui.exe as its user meets it, driven from outside its
// process in a temporary current directory: files dropped from another X
// client, message boxes answered by clicking their buttons, the settings
// dialog opened with a click on its button, the window closed with the
// close request and with Alt+F4, and files named on its command line.
// Checked: the titles the window really takes, the boxes it shows, and
// the pages and settings file it really writes.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "real_program.h"
#include "wine_test_support.h"

namespace {

using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::Page;
using kestrova_test::RealProgram;
using kestrova_test::ShownBox;
using Titles = std::vector<std::string>;

// This file is compiled with the Shift_JIS execution character set.
constexpr char kCannotOpen[] = "エラーが発生しました。\r\nファイルが開けません。";
constexpr char kAskEachTime[] =
    "保存先設定が「変換時に保存先を指定する」になっています。\r\n"
    "このままでは一つずつ指定することになり面倒なことになります。\r\n"
    "「変換元のフォルダに保存する」に変更しますか？"
    "いいえの場合、この作業を中止します。";
constexpr char kSettingsCaption[] = "設定";

const Titles kFinished = {"Converting...", "Finish!", "Kestrova for GUI"};
const Titles kFailed = {"Converting...", "Error!", "Kestrova for GUI"};

Titles Sequence(std::initializer_list<Titles> parts) {
  Titles all;
  for (const Titles& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A source with an address and markup, and its page's body with links on
// and off.
constexpr char kLinkSource[] = "see http://x <b>\r\n";
constexpr char kLinkedBody[] = "see http://x<A HREF=\"http://x\">http://x</A> &lt;b&gt;\r\n";
constexpr char kUnlinkedBody[] = "see http://x &lt;b&gt;\r\n";
// Japanese text; the second byte of 表 is a backslash.
constexpr char kJapaneseSource[] = "日本語 & 表\r\n";
constexpr char kJapaneseBody[] = "日本語 &amp; 表\r\n";

class RealProgramTest : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return directory_.path() + "\\" + name; }

  std::string Source(const std::string& name, const std::string& text) {
    kestrova_test::WriteFileBytes(In(name), text);
    return In(name);
  }

  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(kestrova_test::ReadFileBytes(path, &bytes)) << "no file " << path;
    return bytes;
  }

  void ExpectOneBox(const std::vector<ShownBox>& boxes, const char* caption,
                    const char* text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_TRUE(boxes[0].owned_by_main_window);
  }

  kestrova_test::TemporaryCurrentDirectory directory_;
};

TEST_F(RealProgramTest, ConvertsDropsAsTheSettingsDialogSetsAndSavesOnTheCloseRequest) {
  const std::string a = Source("a.txt", kLinkSource);
  const std::string japanese = Source("日本語.txt", kJapaneseSource);
  const std::string readme = Source("README", "plain\r\n");
  RealProgram program;
  ASSERT_NE(program.window(), nullptr);

  // Three files at once: three pages next to them, in the order dropped.
  EXPECT_TRUE(program.Drop({a, japanese, readme}, {}, 9).empty());
  EXPECT_EQ(program.TakeTitles(), Sequence({kFinished, kFinished, kFinished}));
  EXPECT_EQ(Read(In("a.html")), Page("a.txt", kLinkedBody));
  EXPECT_EQ(Read(In("日本語.html")), Page("日本語.txt", kJapaneseBody));
  EXPECT_EQ(Read(In("README.html")), Page("README", "plain\r\n"));

  // A folder among files: its box, and the files on either side converted.
  const std::string before = Source("before.txt", kLinkSource);
  const std::string after = Source("after.txt", kLinkSource);
  MakeFolder(In("folder"));
  ExpectOneBox(program.Drop({before, In("folder"), after}, {IDOK}, 9), "エラー",
               kCannotOpen);
  EXPECT_EQ(program.TakeTitles(), Sequence({kFinished, kFailed, kFinished}));
  EXPECT_EQ(Read(In("before.html")), Page("before.txt", kLinkedBody));
  EXPECT_EQ(Read(In("after.html")), Page("after.txt", kLinkedBody));
  EXPECT_FALSE(FileExists(In("folder.html")));

  // The settings dialog: a destination asked for at each conversion, and
  // links off, kept with OK.
  program.Click(FindWindowExA(program.window(), nullptr, "BUTTON", nullptr));
  HWND dialog = program.WaitForDialog(kSettingsCaption);
  ASSERT_NE(dialog, nullptr) << "the settings button opened no dialog";
  program.Click(GetDlgItem(dialog, 201));
  program.Click(GetDlgItem(dialog, 204));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 201), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 204), BST_UNCHECKED);
  program.Click(GetDlgItem(dialog, IDOK));
  EXPECT_TRUE(program.WaitUntilGone(dialog));

  // Asked at each drop: No converts nothing, Yes converts next to the
  // source from then on.
  const std::string asked = Source("asked.txt", kLinkSource);
  ExpectOneBox(program.Drop({asked}, {IDNO}, 0), "警告", kAskEachTime);
  EXPECT_EQ(program.TakeTitles(), Titles{});
  EXPECT_FALSE(FileExists(In("asked.html")));
  ExpectOneBox(program.Drop({asked}, {IDYES}, 3), "警告", kAskEachTime);
  EXPECT_EQ(program.TakeTitles(), kFinished);
  EXPECT_EQ(Read(In("asked.html")), Page("asked.txt", kUnlinkedBody));

  program.RequestClose();
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_EQ(Read(In("settings.ini")), "[Kestrova]\r\nSaveType=0\r\nLink=0\r\nSaveFolder=\r\n");
}

TEST_F(RealProgramTest, SavesIntoAFixedFolderWithAJapaneseNameAndSavesOnAltF4) {
  const std::string folder = In("出力先");
  MakeFolder(folder);
  const std::string hyou = Source("表.txt", kJapaneseSource);
  const std::string plain = Source("plain.txt", kLinkSource);
  // Without Link: the closing window adds it.
  const std::string stored = "[Kestrova]\r\nSaveType=2\r\nSaveFolder=" + folder + "\r\n";
  kestrova_test::WriteFileBytes(In("settings.ini"), stored);
  RealProgram program;
  ASSERT_NE(program.window(), nullptr);

  EXPECT_TRUE(program.Drop({hyou, plain}, {}, 6).empty());
  EXPECT_EQ(program.TakeTitles(), Sequence({kFinished, kFinished}));
  EXPECT_EQ(Read(folder + "\\表.html"), Page("表.txt", kJapaneseBody));
  EXPECT_EQ(Read(folder + "\\plain.html"), Page("plain.txt", kLinkedBody));
  EXPECT_FALSE(FileExists(In("表.html")));
  EXPECT_FALSE(FileExists(In("plain.html")));

  program.PressAltF4();
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_EQ(Read(In("settings.ini")), stored + "Link=1\r\n");
}

TEST_F(RealProgramTest, ConvertsTheFilesItIsStartedWithAsOneDropAndStaysOpen) {
  const std::string first = Source("first.txt", kLinkSource);
  const std::string japanese = Source("日本語.txt", kJapaneseSource);
  MakeFolder(In("folder"));
  RealProgram program({first, In("folder"), japanese});
  ASSERT_NE(program.window(), nullptr);

  ExpectOneBox(program.AwaitConversions({IDOK}, 9), "エラー", kCannotOpen);
  EXPECT_EQ(program.TakeTitles(), Sequence({kFinished, kFailed, kFinished}));
  EXPECT_EQ(Read(In("first.html")), Page("first.txt", kLinkedBody));
  EXPECT_EQ(Read(In("日本語.html")), Page("日本語.txt", kJapaneseBody));
  EXPECT_FALSE(FileExists(In("folder.html")));

  // Still open, and taking drops.
  const std::string later = Source("later.txt", kLinkSource);
  EXPECT_TRUE(program.Drop({later}, {}, 3).empty());
  EXPECT_EQ(program.TakeTitles(), kFinished);
  EXPECT_EQ(Read(In("later.html")), Page("later.txt", kLinkedBody));

  program.RequestClose();
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
