// CompareStringW and LCMapStringW over ICU's collation and case mapping.

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/nls/detail/NlsInternal.h"

using namespace sonvera::win32::nls;

namespace {

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Into `out`, which keeps its room between calls.
void ToUtf16(const WCHAR* s, size_t n, std::u16string& out) {
  out.resize(n);
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(s[i]);
    if (c < 0x10000) {
      out[o++] = static_cast<char16_t>(c);
      continue;
    }
    if (c > 0x10FFFF) {
      out[o++] = static_cast<char16_t>(0xFFFD);
      continue;
    }
    c -= 0x10000;
    out.resize(out.size() + 1);
    out[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
    out[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

std::u16string ToUtf16(const WCHAR* s, size_t n) {
  std::u16string out;
  ToUtf16(s, n, out);
  return out;
}

// Collators are not safe to share between threads: each thread keeps its own,
// one per locale and flag set.
UCollator* CollatorFor(const char* locale, DWORD flags) {
  // The last one asked for first: sorts ask for one collator many times,
  // and locale names come from the locale table (one pointer per name).
  thread_local const char* lastLocale = nullptr;
  thread_local DWORD lastFlags = 0;
  thread_local UCollator* last = nullptr;
  if (last != nullptr && locale == lastLocale && flags == lastFlags) return last;
  thread_local std::map<std::pair<const char*, DWORD>, UCollator*> cache;
  const auto key = std::make_pair(locale, flags);
  auto it = cache.find(key);
  if (it != cache.end()) {
    lastLocale = locale;
    lastFlags = flags;
    return last = it->second;
  }
  UErrorCode st = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale, &st);
  if (U_FAILURE(st)) return nullptr;
  if (flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) {
    ucol_setStrength(c, UCOL_PRIMARY);
    // Primary strength drops case as well; keep it unless asked to ignore it.
    if (!(flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE))) ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &st);
  } else if (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) {
    ucol_setStrength(c, UCOL_SECONDARY);
  } else {
    ucol_setStrength(c, UCOL_TERTIARY);
  }
  if (flags & NORM_IGNORESYMBOLS) ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &st);
  if (flags & SORT_DIGITSASNUMBERS) ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &st);
  cache.emplace(key, c);
  lastLocale = locale;
  lastFlags = flags;
  return last = c;
}

int Compare(UCollator* c, const std::u16string& a, const std::u16string& b) {
  UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                    reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

bool IsWordSortMark(char16_t c) { return c == u'-' || c == u'\'' || c == 0x2010 || c == 0x2011 || c == 0x2019; }

// Windows' word sort gives hyphen and apostrophe next to no weight: `s`
// without them into `out`; false (and `out` untouched) when `s` has none.
bool WithoutWordSortMarks(const std::u16string& s, std::u16string& out) {
  size_t i = 0;
  while (i < s.size() && !IsWordSortMark(s[i])) ++i;
  if (i == s.size()) return false;
  out.assign(s, 0, i);
  for (; i < s.size(); ++i)
    if (!IsWordSortMark(s[i])) out += s[i];
  return true;
}

WCHAR Upper(WCHAR c, bool turkic) {
  if (turkic) {
    if (c == L'i') return 0x0130;
    if (c == 0x0131) return L'I';
  }
  return static_cast<WCHAR>(u_toupper(static_cast<UChar32>(c)));
}

WCHAR Lower(WCHAR c, bool turkic) {
  if (turkic) {
    if (c == L'I') return 0x0131;
    if (c == 0x0130) return L'i';
  }
  return static_cast<WCHAR>(u_tolower(static_cast<UChar32>(c)));
}

WCHAR Width(WCHAR c, bool toHalf) {
  if (toHalf) {
    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;
    if (c == 0x3000) return L' ';
  } else {
    if (c >= 0x21 && c <= 0x7E) return c - 0x21 + 0xFF01;
    if (c == L' ') return 0x3000;
  }
  return c;
}

WCHAR Kana(WCHAR c, bool toKatakana) {
  if (toKatakana && c >= 0x3041 && c <= 0x3096) return c + 0x60;
  if (!toKatakana && c >= 0x30A1 && c <= 0x30F6) return c - 0x60;
  return c;
}

// The text as both the comparison and the sort key see it: UTF-16, widths
// and kana folded as the flags ask.
void PrepareForCollation(const WCHAR* s, size_t n, DWORD flags, std::u16string& out) {
  ToUtf16(s, n, out);
  if (flags & NORM_IGNOREWIDTH)
    for (char16_t& c : out) c = static_cast<char16_t>(Width(c, true));
  if (flags & NORM_IGNOREKANATYPE)
    for (char16_t& c : out) c = static_cast<char16_t>(Kana(c, true));
}

// Appends ICU's sort key of `u`, its terminating zero included.
void AppendIcuSortKey(UCollator* c, const std::u16string& u, std::vector<uint8_t>& key) {
  const size_t at = key.size();
  key.resize(at + u.size() * 8 + 16);
  const auto* text = reinterpret_cast<const UChar*>(u.data());
  int32_t need = ucol_getSortKey(c, text, static_cast<int32_t>(u.size()), key.data() + at,
                                 static_cast<int32_t>(key.size() - at));
  if (need > static_cast<int32_t>(key.size() - at)) {
    key.resize(at + static_cast<size_t>(need));
    need = ucol_getSortKey(c, text, static_cast<int32_t>(u.size()), key.data() + at, need);
  }
  key.resize(at + static_cast<size_t>(need));
}

}  // namespace

int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aChars, LPCWSTR b, int bChars) {
  if (!a || !b || aChars < -1 || bChars < -1) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                      LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT | NORM_IGNOREKANATYPE |
                      NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  const char* icuLocale = KnownIcuLocaleName(locale);
  if (!icuLocale) return Fail(ERROR_INVALID_PARAMETER);
  size_t an = aChars == -1 ? std::wcslen(a) : static_cast<size_t>(aChars);
  size_t bn = bChars == -1 ? std::wcslen(b) : static_cast<size_t>(bChars);
  // Sorting compares many times on one thread: the buffers keep their room.
  thread_local std::u16string ua, ub, sa, sb;
  PrepareForCollation(a, an, flags, ua);
  PrepareForCollation(b, bn, flags, ub);
  DWORD collatorFlags = flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                                 LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC);
  UCollator* c = CollatorFor(icuLocale, collatorFlags);
  if (!c) return Fail(ERROR_INVALID_PARAMETER);
  if (!(flags & SORT_STRINGSORT)) {
    const bool marksA = WithoutWordSortMarks(ua, sa), marksB = WithoutWordSortMarks(ub, sb);
    // Without marks on either side the word sort is the plain comparison.
    if (marksA || marksB) {
      int r = Compare(c, marksA ? sa : ua, marksB ? sb : ub);
      if (r != CSTR_EQUAL) return r;
      // Equal but for the marks: as in Windows' word sort, the one with fewer
      // marks comes first ("coop" before "co-op"), then their places decide.
      size_t ma = marksA ? ua.size() - sa.size() : 0, mb = marksB ? ub.size() - sb.size() : 0;
      if (ma != mb) return ma < mb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
  }
  return Compare(c, ua, ub);
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) - CSTR_EQUAL;
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}

int LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcChars, LPWSTR dest, int destChars) {
  if (!src || srcChars == 0 || srcChars < -1 || destChars < 0 || (destChars > 0 && !dest))
    return Fail(ERROR_INVALID_PARAMETER);
  const char* icuLocale = KnownIcuLocaleName(locale);
  if (!icuLocale) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_SORTKEY | LCMAP_BYTEREV | LCMAP_HIRAGANA |
                      LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_FULLWIDTH | LCMAP_LINGUISTIC_CASING | NORM_IGNORECASE |
                      NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                      SORT_STRINGSORT | SORT_DIGITSASNUMBERS;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  if ((flags & LCMAP_LOWERCASE) && (flags & LCMAP_UPPERCASE)) return Fail(ERROR_INVALID_FLAGS);
  if ((flags & LCMAP_HIRAGANA) && (flags & LCMAP_KATAKANA)) return Fail(ERROR_INVALID_FLAGS);
  if ((flags & LCMAP_HALFWIDTH) && (flags & LCMAP_FULLWIDTH)) return Fail(ERROR_INVALID_FLAGS);
  size_t n = srcChars == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcChars);

  if (flags & LCMAP_SORTKEY) {
    if (flags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_HIRAGANA | LCMAP_KATAKANA | LCMAP_HALFWIDTH |
                 LCMAP_FULLWIDTH | LCMAP_BYTEREV))
      return Fail(ERROR_INVALID_FLAGS);
    if (dest && static_cast<const void*>(dest) == static_cast<const void*>(src)) return Fail(ERROR_INVALID_PARAMETER);
    size_t len = srcChars == -1 ? n - 1 : n;
    thread_local std::u16string u, stripped;
    PrepareForCollation(src, len, flags, u);
    UCollator* c = CollatorFor(icuLocale,
                               flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS));
    if (!c) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> key;
    if (!(flags & SORT_STRINGSORT)) {
      // The word sort's three steps, as CompareStringW takes them: the text
      // without its marks, then the number of marks, then the whole text.
      // No weight byte is 0 or 1, so 1 may part the first key from the rest.
      const bool marks = WithoutWordSortMarks(u, stripped);
      AppendIcuSortKey(c, marks ? stripped : u, key);
      key.back() = 1;
      size_t count = marks ? u.size() - stripped.size() : 0;
      uint8_t digits[4];
      for (int i = 3; i >= 0; --i, count /= 255) digits[i] = static_cast<uint8_t>(1 + count % 255);
      key.insert(key.end(), digits, digits + 4);
    }
    AppendIcuSortKey(c, u, key);
    const int32_t need = static_cast<int32_t>(key.size());
    // The sort key is bytes with a terminating zero; counts are bytes.
    if (destChars == 0) return need;
    if (need > destChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, key.data(), static_cast<size_t>(need));
    return need;
  }

  WORD primary = PRIMARYLANGID(LANGIDFROMLCID(locale));
  if (LANGIDFROMLCID(locale) == LOCALE_USER_DEFAULT || LANGIDFROMLCID(locale) == LOCALE_SYSTEM_DEFAULT ||
      LANGIDFROMLCID(locale) == LOCALE_NEUTRAL)
    primary = PRIMARYLANGID(GetUserDefaultLangID());
  const bool turkic = (flags & LCMAP_LINGUISTIC_CASING) && (primary == LANG_TURKISH || primary == 0x2C /* Azeri */);
  std::wstring out(src, n);
  for (WCHAR& c : out) {
    if (flags & LCMAP_UPPERCASE) c = Upper(c, turkic);
    if (flags & LCMAP_LOWERCASE) c = Lower(c, turkic);
    if (flags & LCMAP_HALFWIDTH) c = Width(c, true);
    if (flags & LCMAP_FULLWIDTH) c = Width(c, false);
    if (flags & LCMAP_KATAKANA) c = Kana(c, true);
    if (flags & LCMAP_HIRAGANA) c = Kana(c, false);
    if (flags & LCMAP_BYTEREV) {
      // Swaps the bytes of each UTF-16 unit, as Windows does for its 16-bit WCHAR.
      uint32_t v = static_cast<uint32_t>(c) & 0xFFFF;
      c = static_cast<WCHAR>(((v & 0xFF) << 8) | (v >> 8));
    }
  }
  int needed = static_cast<int>(out.size());
  if (destChars == 0) return needed;
  if (needed > destChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dest, out.data(), out.size() * sizeof(WCHAR));
  return needed;
}

int FoldStringW(DWORD flags, LPCWSTR src, int srcChars, LPWSTR dest, int destChars) {
  if (!src || srcChars == 0 || srcChars < -1 || destChars < 0 || (destChars > 0 && !dest) ||
      (dest && static_cast<const void*>(dest) == static_cast<const void*>(src)))
    return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_FOLDDIGITS | MAP_EXPAND_LIGATURES;
  if (!flags || (flags & ~known) || ((flags & MAP_PRECOMPOSED) && (flags & MAP_COMPOSITE)) ||
      ((flags & MAP_EXPAND_LIGATURES) && (flags & (MAP_PRECOMPOSED | MAP_COMPOSITE))))
    return Fail(ERROR_INVALID_FLAGS);
  size_t n = srcChars == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcChars);
  std::u16string text = ToUtf16(src, n);
  auto normalize = [&](const UNormalizer2* norm) {
    if (!norm) return;
    UErrorCode st = U_ZERO_ERROR;
    std::u16string out(text.size() * 4 + 8, u'\0');
    int32_t m = unorm2_normalize(norm, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                 reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &st);
    if (U_SUCCESS(st)) text.assign(out.data(), static_cast<size_t>(m));
  };
  UErrorCode st = U_ZERO_ERROR;
  // Compatibility forms first, so the canonical form asked for wins.
  if (flags & (MAP_FOLDCZONE | MAP_EXPAND_LIGATURES))
    normalize((flags & MAP_COMPOSITE) ? unorm2_getNFKDInstance(&st) : unorm2_getNFKCInstance(&st));
  if (flags & MAP_PRECOMPOSED) normalize(unorm2_getNFCInstance(&st));
  if (flags & MAP_COMPOSITE) normalize(unorm2_getNFDInstance(&st));
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if ((flags & MAP_FOLDDIGITS) && u_isdigit(static_cast<UChar32>(c)) && c > 0x7F)
      c = L'0' + static_cast<uint32_t>(u_charDigitValue(static_cast<UChar32>(c)));
    out += static_cast<wchar_t>(c);
  }
  int needed = static_cast<int>(out.size());
  if (destChars == 0) return needed;
  if (needed > destChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dest, out.data(), out.size() * sizeof(WCHAR));
  return needed;
}
