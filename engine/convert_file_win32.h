// The conversion job of the Windows program: converts one dropped file
// with the engine and reports progress in the main window's title and
// failures in message boxes owned by it.
#ifndef KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_
#define KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_

#include <windows.h>

namespace kestrova {

// The window titles: idle, and the three status titles of a conversion.
constexpr char kIdleTitle[] = "Kestrova for GUI";
constexpr char kConvertingTitle[] = "Converting...";
constexpr char kFinishTitle[] = "Finish!";
constexpr char kErrorTitle[] = "Error!";

// Converts dropped_path (a MAX_PATH buffer) into an HTML page as
// g_settings.SaveType says: SourceFolder next to it, FixedFolder into
// SaveFolder. Shows "Converting...", then "Finish!" or, after the error box
// has been dismissed, "Error!" for 500 ms, then the idle title again. When
// a destination was chosen, dropped_path holds it on return.
void ConvertFile(HWND window, char* dropped_path);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_
