// Str* functions and the shell's size formatting.

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/shlwapi/detail/CaseFold.h"

namespace {

// Compares, searches, trims, copies and parses null-terminated wide strings, and turns byte counts
// into display text. The calls that ignore case go through one fold to upper case, so comparison
// and search agree on which letters are equal. The size calls build their full text as a
// std::wstring first and pass it to one helper that cuts it to the caller's buffer, wide or
// narrow. No state is kept between calls; the searches return pointers into the caller's own text,
// while StrDupW hands over new memory.
wchar_t Upper(wchar_t c) { return sonvera::shlwapi::detail::FoldUpper(c); }

// Stops at the first difference or at a null both strings share, so a `limit` beyond the end of
// either string does no harm; callers pass the largest size_t for "no limit".
int CompareNoCase(LPCWSTR a, LPCWSTR b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    wchar_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

// German defaults of the shell's number display.
constexpr wchar_t kDecimal = L',';
constexpr wchar_t kThousands = L'.';

// Three significant digits, undisplayed digits dropped.
std::wstring FormatByteSize(LONGLONG value) {
  // Negative values leave here too, so the cast to unsigned below sees only values from 1024 up.
  if (value < 1024) return std::to_wstring(value) + L" Bytes";
  static const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB", L"PB", L"EB"};
  // Work in thousandths of the unit with integers, so that nothing is
  // rounded up by floating point.
  unsigned long long v = static_cast<unsigned long long>(value);
  // `unit` and `divisor` move together: units[unit] stands for 1024 to the power of unit + 1. The
  // limit of 5 keeps the index inside `units` and the divisor at 2^60 at most. 1024000 bytes would
  // be 1000 KB, so they move on and read "0,97 MB".
  int unit = 0;
  unsigned long long divisor = 1024;
  // Move to the next unit while the number would need four digits.
  while (unit < 5 && v / divisor >= 1000) {
    divisor *= 1024;
    ++unit;
  }
  // Integer part and fraction (in thousandths) without overflow.
  unsigned long long whole = v / divisor;
  unsigned long long rest = v % divisor;
  // `rest` can come close to 2^60, and times 1000 that no longer fits 64 bits. For 1340 bytes
  // `rest` is 316, which gives 308 thousandths and "1,30 KB".
  unsigned long long thousandths = static_cast<unsigned long long>(
      (static_cast<unsigned __int128>(rest) * 1000) / divisor);
  std::wstring digits = std::to_wstring(whole);
  std::wstring text = digits;
  int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
  if (decimals) {
    wchar_t frac[4];
    // The padding keeps leading zeros: 1029 bytes leave 4 thousandths, written "004" and cut to
    // "1,00 KB". Taking the first digits of this text is what drops the others without rounding.
    swprintf(frac, 4, L"%03llu", thousandths);
    text += kDecimal;
    text.append(frac, static_cast<size_t>(decimals));
  }
  return text + L" " + units[unit];
}

template <class C>
C* CopyCut(const std::wstring& text, C* buffer, UINT size) {
  // A null or zero-sized buffer is handed back untouched. Otherwise one place is kept for the
  // null. The cast to a narrow character loses nothing, because the texts built here are plain
  // ASCII.
  if (!buffer || !size) return buffer;
  size_t n = std::min<size_t>(text.size(), size - 1);
  for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<C>(text[i]);
  buffer[n] = 0;
  return buffer;
}

}  // namespace

int StrCmpIW(LPCWSTR psz1, LPCWSTR psz2) {
  // A null pointer sorts before a string, and two nulls are equal; the other three comparisons
  // follow the same order.
  if (!psz1 || !psz2) return psz1 == psz2 ? 0 : psz1 ? 1 : -1;
  return CompareNoCase(psz1, psz2, static_cast<size_t>(-1));
}

int StrCmpNIW(LPCWSTR psz1, LPCWSTR psz2, int nChar) {
  if (nChar <= 0) return 0;
  if (!psz1 || !psz2) return psz1 == psz2 ? 0 : psz1 ? 1 : -1;
  return CompareNoCase(psz1, psz2, static_cast<size_t>(nChar));
}

int StrCmpW(LPCWSTR psz1, LPCWSTR psz2) {
  if (!psz1 || !psz2) return psz1 == psz2 ? 0 : psz1 ? 1 : -1;
  int r = wcscmp(psz1, psz2);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int StrCmpNW(LPCWSTR psz1, LPCWSTR psz2, int nChar) {
  if (nChar <= 0) return 0;
  if (!psz1 || !psz2) return psz1 == psz2 ? 0 : psz1 ? 1 : -1;
  int r = wcsncmp(psz1, psz2, static_cast<size_t>(nChar));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

LPWSTR StrStrW(LPCWSTR pszFirst, LPCWSTR pszSrch) {
  if (!pszFirst || !pszSrch || !*pszSrch) return nullptr;
  return const_cast<LPWSTR>(wcsstr(pszFirst, pszSrch));
}

LPWSTR StrStrIW(LPCWSTR pszFirst, LPCWSTR pszSrch) {
  if (!pszFirst || !pszSrch || !*pszSrch) return nullptr;
  size_t n = wcslen(pszSrch);
  // Near the end of the text the comparison meets its null before `n` characters are through and
  // reports a difference, so no length check is needed.
  for (const wchar_t* p = pszFirst; *p; ++p)
    if (CompareNoCase(p, pszSrch, n) == 0) return const_cast<LPWSTR>(p);
  return nullptr;
}

LPWSTR StrChrW(LPCWSTR pszStart, WCHAR wMatch) {
  if (!pszStart) return nullptr;
  for (const wchar_t* p = pszStart; *p; ++p)
    if (*p == wMatch) return const_cast<LPWSTR>(p);
  return nullptr;
}

LPWSTR StrChrIW(LPCWSTR pszStart, WCHAR wMatch) {
  if (!pszStart) return nullptr;
  for (const wchar_t* p = pszStart; *p; ++p)
    if (Upper(*p) == Upper(wMatch)) return const_cast<LPWSTR>(p);
  return nullptr;
}

LPWSTR StrRChrW(LPCWSTR pszStart, LPCWSTR pszEnd, WCHAR wMatch) {
  if (!pszStart) return nullptr;
  if (!pszEnd) pszEnd = pszStart + wcslen(pszStart);
  const wchar_t* found = nullptr;
  // Scans forward and remembers the latest match; a null inside the range ends the search before
  // pszEnd.
  for (const wchar_t* p = pszStart; p < pszEnd && *p; ++p)
    if (*p == wMatch) found = p;
  return const_cast<LPWSTR>(found);
}

BOOL StrToIntExW(LPCWSTR pszString, DWORD dwFlags, int* piRet) {
  if (!pszString || !piRet) return FALSE;
  const wchar_t* p = pszString;
  while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r') ++p;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  // Unsigned, so that too many digits wrap modulo 2^32 while they are gathered.
  unsigned int value = 0;
  bool digits = false;
  // Without the flag "0x1F" is read as decimal: the "0" counts, the "x" stops it, and the result
  // is 0 with TRUE. With the flag, "0x" and no hex digit after it ends in FALSE.
  if ((dwFlags & STIF_SUPPORT_HEX) && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
    for (p += 2; std::iswxdigit(*p); ++p) {
      digits = true;
      value = value * 16 + static_cast<unsigned>(std::iswdigit(*p) ? *p - L'0' : (Upper(*p) - L'A' + 10));
    }
  } else {
    for (; *p >= L'0' && *p <= L'9'; ++p) {
      digits = true;
      value = value * 10 + static_cast<unsigned>(*p - L'0');
    }
  }
  if (!digits) {
    *piRet = 0;
    return FALSE;
  }
  *piRet = negative ? -static_cast<int>(value) : static_cast<int>(value);
  return TRUE;
}

int StrToIntW(LPCWSTR pszSrc) {
  // Documented form: optional white space, optional sign, decimal digits;
  // reading stops at the first other character ("12b34" gives 12).
  int value = 0;
  // For a null source the call returns before it writes, so the 0 set above is the answer.
  StrToIntExW(pszSrc, STIF_DEFAULT, &value);
  return value;
}

BOOL StrTrimW(LPWSTR psz, LPCWSTR pszTrimChars) {
  if (!psz || !pszTrimChars) return FALSE;
  size_t len = wcslen(psz);
  size_t start = 0, end = len;
  while (start < end && wcschr(pszTrimChars, psz[start])) ++start;
  while (end > start && wcschr(pszTrimChars, psz[end - 1])) --end;
  if (start == 0 && end == len) return FALSE;
  // Source and target overlap, hence a move and not a copy. A text made up only of trim characters
  // has start == end here and becomes empty.
  wmemmove(psz, psz + start, end - start);
  psz[end - start] = 0;
  return TRUE;
}

LPWSTR StrCpyNW(LPWSTR pszDst, LPCWSTR pszSrc, int cchMax) {
  if (!pszDst || cchMax <= 0) return pszDst;
  int i = 0;
  if (pszSrc)
    for (; i < cchMax - 1 && pszSrc[i]; ++i) pszDst[i] = pszSrc[i];
  pszDst[i] = 0;
  return pszDst;
}

LPWSTR StrCatBuffW(LPWSTR pszDest, LPCWSTR pszSrc, int cchDestBuffSize) {
  if (!pszDest || !pszSrc || cchDestBuffSize <= 0) return pszDest;
  size_t len = wcslen(pszDest);
  // The size counts the whole buffer, not the room left: "abc" in a buffer of 5 leaves 2, which is
  // one more character and the null. A buffer that is already full stays as it is.
  if (static_cast<int>(len) < cchDestBuffSize)
    StrCpyNW(pszDest + len, pszSrc, cchDestBuffSize - static_cast<int>(len));
  return pszDest;
}

LPWSTR StrDupW(LPCWSTR pszSrch) {
  size_t len = pszSrch ? wcslen(pszSrch) : 0;
  auto copy = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (len + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  // A null source yields an allocated empty string, so a null result means that the allocation
  // failed.
  if (pszSrch) wmemcpy(copy, pszSrch, len + 1);
  else copy[0] = 0;
  return copy;
}

LPWSTR StrFormatByteSizeW(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf) {
  return CopyCut(FormatByteSize(qdw), pszBuf, cchBuf);
}
LPWSTR StrFormatByteSize64W(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf) {
  return CopyCut(FormatByteSize(qdw), pszBuf, cchBuf);
}
LPSTR StrFormatByteSize64A(LONGLONG qdw, LPSTR pszBuf, UINT cchBuf) {
  return CopyCut(FormatByteSize(qdw), pszBuf, cchBuf);
}
LPSTR StrFormatByteSizeA(DWORD dw, LPSTR pszBuf, UINT cchBuf) {
  return CopyCut(FormatByteSize(dw), pszBuf, cchBuf);
}

LPWSTR StrFormatKBSizeW(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf) {
  unsigned long long kb = (static_cast<unsigned long long>(qdw) + 1023) / 1024;
  std::wstring digits = std::to_wstring(kb), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the number of digits still to come is a multiple of
    // three: "1234567" gets one at i = 1 and i = 4. The test of `i` keeps it from the very front.
    if (i && (digits.size() - i) % 3 == 0) grouped += kThousands;
    grouped += digits[i];
  }
  return CopyCut(grouped + L" KB", pszBuf, cchBuf);
}
