#include "settings/stored_values.h"

#include "settings/settings.h"

namespace kestrova {
namespace {

bool IsStoredSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ParseStoredNumber(const char* text) {
  while (IsStoredSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  // The text is at most four characters long, so the value cannot overflow.
  int value = 0;
  for (; IsDigit(*text); ++text) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

bool StoredLinkAccepted(int link) { return link <= 1; }

bool StoredSaveTypeAccepted(int save_type) { return save_type <= FixedFolder; }

}  // namespace kestrova
