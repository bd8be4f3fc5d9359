// The real main window in this process: its class, frame, button, font and
// painting; its settings loaded while it is created and written on close;
// a stored value out of range ending it before it is shown.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "app/main_window_win32.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "wine_test_support.h"

namespace {

using kestrova::g_settings;
using kestrova_test::CreateTestMainWindow;
using kestrova_test::DispatchPendingMessages;
using kestrova_test::FileExists;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::ThreadWindowsOfClass;
using kestrova_test::WriteFileBytes;

// Given as escapes, so the comparison with kDropPrompt is byte for byte, whatever character set
// the compiler uses for its literals.
constexpr char kPromptSjis[] =
    "\x82\xb1\x82\xb1\x82\xc9\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x68"
    "\x83\x8d\x83\x62\x83\x76\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";
constexpr char kSettingsSjis[] = "\x90\xdd\x92\xe8";  // 設定
constexpr char kFontFaceSjis[] =
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
// A COLORREF is 0x00BBGGRR: red 0xEC, green 0xE9, blue 0xD8.
constexpr COLORREF kPaintColour = 0x00D8E9EC;

// Closes the window as its close button does; true when the quit message
// with exit code 0 followed.
bool CloseAndSeeQuit(HWND window) {
  // Posted, not sent: the close is then handled inside the loop below, which also takes the quit
  // message off the queue before the next test.
  PostMessageA(window, WM_CLOSE, 0, 0);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  // GetMessageA returns 0 for WM_QUIT and -1 for an error, and both end the loop; the message
  // tells them apart. Its wParam is the exit code.
  return message.message == WM_QUIT && message.wParam == 0 && !IsWindow(window);
}

TEST(MainWindowClass, IsRegisteredWithTheProgramsIconCursorAndBrush) {
  kestrova_test::RegisterMainWindowClassOnce();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // GetClassInfoExA needs cbSize set beforehand.
  WNDCLASSEXA info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExA(instance, "kestrova_gui", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.lpfnWndProc, kestrova::MainWindowProc);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));  // shared
  EXPECT_EQ(info.hbrBackground, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(info.lpszMenuName, nullptr);
  ASSERT_NE(info.hIcon, nullptr);
  EXPECT_NE(info.hIconSm, nullptr);

  // MYICON holds one 32 x 32 image in 16 colours.
  HRSRC group = FindResourceA(instance, KESTROVA_ICON_NAME, MAKEINTRESOURCEA(14));
  ASSERT_NE(group, nullptr);
  // The data of a group icon (type 14) starts with three little-endian words, the third being the
  // image count; the first image's entry follows at byte 6 with width, height and colour count.
  // Bytes 4 and 5 holding 01 00 give 1 | 0 << 8 = 1.
  const auto* directory =
      static_cast<const unsigned char*>(LockResource(LoadResource(instance, group)));
  EXPECT_EQ(directory[4] | directory[5] << 8, 1);  // images
  EXPECT_EQ(directory[6], 32);                     // width
  EXPECT_EQ(directory[7], 32);                     // height
  EXPECT_EQ(directory[8], 16);                     // colours
  ICONINFO icon;
  ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
  BITMAP colour;
  GetObjectA(icon.hbmColor, sizeof colour, &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  // GetIconInfo made these two bitmaps for the caller, who must delete them. The icon itself stays
  // with the window class.
  DeleteObject(icon.hbmColor);
  DeleteObject(icon.hbmMask);
}

void ExpectFrame(HWND window) {
  LONG style = GetWindowLongA(window, GWL_STYLE);
  // The mask also holds the bits that must be absent, so a window that can be maximised or
  // resized, or is a child or popup, fails the comparison.
  const LONG frame_bits = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                          WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD | WS_POPUP;
  EXPECT_EQ(style & frame_bits, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  RECT outer;
  GetWindowRect(window, &outer);
  // The size includes title bar and borders; the client area is smaller.
  EXPECT_EQ(outer.right - outer.left, 250);
  EXPECT_EQ(outer.bottom - outer.top, 120);
  char title[64];
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Kestrova for GUI");
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(GetMenu(window), nullptr);
}

// A failed ASSERT leaves this helper only; the calling test goes on with its next check.
void ExpectSettingsButton(HWND window) {
  HWND button = GetDlgItem(window, IDC_SETTINGS);
  ASSERT_NE(button, nullptr);
  char name[16];
  GetClassNameA(button, name, sizeof name);
  EXPECT_STRCASEEQ(name, "BUTTON");
  char text[16];
  GetWindowTextA(button, text, sizeof text);
  EXPECT_STREQ(text, kSettingsSjis);
  LONG style = GetWindowLongA(button, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  // The button kinds are numbers in the low bits, not flags, and BS_PUSHBUTTON is 0: only the
  // whole masked field can be compared.
  EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
  RECT rect;
  GetWindowRect(button, &rect);
  // Turns the screen rectangle into client coordinates of the main window, taking the RECT as two
  // points, so the position below doesn't depend on where the window stands.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 170);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right - rect.left, 60);
  EXPECT_EQ(rect.bottom - rect.top, 27);

  // A control that was never given a font answers null here, so this also shows that the button
  // got one.
  auto font = reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA logfont;
  ASSERT_EQ(GetObjectA(font, sizeof logfont, &logfont), static_cast<int>(sizeof logfont));
  // A positive height asks for a cell 12 high; a negative one would mean the character height,
  // without internal leading.
  EXPECT_EQ(logfont.lfHeight, 12);
  EXPECT_EQ(logfont.lfWidth, 0);
  EXPECT_EQ(logfont.lfEscapement, 0);
  EXPECT_EQ(logfont.lfWeight, 0);
  EXPECT_FALSE(logfont.lfItalic || logfont.lfUnderline || logfont.lfStrikeOut);
  EXPECT_EQ(logfont.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_STREQ(logfont.lfFaceName, kFontFaceSjis);
}

// The painted rectangle fills the whole client area, corners included.
void ExpectPainted(HWND window) {
  // RDW_UPDATENOW has WM_PAINT handled before the call returns, so the pixels can be read without
  // running a message loop.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 0, 0), kPaintColour);
  // The right and bottom edges are exclusive, so the last pixel is one less on both axes. A pixel
  // left to the class's white brush would read 0x00FFFFFF and fail.
  EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), kPaintColour);
  EXPECT_EQ(GetPixel(dc, 5, 80), kPaintColour);
  ReleaseDC(window, dc);
}

TEST(MainWindow, StartsWithDefaultsAndWritesTheThreeKeysOnClose) {
  // Must stand before the window is created: the settings file is found through the current
  // directory, both on load and on close.
  TemporaryCurrentDirectory directory;
  // A value that is no default: finding 0 afterwards proves that creating the window set the
  // record, not that it was zero all along.
  g_settings.SaveType = 77;
  HWND window = CreateTestMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_settings.SaveType, 0);
  EXPECT_EQ(g_settings.Link, 1);
  EXPECT_STREQ(g_settings.SaveFolder, "");
  ExpectFrame(window);
  ExpectSettingsButton(window);
  ExpectPainted(window);
  EXPECT_STREQ(kestrova::kDropPrompt, kPromptSjis);
  // Creating the window only reads; the file first appears on close.
  EXPECT_FALSE(FileExists("settings.ini"));

  EXPECT_TRUE(CloseAndSeeQuit(window));
  char section[256];
  DWORD size = GetPrivateProfileSectionA("Kestrova", section, sizeof section,
                                         ".\\settings.ini");
  // The section comes back as strings that each end in a null, and the size leaves out only the
  // extra null that ends the list: 11 + 7 + 12 = 30. The length is given because a plain literal
  // would stop at its first null.
  EXPECT_EQ(std::string(section, size), std::string("SaveType=0\0Link=1\0SaveFolder=", 30));
}

TEST(MainWindow, TakesStoredValuesStartsMinimisedAndWritesChangesBack) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("settings.ini",
                 "[Other]\r\nKeep=1\r\n[Kestrova]\r\nSaveType=2\r\nLink=0\r\n"
                 "SaveFolder=D:\\out\r\n");
  HWND window = CreateTestMainWindow(SW_SHOWMINIMIZED);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsIconic(window));
  EXPECT_EQ(g_settings.SaveType, 2);
  EXPECT_EQ(g_settings.Link, 0);
  EXPECT_STREQ(g_settings.SaveFolder, "D:\\out");

  // Changes the record in memory only; the close below has to carry it to the file.
  g_settings.SaveType = 0;  // as a Yes to the drop's question does
  EXPECT_TRUE(CloseAndSeeQuit(window));
  char section[256];
  DWORD size = GetPrivateProfileSectionA("Kestrova", section, sizeof section,
                                         ".\\settings.ini");
  EXPECT_EQ(std::string(section, size),
            std::string("SaveType=0\0Link=0\0SaveFolder=D:\\out", 36));
  char other[8];
  // A key of another section must survive: the close replaces its own keys, not the whole file.
  GetPrivateProfileStringA("Other", "Keep", "", other, sizeof other, ".\\settings.ini");
  EXPECT_STREQ(other, "1");
}

TEST(MainWindow, StoredValueOutOfRangeEndsItBeforeItIsShown) {
  // The first file has a SaveType that loads elsewhere, so its Link alone is refused; the second
  // turns this round. The third holds no other key at all.
  const char* const files[] = {
      "[Kestrova]\r\nSaveType=2\r\nLink=2\r\nSaveFolder=D:\\keep\r\n",
      "[Kestrova]\r\nSaveType=3\r\nLink=1\r\nSaveFolder=D:\\keep\r\n",
      "[Kestrova]\r\nSaveType=10000\r\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    TemporaryCurrentDirectory directory;
    WriteFileBytes("settings.ini", file);
    EXPECT_EQ(CreateTestMainWindow(), nullptr);
    EXPECT_TRUE(ThreadWindowsOfClass("kestrova_gui").empty());
    MSG quit;
    // Takes the quit message off the queue; left there, it would end the message loop of a later
    // test at once.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
    std::string stored;
    ASSERT_TRUE(ReadFileBytes("settings.ini", &stored));
    // Equal bytes show that this way out skips the save that a normal close makes.
    EXPECT_EQ(stored, file);
  }
  DispatchPendingMessages();
}

}  // namespace
