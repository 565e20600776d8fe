/*
 * Reduces an artist name or title, in place, to a key that differing spellings share.
 * NormaliseArtistKey is the whole path: PrepareArtistName replaces numerals, lowers the case,
 * removes fillers, joins abbreviations, turns inverted names round and writes German digraphs
 * shorter, and the rest is then done character by character. The order counts, since numerals are
 * matched in capitals, fillers and digraphs in lower case. The system's language decides on
 * digraphs, umlauts and vowels.
 */
#include "maintenance/ArtistNameKey.h"

#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/win32/Windows.h"
#include "platform/win32/nls/Locale.h"

namespace {

constexpr int kGerman = 7;

bool IsLetter(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) != 0; }
bool IsLetterOrDigit(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

// The search goes on behind the inserted text, so a replacement is not replaced again. `what` must
// not be empty, or the loop would not end.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

void RemoveAll(std::wstring& text, const std::wstring& what) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at)) text.erase(at, what.size());
}

bool IsWordEnd(const std::wstring& text, size_t at) {
  return at >= text.size() || text[at] == L' ' || text[at] == L'.';
}

}  // namespace

int GetArtistKeyLanguage() { return GetSystemDefaultLangID() & 0x3FF; }

void ReplaceRomanNumerals(std::wstring& text) {
  static const struct {
    const wchar_t* numeral;
    const wchar_t* digits;
  } kTable[] = {{L"IX", L"9"}, {L"X", L"10"}, {L"VIII", L"8"}, {L"VII", L"7"}, {L"VI", L"6"},
                {L"IV", L"4"}, {L"V", L"5"},  {L"III", L"3"},  {L"II", L"2"},  {L"I", L"1"}};
  // A full stop is no boundary, so the letters of 'X.I.' stay, and neither is a letter, which
  // leaves 'XII' whole. 'Henry VIII' gives 'Henry 8'.
  auto boundary = [&](size_t at) { return !IsLetter(text[at]) && text[at] != L'.'; };
  for (const auto& entry : kTable) {
    const std::wstring numeral = entry.numeral;
    size_t from = 0;
    for (size_t at = text.find(numeral, from); at != std::wstring::npos; at = text.find(numeral, from)) {
      const size_t end = at + numeral.size();
      if ((at == 0 || boundary(at - 1)) && (end >= text.size() || boundary(end))) {
        text.replace(at, numeral.size(), entry.digits);
        from = 0;
      } else {
        from = at + 1;
      }
    }
  }
}

void ReplaceGermanDigraphs(std::wstring& text, int language) {
  if ((language == 0 ? GetArtistKeyLanguage() : language) != kGerman) return;
  // 'tsch' goes before 'sch', which it contains; the other way round it would end as 'tsh'.
  ReplaceAll(text, L"tsch", L"ch");
  ReplaceAll(text, L"sch", L"sh");
  ReplaceAll(text, L"oe", L"o");
  ReplaceAll(text, L"ue", L"u");
  ReplaceAll(text, L"ae", L"a");
}

void PrepareArtistName(std::wstring& text, bool romanNumerals, int language) {
  if (romanNumerals) ReplaceRomanNumerals(text);
  sonvera::text::LowerInPlace(text.data(), text.size());
  if (text == L"v") {
    text.clear();
    return;
  }
  // Fillers go wherever they stand, also inside words: 'mother' becomes 'mor'. 'featuring' is
  // ahead of 'feat', which would otherwise leave 'uring'.
  for (const wchar_t* filler : {L"various", L"the", L"featuring", L"feat", L"versus", L"vs.", L"meets", L"pres.", L"dj "})
    RemoveAll(text, filler);
  static const std::wstring kStrip = L" .,\"-_";
  const size_t first = text.find_first_not_of(kStrip);
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  // With 'the' gone, 'harbour lights, the' ends in a comma and a blank; trimming them here leaves
  // no inversion to turn round further down.
  text = text.substr(first, text.find_last_not_of(kStrip) - first + 1);

  // Single letters with a blank or full stop between them join into one
  // abbreviation ('t n s' and 't.n.s' both give 't.n.s'); other full stops
  // become blanks.
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L' ' && c != L'.') continue;
    // text[i - 2] may already be a full stop this loop wrote: 't n s' becomes 't.n s' and then
    // 't.n.s'.
    const bool before = IsLetter(text[i - 1]) && (i - 1 == 0 || text[i - 2] == L'.' || text[i - 2] == L' ');
    const bool after = IsLetter(text[i + 1]) && IsWordEnd(text, i + 2);
    if (before && after)
      text[i] = L'.';
    else if (c == L'.')
      text[i] = L' ';
  }
  // The full stops of an abbreviation go ('t.n.s' gives 'tns').
  bool afterNonBlank = true;
  for (size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c == L'.' && afterNonBlank) {
      if (i + 1 < text.size() && text[i + 1] == L'.') {
        while (i < text.size() && text[i] == L'.') ++i;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == L' ') {
        ++i;
        continue;
      }
      text.erase(i, 1);
      continue;
    }
    afterNonBlank = c != L' ';
    ++i;
  }
  // 'miller, anna' gives ' anna miller'.
  const size_t comma = text.find(L',');
  // Two or more commas leave the order as it is.
  if (comma != std::wstring::npos && text.find(L',', comma + 1) == std::wstring::npos)
    text = text.substr(comma + 1) + L" " + text.substr(0, comma);
  ReplaceGermanDigraphs(text, language);
}

void NormaliseArtistKey(std::wstring& text, bool dropVowels, bool digitsToZero, bool romanNumerals) {
  PrepareArtistName(text, romanNumerals, 0);
  const int language = GetArtistKeyLanguage();
  const bool german = language == kGerman;
  // Under language numbers 4, 18, 21 and 25 the vowels stay even when dropVowels is set.
  const bool vowelsDropped = dropVowels && language != 4 && language != 18 && language != 21 && language != 25;
  const std::wstring vowels = german ? L"euioay\u00fc\u00f6\u00e4" : L"euioay";
  std::wstring from, to;
  if (german) {
    from = digitsToZero ? L"\u00df0123456789\u00f6\u00e4\u00fc" : L"\u00df\u00f6\u00e4\u00fc";
    // `from` and `to` are read with one index, so their lengths and order must agree.
    const std::wstring umlauts = dropVowels ? L"oau" : L"eee";
    to = (digitsToZero ? L"s0000000000" : L"s") + umlauts;
  }
  wchar_t previous = 0;
  for (wchar_t& c : text) {
    if (german) {
      const size_t at = from.find(c);
      if (at != std::wstring::npos) c = to[at];
    } else if (digitsToZero && c >= L'0' && c <= L'9') {
      c = L'0';
    }
    if (c == L' ') {
      previous = 0;
    } else if (IsLetterOrDigit(c)) {
      // A dropped vowel also resets `previous`: 'banana' gives 'bnn', but 'anna' gives 'n'.
      if (vowelsDropped && vowels.find(c) != std::wstring::npos) {
        c = L' ';
        previous = 0;
      } else if (c == previous) {
        // Digits count as repeats too: with digitsToZero, '2000' ends as a single '0'.
        c = L' ';
      } else {
        previous = c;
      }
    } else {
      c = L' ';
      previous = 0;
    }
  }
  // Dropped characters were only blanked so far, which kept the length fixed during the loop.
  RemoveAll(text, L" ");
}
