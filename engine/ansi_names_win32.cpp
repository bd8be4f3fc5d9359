#include <windows.h>

#include "engine/ansi_names.h"

namespace kestrova {
namespace {

// text in the ANSI code page with WideCharToMultiByte, into *ansi; false,
// and *ansi empty, when the conversion fails.
bool Convert(const wchar_t* text, DWORD flags, BOOL* used_default, std::string* ansi) {
  ansi->clear();
  int size = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, nullptr, used_default);
  if (size <= 0) return false;
  ansi->assign(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text, -1, &(*ansi)[0], size, nullptr,
                          used_default) != size) {
    ansi->clear();
    return false;
  }
  ansi->pop_back();  // the terminating NUL
  return true;
}

}  // namespace

// Without WC_NO_BEST_FIT_CHARS a look-alike would stand for a character
// the code page lacks unnoticed ("e" for "é"). Code page 65001 (UTF-8, a
// choice in Windows 10 and later) takes neither that flag nor the
// question, and lacks only halves of surrogate pairs.
bool ToAnsi(const wchar_t* text, std::string* ansi) {
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lacking = FALSE;
  if (Convert(text, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
              utf8 ? nullptr : &lacking, ansi)) {
    return !lacking;
  }
  Convert(text, 0, nullptr, ansi);
  return false;
}

std::wstring FromAnsi(const std::string& ansi) {
  int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], size);
  wide.pop_back();  // the terminating NUL
  return wide;
}

}  // namespace kestrova
