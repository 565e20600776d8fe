/*
 * Provides the Windows runtime's string functions on top of a few templates shared by the wide and
 * narrow forms. Integer parsing goes through ParseMagnitude, whose unsigned value and sign
 * ParseSigned or ParseUnsigned then fit to a 32-bit or 64-bit range; integer output goes through
 * ToText. The checked copies meet in CopyS, which CatS calls once it has found the end of the
 * destination. Case mapping depends on the process locale, which the string loops read once up
 * front and pass down as a flag. Failures are reported through errno, a returned code or both.
 */
#include "platform/crt/Strings.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/crt/detail/AnsiCodePage.h"

namespace sonvera::crt {
namespace {

// Windows starts every program in the "C" locale, where the runtime maps
// only A-Z; setlocale turns on the full tables.
bool LocaleIsC() {
  // A null second argument asks for the current locale without changing it.
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The caller passes the locale flag in, so a loop over a long string does not query the locale for
// each character. In the "C" locale only A-Z change; letters such as U+00C4 stay as they are.
wchar_t LowerW(wchar_t ch, bool cLocale) {
  if (cLocale) return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
}
wchar_t UpperW(wchar_t ch, bool cLocale) {
  if (cLocale) return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - 32) : ch;
  return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
}
// Narrow text is 1252; its bytes are mapped through their wide form.
char LowerA(char ch, bool cLocale) {
  if (cLocale) return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  char out;
  // The unsigned cast hands over a byte such as 0xE9 as 233 and not as a negative number. When the
  // conversion back to narrow text reports failure, out is not used and the original byte is kept,
  // so the mapping does not lose characters.
  return detail::WideToAnsi(LowerW(detail::AnsiToWide(static_cast<unsigned char>(ch)), false), out) ? out : ch;
}
char UpperA(char ch, bool cLocale) {
  if (cLocale) return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  char out;
  return detail::WideToAnsi(UpperW(detail::AnsiToWide(static_cast<unsigned char>(ch)), false), out) ? out : ch;
}

template <class C>
bool IsSpace(C ch) {
  if constexpr (sizeof(C) == 1)
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
  else
    return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

// Letters count from 10, so 'z' is 35, the highest digit of base 36. The 99 for other characters
// is above each permitted base and ends the digit loop, also at the terminator.
template <class C>
int DigitValue(C ch) {
  if (ch >= C('0') && ch <= C('9')) return static_cast<int>(ch - C('0'));
  if (ch >= C('a') && ch <= C('z')) return static_cast<int>(ch - C('a')) + 10;
  if (ch >= C('A') && ch <= C('Z')) return static_cast<int>(ch - C('A')) + 10;
  return 99;
}

// The strtol family with an explicit range: reads white space, a sign, the
// base prefix and digits; reports the magnitude and whether it overflowed
// `limit`.
template <class C>
bool ParseMagnitude(const C* text, C** end, int base, uint64_t limit, uint64_t& magnitude, bool& negative,
                    bool& overflow) {
  magnitude = 0;
  negative = false;
  overflow = false;
  // Set before the checks, so that a rejected base or a text without a number leaves *end at the
  // start of the text.
  if (end) *end = const_cast<C*>(text);
  if (text == nullptr || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return false;
  }
  const C* p = text;
  while (IsSpace(*p)) ++p;
  if (*p == C('-') || *p == C('+')) {
    negative = *p == C('-');
    ++p;
  }
  // The prefix counts only with a hexadecimal digit behind it. "0xg" is read as the number 0, and
  // *end then points at the 'x'.
  if ((base == 0 || base == 16) && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X')) && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == C('0')) ? 8 : 10;
  }
  const C* digits = p;
  for (; DigitValue(*p) < base; ++p) {
    uint64_t d = static_cast<uint64_t>(DigitValue(*p));
    // Tests whether magnitude * base + d would pass the limit without computing it, as the product
    // could wrap. With limit 2147483648 and magnitude 214748364 in base 10, the digit 8 gives
    // 214748364 on the right and is accepted, while 9 gives 214748363 and overflows. The limits
    // passed in are far above 35, so limit - d cannot wrap.
    if (overflow || magnitude > (limit - d) / static_cast<uint64_t>(base)) {
      overflow = true;
      // The remaining digits are still read after an overflow, so that *end lands behind the whole
      // number.
      continue;
    }
    magnitude = magnitude * static_cast<uint64_t>(base) + d;
  }
  if (p == digits) return false;  // no number: *end stays at the start
  if (end) *end = const_cast<C*>(p);
  return true;
}

// Returns the number clamped to minValue..maxValue, with errno ERANGE when it had to be clamped.
// Text without a number gives 0 and leaves errno alone, so a caller tells it from a real zero by
// *end.
template <class C>
int64_t ParseSigned(const C* text, C** end, int base, int64_t minValue, int64_t maxValue) {
  uint64_t magnitude;
  bool negative, overflow;
  uint64_t limit = static_cast<uint64_t>(maxValue) + 1;  // room for the negative extreme
  if (!ParseMagnitude(text, end, base, limit, magnitude, negative, overflow)) return 0;
  if (negative) {
    if (overflow || magnitude > static_cast<uint64_t>(maxValue) + 1) {
      errno = ERANGE;
      return minValue;
    }
    // For 64 bits the magnitude 2^63 has no positive int64_t form to negate, so the lowest value
    // is returned directly.
    return magnitude == static_cast<uint64_t>(maxValue) + 1 ? minValue : -static_cast<int64_t>(magnitude);
  }
  // ParseMagnitude lets one more than maxValue pass for the sake of the negative side, so the
  // positive side is checked again: "2147483648" ends here for 32 bits and gives 2147483647.
  if (overflow || magnitude > static_cast<uint64_t>(maxValue)) {
    errno = ERANGE;
    return maxValue;
  }
  return static_cast<int64_t>(magnitude);
}

// maxValue is both the limit and the bit mask of the result, so it must have the form 2^n - 1. For
// 32 bits "-1" gives 4294967295 without an error, while "4294967296" gives the same value with
// ERANGE.
template <class C>
uint64_t ParseUnsigned(const C* text, C** end, int base, uint64_t maxValue) {
  uint64_t magnitude;
  bool negative, overflow;
  if (!ParseMagnitude(text, end, base, maxValue, magnitude, negative, overflow)) return 0;
  if (overflow) {
    errno = ERANGE;
    return maxValue;
  }
  // A negative number gives its two's complement in the type's width.
  return negative ? ((0 - magnitude) & maxValue) : magnitude;
}

// Writes the digits, a '-' if asked for, and the terminator, and returns the length without the
// terminator. out has no bound here: 64 bits in radix 2 take 64 digits, so 65 characters are
// needed with the terminator.
template <class C>
size_t ToText(uint64_t magnitude, bool negative, int radix, C* out) {
  C reversed[72];
  size_t n = 0;
  // The body runs at least once, so that 0 gives "0" and not an empty text. The digits come out
  // lowest first and are turned round below.
  do {
    unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
    reversed[n++] = static_cast<C>(d < 10 ? '0' + d : 'a' + d - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude != 0);
  size_t len = 0;
  if (negative) out[len++] = C('-');
  while (n > 0) out[len++] = reversed[--n];
  out[len] = 0;
  return len;
}

// The form without a size: the caller's buffer must hold the longest result for the radix, up to
// 33 characters for a 32-bit value in radix 2. The buffer is returned even after an error, so
// errno tells a bad radix.
template <class C>
C* IntToText(int64_t value, bool isSigned, uint64_t mask, C* buffer, int radix) {
  if (buffer == nullptr) {
    errno = EINVAL;
    return buffer;
  }
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    errno = EINVAL;
    return buffer;
  }
  // Only radix 10 shows a minus sign. In other radixes a negative value prints its two's
  // complement cut by the mask: an int -1 in radix 16 gives "ffffffff", where the widened 64-bit
  // value alone would give 16 digits.
  bool negative = isSigned && radix == 10 && value < 0;
  // Subtracting from 0 in unsigned arithmetic also works for the lowest 64-bit value, whose
  // magnitude 2^63 does not fit int64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : (static_cast<uint64_t>(value) & mask);
  ToText(magnitude, negative, radix, buffer);
  return buffer;
}

template <class C>
errno_t IntToTextS(int64_t value, bool isSigned, uint64_t mask, C* buffer, size_t size, int radix) {
  if (buffer == nullptr || size == 0) return errno = EINVAL;
  // Emptied first, so that a bad radix or a result that is too long leaves an empty string.
  buffer[0] = 0;
  if (radix < 2 || radix > 36) return errno = EINVAL;
  bool negative = isSigned && radix == 10 && value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : (static_cast<uint64_t>(value) & mask);
  // The text is built in a local array and copied only when it fits, so the caller's buffer
  // receives no partial number. "-123" needs a size of 5.
  C text[72];
  size_t len = ToText(magnitude, negative, radix, text);
  if (len + 1 > size) return errno = ERANGE;
  std::memcpy(buffer, text, (len + 1) * sizeof(C));
  return 0;
}

template <class C>
size_t Length(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Copies at most count characters and adds the terminator. The size must exceed the number copied,
// or the destination is emptied and ERANGE returned; with _TRUNCATE the text is cut instead. For
// size 4 and "abcdef", count 3 gives "abc" and 0, count 5 gives "" and ERANGE, and _TRUNCATE gives
// "abc" and STRUNCATE.
template <class C>
errno_t CopyS(C* dest, size_t size, const C* src, size_t count) {
  if (dest == nullptr || size == 0) return errno = EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return errno = EINVAL;
  }
  // The count is tested before the character is read, so a source without a terminator is fine as
  // long as it holds count characters.
  size_t n = 0;
  while (n < count && src[n]) ++n;
  if (n >= size) {
    if (count == _TRUNCATE) {
      std::memmove(dest, src, (size - 1) * sizeof(C));
      dest[size - 1] = 0;
      // A cut text is an expected result here, so errno is left alone.
      return STRUNCATE;
    }
    dest[0] = 0;
    return errno = ERANGE;
  }
  // memmove keeps the copied text right when source and destination overlap.
  std::memmove(dest, src, n * sizeof(C));
  dest[n] = 0;
  return 0;
}

template <class C>
errno_t CatS(C* dest, size_t size, const C* src, size_t count) {
  if (dest == nullptr || size == 0) return errno = EINVAL;
  // The search for the end stays within size, since the destination may hold no terminator.
  size_t used = 0;
  while (used < size && dest[used]) ++used;
  if (used == size) {  // the destination is not terminated within its size
    dest[0] = 0;
    return errno = EINVAL;
  }
  if (src == nullptr) {
    dest[0] = 0;
    return errno = EINVAL;
  }
  errno_t r = CopyS(dest + used, size - used, src, count);
  // On failure CopyS has emptied only the part from dest + used on, so the old text in front must
  // be cleared as well. STRUNCATE is left out: the joined and cut text is the result.
  if (r == ERANGE || r == EINVAL) dest[0] = 0;
  return r;
}

// Cuts the text in place and keeps its position in *context, which belongs to the caller, so
// several texts can be split in turn. Runs of delimiters count as one: "a,,b" gives "a" and "b".
// The first call passes the text and later ones null.
template <class C>
C* Tokenize(C* text, const C* delimiters, C** context) {
  if (context == nullptr || delimiters == nullptr || (text == nullptr && *context == nullptr)) {
    errno = EINVAL;
    return nullptr;
  }
  C* p = text ? text : *context;
  auto isDelim = [delimiters](C ch) {
    for (const C* d = delimiters; *d; ++d)
      if (*d == ch) return true;
    return false;
  };
  while (*p && isDelim(*p)) ++p;
  // The context is left on the terminator, so further calls with null text return null again
  // without an error.
  if (*p == 0) {
    *context = p;
    return nullptr;
  }
  C* token = p;
  while (*p && !isDelim(*p)) ++p;
  // Steps past the delimiter just overwritten; at the end of the text it must not move, or the
  // next call would read behind the terminator.
  if (*p) *p++ = 0;
  *context = p;
  return token;
}

template <class C, class Map>
errno_t MapS(C* text, size_t size, Map map) {
  if (text == nullptr) return errno = EINVAL;
  // The terminator is looked for before a character is changed. A text without one within size is
  // emptied and gives EINVAL; with size 0 nothing is written.
  size_t n = 0;
  while (n < size && text[n]) ++n;
  if (n == size) {
    if (size > 0) text[0] = 0;
    return errno = EINVAL;
  }
  for (size_t i = 0; i < n; ++i) text[i] = map(text[i]);
  return 0;
}

template <class C>
void Reverse(C* text) {
  size_t n = Length(text);
  // Swapping stops at the middle, so an odd length leaves its centre character in place and an
  // empty text does nothing.
  for (size_t i = 0; i < n / 2; ++i) std::swap(text[i], text[n - 1 - i]);
}

}  // namespace

wchar_t ToLowerW(wchar_t ch) { return LowerW(ch, LocaleIsC()); }
wchar_t ToUpperW(wchar_t ch) { return UpperW(ch, LocaleIsC()); }
char ToLowerA(char ch) { return LowerA(ch, LocaleIsC()); }
char ToUpperA(char ch) { return UpperA(ch, LocaleIsC()); }

// The 32-bit bounds hold whatever the width of the host's own long: "4294967295" gives 2147483647
// with ERANGE.
LONG wcstol_win(const wchar_t* text, wchar_t** end, int base) {
  return static_cast<LONG>(ParseSigned(text, end, base, INT32_MIN, INT32_MAX));
}
ULONG wcstoul_win(const wchar_t* text, wchar_t** end, int base) {
  return static_cast<ULONG>(ParseUnsigned(text, end, base, UINT32_MAX));
}
LONG strtol_win(const char* text, char** end, int base) {
  return static_cast<LONG>(ParseSigned(text, end, base, INT32_MIN, INT32_MAX));
}
ULONG strtoul_win(const char* text, char** end, int base) {
  return static_cast<ULONG>(ParseUnsigned(text, end, base, UINT32_MAX));
}
LONG atol_win(const char* text) {
  // The cast gives the null pointer a type; from a bare nullptr the compiler could not deduce the
  // template's character type.
  return static_cast<LONG>(ParseSigned(text, static_cast<char**>(nullptr), 10, INT32_MIN, INT32_MAX));
}

}  // namespace sonvera::crt

using namespace sonvera::crt;

// ---- comparison ----

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count) {
  // Tested before the pointers, so a count of 0 compares equal even with null arguments.
  if (count == 0) return 0;
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  bool c = LocaleIsC();
  for (size_t i = 0; i < count; ++i) {
    wchar_t la = LowerW(a[i], c), lb = LowerW(b[i], c);
    // A difference or a shared terminator ends the loop. If one string is shorter, its 0 differs
    // from the other's character, so neither is read past its end. The result is the distance
    // between the two lower-case characters, so callers should test its sign only.
    if (la != lb || la == 0) return static_cast<int>(la) - static_cast<int>(lb);
  }
  return 0;
}
int _wcsicmp(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  return _wcsnicmp(a, b, SIZE_MAX);
}
int wcsicmp(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
int wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count) { return _wcsnicmp(a, b, count); }

int _strnicmp(const char* a, const char* b, size_t count) {
  if (count == 0) return 0;
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  bool c = LocaleIsC();
  for (size_t i = 0; i < count; ++i) {
    // Compared as unsigned bytes, so that characters above 0x7F sort after ASCII and not before
    // it.
    unsigned char la = static_cast<unsigned char>(LowerA(a[i], c));
    unsigned char lb = static_cast<unsigned char>(LowerA(b[i], c));
    if (la != lb || la == 0) return static_cast<int>(la) - static_cast<int>(lb);
  }
  return 0;
}
int _stricmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  return _strnicmp(a, b, SIZE_MAX);
}

namespace {
// Copies up to count characters, or to the terminator if it comes first, in lower case. The
// collating functions that ignore case compare such copies, as wcscoll itself takes case into
// account.
std::wstring LowerCopy(const wchar_t* s, size_t count) {
  bool c = LocaleIsC();
  std::wstring out;
  for (size_t i = 0; i < count && s[i]; ++i) out.push_back(LowerW(s[i], c));
  return out;
}
int Collate(const std::wstring& a, const std::wstring& b) {
  int r = std::wcscoll(a.c_str(), b.c_str());
  // The sign of the host's result is reduced to -1, 0 or 1.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
}  // namespace

int _wcscoll(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  return std::wcscoll(a, b);
}
int _wcsncoll(const wchar_t* a, const wchar_t* b, size_t count) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  // wcscoll needs terminated text and knows no count, so the limited parts are copied first.
  // wcsnlen keeps the reading within count.
  return Collate(std::wstring(a, wcsnlen(a, count)), std::wstring(b, wcsnlen(b, count)));
}
int _wcsicoll(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  return Collate(LowerCopy(a, SIZE_MAX), LowerCopy(b, SIZE_MAX));
}
int _wcsnicoll(const wchar_t* a, const wchar_t* b, size_t count) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  return Collate(LowerCopy(a, count), LowerCopy(b, count));
}
int _stricoll(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  // Narrow text is collated in its wide form, so it follows the same order as _wcsicoll.
  std::wstring wa = sonvera::crt::detail::AnsiToWide(a), wb = sonvera::crt::detail::AnsiToWide(b);
  return Collate(LowerCopy(wa.c_str(), SIZE_MAX), LowerCopy(wb.c_str(), SIZE_MAX));
}

// ---- in-place changes ----

wchar_t* _wcslwr(wchar_t* text) {
  if (text == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool c = LocaleIsC();
  for (wchar_t* p = text; *p; ++p) *p = LowerW(*p, c);
  return text;
}
wchar_t* _wcsupr(wchar_t* text) {
  if (text == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool c = LocaleIsC();
  for (wchar_t* p = text; *p; ++p) *p = UpperW(*p, c);
  return text;
}
char* _strlwr(char* text) {
  if (text == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool c = LocaleIsC();
  for (char* p = text; *p; ++p) *p = LowerA(*p, c);
  return text;
}
char* _strupr(char* text) {
  if (text == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool c = LocaleIsC();
  for (char* p = text; *p; ++p) *p = UpperA(*p, c);
  return text;
}
errno_t _wcslwr_s(wchar_t* text, size_t size) {
  // Read once and captured, so that the whole text is mapped by the same rule.
  bool c = LocaleIsC();
  return MapS(text, size, [c](wchar_t ch) { return LowerW(ch, c); });
}
errno_t _wcsupr_s(wchar_t* text, size_t size) {
  bool c = LocaleIsC();
  return MapS(text, size, [c](wchar_t ch) { return UpperW(ch, c); });
}
errno_t _strlwr_s(char* text, size_t size) {
  bool c = LocaleIsC();
  return MapS(text, size, [c](char ch) { return LowerA(ch, c); });
}
errno_t _strupr_s(char* text, size_t size) {
  bool c = LocaleIsC();
  return MapS(text, size, [c](char ch) { return UpperA(ch, c); });
}
wchar_t* _wcsrev(wchar_t* text) {
  // A null text is handed back without setting errno, unlike in the case functions above.
  if (text) Reverse(text);
  return text;
}
char* _strrev(char* text) {
  if (text) Reverse(text);
  return text;
}
wchar_t* _wcsset(wchar_t* text, wchar_t ch) {
  if (text)
    for (wchar_t* p = text; *p; ++p) *p = ch;
  return text;
}
wchar_t* _wcsnset(wchar_t* text, wchar_t ch, size_t count) {
  if (text)
    for (size_t i = 0; i < count && text[i]; ++i) text[i] = ch;
  return text;
}

// ---- copies ----

wchar_t* _wcsdup(const wchar_t* text) {
  // Null gives null and leaves errno alone, so ENOMEM marks a failed allocation. The copy comes
  // from malloc and belongs to the caller, who releases it with free.
  if (text == nullptr) return nullptr;
  size_t n = Length(text) + 1;
  auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
  if (copy == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  std::memcpy(copy, text, n * sizeof(wchar_t));
  return copy;
}
char* _strdup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  std::memcpy(copy, text, n);
  return copy;
}
// SIZE_MAX - 1 means "no limit". SIZE_MAX itself equals _TRUNCATE, and CopyS would then cut a long
// text where this function has to fail with ERANGE.
errno_t wcscpy_s(wchar_t* dest, size_t size, const wchar_t* src) { return CopyS(dest, size, src, SIZE_MAX - 1); }
errno_t wcsncpy_s(wchar_t* dest, size_t size, const wchar_t* src, size_t count) {
  return CopyS(dest, size, src, count);
}
// Uses SIZE_MAX - 1 for the same reason as wcscpy_s: a text that does not fit must empty the
// destination, not be cut.
errno_t wcscat_s(wchar_t* dest, size_t size, const wchar_t* src) { return CatS(dest, size, src, SIZE_MAX - 1); }
errno_t wcsncat_s(wchar_t* dest, size_t size, const wchar_t* src, size_t count) {
  return CatS(dest, size, src, count);
}
errno_t strcpy_s(char* dest, size_t size, const char* src) { return CopyS(dest, size, src, SIZE_MAX - 1); }
errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count) { return CopyS(dest, size, src, count); }
errno_t strcat_s(char* dest, size_t size, const char* src) { return CatS(dest, size, src, SIZE_MAX - 1); }
errno_t strncat_s(char* dest, size_t size, const char* src, size_t count) { return CatS(dest, size, src, count); }
wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context) {
  return Tokenize(text, delimiters, context);
}
char* strtok_s(char* text, const char* delimiters, char** context) { return Tokenize(text, delimiters, context); }

// ---- text to number ----

int _wtoi(const wchar_t* text) {
  // A number out of range is clamped with ERANGE, so "3000000000" gives 2147483647; trailing text
  // is ignored, so "12ab" gives 12.
  return static_cast<int>(ParseSigned(text, static_cast<wchar_t**>(nullptr), 10, INT32_MIN, INT32_MAX));
}
LONG _wtol(const wchar_t* text) {
  return static_cast<LONG>(ParseSigned(text, static_cast<wchar_t**>(nullptr), 10, INT32_MIN, INT32_MAX));
}
__int64 _wtoi64(const wchar_t* text) {
  return ParseSigned(text, static_cast<wchar_t**>(nullptr), 10, INT64_MIN, INT64_MAX);
}
double _wtof(const wchar_t* text) {
  // Checked here because wcstod would read through the null pointer.
  if (text == nullptr) {
    errno = EINVAL;
    return 0.0;
  }
  return std::wcstod(text, nullptr);
}
__int64 _atoi64(const char* text) { return ParseSigned(text, static_cast<char**>(nullptr), 10, INT64_MIN, INT64_MAX); }
__int64 _wcstoi64(const wchar_t* text, wchar_t** end, int base) {
  return ParseSigned(text, end, base, INT64_MIN, INT64_MAX);
}
UINT64 _wcstoui64(const wchar_t* text, wchar_t** end, int base) { return ParseUnsigned(text, end, base, UINT64_MAX); }
__int64 _strtoi64(const char* text, char** end, int base) { return ParseSigned(text, end, base, INT64_MIN, INT64_MAX); }
UINT64 _strtoui64(const char* text, char** end, int base) { return ParseUnsigned(text, end, base, UINT64_MAX); }

// ---- number to text ----

wchar_t* _itow(int value, wchar_t* buffer, int radix) { return IntToText(value, true, UINT32_MAX, buffer, radix); }
wchar_t* _ltow(LONG value, wchar_t* buffer, int radix) { return IntToText(value, true, UINT32_MAX, buffer, radix); }
wchar_t* _ultow(ULONG value, wchar_t* buffer, int radix) { return IntToText(value, false, UINT32_MAX, buffer, radix); }
wchar_t* _i64tow(__int64 value, wchar_t* buffer, int radix) { return IntToText(value, true, UINT64_MAX, buffer, radix); }
wchar_t* _ui64tow(UINT64 value, wchar_t* buffer, int radix) {
  // The cast only carries the bits through the shared signed parameter. With isSigned false and
  // the full mask they come back unchanged, so the highest value prints as 18446744073709551615
  // and not as -1.
  return IntToText(static_cast<int64_t>(value), false, UINT64_MAX, buffer, radix);
}
errno_t _itow_s(int value, wchar_t* buffer, size_t size, int radix) {
  return IntToTextS(value, true, UINT32_MAX, buffer, size, radix);
}
errno_t _ltow_s(LONG value, wchar_t* buffer, size_t size, int radix) {
  return IntToTextS(value, true, UINT32_MAX, buffer, size, radix);
}
errno_t _ultow_s(ULONG value, wchar_t* buffer, size_t size, int radix) {
  // isSigned is false, so radix 10 shows no minus sign either.
  return IntToTextS(value, false, UINT32_MAX, buffer, size, radix);
}
errno_t _i64tow_s(__int64 value, wchar_t* buffer, size_t size, int radix) {
  return IntToTextS(value, true, UINT64_MAX, buffer, size, radix);
}
errno_t _ui64tow_s(UINT64 value, wchar_t* buffer, size_t size, int radix) {
  return IntToTextS(static_cast<int64_t>(value), false, UINT64_MAX, buffer, size, radix);
}
char* _itoa(int value, char* buffer, int radix) { return IntToText(value, true, UINT32_MAX, buffer, radix); }
char* _ltoa(LONG value, char* buffer, int radix) { return IntToText(value, true, UINT32_MAX, buffer, radix); }
char* _ultoa(ULONG value, char* buffer, int radix) { return IntToText(value, false, UINT32_MAX, buffer, radix); }
char* _i64toa(__int64 value, char* buffer, int radix) { return IntToText(value, true, UINT64_MAX, buffer, radix); }
char* _ui64toa(UINT64 value, char* buffer, int radix) {
  return IntToText(static_cast<int64_t>(value), false, UINT64_MAX, buffer, radix);
}
errno_t _itoa_s(int value, char* buffer, size_t size, int radix) {
  return IntToTextS(value, true, UINT32_MAX, buffer, size, radix);
}
errno_t _i64toa_s(__int64 value, char* buffer, size_t size, int radix) {
  return IntToTextS(value, true, UINT64_MAX, buffer, size, radix);
}
errno_t _ui64toa_s(UINT64 value, char* buffer, size_t size, int radix) {
  return IntToTextS(static_cast<int64_t>(value), false, UINT64_MAX, buffer, size, radix);
}

// ---- error texts ----

wchar_t* _wcserror(int errnum) {
  // The Windows runtime's own English texts, keyed by the host's errno names.
  const char* text;
  switch (errnum) {
    case 0: text = "No error"; break;
    case EPERM: text = "Operation not permitted"; break;
    case ENOENT: text = "No such file or directory"; break;
    case ESRCH: text = "No such process"; break;
    case EINTR: text = "Interrupted function call"; break;
    case EIO: text = "Input/output error"; break;
    case ENXIO: text = "No such device or address"; break;
    case E2BIG: text = "Arg list too long"; break;
    case ENOEXEC: text = "Exec format error"; break;
    case EBADF: text = "Bad file descriptor"; break;
    case ECHILD: text = "No child processes"; break;
    case EAGAIN: text = "Resource temporarily unavailable"; break;
    case ENOMEM: text = "Not enough space"; break;
    case EACCES: text = "Permission denied"; break;
    case EFAULT: text = "Bad address"; break;
    case EBUSY: text = "Resource device"; break;
    case EEXIST: text = "File exists"; break;
    case EXDEV: text = "Improper link"; break;
    case ENODEV: text = "No such device"; break;
    case ENOTDIR: text = "Not a directory"; break;
    case EISDIR: text = "Is a directory"; break;
    case EINVAL: text = "Invalid argument"; break;
    case ENFILE: text = "Too many open files in system"; break;
    case EMFILE: text = "Too many open files"; break;
    case ENOTTY: text = "Inappropriate I/O control operation"; break;
    case EFBIG: text = "File too large"; break;
    case ENOSPC: text = "No space left on device"; break;
    case ESPIPE: text = "Invalid seek"; break;
    case EROFS: text = "Read-only file system"; break;
    case EMLINK: text = "Too many links"; break;
    case EPIPE: text = "Broken pipe"; break;
    case EDOM: text = "Domain error"; break;
    case ERANGE: text = "Result too large"; break;
    case EDEADLK: text = "Resource deadlock avoided"; break;
    case ENAMETOOLONG: text = "Filename too long"; break;
    case ENOLCK: text = "No locks available"; break;
    case ENOSYS: text = "Function not implemented"; break;
    case ENOTEMPTY: text = "Directory not empty"; break;
    case EILSEQ: text = "Illegal byte sequence"; break;
    default: text = "Unknown error"; break;
  }
  // One buffer per thread: the returned text stays valid until the same thread calls again, other
  // threads do not disturb it, and the caller must not free it.
  thread_local wchar_t buffer[64];
  size_t i = 0;
  // The texts are plain ASCII, so widening byte by byte is enough. The bound keeps the last
  // element for the terminator, which would cut a text longer than 63 characters.
  for (; text[i] && i + 1 < 64; ++i) buffer[i] = static_cast<wchar_t>(text[i]);
  buffer[i] = 0;
  return buffer;
}
