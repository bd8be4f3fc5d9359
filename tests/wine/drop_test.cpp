// Drops onto the real main window: real WM_DROPFILES messages with drop
// handles in the DROPFILES layout, the window's real title changes, real
// message boxes answered by clicking their buttons, and the pages really
// written. One main window serves the whole suite.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "wine_test_support.h"

namespace {

using kestrova::g_settings;
using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::ReadFileBytes;
using kestrova_test::SeenBox;
using kestrova_test::WriteFileBytes;
using Titles = std::vector<std::string>;

// The program's texts, Shift_JIS.
constexpr char kCannotOpen[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8a\x4a"
    "\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// Expected when the settings name a fixed folder that does not exist. The drop then fails for that
// file, and the folder is not created.
constexpr char kCheckFolder[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xaa\x91\xb6"
    "\x8d\xdd\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x82\xa9\x8a\x6d\x94\x46\x82\xb5"
    "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// Expected when the page would land on its own source, including when the two names differ only in
// case.
constexpr char kSameFile[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x95\xcf\x8a\xb7\x8c\xb3\x82\xc6\x95\xcf\x8a\xb7"
    "\x90\xe6\x82\xaa\x93\xaf\x82\xb6\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5"
    "\x82\xb7\x81\x42";
// Expected when the page's path, or the dropped path itself, reaches MAX_PATH (260) bytes. The
// longest that fits is 259, since the terminating null takes the last byte.
constexpr char kPathTooLong[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x95\xcf\x8a\xb7\x90\xe6\x82\xcc\x83\x70\x83\x58"
    "\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81\x42";
constexpr char kBadSaveType[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x95\xdb\x91\xb6\x90\xe6\x90\xdd\x92\xe8\x82\xaa"
    "\x90\xb3\x82\xb5\x82\xad\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr char kReadFailed[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42";
constexpr char kWriteFailed[] =
    "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42\x0d\x0a\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8f\x91"
    "\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42";
// The question asked once per drop, before the first title change. The test answers it both ways,
// with IDNO and with IDYES.
constexpr char kAskEachTimeQuestion[] =
    "\x95\xdb\x91\xb6\x90\xe6\x90\xdd\x92\xe8\x82\xaa\x81\x75\x95\xcf\x8a\xb7"
    "\x8e\x9e\x82\xc9\x95\xdb\x91\xb6\x90\xe6\x82\xf0\x8e\x77\x92\xe8\x82\xb7"
    "\x82\xe9\x81\x76\x82\xc9\x82\xc8\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
    "\x81\x42\x0d\x0a\x82\xb1\x82\xcc\x82\xdc\x82\xdc\x82\xc5\x82\xcd\x88\xea"
    "\x82\xc2\x82\xb8\x82\xc2\x8e\x77\x92\xe8\x82\xb7\x82\xe9\x82\xb1\x82\xc6"
    "\x82\xc9\x82\xc8\x82\xe8\x96\xca\x93\x7c\x82\xc8\x82\xb1\x82\xc6\x82\xc9"
    "\x82\xc8\x82\xe8\x82\xdc\x82\xb7\x81\x42\x0d\x0a\x81\x75\x95\xcf\x8a\xb7"
    "\x8c\xb3\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xc9\x95\xdb\x91\xb6"
    "\x82\xb7\x82\xe9\x81\x76\x82\xc9\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb7"
    "\x82\xa9\x81\x48\x82\xa2\x82\xa2\x82\xa6\x82\xcc\x8f\xea\x8d\x87\x81\x41"
    "\x82\xb1\x82\xcc\x8d\xec\x8b\xc6\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc"
    "\x82\xb7\x81\x42";
// Shown under the warning caption but with the error icon, so a test of this box has to check the
// two separately.
constexpr char kNoFolderWarning[] =
    "\x95\xcf\x8a\xb7\x90\xe6\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81\x42\x0d\x0a\x90\xdd\x92\xe8\x83\x81"
    "\x83\x6a\x83\x85\x81\x5b\x82\xc5\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xa9"
    "\x82\xe7\x8d\xc4\x93\x78\x95\xcf\x8a\xb7\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2\x81\x42";
using kestrova_test::kHyou;  // 表: its second byte is a backslash

// The titles one file brings, in order. The last is the window's resting title, so the sequences
// of several files can simply be joined end to end.
const Titles kFinished = {"Converting...", "Finish!", "Kestrova for GUI"};
const Titles kFailed = {"Converting...", "Error!", "Kestrova for GUI"};

// Joins the sequence to itself, so Repeat(kFinished, 3) is nine titles, and zero times gives an
// empty list.
Titles Repeat(const Titles& sequence, int times) {
  Titles all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), sequence.begin(), sequence.end());
  return all;
}

// Adds the expectations shared by the tests below to the fixture that owns the window, the box
// answerer and the title recorder. Both helpers read what the last Drop left in the answerer and
// the recorder, so they belong after a drop, not before it.
class DropTest : public kestrova_test::DropFixture {
 protected:
  std::string Page(const std::string& path) const {
    std::string page;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A missing page is reported and the test goes on.
    EXPECT_TRUE(ReadFileBytes(path, &page)) << "no page " << path;
    return page;
  }

  // One box, owned by the main window while it showed "Converting...".
  void ExpectErrorBox(const char* text) {
    // Must stop here on a wrong count, since the next line reads the first element. It ends only
    // this helper: the calling test carries on.
    ASSERT_EQ(answerer_.seen().size(), 1u);
    const SeenBox& box = answerer_.seen()[0];
    EXPECT_EQ(box.caption, kestrova_test::kErrorCaptionSjis);
    EXPECT_EQ(box.text, text);
    // System icons loaded with a null instance are shared, so the same icon gives the same handle
    // and the handles can be compared.
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_ERROR));
    EXPECT_TRUE(box.has_ok);
    EXPECT_FALSE(box.has_yes || box.has_no);
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(box.owner_title, "Converting...");
  }

  // Drops one file whose conversion must fail with the given box, and
  // expects the failure titles.
  void ExpectDropFails(const std::string& path, const char* text) {
    // Both records are emptied first, so that a test may call this several times, and after other
    // drops, and still count exactly one box and three titles.
    answerer_.Clear();
    recorder_->Clear();
    Drop({path});
    ExpectErrorBox(text);
    EXPECT_EQ(titles(), kFailed);
  }

  const Titles& titles() const { return recorder_->titles(); }
};

// A source whose first read fails: /proc/self/mem cannot be read at its
// start.
constexpr char kUnreadable[] = "/proc/self/mem";

// Joins the two 32-bit halves of the file time into one number that can be compared. The high half
// is widened before the shift, because shifting a 32-bit value by 32 is undefined. For example,
// high 1 and low 5 give 4294967301.
ULONGLONG LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32 |
         data.ftLastWriteTime.dwLowDateTime;
}

// The names are dropped as c, a, b, which is neither ascending nor descending, so a program that
// sorted them either way would fail the time comparisons at the end.
TEST_F(DropTest, ConvertsSeveralFilesInTheShellsOrder) {
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    // Each source holds its own name between characters that HTML must escape: a.txt holds <a.txt
    // & "x">, which the page has to show as &lt;a.txt &amp; &quot;x&quot;&gt;.
    WriteFileBytes(In(name), std::string("<") + name + " & \"x\">\r\n");
  }
  Drop({In("c.txt"), In("a.txt"), In("b.txt")});

  EXPECT_EQ(titles(), Repeat(kFinished, 3));
  EXPECT_TRUE(answerer_.seen().empty());
  // No drops are accepted while the files are converted, and again after.
  for (bool accepting : recorder_->accepting_drops()) EXPECT_FALSE(accepting);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  std::string page = Page(In("a.html"));
  EXPECT_NE(page.find("<TITLE>a.txt</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("&lt;a.txt &amp; &quot;x&quot;&gt;\r\n"), std::string::npos);
  // Each "Finish!" lasts half a second, so the pages' times show the order.
  EXPECT_LT(LastWrite(In("c.html")), LastWrite(In("a.html")));
  EXPECT_LT(LastWrite(In("a.html")), LastWrite(In("b.html")));
}

// The program declares Shift_JIS whatever the source holds, and its
// titles are the name's bytes.
TEST_F(DropTest, AUtf8SourceStillGetsAShiftJisPage) {
  // The byte before the extension equals a backslash, so code that looked for the last separator
  // byte by byte would cut the name in the middle of a character.
  const std::string name = std::string(kHyou) + ".txt";
  const std::string source = "\xef\xbb\xbf\xe3\x83\xa1\xe3\x83\xa2\r\n";  // メモ in UTF-8
  WriteFileBytes(In(name), source);
  Drop({In(name)});
  EXPECT_EQ(titles(), kFinished);
  // The namespace must be written out: inside the test, the fixture's own Page, which reads a
  // file, hides the function that builds the expected page.
  EXPECT_EQ(Page(In(std::string(kHyou) + ".html")), kestrova_test::Page(name, source));
}

// "Finish!" and "Error!" stay up half a second, so that they can be read.
TEST_F(DropTest, StatusTitlesStayUpHalfASecond) {
  WriteFileBytes(In("a.txt"), "a");
  // The first file was never written, so a single drop gives one "Error!" and one "Finish!" to
  // time.
  Drop({In("missing.txt"), In("a.txt")});
  Titles expected = kFailed;
  expected.insert(expected.end(), kFinished.begin(), kFinished.end());
  // Stops on any other sequence, because the loop below indexes the recorded times up to position
  // 5.
  ASSERT_EQ(titles(), expected);
  const std::vector<DWORD>& times = recorder_->times();
  // The six titles are numbered from 0: "Error!" is 1 and "Finish!" is 4. Each lasts until the
  // title after it, at 2 and 5.
  for (size_t status : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(titles()[status]);
    DWORD shown = times[status + 1] - times[status];
    // The bounds are in milliseconds around the nominal 500: a little below for coarse timers, and
    // far above for a slow machine.
    EXPECT_GE(shown, 450u);
    EXPECT_LT(shown, 1500u);
  }
}

TEST_F(DropTest, LinksOnlyWhenLinkIsOne) {
  // The case of -1 shows that the setting is compared with 1, not merely tested for being nonzero.
  const struct { int link; bool anchored; } cases[] = {{1, true}, {0, false}, {-1, false}};
  WriteFileBytes(In("l.txt"), "see http://example.jp/a now\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    g_settings.Link = c.link;
    Drop({In("l.txt")});
    EXPECT_EQ(Page(In("l.html")).find("<A HREF=\"http://example.jp/a\">") != std::string::npos,
              c.anchored);
  }
  // The recorder is not cleared between the cases, so the three drops add up to nine titles.
  EXPECT_EQ(titles(), Repeat(kFinished, 3));
}

TEST_F(DropTest, NamesThePageAfterTheSourceInEitherFolder) {
  MakeFolder(In("out"));
  MakeFolder(In(kHyou));
  // With save_type 0 the page goes beside the source, and with 2 into save_folder. Only the last
  // extension is replaced, so notes.v2.txt gives notes.v2.html, while README, having none, gets
  // .html appended. A folder already ending in a backslash does not get a second one.
  const struct {
    int save_type;
    std::string save_folder, source, page, title;
  } cases[] = {
      {0, "", In("memo.txt"), In("memo.html"), "memo.txt"},
      {0, "", In("README"), In("README.html"), "README"},
      {0, "", In("notes.v2.txt"), In("notes.v2.html"), "notes.v2.txt"},
      {0, "", In(std::string(kHyou) + ".txt"), In(std::string(kHyou) + ".html"),
       std::string(kHyou) + ".txt"},
      {2, In("out"), In("memo.txt"), In("out\\memo.html"), "memo.txt"},
      {2, In("out") + "\\", In("README"), In("out\\README.html"), "README"},
      // A folder whose name ends in the byte 0x5C gets its own backslash.
      {2, In(kHyou), In("memo.txt"), In(std::string(kHyou) + "\\memo.html"), "memo.txt"},
  };
  WriteFileBytes(In("memo.html"), "an old page, overwritten");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    g_settings.SaveType = c.save_type;
    lstrcpyA(g_settings.SaveFolder, c.save_folder.c_str());
    WriteFileBytes(c.source, "text\r\n");
    recorder_->Clear();
    Drop({c.source});
    EXPECT_EQ(titles(), kFinished);
    std::string page = Page(c.page);
    // Position 0 means the page starts with the new header, so nothing of the old memo.html is
    // left in front of it.
    EXPECT_EQ(page.find("<HTML>\r\n"), 0u);
    EXPECT_NE(page.find("<TITLE>" + c.title + "</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("\r\ntext\r\n"), std::string::npos);
  }
  // The answerer is not cleared in the loop, so this covers all the cases at once.
  EXPECT_TRUE(answerer_.seen().empty());
}

TEST_F(DropTest, AskEachTimeAsksOnceAndNoConvertsNothing) {
  WriteFileBytes(In("a.txt"), "a");
  WriteFileBytes(In("b.txt"), "b");
  g_settings.SaveType = kestrova::AskEachTime;
  // The answer has to be planned before the drop, since the box is shown and answered while Drop
  // runs.
  answerer_.Plan({IDNO});
  Drop({In("a.txt"), In("b.txt")});
  ASSERT_EQ(answerer_.seen().size(), 1u);
  const SeenBox& box = answerer_.seen()[0];
  EXPECT_EQ(box.caption, kestrova_test::kWarningCaptionSjis);
  EXPECT_EQ(box.text, kAskEachTimeQuestion);
  EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_QUESTION));
  EXPECT_TRUE(box.has_yes && box.has_no);
  EXPECT_EQ(box.owner, window_);
  // No title at all, not even "Converting...": the question comes before any file is started, and
  // No ends the drop there.
  EXPECT_TRUE(titles().empty());
  EXPECT_FALSE(FileExists(In("a.html")));
  EXPECT_EQ(g_settings.SaveType, kestrova::AskEachTime);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Forgets the first box, so that the count of 1 below proves that two files bring one question,
  // not one each.
  answerer_.Clear();
  answerer_.Plan({IDYES});
  Drop({In("a.txt"), In("b.txt")});
  EXPECT_EQ(answerer_.seen().size(), 1u);
  EXPECT_EQ(titles(), Repeat(kFinished, 2));
  EXPECT_TRUE(FileExists(In("a.html")));
  EXPECT_TRUE(FileExists(In("b.html")));
  // Yes changes the setting itself and not just this drop, whereas No left it at AskEachTime
  // above.
  EXPECT_EQ(g_settings.SaveType, kestrova::SourceFolder);
}

TEST_F(DropTest, FixedFolderWithoutAFolderIsRefused) {
  WriteFileBytes(In("a.txt"), "a");
  g_settings.SaveType = kestrova::FixedFolder;
  Drop({In("a.txt")});
  ASSERT_EQ(answerer_.seen().size(), 1u);
  const SeenBox& box = answerer_.seen()[0];
  EXPECT_EQ(box.caption, kestrova_test::kWarningCaptionSjis);
  EXPECT_EQ(box.text, kNoFolderWarning);
  EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_ERROR));
  EXPECT_TRUE(box.has_ok);
  EXPECT_EQ(box.owner, window_);
  // Like the refused question, this stops the whole drop before its first title. Faults of a
  // single file instead show "Converting..." and then "Error!".
  EXPECT_TRUE(titles().empty());
  EXPECT_FALSE(FileExists(In("a.html")));
  EXPECT_EQ(g_settings.SaveType, kestrova::FixedFolder);
}

TEST_F(DropTest, AFolderAndAMissingFileDoNotStopTheOthers) {
  MakeFolder(In("folder"));
  WriteFileBytes(In("good.txt"), "good");
  // A folder cannot be opened as a source file, so it gets the same box as the missing name. The
  // good file comes last to prove that both failures were passed over.
  Drop({In("folder"), In("missing.txt"), In("good.txt")});
  ASSERT_EQ(answerer_.seen().size(), 2u);
  for (const SeenBox& box : answerer_.seen()) {
    EXPECT_EQ(box.caption, kestrova_test::kErrorCaptionSjis);
    EXPECT_EQ(box.text, kCannotOpen);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_ERROR));
    EXPECT_EQ(box.owner_title, "Converting...");  // "Error!" only afterwards
  }
  Titles expected = Repeat(kFailed, 2);
  expected.insert(expected.end(), kFinished.begin(), kFinished.end());
  EXPECT_EQ(titles(), expected);
  EXPECT_FALSE(FileExists(In("folder.html")));
  EXPECT_FALSE(FileExists(In("missing.html")));
  EXPECT_TRUE(FileExists(In("good.html")));
}

TEST_F(DropTest, AMissingFixedFolderIsReportedAndNothingIsCreated) {
  WriteFileBytes(In("a.txt"), "a");
  g_settings.SaveType = kestrova::FixedFolder;
  lstrcpyA(g_settings.SaveFolder, In("gone").c_str());
  ExpectDropFails(In("a.txt"), kCheckFolder);
  // The missing folder must not be made as a side effect of trying to save into it.
  EXPECT_FALSE(FileExists(In("gone")));
  // The source was closed again: it can be removed.
  EXPECT_TRUE(DeleteFileA(In("a.txt").c_str()));
}

// The destination never overwrites its source, whatever its name says.
TEST_F(DropTest, TheSourceIsNeverItsOwnDestination) {
  WriteFileBytes(In("memo.html"), "source one");
  WriteFileBytes(In("PAGE.HTML"), "source two");
  // Each source already ends in .html, so its page's name comes out as its own. The last two cases
  // reach the same file through the fixed folder, with and without a trailing backslash.
  const struct { int save_type; std::string save_folder, source; } cases[] = {
      {0, "", In("memo.html")},
      {0, "", In("PAGE.HTML")},  // PAGE.html names the same file
      {2, folder_, In("memo.html")},
      {2, folder_ + "\\", In("memo.html")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " into " + c.save_folder);
    g_settings.SaveType = c.save_type;
    lstrcpyA(g_settings.SaveFolder, c.save_folder.c_str());
    ExpectDropFails(c.source, kSameFile);
  }
  EXPECT_EQ(Page(In("memo.html")), "source one");
  EXPECT_EQ(Page(In("PAGE.HTML")), "source two");
}

// The page would be the source: a read-only one, and one that another
// program holds open for reading without sharing writes. Neither may be
// opened for writing, and both are the same file.
TEST_F(DropTest, ASourceThatMayNotBeWrittenIsStillItsOwnDestination) {
  WriteFileBytes(In("readonly.html"), "read-only source");
  // Set only after the content is written, because a read-only file could not be opened for
  // writing.
  SetFileAttributesA(In("readonly.html").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(In("held.html"), "held source");
  // Sharing only reading lets the program read the source but refuses it any handle for writing.
  // The sameness must therefore be found without opening the page for writing, or another box
  // would appear.
  HANDLE held = CreateFileA(In("held.html").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectDropFails(In("readonly.html"), kSameFile);
  ExpectDropFails(In("held.html"), kSameFile);
  // The handle has to stay open across the drop of held.html, as it is what makes that file
  // unwritable.
  CloseHandle(held);
  EXPECT_EQ(Page(In("readonly.html")), "read-only source");
  EXPECT_EQ(Page(In("held.html")), "held source");
}

// A failure keeps the old page as it was and leaves no temporary file.
TEST_F(DropTest, AFailureLeavesTheOldPageAsItWas) {
  // The source sits in a subfolder while pages go to the parent, so its page has the name of the
  // old page there without the two being the same file.
  MakeFolder(In("failing"));
  kestrova_test::SymbolicLink source(kUnreadable, In("failing\\unreadable.txt"));
  g_settings.SaveType = kestrova::FixedFolder;
  lstrcpyA(g_settings.SaveFolder, folder_.c_str());
  WriteFileBytes(In("unreadable.html"), "the old page");
  ExpectDropFails(In("failing\\unreadable.txt"), kReadFailed);
  EXPECT_EQ(Page(In("unreadable.html")), "the old page");
  // The listing would also show a leftover temporary file, which the check of the old page's bytes
  // could not.
  EXPECT_EQ(kestrova_test::FolderNames(folder_),
            (std::vector<std::string>{"failing", "unreadable.html"}));
}

// link.html, a symbolic link to real\page.html: the new page replaces the
// link's target, and the link stays.
TEST_F(DropTest, ThroughASymbolicLinkThePageReplacesTheTarget) {
  MakeFolder(In("real"));
  WriteFileBytes(In("real\\page.html"), "the old page");
  // The target is relative to the link's own folder, and is written with a forward slash because
  // the host's file system resolves it, not Windows.
  kestrova_test::SymbolicLink link("real/page.html", In("link.html"));
  WriteFileBytes(In("link.txt"), "new");
  Drop({In("link.txt")});
  EXPECT_EQ(titles(), kFinished);
  // Reading the target by its real name is what proves the case: had the link been replaced by a
  // plain file, the old page would still be here.
  std::string page = Page(In("real\\page.html"));
  EXPECT_NE(page.find("<TITLE>link.txt</TITLE>"), std::string::npos);
  EXPECT_EQ(Page(In("link.html")), page);
  EXPECT_EQ(kestrova_test::FolderNames(In("real")), std::vector<std::string>{"page.html"});
  EXPECT_EQ(kestrova_test::FolderNames(folder_),
            (std::vector<std::string>{"link.html", "link.txt", "real"}));
}

TEST_F(DropTest, ADestinationBeyondMaxPathIsRefused) {
  // A folder path of 250 bytes; ".t" becoming ".html" adds three.
  std::string deep = In(std::string(250 - folder_.size() - 1, 'd'));
  MakeFolder(deep);
  WriteFileBytes(deep + "\\nnn.t", "fits");  // its page: 259 bytes, the most
  Drop({deep + "\\nnn.t"});
  EXPECT_EQ(titles(), kFinished);
  EXPECT_TRUE(FileExists(deep + "\\nnn.html"));

  // Neither the source nnnn.t nor the fixed folder exists, yet the box is the one about length, so
  // the length is checked before either is reported missing. In the second case 3 + 252 bytes of
  // folder and 10 of \memo.html make 265.
  const struct { int save_type; std::string save_folder, source; } cases[] = {
      {0, "", deep + "\\nnnn.t"},  // its page would be 260 bytes
      {2, "C:\\" + std::string(252, 'f'), In("memo.txt")},
  };
  WriteFileBytes(In("memo.txt"), "m");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    g_settings.SaveType = c.save_type;
    lstrcpyA(g_settings.SaveFolder, c.save_folder.c_str());
    ExpectDropFails(c.source, kPathTooLong);
  }
}

// A dropped path of MAX_PATH bytes cannot be opened by name; it is
// reported, and the rest of the drop is converted.
TEST_F(DropTest, ADroppedPathOfMaxPathBytesIsRefusedAndTheRestConverted) {
  // With a folder_ of 40 bytes, for example, 219 x's follow the backslash: 40 + 1 + 219 = 260.
  std::string too_long = In(std::string(MAX_PATH - folder_.size() - 1, 'x'));
  ASSERT_EQ(too_long.size(), size_t{MAX_PATH});
  WriteFileBytes(In("good.txt"), "good");
  Drop({too_long, In("good.txt")});
  // ExpectDropFails would not do here: it drops a single file and expects only the failure titles,
  // while this drop also finishes a second file.
  ExpectErrorBox(kPathTooLong);
  Titles expected = kFailed;
  expected.insert(expected.end(), kFinished.begin(), kFinished.end());
  EXPECT_EQ(titles(), expected);
  EXPECT_TRUE(FileExists(In("good.html")));
}

TEST_F(DropTest, ANegativeSaveTypeConvertsNothing) {
  WriteFileBytes(In("a.txt"), "a");
  g_settings.SaveType = -1;  // the file may hold it; the store accepts it
  // A bad save type is reported for the file, between "Converting..." and "Error!", and not before
  // the drop as a missing folder setting is.
  ExpectDropFails(In("a.txt"), kBadSaveType);
  EXPECT_FALSE(FileExists(In("a.html")));
}

TEST_F(DropTest, AReadFailureRemovesThePage) {
  kestrova_test::SymbolicLink source(kUnreadable, In("unreadable.txt"));
  ExpectDropFails(In("unreadable.txt"), kReadFailed);
  // Here there was no old page, so only the link to the source may remain: neither a partial page
  // nor a temporary file.
  EXPECT_EQ(kestrova_test::FolderNames(folder_), std::vector<std::string>{"unreadable.txt"});
}

// full.html, a link to /dev/full, takes no bytes.
TEST_F(DropTest, AWriteFailureIsNoFinish) {
  // The device can be opened, but every write to it fails as on a full disk, so the failure comes
  // only once the page's bytes are written.
  kestrova_test::SymbolicLink full("/dev/full", In("full.html"));
  WriteFileBytes(In("full.txt"), "more than nothing\r\n");
  ExpectDropFails(In("full.txt"), kWriteFailed);
  // The link to the device is still there.
  EXPECT_EQ(kestrova_test::FolderNames(folder_),
            (std::vector<std::string>{"full.html", "full.txt"}));
}

}  // namespace
