#pragma once
// Upper-casing for comparisons that ignore case. towupper alone depends on
// the process's locale (only ASCII in the "C" locale), so Latin-1 letters,
// which the program's German texts and file names are full of, are folded here,
// and every other letter by the platform's Unicode upper case (Greek,
// Cyrillic and the rest of Latin, as Windows folds them).

#include "platform/win32/nls/Characters.h"

namespace sonvera::shlwapi::detail {

inline wchar_t FoldUpper(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
  if (c == 0xFF) return static_cast<wchar_t>(0x178);
  CharUpperBuffW(&c, 1);
  return c;
}

}  // namespace sonvera::shlwapi::detail
