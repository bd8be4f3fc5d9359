#include "app/drop_handling_win32.h"

#include <string>

#include "engine/convert_file_win32.h"
#include "settings/settings.h"

namespace kestrova {
namespace {

// This file is compiled with the Shift_JIS execution character set.
constexpr char kWarningCaption[] = "警告";
constexpr char kAskEachTimeQuestion[] =
    "保存先設定が「変換時に保存先を指定する」になっています。\r\n"
    "このままでは一つずつ指定することになり面倒なことになります。\r\n"
    "「変換元のフォルダに保存する」に変更しますか？"
    "いいえの場合、この作業を中止します。";
constexpr char kNoFolderWarning[] =
    "変換先が指定されていません。\r\n"
    "設定メニューで指定してから再度変換してください。";

// Settles the destination once per drop: false when nothing may be
// converted. The answer Yes switches SaveType to SourceFolder for the rest
// of the run.
bool DestinationSettled(HWND window) {
  if (g_settings.SaveType == AskEachTime) {
    if (MessageBoxA(window, kAskEachTimeQuestion, kWarningCaption,
                    MB_ICONQUESTION | MB_YESNO) != IDYES) {
      return false;
    }
    g_settings.SaveType = SourceFolder;
  }
  if (g_settings.SaveType == FixedFolder && g_settings.SaveFolder[0] == '\0') {
    MessageBoxA(window, kNoFolderWarning, kWarningCaption, MB_ICONERROR);
    return false;
  }
  return true;
}

// Fetches dropped path index whole, however long, so that the conversion
// job can refuse a path too long rather than convert a cut one; false when
// the shell gives none.
bool FetchDroppedPath(HDROP drop, UINT index, std::string* path) {
  UINT length = DragQueryFileA(drop, index, nullptr, 0);
  if (length == 0) return false;
  path->assign(length, '\0');
  return DragQueryFileA(drop, index, &(*path)[0], length + 1) == length;
}

}  // namespace

void ConvertFilesAsOneDrop(HWND window, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  DragAcceptFiles(window, FALSE);
  if (DestinationSettled(window)) {
    for (const std::string& path : paths) ConvertFile(window, path);
  }
  DragAcceptFiles(window, TRUE);
}

void HandleDroppedFiles(HWND window, HDROP drop) {
  std::vector<std::string> paths;
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::string path;
  for (UINT index = 0; index < count; ++index) {
    if (FetchDroppedPath(drop, index, &path)) paths.push_back(path);
  }
  ConvertFilesAsOneDrop(window, paths);
  DragFinish(drop);
}

}  // namespace kestrova
