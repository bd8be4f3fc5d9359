// Where a page goes and what it is called, by the rules of the platform's
// paths.
//
// On Windows paths are ANSI (code page 932 on Japanese systems) and the shell
// path functions do the work, so a Shift_JIS character whose second byte is
// 0x5C is never taken for a backslash; paths live in MAX_PATH buffers. On
// POSIX systems "/" separates and names are taken as UTF-8 where they are.
#ifndef KESTROVA_ENGINE_PATHS_H_
#define KESTROVA_ENGINE_PATHS_H_

#include <string>
#include <string_view>

namespace kestrova {

// The page path for a source: the source's last component with its
// extension (from its last ".") replaced by ".html", or ".html" appended
// when it has none; next to the source when folder is empty, else in folder
// (joined with exactly one separator). Returns false when the result does not
// fit the platform's path limit (MAX_PATH on Windows).
bool PageDestination(std::string_view source, std::string_view folder,
                     std::string* destination);

// The last component of a path, extension included.
std::string FileNameOf(std::string_view path);

// folder and name joined with one separator between them ("notes" and
// "a.md" make "notes/a.md", and so do "notes/" and "a.md"); name alone
// where folder is empty. On Windows a folder that ends in ":" ("C:") takes
// no separator either.
std::string JoinPath(std::string_view folder, std::string_view name);

// A title as the markup of a page that declares charset: escaped like body
// text. On POSIX systems the characters beyond ASCII of valid UTF-8 become
// numeric character references (&#x...;), right whatever the page
// declares; other bytes pass as they are. On Windows names are in the ANSI
// code page and pass as bytes under a page that declares its character set
// (Shift_JIS, in code page 932); under any other, UTF-8 among them, their
// characters beyond ASCII become character references.
std::string TitleMarkup(std::string_view title, std::string_view charset);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_PATHS_H_
