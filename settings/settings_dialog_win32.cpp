#include "settings/settings_dialog_win32.h"

#include <shlobj.h>

#include <cstdio>

#include "resources/resource.h"
#include "settings/settings.h"

namespace kestrova {
namespace {

// Shown above the folder browser's tree; Shift_JIS in the program.
constexpr char kBrowseTitle[] = "フォルダの設定";

// OK reads at most this many bytes of the folder edit, terminator included:
// one byte short of SaveFolder, as the program has always read it. So OK
// keeps at most 298 bytes of a folder, and cuts by one a 299-byte folder
// that the settings file gave (the store takes those whole); a full-size
// read would change what OK stores for such a file.
constexpr int kFolderEditReadSize = kSaveFolderSize - 1;

// The record as the dialog found it, for Cancel.
struct Snapshot {
  int SaveType;
  int Link;
  char SaveFolder[kSaveFolderSize];
};

Snapshot g_snapshot;

// Controls looked up when the dialog opens.
HWND g_save_source_radio;
HWND g_save_ask_radio;
HWND g_save_fixed_radio;
HWND g_folder_edit;
HWND g_browse_button;

void TakeSnapshot() {
  g_snapshot.SaveType = g_settings.SaveType;
  g_snapshot.Link = g_settings.Link;
  std::snprintf(g_snapshot.SaveFolder, sizeof g_snapshot.SaveFolder, "%s",
                g_settings.SaveFolder);
}

void LookUpControls(HWND dialog) {
  g_save_source_radio = GetDlgItem(dialog, IDC_SAVE_SOURCE);
  g_save_ask_radio = GetDlgItem(dialog, IDC_SAVE_ASK);
  g_save_fixed_radio = GetDlgItem(dialog, IDC_SAVE_FIXED);
  g_folder_edit = GetDlgItem(dialog, IDC_FOLDER_EDIT);
  g_browse_button = GetDlgItem(dialog, IDC_BROWSE);
}

// The folder edit and the browse button only matter for FixedFolder.
void EnableFolderControls(BOOL enabled) {
  EnableWindow(g_browse_button, enabled);
  EnableWindow(g_folder_edit, enabled);
}

void CheckRadio(HWND radio) {
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
}

// Shows SaveType; a value outside the three choices checks no radio and
// leaves the folder controls as the template made them.
void ShowSaveType() {
  switch (g_settings.SaveType) {
    case SourceFolder:
      CheckRadio(g_save_source_radio);
      EnableFolderControls(FALSE);
      break;
    case AskEachTime:
      CheckRadio(g_save_ask_radio);
      EnableFolderControls(FALSE);
      break;
    case FixedFolder:
      CheckRadio(g_save_fixed_radio);
      EnableFolderControls(TRUE);
      break;
    default:
      break;
  }
}

void ShowLink(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_AUTOLINK, BM_SETCHECK,
                      static_cast<WPARAM>(g_settings.Link), 0);
}

void OnInitDialog(HWND dialog) {
  TakeSnapshot();
  LookUpControls(dialog);
  ShowLink(dialog);
  SetWindowTextA(g_folder_edit, g_settings.SaveFolder);
  ShowSaveType();
}

void OnSaveTypeClicked(int save_type) {
  g_settings.SaveType = save_type;
  EnableFolderControls(save_type == FixedFolder);
}

void OnAutoLinkClicked(HWND dialog) {
  g_settings.Link =
      IsDlgButtonChecked(dialog, IDC_AUTOLINK) == BST_CHECKED ? 1 : 0;
}

// The browser writes the folder's display name (not its path) into a buffer
// of its own, and leaves it undefined when cancelled; SaveFolder changes
// only when a folder came back with a file-system path.
void OnBrowseClicked(HWND dialog) {
  char display_name[MAX_PATH];
  BROWSEINFOA info = {};
  info.hwndOwner = dialog;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display_name;
  info.lpszTitle = kBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallbackProc;
  info.lParam = reinterpret_cast<LPARAM>(g_settings.SaveFolder);

  PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
  if (item != nullptr) {
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(item, path)) {
      std::snprintf(g_settings.SaveFolder, sizeof g_settings.SaveFolder, "%s",
                    path);
    }
    CoTaskMemFree(item);
  }
  SetWindowTextA(g_folder_edit, g_settings.SaveFolder);
}

void OnOkClicked(HWND dialog) {
  GetWindowTextA(g_folder_edit, g_settings.SaveFolder, kFolderEditReadSize);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

// A Link outside 0 and 1 (possible from the settings file) is not restored:
// it keeps whatever the check box last made of it.
void RestoreLink(HWND dialog) {
  if (g_settings.Link == g_snapshot.Link) return;
  if (g_snapshot.Link == 0 || g_snapshot.Link == 1) {
    g_settings.Link = g_snapshot.Link;
  }
  ShowLink(dialog);
}

void OnCancelClicked(HWND dialog) {
  g_settings.SaveType = g_snapshot.SaveType;
  RestoreLink(dialog);
  std::snprintf(g_settings.SaveFolder, sizeof g_settings.SaveFolder, "%s",
                g_snapshot.SaveFolder);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

// The close request ends the dialog as it stands, without restoring.
void OnClose(HWND dialog) { EndDialog(dialog, IDCANCEL); }

BOOL OnCommand(HWND dialog, int control) {
  switch (control) {
    case IDC_SAVE_SOURCE:
      OnSaveTypeClicked(SourceFolder);
      return TRUE;
    case IDC_SAVE_ASK:
      OnSaveTypeClicked(AskEachTime);
      return TRUE;
    case IDC_SAVE_FIXED:
      OnSaveTypeClicked(FixedFolder);
      return TRUE;
    case IDC_AUTOLINK:
      OnAutoLinkClicked(dialog);
      return TRUE;
    case IDC_BROWSE:
      OnBrowseClicked(dialog);
      return TRUE;
    case IDOK:
      OnOkClicked(dialog);
      return TRUE;
    case IDCANCEL:
      OnCancelClicked(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool RunSettingsDialog(HINSTANCE instance, HWND owner) {
  return DialogBoxParamA(instance, KESTROVA_DIALOG_NAME, owner,
                         SettingsDialogProc, 0) != -1;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                    LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return TRUE;  // the dialog manager sets the focus
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_CLOSE:
      OnClose(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

int CALLBACK BrowseCallbackProc(HWND browser, UINT message, LPARAM,
                                LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
  }
  return 0;
}

}  // namespace kestrova
