// The drop handling: answers WM_DROPFILES of the main window by checking
// once that the destination settings allow a conversion and then
// converting the dropped files one after another, in the shell's order.
#ifndef KESTROVA_APP_DROP_HANDLING_WIN32_H_
#define KESTROVA_APP_DROP_HANDLING_WIN32_H_

#include <windows.h>
#include <shellapi.h>

namespace kestrova {

// Stops accepting drops on window while it works, asks to switch to
// SourceFolder when SaveType is AskEachTime (No converts nothing), refuses a
// FixedFolder without a folder, converts each path, then accepts drops again
// and releases drop with DragFinish.
void HandleDroppedFiles(HWND window, HDROP drop);

}  // namespace kestrova

#endif  // KESTROVA_APP_DROP_HANDLING_WIN32_H_
