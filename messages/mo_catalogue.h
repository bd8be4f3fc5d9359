// A compiled message catalogue (.mo) as msgfmt writes it, read without
// libintl: the Windows build has none, and carries its catalogue as a
// resource (messages_win32.cpp).
#ifndef KESTROVA_MESSAGES_MO_CATALOGUE_H_
#define KESTROVA_MESSAGES_MO_CATALOGUE_H_

#include <string_view>
#include <vector>

namespace kestrova {

struct CatalogueEntry {
  std::string_view original;    // the message as the code has it
  std::string_view translated;  // its translation, in the catalogue's character set
};

// The entries of the catalogue held in bytes, in *entries sorted by
// original, each a view into bytes: every message but the header (the
// entry of ""), and of a message with plural forms its first form, under
// its singular. False, and no entries, where bytes are no little-endian
// catalogue of revision 0 or 1, or point outside themselves.
bool ReadMoCatalogue(std::string_view bytes, std::vector<CatalogueEntry>* entries);

}  // namespace kestrova

#endif  // KESTROVA_MESSAGES_MO_CATALOGUE_H_
