/*
 * Creates colour frames as child windows, paints them and checks single pixels, mostly on a memory
 * canvas and in a few tests on the window itself. Most tests share a fixture whose hidden popup is
 * the parent; a frame gets its window, then its look from the option flags, and is marked as
 * created before it is painted. Colours, margins, cut-outs and caption settings go in before the
 * painting, and the probes usually sit on both sides of an edge so that a shift of one pixel
 * shows. The later tests read the caption as a box of inked pixels, then cover templates,
 * repainting, resizing and the default skin's own record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/ColorFrame.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/ColorFrameLook.h"

namespace {

using skintest::TemplateFolder;

// Frames that a test makes for itself take kId + 1 to kId + 4, so a reported id tells which frame
// spoke.
constexpr int kId = 812;
constexpr uint32_t kWhite = 0xFFFFFF;

// Builds 0xRRGGBB, the order in which the canvas is read, whereas the RGB macro puts red in the
// lowest byte. Rgb(200, 10, 20) is 0xC80A14 and RGB(200, 10, 20) is 0x140AC8, so the two must not
// be mixed in one comparison.
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }

// Notes who reported a caption click. With a frame set it also fires a second report from inside
// the first, to test that the frame does not re-enter its listeners; a nested report that got
// through would add another entry to the lists.
class CaptionRecorder : public COV_ColorFrameListener {
 public:
  void OnCaptionClicked(COV_Sender& s) override {
    senders.push_back(s.GetSender());
    ids.push_back(s.GetId());
    if (frame != nullptr) {
      COV_Sender again(frame, 1);
      frame->FireCaptionClicked(again);  // nested: must be dropped
    }
  }
  std::vector<void*> senders;
  std::vector<UINT> ids;
  // Not owned. Left null, the recorder just listens and fires nothing itself.
  COV_ColorFrame* frame = nullptr;
};

// The parent is declared before the frame, so the frame is destroyed first, while its parent still
// exists.
class SkinColorFrame : public ::testing::Test {
 protected:
  // The popup is created without WS_VISIBLE. Tests that depend on visibility or paint through the
  // window have to show it themselves.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
  }
  // The order matters: the window first, then Init, which picks the look from the flags, then
  // MarkCreated. The frame starts at (10, 10) in the parent, so a sibling's place in frame
  // coordinates is its parent position less 10. No picture is passed.
  void Make(int cx, int cy, unsigned flags, DWORD extraStyle = 0) {
    ASSERT_TRUE(frame.Create(L"", WS_CHILD | WS_VISIBLE | extraStyle, CRect(10, 10, 10 + cx, 10 + cy), &parent, kId));
    frame.Init(flags, nullptr, RECT{});
    frame.MarkCreated();
  }
  // The frame painted as WM_PAINT paints it, onto a white canvas.
  void Paint(skintest::Canvas& canvas) { frame.PaintFrame(CDC::FromHandle(canvas.dc())); }
  // Drops the top byte, so that a pixel compares equal to a value from Rgb whatever its alpha is.
  uint32_t At(skintest::Canvas& c, int x, int y) { return c.Raw(x, y) & 0xFFFFFF; }
  CWnd parent;
  COV_ColorFrame frame;
};

// The margins are left, top, right, bottom. On a 20 by 20 frame a right margin of 3 covers x 17 to
// 19 and a bottom margin of 4 covers y 16 to 19; each pair of probes takes a band's innermost
// pixel and the neighbour just inside it.
TEST_F(SkinColorFrame, SimpleBordersFollowTheMarginsAndTheFrameColour) {
  Make(20, 20, OVCOLF_FLG_SIMPLE);
  frame.SetFrameMargins(COVRect<int>(2, 1, 3, 4));
  // Index 0 is the border colour. The last argument, false, asks for no immediate redraw, since
  // the test paints by itself.
  frame.SetColor(0, RGB(200, 10, 20), false);
  skintest::Canvas canvas(20, 20);
  Paint(canvas);
  const uint32_t border = Rgb(200, 10, 20);
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {10, 0, border}, {10, 1, kWhite},   // top band 1 high
      {17, 10, border}, {16, 10, kWhite}, // right band 3 wide
      {10, 16, border}, {10, 15, kWhite}, // bottom band 4 high
      {1, 10, border}, {2, 10, kWhite},   // left band 2 wide
  };
  for (const Probe& p : probes) EXPECT_EQ(At(canvas, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

TEST_F(SkinColorFrame, WithoutSolidOnlyTheBorderBandIsPaintedWithSolidTheWholeRectangle) {
  struct Case {
    const char* what;
    unsigned flags;
    // White stands here for an inside that is not painted at all; the check below turns it into
    // the canvas's own green.
    uint32_t inside;
  } cases[] = {{"border only", OVCOLF_FLG_SOLID * 0 + OVCOLF_FLG_SIMPLE, kWhite},
               {"solid", OVCOLF_FLG_SOLID | OVCOLF_FLG_SIMPLE, Rgb(0, 0, 90)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_ColorFrame f;
    ASSERT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 50), &parent, kId + 1));
    f.Init(c.flags, nullptr, RECT{});
    f.MarkCreated();
    f.SetFrameMargins(COVRect<int>(10, 20, 10, 10));
    f.SetColor(0, RGB(0, 0, 0), false);
    f.SetColor(11, RGB(0, 0, 90), false);
    // The simple border is drawn only 1 pixel wide below; the rest of the bands
    // show the solid fill or stay as they were.
    skintest::Canvas canvas(60, 50);
    // Green is neither the border's black nor the fill's dark blue, so a pixel left alone cannot
    // be taken for a painted one.
    canvas.Fill(0xFF00FF00);
    f.PaintFrame(CDC::FromHandle(canvas.dc()));
    EXPECT_EQ(At(canvas, 30, 30), c.inside == kWhite ? 0x00FF00u : c.inside) << "inside";
    // With margins of 10, 20, 10 and 10 the three band probes lie in the middle of their bands, at
    // x 5, y 15 and y 45, so they show that the colour reaches beyond the outermost pixel row.
    EXPECT_EQ(At(canvas, 5, 30), 0u) << "left band is painted";
    EXPECT_EQ(At(canvas, 30, 15), 0u) << "top band is painted";
    EXPECT_EQ(At(canvas, 30, 45), 0u) << "bottom band is painted";
    f.DestroyWindow();
  }
}

// A cut-out is given as a rectangle or as a window, and its deltas are added to the edges. The
// rectangle 10, 10, 50, 30 with deltas of -2 and 2 becomes 8, 8, 52, 32 with right and bottom
// exclusive: (51, 31) is the last pixel left out, while (52, 20) and (20, 32) are filled.
TEST_F(SkinColorFrame, CutOutsAndHiddenWindows) {
  Make(100, 60, OVCOLF_FLG_SOLID);
  frame.SetColor(11, RGB(10, 20, 30), false);
  CWnd hidden;
  // Created without WS_VISIBLE on purpose: a hidden window is not cut out, which is why (65, 35)
  // is expected in the fill colour on the first painting.
  ASSERT_TRUE(hidden.Create(AfxRegisterWndClass(0), L"", WS_CHILD, CRect(70, 40, 80, 50), &parent, 99));
  COVColorFrameCutOut rect;
  rect.rect = RECT{10, 10, 50, 30};
  rect.deltaLeft = rect.deltaTop = -2;
  rect.deltaRight = rect.deltaBottom = 2;
  COVColorFrameCutOut window;
  window.window = &hidden;
  frame.GetCutOuts().push_back(rect);
  frame.GetCutOuts().push_back(window);
  skintest::Canvas canvas(100, 60);
  Paint(canvas);
  const uint32_t fill = Rgb(10, 20, 30);
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {{8, 8, kWhite},  {51, 31, kWhite}, {7, 8, fill},  {8, 7, fill},
                {52, 20, fill},  {20, 32, fill},   {65, 35, fill}, {5, 50, fill}};
  for (const Probe& p : probes) EXPECT_EQ(At(canvas, p.x, p.y), p.rgb) << p.x << "," << p.y;
  // Shown, the window's rectangle (frame client 60..70, 30..40) is cut out too.
  parent.ShowWindow(SW_SHOWNA);  // visibility counts the ancestors too
  hidden.ShowWindow(SW_SHOWNA);
  // A new canvas is needed. The first one already holds the fill at (65, 35), and leaving the
  // place out would not bring the white back.
  skintest::Canvas again(100, 60);
  Paint(again);
  EXPECT_EQ(At(again, 65, 35), kWhite);
  EXPECT_EQ(At(again, 71, 35), fill);
}

// A window with a region is cut out by the region's bounding box instead of its whole rectangle.
// The window lies at 60, 30 in the frame and its region at 5 to 15, which gives 65 to 75 and 35 to
// 45.
TEST_F(SkinColorFrame, ShapedCutOutWindowLeavesOnlyTheBoxOfItsRegion) {
  parent.ShowWindow(SW_SHOWNA);
  Make(100, 60, OVCOLF_FLG_SOLID);
  frame.SetColor(11, RGB(10, 20, 30), false);
  CWnd shaped;
  ASSERT_TRUE(shaped.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, CRect(70, 40, 90, 60), &parent, 98));
  // After a successful call the system owns the region, so the test must not delete it.
  ASSERT_NE(SetWindowRgn(shaped.m_hWnd, CreateRectRgn(5, 5, 15, 15), FALSE), 0);
  COVColorFrameCutOut cut;
  cut.window = &shaped;
  cut.deltaRight = 1;
  frame.GetCutOuts().push_back(cut);
  skintest::Canvas canvas(100, 60);
  Paint(canvas);
  const uint32_t fill = Rgb(10, 20, 30);
  // The shape's box (65..75, 35..45 in the frame), one pixel wider to the right.
  EXPECT_EQ(At(canvas, 65, 35), kWhite);
  // The right delta of 1 moves the exclusive edge from 75 to 76, so x 75 is still cut out and x 76
  // is filled.
  EXPECT_EQ(At(canvas, 75, 44), kWhite);
  EXPECT_EQ(At(canvas, 76, 40), fill);
  EXPECT_EQ(At(canvas, 62, 32), fill) << "inside the window rectangle but outside its shape";
  EXPECT_EQ(At(canvas, 70, 46), fill);
}

// A frame of 100 by 40 gives a horizontal line and one of 4 by 40 a vertical line: the shadow on
// row or column 0 and the highlight on 1. WS_GROUP shifts both by one, to -1 and 0.
TEST_F(SkinColorFrame, EtchedLineIsHorizontalOrVerticalAndGroupMovesItUpAndLeft) {
  struct Case {
    const char* what;
    int cx, cy;
    DWORD style;
    // In the group rows the shadow point is a filler that is not read, because the shadow then
    // lies outside the canvas.
    POINT shadow, highlight, untouched;
  } cases[] = {
      {"horizontal", 100, 40, 0, {50, 0}, {50, 1}, {50, 2}},
      {"vertical", 4, 40, 0, {0, 20}, {1, 20}, {2, 20}},
      {"horizontal group", 100, 40, WS_GROUP, {50, 0}, {50, 0}, {50, 1}},
      {"vertical group", 4, 40, WS_GROUP, {0, 20}, {0, 20}, {1, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_ColorFrame f;
    ASSERT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, c.cx, c.cy), &parent, kId + 2));
    // The solid flag fills the rest with colour 11, so the pixel next to the line has a known grey
    // to compare with.
    f.Init(OVCOLF_FLG_AS_LINE | OVCOLF_FLG_SOLID, nullptr, RECT{});
    f.MarkCreated();
    f.SetColor(11, RGB(90, 90, 90), false);
    f.SetColor(3, RGB(250, 250, 250), false);
    f.SetColor(4, RGB(5, 6, 7), false);
    skintest::Canvas canvas(c.cx, c.cy);
    f.PaintFrame(CDC::FromHandle(canvas.dc()));
    // With the group style the shadow line (drawn last) lies at -1 and the
    // highlight moves onto row/column 0.
    const bool group = c.style != 0;
    EXPECT_EQ(At(canvas, c.highlight.x, c.highlight.y), Rgb(250, 250, 250));
    if (!group) {
      EXPECT_EQ(At(canvas, c.shadow.x, c.shadow.y), Rgb(5, 6, 7));
    }
    EXPECT_EQ(At(canvas, c.untouched.x, c.untouched.y), Rgb(90, 90, 90));
    f.DestroyWindow();
  }
}

// Index 12 is still accepted, while 13 and 14 must be ignored without disturbing any entry in the
// table.
TEST_F(SkinColorFrame, ColourIndexesBeyondTheTableChangeNothing) {
  Make(10, 10, 0);
  COV_ColorFrameGUIBase* look = frame.GetLook();
  ASSERT_NE(look, nullptr);
  std::vector<uint32_t> before;
  for (unsigned i = 0; i < OVCOLF_COLOR_COUNT; ++i) {
    const auto c = look->GetColor(i);
    before.push_back(Rgb(c.red, c.green, c.blue));
  }
  frame.SetColor(13, RGB(1, 2, 3), false);
  frame.SetColor(14, RGB(1, 2, 3), false);
  // Goes to the look itself, past the frame, through the form of SetColor that takes two values.
  look->SetColor(13, 0x10001, 0xFF0001);
  for (unsigned i = 0; i < OVCOLF_COLOR_COUNT; ++i) {
    const auto c = look->GetColor(i);
    EXPECT_EQ(Rgb(c.red, c.green, c.blue), before[i]) << i;
  }
  frame.SetColor(12, RGB(1, 2, 3), false);
  EXPECT_EQ(look->GetColor(12).blue, 3);
  // A colour set from a COLORREF, which carries no alpha, is stored fully opaque.
  EXPECT_EQ(look->GetColor(12).alpha, 255);
}

// A report needs the notify flag, a look that has a caption, and a press above the caption height.
// The height itself is exclusive: with 18, a click at y 5 is reported and one at y 18 is not.
TEST_F(SkinColorFrame, CaptionClicksAreReportedAboveTheCaptionHeightOnly) {
  struct Case {
    const char* what;
    unsigned flags;
    int y;
    size_t reports;
  } cases[] = {{"inside", OVCOLF_FLG_NOTIFY_CAPTIONCLICKED | OVCOLF_FLG_GRAPHIC, 5, 1},
               {"at the height", OVCOLF_FLG_NOTIFY_CAPTIONCLICKED | OVCOLF_FLG_GRAPHIC, 18, 0},
               {"without the flag", OVCOLF_FLG_GRAPHIC, 5, 0},
               {"plain look has no caption", OVCOLF_FLG_NOTIFY_CAPTIONCLICKED, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_ColorFrame f;
    ASSERT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 60), &parent, kId + 3));
    f.Init(c.flags, nullptr, RECT{});
    f.MarkCreated();
    f.SetCaptionHeight(18);
    CaptionRecorder recorder;
    recorder.frame = &f;
    // A mask of 0 still receives the caption click, as the expected count of 1 in the first case
    // shows.
    f.AddFrameListener(&recorder, 0);
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, c.y));
    f.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, c.y));
    ASSERT_EQ(recorder.senders.size(), c.reports) << "the nested report is dropped";
    if (c.reports) {
      EXPECT_EQ(recorder.senders[0], static_cast<void*>(&f));
      EXPECT_EQ(recorder.ids[0], static_cast<UINT>(kId + 3));
    }
    // The recorder is declared after the frame and so is destroyed before it; removing it first
    // keeps the frame from holding a dangling pointer.
    f.RemoveFrameListener(&recorder);
    f.DestroyWindow();
  }
}

TEST_F(SkinColorFrame, CaptionListenersWithOtherMasksAreNotTold) {
  Make(80, 60, OVCOLF_FLG_NOTIFY_CAPTIONCLICKED | OVCOLF_FLG_GRAPHIC);
  frame.SetCaptionHeight(18);
  CaptionRecorder masked, told;
  frame.AddFrameListener(&masked, 0x2);
  frame.AddFrameListener(&told, OVCOLF_EV_CAPTIONCLICKED);
  // The press alone is sent here, so the report must come with the button going down and not wait
  // for its release.
  frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_TRUE(masked.senders.empty());
  EXPECT_EQ(told.senders.size(), 1u);
}

// ---- the extended look's caption -------------------------------------------------------------

class SkinColorFrameCaption : public SkinColorFrame {
 protected:
  // Columns and rows where the caption left pixels other than the fill.
  struct Ink {
    // Starts as an inverted, empty box, so the first inked pixel sets all four limits and a maxX
    // still at -1 means that nothing was drawn.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    bool any() const { return maxX >= 0; }
  };
  // Paints a caption on a solid black frame with no picture, so every pixel that is not black
  // belongs to the text, its smoothed edges included. The result is the box around those pixels.
  Ink Caption(int cx, int cy, unsigned extraFlags, COVRect<int> offset, bool font, DWORD style = 0) {
    COV_ColorFrame f;
    // EXPECT is used because a fatal ASSERT needs a function that returns void, and this one
    // returns the box.
    EXPECT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE | style, CRect(0, 0, cx, cy), &parent, kId + 4));
    f.Init(OVCOLF_FLG_GRAPHIC | OVCOLF_FLG_SOLID | extraFlags, nullptr, RECT{});
    f.MarkCreated();
    f.SetColor(11, RGB(0, 0, 0), false);
    LOGFONTW lf{};
    // A negative height asks for a character height of 14 pixels rather than a cell height, which
    // fits into the caption height of 18.
    lf.lfHeight = -14;
    lf.lfWeight = 700;
    wcscpy(lf.lfFaceName, L"Arial");
    if (font) f.SetCaptionFont(&lf, RGB(255, 255, 255));
    f.SetCaptionHeight(18);
    f.SetTextOffset(offset);
    f.SetTextFormat(DT_LEFT | DT_SINGLELINE);
    f.SetWindowText(L"Caption");
    skintest::Canvas canvas(cx, cy);
    f.PaintFrame(CDC::FromHandle(canvas.dc()));
    Ink ink;
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
        if (At(canvas, x, y) != 0) {
          ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
          ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    f.DestroyWindow();
    return ink;
  }
};

// Caption sets DT_LEFT in all three cases, and still the text is centred, right or left. With an
// empty offset the window style decides the alignment, not the text format.
TEST_F(SkinColorFrameCaption, StripCaptionStaysInTheCaptionBandAlignedByStyle) {
  const Ink centred = Caption(200, 40, 0, COVRect<int>(), true);
  ASSERT_TRUE(centred.any());
  EXPECT_LT(centred.maxY, 18);
  EXPECT_NEAR((centred.minX + centred.maxX) / 2, 100, 4);
  const Ink right = Caption(200, 40, 0, COVRect<int>(), true, 0x200);
  ASSERT_TRUE(right.any());
  EXPECT_GT(right.maxX, 190);
  const Ink left = Caption(200, 40, 0, COVRect<int>(), true, 0x100);
  ASSERT_TRUE(left.any());
  EXPECT_LT(left.minX, 5);
}

// The first call leaves out SetCaptionFont; the second has a font, but the flag suppresses the
// caption.
TEST_F(SkinColorFrameCaption, NoFontOrNoCaptionFlagDrawsNoCaption) {
  EXPECT_FALSE(Caption(200, 40, 0, COVRect<int>(), false).any());
  EXPECT_FALSE(Caption(200, 40, OVCOLF_FLG_NOCAPTION, COVRect<int>(), true).any());
}

// On a frame 200 wide, -50 starts the text at x 150. The few pixels of tolerance allow for the
// blank space in front of the first letter.
TEST_F(SkinColorFrameCaption, NegativeLeftOffsetPlacesTheTextFromTheRightEdge) {
  const Ink ink = Caption(200, 40, 0, COVRect<int>(-50, 0, 0, 0), true);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.minX, 150);
  EXPECT_LE(ink.minX, 153);
}

// The sign chooses the meaning. Left and top count from the near edge, or from the far one when
// negative: -50 gives 200 - 50 = 150. Right and bottom are insets from the far edge, so 7 gives
// 193, but when negative they are a size: left 10 with right -60 ends at 70, and top 5 with bottom
// -20 ends at 25.
TEST(SkinColorFrameLook, TextRectangleFromOffsets) {
  struct Case {
    COVRect<int> offset;
    RECT expected;
  } cases[] = {
      {{-50, 0, 0, 0}, {150, 0, 200, 40}},
      {{10, 5, -60, -20}, {10, 5, 70, 25}},
      {{5, 6, 7, 8}, {5, 6, 193, 32}},
      {{0, -10, 0, 0}, {0, 30, 200, 40}},
  };
  for (const Case& c : cases) {
    const RECT t = COV_ColorFrameExtended::TextRect(RECT{0, 0, 200, 40}, c.offset);
    EXPECT_EQ(t.left, c.expected.left);
    EXPECT_EQ(t.top, c.expected.top);
    EXPECT_EQ(t.right, c.expected.right);
    EXPECT_EQ(t.bottom, c.expected.bottom);
  }
}

// The frame is created by hand because Make passes no picture. Margins and a green border colour
// are set although this look must not draw the simple border; if it did, (0, 0) would be green.
TEST_F(SkinColorFrame, ExtendedLookWithSimpleDrawsNoBorderAndStretchesItsGraphicWhenSolid) {
  COV_DIB skin;
  skintest::Make24(skin, 8, 8, [](int x, int) { return x < 4 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  ASSERT_TRUE(frame.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, kId));
  frame.Init(OVCOLF_FLG_GRAPHIC | OVCOLF_FLG_SIMPLE, &skin, RECT{0, 0, 8, 8});
  frame.MarkCreated();
  auto* ext = dynamic_cast<COV_ColorFrameExtended*>(frame.GetLook());
  ASSERT_NE(ext, nullptr);
  ASSERT_TRUE(ext->GetGraphicDib());
  EXPECT_EQ(ext->GetGraphicDib()->GetWidth(), 8);
  frame.SetFrameMargins(COVRect<int>(3, 3, 3, 3));
  frame.SetColor(0, RGB(0, 255, 0), false);
  skintest::Canvas canvas(40, 20);
  Paint(canvas);
  EXPECT_NE(At(canvas, 0, 0), Rgb(0, 255, 0)) << "no border";
  EXPECT_EQ(At(canvas, 20, 10), kWhite) << "the inside stays excluded";
  // Now the 8 by 8 picture is stretched over 40 by 20, so the change from red to blue falls near x
  // 20. The probes at 2 and 37 stay well away from it, where scaling could blend the colours.
  frame.SetOptionFlags(OVCOLF_FLG_GRAPHIC | OVCOLF_FLG_SOLID);
  skintest::Canvas solid(40, 20);
  Paint(solid);
  EXPECT_EQ(At(solid, 2, 10), Rgb(255, 0, 0));
  EXPECT_EQ(At(solid, 37, 10), Rgb(0, 0, 255));
}

TEST_F(SkinColorFrame, TemplateChoosesTheLookAndRefusesMissingParentOrRecord) {
  COVColorFrameTemplate t;
  t.options = OVCOLF_OPT_CREATE | OVCOLF_OPT_INIT | OVCOLF_OPT_CAPTIONHEIGHT | OVCOLF_OPT_SETTEXT;
  t.captionHeight = 12;
  EXPECT_FALSE(frame.ApplyTemplate(nullptr, kId, &t, RECT{0, 0, 50, 50}, 0, L"x"));
  EXPECT_FALSE(frame.ApplyTemplate(&parent, kId, nullptr, RECT{0, 0, 50, 50}, 0, L"x"));
  // Both refusals must come before any window is made, which also lets the same frame object be
  // used for the call that succeeds.
  EXPECT_EQ(frame.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(frame.ApplyTemplate(&parent, kId, &t, RECT{0, 0, 50, 50}, 0, L"Group"));
  EXPECT_EQ(dynamic_cast<COV_ColorFrameExtended*>(frame.GetLook()), nullptr) << "empty placement: plain look";
  EXPECT_EQ(frame.GetLook()->GetCaptionHeight(), 0) << "the plain look keeps no caption height";
  CString text;
  frame.GetWindowText(text);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), L"Group");
  // Nobody calls MarkCreated here; ApplyTemplate brings the frame to that state itself.
  EXPECT_TRUE(frame.IsCreated());
  EXPECT_EQ(frame.GetControlRC().GetSize(), (COVSize<int>(50, 50)));
}

// ClientPixel returns a COLORREF, so the RGB macro is the right one to compare with here, not Rgb.
TEST_F(SkinColorFrame, PaintMessageDrawsTheBorderBandOnTheWindow) {
  parent.ShowWindow(SW_SHOWNA);
  Make(60, 40, OVCOLF_FLG_SOLID | OVCOLF_FLG_SIMPLE);
  frame.SetFrameMargins(COVRect<int>(4, 4, 4, 4));
  frame.SetColor(0, RGB(250, 0, 0), false);
  frame.SetColor(11, RGB(0, 0, 250), true);  // redraws at once
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(frame.m_hWnd, 1, 20), RGB(250, 0, 0));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(frame.m_hWnd, 30, 20), RGB(0, 0, 250));
  // Without the solid flag the next redraw covers just the band. The blue from the painting before
  // must survive, so the redraw may not erase the window's background first.
  frame.SetOptionFlags(OVCOLF_FLG_SIMPLE);
  frame.SetColor(0, RGB(0, 250, 0), true);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(frame.m_hWnd, 1, 20), RGB(0, 250, 0));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(frame.m_hWnd, 30, 20), RGB(0, 0, 250))
      << "without solid the inside keeps what was there";
}

// The render context must follow the window from 30 by 20 to 70 by 45, and the client area must be
// as large as the window.
TEST_F(SkinColorFrame, SizeChangesResizeTheRenderContext) {
  Make(30, 20, OVCOLF_FLG_SOLID);
  frame.SetWindowPos(nullptr, 0, 0, 70, 45, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(frame.GetControlRC().GetSize(), (COVSize<int>(70, 45)));
  RECT client{};
  frame.GetClientRect(&client);
  EXPECT_EQ(client.right, 70) << "no non-client area";
  EXPECT_EQ(client.bottom, 45);
}

TEST(SkinColorFrameDesigner, LayoutTypeNameMakesAColourFrame) {
  ASSERT_TRUE(COV_ColorFrame::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_ColorFrame");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_ColorFrame*>(made), nullptr);
  EXPECT_NE(dynamic_cast<IOVDesignerControl*>(made), nullptr);
  // The created control belongs to the caller. It has no window yet, so deleting the object is
  // enough.
  delete made;
}

// ---- the default skin's template ------------------------------------------------------------

TEST_F(SkinColorFrame, DefaultSkinFrameDrawsItsNineGridBorderAndCaption) {
  COVStringAndIntTable table;
  // The table lives on this test's stack. It is installed before the template file is loaded and
  // has to be taken out again before the test returns.
  COVStringAndIntTable::SetInstance(&table);
  COVTemplateFilePtr file;
  GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ColorFrame.ini", true, {});
  ASSERT_TRUE(file);
  // The record is reached through the template file, so it is used only while that file is still
  // held.
  const auto* r = file->FindRecord<COVColorFrameTemplate>(L"DefaultColorFrame");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->frame, nullptr);
  ASSERT_TRUE(frame.ApplyTemplate(&parent, kId, r, RECT{0, 0, 120, 60}, WS_CHILD | WS_VISIBLE, nullptr));
  frame.SetWindowText(L"Group");
  auto* ext = dynamic_cast<COV_ColorFrameExtended*>(frame.GetLook());
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->GetCaptionHeight(), 18);
  // Green serves as the colour that shows an unpainted pixel.
  skintest::Canvas canvas(120, 60, 0xFF00FF00);
  Paint(canvas);
  // Inside the margins nothing is painted: the canvas shows through.
  EXPECT_EQ(At(canvas, 60, 40), 0x00FF00u);
  // The border band comes from the skin picture: its edge line at the left,
  // its inside colour behind the caption, never the magenta of the corners.
  const uint32_t edge = At(canvas, 0, 30), band = At(canvas, 100, 12);
  EXPECT_NE(edge, 0x00FF00u);
  EXPECT_NE(band, 0x00FF00u);
  EXPECT_NE(band, 0xFF00FFu);
  EXPECT_NE(At(canvas, 0, 0), 0xFF00FFu) << "the corners are keyed out";
  // The caption lies in the band, from x 10, in the light caption colour.
  int light = 0, lightOutside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t c = At(canvas, x, y);
      // Light means all three channels above 150, which rules out both the green canvas and
      // magenta. Light pixels outside the caption area are counted apart and must be none, so text
      // that slips out of the band is noticed.
      const bool isLight = ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150;
      if (!isLight) continue;
      if (y >= 1 && y < 18 && x >= 10) ++light;
      else ++lightOutside;
    }
  EXPECT_GT(light, 15);
  EXPECT_EQ(lightOutside, 0);
  // The same through the window, saved for a person to look at.
  parent.ShowWindow(SW_SHOWNA);
  frame.UpdateWindow();
  // The band colour was read as 0xRRGGBB and ClientPixel gives a COLORREF, so the bytes are taken
  // apart and put together in the other order.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(frame.m_hWnd, 100, 12) & 0xFFFFFF,
            RGB((band >> 16) & 0xFF, (band >> 8) & 0xFF, band & 0xFF));
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("colour-frame.png")));
  // The order matters: the file is let go first, so that the cache can count it as unused and
  // release it.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
