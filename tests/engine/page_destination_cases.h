// The page paths that PageDestination makes alike on every platform, as one
// table for the tests of each: written with "/" as the separator and as
// the root, and spelt by each test in its platform's own paths.
#ifndef KESTROVA_TESTS_ENGINE_PAGE_DESTINATION_CASES_H_
#define KESTROVA_TESTS_ENGINE_PAGE_DESTINATION_CASES_H_

namespace kestrova {

struct DestinationCase {
  const char* source;
  const char* folder;  // "" for next to the source
  const char* page;
};

inline constexpr DestinationCase kDestinationCases[] = {
    {"/docs/memo.txt", "", "/docs/memo.html"},
    {"/docs/README", "", "/docs/README.html"},
    {"memo.txt", "", "memo.html"},
    {"/docs/a.b.txt", "", "/docs/a.b.html"},
    {"/docs.d/notes", "", "/docs.d/notes.html"},
    {"/docs/memo.html", "", "/docs/memo.html"},
    {"/docs/.bashrc", "", "/docs/.html"},  // from the last dot
    {"/docs/.bashrc", "/out", "/out/.html"},
    {"/docs/memo.txt", "/out", "/out/memo.html"},
    {"/docs/memo.txt", "/out/", "/out/memo.html"},
    {"memo.txt", "/", "/memo.html"},
    // 表 ends in the byte 0x5C, a backslash in ASCII, which separates
    // nothing.
    {"/\x95\x5c.txt", "", "/\x95\x5c.html"},
    {"/docs/memo.txt", "/\x95\x5c", "/\x95\x5c/memo.html"},
    {"/\x95\x5c/memo.txt", "", "/\x95\x5c/memo.html"},
};

}  // namespace kestrova

#endif  // KESTROVA_TESTS_ENGINE_PAGE_DESTINATION_CASES_H_
