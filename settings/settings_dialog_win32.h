// The settings dialog: edits the program's Settings record while it is open.
//
// The dialog is the resource "MYDLG". Its radio buttons and check box change
// g_settings the moment they are clicked; Cancel (and Esc) restores the
// values the dialog found when it opened, OK and the title bar's close
// button keep the changes. Nothing is written to the settings file here.
#ifndef KESTROVA_SETTINGS_SETTINGS_DIALOG_WIN32_H_
#define KESTROVA_SETTINGS_SETTINGS_DIALOG_WIN32_H_

#include <windows.h>

namespace kestrova {

// Runs the dialog modally over `owner`. Returns false when the dialog could
// not be created (DialogBoxParamA failed), true once it has been closed.
[[nodiscard]] bool RunSettingsDialog(HINSTANCE instance, HWND owner);

// The dialog procedure: TRUE for the messages it handles, FALSE for others.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                    LPARAM lParam);

// The folder browser's callback: on BFFM_INITIALIZED it selects the path
// passed as `data` (a NUL-terminated byte string). Returns 0 always.
int CALLBACK BrowseCallbackProc(HWND browser, UINT message, LPARAM lParam,
                                LPARAM data);

}  // namespace kestrova

#endif  // KESTROVA_SETTINGS_SETTINGS_DIALOG_WIN32_H_
