// The settings store: the Settings record (settings.h) loaded from and
// saved to the private-profile file ".\settings.ini" in the current
// directory, section "Kestrova", keys "SaveType", "Link" and "SaveFolder".
#ifndef KESTROVA_SETTINGS_SETTINGS_STORE_WIN32_H_
#define KESTROVA_SETTINGS_SETTINGS_STORE_WIN32_H_

#include <windows.h>

namespace kestrova {

enum class LoadStatus {
  kLoaded,
  // A stored value is out of range: the close request has already been
  // sent to the window, synchronously, and the record is not the file's.
  kRefused,
};

// Fills g_settings from the file; missing keys take their defaults
// ("0", "1", ""). A Link above 1 or a SaveType above 2 sends WM_CLOSE to
// window at once.
LoadStatus LoadSettings(HWND window);

enum class SaveStatus {
  kSaved,
  kWriteFailed,  // e.g. a read-only current directory
  // The last load was refused; writing the record back would replace
  // stored values with ones never read, so the file is left as it is.
  kSkippedAfterRefusedLoad,
};

// Writes the three keys of g_settings to the file.
SaveStatus SaveSettings();

}  // namespace kestrova

#endif  // KESTROVA_SETTINGS_SETTINGS_STORE_WIN32_H_
