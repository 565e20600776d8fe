/*
 * Exercises a skinned slider control from four sides: the arithmetic that maps values to pixels,
 * the response to mouse, wheel, keys and track bar messages, the notifications sent to parent and
 * listeners, and the pixels drawn. Plain tests build a throwaway fader and question its look
 * directly. Fixture tests share one parent window, one fader and one recording listener, and feed
 * the fader either simulated input or direct window messages. Those tests depend on order: the
 * track is computed first, then the thumb position, then the thumb rectangle, and hit tests rely
 * on the last. Expected numbers mostly come from a track on which one pixel is one value unit, so
 * positions can be checked by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Fader.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;

using skintest::Msg;
using RecordingParent = skintest::RecordingParent<WM_HSCROLL, WM_VSCROLL, OVF_MSG_MOUSEBUTTON, OVF_MSG_RBUTTONUP,
                                                  WM_KEYDOWN, WM_KEYUP>;

// Logs what the fader tells its listeners, in order of arrival, so a test can compare whole
// sequences. One callback is also a question: OnFaderMayPage answers with allowPage, which lets a
// test refuse a page step.
class Recorder : public COV_FaderListener {
 public:
  std::vector<int> changed, released, paged, keys;
  std::vector<int> buttons;
  // Refusing stops the value from moving but not the report: a refused click still leaves its step
  // in paged.
  bool allowPage = true;
  void OnFaderChanged(COV_Sender&, int v, int) override { changed.push_back(v); }
  void OnFaderReleased(COV_Sender&, int v, int) override { released.push_back(v); }
  void OnFaderPaged(COV_Sender&, int step) override { paged.push_back(step); }
  bool OnFaderMayPage(COV_Sender&, int) override { return allowPage; }
  void OnFaderKeyDown(COV_Sender&, UINT key, UINT, UINT) override { keys.push_back(static_cast<int>(key)); }
  void OnFaderMouseButton(COV_Sender&, int which, int) override { buttons.push_back(which); }
};

// The control id that the parent gets back in button messages, so the tests compare against it
// there.
constexpr int kId = 812;

// A fader window of cx x cy in a parent of its own (the fader's size is its window's).
struct Windowed {
  // Declared before the fader and therefore destroyed after it, so the child window goes before
  // its parent does.
  RecordingParent parent;
  COV_Fader f;
  Windowed(int cx, int cy, unsigned flags) {
    // Has no WS_VISIBLE: the tests that use this struct ask for sizes, mappings and composed
    // bitmaps, none of which needs anything on screen.
    parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr);
    f.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, cx, cy), &parent, kId);
    // The flags decide the axis, so they must be in place before a test computes the track.
    f.SetFlags(flags, 0);
  }
};

// Holds the parent, the fader and the recorder for tests that need real input. The fader has no
// window until a test calls Make or creates it itself, because size and flags differ from test to
// test.
class SkinFader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 200, 200, 400, 300,
                                nullptr, nullptr));
  }
  void TearDown() override {
    // Lets go of the button and of Shift and moves the cursor away. A failed ASSERT leaves a test
    // in the middle of a drag, but TearDown still runs, so the next test does not start with a
    // button held.
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::Key(VK_SHIFT, false);
    hl::MouseMove(1000, 1000);
    PumpAll();
  }
  // A fader of 110 x 20 (horizontal) or 20 x 110 with a 10-pixel thumb:
  // track from 5 to 105, one value unit per pixel over 0..100.
  void Make(unsigned flags, int value = 0, int mark = 50) {
    // Vertical has no flag of its own; it is the absence of OVF_HORIZONTAL.
    const bool h = (flags & OVF_HORIZONTAL) != 0;
    ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, h ? CRect(10, 10, 120, 30) : CRect(10, 10, 30, 120),
                             &parent, kId));
    // OVF_SEND_MESSAGES is added for all callers, since most of them read the scroll messages
    // recorded by the parent.
    fader.Init(kId, 100, mark, value, &parent, flags | OVF_SEND_MESSAGES, 0, true);
    fader.SetThumbSize(h ? 10 : 20, h ? 20 : 10);
    Layout();
    // Registered after Init and Layout, so the set-up calls before this line do not show up in the
    // recorder.
    fader.COV_FaderListenerAccu::AddListener(&rec, 0);
    PumpAll();
    // Pumping first and clearing second drops messages caused by creating and showing the window;
    // a test then counts its own messages from zero.
    parent.messages.clear();
  }
  // Brings the look up to date without a paint. The order matters: ValueToPosition needs the track
  // ends, and the thumb rectangle is built around the thumb position. Call it again after SetValue
  // when the next click is aimed relative to the thumb, or the click is tested against the old
  // rectangle.
  void Layout() {
    COV_FaderGUIBase* look = fader.GetLook();
    look->ComputeTrack(&fader);
    look->SetThumbPosition(look->ValueToPosition(fader.GetValue(), &fader));
    look->ComputeThumbRect(RECT{0, 0, fader.GetSize().cx, fader.GetSize().cy}, &fader);
  }
  // Simulated input works in screen coordinates. The parent sits at 200,200 and the fader at 10,10
  // inside it, so client point (5,10) becomes (215,220).
  POINT Screen(int x, int y) {
    POINT p{x, y};
    fader.ClientToScreen(&p);
    return p;
  }
  void Down(int x, int y) { skintest::LeftDownAt(Screen(x, y)); }
  void MoveTo(int x, int y) { skintest::MoveMouseTo(Screen(x, y)); }
  void Up(int x, int y) { skintest::LeftUpAt(Screen(x, y)); }
  // Collects both scroll messages in order, without judging which one fits the axis; the tests
  // check that themselves.
  std::vector<Msg> Scrolls() {
    std::vector<Msg> out;
    for (const Msg& m : parent.messages)
      if (m.message == WM_HSCROLL || m.message == WM_VSCROLL) out.push_back(m);
    return out;
  }

  RecordingParent parent;
  COV_Fader fader;
  Recorder rec;
};

// The track is inset by half a thumb at both ends, so the thumb's centre can reach either end
// without leaving the window. With a window of 100 and a thumb of 10 it runs from 5 to 95, and
// value 50 lands at 5 + 90 * 50 / 100 = 50. A vertical fader counts from the bottom: value 0 is at
// 95.
TEST(SkinFaderLook, ValueAndPixelMappingFollowTheTrack) {
  struct Case {
    const char* what;
    unsigned flags;
    int cx, cy, thumbW, thumbH, lo, hi, value;
    // Expected pixels along the fader's own axis: x when horizontal, y when vertical.
    int start, end, position;
  } cases[] = {
      {"horizontal middle", OVF_HORIZONTAL, 100, 20, 10, 10, 0, 100, 50, 5, 95, 50},
      {"horizontal minimum", OVF_HORIZONTAL, 100, 20, 10, 10, 0, 100, 0, 5, 95, 5},
      {"horizontal maximum", OVF_HORIZONTAL, 100, 20, 10, 10, 0, 100, 100, 5, 95, 95},
      {"vertical middle", 0, 20, 100, 10, 10, 0, 100, 50, 5, 95, 50},
      {"vertical minimum at the bottom", 0, 20, 100, 10, 10, 0, 100, 0, 5, 95, 95},
      {"vertical maximum at the top", 0, 20, 100, 10, 10, 0, 100, 100, 5, 95, 5},
      {"empty range maps to the end", OVF_HORIZONTAL, 100, 20, 10, 10, 40, 40, 40, 5, 95, 95},
      {"small control uses the whole width", OVF_HORIZONTAL | OVF_SMALLCONTROL, 100, 10, 10, 10, 0, 100, 30, 0, 100,
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Windowed w(c.cx, c.cy, c.flags);
    COV_Fader& f = w.f;
    // PutMinimum and PutMaximum are used instead of SetRange because SetRange refuses equal
    // limits, and one case needs the empty range 40..40.
    f.PutMinimum(c.lo);
    f.PutMaximum(c.hi);
    f.SetThumbSize(c.thumbW, c.thumbH);
    COV_FaderGUIBase* look = f.GetLook();
    // Thumb size and flags must be set by now, as the inset of the track is derived from them.
    look->ComputeTrack(&f);
    EXPECT_EQ(look->GetTrackStart(), c.start);
    EXPECT_EQ(look->GetTrackEnd(), c.end);
    EXPECT_EQ(look->ValueToPosition(c.value, &f), c.position);
    // The coordinate across the fader is a plain 5; what counts is the one along the axis.
    const POINT pt = (c.flags & OVF_HORIZONTAL) ? POINT{c.position, 5} : POINT{5, c.position};
    // With no range there is nothing to divide by: the position maps back to the upper limit, here
    // 40.
    if (c.lo == c.hi) {
      EXPECT_EQ(look->PositionToValue(pt, &f), c.hi);
    } else if ((c.flags & OVF_SMALLCONTROL) == 0) {
      EXPECT_EQ(look->PositionToValue(pt, &f), c.value);
    }
  }
}

// The thumb is 4 pixels wide, yet x from 45 to 54 grabs it: the hit zone is 10 pixels centred on
// 50. Paging compares with the drawn rectangle 48..52 instead, both ends included. So 53 counts as
// on the thumb for the hit test and as a page step for PageDirection.
TEST(SkinFaderLook, HitTestWidensThinThumbsAndPagingPicksTheSide) {
  Windowed w(100, 20, OVF_HORIZONTAL);
  COV_Fader& f = w.f;
  f.PutMaximum(100);
  COV_FaderGUIBase* look = f.GetLook();
  // Set on the look itself, together with an explicit position, so the case does not depend on the
  // fader's value or track.
  look->SetThumbSize(COVSize<int>(4, 20));
  look->SetThumbPosition(50);
  look->ComputeThumbRect(RECT{0, 0, 100, 20}, &f);  // 48..52
  struct Hit {
    int x;
    bool on;
  } hits[] = {{44, false}, {45, true}, {50, true}, {54, true}, {55, false}};
  for (const Hit& h : hits) EXPECT_EQ(look->HitTestThumb(POINT{h.x, 5}, &f), h.on) << h.x;

  struct Page {
    int x;
    bool pages;
    int step;
  } pages[] = {{53, true, 10}, {52, false, 10}, {48, false, 10}, {47, true, -10}};
  for (const Page& p : pages) {
    // Reset for each probe, because PageDirection turns the step round through the pointer: left
    // of the thumb 10 becomes -10. When no paging applies it stays as it was.
    int step = 10;
    EXPECT_EQ(look->PageDirection(POINT{p.x, 5}, &step, &f), p.pages) << p.x;
    EXPECT_EQ(step, p.step) << p.x;
  }
}

// On a window 200 wide, 150 percent is cut to 100 and fills the window. 2 percent would be 4
// pixels and is raised to the minimum of 10, while 25 percent gives 50.
TEST(SkinFaderLook, ThumbSizePercentIsClampedAndKeepsTheMinimum) {
  Windowed w(200, 16, OVF_HORIZONTAL | OVF_GADGETFADER);
  COV_Fader& f = w.f;
  f.SetMinThumbSize(10);
  f.SetThumbSizePercent(150.0f);
  EXPECT_FLOAT_EQ(f.GetThumbSizePercent(), 100.0f);
  EXPECT_EQ(f.GetLook()->GetThumbSize(), COVSize<int>(200, 16));
  f.SetThumbSizePercent(2.0f);
  EXPECT_EQ(f.GetLook()->GetThumbSize().cx, 10);
  f.SetThumbSizePercent(25.0f);
  EXPECT_EQ(f.GetLook()->GetThumbSize().cx, 50);
  COV_Fader plain;  // not a gadget fader: ignored
  plain.SetThumbSizePercent(50.0f);
  // -1 is what a fader reports when no percentage has been taken over.
  EXPECT_FLOAT_EQ(plain.GetThumbSizePercent(), -1.0f);
}

// The properties reach the look's virtual get/set pairs (an override is
// seen through them); the track ends and the mark position leave a prepared
// look prepared, every other setter makes it stale.
class CountingFaderLook : public COV_FaderGUIBase {
 public:
  // The added 1000 proves that the property goes through the virtual getter: 12 is set and 1012
  // must come back.
  int GetMinThumbSize() const override { return COV_FaderGUIBase::GetMinThumbSize() + 1000; }
  void SetColor(int index, RGBAColor<short> c) override {
    ++colourSets;
    COV_FaderGUIBase::SetColor(index, c);
  }
  // The TickColor case expects exactly 1, so a further case that sets a colour before it would
  // upset this count.
  int colourSets = 0;
};

TEST(SkinFaderLook, PropertiesReachTheVirtualPairsAndStaleSettersClearThePreparedBit) {
  CountingFaderLook look;
  // Sets the prepared bit directly in the record, so no window or real layout is needed to see
  // whether a setter clears it.
  auto prepare = [&] { look.GetData()->flags |= 1u; };
  const RGBAColor<short> colour(1, 2, 3, 255);
  auto bitmap = std::make_shared<COV_DIB>();
  auto options = std::make_shared<tagsOVGUIGenericOptions>();
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<bool()> stored;
    // True when the setter must clear the prepared bit, false when it must leave it set.
    bool stale;
  } cases[] = {
      {"ThumbPosition", [&] { look.ThumbPosition.Set(17); }, [&] { return look.GetThumbPosition() == 17; }, true},
      {"TrackEnd", [&] { look.TrackEnd.Set(90); }, [&] { return look.GetTrackEnd() == 90; }, false},
      {"TrackStart", [&] { look.TrackStart.Set(4); }, [&] { return look.GetTrackStart() == 4; }, false},
      {"MarkPosition", [&] { look.MarkPosition.Set(33); }, [&] { return look.GetMarkPosition() == 33; }, false},
      {"ThumbSize", [&] { look.ThumbSize.Set(COVSize<int>(7, 9)); },
       [&] { return look.GetThumbSize() == COVSize<int>(7, 9); }, true},
      {"MinThumbSize", [&] { look.MinThumbSize.Set(12); }, [&] { return look.MinThumbSize.Get() == 1012; }, true},
      {"ThumbRect", [&] { look.ThumbRect.Set(COVRect<int>(1, 2, 3, 4)); },
       [&] { return look.GetThumbRect().right == 3 && look.GetThumbRect().bottom == 4; }, true},
      {"ThumbMargins", [&] { look.ThumbMargins.Set(COVRect<int>(5, 0, 6, 0)); },
       [&] { return look.GetThumbMargins().left == 5 && look.GetThumbMargins().right == 6; }, true},
      {"ThumbSizePercent", [&] { look.ThumbSizePercent.Set(25.0f); },
       [&] { return look.GetThumbSizePercent() == 25.0f; }, true},
      {"ThumbStyle", [&] { look.ThumbStyle.Set(std::make_shared<tagsOVFThumbStyle>()); },
       [&] { return look.GetThumbStyle() != nullptr; }, true},
      {"TickColor", [&] { look.TickColor.Set(colour); },
       [&] { return look.GetColor(OVF_COLOR_TICK) == colour && look.colourSets == 1; }, true},
      {"ThumbDisabledBitmap", [&] { look.ThumbDisabledBitmap.Set(bitmap); },
       [&] { return look.GetBitmap(OVF_DIB_THUMBDISABLED) == bitmap; }, true},
      {"IndicatorOptions", [&] { look.IndicatorOptions.Set(options); },
       [&] { return look.GetOptions(2) == options; }, true},
  };
  // The bit is set again for each case because a stale setter has just cleared it; otherwise the
  // next case would pass or fail on its predecessor's result. The look itself is shared, so stored
  // values pile up across the cases.
  for (const Case& c : cases) {
    prepare();
    c.set();
    EXPECT_TRUE(c.stored()) << c.what;
    EXPECT_EQ(look.IsPrepared(), !c.stale) << c.what;
  }
  // The property reads what the look's own code wrote.
  look.SetColor(OVF_COLOR_BAR, colour);
  EXPECT_EQ(look.BarColor.Get(), colour);
  EXPECT_EQ(look.GetBitmap(OVF_DIB_BACKGROUND), look.BackgroundBitmap.Get());
  // Without a record: neutral values, setters do nothing.
  look.DropRecordForTesting();
  // The set must vanish without a crash, and the reads below fall back to fixed values: 0, null,
  // and 255 for alpha, not 0.
  look.ThumbPosition.Set(5);
  EXPECT_EQ(look.ThumbPosition.Get(), 0);
  EXPECT_EQ(look.ThumbStyle.Get(), nullptr);
  EXPECT_EQ(look.Alpha.Get(), 255);
  EXPECT_EQ(look.TextAngle.Get(), 0);
}

// Generic graphics compose a fader-sized picture from the placement: the
// caps stay, the line after the first cap is stretched, a vertical fader's
// mark piece sits at the mark value. Stripes of colour tell the pieces.
TEST(SkinFaderLook, GenericGraphicsComposeAFaderSizedPicture) {
  const COLORREF red = RGB(200, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 200), yellow = RGB(200, 200, 0),
                 white = RGB(250, 250, 250), cyan = RGB(0, 200, 200);
  struct Probe {
    int at;  // x for horizontal faders, y for vertical ones
    COLORREF colour;
  };
  struct Case {
    const char* what;
    unsigned flags;
    int kind;
    // Left, top, right and bottom hold the cap sizes. For OVF_GENERIC_VDEFAULT only top and bottom
    // do: left 10 and right 6 match the first row and the height of the mark piece, rows 10 to 15.
    RECT borders;
    SIZE fader;
    std::function<COLORREF(int)> stripe;  // the source's colour along the fader
    SIZE expected;
    // Chosen on both sides of each seam. In the horizontal case the 5-pixel caps leave 5..94 for
    // the stretched line, so 94 must be green and 95 yellow. Blue, the unused inside of the
    // source, is expected nowhere.
    std::vector<Probe> probes;
  } cases[] = {
      {"horizontal", OVF_HORIZONTAL | OVF_GENERIC_GRAPHICS, OVF_GENERIC_HORIZONTAL, RECT{5, 0, 5, 0}, SIZE{100, 10},
       [&](int i) { return i < 5 ? red : i == 5 ? green : i < 25 ? blue : yellow; }, SIZE{100, 10},
       {{2, red}, {5, green}, {50, green}, {94, green}, {95, yellow}, {99, yellow}}},
      {"vertical", OVF_GENERIC_GRAPHICS, OVF_GENERIC_VERTICAL, RECT{0, 4, 0, 4}, SIZE{10, 80},
       [&](int i) { return i < 4 ? red : i == 4 ? green : i < 26 ? blue : yellow; }, SIZE{10, 80},
       {{1, red}, {4, green}, {40, green}, {75, green}, {76, yellow}, {79, yellow}}},
      // Mark piece rows 10..15 of the source; mark 50 of 0..100 on 100 rows:
      // upper fill 45 rows from y 2, the piece at 47, lower fill to 97.
      {"vertical with the mark", OVF_GENERIC_GRAPHICS, OVF_GENERIC_VDEFAULT, RECT{10, 2, 6, 2}, SIZE{10, 100},
       [&](int i) {
         // Row 27, the last one above the bottom cap, has a colour of its own to show that the
         // lower fill repeats it, while the upper fill repeats row 2 just below the top cap.
         return i < 2 ? red : i == 2 ? green : (i >= 10 && i < 16) ? white : i == 27 ? cyan : i >= 28 ? yellow : blue;
       },
       SIZE{10, 100}, {{1, red}, {2, green}, {46, green}, {47, white}, {52, white}, {53, cyan}, {97, cyan}, {98, yellow}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Windowed w(c.fader.cx, c.fader.cy, c.flags);
    // The mark of 50 matters for the case with the mark piece: 6 rows centred on row 50 of 100
    // start at 47.
    w.f.SetRangeAndMark(0, 100, 50);
    const bool h = (c.flags & OVF_HORIZONTAL) != 0;
    COV_DIB source;
    // The source is 30 pixels along the fader and 10 across. One stripe function serves both axes,
    // because it is handed x or y depending on the direction.
    skintest::Make24(source, h ? 30 : 10, h ? 10 : 30, [&](int x, int y) { return c.stripe(h ? x : y); });
    COV_FaderGUIBase* look = w.f.GetLook();
    auto options = std::make_shared<tagsOVGUIGenericOptions>();
    options->type = static_cast<SHORT>(c.kind);
    options->borders = c.borders;
    // Must come before SetFaderBitmap, which picks the kind of composition and the caps from these
    // options as it stores the picture.
    look->BackgroundOptions.Set(options);
    const RECT all{0, 0, source.GetWidth(), source.GetHeight()};
    // The placement covers the whole source here, so stripe numbers and source pixels agree.
    ASSERT_TRUE(look->SetFaderBitmap(OVF_DIB_BACKGROUND, &source, &all, &w.f));
    const COV_DIBPtr made = look->GetBitmap(OVF_DIB_BACKGROUND);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWidth(), c.expected.cx);
    EXPECT_EQ(made->GetHeight(), c.expected.cy);
    for (const Probe& p : c.probes)
      EXPECT_EQ(made->GetPixel(h ? POINT{p.at, 5} : POINT{5, p.at}), p.colour) << p.at;
    // The mark bitmap is never composed, and the thumbs only on a gadget fader.
    ASSERT_TRUE(look->SetFaderBitmap(OVF_DIB_MARK, &source, &all, &w.f));
    EXPECT_EQ(look->GetBitmap(OVF_DIB_MARK)->GetWidth(), source.GetWidth());
    EXPECT_EQ(look->GetBitmap(OVF_DIB_MARK)->GetHeight(), source.GetHeight());
    // These faders lack OVF_GADGETFADER, so the thumb keeps its source size. The same call below,
    // with that flag set, gives a picture 100 wide.
    ASSERT_TRUE(look->SetFaderBitmap(OVF_DIB_THUMB, &source, &all, &w.f));
    EXPECT_EQ(look->GetBitmap(OVF_DIB_THUMB)->GetWidth(), source.GetWidth());
  }
  // Options without a kind of composition copy the placement as it is.
  Windowed w(100, 10, OVF_HORIZONTAL | OVF_GENERIC_GRAPHICS | OVF_GADGETFADER);
  COV_DIB source;
  skintest::Make24(source, 30, 10, [&](int, int) { return blue; });
  COV_FaderGUIBase* look = w.f.GetLook();
  const RECT all{0, 0, 30, 10};
  ASSERT_TRUE(look->SetFaderBitmap(OVF_DIB_THUMB, &source, &all, &w.f));  // background options: horizontal
  EXPECT_EQ(look->GetBitmap(OVF_DIB_THUMB)->GetWidth(), 100);
  // Keeping this pointer holds the old bitmap alive, so the comparison further down cannot be
  // fooled by a new bitmap at the same address.
  const COV_DIBPtr before = look->GetBitmap(OVF_DIB_THUMB);
  auto unknown = std::make_shared<tagsOVGUIGenericOptions>();
  // With this kind the placement is copied unscaled: the thumb goes from 100 pixels wide back to
  // the source's 30.
  unknown->type = OVF_GENERIC_NONE;
  look->BackgroundOptions.Set(unknown);
  EXPECT_TRUE(look->SetFaderBitmap(OVF_DIB_THUMB, &source, &all, &w.f));
  EXPECT_NE(look->GetBitmap(OVF_DIB_THUMB), before);
  EXPECT_EQ(look->GetBitmap(OVF_DIB_THUMB)->GetWidth(), 30);
  // A step that fails (a vertical fader's row beyond its source) keeps the old picture.
  Windowed v(10, 80, OVF_GENERIC_GRAPHICS | OVF_GADGETFADER);
  auto vertical = std::make_shared<tagsOVGUIGenericOptions>();
  vertical->type = OVF_GENERIC_VERTICAL;
  vertical->borders = RECT{0, 4, 0, 4};
  COV_FaderGUIBase* vlook = v.f.GetLook();
  vlook->BackgroundOptions.Set(vertical);
  COV_DIB tall;
  skintest::Make24(tall, 10, 30, [&](int, int) { return green; });
  const RECT tallAll{0, 0, 10, 30};
  ASSERT_TRUE(vlook->SetFaderBitmap(OVF_DIB_BACKGROUND, &tall, &tallAll, &v.f));
  const COV_DIBPtr kept = vlook->GetBitmap(OVF_DIB_BACKGROUND);
  ASSERT_NE(kept, nullptr);
  // Changes the very object the look already holds, so no second Set is needed. The source has
  // rows 0 to 29; a top cap of 30 would make row 30 the one to stretch.
  vertical->borders = RECT{0, 30, 0, 0};  // no row left below the top cap
  const RECT upper{0, 0, 10, 30};
  // The call still returns true although nothing new was composed, so a caller cannot tell from
  // the result that the old picture stayed.
  EXPECT_TRUE(vlook->SetFaderBitmap(OVF_DIB_BACKGROUND, &tall, &upper, &v.f));
  EXPECT_EQ(vlook->GetBitmap(OVF_DIB_BACKGROUND), kept);
}

// Pixel 5 is value 0 and pixel 105 is value 100. Going to 205 overshoots by 100 pixels; back at
// 155 the cursor is still 50 beyond the end, so the value holds. At 100 it is 5 pixels inside the
// end, which gives 95.
TEST_F(SkinFader, DraggingReportsTrackCodesAndOvershootMustComeBack) {
  Make(OVF_HORIZONTAL);
  Down(5, 10);  // on the thumb at the minimum
  ASSERT_TRUE(fader.IsDragging());
  const auto down = parent.Of(OVF_MSG_MOUSEBUTTON);
  ASSERT_EQ(down.size(), 1u);
  // The button code travels in wParam, 1 for left down and 3 for left up, and the control id in
  // lParam. The listener gets the same codes.
  EXPECT_EQ(down[0].wParam, 1u);
  EXPECT_EQ(down[0].lParam, kId);
  struct Step {
    int x;
    int value;
    // The low word of the scroll message, in the standard numbering: 4 is SB_THUMBPOSITION, 5
    // SB_THUMBTRACK, 6 SB_TOP and 7 SB_BOTTOM.
    int code;
  } steps[] = {
      {35, 30, 5},    // thumb track
      {205, 100, 7},  // past the maximum: bottom
      {155, 100, 7},  // 50 back: still past the end
      {100, 95, 5},   // moved again once the overshoot is used up
      {-60, 0, 6},    // past the minimum: top
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    // Cleared before each move, so exactly one message per move can be asked for. That includes
    // the move to 155, which leaves the value at 100.
    parent.messages.clear();
    MoveTo(s.x, 10);
    EXPECT_EQ(fader.GetValue(), s.value);
    const auto scrolls = Scrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(LOWORD(scrolls[0].wParam), s.code);
    EXPECT_EQ(HIWORD(scrolls[0].wParam), s.value);
    EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), fader.m_hWnd);
  }
  parent.messages.clear();
  Up(-60, 10);
  EXPECT_FALSE(fader.IsDragging());
  const auto scrolls = Scrolls();
  ASSERT_EQ(scrolls.size(), 1u);
  // Letting go reports the final position with SB_THUMBPOSITION, which is how a parent can tell
  // the end of a drag from its steps.
  EXPECT_EQ(LOWORD(scrolls[0].wParam), 4);
  ASSERT_FALSE(rec.released.empty());
  EXPECT_EQ(rec.released.back(), 0);
  EXPECT_EQ(rec.buttons, (std::vector<int>{1, 3}));
  const auto up = parent.Of(OVF_MSG_MOUSEBUTTON);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].wParam, 3u);
  EXPECT_EQ(up[0].lParam, kId);
}

// The thumb starts at y 105 with value 0, and going up 30 pixels gives 30. With Shift held, the
// next 10 pixels count as one, so 75 to 65 moves the value from 30 to 31 and not to 40.
TEST_F(SkinFader, VerticalDragHasTheMaximumAtTheTopAndShiftSlowsIt) {
  Make(OVF_SHIFTACCURACY);
  Down(10, 105);  // value 0 sits at the bottom end
  ASSERT_TRUE(fader.IsDragging());
  struct Step {
    int y;
    bool shift;
    int value;
    int code;
  } steps[] = {
      {75, false, 30, 5},
      {65, true, 31, 5},  // 10 pixels with Shift: one pixel
      {-100, false, 100, 7},  // the maximum reports bottom on either axis
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.y);
    parent.messages.clear();
    POINT p = Screen(10, s.y);
    if (s.shift) hl::Key(VK_SHIFT, true);
    hl::MouseMove(p.x, p.y);
    // The move has to be handled while Shift is still down; releasing the key before pumping could
    // let it count as a normal move.
    PumpAll();
    if (s.shift) hl::Key(VK_SHIFT, false);
    PumpAll();
    EXPECT_EQ(fader.GetValue(), s.value);
    const auto scrolls = Scrolls();
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(LOWORD(scrolls[0].wParam), s.code);
  }
  Up(10, -100);
}

// At value 50 the thumb covers 50..60, so 90 lies to its right and 20 to its left. A page is 10
// units, and Shift shortens it to 1.
TEST_F(SkinFader, PageClicksStepByThePageSizeOrOneWithShift) {
  Make(OVF_HORIZONTAL, 50);
  struct Case {
    const char* what;
    int x;
    bool shift;
    bool allow;
    int value;
    int pagedStep;
  } cases[] = {
      {"right of the thumb", 90, false, true, 60, 10},
      {"left of the thumb", 20, false, true, 40, -10},
      {"with shift", 90, true, true, 51, 1},
      {"refused by a listener", 90, false, false, 50, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fader.SetValue(50, false, true);
    // The value was just reset, and the click must be judged against the thumb at 50, not where
    // the previous case left it.
    Layout();
    rec.paged.clear();
    rec.allowPage = c.allow;
    // Held across both press and release, so the step size does not depend on which of them reads
    // the key.
    if (c.shift) hl::Key(VK_SHIFT, true);
    Down(c.x, 10);
    Up(c.x, 10);
    if (c.shift) hl::Key(VK_SHIFT, false);
    PumpAll();
    EXPECT_FALSE(fader.IsDragging());
    EXPECT_EQ(fader.GetValue(), c.value);
    EXPECT_EQ(rec.paged, (std::vector<int>{c.pagedStep}));
  }
}

// The first double click stores 20 and jumps to the mark at 50; the second finds the fader at the
// mark and goes back to the stored 20. With the flag set, a third one changes nothing.
TEST_F(SkinFader, DoubleClickTogglesBetweenMarkAndSavedValue) {
  Make(OVF_HORIZONTAL, 20, 50);
  auto dbl = [&] {
    // The thumb moves with every toggle, so its rectangle is computed afresh and the click aimed
    // at its centre: x 25 for value 20, x 55 for value 50.
    Layout();
    const RECT t = fader.GetLook()->GetThumbRect();
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM((t.left + t.right) / 2, 10));
    PumpAll();
  };
  dbl();
  EXPECT_EQ(fader.GetValue(), 50);
  dbl();
  EXPECT_EQ(fader.GetValue(), 20);
  // Adds the flag to the present ones; passing it alone would also drop OVF_HORIZONTAL.
  fader.SetFlags(fader.GetFlags() | OVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK, 0);
  dbl();
  EXPECT_EQ(fader.GetValue(), 20);
}

// The wheel delta is read as a signed 16-bit number: 0xFF88 is -120 and steps down. A delta of 0
// leaves the value alone, yet the message is answered with 1 like the others.
TEST_F(SkinFader, WheelStepsByTenOrOneWithShift) {
  Make(OVF_HORIZONTAL, 50);
  struct Case {
    WPARAM wParam;
    bool shift;
    int value;
  } cases[] = {{120, false, 60}, {0xFF88, false, 40}, {0, false, 50}, {120, true, 51}, {0xFF88, true, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    fader.SetValue(50, false, true);
    if (c.shift) hl::Key(VK_SHIFT, true);
    EXPECT_EQ(fader.SendMessage(OVF_MSG_WHEEL, c.wParam, 0), 1);
    if (c.shift) hl::Key(VK_SHIFT, false);
    EXPECT_EQ(fader.GetValue(), c.value);
  }
}

// Up and right add one, down and left take one away, even on this vertical fader. Bit 30 of lParam
// says the key was already down; with OVF_INPUT_NOTIFICATION such a repeat neither moves the value
// nor reaches the listener.
TEST_F(SkinFader, ArrowKeysStepAndRepeatsAreSwallowedWithInputNotification) {
  Make(OVF_INPUT_NOTIFICATION, 50);
  struct Case {
    UINT key;
    LPARAM lParam;
    int value;
  } cases[] = {{VK_UP, 1, 51}, {VK_RIGHT, 1, 51}, {VK_DOWN, 1, 49}, {VK_LEFT, 1, 49},
               {VK_UP, 1 | (1 << 30), 50}};  // auto-repeat
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fader.SetValue(50, false, true);
    rec.keys.clear();
    fader.SendMessage(WM_KEYDOWN, c.key, c.lParam);
    EXPECT_EQ(fader.GetValue(), c.value);
    EXPECT_EQ(rec.keys.size(), (c.lParam & (1 << 30)) ? 0u : 1u);
  }
  // Asks the dialog manager to pass the arrow keys on instead of using them to move the focus.
  EXPECT_EQ(fader.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS));
}

// Without OVF_ACCEPT_TBMESSAGES the answer is 0 and the value stays at 30. With it, the cases run
// as one conversation: each get reads what an earlier set left behind, so their order must not
// change.
TEST_F(SkinFader, TrackBarMessagesAreAnsweredOnlyWhenAccepted) {
  Make(OVF_HORIZONTAL, 30);
  EXPECT_EQ(fader.SendMessage(0x405 /*TBM_SETPOS*/, 0, 70), 0);
  EXPECT_EQ(fader.GetValue(), 30);
  fader.SetFlags(fader.GetFlags() | OVF_ACCEPT_TBMESSAGES, 0);
  struct Case {
    UINT message;
    WPARAM w;
    LPARAM l;
    LRESULT answer;
  } cases[] = {
      {0x406 /*TBM_SETRANGE*/, 0, MAKELPARAM(static_cast<WORD>(-20), 80), 1},
      {0x401 /*TBM_GETRANGEMIN*/, 0, 0, -20},
      {0x402 /*TBM_GETRANGEMAX*/, 0, 0, 80},
      {0x405 /*TBM_SETPOS*/, 0, 70, 1},
      {0x400 /*TBM_GETPOS*/, 0, 0, 70},
      {0x405 /*TBM_SETPOS beyond*/, 0, 500, 1},
      {0x400 /*TBM_GETPOS*/, 0, 0, 80},
      {0x415 /*TBM_SETPAGESIZE*/, 0, 5, 1},
      {0x416 /*TBM_GETPAGESIZE*/, 0, 0, 5},
  };
  // Position 500 lies beyond the new maximum, is still answered with 1, and reads back as 80.
  for (const Case& c : cases) EXPECT_EQ(fader.SendMessage(c.message, c.w, c.l), c.answer) << c.message;
}

// A scroll message has 16 bits for the value: 70000 arrives as 70000 - 65536 = 4464. The listener
// receives the full number, so large ranges have to be followed there.
TEST_F(SkinFader, ScrollMessagesCutTheValueToSixteenBits) {
  Make(OVF_HORIZONTAL);
  ASSERT_TRUE(fader.SetRange(0, 100000));
  fader.SetValue(70000, true, false);
  const auto scrolls = Scrolls();
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), 4);
  EXPECT_EQ(HIWORD(scrolls[0].wParam), 70000 & 0xFFFF);
  EXPECT_EQ(rec.changed.back(), 70000);
  // Setting the same value again sends nothing.
  parent.messages.clear();
  fader.SetValue(70000, true, false);
  EXPECT_TRUE(Scrolls().empty());
  // SetRange refuses an empty range, and SetMarkValue a mark outside the present 0..100000. Both
  // report it by returning false.
  EXPECT_FALSE(fader.SetRange(5, 5));
  EXPECT_FALSE(fader.SetMarkValue(200000));
}

// With minimum 60 and maximum 40, no value satisfies both limits; 50 ends up at 60, so the lower
// limit has the last word.
TEST_F(SkinFader, MinimumAboveMaximumWinsAndUnforcedSetsWaitForTheDrag) {
  Make(OVF_HORIZONTAL, 10);
  fader.PutMinimum(60);
  fader.PutMaximum(40);
  fader.SetValue(50, false, false);
  EXPECT_EQ(fader.GetValue(), 60);
  fader.PutMinimum(0);
  fader.PutMaximum(100);
  fader.SetValue(10, false, true);
  Layout();
  Down(15, 10);
  ASSERT_TRUE(fader.IsDragging());
  // The last argument forces the value. Without it a set during a drag is ignored and 10 stays;
  // with it the value becomes 80 under the user's hand.
  fader.SetValue(80, true, false);
  EXPECT_EQ(fader.GetValue(), 10);
  fader.SetValue(80, true, true);
  EXPECT_EQ(fader.GetValue(), 80);
  Up(15, 10);
}

// The value trails the cursor. Each step covers a tenth of what is left, in whole units: from 0
// towards 100 it goes 10, 19, 27, 34 and so on.
TEST_F(SkinFader, InertFaderFollowsByATenthAndLandsOnTheTarget) {
  Make(OVF_HORIZONTAL | OVF_INERT_FADER);
  Down(5, 10);
  MoveTo(105, 10);  // target 100; one step at once
  EXPECT_EQ(fader.GetInertTarget(), 100);
  EXPECT_EQ(fader.GetValue(), 10);
  Up(105, 10);
  // The fader keeps going after the button is released, so the test pumps messages until it
  // arrives.
  ASSERT_TRUE(PumpUntil([&] { return fader.GetValue() == 100; }));
  // Every inert step moved a tenth of the remaining distance (or landed).
  std::vector<int> values;
  for (const Msg& m : Scrolls())
    if (LOWORD(m.wParam) == 4) values.push_back(HIWORD(m.wParam));
  // The first step to 10 was already taken during the move above.
  int previous = 10;
  for (int v : values) {
    // A repeated value is not a step and has no distance to check.
    if (v == previous) continue;
    // Whole-number division gives 0 once fewer than 10 units remain. From 91 the tenth is 0, and
    // the fader must jump straight to 100 or it would stand still there.
    const int step = (100 - previous) / 10;
    EXPECT_EQ(v, step == 0 ? 100 : previous + step);
    previous = v;
  }
  EXPECT_EQ(previous, 100);
}

// Two points fix the curve: a stretch of 3 pixels gives speed 1, and a stretch over the full width
// gives fullStretchSpeed. The sign follows the direction of the pull. At a width of 3 the two
// points fall together.
TEST(SkinFaderRubberBand, SpeedGrowsExponentiallyWithTheStretch) {
  AltFaderState s;
  s.width = 100;
  s.unitsPerPixel = 1.0;
  s.fullStretchSpeed = 100.0;
  EXPECT_NEAR(s.SpeedFor(3), 1.0, 1e-9);
  EXPECT_NEAR(s.SpeedFor(-3), -1.0, 1e-9);
  EXPECT_NEAR(s.SpeedFor(100), 100.0, 1e-6);
  EXPECT_GT(s.SpeedFor(50), s.SpeedFor(20));
  s.width = 3;  // no room: no speed instead of a division by zero
  EXPECT_EQ(s.SpeedFor(10), 0.0);
}

// --- pixels ---------------------------------------------------------------------------------

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }

// Adds pixel reading to the fixture. The derived tests create the fader themselves, since size,
// flags and bitmaps are what they vary.
class SkinFaderPixels : public SkinFader {
 protected:
  uint32_t At(int x, int y) {
    // Makes the look prepare itself again during Render, so the picture follows a value or thumb
    // size set just before, with no call to Layout.
    fader.GetLook()->MarkStale();
    fader.Render(0);
    const uint32_t* bits = fader.GetControlRC().GetBits();
    // The pixels lie row by row from the top, and the mask removes the alpha byte. The value for a
    // missing surface has its top byte set, so it cannot equal any 24-bit colour and the
    // comparison fails.
    return bits ? bits[y * fader.GetSize().cx + x] & 0xFFFFFF : 0xDEADBEEF;
  }
};

// A small control uses its whole width as the track, so value 30 draws its line at x 30. The bar
// to its left is blue off the mark and takes the line's grey at the mark, and at 0 the frame turns
// red because of OVF_HILITE_ZERO.
TEST_F(SkinFaderPixels, SmallFaderDrawsBarFrameAndThumbLine) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 100, 10), &parent, kId));
  fader.Init(kId, 100, 50, 30, &parent, OVF_HORIZONTAL | OVF_SMALLCONTROL | OVF_HILITE_ZERO, 0, true);
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  struct Case {
    const char* what;
    int value;
    std::vector<Probe> probes;
  } cases[] = {
      {"off the mark", 30,
       {{10, 5, Rgb(13, 13, 128)}, {30, 5, Rgb(50, 50, 50)}, {60, 5, Rgb(190, 190, 190)}, {60, 0, Rgb(50, 50, 50)},
        {0, 5, Rgb(50, 50, 50)}, {99, 5, Rgb(50, 50, 50)}}},
      {"at the mark", 50, {{10, 5, Rgb(50, 50, 50)}, {30, 5, Rgb(50, 50, 50)}, {51, 5, Rgb(190, 190, 190)}}},
      {"at zero the frame is highlighted", 0, {{60, 0, Rgb(240, 13, 13)}, {60, 5, Rgb(190, 190, 190)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fader.SetValue(c.value, false, true);
    for (const Probe& p : c.probes) EXPECT_EQ(At(p.x, p.y), p.rgb) << p.x << "," << p.y;
  }
}

// The thumb centre runs from 5 to 105, so the probes at 3, 55 and 104 lie within the thumb at
// minimum, mark and maximum. The strip holds one cell per state, and the colour seen tells which
// cell was drawn.
TEST_F(SkinFaderPixels, BitmapFaderDrawsTrackAndTheThumbOfItsState) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 110, 20), &parent, kId));
  fader.Init(kId, 100, 50, 0, &parent, OVF_HORIZONTAL, 0, true);
  COV_DIB track, thumbs;
  skintest::Make24(track, 110, 20, [](int, int) { return RGB(0, 0, 200); });
  // Three cells of 10 x 20: normal red, at the mark green, third blue-white.
  skintest::Make24(thumbs, 30, 20, [](int x, int) {
    return x < 10 ? RGB(255, 0, 0) : x < 20 ? RGB(0, 255, 0) : RGB(200, 200, 255);
  });
  const RECT whole{0, 0, 110, 20};
  ASSERT_TRUE(fader.InitWithBitmaps(kId, 100, 50, 0, &parent, &track, &thumbs, OVF_HORIZONTAL, &whole, 10, 20, 0,
                                    true));
  EXPECT_EQ(fader.GetLook()->GetThumbSize(), COVSize<int>(10, 20));
  struct Case {
    const char* what;
    int value;
    bool hidden;
    int x;
    uint32_t rgb;
  } cases[] = {
      {"thumb at the minimum", 0, false, 3, Rgb(255, 0, 0)},
      {"track beside it", 0, false, 30, Rgb(0, 0, 200)},
      {"thumb at the mark", 50, false, 55, Rgb(0, 255, 0)},
      {"thumb at the maximum", 100, false, 104, Rgb(255, 0, 0)},
      {"hidden thumb", 100, true, 104, Rgb(0, 0, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every case, also to false, so that hiding does not carry over.
    fader.HideThumb(c.hidden);
    fader.SetValue(c.value, false, true);
    EXPECT_EQ(At(c.x, 10), c.rgb);
  }
}

}  // namespace

// --- the default skin's template ------------------------------------------------------------

namespace {

// Loads the real template file of the default skin, so the test covers the path from a template
// record to pixels.
class SkinFaderDefaultSkin : public SkinFaderPixels {
 protected:
  void SetUp() override {
    SkinFaderPixels::SetUp();
    // The string table must be installed before the template is read and stays installed until
    // TearDown has let go of the file.
    COVStringAndIntTable::SetInstance(&table);
    GetTemplateFileCache(&file, TemplateFolder().c_str(), L"Fader.ini", true, {});
  }
  void TearDown() override {
    // Undoes SetUp in reverse. The reference held here goes first, so that the file counts as
    // unused in the next call. The global pointer to the table is cleared last, before the member
    // it points to is destroyed.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
    SkinFaderPixels::TearDown();
  }
  // The colour of a cell's middle pixel in the template's thumb strip.
  static uint32_t CellMiddle(const COVFaderTemplate* r, const RECT& cell) {
    const COLORREF c = r->thumb->GetPixel(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    // A COLORREF keeps red in its lowest byte, while At returns red in the highest of three.
    // Repacking makes the two comparable.
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  }
  COVStringAndIntTable table;
  COVTemplateFilePtr file;
};

TEST_F(SkinFaderDefaultSkin, TemplateThumbCellsShowNormalMarkAndDisabledStates) {
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVFaderTemplate>(L"DefaultFader");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->thumb, nullptr);
  ASSERT_TRUE(fader.ApplyOptions(&parent, kId, r, RECT{0, 0, 120, 20}, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 100, 50, 0));
  EXPECT_EQ(fader.GetLook()->GetThumbSize(), COVSize<int>(12, 20));
  const uint32_t normal = CellMiddle(r, r->thumbPlacement);
  const uint32_t atMark = CellMiddle(r, r->thumbDefaultPlacement);
  const uint32_t disabled = CellMiddle(r, r->thumbDisabledPlacement);
  // If the cells looked alike, the pixel checks below would pass whichever cell was drawn.
  ASSERT_NE(normal, atMark);
  ASSERT_NE(normal, disabled);
  struct Case {
    const char* what;
    int value;
    bool disable;
    uint32_t middle;
  } cases[] = {{"normal", 0, false, normal}, {"at the mark", 50, false, atMark}, {"disabled", 0, true, disabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fader.EnableWindow(c.disable ? FALSE : TRUE);
    PumpAll();
    fader.SetValue(c.value, false, true);
    // EnableWindow or a new value may have left the track out of date, and ValueToPosition relies
    // on it. With a 12-pixel thumb on 120 pixels the track is 6..114, and value 50 sits at 60.
    fader.GetLook()->ComputeTrack(&fader);
    const int centre = fader.GetLook()->ValueToPosition(c.value, &fader);
    EXPECT_EQ(At(centre, 10), c.middle);
  }
  fader.EnableWindow(TRUE);
  fader.SetValue(30, false, true);
  fader.UpdateWindow();
  // Checks that the picture could be written, not what it shows; it is there to be looked at.
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("fader-default-skin.png")));
  // The designer makes faders by class name once registered.
  RegisterFaderAndMeterControls();
  CWnd* made = CreateDesignerControl(L"COV_Fader");
  EXPECT_NE(dynamic_cast<COV_Fader*>(made), nullptr);
  // The control returned by the factory belongs to the caller.
  delete made;
  // Written in lower case on purpose of the check: the class name is found without regard to case.
  made = CreateDesignerControl(L"cov_peakmeterctrl");
  EXPECT_NE(dynamic_cast<COV_PeakMeterCtrl*>(made), nullptr);
  delete made;
  // The registry outlives this test, so both entries are taken out again.
  UnregisterControlFactory(L"COV_Fader");
  UnregisterControlFactory(L"COV_PeakMeterCtrl");
}

}  // namespace

// --- rubber band ----------------------------------------------------------------------------

namespace {

// The grab point is 100 + 2 = 102. With the cursor at 60 the pulled edge is at 60 - 2 = 58, and a
// layered window reaches back over the thumb's left strip to 105. At 160 the far side is 160 - 2 +
// 30 = 188. A plain window covers just the cursor's end, up to 60 + 5 = 65. On the grab point
// there is no spring, and the rectangle is empty.
TEST(SkinFaderRubberBand, SpringWindowSitsBetweenGrabPointAndThumb) {
  const RECT thumb{100, 50, 130, 70};  // grab offset 2, strips 5 wide
  struct Case {
    const char* what;
    int u;
    bool layered;
    RECT expected;
    bool onLeft;
  } cases[] = {
      {"layered, cursor left", 60, true, {58, 50, 105, 70}, true},
      {"layered, cursor right", 160, true, {125, 50, 188, 70}, false},
      {"plain, cursor left", 60, false, {58, 50, 65, 70}, true},
      {"plain, cursor right", 160, false, {155, 50, 188, 70}, false},
      {"on the grab point", 102, true, {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool onLeft = false;
    const RECT r = COV_Fader::SpringWindowRect(thumb, 2, c.u, 5, 5, c.layered, &onLeft);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(onLeft, c.onLeft);
  }
}

// Stands in for a listener that takes over drawing the spring: the return value tells the fader
// whether to skip its own bars and zigzag, and area keeps the rectangle it was offered.
class SpringDrawer : public COV_FaderListener {
 public:
  bool take = false;
  RECT area{};
  bool OnFaderDrawSpring(COV_Sender&, CDC*, const RECT& r) override {
    area = r;
    return take;
  }
};

// Pulling an edge of the thumb sets a speed, not a value: a timer then moves the value for as long
// as the button is held. The stretch is measured from the grab point: pressed 2 pixels inside the
// right edge and moved 40 beyond it, it is 42.
TEST_F(SkinFader, RubberBandRunsTheValueWhileTheThumbEdgeIsPulled) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 210, 30), &parent, kId));
  fader.Init(kId, 200, 0, 50, &parent, OVF_HORIZONTAL | OVF_ALT_FADER | OVF_SEND_MESSAGES, 0, true);
  COV_DIB thumb;
  skintest::Make24(thumb, 20, 20, [](int x, int) { return x < 5 ? RGB(255, 0, 0) : x >= 15 ? RGB(0, 0, 255) : RGB(0, 255, 0); });
  // Has to precede PrepareRubberBand, which cuts the 20-pixel thumb into strips of 5 at both ends
  // and a middle of 10.
  ASSERT_TRUE(fader.SetBitmap(2, &thumb, nullptr));
  ASSERT_TRUE(fader.PrepareRubberBand(nullptr, nullptr));
  AltFaderStatePtr alt = fader.GetAltFaderState();
  ASSERT_TRUE(alt);
  EXPECT_EQ(alt->width, 200);
  EXPECT_EQ(alt->left.GetWidth(), 5);
  EXPECT_EQ(alt->middle.GetWidth(), 10);
  // A range of 200 over a width of 200.
  EXPECT_DOUBLE_EQ(alt->unitsPerPixel, 1.0);
  Layout();
  const RECT t = fader.GetLook()->GetThumbRect();
  Down(t.right - 2, 10);  // in the right grab edge
  ASSERT_TRUE(alt->active);
  EXPECT_EQ(alt->grabX, t.right - 2 - t.left);
  MoveTo(t.right + 40, 10);
  EXPECT_EQ(alt->stretch, 42);
  EXPECT_GT(alt->speed, 1.0);
  EXPECT_EQ(fader.GetValue(), 50);  // the move itself does not change the value
  ASSERT_TRUE(PumpUntil([&] { return fader.GetValue() > 50; }));
  Up(t.right + 40, 10);
  EXPECT_FALSE(alt->active);
  EXPECT_EQ(alt->speed, 0.0);
  const int settled = fader.GetValue();
  // The condition cannot come true, so this simply pumps until its limit runs out and gives a
  // timer still running the chance to show itself.
  PumpUntil([] { return false; }, 120);
  EXPECT_EQ(fader.GetValue(), settled);  // the timer stopped with the button

  // The spring picture: magenta, two bars and the zigzag; a listener may draw it instead.
  skintest::Canvas canvas(60, 20, 0xFFFFFFFF);
  CDC* dc = CDC::FromHandle(canvas.dc());
  // Puts the thumb's strip at the right end. The spring then has 60 - 5 = 55 pixels, which is why
  // the right bar is at 53 and 58 stays background.
  alt->springOnLeft = false;
  fader.DrawSpring(dc, 60, 20, true);
  EXPECT_EQ(canvas.At(1, 10), RGB(0, 0, 0));    // left bar
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 0, 255));  // above it
  EXPECT_EQ(canvas.At(53, 10), RGB(0, 0, 0));   // right bar just before the right strip
  EXPECT_EQ(canvas.At(58, 10), RGB(255, 0, 255));
  SpringDrawer drawer;
  drawer.take = true;
  fader.COV_FaderListenerAccu::AddListener(&drawer, 0);
  // Wipes the first picture, so a bar left over from it cannot be mistaken for a new one.
  canvas.Fill(0xFFFFFFFF);
  fader.DrawSpring(dc, 60, 20, true);
  EXPECT_EQ(canvas.At(1, 10), RGB(255, 0, 255));  // the listener drew nothing
  EXPECT_TRUE(EqualRect(&drawer.area, std::array<RECT, 1>{RECT{0, 0, 55, 20}}.data()));
  // The drawer is local and goes away before the fader does, so it must be taken off the list
  // here.
  fader.COV_FaderListenerAccu::RemoveListener(&drawer);
}

}  // namespace

namespace {

// At value 20 the thumb centre is at 25, so a click at 90 pages up to 30. A position fader jumps
// to the click instead: 85 - 5 = 80. Blocking user input freezes the value, but the two button
// messages still go out.
TEST_F(SkinFader, FlagsChooseTheMessageAndTheClickBehaviour) {
  struct Case {
    const char* what;
    unsigned flags;
    int clickX;
    int value;
    UINT scroll;  // 0: none expected
    size_t buttonMessages;
  } cases[] = {
      {"page click, horizontal", OVF_HORIZONTAL, 90, 30, WM_HSCROLL, 2},
      {"always vertical scroll", OVF_HORIZONTAL | OVF_ALWAYS_VSCROLL, 90, 30, WM_VSCROLL, 2},
      {"no messages", OVF_HORIZONTAL | OVF_DISABLE_MESSAGES, 90, 30, 0, 0},
      {"position fader jumps", OVF_HORIZONTAL | OVF_POSITIONFADER, 85, 80, 0, 2},
      {"no user input", OVF_HORIZONTAL | OVF_DISABLE_USERINPUT, 90, 20, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new parent and fader for every case, so no flag or message survives into the next.
    RecordingParent p;
    ASSERT_TRUE(p.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, 200, 200, 300, 100, nullptr, nullptr));
    COV_Fader f;
    ASSERT_TRUE(f.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 110, 20), &p, kId));
    // One case has both OVF_SEND_MESSAGES and OVF_DISABLE_MESSAGES set; the disabling flag wins,
    // and not even button messages are sent.
    f.Init(kId, 100, 50, 20, &p, c.flags | OVF_SEND_MESSAGES, 0, true);
    f.SetThumbSize(10, 20);
    f.GetLook()->ComputeTrack(&f);
    f.GetLook()->SetThumbPosition(f.GetLook()->ValueToPosition(20, &f));
    f.GetLook()->ComputeThumbRect(RECT{0, 0, 110, 20}, &f);
    PumpAll();
    p.messages.clear();
    f.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.clickX, 10));
    f.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.clickX, 10));
    PumpAll();
    EXPECT_EQ(f.GetValue(), c.value);
    size_t scrolls = 0;
    for (const Msg& m : p.messages)
      if (m.message == WM_HSCROLL || m.message == WM_VSCROLL) {
        ++scrolls;
        EXPECT_EQ(m.message, c.scroll);
      }
    EXPECT_EQ(scrolls, c.scroll != 0 ? 1u : 0u);
    EXPECT_EQ(p.Of(OVF_MSG_MOUSEBUTTON).size(), c.buttonMessages);
  }
}

// This message is laid out differently from the left button's: the control id is in wParam and the
// current value in lParam. The click position does not appear.
TEST_F(SkinFader, RightButtonUpReportsToTheParentWithInputNotification) {
  Make(OVF_HORIZONTAL | OVF_INPUT_NOTIFICATION, 42);
  fader.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(80, 10));
  fader.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(80, 10));
  const auto up = parent.Of(OVF_MSG_RBUTTONUP);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].wParam, static_cast<WPARAM>(kId));
  EXPECT_EQ(up[0].lParam, 42);
}

// Both edges move in opposite directions, so the size changes by twice the distance. It is
// measured from where the drag began: 10 up gives 40 + 20 = 60, and 15 down from the start gives
// 40 - 30 = 10, which is raised to 25.
TEST_F(SkinFader, ZoomFaderEdgesResizeTheThumbAroundItsCentre) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 30, 210), &parent, kId));
  fader.Init(kId, 100, 0, 50, &parent, OVF_ZOOMFADER | OVF_SEND_MESSAGES, 0, true);
  fader.SetThumbSize(20, 40);
  Layout();
  const RECT t = fader.GetLook()->GetThumbRect();  // 80..120 on a 200-pixel track
  const int top = t.top;
  // Hovering 3 pixels inside the top edge selects the resize zone, and the press that follows at
  // the same point starts resizing.
  fader.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, top + 3));
  EXPECT_EQ(fader.GetResizeZone(), 2);
  fader.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, top + 3));
  ASSERT_TRUE(fader.IsDragging());
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, top + 3 - 10));  // top up 10, bottom down 10
  EXPECT_EQ(fader.GetLook()->GetThumbSize(), COVSize<int>(20, 60));
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, top + 3 + 15));  // would be 10: held at 25
  EXPECT_EQ(fader.GetLook()->GetThumbSize().cy, 25);
  fader.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, top + 18));
  EXPECT_FALSE(fader.IsDragging());
}

}  // namespace

namespace {

TEST_F(SkinFaderPixels, GadgetThumbKeepsBothEndsOfItsBitmap) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 20), &parent, kId));
  fader.Init(kId, 100, 50, 0, &parent, OVF_HORIZONTAL | OVF_GADGETFADER, 0, true);
  COV_DIB thumb;
  skintest::Make24(thumb, 30, 20, [](int x, int) { return RGB(x * 8, 0, 0); });
  ASSERT_TRUE(fader.SetBitmap(2, &thumb, nullptr));
  fader.SetThumbSize(40, 20);  // wider than the bitmap; thumb spans 0..40 at the minimum
  struct Probe {
    int x;
    int column;
  } probes[] = {{0, 0}, {5, 5}, {19, 19}, {20, 10}, {25, 15}, {39, 29}};
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, 10), Rgb(p.column * 8, 0, 0)) << p.x;
}

// The thumb centre is at y 55 and the mark, at the maximum, at y 5. Thus y 80 lies between thumb
// and minimum, and y 30 between thumb and mark. The flags decide which of the two shows the
// indicator and which the track.
TEST_F(SkinFaderPixels, PositionIndicatorFillsTowardsTheMinimumOrTheMark) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 20, 110), &parent, kId));
  COV_DIB track, indicator;
  skintest::Make24(track, 20, 110, [](int, int) { return RGB(0, 0, 200); });
  skintest::Make24(indicator, 20, 110, [](int, int) { return RGB(250, 250, 0); });
  struct Case {
    const char* what;
    unsigned flags;
    bool enabled;
    uint32_t at30, at80;
  } cases[] = {
      {"down to the minimum", OVF_POSITIONINDICATOR, true, Rgb(0, 0, 200), Rgb(250, 250, 0)},
      {"between mark and thumb", OVF_POSITIONINDICATOR | OVF_POSITIONINDICATOR_FROM_DEF_VAL, true,
       Rgb(250, 250, 0), Rgb(0, 0, 200)},
      {"never while disabled", OVF_POSITIONINDICATOR, false, Rgb(0, 0, 200), Rgb(0, 0, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called again for each case to replace the flags; the bitmaps and the thumb size are set
    // after it.
    fader.Init(kId, 100, 100, 50, &parent, c.flags, 0, true);
    ASSERT_TRUE(fader.SetBitmap(0, &track, nullptr));
    ASSERT_TRUE(fader.SetBitmap(6, &indicator, nullptr));
    fader.SetThumbSize(20, 10);  // thumb centre at 55, mark at 5
    fader.EnableWindow(c.enabled ? TRUE : FALSE);
    PumpAll();
    EXPECT_EQ(At(10, 30), c.at30);
    EXPECT_EQ(At(10, 80), c.at80);
  }
  fader.EnableWindow(TRUE);
}

}  // namespace

namespace {

// A missing resource is not an error: the call returns true, and value, mark and page size are set
// as usual.
TEST_F(SkinFader, MissingBitmapResourcesLeaveTheSlotsEmpty) {
  ASSERT_TRUE(fader.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 110, 20), &parent, kId));
  // No module resource carries these ids: the call still succeeds (a look exists) and draws nothing.
  EXPECT_TRUE(fader.InitWithResources(kId, 100, 50, 30, &parent, 64001, 64002, 64003, OVF_HORIZONTAL, 64004, 64005,
                                      0, true));
  EXPECT_EQ(fader.GetValue(), 30);
  EXPECT_EQ(fader.GetMarkValue(), 50);
  EXPECT_EQ(fader.GetPageSize(), 10);
  for (int slot : {0, 2, 3, 4, 5}) {
    COV_DIBPtr dib = fader.GetLook()->GetBitmap(slot);
    // An empty slot may be a null pointer or a bitmap without a size; both count as nothing to
    // draw.
    EXPECT_TRUE(!dib || dib->GetWidth() <= 0) << slot;
  }
}

}  // namespace
