/*
 * Moves the settings between g_settings and the profile file, with numbers stored as decimal text.
 * A load that meets an unacceptable number sets g_load_refused, which blocks saves until a later
 * load succeeds.
 */
#include "settings/settings_store_win32.h"

#include <cstdio>

#include "settings/settings.h"
#include "settings/stored_values.h"

namespace kestrova {
namespace {

// The leading ".\" matters: the profile functions look for a bare file name in the Windows
// directory.
constexpr char kFile[] = ".\\settings.ini";
constexpr char kSection[] = "Kestrova";

// Set by a refused load, cleared by every accepted one.
bool g_load_refused = false;

void ReadKey(const char* key, const char* fallback, char* buffer, DWORD size) {
  GetPrivateProfileStringA(kSection, key, fallback, buffer, size, kFile);
}

bool WriteNumber(const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileStringA(kSection, key, text, kFile) != 0;
}

LoadStatus Refuse(HWND window) {
  // Set before the message goes out, because SendMessageA returns only once WM_CLOSE is handled,
  // and a save made during that handling must already be blocked.
  g_load_refused = true;
  SendMessageA(window, WM_CLOSE, 0, 0);
  return LoadStatus::kRefused;
}

}  // namespace

LoadStatus LoadSettings(HWND window) {
  char save_type[kStoredNumberSize];
  char link[kStoredNumberSize];
  ReadKey("SaveType", "0", save_type, sizeof save_type);
  ReadKey("Link", "1", link, sizeof link);

  g_settings.Link = ParseStoredNumber(link);
  // A refusal here leaves the new Link in the record beside the previous SaveFolder and SaveType.
  if (!StoredLinkAccepted(g_settings.Link)) return Refuse(window);

  ReadKey("SaveFolder", "", g_settings.SaveFolder, sizeof g_settings.SaveFolder);

  g_settings.SaveType = ParseStoredNumber(save_type);
  if (!StoredSaveTypeAccepted(g_settings.SaveType)) return Refuse(window);

  g_load_refused = false;
  return LoadStatus::kLoaded;
}

SaveStatus SaveSettings() {
  if (g_load_refused) return SaveStatus::kSkippedAfterRefusedLoad;
  bool written = WriteNumber("SaveType", g_settings.SaveType);
  // The call stands left of && so that this key is still written after an earlier one failed.
  written = WriteNumber("Link", g_settings.Link) && written;
  written = WritePrivateProfileStringA(kSection, "SaveFolder",
                                       g_settings.SaveFolder, kFile) != 0 &&
            written;
  return written ? SaveStatus::kSaved : SaveStatus::kWriteFailed;
}

}  // namespace kestrova
