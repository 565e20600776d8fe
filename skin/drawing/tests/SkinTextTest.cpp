/*
 * Checks how skin settings are read from ini files and how substitute fonts are chosen during a
 * font enumeration. The ini tests write small files into a fresh folder, point a reader at them
 * and compare numbers, strings and fonts with expected values, including the fallback file and the
 * defaults. The font tests call the enumeration callbacks directly with made-up font records and a
 * scan state whose scoring and scanning hooks are fakes. That state and its cache carry over from
 * call to call, so the order of steps inside a test matters. The fakes record what they were given
 * in globals, which a test clears before it relies on them.
 */
#include "skin/drawing/SkinText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

using Four = std::array<int, 4>;

// Holds the mapped paths of the two files by value, so the pointers taken with c_str() stay valid
// for as long as the test keeps the pair.
struct IniPair {
  std::wstring primary, fallback;
};

// Both texts are handed on for writing, even an empty one. A test that passes "" therefore works
// with an empty fallback file, not with an absent one.
IniPair WriteSkins(const std::string& name, const std::string& primary, const std::string& fallback) {
  const std::string folder = skintest::FreshFolder(name);
  skintest::WriteFile(folder + "/skin/surface.ini", primary);
  skintest::WriteFile(folder + "/fallback/surface.ini", fallback);
  return {skintest::Win(folder + "/skin/surface.ini"), skintest::Win(folder + "/fallback/surface.ini")};
}

// The outputs start at -7, a value that no expected result contains, so an output the reader
// leaves unwritten makes the comparison fail.
Four Numbers(CIniFile& ini, const wchar_t* section, const wchar_t* key, bool* ok) {
  Four v{-7, -7, -7, -7};
  *ok = ini.ReadNumbers(section, key, &v[0], &v[1], &v[2], &v[3]);
  return v;
}

// Success means that the key has a non-empty value, not that the value holds a number: letters=abc
// succeeds with four zeros, while an empty or missing key fails with 0, 0, 1, 1.
TEST(SkinIniFile, ReadNumbersParsesUpToFourIntegers) {
  const IniPair files = WriteSkins("numbers",
                                   "[S]\n"
                                   "two=10, 20\n"
                                   "five=10;20;30;40;50\n"
                                   "gap=10,,20\n"
                                   "letters=abc\n"
                                   "empty=\n"
                                   "signs=-5,+6,-0x7\n"
                                   "spaced= -5 ,+6\n"
                                   "trailing=1,2,\n"
                                   "spaces=1 2 3 4\n"
                                   "big=2147483647,-2147483648\n",
                                   "");
  CIniFile ini;
  ini.SetFiles(files.primary.c_str(), nullptr);
  struct Case {
    const wchar_t* key;
    bool ok;
    Four want;
  };
  // One character of any kind may separate two numbers, and parsing ends where no number follows.
  // In -5,+6,-0x7 the third number is -0, the x counts as the separator and 7 becomes the fourth.
  // In 10,,20 the second comma stands where a number should be, so the rest stays 0. In -5 ,+6 the
  // blank is already the separator and the comma ends the parsing. A fifth number is ignored.
  const Case cases[] = {
      {L"two", true, {10, 20, 0, 0}},          {L"five", true, {10, 20, 30, 40}},
      {L"gap", true, {10, 0, 0, 0}},           {L"letters", true, {0, 0, 0, 0}},
      {L"empty", false, {0, 0, 1, 1}},         {L"missing", false, {0, 0, 1, 1}},
      {L"signs", true, {-5, 6, 0, 7}},         {L"spaced", true, {-5, 0, 0, 0}},         {L"trailing", true, {1, 2, 0, 0}},
      {L"spaces", true, {1, 2, 3, 4}},         {L"big", true, {2147483647, -2147483647 - 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected result, so a leftover value cannot satisfy the check.
    bool ok = !c.ok;
    EXPECT_EQ(Numbers(ini, L"S", c.key, &ok), c.want) << c.key;
    EXPECT_EQ(ok, c.ok) << c.key;
  }
}

// One reader is used throughout, and the later steps depend on the files set by the earlier ones.
TEST(SkinIniFile, FallbackIsReadOnlyWhenSetAndWhenThePrimaryLacksTheKey) {
  const IniPair files = WriteSkins("fallback", "[S]\nboth=1,1\nempty=\n", "[S]\nboth=2,2\nonly=3,4\nempty=5\n");
  CIniFile ini;
  bool ok = false;
  // An empty fallback path counts as no fallback, so a key found only in the second file is still
  // missing here.
  ini.SetFiles(files.primary.c_str(), L"");
  EXPECT_FALSE(ini.HasFallback());
  EXPECT_EQ(Numbers(ini, L"S", L"only", &ok), (Four{0, 0, 1, 1}));
  EXPECT_FALSE(ok);
  ini.SetFiles(files.primary.c_str(), files.fallback.c_str());
  EXPECT_TRUE(ini.HasFallback());
  // The primary's 1,1 wins over the fallback's 2,2; values from the two files are not mixed.
  EXPECT_EQ(Numbers(ini, L"S", L"both", &ok), (Four{1, 1, 0, 0}));
  EXPECT_EQ(Numbers(ini, L"S", L"only", &ok), (Four{3, 4, 0, 0}));
  EXPECT_TRUE(ok);
  // An empty value counts as absent, so the fallback's value is taken.
  EXPECT_EQ(Numbers(ini, L"S", L"empty", &ok), (Four{5, 0, 0, 0}));
  // A later SetFiles without a fallback keeps the earlier one.
  ini.SetFiles(files.primary.c_str(), nullptr);
  EXPECT_EQ(Numbers(ini, L"S", L"only", &ok), (Four{3, 4, 0, 0}));
  // A null primary changes nothing at all.
  ini.SetFiles(nullptr, L"C:\\nowhere\\surface.ini");
  // The fallback given together with the null primary is ignored as well, so both earlier paths
  // must still be there.
  EXPECT_EQ(std::wstring(ini.GetPrimaryFile()), files.primary);
  EXPECT_EQ(std::wstring(ini.GetFallbackFile()), files.fallback);
}

// A path that leads nowhere is no separate error. Numbers fail with the usual 0, 0, 1, 1 and
// strings take the caller's default.
TEST(SkinIniFile, MissingFilesReadLikeMissingKeys) {
  CIniFile ini;
  ini.SetFiles(L"C:\\no such skin\\surface.ini", L"C:\\no such fallback\\surface.ini");
  bool ok = true;
  EXPECT_EQ(Numbers(ini, L"S", L"k", &ok), (Four{0, 0, 1, 1}));
  EXPECT_FALSE(ok);
  wchar_t text[16];
  ini.ReadString(L"S", L"k", L"dflt", text, 16);
  EXPECT_STREQ(text, L"dflt");
}

// The size passed to ReadString counts the terminating null.
TEST(SkinIniFile, ReadStringTakesPrimaryThenFallbackThenDefaultAndCuts) {
  const IniPair files = WriteSkins("strings", "[S]\na=primary\nlong=" + std::string(200, 'x') + "\n",
                                   "[S]\na=fallback\nb=from fallback\n");
  CIniFile ini;
  ini.SetFiles(files.primary.c_str(), files.fallback.c_str());
  struct Case {
    const wchar_t* key;
    const wchar_t* def;
    int size;
    std::wstring want;
  };
  // Two limits apply to a string. The caller's size of 4 leaves room for "pri" and the terminator.
  // The 200-character value is cut to 127 although 300 characters would fit, so a second limit of
  // 128 with the terminator holds whatever the caller offers. A null default reads as an empty
  // string.
  const Case cases[] = {
      {L"a", L"d", 32, L"primary"},      {L"b", L"d", 32, L"from fallback"},
      {L"c", L"d", 32, L"d"},            {L"c", nullptr, 32, L""},
      {L"a", L"d", 4, L"pri"},           {L"long", L"d", 300, std::wstring(127, L'x')},
  };
  for (const Case& c : cases) {
    wchar_t out[300];
    ini.ReadString(L"S", c.key, c.def, out, c.size);
    EXPECT_EQ(std::wstring(out), c.want) << c.key << " " << c.size;
  }
}

TEST(SkinIniFile, ReadFontBuildsTheSkinLogFont) {
  const IniPair files =
      WriteSkins("font", "[A]\nFont_Height=12\nFont_Name=Verdana\n[B]\nFont_Name=" + std::string(40, 'F') + "\n", "");
  CIniFile ini;
  ini.SetFiles(files.primary.c_str(), nullptr);
  LOGFONTW font;
  // Fills the structure with a non-zero pattern, so the zero checks below pass only for fields
  // that ReadFont has really written.
  std::fill(reinterpret_cast<char*>(&font), reinterpret_cast<char*>(&font) + sizeof(font), 0x5A);
  ini.ReadFont(L"A", &font);
  // The height in the file is positive and is stored negated. GDI takes a negative lfHeight as the
  // character height and a positive one as the cell height.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_STREQ(font.lfFaceName, L"Verdana");
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfEscapement, 0);
  EXPECT_EQ(font.lfOrientation, 0);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(font.lfOutPrecision, 1);
  EXPECT_EQ(font.lfClipPrecision, 2);
  EXPECT_EQ(font.lfQuality, 4);
  // The value combines VARIABLE_PITCH (0x02) with FF_SWISS (0x20).
  EXPECT_EQ(font.lfPitchAndFamily, 0x22);
  // The file has no section C, so both keys are missing and the defaults of height 11 and Arial
  // apply. They must also replace the Verdana left in the structure by the first call.
  ini.ReadFont(L"C", &font);
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_STREQ(font.lfFaceName, L"Arial");
  ini.ReadFont(L"B", &font);
  // The face name field has 32 elements. Of the 40 letters 31 are kept, and the last element holds
  // the terminator.
  EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(31, L'F'));
}

// The prefixed chains: the control's own key, the class key, then the
// [Default] section; each failed read leaves (0, 0, 1, 1).
TEST(SkinIniFile, ButtonAndStaticValueChains) {
  // The sections are arranged so that each step of the chain can be the first to find a value:
  // OKColor is a control's own key, BtnHeight and STATHeight are class keys, and the rest is found
  // only in [Default].
  const IniPair files = WriteSkins("chains",
                                   "[Dlg]\n"
                                   "OKColor=1,2,3\n"
                                   "BtnHeight=20\n"
                                   "STATHeight=14\n"
                                   "[Default]\n"
                                   "PlayTextOffset=4,5\n"
                                   "STATTextOffset=6,7\n"
                                   "LabelColor=8\n",
                                   "");
  CIniFile ini;
  ini.SetFiles(files.primary.c_str(), nullptr);
  // With 40 characters the attribute alone is over the limit, so no prefix can make a key that is
  // accepted.
  const std::wstring longAttribute(40, L'x');
  struct Case {
    bool button;
    const wchar_t* name;
    const wchar_t* attribute;
    const wchar_t* defaultName;
    bool ok;
    Four want;
  };
  // For the button Cancel, Height has no CancelHeight key and so takes BtnHeight, which is 20.
  // TextOffset is in neither form in [Dlg], so the default name Play leads to PlayTextOffset in
  // [Default]. A null or empty default name ends a button's search before that section, while a
  // static without one still looks there under its STAT prefix.
  const Case cases[] = {
      {true, L"OK", L"Color", L"Play", true, {1, 2, 3, 0}},
      {true, L"Cancel", L"Height", nullptr, true, {20, 0, 0, 0}},
      {true, L"Cancel", L"TextOffset", L"Play", true, {4, 5, 0, 0}},
      {true, L"Cancel", L"TextOffset", nullptr, false, {0, 0, 1, 1}},
      {true, L"Cancel", L"TextOffset", L"", false, {0, 0, 1, 1}},
      {true, L"Cancel", L"TextOffset", L"Stop", false, {0, 0, 1, 1}},
      {false, L"Title", L"Height", nullptr, true, {14, 0, 0, 0}},
      {false, L"Title", L"TextOffset", nullptr, true, {6, 7, 0, 0}},  // still tries [Default] STAT...
      {false, L"Title", L"Color", L"Label", true, {8, 0, 0, 0}},
      {false, L"Title", L"Color", nullptr, false, {0, 0, 1, 1}},
      // A composed key longer than 39 characters is refused, not cut.
      {true, L"OKColor", longAttribute.c_str(), nullptr, false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    // Fresh marker values for each case keep an earlier result from passing as the current one.
    Four v{-7, -7, -7, -7};
    const bool ok = c.button ? ini.ReadButtonValue(L"Dlg", c.name, c.attribute, c.defaultName, &v[0], &v[1], &v[2], &v[3])
                             : ini.ReadStaticValue(L"Dlg", c.name, c.attribute, c.defaultName, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(ok, c.ok) << c.name << c.attribute;
    EXPECT_EQ(v, c.want) << c.name << c.attribute;
  }
}

// The fallback is set on the reader and contains f, yet f is not found, because the file passed as
// the last argument is the one that counts.
TEST(SkinIniFile, ReadProfileIntsReadsOneFileOnly) {
  const IniPair files = WriteSkins("profileints", "[S]\nk=7,8\n", "[S]\nf=9\n");
  CIniFile ini;
  ini.SetFiles(files.primary.c_str(), files.fallback.c_str());
  Four v{};
  wchar_t text[128];
  EXPECT_TRUE(ini.ReadProfileInts(L"S", L"k", &v[0], &v[1], &v[2], &v[3], text, 128, files.primary.c_str()));
  EXPECT_EQ(v, (Four{7, 8, 0, 0}));
  EXPECT_STREQ(text, L"7,8");
  EXPECT_FALSE(ini.ReadProfileInts(L"S", L"f", &v[0], &v[1], &v[2], &v[3], text, 128, files.primary.c_str()));
  // A failed read leaves four zeros here, unlike ReadNumbers with its 0, 0, 1, 1. The 7 and 8 of
  // the call before must be gone.
  EXPECT_EQ(v, (Four{0, 0, 0, 0}));
  // A small buffer cuts the value before parsing.
  EXPECT_TRUE(ini.ReadProfileInts(L"S", L"k", &v[0], &v[1], &v[2], &v[3], text, 2, files.primary.c_str()));
  // Two characters hold the 7 and the terminator, so the comma and the 8 never reach the parser.
  EXPECT_EQ(v, (Four{7, 0, 0, 0}));
}

}  // namespace

namespace {

// Candidates score weight / 100 (so 0..8); the scoring records the relaxed flag.
std::vector<bool> g_relaxedSeen;
// Lower scores are better. 8 is also the best score that a new state starts with, so a candidate
// scoring 8 is never an improvement, and 0 is a perfect match.
int FakeScore(const COVFontScanState& state, const LOGFONTW& candidate) {
  g_relaxedSeen.push_back(state.relaxedPitch);
  return std::min(8, static_cast<int>(candidate.lfWeight / 100));
}
// The hooks are plain function pointers and cannot capture a test's locals, so the faces they see
// are collected in a global.
std::vector<std::wstring> g_scanned;
// Replaces the style scan of a face. It lowers the state's best score to 0 for Perfect and to at
// most 2 for Good and leaves it alone for other names, so a test can steer the caller by the face
// name.
int FakeScan(COVFontScanState* state, const wchar_t* face, bool relaxed) {
  g_scanned.push_back(face);
  EXPECT_FALSE(relaxed);
  if (std::wstring(face) == L"Perfect") state->bestScore = 0;
  if (std::wstring(face) == L"Good") state->bestScore = std::min(state->bestScore, 2);
  return state->bestScore;
}

// Owns the two records that Windows passes to a font enumeration callback. Style and Face hand out
// pointers into this object, so it has to live until the call returns, which a temporary does
// within one expression.
struct FakeFont {
  ENUMLOGFONTEXW elf{};
  NEWTEXTMETRICEXW ntm{};
  FakeFont(const wchar_t* face, const wchar_t* fullName, int weight, DWORD csb0, BYTE charSet = 0, BYTE pitch = 0x21,
           BYTE italic = 0) {
    // Copies at most 31 characters. The structure starts zeroed, so the 32nd element stays the
    // terminator.
    wcsncpy(elf.elfLogFont.lfFaceName, face, 31);
    wcsncpy(elf.elfFullName, fullName, LF_FULLFACESIZE - 1);
    elf.elfLogFont.lfWeight = weight;
    elf.elfLogFont.lfCharSet = charSet;
    elf.elfLogFont.lfItalic = italic;
    // The first word of the code-page bits is the one used here: bit 2, value 0x4, marks a font
    // that covers code page 1251.
    ntm.ntmFontSig.fsCsb[0] = csb0;
    ntm.ntmTm.tmPitchAndFamily = pitch;
  }
  // Calls the callback as EnumFontFamiliesEx would, with the extended records passed through
  // pointers to their first parts. The result is the callback's own: 1 continues the enumeration,
  // 0 ends it.
  int Style(COVFontScanState& s, DWORD type = TRUETYPE_FONTTYPE) {
    return EnumFaceStyleProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), type,
                             reinterpret_cast<LPARAM>(&s));
  }
  // The same call for the callback that filters whole faces before their styles are scanned.
  int Face(COVFontScanState& s, DWORD type = TRUETYPE_FONTTYPE) {
    return EnumSubstituteFaceProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), type,
                                  reinterpret_cast<LPARAM>(&s));
  }
};

// Builds a state that looks for a font for code page 1251, with the fakes as hooks. The state
// keeps the pointer to the caller's map, so the map must outlive it. Members not set here, such as
// the best score, keep their defaults.
COVFontScanState CyrillicScan(std::map<UINT, LOGFONTW>* cache) {
  COVFontScanState s;
  s.bitIndex = 2;  // 1251
  s.word = 0;
  s.bit = 2;
  s.cache = cache;
  s.charSet = 204;
  s.scoreFont = &FakeScore;
  s.scanFace = &FakeScan;
  return s;
}

TEST(FontScan, FaceStylesAreScoredOncePerFullName) {
  std::map<UINT, LOGFONTW> cache;
  COVFontScanState s = CyrillicScan(&cache);
  // The scorer must see this setting as relaxedPitch during the call; the end of the test checks
  // that it is cleared again.
  s.relaxed = true;
  g_relaxedSeen.clear();
  struct Step {
    FakeFont font;
    DWORD type;
    int best;          // after the call
    int cachedWeight;  // 0: nothing cached
    int result;
  };
  // All steps share one state, so each builds on the best score before it. Regular would score 7
  // but lacks the code page. Book scores 5 and is accepted for its character set 204 although its
  // bits are empty. BOOK would score 1, but its name counts as seen regardless of case. Semi
  // scores 6 and loses to 5, Light wins with 3, and Thin reaches 0, which returns 0 to end the
  // enumeration.
  Step steps[] = {
      {FakeFont(L"A", L"A Regular", 700, 0x1), TRUETYPE_FONTTYPE, 8, 0, 1},       // no 1251 bit, charset 0
      {FakeFont(L"A", L"A Bold", 800, 0x4), 1, 8, 0, 1},                          // not TrueType
      {FakeFont(L"A", L"A Heavy", 900, 0x4), TRUETYPE_FONTTYPE, 8, 0, 1},        // scores 8: not taken
      {FakeFont(L"A", L"A Book", 500, 0x0, 204), TRUETYPE_FONTTYPE, 5, 500, 1},  // by its charset
      {FakeFont(L"A", L"A BOOK", 100, 0x4), TRUETYPE_FONTTYPE, 5, 500, 1},       // the same full name: ignored
      {FakeFont(L"A", L"A Semi", 600, 0x4), TRUETYPE_FONTTYPE, 5, 500, 1},       // not better than the cached
      {FakeFont(L"A", L"A Light", 300, 0x4, 0, 0x21, 5), TRUETYPE_FONTTYPE, 3, 300, 1},
      {FakeFont(L"A", L"A Thin", 0, 0x4), TRUETYPE_FONTTYPE, 0, 0, 0},          // perfect: stop
  };
  for (Step& st : steps) {
    EXPECT_EQ(st.font.Style(s, st.type), st.result) << static_cast<const wchar_t*>(st.font.elf.elfFullName);
    EXPECT_EQ(s.bestScore, st.best) << static_cast<const wchar_t*>(st.font.elf.elfFullName);
    // Thin has weight 0, which is also the marker for nothing cached, so its entry is checked
    // after the loop through the italic flag.
    if (st.cachedWeight != 0) {
      ASSERT_EQ(cache.count(1251), 1u);
      EXPECT_EQ(cache[1251].lfWeight, st.cachedWeight);
    }
  }
  EXPECT_EQ(cache[1251].lfItalic, 0);  // the Thin one
  // Eight steps less those two give 6, so the name of a style without the code page is remembered
  // too.
  EXPECT_EQ(s.seenNames.size(), 6u);   // neither the non-TrueType style nor the repeated name
  EXPECT_FALSE(s.relaxedPitch);        // cleared after scoring
  // Without this check the loop below would pass even if the scorer had never been called.
  ASSERT_FALSE(g_relaxedSeen.empty());
  for (bool r : g_relaxedSeen) EXPECT_TRUE(r);
}

TEST(FontScan, ItalicIsStoredAsZeroOrOne) {
  std::map<UINT, LOGFONTW> cache;
  COVFontScanState s = CyrillicScan(&cache);
  // The italic byte is 255 and must be stored as 1; the score of 2 is good enough for the font to
  // be cached.
  FakeFont(L"B", L"B Italic", 200, 0x4, 0, 0x21, 255).Style(s);
  EXPECT_EQ(cache[1251].lfItalic, 1);
  // A code-page bit with no code page (bit 9) considers nothing.
  std::map<UINT, LOGFONTW> none;
  COVFontScanState empty = CyrillicScan(&none);
  // The font does carry bit 9 (0x200) and would score 1, so the bit's lack of a code page is the
  // one reason for ignoring it.
  empty.bitIndex = 9, empty.bit = 9;
  FakeFont(L"C", L"C", 100, 0x200).Style(empty);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(empty.bestScore, 8);
}

// A rejected face still returns 1, because the enumeration has to go on to the next face.
TEST(FontScan, FaceFilterBeforeTheStyleScan) {
  std::map<UINT, LOGFONTW> cache;
  COVFontScanState s = CyrillicScan(&cache);
  s.preferredFace = L"Pref";
  s.wantedPitchAndFamily = 0x22;  // VARIABLE_PITCH | FF_SWISS
  g_scanned.clear();
  struct Case {
    const wchar_t* face;
    DWORD type;
    BYTE pitch;  // TEXTMETRIC: bit 0 set = variable pitch
    bool scanned;
  };
  // The preferred face is skipped regardless of case, so pref matches Pref. The family is the
  // upper half of the pitch byte: 0x11 is Roman and is refused against the wanted Swiss, while
  // 0x01 names no family and is let through.
  const Case cases[] = {
      {L"Raster", 1, 0x21, false},        {L"pref", TRUETYPE_FONTTYPE, 0x21, false},
      {L"Roman", TRUETYPE_FONTTYPE, 0x11, false},  // another family
      {L"Fixed", TRUETYPE_FONTTYPE, 0x20, false},  // fixed pitch
      {L"NoFamily", TRUETYPE_FONTTYPE, 0x01, true}, {L"Swiss", TRUETYPE_FONTTYPE, 0x21, true},
      {L"Good", TRUETYPE_FONTTYPE, 0x21, true},
  };
  for (const Case& c : cases) {
    const size_t before = g_scanned.size();
    EXPECT_EQ(FakeFont(c.face, c.face, 400, 0x4, 0, c.pitch).Face(s, c.type), 1) << c.face;
    // Growth of the record shows whether the face got past the filter, independently of the score
    // it received.
    EXPECT_EQ(g_scanned.size() > before, c.scanned) << c.face;
  }
  EXPECT_EQ(s.bestScore, 2);
  EXPECT_EQ(FakeFont(L"Perfect", L"Perfect", 400, 0x4).Face(s), 0);  // best 0 ends the enumeration
}

}  // namespace
