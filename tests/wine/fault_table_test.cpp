// Faults a drop can meet, and sources of every size, on the real main
// window: real WM_DROPFILES drop handles, the real titles and message boxes,
// the pages really written. Each test says what the user sees, what is on
// disk afterwards, that the rest of the drop is still converted, and that
// no source changed. Faults share drops: every message box costs Wine
// about two seconds to close.
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/engine/reference_page.h"
#include "wine_test_support.h"

namespace {

using kestrova::g_settings;
using kestrova_test::Contents;
using kestrova_test::FileExists;
using kestrova_test::FolderNames;
using kestrova_test::MakeFolder;
using kestrova_test::ReadFileBytes;
using kestrova_test::SeenBox;
using kestrova_test::WriteFileBytes;
using Names = std::vector<std::string>;
using Titles = std::vector<std::string>;

// The program's texts; this file is compiled to Shift_JIS.
constexpr char kCannotOpen[] = "エラーが発生しました。\r\nファイルが開けません。";
constexpr char kCheckFolder[] =
    "エラーが発生しました。\r\nフォルダが存在しているか確認してください。";
constexpr char kPathTooLong[] = "エラーが発生しました。\r\n変換先のパスが長すぎます。";

const Titles kFinished = {"Converting...", "Finish!", "Kestrova for GUI"};
const Titles kFailed = {"Converting...", "Error!", "Kestrova for GUI"};

// What one dropped file must give: no box and "Finish!", or this box and
// "Error!".
struct Outcome {
  const char* box;  // nullptr: converted
};
constexpr Outcome kConverted = {nullptr};

// Bytes a file must hold, as pieces repeated, so that files of hundreds of
// megabytes can be written and compared without holding them whole.
struct Piece {
  std::string bytes;
  size_t repeat = 1;
};
using Pieces = std::vector<Piece>;

constexpr size_t kBlock = 1 << 20;

// Calls each() with the bytes of the pieces in blocks of about kBlock.
template <typename Each>
void ForEachBlock(const Pieces& pieces, Each each) {
  std::string block;
  for (const Piece& piece : pieces) {
    for (size_t i = 0; i < piece.repeat; ++i) {
      block += piece.bytes;
      if (block.size() >= kBlock) {
        each(block);
        block.clear();
      }
    }
  }
  each(block);
}

void WritePieces(const std::string& path, const Pieces& pieces) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
  bool written = true;
  ForEachBlock(pieces, [&](const std::string& block) {
    DWORD put = 0;
    written = written && WriteFile(file, block.data(), static_cast<DWORD>(block.size()),
                                   &put, nullptr) && put == block.size();
  });
  CloseHandle(file);
  ASSERT_TRUE(written) << "cannot write " << path;
}

// Whether the file holds exactly the bytes of the pieces, read block by block.
testing::AssertionResult HoldsPieces(const std::string& path, const Pieces& pieces) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return testing::AssertionFailure() << "no file " << path;
  std::string read;
  unsigned long long offset = 0;
  bool same = true;
  ForEachBlock(pieces, [&](const std::string& expected) {
    if (!same) return;
    read.resize(expected.size());
    DWORD got = 0;
    same = ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) &&
           got == read.size() && read == expected;
    if (same) offset += got;
  });
  char extra;
  DWORD got = 0;
  bool longer = ReadFile(file, &extra, 1, &got, nullptr) && got > 0;
  CloseHandle(file);
  if (!same) return testing::AssertionFailure() << path << " differs in the block at " << offset;
  if (longer) return testing::AssertionFailure() << path << " is longer than expected";
  return testing::AssertionSuccess();
}

// Runs actions in the window's own thread, each when the window first takes
// its title from then on: the disk changed between two files of one drop.
class OnTitles {
 public:
  OnTitles(HWND window, std::vector<std::pair<std::string, void (*)()>> actions)
      : window_(window) {
    actions_ = std::move(actions);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
  ~OnTitles() {
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  OnTitles(const OnTitles&) = delete;
  OnTitles& operator=(const OnTitles&) = delete;

  static bool AllRan() { return actions_.empty(); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT && !actions_.empty() &&
        actions_.front().first == reinterpret_cast<const char*>(lParam)) {
      void (*action)() = actions_.front().second;
      actions_.erase(actions_.begin());
      action();
    }
    return CallWindowProcA(previous_, window, message, wParam, lParam);
  }

  HWND window_;
  static inline WNDPROC previous_ = nullptr;
  static inline std::vector<std::pair<std::string, void (*)()>> actions_;
};

class FaultTableTest : public kestrova_test::DropFixture {
 protected:
  void TearDown() override {
    DropFixture::TearDown();
    for (const auto& [path, pieces] : sources_) EXPECT_TRUE(HoldsPieces(path, pieces));
  }

  // Writes a source and remembers its bytes, to compare when the test ends.
  void WriteSource(const std::string& path, const Pieces& pieces) {
    WritePieces(path, pieces);
    sources_[path] = pieces;
  }
  void WriteSource(const std::string& path, const std::string& bytes) {
    WriteSource(path, Pieces{{bytes}});
  }

  // Drops the files as the shell does, and expects one outcome per file, in
  // the drop's order.
  void ExpectDrop(const Names& paths, const std::vector<Outcome>& outcomes) {
    Drop(paths);

    Titles titles;
    std::vector<const char*> boxes;
    for (const Outcome& outcome : outcomes) {
      const Titles& sequence = outcome.box ? kFailed : kFinished;
      titles.insert(titles.end(), sequence.begin(), sequence.end());
      if (outcome.box) boxes.push_back(outcome.box);
    }
    EXPECT_EQ(recorder_->titles(), titles);
    ASSERT_EQ(answerer_.seen().size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      const SeenBox& box = answerer_.seen()[i];
      EXPECT_EQ(box.caption, kestrova_test::kErrorCaptionSjis);
      EXPECT_EQ(box.text, boxes[i]) << "box " << i;
      EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_ERROR));
      EXPECT_EQ(box.owner, window_);
      EXPECT_EQ(box.owner_title, "Converting...");
    }
  }

  std::map<std::string, Pieces> sources_;
};

std::string Page(const std::string& title, const std::string& source) {
  return kestrova::ReferenceHeader(title) + kestrova::ReferenceBody(source, true) +
         kestrova::kReferenceFooter;
}

// A file another program holds open for reading and shares with no one.
HANDLE HoldUnshared(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(FaultTableTest, FaultsDuringADropStopOnlyTheirFile) {
  // A source and an old page another program holds open without sharing.
  WriteSource(In("held.txt"), "held source");
  WriteSource(In("kept.txt"), "new text");
  WriteFileBytes(In("kept.html"), "the old page");
  // A page with the read-only attribute, refused as such.
  WriteSource(In("ro.txt"), "new text");
  WriteFileBytes(In("ro.html"), "the read-only page");
  ASSERT_TRUE(SetFileAttributesA(In("ro.html").c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held_source = HoldUnshared(In("held.txt"));
  HANDLE held_page = HoldUnshared(In("kept.html"));
  ASSERT_NE(held_source, INVALID_HANDLE_VALUE);
  ASSERT_NE(held_page, INVALID_HANDLE_VALUE);

  // Names whose second bytes are 0x5C and 0x7C, in a folder whose name
  // ends in 0x5C.
  const std::string sjis_folder = In("ソ");  // 83 5C
  MakeFolder(sjis_folder);
  const std::string sjis_name = "表ポ";  // 95 5C 83 7C
  WriteSource(sjis_folder + "\\" + sjis_name + ".txt", "表|ポ\\\r\n");

  // Sources of MAX_PATH - 1 bytes, the longest a drop can name: one whose
  // page is shorter, and one whose page would be MAX_PATH bytes.
  const std::string deep = In(std::string(200 - folder_.size(), 'd'));
  MakeFolder(deep);
  const std::string stem = deep + "\\" + std::string(MAX_PATH - 1 - deep.size() - 1 - 8, 'n');
  const std::string fits = stem + ".extname";
  const std::string too_long = stem + "xxxx.htm";
  ASSERT_EQ(fits.size(), size_t{MAX_PATH - 1});
  ASSERT_EQ(too_long.size(), size_t{MAX_PATH - 1});
  WriteSource(fits, "fits");
  WriteSource(too_long, "too long");
  // A dropped path of ordinary Japanese characters beyond MAX_PATH bytes.
  std::string japanese = folder_;
  while (japanese.size() < MAX_PATH) japanese += "\\日本語のフォルダ";

  WriteSource(In("last.txt"), "last");
  ExpectDrop({In("held.txt"), In("kept.txt"), In("ro.txt"), sjis_folder + "\\" + sjis_name + ".txt",
              fits, too_long, japanese, In("last.txt")},
             {{kCannotOpen}, {kCheckFolder}, {kCheckFolder}, kConverted, kConverted,
              {kPathTooLong}, {kPathTooLong}, kConverted});
  CloseHandle(held_source);
  CloseHandle(held_page);

  EXPECT_EQ(Contents(In("kept.html")), "the old page");
  EXPECT_EQ(Contents(In("ro.html")), "the read-only page");
  EXPECT_EQ(FolderNames(folder_),
            (Names{deep.substr(folder_.size() + 1), "held.txt", "kept.html", "kept.txt",
                   "last.html", "last.txt", "ro.html", "ro.txt", "ソ"}));
  EXPECT_EQ(Contents(sjis_folder + "\\" + sjis_name + ".html"),
            Page(sjis_name + ".txt", "表|ポ\\\r\n"));
  EXPECT_EQ(FolderNames(deep), (Names{fits.substr(deep.size() + 1),
                                      stem.substr(deep.size() + 1) + ".html",
                                      too_long.substr(deep.size() + 1)}));
  EXPECT_EQ(Contents(In("last.html")), Page("last.txt", "last"));
}

std::string g_out;  // the fixed folder, for the actions below

void RemoveTheFixedFolder() {
  for (const std::string& name : FolderNames(g_out)) DeleteFileA((g_out + "\\" + name).c_str());
  RemoveDirectoryA(g_out.c_str());
}

void MakeTheFixedFolderAgain() { CreateDirectoryA(g_out.c_str(), nullptr); }

TEST_F(FaultTableTest, AFixedFolderRemovedDuringADropIsReportedAndNotMade) {
  g_out = In("out");
  MakeFolder(g_out);
  g_settings.SaveType = kestrova::FixedFolder;
  lstrcpyA(g_settings.SaveFolder, g_out.c_str());
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteSource(In(name), name);

  {
    // Gone after the first page, made again once the second file failed.
    OnTitles on_titles(window_, {{"Finish!", RemoveTheFixedFolder},
                                 {"Error!", MakeTheFixedFolderAgain}});
    ExpectDrop({In("a.txt"), In("b.txt"), In("c.txt")},
               {kConverted, {kCheckFolder}, kConverted});
    EXPECT_TRUE(OnTitles::AllRan());
  }
  EXPECT_EQ(FolderNames(g_out), Names{"c.html"});
  EXPECT_EQ(Contents(g_out + "\\c.html"), Page("c.txt", "c.txt"));
  EXPECT_EQ(FolderNames(folder_), (Names{"a.txt", "b.txt", "c.txt", "out"}));
}

// Each source's page by the reference model; the longest line as pieces,
// since the model would hold it and its page whole.
TEST_F(FaultTableTest, SourcesOfEverySizeGiveTheirExactPages) {
  const std::string address(1 << 20, 'a');
  const std::map<std::string, std::string> small = {
      {"empty.txt", ""},
      {"one.txt", "<"},
      {"no-line-end.txt", "line one\r\nline two"},
      {"address.txt", "see http:/" + address + "\r\n"},
      {"h.txt", "h"},
      {"zeros.txt", std::string(3, '\0')},
      {"cr.txt", "\r\r\r"},
  };
  // 100 MB in one line, of bytes the page takes as they are.
  const std::string unit = "Kestrova \x95\x5c\x83\x7c abc:/ ";
  const size_t units = 100'000'000 / unit.size();
  const Pieces big_source = {{unit, units}, {"\r\n"}};

  Names drop;
  for (const auto& [name, bytes] : small) {
    WriteSource(In(name), bytes);
    drop.push_back(In(name));
  }
  WriteSource(In("big.txt"), big_source);
  drop.push_back(In("big.txt"));
  ExpectDrop(drop, std::vector<Outcome>(drop.size(), kConverted));

  for (const auto& [name, bytes] : small) {
    SCOPED_TRACE(name);
    std::string page = name.substr(0, name.size() - 4) + ".html";
    EXPECT_EQ(Contents(In(page)), Page(name, bytes));
  }
  EXPECT_TRUE(HoldsPieces(In("big.html"), {{kestrova::ReferenceHeader("big.txt")},
                                          {unit, units},
                                          {"\r\n" + kestrova::kReferenceFooter}}));
}

}  // namespace
