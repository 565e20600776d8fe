/*
 * Answers Win32 locale queries from a fixed table of locales and from formats that are either
 * written out here or read from ICU. A locale argument is resolved to a table entry, LocaleValue
 * turns the requested field into text, and GetLocaleInfoW copies that out as a string or a DWORD.
 * The formats of a locale are built on first need and then kept in a cache behind a lock. The
 * default language is worked out anew at each call: the override from SetDefaultLangId, then the
 * environment, then German. The thread locale is separate state that only GetThreadLocale reads.
 */
#include "platform/win32/nls/Locale.h"

#include <unicode/ucal.h>
#include <unicode/ucurr.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/detail/NlsInternal.h"

namespace sonvera::win32::nls {

namespace {

// One row of kLocales. The strings are UTF-8 literals that live as long as the program and are
// widened only when a field is asked for, so pointers to entries can be passed around freely.
struct LocaleEntry {
  // The language identifier without sort bits. FindLocale compares it exactly, so callers with a
  // full LCID go through ResolveLocale first.
  LCID id;
  // Empty for the invariant locale, which LOCALE_SNAME then reports as an empty string.
  const char* name;        // "de-DE"
  // Passed to ICU as the locale and so spelled ICU's way. It can differ from the Windows name:
  // es-ES_tradnl and es-ES both use es_ES, and the invariant locale uses en_US_POSIX.
  const char* icu;         // "de_DE"
  const char* iso639;      // "de"
  const char* iso639_2;    // "deu"
  const char* iso3166;     // "DE"
  const char* iso3166_3;   // "DEU"
  const char* abbrevLang;  // Windows' three letters: "DEU"
  const char* engLang;
  const char* engCountry;
  const char* nativeLang;
  const char* nativeCountry;
  UINT ansi, oem, mac;
  // The country code Windows reports, usually the dialling code. Canada has 2 here while the
  // United States has 1, so don't take it for a number to dial.
  int phone;
};

// The locales this layer knows, with the values a Windows of the time
// reports for them.
const LocaleEntry kLocales[] = {
    {0x0401, "ar-SA", "ar_SA", "ar", "ara", "SA", "SAU", "ARA", "Arabic", "Saudi Arabia", "العربية", "المملكة العربية السعودية", 1256, 720, 10004, 966},
    {0x0402, "bg-BG", "bg_BG", "bg", "bul", "BG", "BGR", "BGR", "Bulgarian", "Bulgaria", "български", "България", 1251, 866, 10007, 359},
    {0x0403, "ca-ES", "ca_ES", "ca", "cat", "ES", "ESP", "CAT", "Catalan", "Spain", "català", "Espanya", 1252, 850, 10000, 34},
    {0x0404, "zh-TW", "zh_TW", "zh", "zho", "TW", "TWN", "CHT", "Chinese (Traditional)", "Taiwan", "中文(繁體)", "台灣", 950, 950, 10002, 886},
    {0x0405, "cs-CZ", "cs_CZ", "cs", "ces", "CZ", "CZE", "CSY", "Czech", "Czech Republic", "čeština", "Česká republika", 1250, 852, 10029, 420},
    {0x0406, "da-DK", "da_DK", "da", "dan", "DK", "DNK", "DAN", "Danish", "Denmark", "dansk", "Danmark", 1252, 850, 10000, 45},
    {0x0407, "de-DE", "de_DE", "de", "deu", "DE", "DEU", "DEU", "German", "Germany", "Deutsch", "Deutschland", 1252, 850, 10000, 49},
    {0x0408, "el-GR", "el_GR", "el", "ell", "GR", "GRC", "ELL", "Greek", "Greece", "Ελληνικά", "Ελλάδα", 1253, 737, 10006, 30},
    {0x0409, "en-US", "en_US", "en", "eng", "US", "USA", "ENU", "English", "United States", "English", "United States", 1252, 437, 10000, 1},
    {0x040A, "es-ES_tradnl", "es_ES", "es", "spa", "ES", "ESP", "ESP", "Spanish", "Spain", "español", "España", 1252, 850, 10000, 34},
    {0x040B, "fi-FI", "fi_FI", "fi", "fin", "FI", "FIN", "FIN", "Finnish", "Finland", "suomi", "Suomi", 1252, 850, 10000, 358},
    {0x040C, "fr-FR", "fr_FR", "fr", "fra", "FR", "FRA", "FRA", "French", "France", "français", "France", 1252, 850, 10000, 33},
    {0x040D, "he-IL", "he_IL", "he", "heb", "IL", "ISR", "HEB", "Hebrew", "Israel", "עברית", "ישראל", 1255, 862, 10005, 972},
    {0x040E, "hu-HU", "hu_HU", "hu", "hun", "HU", "HUN", "HUN", "Hungarian", "Hungary", "magyar", "Magyarország", 1250, 852, 10029, 36},
    {0x040F, "is-IS", "is_IS", "is", "isl", "IS", "ISL", "ISL", "Icelandic", "Iceland", "íslenska", "Ísland", 1252, 850, 10079, 354},
    {0x0410, "it-IT", "it_IT", "it", "ita", "IT", "ITA", "ITA", "Italian", "Italy", "italiano", "Italia", 1252, 850, 10000, 39},
    {0x0411, "ja-JP", "ja_JP", "ja", "jpn", "JP", "JPN", "JPN", "Japanese", "Japan", "日本語", "日本", 932, 932, 10001, 81},
    {0x0412, "ko-KR", "ko_KR", "ko", "kor", "KR", "KOR", "KOR", "Korean", "Korea", "한국어", "대한민국", 949, 949, 10003, 82},
    {0x0413, "nl-NL", "nl_NL", "nl", "nld", "NL", "NLD", "NLD", "Dutch", "Netherlands", "Nederlands", "Nederland", 1252, 850, 10000, 31},
    {0x0414, "nb-NO", "nb_NO", "nb", "nob", "NO", "NOR", "NOR", "Norwegian (Bokmål)", "Norway", "norsk (bokmål)", "Norge", 1252, 850, 10000, 47},
    {0x0415, "pl-PL", "pl_PL", "pl", "pol", "PL", "POL", "PLK", "Polish", "Poland", "polski", "Polska", 1250, 852, 10029, 48},
    {0x0416, "pt-BR", "pt_BR", "pt", "por", "BR", "BRA", "PTB", "Portuguese", "Brazil", "Português", "Brasil", 1252, 850, 10000, 55},
    {0x0418, "ro-RO", "ro_RO", "ro", "ron", "RO", "ROU", "ROM", "Romanian", "Romania", "română", "România", 1250, 852, 10029, 40},
    {0x0419, "ru-RU", "ru_RU", "ru", "rus", "RU", "RUS", "RUS", "Russian", "Russia", "русский", "Россия", 1251, 866, 10007, 7},
    {0x041A, "hr-HR", "hr_HR", "hr", "hrv", "HR", "HRV", "HRV", "Croatian", "Croatia", "hrvatski", "Hrvatska", 1250, 852, 10082, 385},
    {0x041B, "sk-SK", "sk_SK", "sk", "slk", "SK", "SVK", "SKY", "Slovak", "Slovakia", "slovenčina", "Slovensko", 1250, 852, 10029, 421},
    {0x041C, "sq-AL", "sq_AL", "sq", "sqi", "AL", "ALB", "SQI", "Albanian", "Albania", "shqip", "Shqipëri", 1250, 852, 10029, 355},
    {0x041D, "sv-SE", "sv_SE", "sv", "swe", "SE", "SWE", "SVE", "Swedish", "Sweden", "svenska", "Sverige", 1252, 850, 10000, 46},
    {0x041E, "th-TH", "th_TH", "th", "tha", "TH", "THA", "THA", "Thai", "Thailand", "ไทย", "ไทย", 874, 874, 10021, 66},
    {0x041F, "tr-TR", "tr_TR", "tr", "tur", "TR", "TUR", "TRK", "Turkish", "Turkey", "Türkçe", "Türkiye", 1254, 857, 10081, 90},
    {0x0421, "id-ID", "id_ID", "id", "ind", "ID", "IDN", "IND", "Indonesian", "Indonesia", "Bahasa Indonesia", "Indonesia", 1252, 850, 10000, 62},
    {0x0422, "uk-UA", "uk_UA", "uk", "ukr", "UA", "UKR", "UKR", "Ukrainian", "Ukraine", "українська", "Україна", 1251, 866, 10017, 380},
    {0x0424, "sl-SI", "sl_SI", "sl", "slv", "SI", "SVN", "SLV", "Slovenian", "Slovenia", "slovenski", "Slovenija", 1250, 852, 10029, 386},
    {0x0425, "et-EE", "et_EE", "et", "est", "EE", "EST", "ETI", "Estonian", "Estonia", "eesti", "Eesti", 1257, 775, 10029, 372},
    {0x0426, "lv-LV", "lv_LV", "lv", "lav", "LV", "LVA", "LVI", "Latvian", "Latvia", "latviešu", "Latvija", 1257, 775, 10029, 371},
    {0x0427, "lt-LT", "lt_LT", "lt", "lit", "LT", "LTU", "LTH", "Lithuanian", "Lithuania", "lietuvių", "Lietuva", 1257, 775, 10029, 370},
    {0x042A, "vi-VN", "vi_VN", "vi", "vie", "VN", "VNM", "VIT", "Vietnamese", "Vietnam", "Tiếng Việt", "Việt Nam", 1258, 1258, 10000, 84},
    {0x0804, "zh-CN", "zh_CN", "zh", "zho", "CN", "CHN", "CHS", "Chinese (Simplified)", "People's Republic of China", "中文(简体)", "中华人民共和国", 936, 936, 10008, 86},
    {0x0807, "de-CH", "de_CH", "de", "deu", "CH", "CHE", "DES", "German", "Switzerland", "Deutsch", "Schweiz", 1252, 850, 10000, 41},
    {0x0809, "en-GB", "en_GB", "en", "eng", "GB", "GBR", "ENG", "English", "United Kingdom", "English", "United Kingdom", 1252, 850, 10000, 44},
    {0x080A, "es-MX", "es_MX", "es", "spa", "MX", "MEX", "ESM", "Spanish", "Mexico", "español", "México", 1252, 850, 10000, 52},
    {0x080C, "fr-BE", "fr_BE", "fr", "fra", "BE", "BEL", "FRB", "French", "Belgium", "français", "Belgique", 1252, 850, 10000, 32},
    {0x0810, "it-CH", "it_CH", "it", "ita", "CH", "CHE", "ITS", "Italian", "Switzerland", "italiano", "Svizzera", 1252, 850, 10000, 41},
    {0x0813, "nl-BE", "nl_BE", "nl", "nld", "BE", "BEL", "NLB", "Dutch", "Belgium", "Nederlands", "België", 1252, 850, 10000, 32},
    {0x0814, "nn-NO", "nn_NO", "nn", "nno", "NO", "NOR", "NON", "Norwegian (Nynorsk)", "Norway", "norsk (nynorsk)", "Noreg", 1252, 850, 10000, 47},
    {0x0816, "pt-PT", "pt_PT", "pt", "por", "PT", "PRT", "PTG", "Portuguese", "Portugal", "português", "Portugal", 1252, 850, 10000, 351},
    {0x0C04, "zh-HK", "zh_HK", "zh", "zho", "HK", "HKG", "ZHH", "Chinese (Traditional)", "Hong Kong S.A.R.", "中文(繁體)", "香港特別行政區", 950, 950, 10002, 852},
    {0x0C07, "de-AT", "de_AT", "de", "deu", "AT", "AUT", "DEA", "German", "Austria", "Deutsch", "Österreich", 1252, 850, 10000, 43},
    {0x0C09, "en-AU", "en_AU", "en", "eng", "AU", "AUS", "ENA", "English", "Australia", "English", "Australia", 1252, 850, 10000, 61},
    {0x0C0A, "es-ES", "es_ES", "es", "spa", "ES", "ESP", "ESN", "Spanish", "Spain", "español", "España", 1252, 850, 10000, 34},
    {0x0C0C, "fr-CA", "fr_CA", "fr", "fra", "CA", "CAN", "FRC", "French", "Canada", "français", "Canada", 1252, 850, 10000, 2},
    {0x1004, "zh-SG", "zh_SG", "zh", "zho", "SG", "SGP", "ZHI", "Chinese (Simplified)", "Singapore", "中文(简体)", "新加坡", 936, 936, 10008, 65},
    {0x1007, "de-LU", "de_LU", "de", "deu", "LU", "LUX", "DEL", "German", "Luxembourg", "Deutsch", "Luxemburg", 1252, 850, 10000, 352},
    {0x1009, "en-CA", "en_CA", "en", "eng", "CA", "CAN", "ENC", "English", "Canada", "English", "Canada", 1252, 850, 10000, 2},
    {0x100C, "fr-CH", "fr_CH", "fr", "fra", "CH", "CHE", "FRS", "French", "Switzerland", "français", "Suisse", 1252, 850, 10000, 41},
    {0x1407, "de-LI", "de_LI", "de", "deu", "LI", "LIE", "DEC", "German", "Liechtenstein", "Deutsch", "Liechtenstein", 1252, 850, 10000, 423},
    {0x1409, "en-NZ", "en_NZ", "en", "eng", "NZ", "NZL", "ENZ", "English", "New Zealand", "English", "New Zealand", 1252, 850, 10000, 64},
    {0x1809, "en-IE", "en_IE", "en", "eng", "IE", "IRL", "ENI", "English", "Ireland", "English", "Ireland", 1252, 850, 10000, 353},
    {0x2C0A, "es-AR", "es_AR", "es", "spa", "AR", "ARG", "ESS", "Spanish", "Argentina", "español", "Argentina", 1252, 850, 10000, 54},
    {0x540A, "es-US", "es_US", "es", "spa", "US", "USA", "EST", "Spanish", "United States", "español", "Estados Unidos", 1252, 850, 10000, 1},
    // The invariant locale: English conventions of no country.
    {0x007F, "", "en_US_POSIX", "iv", "ivl", "IV", "IVL", "IVL", "Invariant Language", "Invariant Country", "Invariant Language", "Invariant Country", 1252, 437, 10000, 1},
};

// Exact match by a linear scan, null when the table has no such id. Defaults such as
// LOCALE_USER_DEFAULT and neutral languages are not resolved here; that is the work of
// ResolveLocale. The result points into the static table and must not be freed.
const LocaleEntry* FindLocale(LCID lcid) {
  for (const LocaleEntry& e : kLocales)
    if (e.id == lcid) return &e;
  return nullptr;
}

// The values of a locale that come from its conventions rather than from its table row. FormatsFor
// builds one per locale and hands it out as const, so it does not change once it is in the cache.
struct Formats {
  std::wstring decimal, thousand, grouping, list, sdate, stime, shortDate, longDate, timeFormat, shortTime, yearMonth,
      am, pm, currency, intlSymbol, engCurrency, nativeCurrency, negative;
  // These have no initializers, so a builder must set every one of them. German and EnglishUS do,
  // and the other builders start from a copy of EnglishUS.
  int measure, iDate, iLDate, iTime, iTLZero, iDayLZero, iMonLZero, iCurrency, iNegCurr, firstDay, firstWeek, paper,
      iNegNumber, digits, currDigits;
  std::wstring days[7];  // Monday first, as LOCALE_SDAYNAME1..7
  std::wstring abbrevDays[7];
  std::wstring months[12];
  std::wstring abbrevMonths[12];
  // The month form used beside a day number, which differs from the plain one in languages such as
  // Russian. Selected by LOCALE_RETURN_GENITIVE_NAMES.
  std::wstring genitiveMonths[12];
};

// The base for every locale whose primary language is German; FormatsFor changes the Austrian,
// Swiss and Liechtenstein copies afterwards, while Luxembourg uses it as it is.
Formats German() {
  Formats f;
  f.decimal = L",", f.thousand = L".", f.grouping = L"3;0", f.list = L";", f.sdate = L".", f.stime = L":";
  f.shortDate = L"dd.MM.yyyy", f.longDate = L"dddd, d. MMMM yyyy", f.timeFormat = L"HH:mm:ss", f.shortTime = L"HH:mm";
  // With am and pm empty, GetTimeFormatW drops the marker from a picture that has one.
  f.yearMonth = L"MMMM yyyy", f.am = L"", f.pm = L"", f.currency = L"€", f.intlSymbol = L"EUR";
  f.engCurrency = L"Euro", f.nativeCurrency = L"Euro", f.negative = L"-";
  f.measure = 0, f.iDate = 1, f.iLDate = 1, f.iTime = 1, f.iTLZero = 1, f.iDayLZero = 1, f.iMonLZero = 1;
  // iCurrency 3 writes the symbol after the amount with a blank, and iNegCurr 8 puts the minus in
  // front, as in -1,10 €. firstDay 0 is Monday, firstWeek 2 the first week with at least four
  // days, and paper 9 is A4.
  f.iCurrency = 3, f.iNegCurr = 8, f.firstDay = 0, f.firstWeek = 2, f.paper = 9, f.iNegNumber = 1, f.digits = 2,
  f.currDigits = 2;
  const wchar_t* days[] = {L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag", L"Freitag", L"Samstag", L"Sonntag"};
  const wchar_t* ad[] = {L"Mo", L"Di", L"Mi", L"Do", L"Fr", L"Sa", L"So"};
  const wchar_t* months[] = {L"Januar", L"Februar", L"März",    L"April",    L"Mai",      L"Juni",
                             L"Juli",   L"August",  L"September", L"Oktober", L"November", L"Dezember"};
  // This local am holds the abbreviated months and has nothing to do with the field f.am set
  // above.
  const wchar_t* am[] = {L"Jan", L"Feb", L"Mär", L"Apr", L"Mai", L"Jun", L"Jul", L"Aug", L"Sep", L"Okt", L"Nov", L"Dez"};
  for (int i = 0; i < 7; ++i) f.days[i] = days[i], f.abbrevDays[i] = ad[i];
  for (int i = 0; i < 12; ++i) f.months[i] = f.genitiveMonths[i] = months[i], f.abbrevMonths[i] = am[i];
  return f;
}

// Serves the US and invariant locales and is also the starting point for EnglishUK and FromIcu. A
// change made here therefore reaches every locale that is not German, unless the later builder
// overwrites the field.
Formats EnglishUS() {
  Formats f;
  f.decimal = L".", f.thousand = L",", f.grouping = L"3;0", f.list = L",", f.sdate = L"/", f.stime = L":";
  f.shortDate = L"M/d/yyyy", f.longDate = L"dddd, MMMM d, yyyy", f.timeFormat = L"h:mm:ss tt", f.shortTime = L"h:mm tt";
  f.yearMonth = L"MMMM yyyy", f.am = L"AM", f.pm = L"PM", f.currency = L"$", f.intlSymbol = L"USD";
  f.engCurrency = L"US Dollar", f.nativeCurrency = L"US Dollar", f.negative = L"-";
  // Zero means month first in iDate, a 12-hour clock in iTime and no leading zeros in the three
  // flags after iLDate and iTime. measure 1 is the US system.
  f.measure = 1, f.iDate = 0, f.iLDate = 0, f.iTime = 0, f.iTLZero = 0, f.iDayLZero = 0, f.iMonLZero = 0;
  // iNegCurr 0 writes negative amounts in parentheses, as in ($1.10). firstDay counts from Monday
  // = 0, so 6 is Sunday; paper 1 is Letter.
  f.iCurrency = 0, f.iNegCurr = 0, f.firstDay = 6, f.firstWeek = 0, f.paper = 1, f.iNegNumber = 1, f.digits = 2,
  f.currDigits = 2;
  const wchar_t* days[] = {L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday", L"Sunday"};
  const wchar_t* ad[] = {L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat", L"Sun"};
  const wchar_t* months[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                             L"July",    L"August",   L"September", L"October", L"November", L"December"};
  const wchar_t* am[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun", L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  for (int i = 0; i < 7; ++i) f.days[i] = days[i], f.abbrevDays[i] = ad[i];
  for (int i = 0; i < 12; ++i) f.months[i] = f.genitiveMonths[i] = months[i], f.abbrevMonths[i] = am[i];
  return f;
}

Formats EnglishUK() {
  // Month and day names, the decimal and thousand separators, the slash in dates and the AM and PM
  // texts are kept from the US set; only what differs is replaced below.
  Formats f = EnglishUS();
  f.measure = 0, f.shortDate = L"dd/MM/yyyy", f.longDate = L"dd MMMM yyyy", f.timeFormat = L"HH:mm:ss";
  f.shortTime = L"HH:mm", f.currency = L"£", f.intlSymbol = L"GBP", f.engCurrency = L"UK Pound Sterling";
  f.nativeCurrency = L"Pound Sterling", f.iDate = 1, f.iLDate = 1, f.iTime = 1, f.iTLZero = 1, f.iDayLZero = 1;
  // iNegCurr 1 gives -£1.10 in place of the US parentheses.
  f.iMonLZero = 1, f.iNegCurr = 1, f.firstDay = 0, f.firstWeek = 2, f.paper = 9;
  return f;
}

// ---- formats from ICU's locale data for the other locales ----

std::wstring FromUChars(const UChar* s, int32_t n) {
  // The length is passed explicitly, so the buffer needs no terminator. ICU may leave it out when
  // a result fills the buffer exactly.
  std::u16string u(reinterpret_cast<const char16_t*>(s), static_cast<size_t>(n));
  return Utf16ToWide(u);
}

// ICU date pattern letters to the Windows picture letters.
std::wstring WindowsPicture(const std::wstring& icu) {
  // Works run by run: a run of one letter is a field and its length picks the form. EEEE, d. MMMM
  // y becomes dddd, d. MMMM yyyy.
  std::wstring out;
  size_t i = 0;
  while (i < icu.size()) {
    wchar_t c = icu[i];
    if (c == L'\'') {
      // Quoted text is copied with its quotes, because Windows pictures quote literals the same
      // way; 'de' passes through unchanged. A quote that is never closed takes the rest of the
      // pattern.
      size_t end = icu.find(L'\'', i + 1);
      if (end == std::wstring::npos) end = icu.size() - 1;
      out.append(icu, i, end - i + 1);
      i = end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < icu.size() && icu[i + run] == c) ++run;
    std::wstring rep;
    switch (c) {
      // A single y in ICU means the full year, but in a Windows picture it means the last one or
      // two digits. So everything except yy becomes yyyy.
      case L'y': rep = run == 2 ? L"yy" : L"yyyy"; break;
      // L is ICU's stand-alone month, for which pictures have no letter of its own. The cap of 4
      // turns the narrow form MMMMM into the full name.
      case L'M': case L'L': rep = std::wstring(std::min<size_t>(run, 4), L'M'); break;
      case L'd': rep = std::wstring(std::min<size_t>(run, 2), L'd'); break;
      // Weekdays share the letter d with the day number in Windows pictures; three or more of them
      // mean a name. Up to three letters give the short name, four or more the long one.
      case L'E': case L'c': case L'e': rep = run >= 4 ? L"dddd" : L"ddd"; break;
      case L'H': case L'h': case L'm': case L's': rep = std::wstring(std::min<size_t>(run, 2), c); break;
      // ICU's K counts hours 0 to 11 and k counts 1 to 24. Pictures know only h and H, so each
      // takes the one for its 12-hour or 24-hour clock.
      case L'K': rep = std::wstring(std::min<size_t>(run, 2), L'h'); break;
      case L'k': rep = std::wstring(std::min<size_t>(run, 2), L'H'); break;
      case L'a': case L'b': case L'B': rep = L"tt"; break;
      default:
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) rep.clear();  // era, zone: dropped
        else rep = std::wstring(run, c);
    }
    out += rep;
    i += run;
  }
  // Trim what dropped fields left at the ends.
  while (!out.empty() && (out.back() == L' ' || out.back() == L',')) out.pop_back();
  while (!out.empty() && out.front() == L' ') out.erase(out.begin());
  return out;
}

// Asks ICU for its stock pattern and translates it. The order of the style arguments follows
// udat_open, time before date, and UDAT_NONE leaves that half out. Any failure, including a
// pattern longer than 256 units, gives an empty string for the caller to deal with.
std::wstring Pattern(const char* loc, UDateFormatStyle time, UDateFormatStyle date) {
  UErrorCode st = U_ZERO_ERROR;
  UDateFormat* f = udat_open(time, date, loc, nullptr, 0, nullptr, 0, &st);
  if (U_FAILURE(st)) return L"";
  UChar buf[256];
  // The false asks for the standard pattern letters instead of localized ones; WindowsPicture
  // recognizes only the standard ones.
  int32_t n = udat_toPattern(f, false, buf, 256, &st);
  udat_close(f);
  if (U_FAILURE(st)) return L"";
  return WindowsPicture(FromUChars(buf, n));
}

// Reads one name from an open formatter, which stays the caller's to close. The index base depends
// on the type: months start at 0, weekdays at 1 with Sunday.
std::wstring Symbol(UDateFormat* f, UDateFormatSymbolType type, int32_t index) {
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[128];
  int32_t n = udat_getSymbols(f, type, index, buf, 128, &st);
  return U_FAILURE(st) ? L"" : FromUChars(buf, n);
}

// Position of d, M and y in a picture: 0 MDY, 1 DMY, 2 YMD.
int Order(const std::wstring& p) {
  // The first occurrence of each letter decides, and a letter that is absent counts as last
  // because npos is the largest size_t. M/d/yyyy gives 0, dd.MM.yyyy gives 1 and yyyy-MM-dd gives
  // 2.
  size_t d = p.find(L'd'), m = p.find(L'M'), y = p.find(L'y');
  if (y < m && y < d) return 2;
  if (d < m) return 1;
  return 0;
}

Formats FromIcu(const char* loc) {
  // Starts from the US values, so each ICU object that fails to open leaves usable settings
  // behind. Fields that are not read from ICU below, such as grouping, digits and the negative
  // sign, keep these values for good.
  Formats f = EnglishUS();
  UErrorCode st = U_ZERO_ERROR;
  UNumberFormat* num = unum_open(UNUM_DECIMAL, nullptr, 0, loc, nullptr, &st);
  if (U_SUCCESS(st)) {
    UChar buf[64];
    // Each query gets a status reset to zero, since ICU functions return at once when the status
    // passed in already holds an error. Without the resets one missing symbol would suppress the
    // ones after it.
    UErrorCode s2 = U_ZERO_ERROR;
    int32_t n = unum_getSymbol(num, UNUM_DECIMAL_SEPARATOR_SYMBOL, buf, 64, &s2);
    if (U_SUCCESS(s2)) f.decimal = FromUChars(buf, n);
    s2 = U_ZERO_ERROR;
    n = unum_getSymbol(num, UNUM_GROUPING_SEPARATOR_SYMBOL, buf, 64, &s2);
    if (U_SUCCESS(s2)) f.thousand = FromUChars(buf, n);
    unum_close(num);
  }
  st = U_ZERO_ERROR;
  UNumberFormat* cur = unum_open(UNUM_CURRENCY, nullptr, 0, loc, nullptr, &st);
  if (U_SUCCESS(st)) {
    UChar buf[64];
    UErrorCode s2 = U_ZERO_ERROR;
    int32_t n = unum_getSymbol(cur, UNUM_CURRENCY_SYMBOL, buf, 64, &s2);
    if (U_SUCCESS(s2)) f.currency = FromUChars(buf, n);
    s2 = U_ZERO_ERROR;
    n = unum_getSymbol(cur, UNUM_INTL_CURRENCY_SYMBOL, buf, 64, &s2);
    // The ISO code, for example PLN, also stands in for the English and the native currency name
    // of these locales.
    if (U_SUCCESS(s2)) f.intlSymbol = f.engCurrency = f.nativeCurrency = FromUChars(buf, n);
    s2 = U_ZERO_ERROR;
    UChar pat[128];
    n = unum_toPattern(cur, false, pat, 128, &s2);
    if (U_SUCCESS(s2)) {
      std::wstring p = FromUChars(pat, n);
      // U+00A4 marks the place of the currency symbol in an ICU pattern, and # or 0 is the first
      // digit position. If the sign is missing, npos makes the symbol count as standing after the
      // amount.
      size_t sym = p.find(L'\u00A4'), digit = p.find_first_of(L"#0");
      bool before = sym < digit;
      bool space = p.find_first_of(L" \u00A0") != std::wstring::npos;
      // Windows codes: 0 is $1, 1 is 1$, 2 is $ 1 and 3 is 1 $. A pattern like #,##0.00 ¤ has the
      // sign after the digits and a blank, so it gives 3.
      f.iCurrency = before ? (space ? 2 : 0) : (space ? 3 : 1);
      // Indexed by iCurrency, so the negative form keeps the place and spacing of the symbol with
      // a minus in front: 0 gives -$1.1, 1 gives -1.1$, 2 gives -$ 1.1 and 3 gives -1.1 $.
      const int neg[] = {1, 5, 9, 8};
      f.iNegCurr = neg[f.iCurrency];
    }
    unum_close(cur);
  }
  // The list separator must differ from the decimal separator, or 1,5 could be read as two items.
  // It depends on f.decimal, so it has to come after the number symbols have been read.
  f.list = f.decimal == L"," ? L";" : L",";
  f.shortDate = Pattern(loc, UDAT_NONE, UDAT_SHORT);
  f.longDate = Pattern(loc, UDAT_NONE, UDAT_FULL);
  f.timeFormat = Pattern(loc, UDAT_MEDIUM, UDAT_NONE);
  f.shortTime = Pattern(loc, UDAT_SHORT, UDAT_NONE);
  // The separators and the order and leading-zero flags below are derived from these two pictures,
  // so they are given content first.
  if (f.shortDate.empty()) f.shortDate = L"dd.MM.yyyy";
  if (f.timeFormat.empty()) f.timeFormat = L"HH:mm:ss";
  f.sdate = L"/";
  // The separator is the first character that is not part of a field: dd.MM.yyyy gives a dot and
  // yyyy-MM-dd a hyphen. Only this one character is kept, and the slash set above remains if there
  // is none.
  for (wchar_t c : f.shortDate)
    if (c != L'd' && c != L'M' && c != L'y') {
      f.sdate = std::wstring(1, c);
      break;
    }
  f.stime = L":";
  for (wchar_t c : f.timeFormat)
    if (c != L'H' && c != L'h' && c != L'm' && c != L's') {
      f.stime = std::wstring(1, c);
      break;
    }
  f.iDate = Order(f.shortDate);
  f.iLDate = Order(f.longDate);
  // A capital H anywhere in the picture means a 24-hour clock, reported as 1.
  f.iTime = f.timeFormat.find(L'H') != std::wstring::npos ? 1 : 0;
  f.iTLZero = f.timeFormat.find(L"HH") != std::wstring::npos || f.timeFormat.find(L"hh") != std::wstring::npos;
  f.iDayLZero = f.shortDate.find(L"dd") != std::wstring::npos;
  f.iMonLZero = f.shortDate.find(L"MM") != std::wstring::npos;
  f.yearMonth = L"MMMM yyyy";

  st = U_ZERO_ERROR;
  UDateFormat* df = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, loc, nullptr, 0, nullptr, 0, &st);
  if (U_SUCCESS(st)) {
    for (int i = 0; i < 7; ++i) {
      // Converts from Monday = 0: i = 0 asks ICU for 2, Monday, and i = 6 wraps round to 1,
      // Sunday.
      int icu = (i + 1) % 7 + 1;  // ICU counts Sunday = 1
      f.days[i] = Symbol(df, UDAT_STANDALONE_WEEKDAYS, icu);
      f.abbrevDays[i] = Symbol(df, UDAT_STANDALONE_SHORT_WEEKDAYS, icu);
    }
    for (int i = 0; i < 12; ++i) {
      f.months[i] = Symbol(df, UDAT_STANDALONE_MONTHS, i);
      f.abbrevMonths[i] = Symbol(df, UDAT_STANDALONE_SHORT_MONTHS, i);
      // UDAT_MONTHS holds the form used inside a date, which is the genitive where a language has
      // one, while the stand-alone set read above is the plain name.
      f.genitiveMonths[i] = Symbol(df, UDAT_MONTHS, i);
    }
    f.am = Symbol(df, UDAT_AM_PMS, 0);
    f.pm = Symbol(df, UDAT_AM_PMS, 1);
    udat_close(df);
  }
  st = U_ZERO_ERROR;
  UCalendar* cal = ucal_open(nullptr, 0, loc, UCAL_GREGORIAN, &st);
  if (U_SUCCESS(st)) {
    int first = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK);  // 1 = Sunday
    // From ICU's Sunday = 1 to the Monday = 0 of Windows: 1 gives 6, 2 gives 0 and 7, Saturday,
    // gives 5.
    f.firstDay = (first + 5) % 7;
    int minDays = ucal_getAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
    f.firstWeek = minDays == 1 ? 0 : minDays >= 4 ? 2 : 1;
    ucal_close(cal);
  }
  st = U_ZERO_ERROR;
  UMeasurementSystem ms = ulocdata_getMeasurementSystem(loc, &st);
  if (U_SUCCESS(st)) f.measure = ms == UMS_US ? 1 : 0;
  int32_t h = 0, w = 0;
  st = U_ZERO_ERROR;
  ulocdata_getPaperSize(loc, &h, &w, &st);
  // ICU reports the size in millimetres; 279 is the height of US Letter, and any other height is
  // reported as A4.
  if (U_SUCCESS(st)) f.paper = h == 279 ? 1 : 9;
  return f;
}

// Picks the builder for a locale and keeps the result for later calls. Entries are never replaced
// or removed, so the returned reference stays valid after the lock is released and callers may
// read it without locking.
const Formats& FormatsFor(const LocaleEntry& e) {
  static std::mutex m;
  static std::map<LCID, std::unique_ptr<Formats>> cache;
  // Held while the formats are being built, so two threads asking for the same locale don't build
  // it twice. The mutex is not recursive: a builder that called FormatsFor would block on itself.
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(e.id);
  if (it != cache.end()) return *it->second;
  Formats f;
  WORD primary = PRIMARYLANGID(e.id);
  if (e.id == 0x0409 || e.id == 0x007F) {
    f = EnglishUS();
    // The invariant locale is the US set with a neutral currency sign, a 24-hour time picture and
    // leading zeros. Flags such as iTime and iMonLZero must change along with the pictures,
    // because callers can query them separately.
    if (e.id == 0x007F) f.shortDate = L"MM/dd/yyyy", f.currency = L"\u00A4", f.intlSymbol = L"XDR",
                        f.engCurrency = f.nativeCurrency = L"International Monetary Fund", f.longDate = L"dddd, dd MMMM yyyy",
                        f.timeFormat = L"HH:mm:ss", f.iTime = 1, f.iTLZero = 1, f.iDayLZero = 1, f.iMonLZero = 1, f.firstDay = 6;
  } else if (e.id == 0x0809) {
    f = EnglishUK();
  } else if (primary == LANG_GERMAN) {
    f = German();
    if (e.id == 0x0C07) {  // Austria
      // Only January differs from the German names. The plain and the genitive list both need it,
      // since a date with a day number reads the second one.
      f.months[0] = f.genitiveMonths[0] = L"Jänner";
      f.abbrevMonths[0] = L"Jän";
      f.longDate = L"dddd, dd. MMMM yyyy";
    } else if (e.id == 0x0807 || e.id == 0x1407) {  // Switzerland, Liechtenstein
      // Currency position and negative form are set as a pair: both codes put the symbol first, 2
      // with a blank before the amount and 2 with the minus between symbol and amount.
      f.thousand = L"'", f.currency = L"Fr.", f.intlSymbol = L"CHF", f.engCurrency = L"Swiss Franc";
      f.nativeCurrency = L"Schweizer Franken", f.iCurrency = 2, f.iNegCurr = 2, f.decimal = L".";
    }
  } else {
    // Everything else comes from ICU, including the other English locales such as en-AU and the
    // French and Italian ones of Switzerland.
    f = FromIcu(e.icu);
  }
  return *cache.emplace(e.id, std::make_unique<Formats>(std::move(f))).first->second;
}

// ---- default languages ----

std::atomic<LANGID> g_langOverride{0};

// Reads the default language from SONVERA_LANGID as a hexadecimal number, so 0409 selects en-US. 0
// means no usable setting and lets SystemLangId go on to its built-in default.
LANGID EnvironmentLangId() {
  const char* v = std::getenv("SONVERA_LANGID");
  if (!v || !*v) return 0;
  char* end = nullptr;
  unsigned long id = std::strtoul(v, &end, 16);
  // end must stand at the end of the string, so 0409x is refused. The upper limit is tested before
  // the value is narrowed to a LANGID, which would otherwise cut 10409 down to a known id.
  if (*end || id > 0xFFFF) return 0;
  // Only ids from the table are accepted, without the invariant locale, so SystemLangId can rely
  // on FindLocale finding what this returns.
  if (!FindLocale(static_cast<LCID>(id)) || id == 0x7F) return 0;
  return static_cast<LANGID>(id);
}

// 0 means this thread has not chosen a locale, and GetThreadLocale then reports the user default.
// Each thread has its own value.
thread_local LCID t_threadLocale = 0;

// A locale argument as GetLocaleInfoW takes it, resolved to a table entry.
const LocaleEntry* ResolveLocale(LCID lcid) {
  // Drops the sort bits, so 0x10407 and 0x0407 reach the same entry.
  LCID id = LANGIDFROMLCID(lcid);
  switch (id) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
    case LOCALE_CUSTOM_DEFAULT:
    case LOCALE_CUSTOM_UNSPECIFIED:
    case LOCALE_CUSTOM_UI_DEFAULT: id = SystemLangId(); break;
    case LOCALE_SYSTEM_DEFAULT: id = SystemLangId(); break;
    default: break;
  }
  // The exact entry is tried before the neutral rule in the next step. That rule turns 0x0007 into
  // 0x0407 and 0x0009 into 0x0409; a sub-language that is set but not in the table gives null.
  if (const LocaleEntry* e = FindLocale(id)) return e;
  // A neutral language (sub-language 0) stands for its default locale.
  if (SUBLANGID(id) == SUBLANG_NEUTRAL && id != LOCALE_INVARIANT) return FindLocale(MAKELANGID(id, SUBLANG_DEFAULT));
  return nullptr;
}

std::wstring Num(int v) { return std::to_wstring(v); }

// The fields that may be combined with LOCALE_RETURN_NUMBER. GetLocaleInfoW parses their text with
// wcstoul, so a field belongs here only if LocaleValue returns nothing but digits for it;
// ILANGUAGE and IDEFAULTLANGUAGE are hexadecimal.
bool IsNumberField(DWORD t) {
  switch (t) {
    case LOCALE_ILANGUAGE: case LOCALE_ICOUNTRY: case LOCALE_IDEFAULTLANGUAGE: case LOCALE_IDEFAULTCOUNTRY:
    case LOCALE_IDEFAULTCODEPAGE: case LOCALE_IDEFAULTANSICODEPAGE: case LOCALE_IDEFAULTMACCODEPAGE:
    case LOCALE_IDEFAULTEBCDICCODEPAGE: case LOCALE_IMEASURE: case LOCALE_IDIGITS: case LOCALE_ILZERO:
    case LOCALE_INEGNUMBER: case LOCALE_ICURRDIGITS: case LOCALE_IINTLCURRDIGITS: case LOCALE_ICURRENCY:
    case LOCALE_INEGCURR: case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME: case LOCALE_ITIMEMARKPOSN:
    case LOCALE_ICENTURY: case LOCALE_ITLZERO: case LOCALE_IDAYLZERO: case LOCALE_IMONLZERO:
    case LOCALE_ICALENDARTYPE: case LOCALE_IFIRSTDAYOFWEEK: case LOCALE_IFIRSTWEEKOFYEAR: case LOCALE_IPOSSIGNPOSN:
    case LOCALE_INEGSIGNPOSN: case LOCALE_IPAPERSIZE: return true;
    default: return false;
  }
}

// The locale's (or its country's) name in the UI language, from ICU's
// display names; English names when ICU has none.
std::wstring DisplayName(const LocaleEntry& e, bool countryOnly) {
  // The name is given in the current default language, not in that of e, so the same locale reads
  // differently after SetDefaultLangId.
  const LocaleEntry* ui = FindLocale(SystemLangId());
  const char* uiName = ui ? ui->icu : "en_US";
  std::wstring english = countryOnly ? Utf8ToWide(e.engCountry)
                                     : Utf8ToWide(e.engLang) + L" (" + Utf8ToWide(e.engCountry) + L")";
  // Has to return before ICU is asked, because this entry carries the ICU name en_US_POSIX and
  // would come back as a kind of US English.
  if (e.id == LOCALE_INVARIANT) return english;
  UChar buf[256];
  UErrorCode st = U_ZERO_ERROR;
  int32_t n = countryOnly ? uloc_getDisplayCountry(e.icu, uiName, buf, 256, &st)
                          : uloc_getDisplayName(e.icu, uiName, buf, 256, &st);
  // U_USING_DEFAULT_WARNING is not a failure code, so it is tested by itself; it says that ICU had
  // no name in the requested language.
  if (U_FAILURE(st) || n <= 0 || st == U_USING_DEFAULT_WARNING) return english;
  return FromUChars(buf, n);
}

// Writes the text of one field to out, or returns false for a field it doesn't know and leaves out
// as it was. genitive matters only for the full month names; the caller rejects it elsewhere.
bool LocaleValue(const LocaleEntry& e, DWORD type, bool genitive, std::wstring& out) {
  auto w = [](const char* s) { return Utf8ToWide(s); };
  char hex[8];
  // Four hexadecimal digits with leading zeros: 0x0407 becomes 0407. The ids in the table need no
  // more than that.
  std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(e.id));
  // The day and month constants are consecutive, so the distance from the first one is the array
  // index. LOCALE_SDAYNAME7 gives 6, which is Sunday.
  if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
    out = FormatsFor(e).days[type - LOCALE_SDAYNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
    out = FormatsFor(e).abbrevDays[type - LOCALE_SABBREVDAYNAME1];
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
    const Formats& f = FormatsFor(e);
    out = genitive ? f.genitiveMonths[type - LOCALE_SMONTHNAME1] : f.months[type - LOCALE_SMONTHNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
    out = FormatsFor(e).abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
    return true;
  }
  // The fields in this switch come from the table row or are constants. They are answered before
  // FormatsFor is called, so a query for a name or code page does not make ICU load the locale's
  // formats.
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE: out = w(hex); return true;
    case LOCALE_SLANGUAGE:
      // In the language of the user interface, as Windows gives it.
      out = DisplayName(e, false);
      return true;
    case LOCALE_SCOUNTRY:
      out = DisplayName(e, true);
      return true;
    case LOCALE_SENGLISHDISPLAYNAME: out = w(e.engLang) + L" (" + w(e.engCountry) + L")"; return true;
    case LOCALE_SNATIVEDISPLAYNAME: out = w(e.nativeLang) + L" (" + w(e.nativeCountry) + L")"; return true;
    case LOCALE_SENGLANGUAGE: out = w(e.engLang); return true;
    case LOCALE_SABBREVLANGNAME: out = w(e.abbrevLang); return true;
    case LOCALE_SNATIVELANGNAME: out = w(e.nativeLang); return true;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: out = Num(e.phone); return true;
    case LOCALE_SENGCOUNTRY: out = w(e.engCountry); return true;
    case LOCALE_SABBREVCTRYNAME: out = w(e.iso3166_3); return true;
    case LOCALE_SNATIVECTRYNAME: out = w(e.nativeCountry); return true;
    case LOCALE_IDEFAULTCODEPAGE: out = Num(static_cast<int>(e.oem)); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: out = Num(static_cast<int>(e.ansi)); return true;
    case LOCALE_IDEFAULTMACCODEPAGE: out = Num(static_cast<int>(e.mac)); return true;
    case LOCALE_IDEFAULTEBCDICCODEPAGE: out = L"500"; return true;
    case LOCALE_SISO639LANGNAME: out = w(e.iso639); return true;
    case LOCALE_SISO639LANGNAME2: out = w(e.iso639_2); return true;
    case LOCALE_SISO3166CTRYNAME: out = w(e.iso3166); return true;
    case LOCALE_SISO3166CTRYNAME2: out = w(e.iso3166_3); return true;
    case LOCALE_SNAME: out = w(e.name); return true;
    case LOCALE_SNATIVEDIGITS: out = L"0123456789"; return true;
    case LOCALE_ICALENDARTYPE: out = L"1"; return true;
    case LOCALE_ICENTURY: out = L"1"; return true;
    case LOCALE_SPOSITIVESIGN: out = L""; return true;
    case LOCALE_IPOSSIGNPOSN: out = L"3"; return true;
    case LOCALE_INEGSIGNPOSN: out = L"0"; return true;
    case LOCALE_IINTLCURRDIGITS: out = L"2"; return true;
    default: break;
  }
  // From here on the formats are needed, which the first call for a locale has to build. A field
  // unknown to both switches comes this way too before false is returned.
  const Formats& f = FormatsFor(e);
  switch (type) {
    case LOCALE_SLIST: out = f.list; return true;
    case LOCALE_IMEASURE: out = Num(f.measure); return true;
    case LOCALE_SDECIMAL:
    case LOCALE_SMONDECIMALSEP: out = f.decimal; return true;
    case LOCALE_STHOUSAND:
    case LOCALE_SMONTHOUSANDSEP: out = f.thousand; return true;
    case LOCALE_SGROUPING:
    case LOCALE_SMONGROUPING: out = f.grouping; return true;
    case LOCALE_IDIGITS: out = Num(f.digits); return true;
    case LOCALE_ILZERO: out = L"1"; return true;
    case LOCALE_INEGNUMBER: out = Num(f.iNegNumber); return true;
    case LOCALE_SCURRENCY: out = f.currency; return true;
    case LOCALE_SINTLSYMBOL: out = f.intlSymbol; return true;
    case LOCALE_ICURRDIGITS: out = Num(f.currDigits); return true;
    case LOCALE_ICURRENCY: out = Num(f.iCurrency); return true;
    case LOCALE_INEGCURR: out = Num(f.iNegCurr); return true;
    case LOCALE_SDATE: out = f.sdate; return true;
    case LOCALE_STIME: out = f.stime; return true;
    case LOCALE_SSHORTDATE: out = f.shortDate; return true;
    case LOCALE_SLONGDATE: out = f.longDate; return true;
    case LOCALE_STIMEFORMAT: out = f.timeFormat; return true;
    case LOCALE_SSHORTTIME: out = f.shortTime; return true;
    case LOCALE_SYEARMONTH: out = f.yearMonth; return true;
    case LOCALE_IDATE: out = Num(f.iDate); return true;
    case LOCALE_ILDATE: out = Num(f.iLDate); return true;
    case LOCALE_ITIME: out = Num(f.iTime); return true;
    case LOCALE_ITIMEMARKPOSN: out = L"0"; return true;
    case LOCALE_ITLZERO: out = Num(f.iTLZero); return true;
    case LOCALE_IDAYLZERO: out = Num(f.iDayLZero); return true;
    case LOCALE_IMONLZERO: out = Num(f.iMonLZero); return true;
    case LOCALE_S1159: out = f.am; return true;
    case LOCALE_S2359: out = f.pm; return true;
    case LOCALE_IFIRSTDAYOFWEEK: out = Num(f.firstDay); return true;
    case LOCALE_IFIRSTWEEKOFYEAR: out = Num(f.firstWeek); return true;
    case LOCALE_SNEGATIVESIGN: out = f.negative; return true;
    case LOCALE_SENGCURRNAME: out = f.engCurrency; return true;
    case LOCALE_SNATIVECURRNAME: out = f.nativeCurrency; return true;
    case LOCALE_IPAPERSIZE: out = Num(f.paper); return true;
    default: return false;
  }
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

// The first nonzero source wins. While no override is set, the environment is read at every call,
// so the answer is not fixed at startup. Each source yields an id from the table.
LANGID SystemLangId() {
  if (LANGID o = g_langOverride.load()) return o;
  if (LANGID e = EnvironmentLangId()) return e;
  return 0x0407;
}

// Takes only ids that stand in the table as they are; a neutral or default id gives 0, as does an
// unknown one.
UINT LanguageAnsiCodePage(LANGID lang) {
  const LocaleEntry* e = FindLocale(lang);
  return e ? e->ansi : 0;
}

UINT LanguageOemCodePage(LANGID lang) {
  const LocaleEntry* e = FindLocale(lang);
  return e ? e->oem : 0;
}

// Falls back to en_US for an unknown locale, so the result can go straight to ICU. Callers that
// have to tell unknown locales apart use KnownIcuLocaleName, which returns null.
const char* IcuLocaleName(LCID lcid) {
  const LocaleEntry* e = ResolveLocale(lcid);
  return e ? e->icu : "en_US";
}

const char* KnownIcuLocaleName(LCID lcid) {
  const LocaleEntry* e = ResolveLocale(lcid);
  return e ? e->icu : nullptr;
}

// GetDateFormatW and GetTimeFormatW check their locale with this. It accepts what GetLocaleInfoW
// accepts, default and neutral ids included, because both go through ResolveLocale.
bool KnownLocale(LCID lcid) { return KnownIcuLocaleName(lcid) != nullptr; }

}  // namespace sonvera::win32::nls

using namespace sonvera::win32::nls;

namespace sonvera::win32 {
bool SetDefaultLangId(LANGID lang) {
  // 0 is allowed and removes the override, so the environment or the built-in default applies
  // again. A refused id leaves the current override in place.
  if (lang && (!FindLocale(lang) || lang == LOCALE_INVARIANT)) return false;
  g_langOverride = lang;
  return true;
}
}  // namespace sonvera::win32

LANGID GetUserDefaultLangID() { return SystemLangId(); }
LANGID GetSystemDefaultLangID() { return SystemLangId(); }
LANGID GetUserDefaultUILanguage() { return SystemLangId(); }
LANGID GetSystemDefaultUILanguage() { return SystemLangId(); }
// With the default sort order, the LCID has the same number as the language id.
LCID GetUserDefaultLCID() { return MAKELCID(SystemLangId(), SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return MAKELCID(SystemLangId(), SORT_DEFAULT); }

// An explicit choice of this thread wins; otherwise the result follows later changes of the
// default language.
LCID GetThreadLocale() { return t_threadLocale ? t_threadLocale : GetUserDefaultLCID(); }

BOOL SetThreadLocale(LCID locale) {
  const LocaleEntry* e = ResolveLocale(locale);
  if (!e) return sonvera::win32::FailWith(ERROR_INVALID_PARAMETER);
  // Stores the resolved id, not the argument. LOCALE_USER_DEFAULT is thus fixed to the language
  // that is the default now, and a later SetDefaultLangId no longer affects this thread.
  t_threadLocale = e->id;
  return TRUE;
}

BOOL IsValidLocale(LCID locale, DWORD flags) {
  // flags must be exactly one of the two values; both combined or 0 count as invalid.
  if (flags != LCID_INSTALLED && flags != LCID_SUPPORTED) return FALSE;
  // Looks only for ids that are in the table themselves, so a neutral id such as 0x0007 gives
  // FALSE here although GetLocaleInfoW resolves it.
  return FindLocale(locale) ? TRUE : FALSE;
}

int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int chars) {
  // A null buffer is fine as long as chars is 0, which asks for the size only.
  if (chars < 0 || (chars > 0 && !data)) return Fail(ERROR_INVALID_PARAMETER);
  const LocaleEntry* e = ResolveLocale(locale);
  if (!e) return Fail(ERROR_INVALID_PARAMETER);
  const bool number = type & LOCALE_RETURN_NUMBER;
  const bool genitive = type & LOCALE_RETURN_GENITIVE_NAMES;
  // Takes the modifier bits off so that the plain field number can be compared. The override and
  // code page bits have no effect here; the other two were read just above.
  DWORD field = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER | LOCALE_RETURN_GENITIVE_NAMES);
  // Only the twelve full month names have a genitive form; with an abbreviated month or any other
  // field the flag is an error.
  if (genitive && !(field >= LOCALE_SMONTHNAME1 && field <= LOCALE_SMONTHNAME12)) return Fail(ERROR_INVALID_FLAGS);
  if (number && !IsNumberField(field)) return Fail(ERROR_INVALID_FLAGS);
  std::wstring value;
  if (!LocaleValue(*e, field, genitive, value)) return Fail(ERROR_INVALID_FLAGS);
  if (number) {
    // The size of a DWORD in WCHAR units, rounded up: 1 where WCHAR has four bytes, 2 where it has
    // two. The number form has no terminator.
    constexpr int kUnits = static_cast<int>((sizeof(DWORD) + sizeof(WCHAR) - 1) / sizeof(WCHAR));
    if (chars == 0) return kUnits;
    if (chars < kUnits) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The language ids are text in hexadecimal: 0407 must be read as 0x0407, which is 1031, and
    // not as 407.
    int base = (field == LOCALE_ILANGUAGE || field == LOCALE_IDEFAULTLANGUAGE) ? 16 : 10;
    DWORD v = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, base));
    // Copied as bytes because data is typed as characters and need not be aligned for a DWORD.
    std::memcpy(data, &v, sizeof v);
    return kUnits;
  }
  // One more than the text for the terminator, so an empty value such as the positive sign returns
  // 1. That keeps 0 free to mean failure.
  int needed = static_cast<int>(value.size()) + 1;
  if (chars == 0) return needed;
  if (chars < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(data, value.c_str(), static_cast<size_t>(needed) * sizeof(WCHAR));
  return needed;
}
