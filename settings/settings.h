// The program's settings: the record, and the rules for its stored values.
//
// The record is plain data, one for the whole program; the settings store
// (settings_store_win32.h) loads it from and saves it to "settings.ini", the
// settings dialog and the drop handling change it, the conversion job reads
// it.
#ifndef KESTROVA_SETTINGS_SETTINGS_H_
#define KESTROVA_SETTINGS_SETTINGS_H_

namespace kestrova {

// Values of Settings::SaveType.
enum SaveTypeValue : int {
  SourceFolder = 0,  // pages go next to their sources
  AskEachTime = 1,   // every drop first asks to switch to SourceFolder
  FixedFolder = 2,   // pages go into SaveFolder
};

constexpr int kSaveFolderSize = 300;  // bytes, terminator included

struct Settings {
  int SaveType = SourceFolder;
  int Link = 1;  // only 1 turns links on
  char SaveFolder[kSaveFolderSize] = "";
};

// The program-wide record.
extern Settings g_settings;

}  // namespace kestrova

#endif  // KESTROVA_SETTINGS_SETTINGS_H_
