// COVIniFileReader: the text syntax, queries, changes, includes and the
// write-back of the content.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvString;

namespace {

std::wstring Get(COVIniFileReader& r, const wchar_t* section, const wchar_t* key, const wchar_t* def = L"<none>") {
  wchar_t buffer[512];
  r.GetString(section, key, def, buffer, 512);
  return buffer;
}

// Uses EXPECT_TRUE because the fatal ASSERT macros of googletest need a function that returns
// void.
std::wstring Build(const wchar_t* text) {
  COVIniFileReader r;
  EXPECT_TRUE(r.LoadFromText(text));
  std::wstring out = r.BuildText();
  r.ClearChanged();
  return out;
}

}  // namespace

struct SyntaxCase {
  const wchar_t* text;
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* expected;  // value, or "<none>" for absent
};

class IniReaderSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(IniReaderSyntax, ReadsValue) {
  const SyntaxCase& c = GetParam();
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(c.text));
  EXPECT_EQ(Get(r, c.section, c.key), c.expected) << "text: " << OvString(c.text).GetLength();
}

// Names and values lose surrounding blanks, and lookups ignore case. A section name runs to the
// last bracket, so [a]]b is named a]. A pair of quotes around a value is removed but a single
// quote stays. Of two equal keys the later wins. Keys before the first header, or after a header
// without its closing bracket, belong to no section and are not found.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReaderSyntax,
    ::testing::Values(
        SyntaxCase{L"[a ]\r\nk=1\r\n", L"a", L"k", L"1"}, SyntaxCase{L"[ a]\nk=1\n", L"a", L"k", L"1"},
        SyntaxCase{L"[]\nk=1\n", L"", L"k", L"<none>"}, SyntaxCase{L"[a]]b\nk=1\n", L"a]", L"k", L"1"},
        SyntaxCase{L"[S]\nkey = value \n", L"S", L"key", L"value"},
        SyntaxCase{L"[S]\n\t key\t=\tva lue\t\n", L"s", L"KEY", L"va lue"},
        SyntaxCase{L"[S]\n=x\n", L"S", L"", L"<none>"}, SyntaxCase{L"k=v\n[S]\n", L"S", L"k", L"<none>"},
        SyntaxCase{L"[S]\nk=1\nk=2\n", L"S", L"k", L"2"}, SyntaxCase{L"[S]\nk=\"x\"\n", L"S", L"k", L"x"},
        SyntaxCase{L"[S]\nk=\"\n", L"S", L"k", L"\""}, SyntaxCase{L"[S]\nk=a=b\n", L"S", L"k", L"a=b"},
        SyntaxCase{L"[S]\n;k=1\n#j=2\n", L"S", L"k", L"<none>"}, SyntaxCase{L"[S]\nk=\n", L"S", L"k", L""},
        SyntaxCase{L"[S]\r\r\n\n\nk=3", L"S", L"k", L"3"}, SyntaxCase{L"[A]\nx=1\n[B]\n[a]\nz=3\n", L"A", L"z", L"3"},
        SyntaxCase{L"[S]\nk=1\n", L"Missing", L"k", L"<none>"},
        SyntaxCase{L"[S]\nno equals here\n", L"S", L"no equals here", L"<none>"},
        SyntaxCase{L"[S\nk=1\n", L"S", L"k", L"<none>"}));

TEST(IniReaderText, VerbatimLinesAreKeptInPlace) {
  // The build adds a blank line between the leading comment and the first section and another
  // after the last section. It trims the indent of a comment, keeps a line without an equals sign,
  // and uses the line feeds of the input rather than CR LF.
  EXPECT_EQ(Build(L"; top\n[S]\n# c\nk=1\n  ; indented\nrubbish\n"),
            L"; top\n\n[S]\n# c\nk=1\n; indented\nrubbish\n\n");
}

TEST(IniReaderText, DuplicateKeyWrittenAtBothPlaces) {
  // Both lines refer to one entry, so the value that won, 2, is written at each of the two places.
  EXPECT_EQ(Build(L"[S]\r\nk=1\r\nk=2\r\n"), L"[S]\r\nk=2\r\nk=2\r\n\r\n");
}

TEST(IniReaderText, RepeatedSectionKeepsInputOrder) {
  const wchar_t* text = L"[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n";
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(text));
  EXPECT_EQ(Get(r, L"A", L"z"), L"3");
  EXPECT_EQ(Get(r, L"B", L"z"), L"<none>");
  // The two parts of A stay where they were instead of being joined, although lookups treat them
  // as one section. A blank line follows x=1 and the end of the text, but not y=2.
  EXPECT_EQ(r.BuildText(), L"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n\r\n");
  r.ClearChanged();
}

// A section without entries is left out together with its header.
TEST(IniReaderText, EmptySectionDisappears) { EXPECT_EQ(Build(L"[E]\r\n[F]\r\nk=1\r\n"), L"[F]\r\nk=1\r\n\r\n"); }

TEST(IniReaderText, OverlongLinesAndGarbageDoNotBreakIt) {
  std::wstring text = L"[S]\nlong=" + std::wstring(300000, L'x') + L"\n";
  // The fixed seed gives the same garbage in every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Adding 1 keeps the null character out, which would end the text early. Line ends, brackets and
  // equals signs can still occur.
  for (int i = 0; i < 20000; ++i) text += static_cast<wchar_t>(random() % 0x3000 + 1);
  // The line feed in front ends whatever line the garbage was in, so that [T] is recognised as a
  // header.
  text += L"\n[T]\nk=1\n";
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(text.c_str()));
  OvString value;
  // GetStringFull returns the value uncut, while the buffer form below gives 7 characters and a
  // terminator for a room of 8.
  r.GetStringFull(L"S", L"long", L"", value);
  EXPECT_EQ(value.GetLength(), 300000);
  wchar_t small[8];
  EXPECT_EQ(r.GetString(L"S", L"long", L"", small, 8), 7);
  EXPECT_EQ(std::wstring(small), L"xxxxxxx");
  EXPECT_EQ(Get(r, L"T", L"k"), L"1");
  // Whatever the garbage became, building and parsing it again is stable.
  std::wstring built = r.BuildText();
  COVIniFileReader again;
  ASSERT_TRUE(again.LoadFromText(built.c_str()));
  // The first build may tidy the garbage, so it is not compared with the input. A second build has
  // to change nothing more.
  EXPECT_EQ(again.BuildText(), built);
}

TEST(IniReaderQueries, SectionListIsCutLikeTheProfileFunction) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[alpha]\nk=1\n[beta]\nk=2\n"));
  wchar_t buffer[12];
  // The full list is alpha, beta and the closing null, 6 + 5 + 1 = 12 characters. With room for 5
  // it is cut to three characters and two nulls, and the result is 3, the size less 2. When the
  // list fits, the result counts the nulls as well.
  EXPECT_EQ(r.GetString(nullptr, nullptr, L"d", buffer, 5), 3);
  // The explicit length is needed because the expected text contains nulls, at which the plain
  // constructor would stop.
  EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"alp\0\0", 5));
  EXPECT_EQ(r.GetString(nullptr, nullptr, L"d", buffer, 12), 12);
  EXPECT_EQ(std::wstring(buffer, 12), std::wstring(L"alpha\0beta\0\0", 12));
  EXPECT_EQ(r.GetSectionNames(nullptr, 0), 12);
  EXPECT_EQ(r.GetString(L"alpha", nullptr, L"d", buffer, 12), 3);  // "k\0\0"
}

TEST(IniReaderQueries, GetSectionListsKeyEqualsValue) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[S]\na=1\n; c\nb=2\n"));
  // A null buffer asks for the size needed, closing null included.
  int needed = r.GetSection(L"S", nullptr, 0);
  std::vector<wchar_t> buffer(static_cast<size_t>(needed));
  EXPECT_EQ(r.GetSection(L"S", buffer.data(), static_cast<unsigned>(needed)), needed);
  // The comment line is listed under the made-up key #0. The length is 4 + 7 + 4 + 1 = 16.
  EXPECT_EQ(std::wstring(buffer.data(), buffer.size()), std::wstring(L"a=1\0#0=; c\0b=2\0\0", 16));
  EXPECT_EQ(r.GetSection(L"none", nullptr, 0), 0);
}

TEST(IniReaderQueries, DefaultsAndUnloaded) {
  COVIniFileReader unloaded;
  wchar_t buffer[16] = L"xxxx";
  EXPECT_EQ(unloaded.GetString(L"S", L"k", L"def", buffer, 16), 3);
  EXPECT_EQ(std::wstring(buffer), L"def");
  // An unloaded reader still honours the defaults, unlike a detached COVIniFile, whose GetInt
  // answers 0.
  EXPECT_EQ(unloaded.GetInt(L"S", L"k", 5), 5);
  EXPECT_FALSE(unloaded.WriteString(L"S", L"k", L"v"));
  // A null default counts as an empty one: nothing is copied but the terminator.
  EXPECT_EQ(unloaded.GetString(L"S", L"k", nullptr, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST(IniReaderQueries, GetIntConvertsLikeWcstol) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[S]\na= 42x\nb=-7\nc=abc\nd=99999999999\ne=-99999999999\nf=\n"));
  // Leading blanks are skipped and the conversion stops at the first character that is no digit,
  // so " 42x" gives 42.
  EXPECT_EQ(r.GetInt(L"S", L"a", 1), 42);
  EXPECT_EQ(r.GetInt(L"S", L"b", 1), -7);
  EXPECT_EQ(r.GetInt(L"S", L"c", 1), 0);
  // Values beyond 32 bits stop at the nearest limit instead of wrapping round.
  EXPECT_EQ(r.GetInt(L"S", L"d", 1), 2147483647);
  // The lowest int is written as a subtraction because 2147483648 by itself does not fit an int.
  EXPECT_EQ(r.GetInt(L"S", L"e", 1), -2147483647 - 1);
  // An entry that is present but empty converts to 0; the default is for a missing entry, as the
  // next line shows.
  EXPECT_EQ(r.GetInt(L"S", L"f", 1), 0);
  EXPECT_EQ(r.GetInt(L"S", L"g", 1), 1);
}

TEST(IniReaderChanges, WriteStringAppendsReplacesAndRemoves) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[S]\r\na=1\r\nb=2\r\n"));
  EXPECT_TRUE(r.WriteString(L"S", L"c", L"3"));
  // Finds the existing a in spite of the different case. The build below keeps the file's spelling
  // and place and shows a=10.
  EXPECT_TRUE(r.WriteString(L"s", L"A", L"10"));
  // A null value removes the entry, and a null key removes the whole section. Removing a section
  // that does not exist counts as success.
  EXPECT_TRUE(r.WriteString(L"S", L"b", nullptr));
  EXPECT_TRUE(r.WriteString(L"New", L"k", L"v"));
  EXPECT_TRUE(r.WriteString(L"Gone", nullptr, nullptr));
  EXPECT_FALSE(r.WriteString(nullptr, L"k", L"v"));
  EXPECT_EQ(r.BuildText(), L"[S]\r\na=10\r\nc=3\r\n\r\n[New]\r\nk=v\r\n\r\n");
  EXPECT_TRUE(r.WriteString(L"S", nullptr, nullptr));
  EXPECT_FALSE(r.HasSection(L"S"));
  r.ClearChanged();
}

TEST(IniReaderChanges, WriteSectionNeedsEqualsInEveryLine) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[S]\na=1\n"));
  // The lines are separated by nulls, and the literal's own terminator closes the list. One bad
  // line rejects the whole call, so the good line b=2 must not be stored either.
  EXPECT_FALSE(r.WriteSection(L"S", L"b=2\0oops\0"));
  EXPECT_EQ(Get(r, L"S", L"b"), L"<none>");
  // The lines are merged into the section: a is replaced and b is added.
  EXPECT_TRUE(r.WriteSection(L"S", L"a=5\0b=2\0"));
  EXPECT_EQ(Get(r, L"S", L"a"), L"5");
  EXPECT_EQ(Get(r, L"S", L"b"), L"2");
  // An empty list is refused and does not clear the section.
  EXPECT_FALSE(r.WriteSection(L"S", L"\0"));
  r.ClearChanged();
}

TEST(IniReaderChanges, MergeFromAddsAndReplaces) {
  COVIniFileReader a, b;
  ASSERT_TRUE(a.LoadFromText(L"[S]\nx=1\n"));
  ASSERT_TRUE(b.LoadFromText(L"[S]\nx=2\ny=3\n[T]\nz=4\n"));
  // On a clash the value of the argument wins, so x becomes 2.
  EXPECT_TRUE(a.MergeFrom(b));
  EXPECT_EQ(Get(a, L"S", L"x"), L"2");
  EXPECT_EQ(Get(a, L"S", L"y"), L"3");
  EXPECT_EQ(Get(a, L"T", L"z"), L"4");
  COVIniFileReader unloaded;
  EXPECT_FALSE(a.MergeFrom(unloaded));
  a.ClearChanged();
}

TEST(IniReaderEnumeration, LoopEndsAfterLastEntryAndSkipsComments) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromText(L"[S]\na=1\n; c\nb=2\n"));
  wchar_t key[16], value[16];
  std::vector<std::wstring> seen;
  // The comment line, which GetSection does list, is passed over here.
  for (bool ok = r.GetFirstEntry(L"S", key, value, 16); ok; ok = r.GetNextEntry(L"S", key, value, 16))
    seen.push_back(std::wstring(key) + L"=" + value);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"a=1", L"b=2"}));
  // A change in the middle ends the enumeration instead of reading freed entries.
  ASSERT_TRUE(r.GetFirstEntry(L"S", key, value, 16));
  r.WriteString(L"S", L"b", nullptr);
  r.WriteString(L"S", L"; c", nullptr);
  r.WriteString(L"S", L"#1", nullptr);
  // The section changed after GetFirstEntry, so the position remembered there no longer holds and
  // the enumeration has to be started again.
  EXPECT_FALSE(r.GetNextEntry(L"S", key, value, 16));
  r.ClearChanged();
}

// ---------------------------------------------------------------------------
// Includes

TEST(IniReaderInclude, IncludedContentIsReadButNotWrittenBack) {
  WriteBytes("c.ini", "[S]\r\nk=1\r\n");
  // The directive gives a bare name, which is looked up beside the file that contains it.
  WriteBytes("a.ini", "$include <c.ini>\r\n");
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("a.ini").c_str()));
  EXPECT_EQ(Get(r, L"S", L"k"), L"1");
  EXPECT_EQ(r.BuildText(), L"$include <c.ini>\r\n");
  // Section S came from c.ini, so the new key is accepted in memory but belongs to no line of
  // a.ini. Neither the built text nor either file on disk changes, and Save still reports success.
  EXPECT_TRUE(r.WriteString(L"S", L"new", L"2"));
  EXPECT_EQ(r.BuildText(), L"$include <c.ini>\r\n");
  EXPECT_TRUE(r.Save(nullptr, 0, nullptr, false));
  EXPECT_EQ(ReadBytes("c.ini"), "[S]\r\nk=1\r\n");
  EXPECT_EQ(ReadBytes("a.ini"), "$include <c.ini>\r\n");
}

TEST(IniReaderInclude, MainLinesAroundAnIncludeStay) {
  WriteBytes("inc.ini", "[Inc]\r\nv=1\r\n");
  WriteBytes("main.ini", "[Top]\r\nt=1\r\n\r\n$include <inc.ini>\r\n\r\n[Bottom]\r\nb=2\r\n\r\n");
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("main.ini").c_str()));
  EXPECT_EQ(Get(r, L"Inc", L"v"), L"1");
  // The entries of the include can be read between the two sections, but in the built text the
  // directive line alone stands for them.
  EXPECT_EQ(r.BuildText(), L"[Top]\r\nt=1\r\n\r\n$include <inc.ini>\r\n\r\n[Bottom]\r\nb=2\r\n\r\n");
}

// The flag tells whether section X, which exists in x.ini alone, becomes visible through the line.
struct DirectiveCase {
  const char* line;
  bool applies;
};

class IniReaderDirective : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(IniReaderDirective, RecognisedOrKeptVerbatim) {
  WriteBytes("x.ini", "[X]\r\nk=1\r\n");
  std::string main = std::string(GetParam().line) + "\r\n";
  WriteBytes("m.ini", main);
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("m.ini").c_str()));
  EXPECT_EQ(r.HasSection(L"X"), GetParam().applies);
  // Either way the line is written back unchanged.
  std::wstring built = r.BuildText();
  // Compares just the length of the directive line, so that anything the build adds behind it does
  // not matter.
  EXPECT_EQ(built.substr(0, main.size()), std::wstring(main.begin(), main.end()));
}

// Blanks may stand after the dollar sign, before the angle bracket and around the name. The
// keyword is case-sensitive and must end there, and the brackets and a name are required. A
// directive whose file is missing has no effect.
INSTANTIATE_TEST_SUITE_P(Table, IniReaderDirective,
                         ::testing::Values(DirectiveCase{"$include <x.ini>", true},
                                           DirectiveCase{"$ include <x.ini>", true},
                                           DirectiveCase{"$include<x.ini>", true},
                                           DirectiveCase{"$include\t <  x.ini  >", true},
                                           DirectiveCase{"$Include <x.ini>", false},
                                           DirectiveCase{"$include <missing.ini>", false},
                                           DirectiveCase{"$include <>", false},
                                           DirectiveCase{"$include x.ini", false},
                                           DirectiveCase{"$includex <x.ini>", false}));

TEST(IniReaderInclude, SelfIncludeStopsAtTheNestingLimit) {
  WriteBytes("self.ini", "[S]\r\nk=1\r\n$include <self.ini>\r\n");
  COVIniFileReader r;
  // The load has to return: without a limit on the depth the file would include itself for ever.
  ASSERT_TRUE(r.LoadFromFile(WinPath("self.ini").c_str()));
  EXPECT_EQ(Get(r, L"S", L"k"), L"1");
}

TEST(IniReaderInclude, AbsoluteIncludeName) {
  WriteBytes("abs.ini", "[A]\r\nk=abs\r\n");
  std::wstring main = L"$include <" + WinPath("abs.ini") + L">\r\n";
  COVIniFileReader r;
  // A content loaded from text has no folder of its own, so this name is resolved by its full
  // path.
  ASSERT_TRUE(r.LoadFromText(main.c_str()));
  EXPECT_EQ(Get(r, L"A", L"k"), L"abs");
}

// ---------------------------------------------------------------------------
// Files, encodings and the text cache

TEST(IniReaderFile, MissingFileIsAnEmptyLoadedContent) {
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("none.ini").c_str()));
  EXPECT_TRUE(r.IsLoaded());
  EXPECT_EQ(Get(r, L"S", L"k"), L"<none>");
  EXPECT_TRUE(r.WriteString(L"S", L"k", L"v"));
  EXPECT_TRUE(r.Save(nullptr, 0, nullptr, false));
  // A new file is written as UTF-16 LE with its mark.
  EXPECT_EQ(ReadBytes("none.ini"), "\xFF\xFE" + Utf16Le("[S]\r\nk=v\r\n\r\n"));
}

TEST(IniReaderFile, MarkOnlyFileIsEmptyAndLoaded) {
  WriteBytes("mark.ini", "\xFF\xFE");
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("mark.ini").c_str()));
  EXPECT_TRUE(r.IsLoaded());
  // The mark alone settles the encoding, even though no text follows it.
  EXPECT_EQ(r.GetEncoding(), 2);
  EXPECT_EQ(r.GetSectionNames(nullptr, 0), 0);
}

TEST(IniReaderFile, TextIsReadOncePerProcessUntilForgotten) {
  WriteBytes("once.ini", "[S]\r\nk=1\r\n");
  std::wstring path = WinPath("once.ini");
  {
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromFile(path.c_str()));
    EXPECT_EQ(Get(r, L"S", L"k"), L"1");
  }
  WriteBytes("once.ini", "[S]\r\nk=2\r\n");
  {
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromFile(path.c_str()));
    // The file already says 2, but the second reader gets the text kept from the first load. It
    // takes ForgetIniFileText to make the new bytes visible.
    EXPECT_EQ(Get(r, L"S", L"k"), L"1");
  }
  ForgetIniFileText(path.c_str());
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(path.c_str()));
  EXPECT_EQ(Get(r, L"S", L"k"), L"2");
}

// The bytes have to be in the layout that the build produces, such as the blank line after the
// leading comment. Otherwise a save would tidy them and the byte comparison would fail.
struct EncodingCase {
  const char* name;
  std::string bytes;         // a file in canonical layout
  std::string changedBytes;  // the same after k=1 became k=é
  // As the table shows: 1 is the 8-bit code page, 2 UTF-16 LE, 3 UTF-16 BE, 4 UTF-8 with a mark
  // and 5 UTF-8 without one.
  int encoding;
};

class IniReaderEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(IniReaderEncoding, RoundTripsByteForByte) {
  const EncodingCase& c = GetParam();
  std::string file = std::string(c.name) + ".ini";
  WriteBytes(file, c.bytes);
  std::wstring path = WinPath(file);
  {
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromFile(path.c_str()));
    EXPECT_EQ(r.GetEncoding(), c.encoding);
    EXPECT_EQ(Get(r, L"S", L"n"), L"Gr\u00FC\u00DFe");
    ASSERT_TRUE(r.Save(nullptr, 0, nullptr, true));
  }
  // Nothing was changed, so the save has to reproduce the mark, the line ends and every character
  // exactly.
  EXPECT_EQ(ReadBytes(file), c.bytes);
  {
    ForgetIniFileText(path.c_str());
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromFile(path.c_str()));
    // The new character lies outside ASCII, so its bytes reveal the encoding used: E9 in the 8-bit
    // file, C3 A9 in UTF-8.
    ASSERT_TRUE(r.WriteString(L"S", L"k", L"\u00E9"));
    ASSERT_TRUE(r.Save(nullptr, 0, nullptr, false));
  }
  EXPECT_EQ(ReadBytes(file), c.changedBytes);
}

namespace {
// Builds the expected bytes without the reader's own conversion. A char16_t is one UTF-16 unit
// whatever the width of wchar_t, and the low byte goes first, so U+20AC becomes AC 20.
std::string Utf16LeOf(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}
// The same with the high byte first: U+20AC becomes 20 AC after the mark FE FF.
std::string Utf16BeOf(const std::u16string& text) {
  std::string out = "\xFE\xFF";
  for (char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}
const std::u16string kText16 = u"; Kommentar \u20AC\r\n\r\n[S]\r\nk=1\r\nn=Gr\u00FC\u00DFe\r\n\r\n";
const std::u16string kChanged16 = u"; Kommentar \u20AC\r\n\r\n[S]\r\nk=\u00E9\r\nn=Gr\u00FC\u00DFe\r\n\r\n";
}  // namespace

// The literals are split before the letter e because a hex escape takes in every hex digit that
// follows, so \xDF and e would merge into one number. The ansi_lf row checks that plain line feeds
// are kept as well.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReaderEncoding,
    ::testing::Values(
        EncodingCase{"ansi", "; Kommentar \x80\r\n\r\n[S]\r\nk=1\r\nn=Gr\xFC\xDF" "e\r\n\r\n",
                     "; Kommentar \x80\r\n\r\n[S]\r\nk=\xE9\r\nn=Gr\xFC\xDF" "e\r\n\r\n", 1},
        EncodingCase{"ansi_lf", "; Kommentar \x80\n\n[S]\nk=1\nn=Gr\xFC\xDF" "e\n\n",
                     "; Kommentar \x80\n\n[S]\nk=\xE9\nn=Gr\xFC\xDF" "e\n\n", 1},
        EncodingCase{"utf8", "; Kommentar \xE2\x82\xAC\r\n\r\n[S]\r\nk=1\r\nn=Gr\xC3\xBC\xC3\x9F" "e\r\n\r\n",
                     "; Kommentar \xE2\x82\xAC\r\n\r\n[S]\r\nk=\xC3\xA9\r\nn=Gr\xC3\xBC\xC3\x9F" "e\r\n\r\n", 5},
        EncodingCase{"utf8bom",
                     "\xEF\xBB\xBF; Kommentar \xE2\x82\xAC\r\n\r\n[S]\r\nk=1\r\nn=Gr\xC3\xBC\xC3\x9F" "e\r\n\r\n",
                     "\xEF\xBB\xBF; Kommentar \xE2\x82\xAC\r\n\r\n[S]\r\nk=\xC3\xA9\r\nn=Gr\xC3\xBC\xC3\x9F" "e\r\n\r\n",
                     4},
        EncodingCase{"utf16le", Utf16LeOf(kText16), Utf16LeOf(kChanged16), 2},
        EncodingCase{"utf16be", Utf16BeOf(kText16), Utf16BeOf(kChanged16), 3}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(IniReaderFile, Utf16OutputIsJudgedByIconv) {
  COVIniFileReader r;
  std::wstring path = WinPath("judge.ini");
  ASSERT_TRUE(r.LoadFromFile(path.c_str()));
  // The last character lies beyond the 16-bit range, so it has to be written as a surrogate pair.
  // A writer that cut it to one unit would fail the comparison below.
  ASSERT_TRUE(r.WriteString(L"Stra\u00DFe", L"Schl\u00FCssel", L"\u20AC \U0001F3B5"));
  ASSERT_TRUE(r.Save(nullptr, 0, nullptr, false));
  std::string bytes = ReadBytes("judge.ini");
  ASSERT_GE(bytes.size(), 2u);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The mark is cut off first: with the byte order named explicitly, iconv would carry it into the
  // output as a character.
  WriteBytes("judge.body", bytes.substr(2));
  ASSERT_EQ(RunProgram({L"iconv", L"-f", L"UTF-16LE", L"-t", L"UTF-8", L"-o", HostArg(HostPath("judge.utf8")),
                        HostArg(HostPath("judge.body"))}),
            0);
  EXPECT_EQ(ReadBytes("judge.utf8"),
            "[Stra\xC3\x9F" "e]\r\nSchl\xC3\xBCssel=\xE2\x82\xAC \xF0\x9F\x8E\xB5\r\n\r\n");
}

TEST(IniReaderFile, SecondLoadKeepsTheFilesEncoding) {
  WriteBytes("second.ini", "[S]\r\nk=\xE4\r\n\r\n");
  std::wstring path = WinPath("second.ini");
  { COVIniFileReader first; ASSERT_TRUE(first.LoadFromFile(path.c_str())); }
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(path.c_str()));
  // This reader was served from the cached text and never saw the bytes itself, so the encoding
  // has to be kept along with the text. If it were lost, the save below could not write \xE4 and
  // \xF6 as single bytes.
  EXPECT_EQ(r.GetEncoding(), 1);
  ASSERT_TRUE(r.WriteString(L"S", L"j", L"\u00F6"));
  ASSERT_TRUE(r.Save(nullptr, 0, nullptr, false));
  EXPECT_EQ(ReadBytes("second.ini"), "[S]\r\nk=\xE4\r\nj=\xF6\r\n\r\n");
}

TEST(IniReaderFile, SaveWithSuffixWritesBesideTheFile) {
  WriteBytes("base.ini", "[S]\r\nk=1\r\n\r\n");
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("base.ini").c_str()));
  ASSERT_TRUE(r.WriteString(L"S", L"k", L"2"));
  ASSERT_TRUE(r.Save(nullptr, 1, L"_backup", false));
  // The suffix goes in front of the extension, and the changed content lands in that file while
  // base.ini keeps its old value.
  EXPECT_EQ(ReadBytes("base_backup.ini"), "[S]\r\nk=2\r\n\r\n");
  EXPECT_EQ(ReadBytes("base.ini"), "[S]\r\nk=1\r\n\r\n");
}

TEST(IniReaderFile, EmptiedContentSavesAnEmptyFile) {
  WriteBytes("empty.ini", "[S]\r\nk=1\r\n\r\n");
  COVIniFileReader r;
  ASSERT_TRUE(r.LoadFromFile(WinPath("empty.ini").c_str()));
  ASSERT_TRUE(r.WriteString(L"S", nullptr, nullptr));
  EXPECT_TRUE(r.Save(nullptr, 0, nullptr, false));
  // Saving clears the changed state, so the destructor has nothing left to write.
  EXPECT_FALSE(r.IsChanged());
  EXPECT_EQ(ReadBytes("empty.ini"), "");
}

TEST(IniReaderFile, DestructorSavesChanges) {
  {
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromFile(WinPath("dtor.ini").c_str()));
    // There is no call to Save: the file appears when the reader goes out of scope at the end of
    // the block.
    r.WriteString(L"S", L"k", L"v");
  }
  EXPECT_TRUE(Exists("dtor.ini"));
}

// Section and key names are found without regard to case in every script,
// as the Windows profile functions find them; "ß" and "ss" stay two names.
TEST(IniReaderNames, CaseBeyondAsciiFindsTheName) {
  // The third row shows that one character is never matched by two, so Strasse misses Straße. In
  // the last row Öl and öl are the same key, and the later value 5 wins.
  const struct {
    const wchar_t* text;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
  } cases[] = {
      {L"[Größe]\nÄnderung=1\n", L"GRÖßE", L"änderung", L"1"},
      {L"[ΣΟΦΙΑ]\nЖук=2\n", L"σοφια", L"жук", L"2"},
      {L"[Straße]\nk=3\n", L"Strasse", L"k", L"<none>"},
      {L"[S]\nÖl=4\nöl=5\n", L"s", L"ÖL", L"5"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the assertions below.
    SCOPED_TRACE(testing::Message() << "section " << c.section << ", key " << c.key);
    COVIniFileReader r;
    ASSERT_TRUE(r.LoadFromText(c.text));
    EXPECT_EQ(Get(r, c.section, c.key), c.expected);
  }
}
