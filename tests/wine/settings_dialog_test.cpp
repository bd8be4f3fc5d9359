// The settings dialog under Wine: the real template, opened by the main
// window's real settings button, driven by real button clicks, keys and
// close requests, with its real folder browser.
//
// The dialog and the browser are modal on this thread, so the test acts
// from a timer: every tick, inside whichever modal loop is running, takes
// the next step of a script.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_win32.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "tests/wine/wine_test_support.h"

namespace kestrova {
namespace {

using kestrova_test::DispatchPendingMessages;
using kestrova_test::MakeFolder;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::ThreadWindowsOfClass;
using kestrova_test::WriteFileBytes;

// Texts as the program must show them: Shift_JIS bytes.
constexpr char kCaption[] = "\x90\xdd\x92\xe8";                   // 設定
constexpr char kFontFace[] =                                      // ＭＳ ゴシック
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr char kBrowseTitle[] =                                   // フォルダの設定
    "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x90\xdd\x92\xe8";

// ---------------------------------------------------------------- folders

// Makes a folder for the browser to choose. Wine's folder items carry the
// folder's last-access time, and the first listing after a change moves it
// (relatime): a path parsed after the browser has listed a fresh folder no
// longer matches the tree's item, and the selection fails. Listing the new
// folder and each folder above it once beforehand settles those times.
void MakeBrowsableFolder(const std::string& path) {
  MakeFolder(path);
  for (size_t end = path.size(); end != std::string::npos && end > 2;
       end = path.rfind('\\', end - 1)) {
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA((path.substr(0, end) + "\\*").c_str(), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE) << path.substr(0, end);
    while (FindNextFileA(listing, &found)) {
    }
    FindClose(listing);
  }
}

// ---------------------------------------------------------------- windows

std::string WindowText(HWND window) {
  char text[1024];
  int size = GetWindowTextA(window, text, sizeof text);
  return std::string(text, size);
}

std::string ClassName(HWND window) {
  char name[64];
  int size = GetClassNameA(window, name, sizeof name);
  return std::string(name, size);
}

struct OwnedDialogSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK MatchOwnedDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<OwnedDialogSearch*>(data);
  if (GetWindow(window, GW_OWNER) != search->owner ||
      ClassName(window) != "#32770" || !IsWindowVisible(window)) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The visible dialog-class window of this thread owned by `owner`.
HWND FindOwnedDialog(HWND owner) {
  OwnedDialogSearch search = {owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchOwnedDialog,
                    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  const std::string& className;
  const std::string& text;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (ClassName(window) != search->className ||
      WindowText(window) != search->text) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The child of `parent` (at any depth) of class `className` showing `text`.
HWND FindChild(HWND parent, const std::string& className,
               const std::string& text) {
  ChildSearch search = {className, text, nullptr};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of the folder browser's selected tree item.
std::string SelectedTreeItemText(HWND browser) {
  HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
  if (tree == nullptr) return "(no tree)";
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return "(nothing selected)";
  char text[MAX_PATH] = "";
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

// ---------------------------------------------------------------- scripts

// A step returns false while what it waits for is not there yet; it is
// tried again at the next tick.
using Step = std::function<bool()>;

std::deque<Step> g_steps;
ULONGLONG g_deadline;  // GetTickCount64 time by which the script must end
HWND g_owner;    // the main window
HWND g_dialog;   // the settings dialog, once it is open
HWND g_browser;  // its folder browser, once that is open

// Ends whatever is still open so that a failed script cannot hang the run.
void AbandonScript() {
  ADD_FAILURE() << "the script did not finish; " << g_steps.size()
                << " steps left";
  g_steps.clear();
  if (g_dialog == nullptr) return;
  if (HWND browser = FindOwnedDialog(g_dialog)) EndDialog(browser, IDCANCEL);
  EndDialog(g_dialog, IDCANCEL);
}

void CALLBACK TakeNextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (g_steps.empty()) return;
  if (GetTickCount64() > g_deadline) {
    AbandonScript();
    return;
  }
  // Taken off first: a step may open a modal loop in which the next ticks
  // run the steps after it.
  Step step = std::move(g_steps.front());
  g_steps.pop_front();
  if (!step()) g_steps.push_front(std::move(step));
}

Step Do(std::function<void()> action) {
  return [action] {
    action();
    return true;
  };
}

Step Click(int control) {
  return Do([control] {
    SendMessageA(GetDlgItem(g_dialog, control), BM_CLICK, 0, 0);
  });
}

// Esc as the dialog receives it: a key-down message through its modal loop.
Step PressEsc() {
  return Do([] {
    HWND focus = GetFocus();
    PostMessageA(focus != nullptr ? focus : g_dialog, WM_KEYDOWN, VK_ESCAPE,
                 0x00010001);
  });
}

// The title bar's close button.
Step CloseFromTitleBar() {
  return Do([] { SendMessageA(g_dialog, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

Step WaitForBrowser() {
  return [] {
    g_browser = FindOwnedDialog(g_dialog);
    return g_browser != nullptr;
  };
}

std::string LastComponent(const std::string& path) {
  return path.substr(path.rfind('\\') + 1);
}

Step ExpectSelectedFolder(std::string folder) {
  return Do([folder] {
    EXPECT_EQ(SelectedTreeItemText(g_browser), LastComponent(folder));
  });
}

// Selects the folder as the callback does; the tree item is checked at
// once, so a selection that did not take shows here and not later.
Step SelectInBrowser(std::string folder) {
  return Do([folder] {
    SendMessageA(g_browser, BFFM_SETSELECTIONA, TRUE,
                 reinterpret_cast<LPARAM>(folder.c_str()));
    EXPECT_EQ(SelectedTreeItemText(g_browser), LastComponent(folder));
  });
}

Step ClickInBrowser(int control) {
  return Do([control] {
    SendMessageA(GetDlgItem(g_browser, control), BM_CLICK, 0, 0);
  });
}

// What the dialog shows.
struct DialogView {
  int checkedRadio;  // IDC_SAVE_*, or 0 for none
  bool folderEditEnabled;
  bool browseEnabled;
  std::string folderText;
  UINT autoLink;  // BST_CHECKED or BST_UNCHECKED
};

DialogView ReadDialog() {
  DialogView view = {};
  for (int radio : {IDC_SAVE_SOURCE, IDC_SAVE_ASK, IDC_SAVE_FIXED}) {
    if (IsDlgButtonChecked(g_dialog, radio) == BST_CHECKED) {
      EXPECT_EQ(view.checkedRadio, 0) << "two radios checked";
      view.checkedRadio = radio;
    }
  }
  view.folderEditEnabled = IsWindowEnabled(GetDlgItem(g_dialog, IDC_FOLDER_EDIT));
  view.browseEnabled = IsWindowEnabled(GetDlgItem(g_dialog, IDC_BROWSE));
  view.folderText = WindowText(GetDlgItem(g_dialog, IDC_FOLDER_EDIT));
  view.autoLink = IsDlgButtonChecked(g_dialog, IDC_AUTOLINK);
  return view;
}

Step ExpectView(DialogView expected) {
  return Do([expected] {
    DialogView view = ReadDialog();
    EXPECT_EQ(view.checkedRadio, expected.checkedRadio);
    EXPECT_EQ(view.folderEditEnabled, expected.folderEditEnabled);
    EXPECT_EQ(view.browseEnabled, expected.browseEnabled);
    EXPECT_EQ(view.folderText, expected.folderText);
    EXPECT_EQ(view.autoLink, expected.autoLink);
  });
}

Step ExpectRecord(int saveType, int link, std::string saveFolder) {
  return Do([saveType, link, saveFolder] {
    EXPECT_EQ(g_settings.SaveType, saveType);
    EXPECT_EQ(g_settings.Link, link);
    EXPECT_EQ(g_settings.SaveFolder, saveFolder);
  });
}

// ---------------------------------------------------------------- fixture

void SetRecord(int saveType, int link, const std::string& folder) {
  g_settings.SaveType = saveType;
  g_settings.Link = link;
  std::snprintf(g_settings.SaveFolder, sizeof g_settings.SaveFolder, "%s",
                folder.c_str());
}

// Clicks the main window's settings button and runs `script` in the
// dialog; returns once the dialog has closed.
void RunDialog(std::vector<Step> script) {
  g_dialog = nullptr;
  g_browser = nullptr;
  g_steps.assign(script.begin(), script.end());
  g_steps.push_front([] {
    g_dialog = FindOwnedDialog(g_owner);
    return g_dialog != nullptr;
  });
  g_deadline = GetTickCount64() + 20000;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, TakeNextStep);
  ASSERT_NE(timer, 0u);
  SendMessageA(GetDlgItem(g_owner, IDC_SETTINGS), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_steps.empty()) << "the dialog closed before the script ended";
  g_steps.clear();
  EXPECT_NE(g_dialog, nullptr) << "the settings button opened no dialog";
  EXPECT_FALSE(IsWindow(g_dialog));
}

// The real main window, created in a temporary current directory (so that
// it loads and saves that folder's settings.ini).
HWND OpenMainWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  static const ATOM registered = RegisterMainWindowClass(instance);
  EXPECT_NE(registered, 0);
  if (CreateMainWindow(instance, SW_SHOWNORMAL) == 0) return nullptr;
  std::vector<HWND> windows = ThreadWindowsOfClass(kMainWindowClass);
  EXPECT_EQ(windows.size(), 1u);
  return windows.empty() ? nullptr : windows.front();
}

void CloseMainWindow(HWND window) {
  SendMessageA(window, WM_CLOSE, 0, 0);
  DispatchPendingMessages();
}

// The dialog's behaviour, on one main window for the whole suite; each test
// sets the record first.
class SettingsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryCurrentDirectory;
    browse_one_ = folder_->path() + "\\browse-one";
    browse_two_ = folder_->path() + "\\browse-two";
    MakeBrowsableFolder(browse_one_);
    MakeBrowsableFolder(browse_two_);
    g_owner = OpenMainWindow();
  }

  static void TearDownTestSuite() {
    CloseMainWindow(g_owner);
    delete folder_;
  }

  void SetUp() override { ASSERT_NE(g_owner, nullptr); }

  static TemporaryCurrentDirectory* folder_;
  static std::string browse_one_;
  static std::string browse_two_;
};

TemporaryCurrentDirectory* SettingsDialogTest::folder_;
std::string SettingsDialogTest::browse_one_;
std::string SettingsDialogTest::browse_two_;

// ---------------------------------------------------------------- template

TEST_F(SettingsDialogTest, TemplateHasItsCaptionFontFrameAndPlace) {
  EXPECT_NE(FindResourceExA(nullptr, RT_DIALOG, "MYDLG",
                            MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)),
            nullptr);
  RunDialog({
      Do([] {
        EXPECT_EQ(WindowText(g_dialog), kCaption);
        DWORD style = static_cast<DWORD>(GetWindowLongA(g_dialog, GWL_STYLE));
        for (DWORD bit : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}}) {
          EXPECT_EQ(style & bit, bit) << std::hex << bit;
        }
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
        EXPECT_TRUE(GetWindowLongA(g_dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

        LOGFONTA font = {};
        auto handle = reinterpret_cast<HFONT>(
            SendMessageA(g_dialog, WM_GETFONT, 0, 0));
        ASSERT_EQ(GetObjectA(handle, sizeof font, &font),
                  static_cast<int>(sizeof font));
        EXPECT_STREQ(font.lfFaceName, kFontFace);

        // 133 x 130 dialog units of client area, placed on the main
        // window's client origin.
        RECT expected = {0, 0, 133, 130};
        ASSERT_TRUE(MapDialogRect(g_dialog, &expected));
        RECT client;
        GetClientRect(g_dialog, &client);
        EXPECT_EQ(client.right, expected.right);
        EXPECT_EQ(client.bottom, expected.bottom);
        POINT dialogOrigin = {0, 0};
        ClientToScreen(g_dialog, &dialogOrigin);
        POINT ownerOrigin = {0, 0};
        ClientToScreen(g_owner, &ownerOrigin);
        EXPECT_EQ(dialogOrigin.x, ownerOrigin.x);
        EXPECT_EQ(dialogOrigin.y, ownerOrigin.y);
      }),
      Click(IDOK),
  });
}

TEST_F(SettingsDialogTest, ControlsComeInTemplateOrderWithTheirTexts) {
  struct Control {
    int id;
    const char* className;
    LONG kind;  // the BS_/ES_ style bits
    const char* text;
    RECT units;  // x, y, w, h in dialog units
  };
  static const Control kControls[] = {
      {-1, "Button", BS_GROUPBOX, "\x95\xdb\x91\xb6\x90\xe6\x90\xdd\x92\xe8",
       {3, 3, 127, 90}},
      {IDC_SAVE_SOURCE, "Button", BS_AUTORADIOBUTTON,
       "\x95\xcf\x8a\xb7\x8c\xb3\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82"
       "\xc9\x95\xdb\x91\xb6\x82\xb7\x82\xe9",
       {8, 16, 120, 10}},
      {IDC_SAVE_ASK, "Button", BS_AUTORADIOBUTTON,
       "\x95\xcf\x8a\xb7\x8e\x9e\x82\xc9\x95\xdb\x91\xb6\x90\xe6\x82\xf0\x8e"
       "\x77\x92\xe8\x82\xb7\x82\xe9",
       {8, 36, 110, 10}},
      {IDC_SAVE_FIXED, "Button", BS_AUTORADIOBUTTON,
       "\x89\xba\x8b\x4c\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xc9\x95"
       "\xdb\x91\xb6\x82\xb7\x82\xe9",
       {8, 56, 110, 10}},
      {IDC_FOLDER_EDIT, "Edit", ES_AUTOHSCROLL | ES_READONLY, "",
       {20, 70, 76, 13}},
      {IDC_BROWSE, "Button", BS_PUSHBUTTON, "\x8e\x51\x8f\xc6",
       {100, 70, 25, 13}},
      {IDC_AUTOLINK, "Button", BS_AUTOCHECKBOX,
       "\x8e\xa9\x93\xae\x83\x8a\x83\x93\x83\x4e\x8b\x40\x94\x5c\x82\xf0\x97"
       "\x4c\x8c\xf8\x82\xc9\x82\xb7\x82\xe9",
       {8, 96, 130, 10}},
      {IDOK, "Button", BS_DEFPUSHBUTTON, "OK", {13, 110, 50, 14}},
      {IDCANCEL, "Button", BS_PUSHBUTTON, "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b",
       {72, 110, 50, 14}},
  };
  SetRecord(FixedFolder, 1, "");
  RunDialog({
      Do([] {
        HWND child = GetWindow(g_dialog, GW_CHILD);
        for (const Control& c : kControls) {
          ASSERT_NE(child, nullptr) << "missing control " << c.id;
          SCOPED_TRACE(c.id);
          EXPECT_EQ(static_cast<int>(static_cast<short>(GetDlgCtrlID(child))),
                    c.id);
          EXPECT_STRCASEEQ(ClassName(child).c_str(), c.className);
          EXPECT_EQ(WindowText(child), c.text);
          LONG style = GetWindowLongA(child, GWL_STYLE);
          LONG common = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
          EXPECT_EQ(style & common, common);
          LONG kindMask = ClassName(child) == "Edit" ? c.kind : BS_TYPEMASK;
          EXPECT_EQ(style & kindMask, c.kind);
          EXPECT_EQ((style & WS_GROUP) != 0, c.id == IDC_SAVE_SOURCE);
          if (c.id == IDC_FOLDER_EDIT) {
            // The dialog manager turns an edit's WS_BORDER into a sunken
            // client edge.
            EXPECT_TRUE((style & WS_BORDER) ||
                        (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
          }
          // Position and size are converted from dialog units one by one.
          RECT expected = c.units;
          MapDialogRect(g_dialog, &expected);
          RECT actual;
          GetWindowRect(child, &actual);
          MapWindowPoints(nullptr, g_dialog, reinterpret_cast<POINT*>(&actual),
                          2);
          EXPECT_EQ(actual.left, expected.left);
          EXPECT_EQ(actual.top, expected.top);
          EXPECT_EQ(actual.right - actual.left, expected.right);
          EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
          child = GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(child, nullptr) << "more controls than the template's nine";
      }),
      Click(IDOK),
  });
}

// ---------------------------------------------------------------- opening

TEST_F(SettingsDialogTest, OpensShowingTheRecord) {
  struct Case {
    int saveType;
    int link;
    DialogView view;
  };
  const Case kCases[] = {
      {SourceFolder, 1, {IDC_SAVE_SOURCE, false, false, "D:\\out", BST_CHECKED}},
      {AskEachTime, 0, {IDC_SAVE_ASK, false, false, "D:\\out", BST_UNCHECKED}},
      {FixedFolder, 1, {IDC_SAVE_FIXED, true, true, "D:\\out", BST_CHECKED}},
      // Values no choice stands for: no radio, the controls as the template
      // made them.
      {-1, 0, {0, true, true, "D:\\out", BST_UNCHECKED}},
      {3, 0, {0, true, true, "D:\\out", BST_UNCHECKED}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.saveType);
    SetRecord(c.saveType, c.link, "D:\\out");
    RunDialog({ExpectView(c.view), Click(IDOK)});
    EXPECT_EQ(g_settings.SaveType, c.saveType);
  }
}

// ---------------------------------------------------------------- choices

TEST_F(SettingsDialogTest, ChoicesTakeEffectWhenClicked) {
  SetRecord(SourceFolder, 1, "D:\\out");
  RunDialog({
      Click(IDC_SAVE_FIXED),
      ExpectRecord(FixedFolder, 1, "D:\\out"),
      ExpectView({IDC_SAVE_FIXED, true, true, "D:\\out", BST_CHECKED}),
      Click(IDC_SAVE_ASK),
      ExpectRecord(AskEachTime, 1, "D:\\out"),
      ExpectView({IDC_SAVE_ASK, false, false, "D:\\out", BST_CHECKED}),
      Click(IDC_AUTOLINK),
      ExpectRecord(AskEachTime, 0, "D:\\out"),
      Click(IDC_SAVE_SOURCE),
      ExpectView({IDC_SAVE_SOURCE, false, false, "D:\\out", BST_UNCHECKED}),
      Click(IDC_AUTOLINK),
      ExpectRecord(SourceFolder, 1, "D:\\out"),
      Click(IDC_AUTOLINK),
      Click(IDC_SAVE_FIXED),
      Click(IDOK),
  });
  EXPECT_EQ(g_settings.SaveType, FixedFolder);
  EXPECT_EQ(g_settings.Link, 0);
  EXPECT_STREQ(g_settings.SaveFolder, "D:\\out");
}

TEST_F(SettingsDialogTest, CancelAndEscRestoreTheRecord) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "Cancel");
    SetRecord(FixedFolder, 0, browse_one_);
    RunDialog({
        Click(IDC_SAVE_SOURCE),
        Click(IDC_AUTOLINK),
        Click(IDC_BROWSE),
        WaitForBrowser(),
        SelectInBrowser(browse_two_),
        ClickInBrowser(IDOK),
        ExpectRecord(SourceFolder, 1, browse_two_),
        esc ? PressEsc() : Click(IDCANCEL),
    });
    EXPECT_EQ(g_settings.SaveType, FixedFolder);
    EXPECT_EQ(g_settings.Link, 0);
    EXPECT_EQ(g_settings.SaveFolder, browse_one_);
  }
}

TEST_F(SettingsDialogTest, TitleBarCloseKeepsTheChanges) {
  SetRecord(SourceFolder, 1, browse_one_);
  RunDialog({
      Click(IDC_SAVE_FIXED),
      Click(IDC_AUTOLINK),
      Click(IDC_BROWSE),
      WaitForBrowser(),
      SelectInBrowser(browse_two_),
      ClickInBrowser(IDOK),
      CloseFromTitleBar(),
  });
  EXPECT_EQ(g_settings.SaveType, FixedFolder);
  EXPECT_EQ(g_settings.Link, 0);
  EXPECT_EQ(g_settings.SaveFolder, browse_two_);
}

// A Link other than 0 or 1 (the settings file can hold a negative one)
// that the check box never touched comes out of Cancel as it went in.
TEST_F(SettingsDialogTest, CancelLeavesAnUntouchedLinkOutsideZeroAndOne) {
  SetRecord(SourceFolder, -1, "");
  RunDialog({Click(IDC_SAVE_FIXED), Click(IDCANCEL)});
  EXPECT_EQ(g_settings.SaveType, SourceFolder);
  EXPECT_EQ(g_settings.Link, -1);
}

// ---------------------------------------------------------------- browser

TEST_F(SettingsDialogTest, BrowserOpensOnTheCurrentFolderAndSetsTheChosenOne) {
  SetRecord(FixedFolder, 1, browse_one_);
  RunDialog({
      Click(IDC_BROWSE),
      WaitForBrowser(),
      ExpectSelectedFolder(browse_one_),
      Do([] {
        EXPECT_NE(FindChild(g_browser, "Static", kBrowseTitle), nullptr)
            << "no title";
      }),
      SelectInBrowser(browse_two_),
      ClickInBrowser(IDOK),
      ExpectView({IDC_SAVE_FIXED, true, true, browse_two_, BST_CHECKED}),
      Click(IDOK),
  });
  EXPECT_EQ(g_settings.SaveType, FixedFolder);
  EXPECT_EQ(g_settings.SaveFolder, browse_two_);
}

TEST_F(SettingsDialogTest, CancelledBrowserLeavesTheFolderAsItWas) {
  // Also a folder the browser cannot select: it must come back unchanged.
  for (const std::string& folder : {browse_one_, std::string("Q:\\gone")}) {
    SCOPED_TRACE(folder);
    SetRecord(FixedFolder, 1, folder);
    RunDialog({
        Click(IDC_BROWSE),
        WaitForBrowser(),
        SelectInBrowser(browse_two_),
        ClickInBrowser(IDCANCEL),
        ExpectRecord(FixedFolder, 1, folder),
        ExpectView({IDC_SAVE_FIXED, true, true, folder, BST_CHECKED}),
        Click(IDOK),
    });
    EXPECT_EQ(g_settings.SaveFolder, folder);
  }
}

// ---------------------------------------------------------------- file

std::string StoredValue(const std::string& file, const char* key) {
  char value[1024];
  DWORD size = GetPrivateProfileStringA("Kestrova", key, "(missing)", value,
                                        sizeof value, file.c_str());
  return std::string(value, size);
}

// The dialog between loading and saving: a main window of its own, started
// on a settings file and closed before the file is read back.
class SettingsDialogFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (g_owner != nullptr) CloseMainWindow(g_owner);
    g_owner = nullptr;
  }

  std::string SettingsFile() const { return folder_.path() + "\\settings.ini"; }

  void StartOn(const std::string& lines) {
    if (!lines.empty()) WriteFileBytes(SettingsFile(), "[Kestrova]\r\n" + lines);
    g_owner = OpenMainWindow();
    ASSERT_NE(g_owner, nullptr);
  }

  void CloseAndExpectStored(const std::string& saveType,
                            const std::string& link,
                            const std::string& saveFolder) {
    CloseMainWindow(g_owner);
    g_owner = nullptr;
    EXPECT_EQ(StoredValue(SettingsFile(), "SaveType"), saveType);
    EXPECT_EQ(StoredValue(SettingsFile(), "Link"), link);
    EXPECT_EQ(StoredValue(SettingsFile(), "SaveFolder"), saveFolder);
  }

  TemporaryCurrentDirectory folder_;
};

TEST_F(SettingsDialogFileTest, ChoicesMadeWithOkReachTheFile) {
  const std::string pages = folder_.path() + "\\pages";
  MakeBrowsableFolder(pages);
  ASSERT_NO_FATAL_FAILURE(StartOn(""));
  RunDialog({
      ExpectView({IDC_SAVE_SOURCE, false, false, "", BST_CHECKED}),
      Click(IDC_SAVE_FIXED),
      Click(IDC_BROWSE),
      WaitForBrowser(),
      SelectInBrowser(pages),
      ClickInBrowser(IDOK),
      Click(IDC_AUTOLINK),
      Click(IDOK),
  });
  CloseAndExpectStored("2", "0", pages);
}

// OK reads the edit back with room for 298 bytes only.
TEST_F(SettingsDialogFileTest, OkCutsAStored299ByteFolderTo298) {
  const std::string folder = "C:\\" + std::string(296, 'f');
  ASSERT_EQ(folder.size(), 299u);
  ASSERT_NO_FATAL_FAILURE(
      StartOn("SaveType=2\r\nLink=1\r\nSaveFolder=" + folder + "\r\n"));
  RunDialog({ExpectView({IDC_SAVE_FIXED, true, true, folder, BST_CHECKED}),
             Click(IDOK)});
  CloseAndExpectStored("2", "1", folder.substr(0, 298));
}

// Negative values pass the load. No radio stands for the SaveType; Cancel
// restores it, while the Link keeps what the check box last made of it.
TEST_F(SettingsDialogFileTest, CancelAfterNegativeStoredValues) {
  ASSERT_NO_FATAL_FAILURE(
      StartOn("SaveType=-1\r\nLink=-1\r\nSaveFolder=D:\\out\r\n"));
  int linkFromBox = -1;
  RunDialog({
      Do([] {
        DialogView view = ReadDialog();
        EXPECT_EQ(view.checkedRadio, 0);
        EXPECT_TRUE(view.folderEditEnabled);
        EXPECT_TRUE(view.browseEnabled);
        EXPECT_EQ(view.folderText, "D:\\out");
      }),
      Click(IDC_SAVE_ASK),
      Click(IDC_AUTOLINK),
      Do([&linkFromBox] {
        linkFromBox =
            IsDlgButtonChecked(g_dialog, IDC_AUTOLINK) == BST_CHECKED ? 1 : 0;
        EXPECT_EQ(g_settings.Link, linkFromBox);
      }),
      Click(IDCANCEL),
  });
  CloseAndExpectStored("-1", linkFromBox == 1 ? "1" : "0", "D:\\out");
}

}  // namespace
}  // namespace kestrova
