/*
 * Checks the default language, the per-thread locale, and the values GetLocaleInfoW returns for
 * German, English and a few other locales. Info turns a query into a string, with failures as text
 * starting with "<", which the ISO name test uses to skip unknown identifiers. The default
 * language is shared by the whole process and can come from SetDefaultLangId or the environment,
 * so the fixture resets both around each test. The thread locale is outside the fixture's reach,
 * and the test that changes it puts it back itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"

namespace {

// Size query, then fetch, then the counted terminator is dropped. A value that exists but is
// empty, such as the German LOCALE_S1159, gives an empty string and so stays distinct from a
// failure.
std::wstring Info(LCID lcid, DWORD type) {
  int n = GetLocaleInfoW(lcid, type, nullptr, 0);
  if (n <= 0) return L"<fail " + std::to_wstring(GetLastError()) + L">";
  std::wstring out(static_cast<size_t>(n), L'\0');
  EXPECT_EQ(GetLocaleInfoW(lcid, type, out.data(), n), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

class NlsLocaleTest : public ::testing::Test {
 protected:
  // Clears both sources of the default language; passing 0 removes a default set by an earlier
  // call.
  void SetUp() override {
    unsetenv("SONVERA_LANGID");
    sonvera::win32::SetDefaultLangId(0);
  }
  // Resetting afterwards too keeps a language chosen here from leaking into tests outside this
  // fixture.
  void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(NlsLocaleTest, GermanByDefaultAndSettable) {
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0407);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L",");

  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0x0409));
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_EQ(GetSystemDefaultUILanguage(), 0x0409);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L".");
  EXPECT_FALSE(sonvera::win32::SetDefaultLangId(0x0999));
  // Drops the default set above so that the checks below see what the environment variable yields.
  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0));

  // The value is read as hexadecimal, with or without 0x. Each change takes effect at the next
  // call, so the variable is not cached, and text that is no number falls back to German.
  setenv("SONVERA_LANGID", "040c", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 0x040C);
  setenv("SONVERA_LANGID", "0x0809", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0809);
  setenv("SONVERA_LANGID", "nonsense", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
}

TEST_F(NlsLocaleTest, ThreadLocaleIsPerThread) {
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  ASSERT_TRUE(SetThreadLocale(0x0409));
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  LCID other = 0;
  // A new thread starts from the default, not from its creator's locale. The join comes before
  // other is read, so there is no race on it.
  std::thread([&] { other = GetThreadLocale(); }).join();
  EXPECT_EQ(other, 0x0407u);
  SetLastError(0);
  EXPECT_FALSE(SetThreadLocale(0x0999));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A refused identifier leaves the previous thread locale in place.
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  // Later tests may run on this same thread, and the fixture does not restore its locale.
  ASSERT_TRUE(SetThreadLocale(0x0407));
}

TEST_F(NlsLocaleTest, GermanAndEnglishValues) {
  // Day and month names are consecutive types, so LOCALE_SMONTHNAME1 + 2 is March and the
  // abbreviated name + 9 is October. Day 1 is Monday in both locales, whatever day the week starts
  // on: LOCALE_IFIRSTDAYOFWEEK counts from Monday, giving 0 for German and 6, Sunday, for English.
  struct Case {
    DWORD type;
    const wchar_t* german;
    const wchar_t* english;
  } cases[] = {
      {LOCALE_ILANGUAGE, L"0407", L"0409"},
      {LOCALE_SENGLANGUAGE, L"German", L"English"},
      {LOCALE_SNATIVELANGNAME, L"Deutsch", L"English"},
      {LOCALE_SABBREVLANGNAME, L"DEU", L"ENU"},
      {LOCALE_SENGCOUNTRY, L"Germany", L"United States"},
      {LOCALE_SNATIVECTRYNAME, L"Deutschland", L"United States"},
      {LOCALE_SISO639LANGNAME, L"de", L"en"},
      {LOCALE_SISO639LANGNAME2, L"deu", L"eng"},
      {LOCALE_SISO3166CTRYNAME, L"DE", L"US"},
      {LOCALE_SISO3166CTRYNAME2, L"DEU", L"USA"},
      {LOCALE_SNAME, L"de-DE", L"en-US"},
      {LOCALE_ICOUNTRY, L"49", L"1"},
      {LOCALE_IDEFAULTANSICODEPAGE, L"1252", L"1252"},
      {LOCALE_IDEFAULTCODEPAGE, L"850", L"437"},
      {LOCALE_IDEFAULTMACCODEPAGE, L"10000", L"10000"},
      {LOCALE_SDECIMAL, L",", L"."},
      {LOCALE_STHOUSAND, L".", L","},
      {LOCALE_SGROUPING, L"3;0", L"3;0"},
      {LOCALE_SLIST, L";", L","},
      {LOCALE_IMEASURE, L"0", L"1"},
      {LOCALE_SCURRENCY, L"€", L"$"},
      {LOCALE_SINTLSYMBOL, L"EUR", L"USD"},
      {LOCALE_ICURRENCY, L"3", L"0"},
      {LOCALE_SDATE, L".", L"/"},
      {LOCALE_STIME, L":", L":"},
      {LOCALE_SSHORTDATE, L"dd.MM.yyyy", L"M/d/yyyy"},
      {LOCALE_SLONGDATE, L"dddd, d. MMMM yyyy", L"dddd, MMMM d, yyyy"},
      {LOCALE_STIMEFORMAT, L"HH:mm:ss", L"h:mm:ss tt"},
      {LOCALE_IDATE, L"1", L"0"},
      {LOCALE_ITIME, L"1", L"0"},
      {LOCALE_S1159, L"", L"AM"},
      {LOCALE_IFIRSTDAYOFWEEK, L"0", L"6"},
      {LOCALE_IFIRSTWEEKOFYEAR, L"2", L"0"},
      {LOCALE_SDAYNAME1, L"Montag", L"Monday"},
      {LOCALE_SDAYNAME7, L"Sonntag", L"Sunday"},
      {LOCALE_SABBREVDAYNAME3, L"Mi", L"Wed"},
      {LOCALE_SMONTHNAME1 + 2, L"März", L"March"},
      {LOCALE_SABBREVMONTHNAME1 + 9, L"Okt", L"Oct"},
      {LOCALE_SNEGATIVESIGN, L"-", L"-"},
      {LOCALE_IPAPERSIZE, L"9", L"1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info(0x0407, c.type), c.german) << std::hex << c.type;
    EXPECT_EQ(Info(0x0409, c.type), c.english) << std::hex << c.type;
  }
  // Flags that change nothing here are accepted.
  EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), L",");
  // A neutral language stands for its default country.
  EXPECT_EQ(Info(LANG_GERMAN, LOCALE_SISO3166CTRYNAME), L"DE");
  // 0x0C07 is primary language 7, German, with sub-language 3, Austria, which has its own word for
  // January.
  EXPECT_EQ(Info(0x0C07, LOCALE_SMONTHNAME1), L"Jänner");
}

// The ISO names of every locale the table knows are unique, so a lookup
// from "language_COUNTRY" back to an identifier, trying primary and
// sub-language from 1 to 63, finds one locale per code.
TEST_F(NlsLocaleTest, IsoNamesFindTheirIdentifiers) {
  // An identifier missing either name gives an empty string, which equals no wanted code, so the
  // lookup below passes over it.
  auto code = [](LANGID id) {
    std::wstring lang = Info(id, LOCALE_SISO639LANGNAME), country = Info(id, LOCALE_SISO3166CTRYNAME);
    if (lang[0] == L'<' || country[0] == L'<') return std::wstring();
    return lang + L"_" + country;
  };
  struct Case {
    LANGID id;
    const wchar_t* code;
  } cases[] = {{1028, L"zh_TW"}, {1031, L"de_DE"}, {1033, L"en_US"}, {1034, L"es_ES"}, {1036, L"fr_FR"},
               {2052, L"zh_CN"}, {2057, L"en_GB"}, {2070, L"pt_PT"}, {3084, L"fr_CA"}, {4105, L"en_CA"},
               {21514, L"es_US"}, {1041, L"ja_JP"}, {1049, L"ru_RU"}, {3079, L"de_AT"}};
  for (const Case& c : cases) EXPECT_EQ(code(c.id), c.code) << c.id;

  // Returns the first match, or 0 after trying all 63 by 63 combinations. The order of the loops
  // decides which identifier wins when two share a code.
  auto lookup = [&](const std::wstring& wanted) -> LANGID {
    for (int primary = 1; primary < 64; ++primary)
      for (int sub = 1; sub < 64; ++sub) {
        // The primary language takes the low 10 bits and the sub-language the 6 above, which is
        // why sub ends at 63. For German in Germany, 7 | (1 << 10) is 1031, or 0x0407.
        LANGID id = static_cast<LANGID>(primary | (sub << 10));
        if (code(id) == wanted) return id;
      }
    return 0;
  };
  EXPECT_EQ(lookup(L"de_DE"), 0x0407);
  EXPECT_EQ(lookup(L"en_GB"), 0x0809);
  EXPECT_EQ(lookup(L"es_ES"), 0x040A);  // the traditional sort comes first
  EXPECT_EQ(lookup(L"xx_YY"), 0);
}

TEST_F(NlsLocaleTest, SizesNumbersAndErrors) {
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SENGLANGUAGE, nullptr, 0), 7);  // "German" + terminator
  WCHAR buf[16];
  SetLastError(0);
  // One unit short of the 7 needed; nothing is truncated to fit, the call fails.
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SENGLANGUAGE, buf, 6), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SENGLANGUAGE, buf, 7), 7);
  EXPECT_STREQ(buf, L"German");

  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD, but its size and the returned
  // count are still in WCHARs, hence the division.
  int units = GetLocaleInfoW(0x0407, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&number), sizeof(number) / sizeof(WCHAR));
  EXPECT_EQ(units, static_cast<int>(sizeof(DWORD) / sizeof(WCHAR)));
  EXPECT_EQ(number, 1252u);
  // One unit is enough only where a WCHAR is as wide as a DWORD. The text form "0409" is
  // hexadecimal, so the number is 0x0409, not 409.
  ASSERT_GT(GetLocaleInfoW(0x0409, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 1), 0);
  EXPECT_EQ(number, 0x0409u);

  // An unknown locale is a bad parameter. An unknown type, a number asked of a text value, or
  // genitive forms asked of a day name are bad flags.
  struct Case {
    LCID lcid;
    DWORD type;
    DWORD error;
  } cases[] = {
      {0x0999, LOCALE_SDECIMAL, ERROR_INVALID_PARAMETER},
      {0x0407, 0x7777, ERROR_INVALID_FLAGS},
      {0x0407, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, ERROR_INVALID_FLAGS},
      {0x0407, LOCALE_SDAYNAME1 | LOCALE_RETURN_GENITIVE_NAMES, ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, buf, 16), 0) << std::hex << c.type;
    EXPECT_EQ(GetLastError(), c.error) << std::hex << c.type;
  }
  SetLastError(0);
  // A null buffer is a size query only together with size 0.
  EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SDECIMAL, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// LOCALE_SLANGUAGE and LOCALE_SCOUNTRY are worded in the default UI language, not in that of the
// locale asked about: English is "Englisch" until the default changes. The English and native
// display names have their language fixed by the type.
TEST_F(NlsLocaleTest, LocalizedNamesFollowTheUiLanguage) {
  EXPECT_EQ(Info(0x0407, LOCALE_SLANGUAGE), L"Deutsch (Deutschland)");
  EXPECT_EQ(Info(0x0409, LOCALE_SLANGUAGE), L"Englisch (Vereinigte Staaten)");
  EXPECT_EQ(Info(0x0409, LOCALE_SCOUNTRY), L"Vereinigte Staaten");
  EXPECT_EQ(Info(0x0407, LOCALE_SENGLISHDISPLAYNAME), L"German (Germany)");
  EXPECT_EQ(Info(0x0407, LOCALE_SNATIVEDISPLAYNAME), L"Deutsch (Deutschland)");
  ASSERT_TRUE(sonvera::win32::SetDefaultLangId(0x0409));
  EXPECT_EQ(Info(0x0407, LOCALE_SLANGUAGE), L"German (Germany)");
  EXPECT_EQ(Info(0x0407, LOCALE_SCOUNTRY), L"Germany");
}

TEST_F(NlsLocaleTest, OtherLocalesFromIcuData) {
  EXPECT_EQ(Info(0x040C, LOCALE_SDECIMAL), L",");
  EXPECT_EQ(Info(0x040C, LOCALE_SMONTHNAME1), L"janvier");
  EXPECT_EQ(Info(0x040C, LOCALE_SDAYNAME1), L"lundi");
  EXPECT_EQ(Info(0x040C, LOCALE_SSHORTDATE), L"dd/MM/yyyy");
  EXPECT_EQ(Info(0x040C, LOCALE_SLIST), L";");
  EXPECT_EQ(Info(0x040C, LOCALE_IFIRSTDAYOFWEEK), L"0");
  EXPECT_EQ(Info(0x0411, LOCALE_SSHORTDATE), L"yyyy/MM/dd");
  // The number matches the order in the short date: 2 is year first, as in yyyy/MM/dd, while
  // German has 1 for day first and US English 0 for month first.
  EXPECT_EQ(Info(0x0411, LOCALE_IDATE), L"2");
  EXPECT_EQ(Info(0x0411, LOCALE_IDEFAULTANSICODEPAGE), L"932");
  EXPECT_EQ(Info(0x0419, LOCALE_SMONTHNAME1 + 2), L"март");
  // The month offset is added before the flag is combined with it. Without the flag the standalone
  // form март is returned.
  EXPECT_EQ(Info(0x0419, (LOCALE_SMONTHNAME1 + 2) | LOCALE_RETURN_GENITIVE_NAMES), L"марта");
  EXPECT_EQ(Info(LOCALE_INVARIANT, LOCALE_SISO639LANGNAME), L"iv");
  EXPECT_EQ(Info(LOCALE_INVARIANT, LOCALE_SSHORTDATE), L"MM/dd/yyyy");
}
