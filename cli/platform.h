// What the converter asks of the platform it runs on, beyond the engine:
// the command line's conventions and what a system error means. POSIX and
// Windows versions in platform_posix.cpp and platform_win32.cpp.
#ifndef KESTROVA_CLI_PLATFORM_H_
#define KESTROVA_CLI_PLATFORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/file_names.h"

namespace kestrova {

// A FILE whose name has characters the code page lacks (ReadArguments,
// ExpandWildcards): it could be reached only under another name, so it is
// never converted. Its name alone may not tell it from the others
// ("é.txt" and "☃.txt" are both "?.txt"), so it keeps where it came from.
struct UnusableFile {
  std::string name;     // as the program has it: '?' for each such character
  size_t argument = 0;  // a FILE given as such: its place among the arguments, from 1
  std::string pattern;  // a name a pattern matched (argument 0): that pattern
  std::wstring found;   // and the name as the search found it (Windows)
};

// The program's arguments as the program names files, in place of *argc
// and *argv (the program's name first): in the ANSI code page on Windows,
// the one the A functions take. There argv cannot be trusted with a
// character the code page lacks: it stands as '?', a wildcard ("絵文字😀.txt"
// as "絵文字??.txt"), or as a look-alike ("café.txt" as "cafe.txt"), either
// of which may name another file. So they are read again from the wide
// command line, split by the rules that split argv, into strings kept for
// the rest of the program, as argv's are; an argument with such a
// character holds '?' in its place, and its (*unusable)[i] (for
// (*argv)[i + 1]) is true (WriteOnConsoleAsTyped finds it again by its
// place). Elsewhere the arguments stay argv's, each usable.
// False when the command line cannot be read.
bool ReadArguments(int* argc, char*** argv, std::vector<bool>* unusable);

// Whether a FILE operand is a pattern the program expands itself: on
// Windows, '*' or '?' in the last part of the path ("*.txt",
// "notes\memo?.txt"); elsewhere none, since the shell has expanded them.
bool IsWildcardPattern(const std::string& operand);

// Replaces each pattern among the FILE operands by the names it matches,
// in byte order, kept for the rest of the program. Windows hands patterns
// to the program as they are, and its programs expand them; a pattern that
// matches nothing stays, and then fails as a file that cannot be opened. A
// name matched that the code page cannot hold goes to *unusable instead,
// as ReadArguments gives it, with the pattern; a pattern that matches such
// names only is gone. Only operands are given: an option's value is never
// a pattern.
void ExpandWildcards(FileNames* operands, std::vector<UnusableFile>* unusable);

// Where the standard error is a console (Windows), writes on it
// "kestrova: NAME: detail" with the file's name as it was typed or found,
// in UTF-16 (WriteConsoleW), and is true; false where it is none, or the
// line could not be written there: the caller then says it in the code
// page.
bool WriteOnConsoleAsTyped(const UnusableFile& file, std::string_view detail);

// Whether text holds a separator of the platform's paths: "/", and on
// Windows "\" too (a character of its own, never the second byte of a
// double-byte one).
bool HoldsPathSeparator(const std::string& text);

// Whether an operand is the platform's own way of asking for help: "/?" on
// Windows; none elsewhere.
bool IsHelpRequest(const std::string& operand);

// Whether a system error says that another program has the file open in a
// way that keeps it from being replaced (Windows' sharing violation).
bool IsFileInUse(int system_error);

}  // namespace kestrova

#endif  // KESTROVA_CLI_PLATFORM_H_
