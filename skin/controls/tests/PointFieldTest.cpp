/*
 * Drives a field of draggable points with window messages and checks what it stores, whom it tells
 * and what it paints. The fixture puts the field into an owner window and attaches a recording
 * listener. Listener and owner both write to one log, so the tests can compare the exact order of
 * listener calls and owner messages. The plot rectangle and ranges make one value unit equal one
 * pixel, with y growing upwards, so expected numbers can be worked out by hand. Mouse input goes
 * through Send, which also pumps the queue, because some owner messages are posted rather than
 * sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/PointField.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;

constexpr int kId = 615;
constexpr unsigned kDrag = OVPF_DRAG_RELATIVE;

// The events of listeners and owner messages, in the order they came.
std::vector<std::string>* g_log = nullptr;
// Does nothing while no test has its log installed, so a message that reaches the owner outside
// SetUp and TearDown has no vector to write to.
void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// Logs the two messages the field addresses to its owner and still passes them on. The index goes
// through a signed type because WPARAM is unsigned: without it, the -1 for "no point" would not be
// cast from a signed value.
class OwnerWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == OVPF_MSG_POINT) Log("msg " + std::to_string(static_cast<int>(static_cast<INT_PTR>(w))));
    if (m == OVPF_MSG_RIGHTCLICK)
      Log("right " + std::to_string(LOWORD(w)) + "," + std::to_string(HIWORD(w)) + " #" + std::to_string(l));
    return CWnd::WindowProc(m, w, l);
  }
};

class Recorder : public COV_PointFieldListener {
 public:
  void OnPointButtonDown(COV_Sender&, UINT, int, int, int index) override { Log("down " + std::to_string(index)); }
  void OnPointRightButtonDown(COV_Sender&, UINT, int, int, int index) override { Log("rdown " + std::to_string(index)); }
  void OnPointButtonUp(COV_Sender&, UINT, int, int) override { Log("up"); }
  void OnPointPosition(COV_Sender&, int, int, int index) override {
    Log("pos " + std::to_string(index));
    // Set by the nesting test alone. The event raised here would add an "up" right after "pos" if
    // the field delivered it.
    if (field != nullptr) {
      // Raised from inside a delivery: dropped.
      COV_Sender s(field, 0);
      field->FireAll(OVPF_EV_BUTTONUP, [&](COV_PointFieldListener* l) { l->OnPointButtonUp(s, 0, 0, 0); });
    }
  }
  bool OnValidateMove(COV_Sender&, int index, COVPointValue) override {
    Log("validate " + std::to_string(index));
    return allow;
  }
  // Logged after a permitted move, and also by a double click that resets a point, where no
  // validation comes first.
  bool OnPointChanged(COV_Sender&, int index) override {
    Log("changed " + std::to_string(index));
    return true;
  }
  bool allow = true;
  COV_PointField* field = nullptr;
};

class SkinPointField : public ::testing::Test {
 protected:
  // The log is installed before the windows exist. The recorder is added with a mask of 0 and
  // still receives all the events these tests expect, while the overlay test passes a mask for its
  // one event.
  void SetUp() override {
    g_log = &log;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    field = std::make_unique<COV_PointField>();
    ASSERT_TRUE(field->Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 120, 70), &owner, kId));
    field->SetPlotRect(RECT{10, 10, 110, 60});
    field->SetRangeX(0, 100);
    field->SetRangeY(0, 50);
    // Drags keep the grab offset and leave the mouse cursor where it is.
    field->SetOptions(kDrag);
    field->AddPointListener(&recorder, 0);
  }
  // The recorder is declared after the field and so is destroyed before it, which is why it has to
  // be detached here. Detaching before DestroyWindow also keeps the events of the teardown out of
  // the log. The log pointer is cleared last, since the vector dies with the fixture.
  void TearDown() override {
    field->RemovePointListener(&recorder);
    field->DestroyWindow();
    g_log = nullptr;
  }
  // Returns the index of the new point, the number that appears in the log. The defaults of 50 and
  // 25 are what a double click resets to.
  int Add(double x, double y, unsigned weight = 1, unsigned char flags = OVPF_POINT_MOUSE) {
    COVPointFieldPoint p;
    p.x = x, p.y = y, p.weight = weight, p.flags = flags;
    p.defaultX = 50, p.defaultY = 25;
    return field->AddPoint(p);
  }
  // SendMessage returns once the field has handled the input, but the owner messages it posted are
  // still queued. Pumping here lets them reach the log before the test looks at it.
  void Send(UINT m, WPARAM w, int x, int y) {
    field->SendMessage(m, w, MAKELPARAM(x, y));
    PumpAll();
  }
  std::vector<std::string> log;
  OwnerWnd owner;
  std::unique_ptr<COV_PointField> field;
  Recorder recorder;
};

using Log_t = std::vector<std::string>;

// A value of (0.5, 24.5) falls on x = 10 + 0.5 and y = 60 - 24.5 = 35.5, which round to 11 and 36.
// Values outside the range stop at the plot's edge: (-20, 80) gives its top left corner. The way
// back has no such limit, so pixel 160 gives 150 although the range ends at 100.
TEST_F(SkinPointField, ValuesMapToPixelsAndBackAndClampToThePlot) {
  struct Case {
    COVPointValue value;
    POINT pixel;
  } cases[] = {{{0, 50}, {10, 10}},  {{100, 0}, {110, 60}}, {{50, 25}, {60, 35}},
               {{-20, 80}, {10, 10}}, {{0.5, 24.5}, {11, 36}}};  // halves away from zero
  for (const Case& c : cases) {
    const POINT p = field->ValueToPixel(c.value);
    EXPECT_EQ(p.x, c.pixel.x) << c.value.x;
    EXPECT_EQ(p.y, c.pixel.y) << c.value.y;
  }
  const COVPointValue v = field->PixelToValue(POINT{160, 0});
  EXPECT_DOUBLE_EQ(v.x, 150) << "not clamped";
  EXPECT_DOUBLE_EQ(v.y, 60);
  field->SetRangeY(0, 50, false);
  EXPECT_EQ(field->ValueToPixel(COVPointValue{50, 25}).x, 0) << "a non-linear y maps everything to 0, 0";
}

// A field without size gives pixel 0, 0 for a value, and x 0 with y 100 for a pixel. The flat
// range from 7 to 7 would make the scale divide by 0, and x comes out as 0. Painting still fills
// the canvas with white.
TEST(SkinPointFieldGuards, EmptyPlotAndFlatRangesDoNotDivideByZero) {
  COV_PointField fresh;  // no window, no size yet
  const POINT p = fresh.ValueToPixel(COVPointValue{30, 40});
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  const COVPointValue v = fresh.PixelToValue(POINT{5, 5});
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 100);
  fresh.SetPlotRect(RECT{0, 0, 50, 50});
  fresh.SetRangeX(7, 7);
  EXPECT_EQ(fresh.ValueToPixel(COVPointValue{7, 50}).x, 0);
  EXPECT_EQ(fresh.HitTest(POINT{1, 1}), -1);
  skintest::Canvas canvas(4, 4);
  fresh.PaintInto(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 255, 255));
}

// Clamping happens when a value is stored, so 150 reads back as 100 and -3 as 0. With a range from
// 80 down to 20 no value lies inside, and 50 becomes 80, the first bound given.
TEST_F(SkinPointField, StoredValuesAreClampedAndAReversedRangeGivesItsMinimum) {
  const int i = Add(10, 10);
  field->SetPointValue(i, COVPointValue{150, -3});
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 100);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 0);
  field->SetRangeX(80, 20);
  field->SetPointValue(i, COVPointValue{50, 10});
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 80);
  field->SetPointValue(7, COVPointValue{1, 1});  // no such point: ignored
  EXPECT_DOUBLE_EQ(field->GetPointValue(7).x, 0);
}

// The points at x 20 and 30 stand at pixels 30 and 40. In the second case pixel 29 is 1 away from
// the light point and 11 from the heavy one, and weight decides. Among heavy points distance no
// longer counts: pixel 39 is nearest to the second, yet the first is returned.
TEST_F(SkinPointField, HitTestPrefersTheNearestAndHeavyPoints) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, unsigned>> points;  // x at y 25, weight
    int x;
    int expected;
  } cases[] = {
      {"nearer wins", {{20, 1}, {30, 1}}, 38, 1},
      {"heavy beats nearer light", {{20, 1}, {30, 2}}, 29, 1},
      {"first heavy wins", {{20, 2}, {30, 2}}, 39, 0},
      {"outside the radius", {{0, 1}}, 110, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_PointField f;
    ASSERT_TRUE(f.Create(L"", WS_CHILD, CRect(0, 0, 120, 70), &owner, kId + 1));
    f.SetPlotRect(RECT{10, 10, 110, 60});
    f.SetRangeY(0, 50);
    f.SetOptions(kDrag);
    // A radius of 100 lets weight and distance decide in the first three cases. The last uses 20,
    // and its point at pixel 10 is 100 away from the tested spot.
    f.SetHitRadius(c.expected < 0 ? 20 : 100);
    for (auto& [x, weight] : c.points) {
      COVPointFieldPoint p;
      p.x = x, p.y = 25, p.weight = weight;
      f.AddPoint(p);
    }
    EXPECT_EQ(f.HitTest(POINT{c.x, 35}), c.expected);
    f.DestroyWindow();
  }
  // Both points lie exactly under the tested pixel, so distance can't be the reason for the -1:
  // one is hidden, the other carries the no-hit flag.
  const int hidden = Add(50, 25), nohit = Add(50, 25, 1, OVPF_POINT_NOHIT);
  field->GetPoint(hidden)->hidden = 1;
  EXPECT_EQ(field->HitTest(POINT{60, 35}), -1) << "hidden and unhittable points";
  (void)nohit;
}

// During a move the owner hears "msg" before the listener's "pos", so that message is sent at
// once. On button up it is posted and comes last. The press hits the point's centre, so the grab
// offset is 0 and pixel (70, 30) gives the value (60, 30).
TEST_F(SkinPointField, DragNotifiesInOrderAndClampsAtTheEdges) {
  const int i = Add(50, 25);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
  EXPECT_EQ(log, (Log_t{"down 0", "msg 0"}));
  EXPECT_EQ(field->GetSelectedPoint(), i);
  log.clear();
  Send(WM_MOUSEMOVE, MK_LBUTTON, 70, 30);
  EXPECT_EQ(log, (Log_t{"validate 0", "changed 0", "msg 0", "pos 0"}));
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 60);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 30);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 500, -100);  // far beyond the top-right corner
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 100);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 50);
  Send(WM_MOUSEMOVE, MK_LBUTTON, -300, 400);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 0);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 0);
  log.clear();
  Send(WM_LBUTTONUP, 0, 5, 5);
  EXPECT_EQ(log, (Log_t{"up", "pos 0", "msg 0"})) << "the posted message arrives after the listeners";
  EXPECT_EQ(field->GetCurrentPoint(), -1);
  log.clear();
  Send(WM_MOUSEMOVE, 0, 40, 40);
  EXPECT_TRUE(log.empty()) << "no drag without a current point";
}

// With x locked, a move to pixel (90, 20) changes y alone: 60 - 20 = 40. A refusal drops "changed"
// from the sequence but leaves "msg" and "pos", so a listener can't take "pos" as proof of a new
// value.
TEST_F(SkinPointField, LocksAndRefusalsKeepValuesButStillReportThePosition) {
  const int i = Add(50, 25);
  field->SetOptions(kDrag | OVPF_ENABLE_LOCK_MOVE_X);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 20);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, 50) << "x locked";
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 40);
  recorder.allow = false;
  log.clear();
  Send(WM_MOUSEMOVE, MK_LBUTTON, 20, 50);
  EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, 40) << "refused";
  EXPECT_EQ(log, (Log_t{"validate 0", "msg 0", "pos 0"}));
  // Ends the drag, which a refused move does not do.
  Send(WM_LBUTTONUP, 0, 20, 50);
}

TEST_F(SkinPointField, WithoutPointsAClickReportsMinusOne) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 30);
  Send(WM_LBUTTONUP, 0, 30, 30);
  EXPECT_EQ(log, (Log_t{"down -1", "msg -1", "up", "pos -1", "msg -1"}));
}

// The two prevent flags hold back one axis each, and with both set the value stays but the events
// still come. Without the enabling option the double click is ignored and raises nothing.
TEST_F(SkinPointField, DoubleClickResetsToTheDefaultsUnlessPrevented) {
  struct Case {
    unsigned options;
    COVPointValue expected;
  } cases[] = {{OVPF_ENABLE_LEFTDBCLICK, {50, 25}},
               {OVPF_ENABLE_LEFTDBCLICK | OVPF_PREVENT_RESET_TO_DEF_X, {10, 25}},
               {OVPF_ENABLE_LEFTDBCLICK | OVPF_PREVENT_RESET_TO_DEF_X | OVPF_PREVENT_RESET_TO_DEF_Y, {10, 10}},
               {0, {10, 10}}};
  const int i = Add(10, 10);
  for (const Case& c : cases) {
    field->SetOptions(kDrag | c.options);
    // Puts the point back to 10, 10, because the case before may have reset it to its defaults.
    // The log is cleared after this so that it holds the double click alone.
    field->SetPointValue(i, COVPointValue{10, 10});
    log.clear();
    const POINT px = field->ValueToPixel(COVPointValue{10, 10});
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, px.x, px.y);
    EXPECT_DOUBLE_EQ(field->GetPointValue(i).x, c.expected.x) << c.options;
    EXPECT_DOUBLE_EQ(field->GetPointValue(i).y, c.expected.y) << c.options;
    if (c.options != 0) {
      EXPECT_EQ(log, (Log_t{"changed 0", "pos 0", "msg 0"}));
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST_F(SkinPointField, NestedEventsAreDroppedAndRightClicksGoToTheOwner) {
  recorder.field = field.get();
  Add(50, 25);
  field->EnableRightClick(true);
  // The click is one pixel off the point, yet the owner is told 60, 35: the message carries the
  // pixel of the point that was hit, not that of the mouse.
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 61, 36);
  EXPECT_EQ(log, (Log_t{"rdown 0", "right 60,35 #0"}));
  log.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
  Send(WM_LBUTTONUP, 0, 60, 35);
  // "pos" raises a button-up event inside its own delivery: it never arrives.
  EXPECT_EQ(log, (Log_t{"down 0", "msg 0", "up", "pos 0", "msg 0"}));
  field->SetOptions(kDrag | OVPF_DISABLE_MESSAGES);
  log.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
  EXPECT_EQ(log, (Log_t{"down 0"})) << "no window messages";
  Send(WM_LBUTTONUP, 0, 60, 35);
}

// The frame is the background plus 100 in each channel, stopped at 255: (200, 50, 250) gives (255,
// 150, 255). The text colour is kept where it stands out, as yellow on black does. Where it is too
// close to the background it gives way: white on white turns black, and (30, 30, 30) on (20, 20,
// 40) turns white.
TEST_F(SkinPointField, InfoBoxTextIsReadableAndItsFrameColourClamped) {
  struct Case {
    COLORREF back, text, frame, shown;
  } cases[] = {
      {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0)},
      {RGB(20, 20, 40), RGB(30, 30, 30), RGB(120, 120, 140), RGB(255, 255, 255)},
      {RGB(200, 50, 250), RGB(0, 0, 0), RGB(255, 150, 255), RGB(0, 0, 0)},
      {RGB(0, 0, 0), RGB(255, 255, 0), RGB(100, 100, 100), RGB(255, 255, 0)},
  };
  for (const Case& c : cases) {
    field->SetInfoBoxColors(c.back, c.text);
    EXPECT_EQ(field->InfoFrameColor(), c.frame);
    EXPECT_EQ(field->InfoTextColor(), c.shown);
  }
  // Drawn: the box sits 85 left of and 50 above the point (clamped to 0), texts in the readable colour.
  field->SetPlotRect(RECT{0, 0, 120, 70});
  field->SetRangeX(0, 120);
  field->SetRangeY(0, 70);
  field->SetInfoBoxColors(RGB(255, 255, 255), RGB(255, 255, 255));
  field->SetBackgroundColor(RGB(0, 200, 0));
  field->EnableInfoBox(true);
  COVPointFieldPoint p;
  p.x = 100, p.y = 10;  // pixel (100, 60): box at (15, 10)
  p.name = L"Point";
  // The box is drawn for an active point, and a paint clears this mark, so a second paint would
  // need it set again.
  p.active = 1;
  field->AddPoint(p);
  skintest::Canvas canvas(120, 70);
  field->PaintInto(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(14, 20), RGB(0, 200, 0));
  EXPECT_EQ(canvas.At(15, 20), RGB(255, 255, 255)) << "the frame";
  EXPECT_EQ(canvas.At(60, 30), RGB(255, 255, 255)) << "the box";
  EXPECT_EQ(canvas.At(60, 35), RGB(0, 200, 0)) << "25 high";
  // Counts dark pixels inside the upper left part of the box instead of comparing letters, so the
  // check does not depend on how the font is drawn.
  int dark = 0;
  for (int y = 11; y < 22; ++y)
    for (int x = 20; x < 50; ++x) {
      const COLORREF c = canvas.At(x, y);
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
  EXPECT_GT(dark, 10) << "the name in black on the white box";
  EXPECT_EQ(field->GetPoint(0)->active, 0) << "drawing the box ends the activity";
}

// The picture is a 5 by 5 red cross on magenta. With its hot spot at (2, 2) on pixel (60, 35) it
// covers columns 58 to 62 and rows 33 to 37. Pixel (59, 34) lies inside it but off the cross, and
// 63 is just outside.
TEST_F(SkinPointField, PointsAreDrawnAtTheirHotSpotWithMagentaLeftOut) {
  COV_DIB dot;
  skintest::Make24(dot, 5, 5, [](int x, int y) { return (x == 2 || y == 2) ? RGB(200, 0, 0) : RGB(255, 0, 255); });
  field->AddPointPicture(dot, POINT{2, 2}, false);
  field->SetBackgroundColor(RGB(0, 0, 90));
  Add(50, 25);  // pixel (60, 35)
  skintest::Canvas canvas(120, 70);
  field->PaintInto(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(60, 35), RGB(200, 0, 0));
  EXPECT_EQ(canvas.At(58, 35), RGB(200, 0, 0));
  EXPECT_EQ(canvas.At(59, 34), RGB(0, 0, 90)) << "magenta is transparent";
  EXPECT_EQ(canvas.At(63, 35), RGB(0, 0, 90));
}

// Paints a square in the top left corner, away from the point and the stripe, so that the overlay
// can be probed on its own.
class OverlayPainter : public COV_PointFieldListener {
 public:
  void OnPaintOverlay(COV_Sender&, CDC* dc) override { dc->FillSolidRect(0, 0, 10, 10, RGB(0, 250, 0)); }
};

TEST_F(SkinPointField, MultiLayerModelComposesLayersWithTheirOpacities) {
  COV_DIB dot;
  skintest::Make24(dot, 5, 5, [](int x, int y) { return (x == 2 || y == 2) ? RGB(250, 0, 0) : RGB(255, 0, 255); });
  field->AddPointPicture(dot, POINT{2, 2}, false);
  field->SetBackgroundColor(RGB(0, 0, 250));
  Add(50, 25);  // pixel (60, 35)
  OverlayPainter overlay;
  field->AddPointListener(&overlay, OVPF_EV_OVERLAY);
  field->RemovePointListener(&recorder);
  COV_DIB stripe;
  // Yellow from column 100 on and the key colour elsewhere, so this layer can cover the probe at
  // 110 but not the point at 60.
  skintest::Make24(stripe, 120, 70, [](int x, int) { return x >= 100 ? RGB(250, 250, 0) : RGB(255, 0, 255); });
  field->SetSecondLayer(8, &stripe, 255);
  struct Case {
    const char* what;
    unsigned mask;
    BYTE pointOpacity;
    COLORREF point, stripe;
  } cases[] = {
      {"opaque points", 0, 255, RGB(250, 0, 0), RGB(0, 0, 250)},
      {"half transparent points", 0, 128, RGB(125, 0, 125), RGB(0, 0, 250)},
      {"second layer switched on", 8, 255, RGB(250, 0, 0), RGB(250, 250, 0)},
  };
  field->SetOptions(kDrag | OVPF_USE_MULTI_LAYER_MODEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field->SetLayerMask(c.mask);
    // The number 8 has two roles here. In SetLayerOpacity it reaches the layer with the points, as
    // the half transparent case shows. In SetSecondLayer and SetLayerMask it is the bit that
    // switches the stripe on.
    field->SetLayerOpacity(8, c.pointOpacity);
    skintest::Canvas canvas(120, 70);
    field->PaintInto(CDC::FromHandle(canvas.dc()));
    EXPECT_EQ(canvas.At(60, 35), c.point);
    EXPECT_EQ(canvas.At(59, 34), RGB(0, 0, 250)) << "the key colour of a layer shows what lies below";
    EXPECT_EQ(canvas.At(110, 50), c.stripe);
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 250, 0)) << "the overlay layer on top";
  }
  // The painter is a local of this test, so it is detached before it goes out of scope while the
  // field lives on.
  field->RemovePointListener(&overlay);
}

// The first move puts the stick in the middle of its range, which is where the joystick point
// lies, and the button then takes hold of it. A position of (800, 200) out of 1000 gives x 80 and
// y (1 - 0.2) * 50 = 40, as stick y counts downwards like pixels.
TEST_F(SkinPointField, JoystickMovesOnlyJoystickPoints) {
  field->SetJoystickRange(0, 1000, 0, 1000);
  const int stick = Add(50, 25, 1, OVPF_POINT_JOYSTICK), mouse = Add(10, 10);
  field->SendMessage(OVPF_MM_JOY1MOVE, 0, MAKELPARAM(500, 500));
  field->SendMessage(OVPF_MM_JOY1BUTTONDOWN, OVPF_JOY_BUTTON1, 0);
  EXPECT_EQ(field->GetCurrentPoint(), stick);
  field->SendMessage(OVPF_MM_JOY1MOVE, OVPF_JOY_BUTTON1, MAKELPARAM(800, 200));
  EXPECT_DOUBLE_EQ(field->GetPointValue(stick).x, 80);
  EXPECT_DOUBLE_EQ(field->GetPointValue(stick).y, 40);
  field->SendMessage(OVPF_MM_JOY1BUTTONUP, 0, 0);
  EXPECT_EQ(field->GetCurrentPoint(), -1);
  PumpAll();
  EXPECT_EQ(log.front(), "down 0");
  EXPECT_EQ(log.back(), "up");
  EXPECT_DOUBLE_EQ(field->GetPointValue(mouse).x, 10);
}

// Taking the capture away ends the drag without an "up" event, so a listener that waits for "up"
// alone misses this ending. The owner is also the taker here, which is why its log shows the
// message.
TEST_F(SkinPointField, CaptureLostToAnotherWindowEndsTheDragAndTellsTheTaker) {
  const int i = Add(50, 25);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
  EXPECT_EQ(field->GetPoint(i)->active, 1);
  log.clear();
  owner.SetCapture();
  PumpAll();
  EXPECT_EQ(log, (Log_t{"pos 0", "msg 0"}));
  EXPECT_EQ(field->GetCurrentPoint(), -1);
  EXPECT_EQ(field->GetPoint(i)->active, 0);
  // Gives back the capture the owner took, so that mouse input does not stay bound to it.
  ReleaseCapture();
}

TEST_F(SkinPointField, WheelMessageSelectsThePointUnderTheCursorAndAddsItsDelta) {
  const int a = Add(20, 25), b = Add(80, 25);
  POINT over = field->ValueToPixel(COVPointValue{80, 25});
  field->ClientToScreen(&over);
  // The wheel message carries no position that the test sets, so the real cursor has to stand over
  // point b. The log is cleared after pumping to drop whatever the cursor move itself caused.
  ASSERT_TRUE(SetCursorPos(over.x, over.y));
  PumpAll();
  log.clear();
  // The delta travels in 16 bits, so -120 has to be read back as a signed word. The two messages
  // add up to -120 + 40 = -80. Nothing is pumped between them, so both "pos" entries come before
  // the two posted "msg" entries.
  field->SendMessage(OVPF_MSG_WHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)), 0);
  field->SendMessage(OVPF_MSG_WHEEL, 40, 0);
  PumpAll();
  EXPECT_EQ(field->GetPoint(b)->wheel, -80);
  EXPECT_EQ(field->GetPoint(a)->wheel, 0);
  EXPECT_EQ(field->GetSelectedPoint(), b);
  EXPECT_EQ(log, (Log_t{"pos 1", "pos 1", "msg 1", "msg 1"}));
}

// The type has to be registered before the designer can find it by name. The object returned
// belongs to the caller, who deletes it.
TEST(SkinPointFieldDesigner, LayoutTypeNameMakesAPointField) {
  ASSERT_TRUE(COV_PointField::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_PointField");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_PointField*>(made), nullptr);
  delete made;
}

}  // namespace
