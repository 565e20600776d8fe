/*
 * Drives COV_ToolTip with a headless mouse and a small skin file, then checks the parsed text,
 * window geometry, timing, painted pixels and messages to the owner. SetUp writes the link
 * pictures, creates the owner and a tip, and sets the skin file that the markup's INI names refer
 * to. Text enters through UpdateToolText, which builds the tool's links and pictures; ShowTip then
 * measures, wraps and places the window. UpdateToolText also takes the template's style again, so
 * the tests change a tool's fields after setting its text. The skin path and colour table are
 * shared by all tips.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/system/MulDiv.h"
#include "platform/win32/user/Input.h"
#include "skin/controls/ToolTip.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;

namespace hl = sonvera::win32::user::headless;

std::string WriteText(const std::string& name, const std::string& text) {
  return skintest::WriteTestFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A 24-bit bottom-up BMP written byte by byte; pixel (x, y) from the top is f(x, y).
std::vector<uint8_t> Bmp24(int w, int h, const std::function<COLORREF(int, int)>& f) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 20 needs 60 and gets no padding, a
  // width of 5 needs 15 and gets 16.
  const int stride = (w * 3 + 3) & ~3;
  skintest::Bytes b;
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. The
  // positive height marks the rows as bottom-up, so the loop below starts with the last one.
  b.u8('B').u8('M').u32(54 + stride * h).u32(0).u32(54);
  b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(stride * h).u32(2835).u32(2835).u32(0).u32(0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      COLORREF c = f(x, y);
      // A 24-bit BMP stores blue first, the reverse of the order RGB() takes.
      b.u8(GetBValue(c)).u8(GetGValue(c)).u8(GetRValue(c));
    }
    for (int p = w * 3; p < stride; ++p) b.u8(0);
  }
  return b.data;
}

// Link pictures come from the test's folder, not the program's.
class TestTip : public COV_ToolTip {
 public:
  // While this is empty, paths pass through ResolveBitmapFile unchanged.
  std::wstring bitmapFolder;
  void ResolveBitmapFile(std::wstring* path, int) override {
    if (bitmapFolder.empty()) return;
    // Without a slash this is npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // file name.
    size_t slash = path->find_last_of(L"\\/");
    *path = bitmapFolder + L"\\" + path->substr(slash + 1);
  }
};

// The tip's owner: hears the link messages.
struct Owner : skintest::RecordingParent<OVTIP_LINK_MESSAGE> {
  // An alias of the recorder's own list: clearing links clears the recorded messages.
  std::vector<Msg>& links = messages;
};

// Each section feeds particular tests, and what it leaves out matters as much as what it holds. A
// link without LNK_ACTIONFLAG is dropped, and so is one with flag 2 but no LNK_ACTION, while flag
// 0 needs no action. A graphic link also needs LNK_PLACEMENT. The COLORKEYS entries are good, out
// of range, too long and empty, in that order.
const char kSkin[] =
    "[S]\n"
    "TT_BORDERSIZE=4\n"
    "TT_SPACING=1,2,3,4\n"
    "TT_HR_BGCOLOR=10,20,30\n"
    "TT_FR_NUMOFLINES=1\n"
    "[COLORS]\n"
    "TT_BORDERSIZE=1\n"
    "BKGColor_Body=1,2,3\n"
    "[TLINK]\n"
    "LNK_ACTIONFLAG=1\n"
    "LNK_ACTION=open\n"
    "LNK_PLAIN=200,0,0\n"
    "[TLINK_NOFLAG]\n"
    "LNK_ACTION=open\n"
    "[TLINK_NOACTION]\n"
    "LNK_ACTIONFLAG=2\n"
    "[TLINK_TEXT]\n"
    "LNK_ACTIONFLAG=0\n"
    "LNK_TEXT=from skin\n"
    "[TLINK_FONT]\n"
    "LNK_ACTIONFLAG=0\n"
    "LNK_FONT=BIG\n"
    "[BIG]\n"
    "HEIGHT=-30\n"
    "[GLINK]\n"
    "LNK_PLACEMENT=0,0,8,6\n"
    "LNK_ACTIONFLAG=5\n"
    "LNK_ACTION=42\n"
    "[GLINK_ESCAPE]\n"
    "LNK_PLACEMENT=0,0,8,6\n"
    "LNK_ACTIONFLAG=0\n"
    "LNK_DIBPlain=..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd\n"
    "[GLINK_NOPLACE]\n"
    "LNK_ACTIONFLAG=0\n"
    "[PIC]\n"
    "TT_STATIC_RECT=0,0,4,3\n"
    "TT_STATIC_RGN=4\n"
    "TT_STATIC_START=2,1\n"
    "TT_STATIC_ALIGNMENT=8\n"
    "[COLORKEYS]\n"
    "C3=1,2,3\n"
    "C4=1,2,300\n"
    "C5=1,2,3,4\n"
    "C6=\n";

// The tooltips' colour table is the program's: a tip takes its colours when
// it is made, so the table is put back to its defaults before the case's tip
// is made (the member below comes first) and again when the case ends.
struct DefaultTipColors {
  DefaultTipColors() { COV_ToolTip::ResetColors(); }
  ~DefaultTipColors() { COV_ToolTip::ResetColors(); }
  DefaultTipColors(const DefaultTipColors&) = delete;
  DefaultTipColors& operator=(const DefaultTipColors&) = delete;
};

class SkinToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = skintest::TestPath("bitmaps");
    std::filesystem::create_directories(folder);
    // Plain picture: red, pressed: green, mouse-over: blue, 20x10 each.
    WriteFileAt(folder + "/LnkU.bmp", Bmp24(20, 10, [](int x, int) { return x < 4 ? RGB(255, 0, 0) : RGB(250, 0, 0); }));
    WriteFileAt(folder + "/LnkD.bmp", Bmp24(20, 10, [](int, int) { return RGB(0, 255, 0); }));
    WriteFileAt(folder + "/LnkH.bmp", Bmp24(20, 10, [](int, int) { return RGB(0, 0, 255); }));
    tip.bitmapFolder = skintest::Mapped(folder);
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr));
    // The null style section leaves the tip with its built-in defaults, which DefaultsAndStyles
    // relies on. The skin file is set afterwards and is read when markup or LoadStyle names a
    // section.
    ASSERT_TRUE(tip.Create(&owner, CS_SAVEBITS, nullptr));
    skin = skintest::Mapped(WriteText("Tooltip.ini", kSkin));
    COV_ToolTip::SetSkinFile(skin.c_str());
    PumpAll();
  }
  void TearDown() override {
    // Parks the cursor outside the owner, which covers (100, 100) to (500, 400), while the windows
    // still exist.
    hl::MouseMove(1200, 1000);
    PumpAll();
  }
  static void WriteFileAt(const std::string& path, const std::vector<uint8_t>& data) {
    // Binary mode keeps a byte of value 10 in the picture from being written as a line break of
    // two bytes.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // Measures independently of the tip, with the shared default font unless another is given. The
  // old font is selected back before the DC goes, so the shared one is not left selected in it.
  static SIZE TextExtent(const std::wstring& s, HFONT font = nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : COV_ToolTip::GetDefaultFont());
    SIZE e{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &e);
    SelectObject(dc, old);
    DeleteDC(dc);
    return e;
  }
  SIZE WindowSize() {
    RECT r{};
    tip.GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // Members are destroyed in reverse order: the tip goes before the owner it was created on, and
  // the colour table is reset last.
  DefaultTipColors colors;
  Owner owner;
  TestTip tip;
  std::wstring skin;
};

TEST_F(SkinToolTipTest, MarkupBecomesTextWithLinkPlaceholders) {
  // Formatting tags vanish and their text stays, but a B tag with an INI name loses its text too.
  // An ampersand followed directly by a word and a semicolon loses both marks, so "&amp;" becomes
  // "amp"; a lone one stays. A text link leaves the character 2 and a graphic link the character
  // 1. A link whose section is absent or incomplete leaves nothing.
  struct Case {
    const wchar_t* markup;
    const wchar_t* text;
    size_t links;
  } cases[] = {
      {L"plain", L"plain", 0},
      {L"a &amp; b", L"a amp b", 0},
      {L"a & b", L"a & b", 0},
      {L"x &y; & z", L"x y & z", 0},
      {L"<B>bold</B> tail", L"bold tail", 0},
      {L"<B INI=\"TLINK\">gone</B>!", L"!", 0},
      {L"go <TL INI=\"TLINK\">here</TL>.", L"go \x0002.", 1},
      {L"<tl INI=\"TLINK_NOFLAG\">x</tl>", L"", 0},
      {L"<TL INI=\"TLINK_NOACTION\">x</TL>", L"", 0},
      {L"<GL INI=\"GLINK\">pic</GL>", L"\x0001", 1},
      {L"<GL INI=\"GLINK_NOPLACE\">pic</GL>", L"", 0},
      {L"<TL INI=\"NO_SUCH\">x</TL>", L"", 0},
      {L"line1\nline2</TT_STYLE INI=\"S\"/>", L"line1\nline2", 0},
      {L"<B>one<I>two</I>", L"onetwo", 0},
      {L"open < end", L"open < end", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tip.UpdateToolText(c.markup, 0, nullptr), 1) << c.markup;
    const TipTool* tool = tip.FindTool(0);
    EXPECT_EQ(tool->text, c.text) << c.markup;
    EXPECT_EQ(tool->links.size(), c.links) << c.markup;
  }
}

TEST_F(SkinToolTipTest, LinksTakeTheirSectionValues) {
  tip.UpdateToolText(L"<TL INI=\"TLINK\">here</TL><TL INI=\"TLINK_TEXT\">c</TL><GL INI=\"GLINK\">pic</GL>", 0,
                     nullptr);
  const TipTool* tool = tip.FindTool(0);
  ASSERT_EQ(tool->links.size(), 3u);
  const TipLink& t = tool->links[0];
  EXPECT_FALSE(t.graphic);
  EXPECT_EQ(t.text, L"here");
  EXPECT_EQ(t.actionFlag, 1);
  EXPECT_EQ(t.action, L"open");
  EXPECT_EQ(t.colors[0], RGB(200, 0, 0));
  // TLINK sets LNK_PLAIN alone, so the mouse-over and pressed colours come from the shared table.
  EXPECT_EQ(t.colors[1], COV_ToolTip::GetColor(OVTIP_CLR_LINK_MOVER));
  EXPECT_EQ(t.colors[2], COV_ToolTip::GetColor(OVTIP_CLR_LINK_PRESS));
  // LNK_TEXT in the section wins over the "c" between the tags.
  EXPECT_EQ(tool->links[1].text, L"from skin");
  const TipLink& g = tool->links[2];
  EXPECT_TRUE(g.graphic);
  EXPECT_EQ(g.actionFlag, 5);
  EXPECT_EQ(g.text, L"pic");
  // The placement is cut from each state picture.
  ASSERT_EQ(g.pictures[2].GetWidth(), 8);
  // The pictures are indexed differently from the colours: 0 is mouse-over, 1 pressed and 2 plain,
  // whereas colors[0] is plain. The 8x6 placement is cut out of each 20x10 bitmap.
  EXPECT_EQ(g.pictures[2].GetHeight(), 6);
  EXPECT_EQ(g.pictures[2].GetPixel(POINT{0, 0}), RGB(255, 0, 0));
  EXPECT_EQ(g.pictures[1].GetPixel(POINT{0, 0}), RGB(0, 255, 0));
  EXPECT_EQ(g.pictures[0].GetPixel(POINT{0, 0}), RGB(0, 0, 255));
}

TEST_F(SkinToolTipTest, PicturePathsOutsideTheProgramFolderFallBackToTheSharedOnes) {
  tip.UpdateToolText(L"<GL INI=\"GLINK_ESCAPE\">x</GL>", 0, nullptr);
  const TipTool* tool = tip.FindTool(0);
  ASSERT_EQ(tool->links.size(), 1u);
  // Red at the corner is LnkU.bmp, the shared plain picture, so the path named in the section was
  // not used.
  EXPECT_EQ(tool->links[0].pictures[2].GetPixel(POINT{0, 0}), RGB(255, 0, 0));
}

TEST_F(SkinToolTipTest, LinkFontsAreSharedByName) {
  tip.UpdateToolText(L"<TL INI=\"TLINK_FONT\">a</TL><TL INI=\"TLINK_FONT\">b</TL>", 0, nullptr);
  const TipTool* tool = tip.FindTool(0);
  ASSERT_EQ(tool->links.size(), 2u);
  // Index 0 is the default font, so the first named font gets 1. The second link finds BIG by name
  // and reuses it, and the list stays at two.
  EXPECT_EQ(tool->links[0].font, 1);
  EXPECT_EQ(tool->links[1].font, 1);
  ASSERT_EQ(tip.GetFonts().size(), 2u);
  LOGFONTW lf{};
  tip.GetFonts()[1].font->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -30);
  EXPECT_EQ(tip.GetFonts()[1].name, L"BIG");
}

TEST_F(SkinToolTipTest, DefaultsAndStyles) {
  const TipTool* tool = tip.FindTool(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->borderSize, 2);
  EXPECT_EQ(tool->spacing.left, 3);
  EXPECT_EQ(tool->spacing.bottom, 3);
  EXPECT_EQ(tool->corner.cx, 11);
  EXPECT_EQ(tool->forcedWidth, -1);
  EXPECT_EQ(tool->style, 0u);
  EXPECT_EQ(tool->header.background, RGB(240, 240, 255));
  EXPECT_EQ(tool->body.background, RGB(255, 255, 225));
  EXPECT_EQ(tool->footer.alignment, 6);
  EXPECT_EQ(tool->footer.borderSize, 0);
  EXPECT_EQ(tool->borderColor, RGB(0, 0, 0));

  // A style tag styles the tool in place; the template is left alone.
  tip.UpdateToolText(L"x</TT_STYLE INI=\"S\">", 0, nullptr);
  // TT_SPACING is read as left, top, right, bottom, so 1,2,3,4 gives a top of 2.
  EXPECT_EQ(tip.FindTool(0)->borderSize, 4);
  EXPECT_EQ(tip.FindTool(0)->spacing.top, 2);
  EXPECT_EQ(tip.FindTool(0)->header.background, RGB(10, 20, 30));
  EXPECT_EQ(tip.GetTemplate().borderSize, 2);

  // LoadStyle styles the template; a second tool keeps its style until its text is set again.
  ASSERT_EQ(tip.AddTool(L"other", nullptr), 2);
  // A null file name means the skin file set in SetUp.
  tip.LoadStyle(L"COLORS", nullptr);
  EXPECT_EQ(tip.GetTemplate().borderSize, 1);
  EXPECT_EQ(COV_ToolTip::GetColor(OVTIP_CLR_BKG_BODY), RGB(1, 2, 3));
  // LoadStyle changed the template to 1, but an existing tool has its own copy of the style.
  // Setting its text, even to the same words, copies the template again.
  EXPECT_EQ(tip.FindTool(1)->borderSize, 2);
  tip.UpdateToolText(L"other", 1, nullptr);
  EXPECT_EQ(tip.FindTool(1)->borderSize, 1);

  EXPECT_EQ(tip.SetRegionLineCount(OVTIP_REGION_ALL, 2, 1), 2);
  EXPECT_EQ(tip.FindTool(1)->header.lineCount, 2);
  EXPECT_EQ(tip.FindTool(1)->body.lineCount, 2);
  EXPECT_EQ(tip.FindTool(1)->footer.lineCount, 2);
  // Tool 7 does not exist. Both calls answer 0 for an unknown id.
  EXPECT_EQ(tip.SetRegionLineCount(OVTIP_REGION_FOOTER, 1, 7), 0);
  EXPECT_EQ(tip.UpdateToolText(L"x", 7, nullptr), 0);
}

// The result tells whether the key exists, not whether its value was usable. C4 holds 300 and C5
// four numbers: both return 1 and leave the colour alone. An empty value also returns 1 but gives
// black.
TEST_F(SkinToolTipTest, ReadColorAcceptsOnlyThreeValuesInRange) {
  struct Case {
    const wchar_t* key;
    int result;
    COLORREF color;
  } cases[] = {
      {L"C3", 1, RGB(1, 2, 3)},
      {L"C4", 1, RGB(9, 9, 9)},
      {L"C5", 1, RGB(9, 9, 9)},
      {L"C6", 1, RGB(0, 0, 0)},
      {L"ABSENT", 0, RGB(9, 9, 9)},
  };
  for (const Case& c : cases) {
    // Preloading a colour that no key holds shows whether ReadColor wrote to it.
    COLORREF color = RGB(9, 9, 9);
    EXPECT_EQ(tip.ReadColor(skin.c_str(), L"COLORKEYS", c.key, &color), c.result) << c.key;
    EXPECT_EQ(color, c.color) << c.key;
  }
  RECT r{};
  EXPECT_EQ(tip.ReadRect(L"GLINK", L"LNK_PLACEMENT", &r, false), 1);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(tip.ReadRect(L"GLINK", L"NONE", &r, false), 0);
  // A missing rectangle is not left alone as a bad colour is: the 8 from the call before is
  // replaced by 1.
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 1);
}

TEST_F(SkinToolTipTest, LayoutSizesTheWindow) {
  // Spacing of 3 on both sides plus a border of 2 on both sides makes 10. With the 6 of a region's
  // spacing, the window is 16 wider than its widest line.
  const int TX = 3 + 3 + 4, TY = 3 + 3 + 4;  // tool spacing and a border of 2
  const int RX = 6, RY = 6;                   // each region's spacing, no border
  struct Case {
    const wchar_t* text;
    int header, footer;
    int lines;
  } cases[] = {
      {L"short", 0, 0, 1},
      {L"a\nmuch wider line", 0, 0, 2},
      {L"head\nbody\nfoot", 1, 1, 3},
  };
  for (const Case& c : cases) {
    tip.UpdateToolText(c.text, 0, nullptr);
    tip.SetRegionLineCount(OVTIP_REGION_HEADER, c.header, 0);
    tip.SetRegionLineCount(OVTIP_REGION_FOOTER, c.footer, 0);
    ASSERT_TRUE(tip.ShowTip(0, nullptr, 0));
    const TipTool* tool = tip.FindTool(0);
    ASSERT_EQ(tool->lineCount, static_cast<unsigned>(c.lines)) << c.text;
    std::wstring all = c.text;
    // The text is measured as a single line, newlines included, so this is the height of one line.
    const int h0 = TextExtent(all).cy;
    int widest = 0;
    size_t start = 0;
    for (int i = 0; i < c.lines; ++i) {
      size_t end = all.find(L'\n', start);
      if (end == std::wstring::npos) end = all.size();
      widest = std::max<int>(widest, TextExtent(all.substr(start, end - start)).cx);
      EXPECT_EQ(tool->lineExtents[i].cx, TextExtent(all.substr(start, end - start)).cx) << c.text << i;
      // Steps over the newline. After the last line this points past the end, but the loop is
      // finished by then.
      start = end + 1;
    }
    const SIZE size = WindowSize();
    EXPECT_EQ(size.cx, widest + RX + TX) << c.text;
    // Each region in use adds its own vertical spacing. One line gives h0 + 16; head, body and
    // foot give 3 * h0 + 28.
    EXPECT_EQ(size.cy, TY + c.lines * h0 + RY + (c.header ? RY : 0) + (c.footer ? RY : 0)) << c.text;
    EXPECT_EQ((tip.GetFlags() & OVTIP_MULTILINE) != 0, c.lines > 1) << c.text;
    tip.Hide();
  }
}

// Wrapping happens in ShowTip and rewrites the tool's text, with newlines in place of the spaces
// at the breaks. Words are not split, so a width of 1 leaves a single long word whole.
TEST_F(SkinToolTipTest, ForcedWidthWrapsAtSpacesAndKeepsLongWords) {
  struct Case {
    const wchar_t* text;
    int forced;
    const wchar_t* wrapped;
  } cases[] = {
      {L"aaaa bbbb cccc", 0, L"aaaa bbbb cccc"},  // no room at all: nothing is cut
      {L"extraordinarily", 1, L"extraordinarily"},
      {L"one two", 100000, L"one two"},
  };
  for (const Case& c : cases) {
    tip.UpdateToolText(c.text, 0, nullptr);
    tip.FindTool(0)->forcedWidth = c.forced;
    ASSERT_TRUE(tip.ShowTip(0, nullptr, 0));
    EXPECT_EQ(tip.FindTool(0)->text, c.wrapped) << c.text << " " << c.forced;
  }
  // A width that holds one word and the tool's extras: one word a line.
  const int word = TextExtent(L"aaaa").cx;
  // The double space shows that a break swallows the whole run of spaces: "cccc" starts its line
  // without one.
  tip.UpdateToolText(L"aaaa bbbb  cccc", 0, nullptr);
  // This is 12 pixels more than one word, too little for a space and a second word beside the
  // border and spacing.
  tip.FindTool(0)->forcedWidth = word + 2 * 2 + 6 + 2;
  ASSERT_TRUE(tip.ShowTip(0, nullptr, 0));
  EXPECT_EQ(tip.FindTool(0)->text, L"aaaa\nbbbb\ncccc");
  EXPECT_EQ(tip.FindTool(0)->lineCount, 3u);
}

TEST_F(SkinToolTipTest, PlacementBesideTheAnchor) {
  tip.UpdateToolText(L"placed", 0, nullptr);
  struct Case {
    POINT anchor;
    DWORD flags;
    DWORD style;
    bool right, bottom;  // pushed back from that screen edge
  } cases[] = {
      {{100, 100}, 0, 0, false, false},
      {{100, 300}, OVTIP_ABOVE, 0, false, false},
      {{1275, 100}, 0, 0, true, false},
      {{100, 1020}, 0, 0, false, true},
      {{100, 100}, 0, OVTIP_STYLE_BALLOON, false, false},
  };
  for (const Case& c : cases) {
    tip.FindTool(0)->style = c.style;
    ASSERT_TRUE(tip.ShowTip(0, &c.anchor, c.flags));
    RECT r{};
    tip.GetWindowRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The usual place is 2 right of the anchor and 18 below it, or 5 above it with OVTIP_ABOVE.
    // Where that would leave the screen, the tip flips to the other side at the same distance: an
    // anchor x of 1275 gives 1275 - w - 2.
    int x = c.anchor.x + 2;
    int y = (c.flags & OVTIP_ABOVE) ? c.anchor.y - h - 5 : c.anchor.y + 18;
    if (c.right) x = c.anchor.x - w - 2;
    if (c.bottom) y = c.anchor.y - h - 18;
    EXPECT_EQ(r.left, x) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(r.top, y) << c.anchor.x << "," << c.anchor.y;
    EXPECT_TRUE(tip.IsWindowVisible());
    // The stem sits on top when the balloon opens downwards, so the content starts 14 pixels
    // lower.
    EXPECT_EQ(tip.GetContentOffset().y, c.style == OVTIP_STYLE_BALLOON ? 14 : 0);
    EXPECT_NE(tip.GetExStyle() & WS_EX_TOPMOST, 0u);
    tip.Hide();
    EXPECT_FALSE(tip.IsWindowVisible());
  }
  // The stem makes the window 14 pixels taller.
  tip.FindTool(0)->style = 0;
  POINT at{200, 200};
  tip.ShowTip(0, &at, 0);
  const int plain = WindowSize().cy;
  tip.FindTool(0)->style = OVTIP_STYLE_BALLOON;
  // Showing a visible tip again lays it out afresh, so the new style takes effect without a Hide.
  tip.ShowTip(0, &at, 0);
  EXPECT_EQ(WindowSize().cy, plain + 14);
}

TEST_F(SkinToolTipTest, RelayedMovesShowAfterTheDelayAndHideOffTheTool) {
  const RECT toolRect{10, 10, 110, 60};
  tip.UpdateToolText(L"delayed", 0, &toolRect);
  tip.SetInitialDelay(60);
  // The cursor is set in screen coordinates and RelayMouseMove takes the owner's: with the owner
  // at (100, 100), screen (120, 120) is (20, 20).
  hl::MouseMove(100 + 20, 100 + 20);
  PumpAll();
  const auto start = std::chrono::steady_clock::now();
  tip.RelayMouseMove(20, 20, 0);
  // Between the relayed move and the end of the delay the tip is pending: the tool is chosen, but
  // the window is still hidden.
  EXPECT_NE(tip.GetFlags() & OVTIP_PENDING, 0u);
  EXPECT_EQ(tip.GetCurrentToolId(), 0);
  EXPECT_FALSE(tip.IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() != 0; }));
  // Allows 5 ms less than the 60 ms delay for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
  EXPECT_EQ(tip.GetFlags() & OVTIP_PENDING, 0u);
  // A relayed move off the tool hides it.
  hl::MouseMove(100 + 200, 100 + 200);
  PumpAll();
  tip.RelayMouseMove(200, 200, 0);
  EXPECT_FALSE(tip.IsWindowVisible());
  // A move outside every tool starts nothing.
  EXPECT_EQ(tip.GetFlags() & OVTIP_PENDING, 0u);
}

TEST_F(SkinToolTipTest, PolledTipHidesOnlyWhenTheCursorGoesFar) {
  const RECT toolRect{0, 0, 400, 300};
  tip.UpdateToolText(L"polled", 0, &toolRect);
  tip.SetInitialDelay(15);
  hl::MouseMove(300, 300);
  PumpAll();
  // With no anchor given, the cursor's position is used. At (300, 300) the tip's corner lands on
  // (302, 318), about 18 pixels away and inside the limit of 20.
  ASSERT_TRUE(tip.ShowTip(0, nullptr, OVTIP_PENDING));
  // The cursor stays at the anchor: more than 7 ticks pass and the tip stays (18 pixels to the corner).
  ASSERT_TRUE(PumpUntil([&] { return tip.GetPollCount() > 9; }));
  EXPECT_TRUE(tip.IsWindowVisible());
  // 30 pixels left of the anchor, still on the tool: more than 20 pixels from every corner.
  hl::MouseMove(270, 300);
  // From (270, 300) the nearest corner is 32 across and 18 down, about 37 pixels, so a later tick
  // hides the tip.
  ASSERT_TRUE(PumpUntil([&] { return !tip.IsWindowVisible(); }));
  EXPECT_EQ(tip.GetFlags() & OVTIP_VISIBLE, 0u);

  // Right after showing, the first 7 ticks on the tool only count, however far the cursor is.
  hl::MouseMove(300, 300);
  PumpAll();
  ASSERT_TRUE(tip.ShowTip(0, nullptr, OVTIP_PENDING));
  hl::MouseMove(250, 300);
  // Also ends when the tip hides, so hiding too early fails at the next check instead of running
  // into the time limit.
  ASSERT_TRUE(PumpUntil([&] { return tip.GetPollCount() >= 6 || !tip.IsWindowVisible(); }));
  EXPECT_TRUE(tip.IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return !tip.IsWindowVisible(); }));
}

TEST_F(SkinToolTipTest, ReleasedLinksPostTheirActions) {
  tip.UpdateToolText(L"<GL INI=\"GLINK\"></GL><TL INI=\"TLINK\">open</TL>", 0, nullptr);
  POINT at{500, 500};
  ASSERT_TRUE(tip.ShowTip(0, &at, 0));
  tip.UpdateWindow();
  PumpAll();
  const TipTool* tool = tip.FindTool(0);
  ASSERT_EQ(tool->links.size(), 2u);
  struct Case {
    size_t link;
    WPARAM flag;
  } cases[] = {{0, 5}, {1, 1}};
  for (const Case& c : cases) {
    owner.links.clear();
    // An empty rectangle would put the click beside the link, and such a press closes the tip, as
    // the end of this test shows.
    const RECT r = tool->links[c.link].rect;
    ASSERT_GT(r.right, r.left) << c.link;
    const LPARAM pt = MAKELPARAM(r.left + 1, r.top + 1);
    tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
    // State 3 is a link held down. After a release over it the state is 2.
    EXPECT_EQ(tool->links[c.link].state, 3);
    tip.SendMessage(WM_LBUTTONUP, 0, pt);
    EXPECT_EQ(tool->links[c.link].state, 2);
    // The owner's message is posted, not sent, so it arrives when the queue is pumped.
    PumpAll();
    ASSERT_EQ(owner.links.size(), 1u) << c.link;
    EXPECT_EQ(owner.links[0].wParam, c.flag);
    // With flag 5 the action is a number and travels in lParam itself. For the text action, lParam
    // is a token that TakePostedAction exchanges for the string once; a second try with the same
    // token fails.
    if (c.flag == 5) {
      EXPECT_EQ(owner.links[0].lParam, 42);
    } else {
      std::wstring action;
      ASSERT_TRUE(COV_ToolTip::TakePostedAction(owner.links[0].lParam, &action));
      EXPECT_EQ(action, L"open");
      EXPECT_FALSE(COV_ToolTip::TakePostedAction(owner.links[0].lParam, &action));
    }
  }
  // A press beside every link deactivates the tip.
  tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  EXPECT_FALSE(tip.IsWindowVisible());
}

TEST_F(SkinToolTipTest, PaintsRegionsAndPictures) {
  tip.UpdateToolText(L"head\nbody\nfoot</TT_STATIC INI=\"PIC\">", 0, nullptr);
  tip.SetRegionLineCount(OVTIP_REGION_HEADER, 1, 0);
  tip.SetRegionLineCount(OVTIP_REGION_FOOTER, 1, 0);
  TipTool* tool = tip.FindTool(0);
  ASSERT_EQ(tool->pictures.size(), 1u);
  tool->header.background = RGB(10, 20, 30);
  tool->footer.background = RGB(40, 50, 60);
  tool->borderColor = RGB(200, 0, 200);
  POINT at{300, 300};
  ASSERT_TRUE(tip.ShowTip(0, &at, 0));
  const SIZE size = WindowSize();
  skintest::Canvas canvas(size.cx, size.cy);
  // Paints the background without the text, so no glyph can cover a sampled pixel.
  tip.PaintBackground(canvas.dc());
  const int h0 = tool->lineExtents[0].cy;
  // Border 2 plus spacing 3 puts the first box at 5, so (6, 6) lies in the header. That box is h0
  // + 6 high, so the body starts at 11 + h0. The picture's start 2,1 counts from the window's
  // bottom-right corner: it covers columns size.cx - 6 to size.cx - 3, and one column further left
  // the border shows again.
  struct Case {
    int x, y;
    COLORREF color;
  } cases[] = {
      {0, 0, RGB(200, 0, 200)},                                   // tool border
      {size.cx - 1, size.cy - 1, RGB(200, 0, 200)},
      {2, 2, RGB(255, 255, 225)},                                 // inside the border: body colour
      {6, 6, RGB(10, 20, 30)},                                    // header box
      {6, 5 + 6 + h0 + 1, RGB(255, 255, 225)},                    // body box
      {6, size.cy - 6, RGB(40, 50, 60)},                          // footer box
      // The picture (red, 4x3, alignment 8, start 2,1) sits in the footer's bottom-right corner.
      {size.cx - 2 - 1, size.cy - 1 - 1, RGB(255, 0, 0)},
      {size.cx - 2 - 4, size.cy - 1 - 3, RGB(255, 0, 0)},
      {size.cx - 2 - 5, size.cy - 1 - 1, RGB(200, 0, 200)},
  };
  for (const Case& c : cases) EXPECT_EQ(canvas.At(c.x, c.y), c.color) << c.x << "," << c.y;
  // Repaints the real window, since the checks above painted a separate canvas and the picture is
  // saved from the window.
  tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  sonvera::gdi::testing::SaveWindowPng(tip.m_hWnd, sonvera::testing::ScreenshotPath("tooltip-regions.png"));
}

TEST_F(SkinToolTipTest, DeactivateAllHidesEveryTip) {
  TestTip second;
  ASSERT_TRUE(second.Create(&owner, CS_SAVEBITS, nullptr));
  second.UpdateToolText(L"two", 0, nullptr);
  tip.UpdateToolText(L"one", 0, nullptr);
  POINT a{100, 100}, b{300, 300};
  tip.ShowTip(0, &a, 0);
  second.ShowTip(0, &b, 0);
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_TRUE(second.IsWindowVisible());
  // A static call: it reaches both tips without being given either.
  COV_ToolTip::DeactivateAll();
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_FALSE(second.IsWindowVisible());
}
TEST_F(SkinToolTipTest, RandomMarkupKeepsOnePlaceholderPerLink) {
  // Pieces of tags, attributes and entities shuffled into texts: whatever the
  // shape, the parser stays inside the text and the n-th placeholder has its link.
  const std::vector<std::wstring> pieces = {L"<", L">", L"</", L"/>", L"\"", L"=", L"INI=\"", L"TLINK", L"GLINK",
                                            L"TL ", L"GL ", L"&", L";", L"x", L" ", L"\n", L"</TT_STYLE INI=\"S\">",
                                            L"</TT_STATIC INI=\"PIC\">", L"\x0001", L"NO_SUCH\"", L"B"};
  // A fixed seed gives the same 400 texts on every run, so a failure can be repeated. The
  // multiplication wraps, which is well defined for unsigned values.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 400; ++round) {
    std::wstring markup;
    const int n = static_cast<int>(next() % 24);
    for (int k = 0; k < n; ++k) markup += pieces[next() % pieces.size()];
    ASSERT_EQ(tip.UpdateToolText(markup.c_str(), 0, nullptr), 1);
    const TipTool* tool = tip.FindTool(0);
    size_t placeholders = 0;
    for (wchar_t c : tool->text)
      if (c == OVTIP_TEXT_LINK) ++placeholders;
    size_t textLinks = 0;
    // Graphic links are left out of the comparison, as their placeholder, character 1, is also one
    // of the input pieces.
    for (const TipLink& l : tool->links)
      if (!l.graphic) ++textLinks;
    EXPECT_EQ(placeholders, textLinks) << sonvera::win32::WideToUtf8(markup);
    // A link shrinks to one character and tags vanish, so parsing cannot make the text longer.
    EXPECT_LE(tool->text.size(), markup.size());
  }
}

TEST_F(SkinToolTipTest, BalloonAboveTheCursorNearTheBottom) {
  tip.UpdateToolText(L"stem", 0, nullptr);
  tip.FindTool(0)->style = OVTIP_STYLE_BALLOON;
  POINT at{300, 1010};
  ASSERT_TRUE(tip.ShowTip(0, &at, 0));
  RECT r{};
  tip.GetWindowRect(&r);
  // Near the bottom edge the balloon opens upwards and touches the anchor without the usual gap of
  // 18. The stem is now below the content, so the content offset is 0 instead of 14.
  EXPECT_EQ(r.bottom, at.y);  // the stem's apex is the bottom-left corner, at the anchor's height
  EXPECT_EQ(tip.GetContentOffset().y, 0);
  // Rounded corners alone: the content moves in by half a corner and the window grows by one.
  tip.FindTool(0)->style = 0;
  at = POINT{300, 300};
  tip.ShowTip(0, &at, 0);
  tip.GetWindowRect(&r);
  const SIZE plain{r.right - r.left, r.bottom - r.top};
  tip.FindTool(0)->style = OVTIP_STYLE_ROUNDED;
  tip.ShowTip(0, &at, 0);
  tip.GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, plain.cx + 11);
  EXPECT_EQ(r.bottom - r.top, plain.cy + 11);
  // Half of the 11-pixel corner in integer division: 11 / 2 = 5.
  EXPECT_EQ(tip.GetContentOffset().x, 5);
  EXPECT_EQ(tip.GetContentOffset().y, 5);
}

TEST_F(SkinToolTipTest, OneLineTipIsAllBodyAndTextIsDrawn) {
  tip.UpdateToolText(L"WWWW", 0, nullptr);
  TipTool* tool = tip.FindTool(0);
  tool->header.lineCount = 1;  // the only line is the header's too
  tool->header.background = RGB(10, 20, 30);
  tool->borderColor = RGB(200, 0, 200);
  tool->body.text = RGB(0, 0, 255);
  POINT at{300, 300};
  ASSERT_TRUE(tip.ShowTip(0, &at, 0));
  const SIZE size = WindowSize();
  skintest::Canvas canvas(size.cx, size.cy);
  tip.PaintBackground(canvas.dc());
  // No header box for a single line; the window's region is framed in the border colour.
  struct Case {
    // The point (6, 6) would be in the header box if there were one. It shows the body colour
    // although the header claims a line and has its own background.
    POINT p;
    COLORREF color;
  } cases[] = {{{6, 6}, RGB(255, 255, 225)},
               {{2, size.cy / 2}, RGB(255, 255, 225)},
               {{0, 0}, RGB(200, 0, 200)},
               {{size.cx - 1, size.cy - 1}, RGB(200, 0, 200)}};
  for (const Case& c : cases) EXPECT_EQ(canvas.At(c.p.x, c.p.y), c.color) << c.p.x << "," << c.p.y;
  tip.PaintText(canvas.dc());
  int blue = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const COLORREF c = canvas.At(x, y);
      // The body background (255, 255, 225) is high in blue too, so the limits on red and green
      // are what tell text from background. Pale edge pixels of the glyphs are not counted.
      if (GetBValue(c) > 200 && GetRValue(c) < 100 && GetGValue(c) < 100) ++blue;
    }
  EXPECT_GT(blue, 4);  // the text, in the body's text colour
  // Without a tool to show the background is the plain fill framed in the border colour.
  EXPECT_FALSE(tip.ShowTip(5, &at, 0));
}

// Supplies the skin file through the ResolveSkinFile hook and counts how often it is asked for.
class SkinnedAtCreation : public TestTip {
 public:
  std::wstring skinFile;
  int resolved = 0;
  void ResolveSkinFile(std::wstring* path, int) override {
    ++resolved;
    *path = skinFile;
  }
};

TEST_F(SkinToolTipTest, CreateAppliesTheStyleSectionToToolZeroAndTheTemplate) {
  SkinnedAtCreation styled;
  styled.skinFile = skin;
  // Naming a section makes Create look up the skin file and apply the style at once. No owner
  // window is needed for that.
  ASSERT_TRUE(styled.Create(nullptr, CS_SAVEBITS, L"S"));
  EXPECT_EQ(styled.resolved, 1);
  EXPECT_EQ(COV_ToolTip::GetSkinFile(), skin);
  EXPECT_EQ(styled.FindTool(0)->borderSize, 4);
  EXPECT_EQ(styled.GetTemplate().borderSize, 4);
  EXPECT_EQ(styled.GetTemplate().footer.lineCount, 1);
  // A new tool takes the template's style.
  EXPECT_EQ(styled.AddTool(L"second", nullptr), 2);
  // The new tool starts from the styled template: the last number of TT_SPACING=1,2,3,4 is the
  // bottom.
  EXPECT_EQ(styled.FindTool(1)->spacing.bottom, 4);
  // The entry without a name is the default font, shared by every tooltip.
  ASSERT_FALSE(styled.GetFonts().empty());
  EXPECT_TRUE(styled.GetFonts()[0].name.empty());
  LOGFONTW a{}, b{};
  styled.GetFonts()[0].font->GetLogFont(&a);
  GetObjectW(COV_ToolTip::GetDefaultFont(), sizeof(b), &b);
  EXPECT_EQ(a.lfHeight, b.lfHeight);
  // MulDiv rounds to the nearest integer: 11 * 96 / 72 is 14.67, so 15, and the height is 4 - 15 =
  // -11.
  EXPECT_EQ(a.lfHeight, 4 - MulDiv(11, 96, 72));
}

TEST_F(SkinToolTipTest, DefaultSkinFileStylesTheTips) {
  const std::wstring file = COV_ToolTip::ProgramFolder() + L"\\Skins\\Default\\Tooltip.ini";
  wchar_t probe[8] = {};
  // The call returns the number of characters copied, so 0 means the file, section or value is
  // absent and there is nothing to check.
  if (GetPrivateProfileStringW(L"TOOLTIPS", L"TT_BORDERSIZE", L"", probe, 8, file.c_str()) == 0)
    GTEST_SKIP() << "the default skin is laid out by the default_skin target";
  // The file is named outright, so the small skin from SetUp plays no part. The shared colours it
  // changes are reset when the fixture goes.
  tip.LoadStyle(L"TOOLTIPS", file.c_str());
  EXPECT_EQ(tip.GetTemplate().style, static_cast<DWORD>(OVTIP_STYLE_ROUNDED));
  EXPECT_EQ(tip.GetTemplate().borderSize, 1);
  EXPECT_EQ(tip.GetTemplate().header.lineCount, 1);
  EXPECT_EQ(COV_ToolTip::GetColor(OVTIP_CLR_BKG_BODY), RGB(36, 40, 50));
  // The closing styles of the program's tips exist.
  for (const wchar_t* section : {L"LINKED", L"SK", L"NSK"})
    EXPECT_TRUE(tip.ApplyStyle(section, 0, file.c_str())) << section;
}

}  // namespace
