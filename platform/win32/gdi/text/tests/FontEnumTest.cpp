/*
 * Checks what EnumerateFamilies lists, using fc-list and fixed sets of expected Windows names as
 * the measure. A call without a face gives one regular entry for each family and charset, while a
 * call with a face gives an entry for each of its styles. Each test makes its own lists and picks
 * entries out of them with Named and HasCharset, so no state passes from one test to another. The
 * expectations hold on a machine where the Liberation and DejaVu fonts and the fontconfig tools
 * are installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <set>

#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/gdi/text/tests/FontTools.h"

using namespace sonvera::gdi::text;
using sonvera::gdi::text::testing::Lines;
using sonvera::gdi::text::testing::RunTool;

namespace {

// The result points into list, so list must outlive it and stay unchanged. Faces are compared
// exactly, including case, up to the NUL in lfFaceName; a face that is not there gives an empty
// vector.
std::vector<const FontFamilyInfo*> Named(const std::vector<FontFamilyInfo>& list, const std::wstring& face) {
  std::vector<const FontFamilyInfo*> out;
  for (const auto& info : list) {
    if (face == info.logFont.lfFaceName) {
      out.push_back(&info);
    }
  }
  return out;
}

// False for an empty set of entries, so a face that is not listed also fails an expectation built
// on this.
bool HasCharset(const std::vector<const FontFamilyInfo*>& entries, BYTE charset) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const FontFamilyInfo* i) { return i->logFont.lfCharSet == charset; });
}

}  // namespace

TEST(GdiTextEnum, AllFamiliesListsInstalledAndWindowsNames) {
  std::vector<FontFamilyInfo> all = EnumerateFamilies(nullptr, DEFAULT_CHARSET);
  for (const wchar_t* face : {L"Liberation Sans", L"Liberation Serif", L"Liberation Mono", L"DejaVu Sans", L"Arial",
                              L"Tahoma", L"Verdana", L"Times New Roman", L"Courier New"}) {
    auto entries = Named(all, face);
    // ASSERT leaves the test here when a face is absent, which is what lets the later front()
    // calls on these names rely on an entry.
    ASSERT_FALSE(entries.empty()) << sonvera::win32::WideToUtf8(face);
    EXPECT_TRUE(HasCharset(entries, ANSI_CHARSET)) << sonvera::win32::WideToUtf8(face);
    for (const FontFamilyInfo* e : entries) {
      EXPECT_EQ(e->fontType, static_cast<DWORD>(TRUETYPE_FONTTYPE));
      EXPECT_EQ(e->logFont.lfWeight, FW_NORMAL) << "one upright regular entry per family and charset";
      EXPECT_EQ(e->logFont.lfItalic, 0);
    }
    // One entry per (family, charset).
    std::set<BYTE> charsets;
    for (const FontFamilyInfo* e : entries) {
      // insert reports false in second when the charset is already in the set, so a repeated pair
      // fails here.
      EXPECT_TRUE(charsets.insert(e->logFont.lfCharSet).second);
    }
  }
  // Aliases Windows does not list itself stay out.
  EXPECT_TRUE(Named(all, L"MS Shell Dlg").empty());
  EXPECT_TRUE(Named(all, L"MS Shell Dlg 2").empty());
  // DejaVu Sans covers Cyrillic and Greek; fontconfig says so too.
  auto dejavu = Named(all, L"DejaVu Sans");
  EXPECT_TRUE(HasCharset(dejavu, RUSSIAN_CHARSET));
  EXPECT_TRUE(HasCharset(dejavu, GREEK_CHARSET));
  // lfPitchAndFamily packs two values: the low four bits hold the pitch and the high four the
  // family, so each is masked out before it is compared.
  EXPECT_EQ(Named(all, L"Courier New").front()->logFont.lfPitchAndFamily & 0x0F, FIXED_PITCH);
  EXPECT_EQ(Named(all, L"Times New Roman").front()->logFont.lfPitchAndFamily & 0xF0, FF_ROMAN);
}

TEST(GdiTextEnum, FamiliesMatchFcList) {
  // fc-list is the independent judge of which scalable fonts exist: each
  // font shows up under one of its family names (GDI's is the legacy one,
  // fontconfig's last), and nothing else is listed.
  const auto fonts = Lines(RunTool({"fc-list", "-f", "%{family}\n", ":scalable=true"}));
  // Without any line from fc-list the loop over fonts would check nothing and still pass.
  ASSERT_FALSE(fonts.empty());
  std::set<std::wstring> listed;
  // A family comes back once for each charset it covers; the set folds those entries into one
  // name.
  for (const FontFamilyInfo& info : EnumerateFamilies(L"", DEFAULT_CHARSET)) {
    listed.insert(info.logFont.lfFaceName);
  }
  std::set<std::wstring> known;
  for (const std::string& line : fonts) {
    std::vector<std::wstring> names;
    size_t pos = 0;
    // The bound includes line.size() so that a part after a trailing comma is taken too. For "A,B"
    // the first pass takes "A" and sets pos to 2, the second finds no comma, takes "B" and sets
    // pos to 4, which ends the loop.
    while (pos <= line.size()) {
      size_t comma = line.find(',', pos);
      if (comma == std::string::npos) {
        comma = line.size();
      }
      names.push_back(sonvera::win32::Utf8ToWide(line.substr(pos, comma - pos)));
      pos = comma + 1;
    }
    // All names of every font are kept for the reverse check below, while the expectation on the
    // next line is content with one listed name per font.
    known.insert(names.begin(), names.end());
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return listed.count(n) > 0; }))
        << line;
  }
  // Windows faces that may be listed though no installed font has that name. A substitute added to
  // the enumeration has to be added here as well, or the next loop reports it.
  std::set<std::wstring> windowsNames = {L"Arial",   L"Arial Narrow",   L"Tahoma",         L"Verdana",
                                         L"Segoe UI", L"Times New Roman", L"Courier New",   L"Lucida Console",
                                         L"Consolas"};
  for (const std::wstring& face : listed) {
    EXPECT_TRUE(known.count(face) || windowsNames.count(face)) << sonvera::win32::WideToUtf8(face);
  }
  EXPECT_TRUE(listed.count(L"DejaVu Sans Condensed"));  // a legacy family of its own, as GDI sees it
}

TEST(GdiTextEnum, OneFaceListsEveryStyle) {
  // The judge: fc-list's styles of the substitute family.
  const auto styles = Lines(RunTool({"fc-list", "-f", "%{style[0]}\n", "Liberation Sans"}));
  // DejaVu Sans's own styles, without the condensed and light faces that
  // fontconfig also files under that name.
  const auto dejavu = EnumerateFamilies(L"DejaVu Sans", ANSI_CHARSET);
  // Only one charset is asked for, so each style counts once and the size is the number of styles.
  EXPECT_EQ(dejavu.size(), 4u);
  for (const FontFamilyInfo& info : dejavu) {
    EXPECT_EQ(info.fullName.find(L"Condensed"), std::wstring::npos);
    EXPECT_EQ(info.logFont.lfFaceName, std::wstring(L"DejaVu Sans"));
  }
  ASSERT_GE(styles.size(), 4u);
  std::vector<FontFamilyInfo> arial = EnumerateFamilies(L"Arial", ANSI_CHARSET);
  // Arial is served by Liberation Sans, so it must offer as many styles as fc-list prints lines
  // for that family.
  ASSERT_EQ(arial.size(), styles.size());
  bool bold = false;
  bool italic = false;
  bool boldItalic = false;
  for (const FontFamilyInfo& info : arial) {
    EXPECT_EQ(std::wstring(info.logFont.lfFaceName), L"Arial");
    EXPECT_EQ(info.logFont.lfCharSet, ANSI_CHARSET);
    // rfind with position 0 can match only at the start, so this is a prefix test: "Arial Bold"
    // gives 0, while "Liberation Sans Bold" gives npos.
    EXPECT_EQ(info.fullName.rfind(L"Arial", 0), 0u) << sonvera::win32::WideToUtf8(info.fullName);
    // The three flags gather over the whole list, so the order in which styles come back does not
    // matter.
    bold |= info.logFont.lfWeight == FW_BOLD && !info.logFont.lfItalic;
    italic |= info.logFont.lfWeight == FW_NORMAL && info.logFont.lfItalic;
    boldItalic |= info.logFont.lfWeight == FW_BOLD && info.logFont.lfItalic;
    EXPECT_FALSE(info.style.empty());
  }
  EXPECT_TRUE(bold);
  EXPECT_TRUE(italic);
  EXPECT_TRUE(boldItalic);

  // An installed family by its own name, in any case.
  std::vector<FontFamilyInfo> liberation = EnumerateFamilies(L"liberation sans", DEFAULT_CHARSET);
  ASSERT_FALSE(liberation.empty());
  // The answer carries the family's own spelling, not the lower-case one that was asked for.
  EXPECT_EQ(std::wstring(liberation.front().logFont.lfFaceName), L"Liberation Sans");
  // The substituted dialog face answers when asked for by name.
  EXPECT_FALSE(EnumerateFamilies(L"MS Shell Dlg", DEFAULT_CHARSET).empty());
}

TEST(GdiTextEnum, CharsetFilterAndUnknownFaces) {
  std::vector<FontFamilyInfo> russian = EnumerateFamilies(nullptr, RUSSIAN_CHARSET);
  // An empty list would let the loop below pass without checking a single entry.
  ASSERT_FALSE(russian.empty());
  for (const FontFamilyInfo& info : russian) {
    EXPECT_EQ(info.logFont.lfCharSet, RUSSIAN_CHARSET);
  }
  EXPECT_FALSE(Named(russian, L"DejaVu Sans").empty());
  EXPECT_TRUE(EnumerateFamilies(L"No Such Face Anywhere", DEFAULT_CHARSET).empty());
  // Liberation Sans has no Japanese: asking for it with that charset is empty.
  EXPECT_TRUE(EnumerateFamilies(L"Liberation Sans", SHIFTJIS_CHARSET).empty());
}

TEST(GdiTextEnum, EntriesCarryTheirTextMetrics) {
  // Ties a charset to its bit in the first code page word of the font signature and to the script
  // name expected beside it.
  struct Charset {
    BYTE charset;
    int bit;
    const wchar_t* script;
  } known[] = {{ANSI_CHARSET, 0, L"Western"},   {EASTEUROPE_CHARSET, 1, L"Central European"},
               {RUSSIAN_CHARSET, 2, L"Cyrillic"}, {GREEK_CHARSET, 3, L"Greek"},
               {TURKISH_CHARSET, 4, L"Turkish"},  {BALTIC_CHARSET, 7, L"Baltic"}};
  for (const FontFamilyInfo& info : EnumerateFamilies(L"Arial", DEFAULT_CHARSET)) {
    const std::string name = sonvera::win32::WideToUtf8(info.fullName);
    EXPECT_EQ(info.metrics.tmHeight, 16) << name;
    // The LOGFONT describes the measured font: its height is the positive cell height, equal to
    // tmHeight, and its width is the average character width.
    EXPECT_EQ(info.logFont.lfHeight, 16) << name;
    EXPECT_EQ(info.logFont.lfWidth, info.metrics.tmAveCharWidth) << name;
    EXPECT_EQ(info.metrics.tmCharSet, info.logFont.lfCharSet) << name;
    EXPECT_EQ(info.design.ntmSizeEM, 2048u) << name;  // Liberation Sans is drawn on a 2048 grid like Arial
    // Both values are in the font's design units, not pixels, so they can be compared directly:
    // the cell of ascent and descent is taller than the em.
    EXPECT_GT(info.design.ntmCellHeight, info.design.ntmSizeEM) << name;
    EXPECT_GT(info.design.ntmAvgWidth, 0u) << name;
    const bool bold = info.logFont.lfWeight >= FW_BOLD;
    const bool italic = info.logFont.lfItalic != 0;
    EXPECT_EQ((info.design.ntmFlags & NTM_BOLD) != 0, bold) << name;
    EXPECT_EQ((info.design.ntmFlags & NTM_ITALIC) != 0, italic) << name;
    // The regular flag excludes the other two: a bold, an italic and a bold italic entry must all
    // have it clear.
    EXPECT_EQ((info.design.ntmFlags & NTM_REGULAR) != 0, !bold && !italic) << name;
    EXPECT_EQ(info.metrics.tmWeight, info.logFont.lfWeight) << name;
    bool charsetKnown = false;
    for (const Charset& c : known) {
      if (c.charset == info.logFont.lfCharSet) {
        charsetKnown = true;
        // For RUSSIAN_CHARSET the bit is 2, so the mask is 4.
        EXPECT_TRUE(info.signature.fsCsb[0] & (1u << c.bit)) << name;  // listed because the font claims it
        EXPECT_EQ(info.script, c.script) << name;
      }
    }
    EXPECT_TRUE(charsetKnown) << name << " " << int(info.logFont.lfCharSet);
  }
}

TEST(GdiTextEnum, FontSignatureComesFromTheFont) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  std::wcscpy(lf.lfFaceName, L"Tahoma");
  // sig is an object of its own, so it stays usable after the temporary font pointer is gone at
  // the end of this statement.
  FontSignature sig = Font::Create(lf)->Signature();
  EXPECT_TRUE(sig.fsCsb[0] & 1u);         // Latin 1
  EXPECT_TRUE(sig.fsCsb[0] & (1u << 2));  // Cyrillic
  EXPECT_TRUE(sig.fsUsb[0] & 1u);         // Basic Latin
  DesignMetrics design = Font::Create(lf)->Design();
  EXPECT_NE(design.ntmFlags & NTM_REGULAR, 0u);
  EXPECT_GT(design.ntmSizeEM, 0u);
}
