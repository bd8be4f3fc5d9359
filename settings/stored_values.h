// The rules for the numbers stored in "settings.ini": how their text is
// read and which values the program refuses to run with. Plain functions,
// apart from the store that reads the file.
#ifndef KESTROVA_SETTINGS_STORED_VALUES_H_
#define KESTROVA_SETTINGS_STORED_VALUES_H_

namespace kestrova {

// Bytes of the text buffer a stored number is read into, terminator
// included: at most four characters of each number are read.
constexpr int kStoredNumberSize = 5;

// Reads a stored number: leading white space (space, tab, LF, VT, FF, CR)
// is skipped, an optional "+" or "-" follows, then decimal digits up to the
// first byte that is not one. No digits read as 0. text is NUL-terminated
// and at most kStoredNumberSize - 1 characters long, as the store reads it.
int ParseStoredNumber(const char* text);

// A stored Link above 1 or a stored SaveType above 2 makes the program end
// at start. Negative values are accepted.
bool StoredLinkAccepted(int link);
bool StoredSaveTypeAccepted(int save_type);

}  // namespace kestrova

#endif  // KESTROVA_SETTINGS_STORED_VALUES_H_
