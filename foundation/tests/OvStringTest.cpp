/*
 * Checks OvString, whose copies share one block until written, and the code page converters
 * OvWString and OvAString. Casting to const wchar_t* and comparing addresses shows whether two
 * strings share a block, while comparing an OvString with a literal looks at the text. Tests with
 * resource ids register a string table first and then pass the number as a pointer. The locale
 * test changes state of the whole process, so it saves and restores it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OvString.h"
#include "foundation/OvWString.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/StringTable.h"

using namespace OvOSAL;

namespace {

// Fails the calling test if Tokenize returns false, which it must not do even for a text without
// pieces. Plain vectors let each table row be written as an initializer list.
std::vector<std::wstring> Pieces(const wchar_t* text, const wchar_t* delimiter) {
  OvStringList list;
  EXPECT_TRUE(OvString(text).Tokenize(delimiter, list));
  std::vector<std::wstring> out;
  for (const OvString& s : list) out.emplace_back(static_cast<const wchar_t*>(s));
  return out;
}

}  // namespace

TEST(OvString, EveryEmptyStringSharesOneBlock) {
  OvString a, b(L""), c(L"x", 0), d(L'q', 0), e(static_cast<const wchar_t*>(nullptr));
  OvString f(L"abc");
  f.Empty();
  OvString g(L"abc");
  g.Delete(0, 3);
  // g is not in this list: after Delete only the length of 0 is checked, not a return to the
  // shared block as after Empty.
  for (const OvString* s : {&a, &b, &c, &d, &e, &f}) {
    EXPECT_EQ(static_cast<const wchar_t*>(*s), static_cast<const wchar_t*>(a));
    EXPECT_EQ(s->GetAllocLength(), 0);
    EXPECT_TRUE(s->IsEmpty());
  }
  EXPECT_EQ(g.GetLength(), 0);
}

TEST(OvString, BlockSizesFollowThePools) {
  struct Case {
    int length;
    // Up to 512 characters the block is rounded up to 64, 128, 256 or 512, so 65 gives 128. From
    // 513 on it has the exact size.
    int alloc;
  } cases[] = {{1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}, {257, 512}, {512, 512}, {513, 513}, {2000, 2000}};
  for (const Case& c : cases) {
    OvString s(L'x', c.length);
    EXPECT_EQ(s.GetLength(), c.length);
    EXPECT_EQ(s.GetAllocLength(), c.alloc) << c.length;
  }
}

TEST(OvString, CopiesShareUntilWritten) {
  OvString a(L"Musik");
  OvString b(a);
  EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  // Writing must first give b a block of its own, or the change would show in a as well.
  b.SetAt(0, L'm');
  EXPECT_NE(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  EXPECT_EQ(a, L"Musik");
  EXPECT_EQ(b, L"musik");
}

TEST(OvString, LockedBufferIsNeverShared) {
  OvString a(L"gesperrt");
  // While the string is locked, the caller may write through this pointer. A copy that shared the
  // block would change with it, so copying, assigning and even Mid(0) have to duplicate the text
  // until UnlockBuffer.
  wchar_t* chars = a.LockBuffer();
  OvString copy(a);
  OvString assigned;
  assigned = a;
  OvString whole = a.Mid(0);
  EXPECT_NE(static_cast<const wchar_t*>(copy), chars);
  EXPECT_NE(static_cast<const wchar_t*>(assigned), chars);
  EXPECT_NE(static_cast<const wchar_t*>(whole), chars);
  // Assigning into the locked string writes into its own block.
  a = OvString(L"neu");
  EXPECT_EQ(static_cast<const wchar_t*>(a), chars);
  EXPECT_EQ(a, L"neu");
  a.UnlockBuffer();
  OvString shared(a);
  EXPECT_EQ(static_cast<const wchar_t*>(shared), static_cast<const wchar_t*>(a));
}

TEST(OvString, ResourceIdsInTheConstructorOnly) {
  sonvera::win32::RegisterStringTable(nullptr, {{123, L"Titel"}, {300, L"Datei %s"}});
  // Sets the framework's resource module to the one the table was registered under, which is null
  // here.
  AfxSetResourceHandle(nullptr);
  OvString fromId(reinterpret_cast<const wchar_t*>(123));
  EXPECT_EQ(fromId, L"Titel");
  OvString missing(reinterpret_cast<const wchar_t*>(124));
  EXPECT_TRUE(missing.IsEmpty());
  OvString s;
  // The unsigned literal selects the overload that takes an id, so "Datei %s" is loaded and used
  // as the format.
  s.Format(300u, L"a.mp3");
  EXPECT_EQ(s, L"Datei a.mp3");
  EXPECT_TRUE(OvString(L"Titelbild").StartsWith(reinterpret_cast<const wchar_t*>(123)));
}

TEST(OvString, LongResourcesAreLoadedWhole) {
  // Static, so the characters outlive the test whether or not the table copies them.
  static std::wstring longText(700, L'k');
  sonvera::win32::RegisterStringTable(nullptr, {{901, longText.c_str()}});
  OvString s;
  EXPECT_TRUE(s.LoadStringW(901));
  EXPECT_EQ(s.GetLength(), 700);
  EXPECT_FALSE(s.LoadStringW(902));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(OvString, EditsReturnWhatTheyDocument) {
  OvString s(L"abcd");
  // Delete returns the length before the cut, while Insert further down returns the new one.
  EXPECT_EQ(s.Delete(1, 2), 4);
  EXPECT_EQ(s, L"ad");
  OvString r(L"aaaa");
  EXPECT_EQ(r.Replace(L"aa", L"b"), 2);
  EXPECT_EQ(r, L"bb");
  EXPECT_EQ(r.Replace(L'b', L'b'), 0);
  OvString removed(L"a-b-c");
  EXPECT_EQ(removed.Replace(L"-", nullptr), 2);
  EXPECT_EQ(removed, L"abc");
  EXPECT_EQ(removed.Replace(L"", L"x"), 0);
  EXPECT_EQ(removed.Insert(99, L"!"), 4);
  EXPECT_EQ(removed, L"abc!");
  EXPECT_EQ(removed.Insert(-3, L'^'), 5);
  EXPECT_EQ(removed, L"^abc!");
  EXPECT_EQ(removed.Remove(L'b'), 1);
  EXPECT_EQ(removed, L"^ac!");
  OvString self(L"xy");
  self += self;
  EXPECT_EQ(self, L"xyxy");
  // The source is the string's own text, so it must survive the shifting of the tail: x + xyxy +
  // yxy.
  self.Insert(1, static_cast<const wchar_t*>(self));
  EXPECT_EQ(self, L"xxyxyyxy");
}

TEST(OvString, SearchAndSubstrings) {
  OvString s(L"abc");
  EXPECT_EQ(s.Find(L'a', 5), -1);
  EXPECT_EQ(s.Find(L""), 0);
  EXPECT_EQ(s.Find(L"c", 3), -1);
  EXPECT_EQ(s.Find(L"bc", 1), 1);
  EXPECT_TRUE(s.Mid(5).IsEmpty());
  EXPECT_TRUE(s.Left(-1).IsEmpty());
  EXPECT_EQ(s.Right(10), L"abc");
  EXPECT_EQ(static_cast<const wchar_t*>(s.Right(10)), static_cast<const wchar_t*>(s));
  EXPECT_EQ(s.Mid(1, 10), L"bc");
  EXPECT_EQ(OvString(L"a.b.c").ReverseFindOneOf(L"."), 3);
  EXPECT_EQ(OvString(L"Hallo Welt").FindNoCase(OvString(L"WELT")), 6);
  EXPECT_EQ(OvString(L"123abc").SpanIncluding(L"0123456789"), L"123");
  EXPECT_EQ(OvString(L"name.mp3").SpanExcluding(L"."), L"name");
}

TEST(OvString, Tokenize) {
  struct Case {
    const wchar_t* text;
    const wchar_t* delimiter;
    // An empty piece before a leading delimiter or after a trailing one is dropped, while those in
    // between are kept: ",,a" gives one empty piece and a.
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a,,b", L",", {L"a", L"", L"b"}},
      {L",a", L",", {L"a"}},
      {L"a,", L",", {L"a"}},
      {L",,a", L",", {L"", L"a"}},
      {L"", L",", {}},
      {L"abc", L",", {L"abc"}},
      // A longer delimiter leaves all but its first character on the next piece.
      {L"a;;b", L";;", {L"a", L";b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(OvString, StartsAndEnds) {
  OvString s(L"Sonvera");
  // An empty text is no prefix or suffix, although Find reports it at 0.
  EXPECT_FALSE(s.StartsWith(L""));
  EXPECT_FALSE(s.EndsWith(L""));
  EXPECT_TRUE(s.StartsWith(L"Son"));
  EXPECT_TRUE(s.EndsWith(L"era"));
  EXPECT_FALSE(s.EndsWith(L"xSonvera"));
}

TEST(OvString, AssignsFrameworkStrings) {
  CString framework(L"aus CString");
  OvString s(L"alt");
  s = framework;
  EXPECT_EQ(s, L"aus CString");
  s = CString();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(OvString, CharAssignmentWidensSigned) {
  OvString s;
  // The char is widened as a signed number and not converted through a code page: 0xE4 is -28,
  // which becomes 0xFFE4 and not U+00E4.
  s = static_cast<char>(0xE4);
  EXPECT_EQ(s.GetAt(0), static_cast<wchar_t>(0xFFE4));
  s += 'A';
  EXPECT_EQ(s.GetAt(1), L'A');
}

TEST(OvString, TrimVariants) {
  OvString a(L"  \t mitte \n");
  a.Trim();
  EXPECT_EQ(a, L"mitte");
  OvString b(L"xxabxx");
  b.TrimLeft(L'x');
  EXPECT_EQ(b, L"abxx");
  b.TrimRight(L"x");
  EXPECT_EQ(b, L"ab");
  OvString c(L"ab");
  c.TrimLeft(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(c, L"ab");
}

TEST(OvString, Numbers) {
  OvString s;
  s.FromInt64(-1);
  EXPECT_EQ(s, L"-1");
  s.FromInt64(-9223372036854775807LL - 1);
  EXPECT_EQ(s, L"-9223372036854775808");
  s.FromDouble(2.5);
  EXPECT_EQ(s, L"2.500000");
  s.FromUInt(4294967295u);
  EXPECT_EQ(s, L"4294967295");
  EXPECT_EQ(OvString(L"ff").ToInt(16), 255);
  EXPECT_EQ(OvString(L"12abc").ToInt(10), 12);
  EXPECT_EQ(OvString(L"9000000000").ToInt64(), 9000000000LL);
  // 32-bit conversions saturate as the Windows runtime does.
  EXPECT_EQ(OvString(L"4294967295").ToInt(10), 2147483647);
  EXPECT_EQ(OvString(L"-4294967295").ToInt(10), -2147483647 - 1);
}

TEST(OvString, FormatFollowsWindowsConventions) {
  OvString s;
  s.Format(L"%s|%S|%d|%I64d|%5.2f|%c", L"breit", "schmal", -7, 1LL << 40, 3.14159, L'x');
  EXPECT_EQ(s, L"breit|schmal|-7|1099511627776| 3.14|x");
  s.Format(L"%s", static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(s, L"(null)");
  s.Format(L"");
  EXPECT_TRUE(s.IsEmpty());
  // A long argument larger than the estimate for its kind still fits.
  std::wstring big(3000, L'z');
  s.Format(L"<%s>", big.c_str());
  EXPECT_EQ(s.GetLength(), 3002);
  // Arguments that point into the string being formatted.
  OvString self(L"abc");
  // The arguments point into the block that Format is about to replace, so the result has to be
  // complete before the old text is given up.
  self.Format(L"%s-%s", static_cast<const wchar_t*>(self), static_cast<const wchar_t*>(self));
  EXPECT_EQ(self, L"abc-abc");
}

TEST(OvString, FormatMessageInsertsAndErrorCodes) {
  OvString s;
  s.FormatMessageW(L"%2 vor %1", L"eins", L"zwei");
  EXPECT_EQ(s, L"zwei vor eins");
  OvString e(L"unverändert");
  EXPECT_TRUE(e.FormatErrorCode(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(e.EndsWith(L"\r\n"));
  OvString unknown(L"bleibt");
  // An unknown code leaves the old text in place, unlike a failed LoadStringW, which empties the
  // string.
  EXPECT_FALSE(unknown.FormatErrorCode(0x7FFFFF));
  EXPECT_EQ(unknown, L"bleibt");
}

TEST(OvString, BuffersAndFreeExtra) {
  OvString s(L"abc");
  OvString shared(s);
  wchar_t* buffer = s.GetBuffer(100);
  EXPECT_GE(s.GetAllocLength(), 100);
  wcscpy(buffer, L"abcdef");
  // Takes the length from the terminating zero, 6 here, since writing through the raw pointer did
  // not update it.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"abcdef");
  EXPECT_EQ(shared, L"abc");
  s.FreeExtra();
  EXPECT_EQ(s.GetAllocLength(), 64);
  OvString big(L'q', 600);
  big.Delete(0, 590);
  big.FreeExtra();
  EXPECT_EQ(big.GetAllocLength(), 64);
  EXPECT_EQ(big, OvString(L'q', 10));
  OvString set;
  set.GetBufferSetLength(3)[0] = L'x';
  EXPECT_EQ(set.GetLength(), 3);
}

TEST(OvString, ComparisonsOrderByCodeUnit) {
  EXPECT_TRUE(OvString(L"ab") < L"abc");
  EXPECT_TRUE(OvString(L"B") < L"a");
  EXPECT_EQ(OvString(L"abc").Compare(L"abd"), -1);
  EXPECT_EQ(OvString(L"abc").CompareNoCase(L"ABC"), 0);
  EXPECT_TRUE(L"x" == OvString(L"x"));
  EXPECT_TRUE(OvString(L"\u00e9") > L"z");
}

// The no-case members fold every script whatever the C locale is: in the
// "C" locale towlower knew only A-Z.
TEST(OvString, NoCaseMembersFoldUmlautsInEveryLocale) {
  // Copied into a string because later setlocale calls may overwrite the text behind the returned
  // pointer.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
    // Locales that are not installed are skipped. "C" is part of every C runtime, so the checks
    // run at least once.
    if (!std::setlocale(LC_CTYPE, locale)) continue;
    SCOPED_TRACE(locale);
    struct Case {
      const wchar_t* a;
      const wchar_t* b;
      // Only the sign is compared. The row with _a and A shows that folding goes to lower case: _
      // is 0x5F, below a at 0x61 but above A at 0x41.
      int sign;
    } cases[] = {
        {L"Ärger", L"äRGER", 0}, {L"Öl", L"ol", 1}, {L"ÜBER", L"über", 0}, {L"ab", L"AB\u00c4", -1},
        {L"_a", L"A", -1},       {L"", L"", 0},     {L"Жук", L"ЖУК", 0},   {L"\U00010400", L"\U00010428", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "a " << c.a << ", b " << c.b);
      const int order = OvString(c.a).CompareNoCase(c.b);
      EXPECT_EQ((order > 0) - (order < 0), c.sign);
    }
    EXPECT_GT(OvString(L"Straße").CompareNoCase(nullptr), 0);

    OvString text(L"Größe ÄÖÜ ß \U00010428"), shared(text);
    text.MakeUpper();
    EXPECT_EQ(std::wstring(text), L"GRÖßE ÄÖÜ ß \U00010400");
    EXPECT_EQ(std::wstring(shared), L"Größe ÄÖÜ ß \U00010428");  // the copy keeps its text
    text.MakeLower();
    EXPECT_EQ(std::wstring(text), L"größe äöü ß \U00010428");

    EXPECT_EQ(OvString(L"Grüne Wiese, GRÜNE Welt").FindNoCase(OvString(L"grüne w")), 0);
    // Starting at 1 passes over the match at 0. Below, a negative start counts as 0, and an empty
    // text is still found at the end, 3, but not at 4.
    EXPECT_EQ(OvString(L"Grüne Wiese, GRÜNE Welt").FindNoCase(OvString(L"grüne w"), 1), 13);
    EXPECT_EQ(OvString(L"abc").FindNoCase(OvString(L"C"), 3), -1);
    EXPECT_EQ(OvString(L"abc").FindNoCase(OvString(L"C"), -5), 2);
    EXPECT_EQ(OvString(L"abc").FindNoCase(OvString(L""), 3), 3);
    EXPECT_EQ(OvString(L"abc").FindNoCase(OvString(L""), 4), -1);
    EXPECT_EQ(OvString(L"Äbc").CollateNoCase(L"äBC"), 0);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(OvString, SharedBlocksSurviveThreads) {
  OvString source(L'x', 300);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&source] {
      for (int i = 0; i < 20000; ++i) {
        OvString copy(source);
        OvString other = copy;
        // The copies add and drop shares of one block from eight threads at once. This occasional
        // write must split off a private block and leave source alone.
        if (i % 100 == 0) other += L'y';
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(source.GetLength(), 300);
}

TEST(OvCodepageStrings, Conversions) {
  const char bytes[] = {0x41, static_cast<char>(0xE4), 0};
  EXPECT_STREQ(static_cast<const wchar_t*>(OvWString(bytes, eCodepageAscii7)), L"A?");
  EXPECT_STREQ(static_cast<const wchar_t*>(OvWString(bytes, eCodepageWestern)), L"A\u00e4");
  EXPECT_STREQ(static_cast<const char*>(OvAString(L"A\u00e4\u20ac", eCodepageUtf8)), "A\xC3\xA4\xE2\x82\xAC");
  EXPECT_STREQ(static_cast<const char*>(OvAString(L"A\u00e4", eCodepageAscii7)), "A?");
  OvWString empty(static_cast<const char*>(nullptr), eCodepageUtf8);
  EXPECT_NE(static_cast<const wchar_t*>(empty), nullptr);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_TRUE(empty.IsEmpty());
  // Equal code pages copy bytes the page does not define.
  const char undefined[] = {static_cast<char>(0x81), static_cast<char>(0x8D), 0};
  OvAString same(undefined, eCodepageWestern, eCodepageWestern);
  EXPECT_STREQ(static_cast<const char*>(same), undefined);
  // 1252 bytes to UTF-8 bytes.
  OvAString utf8(bytes, eCodepageUtf8, eCodepageWestern);
  // The target page is named before the source page: 0xE4 read as 1252 is U+00E4, which UTF-8
  // writes as C3 A4.
  EXPECT_STREQ(static_cast<const char*>(utf8), "A\xC3\xA4");
  // Two literals, because \xDFe would be read as a single escape sequence.
  OvString ansi("Gr\xFC\xDF" "e");
  EXPECT_EQ(ansi, L"Gr\u00fc\u00dfe");
}

TEST(OvCodepageStrings, Buffers) {
  OvWString w(L"abc");
  wchar_t* b1 = w.GetBuffer(0);
  EXPECT_STREQ(b1, L"abc");
  EXPECT_NE(b1, static_cast<const wchar_t*>(w));
  // GetBuffer hands out a working copy and returns the same one when asked again. ReleaseBuffer
  // then takes its text up to the first zero.
  EXPECT_EQ(w.GetBuffer(10), b1);
  b1[1] = 0;
  w.ReleaseBuffer();
  EXPECT_STREQ(static_cast<const wchar_t*>(w), L"a");
  OvAString a(eCodepageUtf8, eCodepageWestern);
  char* buffer = a.GetBuffer(4);
  buffer[0] = static_cast<char>(0xFC);
  // The buffer holds text in the source page and is converted on release, so 0xFC read as 1252
  // becomes C3 BC.
  a.ReleaseBuffer();
  EXPECT_STREQ(static_cast<const char*>(a), "\xC3\xBC");
}
