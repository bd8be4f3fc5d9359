// The conversion job of the Windows program: converts one dropped file
// with the engine and reports progress in the main window's title and
// failures in message boxes owned by it.
#ifndef KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_
#define KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_

#include <windows.h>

#include <string>

namespace kestrova {

// The window titles: idle, and the three status titles of a conversion.
constexpr char kIdleTitle[] = "Kestrova for GUI";
constexpr char kConvertingTitle[] = "Converting...";
constexpr char kFinishTitle[] = "Finish!";
constexpr char kErrorTitle[] = "Error!";

// Converts the dropped file source into an HTML page as g_settings.SaveType
// says: SourceFolder next to it, FixedFolder into SaveFolder. Shows
// "Converting...", then "Finish!" or, after the error box has been
// dismissed, "Error!" for 500 ms, then the idle title again. A path of
// MAX_PATH bytes or more is refused with the box for a path too long.
void ConvertFile(HWND window, const std::string& source);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_CONVERT_FILE_WIN32_H_
