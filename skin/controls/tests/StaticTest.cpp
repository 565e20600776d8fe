/*
 * Pins down how COV_Static scrolls, draws, reports mouse input, animates its icon and applies
 * templates, by driving live child windows with window messages. The base fixture holds a hidden
 * popup parent, the control under test and a fake clock; derived fixtures add the default skin's
 * template file or a four-frame icon strip. A typical test creates the control, sends messages or
 * clock ticks, then reads back offsets, state bits or colours. Picture checks mostly draw into an
 * off-screen canvas. Tests of real timers pump messages for a bounded time instead of using the
 * fake clock's ticks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/Static.h"
#include "foundation/OvPath.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"
#include "platform/win32/gdi/Testing.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;
using skintest::TemplateFolder;

constexpr int kId = 4711;

// The timer-driven tests allow ten seconds on a loaded machine.
constexpr int kBoundMs = 10000;

// One listener call as plain data. Kinds without key flags or a point store 0 and (0, 0), so pt
// has meaning for the mouse kinds alone and keys for the three button kinds.
struct Event {
  std::string what;
  UINT id;
  UINT keys;
  POINT pt;
};

class Recorder : public COV_StaticListener {
 public:
  void OnStaticDrawn(COV_Sender& s, CDC* dc) override {
    events.push_back({"drawn", s.GetId(), 0, {}});
    lastDC = dc;
  }
  // The return value is the test's switch: true claims the text as already drawn by the listener.
  // A null text becomes an empty string, since std::wstring must not be assigned a null pointer.
  bool OnStaticDrawText(COV_Sender& s, COVStaticTextDrawInfo& info) override {
    events.push_back({"text", s.GetId(), 0, {}});
    lastText = info.text ? info.text : L"";
    return claimText;
  }
  void OnStaticButtonDown(COV_Sender& s, UINT k, POINT* p) override { events.push_back({"down", s.GetId(), k, *p}); }
  void OnStaticButtonUp(COV_Sender& s, UINT k, POINT* p) override { events.push_back({"up", s.GetId(), k, *p}); }
  void OnStaticDoubleClick(COV_Sender& s, UINT k, POINT* p) override {
    events.push_back({"dblclk", s.GetId(), k, *p});
  }
  void OnStaticMouseMove(COV_Sender& s, POINT* p) override { events.push_back({"move", s.GetId(), 0, *p}); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Event& e : events) n += e.what == what;
    return n;
  }
  std::vector<Event> events;
  CDC* lastDC = nullptr;
  std::wstring lastText;
  bool claimText = false;
};

class SkinStatic : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without WS_VISIBLE the parent stays hidden, and so do its children, whatever their own style
    // says. Tests that depend on real repaints show the parent themselves.
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr));
    control.SetClock([this] { return now; });
  }
  // Creates the window first and then runs Init, which supplies the id, the text, a height of 14
  // and black text. cx and cy are the full size of the control, so a width of 20 is also the width
  // of the view that scrolled text passes through.
  void Make(int cx, int cy, unsigned flags, const wchar_t* text) {
    ASSERT_TRUE(control.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 10 + cx, 10 + cy), &parent, kId));
    control.Init(kId, text, 14, RGB(0, 0, 0), flags, nullptr, RECT{}, true);
  }
  // Moves the clock before sending the message, because the handler measures the rest by reading
  // that clock. SendMessage returns after the handler has run, so the new offset can be read on
  // the next line.
  void Tick(DWORD ms) {
    now += ms;
    control.SendMessage(WM_TIMER, kId, 0);
  }
  CWnd parent;
  COV_Static control;
  DWORD now = 5000;
};

TEST_F(SkinStatic, LongTextRestsTwoSecondsThenScrollsAndReentersWithoutRest) {
  Make(20, 20, OVS_SCROLL_STRING, L"A rather long text that does not fit");
  const int width = control.GetScrollTextWidth();
  ASSERT_GT(width, 20);
  ASSERT_NE(control.GetScrollTimer(), 0u);
  COV_StaticGUIBase* look = control.GetLook();
  // These two ticks bring the time to 1000 and 2000. The rest ends only when more than 2000 ms
  // have passed, so the 30 ms tick after them, at 2030, makes the first one-pixel step.
  Tick(1000);
  Tick(1000);
  EXPECT_EQ(look->GetScrollOffset(), 0) << "2000 ms is still the rest";
  Tick(30);
  EXPECT_EQ(look->GetScrollOffset(), 1);
  // The offset is 1 here and each tick adds 1, so width - 2 ticks lead to width - 1. For a width
  // of 100 that is 98 ticks and offset 99; the next tick jumps to minus the control's width, -20.
  for (int i = 1; i < width - 1; ++i) Tick(30);
  EXPECT_EQ(look->GetScrollOffset(), width - 1);
  Tick(30);
  EXPECT_EQ(look->GetScrollOffset(), -20) << "re-enters from the right edge";
  // The time is put back to exactly 2000 and not to 0, so the next tick is already past the rest
  // and moves the text on to -19.
  EXPECT_EQ(control.GetScrollElapsed(), 2000);
  Tick(30);
  EXPECT_EQ(look->GetScrollOffset(), -19) << "no second rest";
  // A later long text starts at once: the rest is only the first time.
  control.SetText(CString(L"Another text, again much too wide for it"), true);
  EXPECT_EQ(look->GetScrollOffset(), 0);
  Tick(30);
  EXPECT_EQ(look->GetScrollOffset(), 1);
}

TEST_F(SkinStatic, ExactWidthDoesNotScrollOnePixelMoreDoes) {
  Make(20, 20, OVS_SCROLL_STRING, L"Measured text");
  const int width = control.GetScrollTextWidth();
  ASSERT_GT(width, 20);
  // Text must be wider than the control to scroll, not just as wide. Taking the measured width as
  // the new size keeps the test independent of the font that the machine supplies.
  control.SetWindowPos(nullptr, 0, 0, width, 20, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(control.GetScrollTimer(), 0u);
  EXPECT_EQ(control.GetScrollTextWidth(), 0);
  control.SetWindowPos(nullptr, 0, 0, width - 1, 20, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_NE(control.GetScrollTimer(), 0u);
  EXPECT_EQ(control.GetScrollTextWidth(), width);
}

// Widths of 1 and 2 stay still even with the flag and a text far too wide. The 20 pixel case lacks
// just the flag, so too narrow a control does not start the scroll by itself.
TEST_F(SkinStatic, TinyOrFlaglessControlsNeverScroll) {
  struct Case {
    const char* what;
    int cx;
    unsigned flags;
  } cases[] = {{"width 1", 1, OVS_SCROLL_STRING}, {"width 2", 2, OVS_SCROLL_STRING}, {"no flag", 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_Static s;
    ASSERT_TRUE(s.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, c.cx, 20), &parent, kId + 1));
    s.Init(kId + 1, L"Some long text here", 14, 0, c.flags, nullptr, RECT{}, true);
    EXPECT_EQ(s.GetScrollTimer(), 0u);
    EXPECT_EQ(s.GetScrollTextWidth(), 0);
    s.DestroyWindow();
  }
}

TEST_F(SkinStatic, WithoutRestartANewTextKeepsTimerAndOffset) {
  Make(20, 20, OVS_SCROLL_STRING, L"A rather long text that does not fit");
  // Five ticks of 500 ms end at 2500. The fourth, at 2000, still belongs to the rest, so the fifth
  // is the first to move the text.
  for (int i = 0; i < 5; ++i) Tick(500);
  const long offset = control.GetLook()->GetScrollOffset();
  ASSERT_GT(offset, 0);
  const UINT_PTR timer = control.GetScrollTimer();
  // With restart off, the running scroll carries on under the new text. By default SetText would
  // put the offset back to 0.
  control.SetScrollRestart(false);
  control.SetText(CString(L"Another text, again much too wide for it"), true);
  EXPECT_EQ(control.GetScrollTimer(), timer);
  EXPECT_EQ(control.GetLook()->GetScrollOffset(), offset);
}

TEST_F(SkinStatic, WindowManagerTimerDrivesTheScrollAndDestroyStopsIt) {
  // Each reading of the clock moves it on 100 ms, so the rest passes after
  // about twenty real 30 ms ticks of the window manager's timer.
  control.SetClock([this] { return now += 100; });
  Make(20, 20, OVS_SCROLL_STRING, L"A rather long text that does not fit");
  ASSERT_NE(control.GetScrollTimer(), 0u);
  // Nothing sends WM_TIMER by hand here; the pump delivers it. The condition asks for at least 3,
  // since more than one tick may be handled between two checks.
  ASSERT_TRUE(PumpUntil([&] { return control.GetLook()->GetScrollOffset() >= 3; }, kBoundMs));
  control.DestroyWindow();
  EXPECT_EQ(control.GetScrollTimer(), 0u);
}

TEST_F(SkinStatic, TemplateOptionsRunInTheirOrder) {
  COVStaticTemplate t;
  // Every option bit except the one that attaches to an existing child window, because this test
  // creates its own.
  t.options = 0xFFFFFFFFu & ~OVS_OPT_SUBCLASS;
  t.textHeight = 12;
  t.flags = 0;
  t.minTextExtent = SIZE{0, 0};
  t.maxTextExtent = SIZE{1000, 1000};
  t.disabledColor = RGB(1, 2, 3);
  t.activeColor = RGB(4, 5, 6);
  t.backgroundColor = RGB(7, 8, 9);
  GetDefaultLogFont(&t.font);
  t.font.lfHeight = 12;
  t.textFormat = DT_LEFT;
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, RECT{100, 50, 300, 90},
                                         WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, L"Hi"));
  const std::vector<std::string> expected = {
      "create",     "exstyle",       "move",        "generic", "genericstruct",      "init",
      "bkgcolor",   "font",          "textoffset",  "disabledcolor", "activecolor",  "active",
      "mintext",    "maxtext",       "sizetotext-centred", "sizetotext", "icondib", "iconindex",
      "iconoffset", "iconanimation", "starticonanimation", "drawtextflags"};
  // The whole list is compared, so a missing, extra or moved step fails. Init precedes the colours
  // and the font, and the text limits precede the two sizing steps.
  std::vector<std::string> got(control.GetAppliedSteps().begin(), control.GetAppliedSteps().end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(control.GetBackgroundColorRef(), RGB(7, 8, 9));
  EXPECT_EQ(control.GetTextColorForState(4), RGB(1, 2, 3));
  EXPECT_EQ(control.GetTextColorForState(2), RGB(4, 5, 6));
  EXPECT_TRUE(control.GetState() & 0x200u);
  EXPECT_TRUE(control.IsCreated());
}

// The rectangle is 200 x 40 and both sizing steps run, the centred one first. If the text needed
// 40 x 16 pixels, the window would end at left 100 + (200 - 40) / 2 = 180 and top 50 + (40 - 16) /
// 2 = 62. The second step must therefore keep the centre.
TEST_F(SkinStatic, BothSizeOptionsEndCentredOnTheTemplateRectangle) {
  COVStaticTemplate t;
  t.options = OVS_OPT_CREATE | OVS_OPT_INIT | OVS_OPT_SIZETOMINEXT | OVS_OPT_CENTERTOMINEXT;
  t.textHeight = 12;
  const RECT r{100, 50, 300, 90};
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, r, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, L"Hi"));
  RECT w{};
  control.GetWindowRect(&w);
  parent.ScreenToClient(&w);
  const int cx = w.right - w.left, cy = w.bottom - w.top;
  EXPECT_LT(cx, 200);
  EXPECT_GT(cx, 0);
  EXPECT_EQ(w.left, 100 + (200 - cx) / 2);
  EXPECT_EQ(w.top, 50 + (40 - cy) / 2);
}

// The parent has no child with id 999, so subclassing fails. The attempt still counts as one
// applied step, but the INIT option after it is not reached. A null parent and a null template are
// refused as well.
TEST_F(SkinStatic, TemplateFailuresStopBeforeLaterOptions) {
  COVStaticTemplate t;
  t.options = OVS_OPT_SUBCLASS | OVS_OPT_INIT;
  EXPECT_FALSE(control.CreateFromTemplate(&parent, 999, &t, RECT{0, 0, 10, 10}, 0, 0, nullptr));
  EXPECT_EQ(control.GetAppliedSteps().size(), 1u);
  EXPECT_FALSE(control.IsCreated());
  EXPECT_FALSE(control.CreateFromTemplate(nullptr, 999, &t, RECT{0, 0, 10, 10}, 0, 0, nullptr));
  EXPECT_FALSE(control.CreateFromTemplate(&parent, 999, nullptr, RECT{0, 0, 10, 10}, 0, 0, nullptr));
}

TEST_F(SkinStatic, ListenersHearClicksAndMovesWithClientPointsAndId) {
  Make(100, 30, 0, L"Click");
  Recorder r;
  // The base class is named because COV_Static also carries a separate listener list for the
  // animated icon. A mask of 0 subscribes to all the events that Recorder logs.
  control.COV_StaticListenerAccu::AddListener(&r, 0);
  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
  control.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(9, 10));
  control.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(11, 12));
  std::vector<Event> input;
  for (const Event& e : r.events)
    if (e.what != "drawn" && e.what != "text") input.push_back(e);
  ASSERT_EQ(input.size(), 4u);
  const char* kinds[] = {"down", "up", "dblclk", "move"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(input[i].what, kinds[i]);
    EXPECT_EQ(input[i].id, static_cast<UINT>(kId));
    // The points were sent as (5, 6), (7, 8), (9, 10) and (11, 12), so event i must carry (5 + 2i,
    // 6 + 2i).
    EXPECT_EQ(input[i].pt.x, 5 + 2 * i);
    EXPECT_EQ(input[i].pt.y, 6 + 2 * i);
  }
  EXPECT_EQ(input[0].keys, static_cast<UINT>(MK_LBUTTON));
  // State bit 0x400 silences the moves.
  control.SetState(control.GetState() | 0x400u);
  control.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(r.Count("move"), 1);
  // The recorder is a local, while the control belongs to the fixture and lives longer, so the
  // pointer has to leave the listener list before the recorder is destroyed.
  control.COV_StaticListenerAccu::RemoveListener(&r);
}

TEST_F(SkinStatic, ListenerMaskSelectsEvents) {
  Make(100, 30, 0, L"Click");
  Recorder r;
  control.COV_StaticListenerAccu::AddListener(&r, OVS_EV_BUTTONUP);
  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
  control.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(11, 12));
  // The count covers drawn and text notices too, so the mask has to hold back more than the other
  // mouse events.
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].what, "up");
  control.COV_StaticListenerAccu::RemoveListener(&r);
}

TEST_F(SkinStatic, DrawingReportsTextAndDrawnAndPaintsTheBackground) {
  // Without OVS_USER_BACKGRND the look paints the stock face colour.
  Make(40, 20, OVS_USER_BACKGRND, L"Hi");
  control.SetBackgroundColorRef(RGB(10, 120, 200));
  Recorder r;
  control.COV_StaticListenerAccu::AddListener(&r, 0);
  skintest::Canvas canvas(40, 20, 0xFF000000);
  CDC* dc = CDC::FromHandle(canvas.dc());
  // Draw renders into the control's memory surface, and the blit then copies it to the canvas at
  // full opacity. The canvas starts out black, so the blue read at the bottom right corner must
  // come from the control.
  control.Draw(dc);
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, 40, 20}, 0, 255);
  EXPECT_EQ(r.Count("text"), 1);
  EXPECT_EQ(r.lastText, L"Hi");
  EXPECT_EQ(r.Count("drawn"), 1);
  EXPECT_NE(r.lastDC, nullptr);
  EXPECT_EQ(canvas.At(39, 19), RGB(10, 120, 200));
  // A listener that draws the text itself keeps the look from drawing it.
  r.claimText = true;
  // White text would stand out against the blue, so a look that ignored the claim would fail the
  // pixel loop below. Selection 3 covers normal (1) and active (2). Invalidate makes the next Draw
  // render afresh.
  control.SetTextColors(RGB(255, 255, 255), 3);
  control.GetLook()->Invalidate(&control);
  control.Draw(dc);
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, 40, 20}, 0, 255);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(canvas.At(x, y), RGB(10, 120, 200)) << x << "," << y;
  control.COV_StaticListenerAccu::RemoveListener(&r);
}

TEST_F(SkinStatic, LookValueRules) {
  Make(40, 20, 0, L"Hi");
  // Only red, green or blue count as a change.
  const auto before = control.GetDisabledTextColor();
  control.SetDisabledTextColor(RGBAColor<short>(before.red, before.green, before.blue, 10));
  EXPECT_EQ(control.GetDisabledTextColor().alpha, before.alpha);
  // Selection 3 is not one of the font selections.
  LOGFONTW lf{};
  lf.lfHeight = 33;
  const auto normal = control.GetNormalFont();
  control.SetFonts(&lf, 3);
  EXPECT_EQ(control.GetNormalFont(), normal);
  control.SetFonts(&lf, 7);
  EXPECT_EQ(control.GetNormalFont()->lfHeight, 33);
  EXPECT_EQ(control.GetNormalFont(), control.GetActiveFont());
  EXPECT_EQ(control.SendMessage(STM_SETICON, 0x1234, 0), 0x1234);
  EXPECT_EQ(control.SendMessage(WM_UPDATEUISTATE, 0, 0), 1);
  // The setter returns the previous extent: the initial 0 here, and the (5, 6) stored by this call
  // on the next one.
  const SIZE old = control.SetMinTextExtent(SIZE{5, 6});
  EXPECT_EQ(old.cx, 0);
  EXPECT_EQ(control.SetMinTextExtent(SIZE{0, 0}).cy, 6);
}

// An answer to WM_GETFONT may be a newly made font, and the control keeps just the latest.
// GetObjectW returns 0 for a deleted handle, which is how the test sees the earlier font go. A
// caller must not use the handle beyond the next WM_GETFONT.
TEST_F(SkinStatic, GetFontKeepsOneAnsweredFont) {
  Make(40, 20, 0, L"Hi");
  const LRESULT first = control.SendMessage(WM_GETFONT, 0, 0);
  ASSERT_NE(first, 0);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(reinterpret_cast<HGDIOBJ>(first), sizeof(lf), &lf), 0);
  EXPECT_EQ(lf.lfHeight, 14);
  const LRESULT second = control.SendMessage(WM_GETFONT, 0, 0);
  ASSERT_NE(second, 0);
  // Equal handle values leave nothing to check, because first then names the live second font.
  if (second != first) {
    EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(first), sizeof(lf), &lf), 0) << "the previous font was deleted";
  }
}

TEST(SkinStaticRegistration, DesignerBuildsStatics) {
  ASSERT_TRUE(COV_Static::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"cov_static");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_Static*>(made), nullptr);
  delete made;
}

// Neither Create nor Init has run, so there is no window to measure for and no font to hand out.
// Both calls must cope with that.
TEST(SkinStaticNoLook, DefaultsWithoutWindow) {
  COV_Static s;
  s.UpdateScrollText();  // no window: nothing
  EXPECT_EQ(s.GetScrollTimer(), 0u);
  EXPECT_EQ(s.SendMessage(WM_GETFONT, 0, 0), 0);
}

}  // namespace

// --- the default skin's template ------------------------------------------------------------

namespace {

class SkinStaticDefaultSkin : public SkinStatic {
 protected:
  void SetUp() override {
    SkinStatic::SetUp();
    COVStringAndIntTable::SetInstance(&table);
    GetTemplateFileCache(&file, TemplateFolder().c_str(), L"Static.ini", true, {});
  }
  void TearDown() override {
    // The reference goes first, since a template file that is still held does not count as unused.
    // The global table pointer is cleared before the table member it points to is destroyed with
    // the fixture.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  COVStringAndIntTable table;
  COVTemplateFilePtr file;
};

// Drops the top byte, so that a pixel carrying alpha compares equal to a plain COLORREF.
uint32_t Rgb(COLORREF c) { return static_cast<uint32_t>(c & 0xFFFFFF); }

TEST_F(SkinStaticDefaultSkin, TemplateBackgroundKeepsItsBordersAndTextIsDrawnInTheTemplateColour) {
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVStaticTemplate>(L"DefaultStatic");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->background, nullptr);
  // The whole generic record replaces the kind that "genericType" set, so
  // the record must carry the kind itself or no background is built.
  EXPECT_EQ(r->genericType, static_cast<unsigned>(OVS_GENERIC_GENERATE));
  EXPECT_EQ(r->generic.type, static_cast<SHORT>(OVS_GENERIC_GENERATE));
  const COVStaticTemplate& t = *r;
  constexpr int W = 120, H = 24;
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, RECT{5, 5, 5 + W, 5 + H},
                                         WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, nullptr));
  // The expected colours repeat the DefaultStatic record of Static.ini, so a change there must be
  // made here too. State 0 is normal, 4 disabled and 2 active.
  EXPECT_EQ(control.GetTextColorForState(0), RGB(220, 224, 232));
  EXPECT_EQ(control.GetTextColorForState(4), RGB(120, 124, 132));
  EXPECT_EQ(control.GetTextColorForState(2), RGB(96, 170, 255));
  skintest::Canvas blank(W, H, 0xFF000000), texted(W, H, 0xFF000000);
  auto paint = [&](skintest::Canvas& canvas) {
    CDC* dc = CDC::FromHandle(canvas.dc());
    control.GetLook()->Invalidate(&control);
    control.Draw(dc);
    control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, W, H}, 0, 255);
  };
  paint(blank);
  // The control builds its background at its own size; the nine-grid
  // keeps the two-pixel borders of the source cell.
  const COV_DIB* source = r->background;
  COV_DIBPtr built = control.GetLook()->GetBackgroundBitmap();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->GetWidth(), W);
  EXPECT_EQ(built->GetHeight(), H);
  // Each entry pairs a built pixel with the source pixel it must equal. The source cell is 32 x
  // 20, so its last column is 31 and its last row 19. The fifth entry, (1, 22), is one pixel in
  // from the bottom left corner, still inside the two-pixel border, and so maps unscaled to (1,
  // 18).
  struct Corner {
    int x, y, sx, sy;
  } corners[] = {{0, 0, 0, 0}, {W - 1, 0, 31, 0}, {0, H - 1, 0, 19}, {W - 1, H - 1, 31, 19}, {1, H - 2, 1, 18}};
  for (const Corner& c : corners) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Rgb(built->GetPixel(POINT{c.x, c.y})), Rgb(source->GetPixel(POINT{c.sx, c.sy})));
  }
  // On screen the built background appears 1:1: the nine-grid is not
  // applied a second time (which would stretch the first 32 x 20 pixels of
  // the built picture over the control).
  int differing = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) differing += Rgb(blank.At(x, y)) != Rgb(built->GetPixel(POINT{x, y}));
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(Rgb(blank.At(0, 0)), Rgb(source->GetPixel(POINT{0, 0})));
  EXPECT_EQ(Rgb(blank.At(W - 1, H - 1)), Rgb(source->GetPixel(POINT{31, 19})));
  control.SetText(CString(L"HHHH"), true);
  paint(texted);
  int textPixels = 0, changed = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The first count takes in blended edge pixels as well, while the second needs the exact
      // text colour, which only a fully covered pixel gives.
      if (Rgb(texted.At(x, y)) != Rgb(blank.At(x, y))) ++changed;
      if (Rgb(texted.At(x, y)) == Rgb(RGB(220, 224, 232))) ++textPixels;
    }
  EXPECT_GT(changed, 0);
  EXPECT_GT(textPixels, 0) << "solid stems of H in the template's text colour";
}

}  // namespace

namespace {

// Keys are built from the label's name: the rectangle under the name itself, the rest with Color
// or Height appended. Title gives 84 - 4 = 80 by 26 - 6 = 20 pixels and a font height of 13. Flat
// has a rectangle but a height of 0, and NoRect has nothing but a colour.
TEST_F(SkinStatic, IniLabelsNeedAHeightAndARectangle) {
  const std::string folder = skintest::FreshFolder("static-ini");
  skintest::WriteFile(folder + "/surface.ini",
                      "[Win]\n"
                      "Title=4,6,84,26\n"
                      "TitleColor=10,20,30\n"
                      "TitleHeight=13\n"
                      "Flat=4,30,84,50\n"
                      "FlatHeight=0\n"
                      "NoRectColor=1,2,3\n");
  CIniFile ini;
  const std::wstring path = skintest::Win(folder + "/surface.ini");
  ini.SetFiles(path.c_str(), nullptr);
  struct Case {
    const wchar_t* name;
    bool made;
  } cases[] = {{L"Title", true}, {L"Flat", false}, {L"NoRect", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name[0] == L'T' ? "Title" : c.name[0] == L'F' ? "Flat" : "NoRect"));
    COV_Static s;
    EXPECT_EQ(s.CreateFromIni(L"Win", c.name, kId + 2, 0, 11, nullptr, &ini, nullptr, &parent) != FALSE, c.made);
    EXPECT_EQ(s.m_hWnd != nullptr, c.made);
    if (!c.made) continue;
    EXPECT_EQ(s.GetTextColorForState(0), RGB(10, 20, 30));
    EXPECT_EQ(s.GetNormalFont()->lfHeight, 13);
    EXPECT_EQ(s.GetSize().cx, 80);
    EXPECT_EQ(s.GetSize().cy, 20);
    EXPECT_TRUE(s.IsCreated());
    s.DestroyWindow();
  }
}

}  // namespace

namespace {

TEST_F(SkinStatic, EnableActiveAndTextColourSelections) {
  Make(40, 20, 0, L"Hi");
  EXPECT_TRUE(control.GetState() & 0x1u);
  control.EnableWindow(FALSE);
  EXPECT_FALSE(control.GetState() & 0x1u);
  control.EnableWindow(TRUE);
  EXPECT_TRUE(control.GetState() & 0x1u);
  control.SetActive(true);
  EXPECT_TRUE(control.GetState() & 0x200u);
  control.SetActive(false);
  EXPECT_FALSE(control.GetState() & 0x200u);
  // Stored into active (2), normal (1) and disabled (4) in this order; the
  // answer is the previous value of the last one stored.
  control.SetTextColors(RGB(1, 1, 1), 7);
  control.SetTextColors(RGB(9, 9, 9), 4);
  // Before this call active and normal hold (1, 1, 1) and disabled holds (9, 9, 9). Selection 3
  // stores active, then normal, and returns the old normal. Selection 6 then stores active, then
  // disabled, and returns the old disabled value, not the (5, 5, 5) that active held.
  EXPECT_EQ(control.SetTextColors(RGB(5, 5, 5), 3), RGB(1, 1, 1));
  EXPECT_EQ(control.SetTextColors(RGB(6, 6, 6), 6), RGB(9, 9, 9));
  EXPECT_EQ(control.GetTextColorForState(0), RGB(5, 5, 5));
  EXPECT_EQ(control.GetTextColorForState(2), RGB(6, 6, 6));
  EXPECT_EQ(control.GetTextColorForState(4), RGB(6, 6, 6));
  // Every text change marks state bit 0x80.
  control.SetState(control.GetState() & ~0x80u);
  // The bit was cleared just before, so finding it set afterwards is the work of SetText.
  control.SetText(CString(L"New"), false);
  EXPECT_TRUE(control.GetState() & 0x80u);
}

}  // namespace

// --- the animated icon ----------------------------------------------------------------------

namespace {

// The index is the frame number and the colours all differ, so a single pixel tells which frame
// was drawn.
constexpr COLORREF kFrameColours[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};

class IconRecorder : public COVAnimatedIconControlListener {
 public:
  bool GetIconArea(COV_Sender&, RECT*) override { return false; }
  void InvalidateIconRect(COV_Sender&, const RECT& r, int) override { rects.push_back(r); }
  std::vector<RECT> rects;
};

// Prepares the strip and the template but creates no control, so that a test can still change the
// template first, as the animation test does to add the start option.
class SkinStaticIcon : public SkinStatic {
 protected:
  void SetUp() override {
    SkinStatic::SetUp();
    // Four 8 x 8 frames side by side, each one colour.
    skintest::Make24(strip, 32, 8, [](int x, int) { return kFrameColours[x / 8]; });
    t.options = OVS_OPT_CREATE | OVS_OPT_INIT | OVS_OPT_SETICONDIB | OVS_OPT_SETICONINDEX | OVS_OPT_SETICONOFFSET |
                OVS_OPT_SETICONANIMATION;
    t.flags = OVS_USER_BACKGRND;
    t.textHeight = 12;
    t.icon = &strip;
    t.iconPlacement = RECT{0, 0, 32, 8};
    t.iconCount = 4;
    t.iconFlags = 2;
    t.iconIndex = 2;
    // Four insets, from the left, top, right and bottom edges. In the 40 x 20 control of these
    // tests the icon area runs from (3, 2) to (35, 16).
    t.iconOffset = RECT{3, 2, 5, 4};
    t.iconAnimation.first = POINT{0, 3};  // frames 0 to 3
    t.iconAnimation.second = POINT{0, 30};
  }
  // Renders off-screen, so it works while the parent is hidden. The 8 x 8 frame starts at (3, 2),
  // and the pixel read, (7, 6), lies four pixels into it both ways.
  COLORREF IconPixelDrawn() {
    skintest::Canvas canvas(40, 20, 0xFF000000);
    CDC* dc = CDC::FromHandle(canvas.dc());
    control.GetLook()->Invalidate(&control);
    control.Draw(dc);
    control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, 40, 20}, 0, 255);
    return canvas.At(3 + 4, 2 + 4) & 0xFFFFFF;
  }
  COV_DIB strip;
  COVStaticTemplate t;
};

TEST_F(SkinStaticIcon, TemplateSetsTheIconAndItsPlace) {
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, RECT{10, 10, 50, 30}, WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                         0, nullptr));
  EXPECT_EQ(control.GetIconFrameCount(), 4);
  EXPECT_EQ(control.GetIconFrame(), 2);
  RECT r{};
  // The answer is the area left by the insets, not a rectangle of the 8 x 8 size passed in.
  ASSERT_TRUE(control.GetIconRect(&r, COVSize<int>(8, 8)));
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 40 - 5);
  EXPECT_EQ(r.bottom, 20 - 4);
  EXPECT_EQ(IconPixelDrawn(), kFrameColours[2]) << "the look draws the icon's current frame";
  EXPECT_EQ(control.GetTimerIdentifier(), 0) << "not started without the start option";
  control.SetIconFrame(1);
  EXPECT_EQ(IconPixelDrawn(), kFrameColours[1]);
  COV_Static windowless;
  EXPECT_FALSE(windowless.GetIconRect(&r, COVSize<int>(8, 8)));
}

TEST_F(SkinStaticIcon, AnimationRunsOnWindowTimersAndRepaints) {
  t.options |= OVS_OPT_STARTICONANIMATION;
  parent.ShowWindow(SW_SHOWNA);
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, RECT{10, 10, 50, 30}, WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                         0, nullptr));
  EXPECT_NE(control.GetTimerIdentifier(), 0);
  EXPECT_EQ(control.GetIconFrame(), 0) << "starts at the first frame";
  // Every frame in order, then round again, driven by the 30 ms timer.
  std::vector<int> seen{0};
  ASSERT_TRUE(PumpUntil([&] {
    const int f = control.GetIconFrame();
    // The condition is polled repeatedly while a frame stands, so only changes are noted. The
    // fixture's clock stays at 5000 throughout, which means that the window timer alone paces the
    // animation.
    if (f != seen.back()) seen.push_back(f);
    return seen.size() >= 6;
  }, kBoundMs));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  // Each change reached the window: the painted client shows a frame.
  PumpAll();
  control.UpdateWindow();
  // Reads the window itself and not a canvas. The frame may have moved on while messages were
  // pumped, so each of the four colours is accepted.
  const COLORREF shown = sonvera::gdi::testing::ClientPixel(control.m_hWnd, 3 + 4, 2 + 4) & 0xFFFFFF;
  bool isFrame = false;
  for (COLORREF c : kFrameColours) isFrame = isFrame || c == shown;
  EXPECT_TRUE(isFrame) << std::hex << shown;
  control.StopIconAnimation(false);
  // Read after the stop, so it is the resting frame. The 150 ms that follow span five timer
  // periods of 30 ms, in which a timer left running would change it.
  const int stoppedAt = control.GetIconFrame();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < end) PumpAll();
  EXPECT_EQ(control.GetIconFrame(), stoppedAt);
}

TEST_F(SkinStaticIcon, FrameChangesOfAHiddenStaticRepaintNothing) {
  ASSERT_TRUE(control.CreateFromTemplate(&parent, kId, &t, RECT{10, 10, 50, 30}, WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                         0, nullptr));
  IconRecorder recorder;
  static_cast<COVAnimatedIconControlListenerAccu&>(control).AddListener(&recorder, 0);
  struct Case {
    const char* what;
    bool parentShown;
    size_t notices;
  } cases[] = {{"parent hidden", false, 0}, {"visible", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent.ShowWindow(c.parentShown ? SW_SHOWNA : SW_HIDE);
    recorder.rects.clear();
    // The call reports success in both cases; only the notice to listeners depends on visibility.
    // The control keeps WS_VISIBLE throughout, so hiding the parent is enough to suppress the
    // notice.
    EXPECT_TRUE(control.InvalidateIcon());
    ASSERT_EQ(recorder.rects.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(recorder.rects[0].left, 3);
      EXPECT_EQ(recorder.rects[0].bottom, 16);
    }
  }
  static_cast<COVAnimatedIconControlListenerAccu&>(control).RemoveListener(&recorder);
}

}  // namespace

// --- the caption static ---------------------------------------------------------------------

namespace {

// With OVS_CAPTIONSTATIC, Init attaches the static to its parent dialog and takes over the
// dialog's title in place of a text of its own. The link ends with the static's window, not with
// the C++ object, so the last mirrored title can still be read after DestroyWindow.
TEST(SkinStaticCaption, MirrorsTheDialogsTitleAndActivation) {
  COV_BeautyDialog dialog;
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_CAPTION, 160, 80);
  ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  auto caption = std::make_unique<COV_Static>();
  ASSERT_TRUE(caption->Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 100, 16), &dialog, kId));
  caption->Init(kId, nullptr, 12, RGB(0, 0, 0), OVS_CAPTIONSTATIC, nullptr, RECT{}, true);
  EXPECT_EQ(std::wstring(caption->GetText().GetString()), L"Skinned");
  EXPECT_TRUE(caption->GetState() & 0x200u) << "attaching makes it active";
  ASSERT_EQ(caption->GetCaptionHost(), static_cast<COV_BeautyDialogDesignerListenerAccu*>(&dialog));
  EXPECT_EQ(static_cast<COV_BeautyDialogDesignerListenerAccu&>(dialog).GetListenerMask(
                static_cast<COV_BeautyDialogDesignerListener*>(caption.get())),
            0x300u)
      << "window text and activation only";

  dialog.SetWindowText(L"New title");
  EXPECT_EQ(std::wstring(caption->GetText().GetString()), L"New title");
  struct Step {
    UINT state;
    bool active;
  } steps[] = {{WA_INACTIVE, false}, {WA_CLICKACTIVE, true}, {WA_INACTIVE, false}, {WA_ACTIVE, true}};
  // Each step flips the state left by the one before, starting from active, so a message without
  // effect would show.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    dialog.SendMessage(WM_ACTIVATE, MAKEWPARAM(s.state, 0), 0);
    EXPECT_EQ((caption->GetState() & 0x200u) != 0, s.active);
  }
  // A destroyed caption static no longer listens.
  caption->DestroyWindow();
  EXPECT_EQ(caption->GetCaptionHost(), nullptr);
  dialog.SetWindowText(L"After");
  EXPECT_EQ(std::wstring(caption->GetText().GetString()), L"New title");
  // Without the flag the static keeps its own text.
  COV_Static plain;
  ASSERT_TRUE(plain.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 20, 100, 36), &dialog, kId + 1));
  plain.Init(kId + 1, L"Own", 12, RGB(0, 0, 0), 0, nullptr, RECT{}, true);
  EXPECT_EQ(plain.GetCaptionHost(), nullptr);
  dialog.SetWindowText(L"Again");
  EXPECT_EQ(std::wstring(plain.GetText().GetString()), L"Own");
  plain.DestroyWindow();
  // The static outliving its window and the dialog: nothing dangles.
  caption.reset();
  dialog.DestroyWindow();
}

}  // namespace

namespace {

// The held pointer must keep the first picture usable after the control has moved on to the
// second. Its pixel (3, 4) was filled with (3 * 10, 4 * 20, 5), which is the (30, 80, 5) expected
// below.
TEST_F(SkinStatic, ANewBackgroundLeavesTheOldOneToItsOtherHolders) {
  Make(20, 10, 0, L"");
  COV_DIB first, second;
  skintest::Make24(first, 20, 10, [](int x, int y) { return RGB(x * 10, y * 20, 5); });
  skintest::Make24(second, 20, 10, [](int, int) { return RGB(9, 9, 9); });
  ASSERT_TRUE(control.SetBackgroundBitmap(&first, RECT{0, 0, 20, 10}));
  COV_DIBPtr held = control.GetLook()->GetBackgroundBitmap();
  ASSERT_TRUE(held);
  ASSERT_TRUE(control.SetBackgroundBitmap(&second, RECT{0, 0, 20, 10}));
  EXPECT_NE(control.GetLook()->GetBackgroundBitmap(), held);
  ASSERT_FALSE(held->IsEmpty()) << "released, not freed under its other holder";
  EXPECT_EQ(held->GetPixel(POINT{3, 4}), RGB(30, 80, 5));
  EXPECT_FALSE(control.SetBackgroundBitmap(&second, RECT{0, 0, 21, 10})) << "outside the source";
}

}  // namespace
