/*
 * Checks text layout and drawing from both ends: LayoutDrawText turns a string, a rectangle and
 * DT_ flags into placed lines, and DrawLayout paints such a layout with cairo. The fixture
 * measures a monospaced font first, so its tests can state most positions as multiples of one cell
 * width and one line height. Tests that look at ink render into an in-memory surface and test
 * alpha values. The last two tests use proportional fonts, where no fixed table would do, and
 * check properties by measuring again with Font::Extent.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/gdi/text/tests/FontTools.h"

using namespace sonvera::gdi::text;
using sonvera::gdi::text::testing::MakeLogFont;

namespace {

// A monospaced font, so that every expected position is a whole number of
// character cells.
class GdiTextLayout : public ::testing::Test {
protected:
  // Runs before each test. The assertions are fatal, so a missing font or a zero cell width stops
  // the test before its body; with a zero width, every expectation written as a multiple of cw
  // would hold trivially.
  void SetUp() override {
    font = Font::Create(MakeLogFont(L"Courier New", -13));
    ASSERT_NE(font, nullptr);
    tm = font->Metrics();
    int w = 0;
    font->Advances(L"x", 1, &w);
    cw = w;
    h = tm.tmHeight;
    ASSERT_GT(cw, 0);
  }
  // Width and height are given in cells and lines, but left and top are pixels: Cells(10, 1, 10,
  // 20) spans x from 10 to 10 + 10 * cw.
  RECT Cells(int widthCells, int heightLines, int left = 0, int top = 0) const {
    return RECT{left, top, left + widthCells * cw, top + heightLines * h};
  }
  // Passes the string's length explicitly, so an empty string goes in as count 0. Tests that need
  // the NUL-terminated form (-1) call LayoutDrawText themselves.
  DrawTextLayout Lay(const std::wstring& s, UINT format, const RECT& rc, const DRAWTEXTPARAMS* p = nullptr) const {
    return LayoutDrawText(*font, s.data(), static_cast<int>(s.size()), rc, format, p);
  }
  static std::vector<std::wstring> Texts(const DrawTextLayout& l) {
    std::vector<std::wstring> out;
    for (const auto& line : l.lines) {
      out.push_back(line.text);
    }
    return out;
  }

  std::shared_ptr<const Font> font;
  TextMetrics tm;
  // Width of one character cell and height of one line, both in pixels and set by SetUp.
  int cw = 0;
  int h = 0;
};

// One row of the table. The rectangle starts at (0, 0), so xCells are offsets from its left edge.
// A prefix value is an index into the line as shown, after the ampersand is removed, or -1 for no
// underline: "Sa&ve" shows "Save" with 2.
struct LayoutCase {
  const char* name;
  const wchar_t* text;
  UINT format;
  int widthCells;
  int heightLines;
  // Also fixes the expected height, which is the number of these lines times h.
  std::vector<std::wstring> lines;
  std::vector<int> xCells;  // empty: not checked
  std::vector<int> prefix;  // empty: not checked
};

// Expected values follow from counting cells. Centring 4 cells in 10 leaves (10 - 4) / 2 = 3 on
// the left, and 12 cells in 10 give -1, so the text sticks out on both sides. An end ellipsis in 6
// cells keeps 3 characters and 3 dots. The path "c:\...\file.txt" takes 3 + 3 + 1 + 8 = 15 cells,
// an exact fit, and "...\l..." fills its 8 cells the same way.
const LayoutCase kCases[] = {
    // alignment
    {"left", L"abcd", DT_SINGLELINE, 10, 1, {L"abcd"}, {0}, {}},
    {"center", L"abcd", DT_SINGLELINE | DT_CENTER, 10, 1, {L"abcd"}, {3}, {}},
    {"right", L"abcd", DT_SINGLELINE | DT_RIGHT, 10, 1, {L"abcd"}, {6}, {}},
    {"center overflows both sides", L"abcdefghijkl", DT_SINGLELINE | DT_CENTER, 10, 1, {L"abcdefghijkl"}, {-1}, {}},
    {"right per line", L"ab\ncdef", DT_RIGHT, 10, 3, {L"ab", L"cdef"}, {8, 6}, {}},
    // line breaks
    {"cr lf crlf", L"a\r\nb\nc\rd", DT_LEFT, 10, 5, {L"a", L"b", L"c", L"d"}, {}, {}},
    {"trailing break adds no line", L"a\n", DT_LEFT, 10, 5, {L"a"}, {}, {}},
    {"empty lines count", L"a\n\nb\n\n", DT_LEFT, 10, 5, {L"a", L"", L"b", L""}, {}, {}},
    {"single line keeps breaks", L"a\nb", DT_SINGLELINE, 10, 5, {L"a\nb"}, {}, {}},
    // word breaks
    {"wrap two per line", L"aaa bbb ccc", DT_WORDBREAK, 7, 5, {L"aaa bbb", L"ccc"}, {}, {}},
    {"wrap one per line", L"aaa bbb ccc", DT_WORDBREAK, 5, 5, {L"aaa", L"bbb", L"ccc"}, {}, {}},
    {"wrap exact fit", L"aaa bbb", DT_WORDBREAK, 7, 5, {L"aaa bbb"}, {}, {}},
    {"wrap drops the blanks at the break", L"aa    bb", DT_WORDBREAK, 4, 5, {L"aa", L"bb"}, {}, {}},
    {"long word overflows", L"abcdefghij xy", DT_WORDBREAK, 4, 5, {L"abcdefghij", L"xy"}, {}, {}},
    {"edit control breaks long words", L"abcdefghij xy", DT_WORDBREAK | DT_EDITCONTROL, 4, 5,
     {L"abcd", L"efgh", L"ij", L"xy"}, {}, {}},
    {"wrap inside hard lines", L"aa bb\ncc dd", DT_WORDBREAK, 3, 5, {L"aa", L"bb", L"cc", L"dd"}, {}, {}},
    {"wrap centred", L"aa bbbb", DT_WORDBREAK | DT_CENTER, 6, 5, {L"aa", L"bbbb"}, {2, 1}, {}},
    {"single line does not wrap", L"aaa bbb ccc", DT_WORDBREAK | DT_SINGLELINE, 5, 5, {L"aaa bbb ccc"}, {}, {}},
    // prefixes
    {"prefix first", L"&File", DT_SINGLELINE, 10, 1, {L"File"}, {}, {0}},
    {"prefix middle", L"Sa&ve", DT_SINGLELINE, 10, 1, {L"Save"}, {}, {2}},
    {"double ampersand", L"A&&B", DT_SINGLELINE, 10, 1, {L"A&B"}, {}, {-1}},
    {"last prefix wins", L"&a&b", DT_SINGLELINE, 10, 1, {L"ab"}, {}, {1}},
    {"trailing ampersand shows", L"ab&", DT_SINGLELINE, 10, 1, {L"ab&"}, {}, {-1}},
    {"no prefix", L"&File", DT_SINGLELINE | DT_NOPREFIX, 10, 1, {L"&File"}, {}, {-1}},
    {"hide prefix", L"&File", DT_SINGLELINE | DT_HIDEPREFIX, 10, 1, {L"File"}, {}, {-1}},
    {"prefix per wrapped line", L"aa b&b", DT_WORDBREAK, 3, 5, {L"aa", L"bb"}, {}, {-1, 1}},
    // ellipses
    {"end ellipsis", L"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 1, {L"abc..."}, {}, {}},
    {"end ellipsis not needed", L"abcdef", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 1, {L"abcdef"}, {}, {}},
    {"end ellipsis drops a cut prefix", L"abcde&fghij", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 1, {L"abc..."}, {},
     {-1}},
    {"end ellipsis keeps an early prefix", L"a&bcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 1, {L"abc..."}, {},
     {1}},
    {"end ellipsis too narrow", L"abcdef", DT_SINGLELINE | DT_END_ELLIPSIS, 2, 1, {L"..."}, {}, {}},
    {"end ellipsis marks only the end", L"aaaaaaaaaa bb cccccccccc", DT_WORDBREAK | DT_END_ELLIPSIS, 5, 5,
     {L"aaaaaaaaaa", L"bb", L"cc..."}, {}, {}},
    {"word ellipsis on every line", L"aaaaaaaaaa bb", DT_WORDBREAK | DT_WORD_ELLIPSIS, 5, 5, {L"aa...", L"bb"}, {},
     {}},
    {"path ellipsis keeps the file", L"c:\\dir\\subdir\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 15, 1,
     {L"c:\\...\\file.txt"}, {}, {}},
    {"path ellipsis not needed", L"c:\\dir\\f.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 15, 1, {L"c:\\dir\\f.txt"},
     {}, {}},
    {"path ellipsis without a backslash", L"abcdefghij", DT_SINGLELINE | DT_PATH_ELLIPSIS, 6, 1, {L"abc..."}, {},
     {}},
    {"path ellipsis with a long file name", L"c:\\d\\longfilename", DT_SINGLELINE | DT_PATH_ELLIPSIS, 8, 1,
     {L"...\\l..."}, {}, {}},
};

}  // namespace

TEST_F(GdiTextLayout, TableOfCases) {
  // Each case on its own: a failed assertion ends that case only.
  auto check = [&](const LayoutCase& c) {
    SCOPED_TRACE(c.name);
    DrawTextLayout l = Lay(c.text, c.format, Cells(c.widthCells, c.heightLines));
    // Has to be fatal and come first: the loops below index l.lines by the case's vectors, which
    // are never longer than its list of lines.
    ASSERT_EQ(Texts(l), c.lines);
    // An empty vector runs this loop zero times, which is how a column is left unchecked.
    for (size_t i = 0; i < c.xCells.size(); ++i) {
      EXPECT_EQ(l.lines[i].x, c.xCells[i] * cw) << "line " << i;
    }
    for (size_t i = 0; i < c.prefix.size(); ++i) {
      EXPECT_EQ(l.lines[i].prefixIndex, c.prefix[i]) << "line " << i;
    }
    for (size_t i = 0; i < l.lines.size(); ++i) {
      // No case asks for vertical alignment or external leading, so line i starts exactly i line
      // heights down.
      EXPECT_EQ(l.lines[i].y, static_cast<int>(i) * h) << "line " << i;
      // For "a\nb" kept on a single line, three characters are stored but only two cells are
      // counted.
      int shown = 0;  // control characters take no room
      for (wchar_t ch : l.lines[i].text) {
        shown += ch >= 0x20 ? 1 : 0;
      }
      EXPECT_EQ(l.lines[i].width, shown * cw) << "line " << i;
      // Control characters still have their entry in dx, so indices into dx and text stay in step.
      EXPECT_EQ(l.lines[i].dx.size(), l.lines[i].text.size());
    }
    EXPECT_EQ(l.height, static_cast<int>(c.lines.size()) * h);
  };
  for (const LayoutCase& c : kCases) {
    check(c);
  }
}

// The rectangle is 3 * h + 5 high, leaving 2 * h + 5 pixels free around one line. That is odd, so
// centring must round down: with h = 15 the line starts at 35 / 2 = 17 and the returned height is
// 17 + 15 = 32. The height thus runs from the rectangle's top to the bottom of the text, not just
// over the text. Without DT_SINGLELINE both alignment flags are ignored.
TEST_F(GdiTextLayout, VerticalPlacementIsForSingleLinesOnly) {
  struct Case {
    UINT format;
    int y;       // in pixels from the rectangle's top
    int height;  // the return value
  } cases[] = {
      {DT_SINGLELINE | DT_TOP, 0, h},
      {DT_SINGLELINE | DT_VCENTER, (3 * h + 5 - h) / 2, (3 * h + 5 - h) / 2 + h},
      {DT_SINGLELINE | DT_BOTTOM, 3 * h + 5 - h, 3 * h + 5},
      {DT_VCENTER, 0, h},
      {DT_BOTTOM, 0, h},
  };
  for (const Case& c : cases) {
    // A top of 100 tells the two results apart: a line's y includes it, the returned height does
    // not.
    RECT rc{0, 100, 20 * cw, 100 + 3 * h + 5};
    DrawTextLayout l = Lay(L"abc", c.format, rc);
    ASSERT_EQ(l.lines.size(), 1u) << c.format;
    EXPECT_EQ(l.lines[0].y, 100 + c.y) << c.format;
    EXPECT_EQ(l.height, c.height) << c.format;
  }
}

// DT_CALCRECT keeps the left and top edges and moves the other two to the text. "aaa bbb ccc" in 7
// cells wraps to "aaa bbb" and "ccc", so the result is 7 cells wide and 2 lines high.
TEST_F(GdiTextLayout, CalcRectGrowsAndShrinks) {
  struct Case {
    const char* name;
    const wchar_t* text;
    UINT format;
    int widthCells;
    int expectWidthCells;
    int expectLines;
  } cases[] = {
      {"single line bounds its text", L"abcd", DT_SINGLELINE, 100, 4, 1},
      {"single line grows", L"abcdefgh", DT_SINGLELINE, 3, 8, 1},
      {"wrapped keeps the widest line", L"aaa bbb ccc", DT_WORDBREAK, 7, 7, 2},
      {"wrapped shrinks to the text", L"ab cd", DT_WORDBREAK, 20, 5, 1},
      {"long word widens", L"abcdefghij", DT_WORDBREAK, 4, 10, 1},
      {"hard lines", L"ab\nabcdef\nabc", 0, 2, 6, 3},
      {"centred stays anchored left", L"abcd", DT_SINGLELINE | DT_CENTER, 20, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts one line high and away from the origin, so growth downwards and a lost
    // offset both show.
    RECT rc = Cells(c.widthCells, 1, 10, 20);
    DrawTextLayout l = Lay(c.text, c.format | DT_CALCRECT, rc);
    EXPECT_EQ(l.bounds.left, 10);
    EXPECT_EQ(l.bounds.top, 20);
    EXPECT_EQ(l.bounds.right, 10 + c.expectWidthCells * cw);
    EXPECT_EQ(l.bounds.bottom, 20 + c.expectLines * h);
    EXPECT_EQ(l.height, c.expectLines * h);
  }
  // Empty text: a count of 0 leaves everything alone and answers 0; an
  // empty NUL-terminated string is one empty line.
  const RECT rc = Cells(10, 1, 10, 20);
  DrawTextLayout none = LayoutDrawText(*font, L"abc", 0, rc, DT_CALCRECT, nullptr);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.height, 0);
  EXPECT_EQ(none.bounds.right, rc.right);
  EXPECT_EQ(none.bounds.bottom, rc.bottom);
  // The height counts one line here, although no line is listed and the bounds collapse to the
  // corner (10, 20).
  DrawTextLayout empty = LayoutDrawText(*font, L"", -1, rc, DT_CALCRECT, nullptr);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_EQ(empty.height, h);
  EXPECT_EQ(empty.bounds.right, 10);
  EXPECT_EQ(empty.bounds.bottom, 20);
  // With DT_SINGLELINE the bounds keep one line of height and only the width collapses.
  DrawTextLayout emptySingle = LayoutDrawText(*font, L"", -1, rc, DT_CALCRECT | DT_SINGLELINE, nullptr);
  EXPECT_EQ(emptySingle.bounds.right, 10);
  EXPECT_EQ(emptySingle.bounds.bottom, 20 + h);
}

// The leading follows the last line as well: three lines add three gaps, not two.
TEST_F(GdiTextLayout, ExternalLeadingAddsToEveryLine) {
  const int lead = tm.tmExternalLeading;
  DrawTextLayout l = Lay(L"a\nb\nc", DT_CALCRECT | DT_EXTERNALLEADING, Cells(10, 1));
  EXPECT_EQ(l.height, 3 * (h + lead));
  DrawTextLayout plain = Lay(L"a\nb\nc", DT_CALCRECT, Cells(10, 1));
  EXPECT_EQ(plain.height, 3 * h);
  // Arial's hhea line gap is the classic non-zero case.
  auto arial = Font::Create(MakeLogFont(L"Arial", -20));
  // With a zero gap the last check would pass whether or not the flag worked, so the test stops
  // here instead.
  ASSERT_GT(arial->Metrics().tmExternalLeading, 0);
  RECT rc{0, 0, 200, 100};
  DrawTextLayout withGap = LayoutDrawText(*arial, L"a\nb", -1, rc, DT_EXTERNALLEADING, nullptr);
  EXPECT_EQ(withGap.lines[1].y, arial->Metrics().tmHeight + arial->Metrics().tmExternalLeading);
}

TEST_F(GdiTextLayout, TabsExpandToStops) {
  // Tab stops count average character widths, while the characters themselves advance by cw, so
  // the two are kept apart in the sums below.
  const int ave = tm.tmAveCharWidth;
  struct Case {
    const char* name;
    UINT format;
    const DRAWTEXTPARAMS* params;
    int stop;  // pixels
  };
  // The second field is the tab length, here two average widths; both margins are zero.
  DRAWTEXTPARAMS two{sizeof(DRAWTEXTPARAMS), 2, 0, 0, 0};
  const Case cases[] = {
      {"default eight", DT_EXPANDTABS, nullptr, 8 * ave},
      {"tab stop in the high byte", DT_EXPANDTABS | DT_TABSTOP | (4u << 8), nullptr, 4 * ave},
      {"params tab length", DT_EXPANDTABS, &two, 2 * ave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTextLayout l = Lay(L"a\tb\tc", c.format | DT_SINGLELINE, Cells(100, 1), c.params);
    ASSERT_EQ(l.lines.size(), 1u);
    const auto& dx = l.lines[0].dx;
    ASSERT_EQ(dx.size(), 5u);
    // A tab's advance is whatever remains up to the next stop, not a fixed width. If the stop were
    // 64 pixels and "a" took 8, the tab would take 56.
    EXPECT_EQ(dx[0] + dx[1], c.stop);
    EXPECT_EQ(dx[0] + dx[1] + dx[2] + dx[3], 2 * c.stop);
    // The second tab ends at the second stop, and the final "c" adds one cell.
    EXPECT_EQ(l.lines[0].width, 2 * c.stop + cw);
    EXPECT_EQ(l.tabWidth, c.stop);
  }
  // DT_TABSTOP's count displaces the flags in bits 8-15: 8 << 8 is
  // DT_NOPREFIX's bit, which must not take effect (and 4 << 8 above is
  // DT_CALCRECT's).
  DrawTextLayout p = Lay(L"&x\ty", DT_EXPANDTABS | DT_TABSTOP | (8u << 8) | DT_SINGLELINE, Cells(100, 1));
  EXPECT_EQ(p.lines[0].text, L"x\ty");
  EXPECT_EQ(p.lines[0].prefixIndex, 0);
  // Without DT_EXPANDTABS a tab takes no room.
  DrawTextLayout raw = Lay(L"a\tb", DT_SINGLELINE, Cells(100, 1));
  EXPECT_EQ(raw.lines[0].width, 2 * cw);
  // A wrapped tabbed line measures its tabs from its own start.
  DrawTextLayout wrapped = Lay(L"aaaa\tb", DT_WORDBREAK | DT_EXPANDTABS | DT_TABSTOP | (2u << 8), Cells(5, 5));
  // The tab at the break is dropped like a blank and appears in neither line.
  EXPECT_EQ(Texts(wrapped), (std::vector<std::wstring>{L"aaaa", L"b"}));
}

// Margins are taken as pixels, unlike the tab length. The values 7 and 11 differ so that swapped
// sides would be noticed.
TEST_F(GdiTextLayout, MarginsNarrowTheLine) {
  DRAWTEXTPARAMS p{sizeof(DRAWTEXTPARAMS), 0, 7, 11, 0};
  RECT rc{100, 0, 100 + 20 * cw, h};
  EXPECT_EQ(Lay(L"abc", DT_SINGLELINE, rc, &p).lines[0].x, 107);
  EXPECT_EQ(Lay(L"abc", DT_SINGLELINE | DT_RIGHT, rc, &p).lines[0].x, 100 + 20 * cw - 11 - 3 * cw);
  // The margins take room from the ellipsis too.
  RECT narrow{0, 0, 6 * cw + 7 + 11, h};
  EXPECT_EQ(Lay(L"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, narrow, &p).lines[0].text, L"abc...");
  DrawTextLayout calc = Lay(L"abc", DT_SINGLELINE | DT_CALCRECT, rc, &p);
  // The computed width includes both margins around the three cells of text.
  EXPECT_EQ(calc.bounds.right, 100 + 7 + 3 * cw + 11);
}

// The modified string is filled only when DT_MODIFYSTRING is set and the text was really
// shortened; it stays empty if either is missing.
TEST_F(GdiTextLayout, ModifyStringReportsTheShownText) {
  DrawTextLayout l = Lay(L"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, Cells(6, 1));
  EXPECT_EQ(l.modified, L"abc...");
  EXPECT_TRUE(Lay(L"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, Cells(6, 1)).modified.empty());
  EXPECT_TRUE(Lay(L"abc", DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, Cells(6, 1)).modified.empty());
  DrawTextLayout path = Lay(L"c:\\dir\\subdir\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING,
                            Cells(15, 1));
  EXPECT_EQ(path.modified, L"c:\\...\\file.txt");
}

TEST_F(GdiTextLayout, EditControlHidesThePartlyVisibleLine) {
  // Room for two and a half lines: a third line would end at 3 * h, below the bottom edge, so it
  // is left out whole.
  RECT rc{0, 0, 20 * cw, 2 * h + h / 2};
  DrawTextLayout l = Lay(L"one\ntwo\nthree\nfour", DT_EDITCONTROL, rc);
  EXPECT_EQ(Texts(l), (std::vector<std::wstring>{L"one", L"two"}));
  // In 9 cells "one two" takes 7, and adding " three" would need 13. "three" fits its own line but
  // still gets the dots, because it is the last line shown and text after it is lost.
  DrawTextLayout e = Lay(L"one two three four five", DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS,
                         RECT{0, 0, 9 * cw, 2 * h + h / 2});
  EXPECT_EQ(Texts(e), (std::vector<std::wstring>{L"one two", L"three..."}));
  // Without DT_EDITCONTROL every line is laid out (the clip cuts them).
  EXPECT_EQ(Lay(L"one\ntwo\nthree\nfour", 0, rc).lines.size(), 4u);
}

// The count runs over the source string and includes line breaks. It stops at the first line whose
// top is at or below the rectangle's bottom: "ab" and its break make 3. With enough height, or
// with DT_NOCLIP, all 8 characters count.
TEST_F(GdiTextLayout, LengthDrawnStopsBelowTheRectangle) {
  DrawTextLayout l = Lay(L"ab\ncd\nef", 0, Cells(10, 1));
  EXPECT_EQ(l.lengthDrawn, 3);  // "cd" starts below the one-line rectangle
  EXPECT_EQ(Lay(L"ab\ncd\nef", 0, Cells(10, 5)).lengthDrawn, 8);
  EXPECT_EQ(Lay(L"ab\ncd\nef", DT_NOCLIP, Cells(10, 1)).lengthDrawn, 8);
}

// A count of -1 reads up to the NUL, and a positive one cuts the string there. A null string gives
// no lines even with a positive count.
TEST_F(GdiTextLayout, LengthArgument) {
  const wchar_t* s = L"abcdef";
  RECT rc = Cells(20, 1);
  EXPECT_EQ(LayoutDrawText(*font, s, -1, rc, DT_SINGLELINE, nullptr).lines[0].text, L"abcdef");
  EXPECT_EQ(LayoutDrawText(*font, s, 3, rc, DT_SINGLELINE, nullptr).lines[0].text, L"abc");
  EXPECT_TRUE(LayoutDrawText(*font, nullptr, 5, rc, DT_SINGLELINE, nullptr).lines.empty());
  EXPECT_TRUE(LayoutDrawText(*font, s, 0, rc, DT_SINGLELINE, nullptr).lines.empty());
}

TEST_F(GdiTextLayout, DrawLayoutInksInsideTheClip) {
  // A new image surface starts fully transparent, so any pixel with non-zero alpha was drawn by
  // DrawLayout.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 60);
  cairo_t* cr = cairo_create(surface);
  RECT rc{10, 10, 10 + 5 * cw, 10 + h};
  // The 24 characters shown need far more than the 5 cells available, so ink outside the rectangle
  // would mean that clipping failed.
  DrawTextLayout l = Lay(L"&Wide text that overflows", DT_SINGLELINE, rc);
  DrawLayout(cr, *font, l, 0);
  // Pending drawing must be flushed before the pixel bytes are read directly; the same goes for
  // each later draw.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // ARGB32 pixels are 32-bit words in native byte order with alpha in the top byte, which is byte
  // 3 on a little-endian machine. Rows are stride bytes apart, which need not equal width times 4.
  auto alpha = [&](int x, int y) { return data[y * stride + x * 4 + 3]; };
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool in = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
      (in ? inside : outside) += alpha(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  // The prefix underline of 'W' is a full row under the baseline.
  const int row = 10 + tm.tmAscent + font->UnderlineOffset();
  for (int x = 10; x < 10 + cw; ++x) {
    EXPECT_EQ(alpha(x, row), 255) << x;
  }
  // DT_PREFIXONLY: nothing but that row.
  cairo_save(cr);
  // Painting with CLEAR makes the whole surface transparent again. The save and restore around it
  // keep that operator from carrying over into the next DrawLayout.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  DrawLayout(cr, *font, Lay(L"&Wide", DT_SINGLELINE | DT_PREFIXONLY, rc), 0);
  cairo_surface_flush(surface);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Compared for every pixel, so both stray ink and a gap in the underline fail. The underline
      // covers the "W" cell only and is UnderlineThickness() rows high.
      const bool onUnderline = y >= row && y < row + font->UnderlineThickness() && x >= 10 && x < 10 + cw;
      EXPECT_EQ(alpha(x, y) != 0, onUnderline) << x << "," << y;
    }
  }
  // DT_CALCRECT draws nothing.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  DrawLayout(cr, *font, Lay(L"Wide", DT_SINGLELINE | DT_CALCRECT, rc), 0);
  cairo_surface_flush(surface);
  int any = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      any += alpha(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(any, 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(GdiTextLayout, NoClipLetsTextOut) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
  cairo_t* cr = cairo_create(surface);
  RECT rc{10, 10, 10 + 3 * cw, 10 + h};
  DrawLayout(cr, *font, Lay(L"overflowing", DT_SINGLELINE | DT_NOCLIP, rc), 0);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int beyond = 0;
  for (int y = 0; y < 40; ++y) {
    // Counting starts a full cell past the right edge, so a glyph that merely overhangs the edge
    // does not pass for unclipped text.
    for (int x = rc.right + cw; x < 200; ++x) {
      beyond += data[y * stride + x * 4 + 3] != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(beyond, 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Properties over a proportional font and every width: what the tables show
// for a monospaced font must hold for any advances.
TEST(GdiTextLayoutProportional, WrappedLinesFitAndKeepEveryWord) {
  auto font = Font::Create(MakeLogFont(L"Arial", -15));
  ASSERT_NE(font, nullptr);
  const std::wstring text = L"The quick brown fox jumps over the lazy dog; Zwölf Boxkämpfer jagen Viktor quer über den Sylter Deich.";
  // The expected words, split at single blanks; the lines of every layout are split the same way
  // and must give this list.
  std::vector<std::wstring> words;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find(L' ', pos);
    if (end == std::wstring::npos) {
      end = text.size();
    }
    words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // Runs from widths where single words overflow up to much wider lines, so the breaks fall at
  // many different places.
  for (int width = 20; width <= 700; width += 7) {
    SCOPED_TRACE(width);
    DrawTextLayout l = LayoutDrawText(*font, text.data(), static_cast<int>(text.size()), RECT{0, 0, width, 1000},
                                      DT_WORDBREAK, nullptr);
    std::vector<std::wstring> seen;
    for (const DrawTextLine& line : l.lines) {
      const bool oneWord = line.text.find(L' ') == std::wstring::npos;
      // Only a line that holds a single word may be wider than the rectangle, since words are not
      // split without DT_EDITCONTROL.
      EXPECT_TRUE(line.width <= width || oneWord) << sonvera::win32::WideToUtf8(line.text);
      EXPECT_EQ(line.width, font->Extent(line.text.data(), static_cast<int>(line.text.size())).cx);
      for (size_t pos = 0; pos < line.text.size();) {
        size_t end = line.text.find(L' ', pos);
        if (end == std::wstring::npos) {
          end = line.text.size();
        }
        seen.push_back(line.text.substr(pos, end - pos));
        pos = end + 1;
      }
    }
    // Equal lists mean that no word was lost, repeated, split or moved. A blank left at the start
    // of a line would show up here as an empty word.
    EXPECT_EQ(seen, words);
    // Greedy: the first word of each next line would not have fitted.
    for (size_t i = 0; i + 1 < l.lines.size(); ++i) {
      const std::wstring& next = l.lines[i + 1].text;
      // If the next line has no blank, find returns npos and substr takes the whole line, which is
      // then the word wanted.
      const std::wstring joined = l.lines[i].text + L" " + next.substr(0, next.find(L' '));
      EXPECT_GT(font->Extent(joined.data(), static_cast<int>(joined.size())).cx, width);
    }
  }
}

TEST(GdiTextLayoutProportional, EllipsisKeepsTheLongestPrefixThatFits) {
  auto font = Font::Create(MakeLogFont(L"Tahoma", -13));
  ASSERT_NE(font, nullptr);
  const std::wstring text = L"Ein ziemlich langer Titel (Remastered 2011) - Live";
  const int full = font->Extent(text.data(), static_cast<int>(text.size())).cx;
  const int dots = font->Extent(L"...", 3).cx;
  // Starts at the width of the dots alone, because below it the dots are still shown and the width
  // check would fail. Going past the full width also covers the branch where nothing is cut.
  for (int width = dots; width <= full + 10; width += 3) {
    SCOPED_TRACE(width);
    DrawTextLayout l = LayoutDrawText(*font, text.data(), -1, RECT{0, 0, width, 20},
                                      DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    ASSERT_EQ(l.lines.size(), 1u);
    const std::wstring& shown = l.lines[0].text;
    if (full <= width) {
      EXPECT_EQ(shown, text);
      EXPECT_TRUE(l.modified.empty());
      continue;
    }
    // Must be fatal: with fewer than three characters the unsigned subtraction below would wrap
    // around.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
    const std::wstring kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    EXPECT_LE(l.lines[0].width, width);
    // One more character of the source plus the dots must be too wide; otherwise the text was cut
    // earlier than needed.
    const std::wstring longer = text.substr(0, kept.size() + 1) + L"...";
    EXPECT_GT(font->Extent(longer.data(), static_cast<int>(longer.size())).cx, width);
    EXPECT_EQ(l.modified, shown);
  }
}
