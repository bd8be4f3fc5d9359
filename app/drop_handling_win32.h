// The drop handling: answers WM_DROPFILES of the main window by checking
// once that the destination settings allow a conversion and then
// converting the dropped files one after another, in the shell's order.
// Files named on the command line (dropped on the program's icon, or sent
// to it) are converted the same way, as one drop.
#ifndef KESTROVA_APP_DROP_HANDLING_WIN32_H_
#define KESTROVA_APP_DROP_HANDLING_WIN32_H_

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace kestrova {

// Converts paths in order as one drop: stops accepting drops on window
// while it works, asks to switch to SourceFolder when SaveType is
// AskEachTime (No converts nothing), refuses a FixedFolder without a
// folder, converts each path, then accepts drops again. No paths, nothing
// done.
void ConvertFilesAsOneDrop(HWND window, const std::vector<std::string>& paths);

// Converts the dropped paths as one drop, then releases drop with
// DragFinish.
void HandleDroppedFiles(HWND window, HDROP drop);

}  // namespace kestrova

#endif  // KESTROVA_APP_DROP_HANDLING_WIN32_H_
