#include "engine/convert_file_win32.h"

#include <string>

#include "engine/engine.h"
#include "engine/paths.h"
#include "settings/settings.h"

namespace kestrova {
namespace {

// This file is compiled with the Shift_JIS execution character set.
constexpr char kErrorCaption[] = "エラー";
constexpr char kSourceOpenFailedText[] =
    "エラーが発生しました。\r\nファイルが開けません。";
constexpr char kDestinationOpenFailedText[] =
    "エラーが発生しました。\r\nフォルダが存在しているか確認してください。";
constexpr char kSameFileText[] =
    "エラーが発生しました。\r\n変換元と変換先が同じファイルです。";
constexpr char kPathTooLongText[] =
    "エラーが発生しました。\r\n変換先のパスが長すぎます。";
constexpr char kBadSaveTypeText[] =
    "エラーが発生しました。\r\n保存先設定が正しくありません。";
constexpr char kReadFailedText[] =
    "エラーが発生しました。\r\nファイルの読み込みに失敗しました。";
constexpr char kWriteFailedText[] =
    "エラーが発生しました。\r\nファイルの書き込みに失敗しました。";

constexpr DWORD kStatusPause = 500;  // ms a status title stays visible

void ShowStatus(HWND window, const char* status) {
  SetWindowTextA(window, status);
  Sleep(kStatusPause);
  SetWindowTextA(window, kIdleTitle);
}

void Fail(HWND window, const char* text) {
  MessageBoxA(window, text, kErrorCaption, MB_ICONERROR | MB_OK);
  ShowStatus(window, kErrorTitle);
}

// The folder pages go into, "" for next to the source; null when the
// settings name no destination (a SaveType read from the file as negative,
// or a FixedFolder without a folder).
const char* DestinationFolder() {
  if (g_settings.SaveType == SourceFolder) return "";
  if (g_settings.SaveType == FixedFolder && g_settings.SaveFolder[0] != '\0') {
    return g_settings.SaveFolder;
  }
  return nullptr;
}

const char* FailureText(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::kSourceOpenFailed:
    case ConvertStatus::kSourceIsFolder:
    case ConvertStatus::kSourceLinkNotFollowed:
    case ConvertStatus::kFolderLinkNotFollowed:
    case ConvertStatus::kSourceFifoOfOtherUser:
    case ConvertStatus::kSourceSocketOfOtherUser:
    case ConvertStatus::kSourceDeviceOfOtherUser:
    case ConvertStatus::kStreamWithoutFolder:
      return kSourceOpenFailedText;
    case ConvertStatus::kDestinationOpenFailed:
    case ConvertStatus::kPageLinkNotFollowed:
    case ConvertStatus::kPageSpecialFile:
    case ConvertStatus::kPageOpenFileLink:
    case ConvertStatus::kPageReadOnly:
    case ConvertStatus::kPageNotWritable:
    case ConvertStatus::kFolderNotWritable:
    case ConvertStatus::kLinkFolderNotWritable:
    case ConvertStatus::kPageNotReplaceable:
    case ConvertStatus::kPageOwnerMayNotRead:
    case ConvertStatus::kNoTemporaryName:
    case ConvertStatus::kNoPlacementWithoutOverwriting:
    case ConvertStatus::kPageKept:
    case ConvertStatus::kFolderMissing:
    case ConvertStatus::kNotAFolder:
      return kDestinationOpenFailedText;
    case ConvertStatus::kSameFile: return kSameFileText;
    case ConvertStatus::kReadFailed: return kReadFailedText;
    case ConvertStatus::kWriteFailed: return kWriteFailedText;
    case ConvertStatus::kOk: break;
  }
  return nullptr;
}

}  // namespace

void ConvertFile(HWND window, const std::string& source) {
  SetWindowTextA(window, kConvertingTitle);
  // The ANSI file functions take no longer path; cut, it would name
  // another file.
  if (source.size() >= MAX_PATH) {
    Fail(window, kPathTooLongText);
    return;
  }
  const char* folder = DestinationFolder();
  if (folder == nullptr) {
    Fail(window, kBadSaveTypeText);
    return;
  }
  std::string destination;
  if (!PageDestination(source, folder, &destination)) {
    Fail(window, kPathTooLongText);
    return;
  }

  const std::string title = FileNameOf(source);
  DocumentOptions options;
  options.title = title;
  options.links = g_settings.Link == 1 ? LinkMode::kHttp : LinkMode::kNone;
  // The program's pages declare Shift_JIS, whatever their sources hold.
  options.charset = DeclaredCharset::Named("Shift_JIS");
  ConvertResult result = ConvertToPage(source, destination, options);
  if (result.status != ConvertStatus::kOk) {
    Fail(window, FailureText(result.status));
    return;
  }
  ShowStatus(window, kFinishTitle);
}

}  // namespace kestrova
