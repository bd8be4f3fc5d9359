#include "app/main_window_win32.h"

#include <shellapi.h>

#include "app/drop_handling_win32.h"
#include "engine/convert_file_win32.h"
#include "resources/resource.h"
#include "settings/settings_dialog_win32.h"
#include "settings/settings_store_win32.h"

namespace kestrova {

// This file is compiled with the Shift_JIS execution character set.
const char kDropPrompt[] = "ここにファイルをドロップしてください";

namespace {

constexpr char kSettingsButtonText[] = "設定";
constexpr char kFontFace[] = "ＭＳ ゴシック";
constexpr COLORREF kPaintColour = RGB(236, 233, 216);
constexpr int kWidth = 250;
constexpr int kHeight = 120;

// Created with the window, deleted when it closes; null before and after.
HFONT g_font = nullptr;

HFONT CreateWindowFont() {
  return CreateFontA(12, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH, kFontFace);
}

HWND CreateSettingsButton(HWND window, HINSTANCE instance) {
  return CreateWindowA("BUTTON", kSettingsButtonText, WS_CHILD | WS_VISIBLE,
                       170, 50, 60, 27, window,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SETTINGS)),
                       instance, nullptr);
}

// False when the window cannot be completed; it is then not created at all.
bool OnCreate(HWND window, const CREATESTRUCTA& create) {
  if (LoadSettings(window) == LoadStatus::kRefused) {
    return true;  // the window has already closed itself
  }
  DragAcceptFiles(window, TRUE);
  g_font = CreateWindowFont();
  HWND button = CreateSettingsButton(window, create.hInstance);
  if (g_font == nullptr || button == nullptr) {
    if (g_font != nullptr) DeleteObject(g_font);
    g_font = nullptr;
    return false;
  }
  SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  UpdateWindow(button);
  return true;
}

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SelectObject(dc, g_font);
  HBRUSH brush = CreateSolidBrush(kPaintColour);
  HGDIOBJ previous_brush = SelectObject(dc, brush);
  // One pixel beyond the client area on every side: the fill covers it all
  // and the outline stays out of sight.
  Rectangle(dc, -1, -1, kWidth + 1, kHeight + 1);
  SetBkColor(dc, kPaintColour);
  TextOutA(dc, 10, 20, kDropPrompt, lstrlenA(kDropPrompt));
  SelectObject(dc, previous_brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
}

void OnClose(HWND window) {
  // Problems with the settings file pass without a word: a failed write
  // only loses this run's changes.
  SaveSettings();
  DestroyWindow(window);
  if (g_font != nullptr) DeleteObject(g_font);
  g_font = nullptr;
}

void OnSettingsButton(HWND window) {
  HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  if (!RunSettingsDialog(instance, window)) {
    // Only a program without its dialog resource gets here.
    MessageBeep(MB_ICONERROR);
  }
}

void OnCommand(HWND window, int id) {
  if (id == IDC_SETTINGS) OnSettingsButton(window);
}

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = MainWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, KESTROVA_ICON_NAME);
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = static_cast<HCURSOR>(LoadImageA(
      nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = kMainWindowClass;
  return RegisterClassExA(&window_class);
}

HWND CreateMainWindow(HINSTANCE instance, int show_command) {
  HWND window = CreateWindowExA(
      WS_EX_ACCEPTFILES, kMainWindowClass, kIdleTitle,
      WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
      kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, show_command);
  UpdateWindow(window);
  return window;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window, *reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_CLOSE:
      OnClose(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      OnCommand(window, LOWORD(wParam));
      return 0;
    case WM_DROPFILES:
      HandleDroppedFiles(window, reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace kestrova
