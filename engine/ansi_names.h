// Windows: names between UTF-16, in which the system gives them, and the
// ANSI code page, in which the program holds them (paths.h), without
// look-alikes: a name that the code page cannot hold is known as such, for
// under another name it would reach another file.
#ifndef KESTROVA_ENGINE_ANSI_NAMES_H_
#define KESTROVA_ENGINE_ANSI_NAMES_H_

#include <string>

namespace kestrova {

// text in the ANSI code page, into *ansi; false when it has a character
// the code page lacks, which then stands as '?'.
bool ToAnsi(const wchar_t* text, std::string* ansi);

// ansi in UTF-16; empty when it cannot be converted.
std::wstring FromAnsi(const std::string& ansi);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_ANSI_NAMES_H_
