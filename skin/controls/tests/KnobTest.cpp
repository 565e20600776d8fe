/*
 * Drives the skinned knob with simulated mouse, key and wheel input and through its templates, and
 * checks value, events, look and drawn pixels. In the fixture tests one shared log takes both the
 * messages the parent window gets and the listener calls, so their order can be compared as well
 * as their content. Make has to run before the input helpers, because those convert coordinates
 * through the knob's window. The remaining tests build knobs of their own for the angle mapping,
 * the listener walk, the setters, creation from templates and layouts, and the class that chooses
 * between a fader and a knob.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Knob.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;

constexpr int kId = 731;

// Knob notifications and listener events in one log, in the order they came.
class RecordingParent : public CWnd {
 public:
  std::vector<std::string>* log = nullptr;
  std::vector<LPARAM> values;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OVK_MSG_CHANGED) {
      values.push_back(lParam);
      // The value travels in lParam and the control id in wParam. A wrong id does not fail here
      // but adds a suffix, so the later comparison of the whole log fails and shows it.
      if (log) log->push_back("msg " + std::to_string(lParam) + (wParam == static_cast<WPARAM>(kId) ? "" : " bad id"));
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Cuts the double value to an int for the log, so 56.0 becomes "changed 56". A wrong id is marked
// by a suffix, as in the parent's entries.
class Recorder : public COV_KnobListener {
 public:
  std::vector<std::string>* log = nullptr;
  void OnKnobChanged(COV_Sender&, int id, double v) override { Add("changed " + std::to_string(static_cast<int>(v)), id); }
  bool OnKnobRButtonDown(COV_Sender&, int id) override {
    Add("rdown", id);
    // With false returned the window message still follows: the right button test expects "msg 30"
    // straight after "rdown".
    return false;
  }
  void OnKnobRButtonUp(COV_Sender&, int id) override { Add("rup", id); }
  void OnKnobLButtonDown(COV_Sender&, int id) override { Add("ldown", id); }
  void OnKnobLButtonUp(COV_Sender&, int id) override { Add("lup", id); }

 private:
  void Add(const std::string& what, int id) { log->push_back(id == kId ? what : what + " bad id"); }
};

class SkinKnob : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.log = &log;
    rec.log = &log;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 200, 200, 300, 300,
                                nullptr, nullptr));
  }
  // Button, key and cursor state belong to the simulated input and outlive the fixture, so a test
  // that stops halfway must not leave a button or Shift held for the next one. The point (1000,
  // 1000) is well outside the parent, which spans 200 to 500 on the screen.
  void TearDown() override {
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::MouseButton(VK_RBUTTON, false, 1000, 1000);
    hl::Key(VK_SHIFT, false);
    hl::MouseMove(1000, 1000);
    PumpAll();
  }
  // A 40 x 40 knob at (10, 10), 0..100 with the mark at 50.
  void Make(DWORD flags, int value) {
    // A static control takes part in mouse hit testing only with SS_NOTIFY; without that style
    // clicks go to the window beneath.
    ASSERT_TRUE(knob.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 50, 50), &parent, kId));
    knob.Init(kId, 100, 50, value, flags, &parent);
    knob.MarkCreated();
    // The base is named because the knob also inherits a listener list for property changes with
    // an AddListener of its own. Mask 0 subscribes to every event.
    knob.COV_KnobListenerAccu::AddListener(&rec, 0);
    // Messages left over from creation are delivered first and then thrown away, so a test's
    // expected log begins with its own first action.
    PumpAll();
    log.clear();
    parent.values.clear();
  }
  // The parent is a popup without a border at (200, 200) and the knob sits at (10, 10) in it, so
  // client point (30, 20) becomes screen point (240, 230).
  POINT Screen(int x, int y) {
    POINT p{x, y};
    knob.ClientToScreen(&p);
    return p;
  }
  void Down(int x, int y) { skintest::LeftDownAt(Screen(x, y)); }
  void MoveTo(int x, int y) { skintest::MoveMouseTo(Screen(x, y)); }
  void Up(int x, int y) { skintest::LeftUpAt(Screen(x, y)); }

  // Declared before the parent and the recorder, which keep pointers to it, so it is destroyed
  // after them.
  std::vector<std::string> log;
  RecordingParent parent;
  COV_Knob knob;
  Recorder rec;
};

// Angles run clockwise from straight down. The 300 degree sweep leaves a gap of 30 degrees on each
// side of that point, so the right side, at 270 degrees, gives (270 - 30) / 300 = 0.8 and the
// value 80. A full circle has no gap: 270 / 360 gives 75.
TEST(SkinKnobMapping, CircularDragMapsTheAngleToTheValue) {
  const RECT client{0, 0, 40, 40};
  // The from field is the value before the move and decides what a point in the gap means. At (20,
  // 40) a knob at 95 goes on to 100, while one at 5 stays at 5 instead of leaping to the far end.
  struct Case {
    const char* what;
    bool full;
    POINT pt;
    int from, value;
  } cases[] = {
      {"300: straight up is the middle", false, {20, 0}, 50, 50},
      {"300: right", false, {40, 20}, 60, 80},
      {"300: left (0.2 in float times 100 truncates to 19)", false, {0, 20}, 40, 19},
      {"300: down from near the end goes to the end", false, {20, 40}, 95, 100},
      {"300: no jump across the gap from the start", false, {20, 40}, 5, 5},
      {"300: no jump across the gap from the end", false, {19, 40}, 95, 95},
      {"300: just left of the gap from the start is zero", false, {19, 40}, 5, 0},
      {"300: the centre counts as straight up", false, {20, 20}, 40, 50},
      {"360: up", true, {20, 0}, 0, 50},
      {"360: right", true, {40, 20}, 0, 75},
      {"360: left", true, {0, 20}, 90, 25},
      {"360: straight down is the end", true, {20, 40}, 10, 100},
      {"360: just left of down wraps to the start", true, {19, 40}, 90, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(COV_Knob::CircularValue(client, c.pt, c.from, 100, c.full), c.value) << c.what;
  }
  // A maximum of 0 leaves nothing to scale the angle to, so the old value 7 comes back although
  // the point is on the right.
  EXPECT_EQ(COV_Knob::CircularValue(client, POINT{40, 20}, 7, 0, false), 7) << "no range: unchanged";

  // The inverse direction, from value to point. The points lie on a circle of radius 19 around
  // (20, 20), one pixel inside the edge. Value 0 of the 300 degree sweep is 30 degrees left of
  // straight down: 20 - 19 * sin 30 is 10.5 and 20 + 19 * cos 30 is about 36.5, which end up as
  // (11, 36).
  struct Rim {
    bool full;
    int value;
    POINT pt;
  } rims[] = {
      {false, 50, {20, 1}}, {false, 0, {11, 36}}, {false, 100, {29, 36}},
      {true, 0, {20, 39}},  {true, 25, {1, 20}},  {true, 50, {20, 1}},
  };
  for (const Rim& r : rims) {
    const POINT p = COV_Knob::RimPoint(client, r.value, 100, r.full);
    EXPECT_EQ(p.x, r.pt.x) << r.full << " " << r.value;
    EXPECT_EQ(p.y, r.pt.y) << r.full << " " << r.value;
  }
}

// A press steps by one towards the half of the knob it hits, with the dividing line at x = 20 of
// 40. It takes effect on the press, not on the release, and the value stays within 0 and 100.
TEST_F(SkinKnob, ClickStepsTowardsItsSideAndReportsTheOldValue) {
  Make(OVK_DEFAULT_FLAGS, 0);
  struct Case {
    const char* what;
    int value, x, after;
  } cases[] = {
      {"right of the middle adds one", 50, 30, 51},
      {"left of the middle takes one", 50, 10, 49},
      {"the middle itself counts as left", 50, 20, 49},
      {"zero stays", 0, 5, 0},
      {"the maximum stays", 100, 35, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    knob.SetValue(c.value, true);
    log.clear();
    Down(c.x, 20);
    EXPECT_EQ(knob.GetValue(), c.after);
    EXPECT_TRUE(knob.IsDragging());
    Up(c.x, 20);
    EXPECT_FALSE(knob.IsDragging());
    // The message carries the value from before the step, so a press at 50 logs "msg 50" although
    // the knob already holds 51. No "changed" line appears, so a listener is not told of this
    // step.
    EXPECT_EQ(log, (std::vector<std::string>{"ldown", "msg " + std::to_string(c.value), "lup"}));
  }
}

// One pixel is one unit of the value: right and up add, left and down subtract. From 66 a move of
// 10 left and 15 down gives 66 - 10 - 15 = 41.
TEST_F(SkinKnob, LinearDragGoesUpAndRightWithNotificationsInOrder) {
  Make(OVK_DEFAULT_FLAGS, 50);  // no circular dragging
  Down(30, 20);                 // 51
  struct Step {
    int x, y, value;
  } steps[] = {
      {35, 20, 56},   // 5 right
      {35, 10, 66},   // 10 up
      {25, 25, 41},   // 10 left, 15 down
      {25, 300, 0},   // far down: limited
      {300, 300, 100},  // far right: limited
  };
  std::vector<std::string> expected{"ldown", "msg 50"};
  // Each move is measured from the previous point and starts from the limited value. After the far
  // downward move the knob is at 0, so 275 pixels to the right reach 100. Measured from the press
  // at (30, 20), the same point would give 51 + 270 - 280 = 41.
  for (const Step& s : steps) {
    MoveTo(s.x, s.y);
    EXPECT_EQ(knob.GetValue(), s.value) << s.x << "," << s.y;
    // During a drag the listener hears first and the window second, and both get the new value,
    // unlike the message sent on the press.
    expected.push_back("changed " + std::to_string(s.value));
    expected.push_back("msg " + std::to_string(s.value));
  }
  Up(300, 300);
  expected.push_back("lup");
  EXPECT_EQ(log, expected);
  // A move after the release changes nothing.
  MoveTo(0, 0);
  EXPECT_EQ(knob.GetValue(), 100);
}

// With OVK_MOUSEROTATE the cursor has to sit at the angle of the current value before the drag can
// follow it; otherwise the first move would make the value leap to wherever the press happened to
// be.
TEST_F(SkinKnob, CircularGrabPutsTheCursorOnTheRimThenFollowsTheAngle) {
  Make(OVK_MOUSEROTATE, 50);
  Down(30, 20);  // 51
  // Phase 1 means the press has been taken and the cursor has not been placed yet. The next move
  // places it and brings the phase back to 0.
  ASSERT_EQ(knob.GetRotationPhase(), 1);
  MoveTo(35, 25);
  // The first move places the cursor at the value's angle; the move that
  // causes is ignored and the value stays.
  POINT cursor{};
  GetCursorPos(&cursor);
  const POINT rim = Screen(COV_Knob::RimPoint(RECT{0, 0, 40, 40}, 51, 100, false).x,
                           COV_Knob::RimPoint(RECT{0, 0, 40, 40}, 51, 100, false).y);
  EXPECT_EQ(cursor.x, rim.x);
  EXPECT_EQ(cursor.y, rim.y);
  EXPECT_EQ(knob.GetValue(), 51);
  EXPECT_EQ(knob.GetRotationPhase(), 0);
  // The steps build on each other, because the value reached so far decides what happens in the
  // gap. (19, 40) keeps 80 when coming from the right, and (20, 40) keeps 19 when coming from the
  // left. (30, 40) is about 27 degrees right of straight down, inside the gap but on the side of
  // the end, so 80 moves on to 100.
  struct Step {
    POINT pt;
    int value;
  } steps[] = {
      {{40, 20}, 80},  // right
      {{19, 40}, 80},  // just past the gap: no jump to the start
      {{20, 0}, 50},   // straight up
      {{0, 20}, 19},   // left
      {{20, 40}, 19},  // the gap from the other side: no jump to the end
      {{20, 0}, 50},
      {{40, 20}, 80},
      {{30, 40}, 100},  // on over the bottom right: the end
  };
  for (const Step& s : steps) {
    MoveTo(s.pt.x, s.pt.y);
    EXPECT_EQ(knob.GetValue(), s.value) << s.pt.x << "," << s.pt.y;
  }
  Up(30, 40);
  // Checked before front and back are used, which must not be called on an empty vector.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), "ldown");
  EXPECT_EQ(log.back(), "lup");
  // Every step reported its value to listener and window alike.
  EXPECT_EQ(parent.values.back(), 100);
}

// A notch of 120 counts ten steps, or one with Shift. Without the full circle flag the result is
// limited, so 95 + 10 gives 100. With it the value wraps with a period of 100, so 95 + 10 gives 5
// and 0 - 1 gives 99.
TEST_F(SkinKnob, WheelStepsByTenOrOneWithShiftAndWrapsAFullCircle) {
  Make(OVK_DEFAULT_FLAGS, 0);
  struct Case {
    const char* what;
    DWORD flags;
    int value;
    // Held as a WORD because the turn travels in the low word of wParam; -120 becomes 65416 and
    // has to be read back as a signed number.
    WORD delta;
    bool shift;
    int after;
  } cases[] = {
      {"up", 0, 50, 120, false, 60},
      {"down", 0, 50, static_cast<WORD>(-120), false, 40},
      {"up with shift", 0, 50, 120, true, 51},
      {"down with shift", 0, 50, static_cast<WORD>(-120), true, 49},
      {"limited at the maximum", 0, 95, 120, false, 100},
      {"limited at zero", 0, 5, static_cast<WORD>(-120), false, 0},
      {"full circle: past the maximum wraps", OVK_360DEGREES, 100, 120, true, 1},
      {"full circle: below zero wraps", OVK_360DEGREES, 0, static_cast<WORD>(-120), true, 99},
      {"full circle: ten past the end", OVK_360DEGREES, 95, 120, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    knob.SetFlags(c.flags);
    knob.SetValue(c.value, true);
    parent.values.clear();
    if (c.shift) hl::Key(VK_SHIFT, true);
    // The queue is emptied before the wheel message because a key state read with GetKeyState
    // changes only as the key messages are taken from the queue.
    PumpAll();
    EXPECT_EQ(knob.SendMessage(OVK_MSG_WHEEL, MAKEWPARAM(c.delta, 0), 0), 1);
    if (c.shift) hl::Key(VK_SHIFT, false);
    PumpAll();
    EXPECT_EQ(knob.GetValue(), c.after);
    // Sent, not posted: it arrived before SendMessage returned, with the new value.
    EXPECT_EQ(parent.values, (std::vector<LPARAM>{c.after}));
  }
  parent.values.clear();
  knob.SendMessage(OVK_MSG_WHEEL, 0, 0);  // no turn: no step, no message
  EXPECT_TRUE(parent.values.empty());
}

// The arrow keys are no input for the knob: even with the focus on it, neither the value changes
// nor is a notification sent.
TEST_F(SkinKnob, KeysGoToTheParentAndLeaveTheValue) {
  Make(OVK_DEFAULT_FLAGS, 50);
  knob.SetFocus();
  for (UINT key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
    hl::Key(key, true);
    hl::Key(key, false);
    PumpAll();
  }
  EXPECT_EQ(knob.GetValue(), 50);
  EXPECT_TRUE(parent.values.empty());
}

TEST_F(SkinKnob, DoubleClickTogglesBetweenMarkAndRememberedValueAndStepsOutside) {
  Make(OVK_DEFAULT_FLAGS, 70);
  // The messages are sent straight to the knob with client coordinates, so a double click does not
  // depend on timing or cursor position. As in Windows, the second press arrives as a double click
  // message in place of a button down.
  auto click = [&](int x, bool dbl) {
    const LPARAM at = MAKELPARAM(x, 20);
    knob.SendMessage(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    knob.SendMessage(WM_LBUTTONUP, 0, at);
    PumpAll();
  };
  // A real double click begins with a plain click that has already moved the value by one. This is
  // why 51, one beside the mark, counts as being at the mark and brings back 70, and why a click
  // made at the mark leaves the memory alone. The toggle works in the middle half, x from about 10
  // to 30; outside it a double click remembers and steps like a click.
  struct Step {
    const char* what;
    int x;
    bool dbl;
    int value;
  } steps[] = {
      {"the click remembers 70", 25, false, 71},
      {"double click in the middle: the mark", 25, true, 50},
      {"a click next to the mark keeps the memory", 25, false, 51},
      {"double click next to the mark: back to 70", 25, true, 70},
      {"double click in the right quarter steps like a click", 35, true, 71},
      {"double click in the left quarter steps like a click", 5, true, 70},
  };
  for (const Step& s : steps) {
    click(s.x, s.dbl);
    EXPECT_EQ(knob.GetValue(), s.value) << s.what;
  }
  EXPECT_EQ(knob.GetSavedValue(), 71);  // the last outer click remembered 71
}

// The message is sent on the press only, after the listener was told, and carries the unchanged
// value.
TEST_F(SkinKnob, RightButtonReportsToWindowAndListeners) {
  Make(OVK_DEFAULT_FLAGS, 30);
  POINT p = Screen(20, 20);
  hl::MouseMove(p.x, p.y);
  hl::MouseButton(VK_RBUTTON, true, p.x, p.y);
  PumpAll();
  hl::MouseButton(VK_RBUTTON, false, p.x, p.y);
  PumpAll();
  EXPECT_EQ(log, (std::vector<std::string>{"rdown", "msg 30", "rup"}));
  EXPECT_EQ(knob.GetValue(), 30);
}

TEST_F(SkinKnob, MaskedListenerHearsOnlyItsEvents) {
  Make(OVK_DEFAULT_FLAGS, 50);
  // The recorder is already registered with mask 0 by Make, so it is taken out first and then
  // added again with the narrow mask.
  knob.COV_KnobListenerAccu::RemoveListener(&rec);
  knob.COV_KnobListenerAccu::AddListener(&rec, OVK_EV_LBUTTONUP);
  Down(30, 20);
  MoveTo(35, 20);
  Up(35, 20);
  std::vector<std::string> events;
  // The parent writes to the same log and knows no mask, so its "msg" lines are dropped before
  // comparing.
  for (const std::string& e : log)
    if (e.rfind("msg", 0) != 0) events.push_back(e);
  EXPECT_EQ(events, (std::vector<std::string>{"lup"}));
}

// A listener that an earlier one removes while an event is told is not told
// it; one masked out of the event is skipped and the walk goes on past it.
TEST(SkinKnobListeners, AListenerRemovedByAnEarlierOneIsNotTold) {
  // The optional callback runs inside the event, which lets a test change the listener list while
  // it is being walked.
  struct Hearer : COV_KnobListener {
    std::vector<double> heard;
    std::function<void()> then;
    void OnKnobChanged(COV_Sender&, int, double value) override {
      heard.push_back(value);
      if (then) then();
    }
  };
  COV_KnobListenerAccu accu;
  Hearer remover, masked, victim, last;
  remover.then = [&] { accu.RemoveListener(&victim); };
  accu.AddListener(&remover, 0);
  accu.AddListener(&masked, OVK_EV_LBUTTONUP);
  accu.AddListener(&victim, 0);
  accu.AddListener(&last, OVK_EV_CHANGED);
  COV_Sender sender;
  // 0.25 has an exact binary form, so the values heard can be compared for equality.
  accu.FireKnobChanged(sender, kId, 0.25);
  EXPECT_EQ(remover.heard, std::vector<double>{0.25});
  EXPECT_TRUE(masked.heard.empty());
  EXPECT_TRUE(victim.heard.empty());
  EXPECT_EQ(last.heard, std::vector<double>{0.25});
}

// The Put functions store what they get and fire one code each, while SetValue limits to the range
// from 0 to the maximum. 250 therefore becomes 200, the maximum set just before, although PutValue
// kept 150 above the then maximum of 100.
TEST(SkinKnobSetters, SettersFireTheirCodesAndSetValueLimits) {
  struct Listener : COVPropertyChangedListener {
    std::vector<int> codes;
    void OnPropertyChanged(COV_Sender&, int code) override { codes.push_back(code); }
  } listener;
  COV_Knob knob;
  knob.Init(1, 100, 50, 0, OVK_DEFAULT_FLAGS, nullptr);
  knob.COVPropertyChangedListenerAccu::AddListener(&listener, 0);
  knob.PutValue(150);  // unchecked
  EXPECT_EQ(knob.GetValue(), 150);
  knob.PutMarkValue(10);
  knob.PutMaximum(200);
  EXPECT_EQ(listener.codes, (std::vector<int>{OVPC_KNOB_VALUE, OVPC_KNOB_MARK, OVPC_KNOB_MAXIMUM}));
  struct Case {
    int value;
    bool force;
    int after;
  } cases[] = {{-5, false, 0}, {250, false, 200}, {120, false, 120}};
  for (const Case& c : cases) {
    knob.SetValue(c.value, c.force);
    EXPECT_EQ(knob.GetValue(), c.after) << c.value;
  }
  listener.codes.clear();
  knob.SetValue(120, false);  // equal and not forced: nothing
  EXPECT_TRUE(listener.codes.empty());
  knob.SetValue(120, true);
  EXPECT_EQ(listener.codes, (std::vector<int>{OVPC_KNOB_VALUE}));
  // The remembered value is still 0 after all these changes; setting a value from code does not
  // store the old one as a click does.
  EXPECT_EQ(knob.SavedValueProp.Get(), 0);
  knob.COVPropertyChangedListenerAccu::RemoveListener(&listener);
}

// The extended look wins when both flags are set, and with neither flag the base look is made.
// Before Init there is no look at all.
TEST(SkinKnobSetters, InitPicksTheLookByTheFlags) {
  struct Case {
    DWORD flags;
    const char* look;
  } cases[] = {{0, "base"},
               {OVK_CINEMA, "cinema"},
               {OVK_EXTENDEDDESIGN, "extended"},
               {OVK_EXTENDEDDESIGN | OVK_CINEMA, "extended"}};
  for (const Case& c : cases) {
    COV_Knob knob;
    EXPECT_EQ(knob.GetLook(), nullptr);
    knob.Init(1, 100, 50, 0, c.flags, nullptr);
    COV_KnobGUIBase* look = knob.GetLook();
    ASSERT_NE(look, nullptr);
    const char* kind = dynamic_cast<COV_KnobGUIExtended*>(look)       ? "extended"
                       : dynamic_cast<COV_KnobGuiBitmapCinema*>(look) ? "cinema"
                                                                      : "base";
    EXPECT_STREQ(kind, c.look) << c.flags;
  }
  COV_Knob knob;
  knob.Init(1, 100, 50, 0, 0, nullptr);
  knob.SetColours(RGB(1, 2, 3), RGB(4, 5, 6));
  EXPECT_EQ(knob.GetLook()->GetPenColor(), RGBAColor<short>(1, 2, 3, 255));
  EXPECT_EQ(knob.GetLook()->GetDefaultPenColor(), RGBAColor<short>(4, 5, 6, 255));
  // The setter returns the previous value, first the 6 in force after Init and then the 9 set on
  // the line before.
  EXPECT_EQ(knob.SetNeedleReduction(9), 6);
  EXPECT_EQ(knob.SetNeedleReduction(3), 9);
  knob.SetLookAlpha(90);
  EXPECT_EQ(knob.GetLookAlpha(), 90);
}

// The strip of 120 by 30 holds four frames of 30 by 30. The control takes that placement size even
// though the rectangle handed in is 60 by 60, and a count of zero in either direction makes the
// set-up fail.
TEST(SkinKnobTemplate, CinemaOptionNeedsBothCountsAndTakesThePlacementSize) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_DIB strip;
  skintest::Make24(strip, 120, 30, [](int x, int) { return RGB(x, 0, 0); });
  struct Case {
    POINT count;
    bool ok;
  } cases[] = {{{4, 1}, true}, {{0, 1}, false}, {{4, 0}, false}};
  for (const Case& c : cases) {
    COV_Knob knob;
    COVKnobTemplate t;
    t.options = OVK_OPT_CREATE | OVK_OPT_INIT | OVK_OPT_CINEMA;
    t.flags = OVK_CINEMA;
    t.background = &strip;
    t.placement = RECT{0, 0, 30, 30};
    t.cinemaCount = c.count;
    EXPECT_EQ(knob.ApplyOptions(&parent, 5, &t, RECT{10, 10, 70, 70}, 0), c.ok) << c.count.x << "," << c.count.y;
    if (c.ok) {
      EXPECT_EQ(knob.GetSize().cx, 30);
      EXPECT_EQ(knob.GetSize().cy, 30);
      EXPECT_EQ(dynamic_cast<COV_KnobGuiBitmapCinema*>(knob.GetLook())->GetFrameColumns(), 4u);
    }
  }
  COV_Knob knob;
  EXPECT_FALSE(knob.ApplyOptions(nullptr, 5, nullptr, RECT{}, 0));
  COVKnobTemplate bare;  // no init: no look
  bare.options = OVK_OPT_CREATE;
  EXPECT_FALSE(knob.ApplyOptions(&parent, 6, &bare, RECT{0, 0, 40, 40}, 0));
}

TEST(SkinKnobTemplate, ExtendedTemplateLoadsItsPartsAndStartsTheSectorAtTheSweep) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_DIB sheet, dot;
  // The left half is blue and the right half red, so the colour of one pixel tells from which part
  // of the sheet a picture was cut.
  skintest::Make24(sheet, 80, 40, [](int x, int) { return x < 40 ? RGB(0, 0, 200) : RGB(200, 0, 0); });
  skintest::Make24(dot, 6, 6, [](int, int) { return RGB(0, 200, 0); });
  // The start vertex lies on a circle of radius 20 around the middle. At 30 degrees left of
  // straight down that is 20 - 20 * sin 30 = 10 and 20 + 20 * cos 30, about 37.3, so (10, 37). A
  // full circle starts at (20, 40).
  struct Case {
    const char* what;
    DWORD flags;
    const COV_DIB* indicator;
    POINT startVertex;
    COLORREF indicatorColour;
  } cases[] = {
      {"300 degrees: the sector starts at the start angle", OVK_EXTENDEDDESIGN, nullptr, {10, 37}, RGB(200, 0, 0)},
      {"full circle: straight down", OVK_EXTENDEDDESIGN | OVK_360DEGREES, nullptr, {20, 40}, RGB(200, 0, 0)},
      {"an indicator picture of its own", OVK_EXTENDEDDESIGN, &dot, {10, 37}, RGB(0, 200, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_Knob knob;
    COVKnobTemplate t;
    t.options = OVK_OPT_CREATE | OVK_OPT_INIT | OVK_OPT_POSITIONINDICATORDIB | OVK_OPT_KNOBDIB | OVK_OPT_PIVOTPOINT;
    t.flags = c.flags;
    t.background = &sheet;
    t.positionIndicator = const_cast<COV_DIB*>(c.indicator);
    t.placement = RECT{0, 0, 40, 40};
    // Without an indicator picture of its own the rectangle refers to the background sheet, whose
    // right half gives red; with one it refers to that picture.
    t.indicatorPlacement = c.indicator ? RECT{0, 0, 6, 6} : RECT{40, 0, 80, 40};
    t.knobPlacement = RECT{40, 0, 80, 40};
    t.pivotPoint = POINT{20, 20};
    ASSERT_TRUE(knob.ApplyOptions(&parent, 5, &t, RECT{0, 0, 40, 40}, 0));
    auto* look = dynamic_cast<COV_KnobGUIExtended*>(knob.GetLook());
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->GetKnobDib(), nullptr);
    EXPECT_EQ(look->GetKnobDib()->GetPixel(POINT{5, 5}), RGB(0, 0, 200));
    ASSERT_NE(look->GetRotatingKnobDib(), nullptr);
    EXPECT_EQ(look->GetRotatingKnobDib()->GetPixel(POINT{5, 5}), RGB(200, 0, 0));
    ASSERT_NE(look->GetPositionIndicatorDib(), nullptr);
    EXPECT_EQ(look->GetPositionIndicatorDib()->GetPixel(POINT{2, 2}), c.indicatorColour);
    EXPECT_EQ(look->GetStartVertex().x, c.startVertex.x);
    EXPECT_EQ(look->GetStartVertex().y, c.startVertex.y);
  }
}

TEST(SkinKnobTemplate, BitmapSizeFlagSizesTheControlToTheKnobPicture) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_DIB pic;
  skintest::Make24(pic, 64, 64, [](int, int) { return RGB(9, 9, 9); });
  // The size comes from the placement rectangle, 32 - 2 by 28 - 4, and not from the whole picture
  // of 64 by 64. Without the flag the control keeps the 50 by 50 it was created with.
  struct Case {
    DWORD flags;
    int cx, cy;
  } cases[] = {{OVK_BITMAPSIZE, 30, 24}, {0, 50, 50}};
  for (const Case& c : cases) {
    COV_Knob knob;
    ASSERT_TRUE(knob.Create(L"", WS_CHILD | SS_NOTIFY, CRect(0, 0, 50, 50), &parent, 8));
    const RECT place{2, 4, 32, 28};
    COVKnobInit init;
    init.knobBitmap = &pic;
    init.placement = &place;
    init.flags = c.flags;
    init.parent = &parent;
    ASSERT_TRUE(knob.InitWithBitmap(init));
    EXPECT_EQ(knob.GetSize().cx, c.cx) << c.flags;
    EXPECT_EQ(knob.GetSize().cy, c.cy) << c.flags;
    EXPECT_EQ(knob.GetLook()->GetKnobColor(), RGBAColor<short>(255, 0, 255, 255));
    EXPECT_EQ(knob.GetNotifyWindow(), &parent);
  }
}

const char kLayout[] =
    "[dialog]\r\n"
    "name = Probe\r\n"
    "position = 0, 0, 300, 200\r\n"
    "controlTemplateFile = Controls.ini\r\n"
    "[Volume]\r\n"
    "type = COV_Knob\r\ntemplate = DefaultKnob\r\ncreate = create\r\n"
    "style = WS_CHILD | WS_VISIBLE | WS_TABSTOP\r\n"
    "position = 20, 30, 60, 70\r\n";

TEST(SkinKnobLayout, LayoutKnobTakesTheDefaultSkinTemplateAndDraws) {
  COVGUIUtils utils;  // the name table the layout's styles are read with
  // The layout names its control type only as text, so the factory has to be registered before the
  // layout is read. It is taken out again at the end, because the registration is not tied to this
  // test's objects.
  ASSERT_TRUE(COV_Knob::RegisterWithDesigner());
  const std::string templates = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates";
  const std::string folder = skintest::FreshFolder("knob-layout");
  skintest::WriteFile(folder + "/Probe.ini", kLayout);
  ForgetIniFileText(skintest::Win(folder + "/Probe.ini").c_str());

  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
  COV_BeautyDialogDesigner designer;
  designer.SearchDirectories().push_back(skintest::WinFolder(templates));
  // Ties the layout section "Volume" to the id 601, which the created window must then carry.
  designer.RegisterControl(L"Volume", 601, nullptr, nullptr);
  ASSERT_TRUE(designer.CreateFromLayoutFile(skintest::Win(folder).c_str(), L"Probe.ini", &dialog));
  COVDesignerControlEntry e;
  ASSERT_GE(designer.FindControlEntry(L"Volume", &e), 0);
  auto* knob = dynamic_cast<COV_Knob*>(e.window);
  ASSERT_NE(knob, nullptr) << (e.window ? e.window->GetRuntimeClass()->m_lpszClassName : "no window");
  EXPECT_EQ(knob->GetDlgCtrlID(), 601);
  EXPECT_EQ(knob->GetMaximum(), 100);
  EXPECT_EQ(knob->GetMarkValue(), 50);
  EXPECT_EQ(knob->GetSize().cx, 40);
  EXPECT_EQ(knob->GetFlags(), static_cast<unsigned>(OVK_TRANSPARENT | OVK_MOUSEROTATE));
  COV_KnobGUIBase* look = knob->GetLook();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->GetPivotPoint(), COVPoint<int>(20, 20));
  EXPECT_EQ(look->GetPenColor(), RGBAColor<short>(96, 170, 255, 255));
  EXPECT_EQ(look->GetDefaultPenColor(), RGBAColor<short>(110, 112, 118, 255));
  ASSERT_NE(look->GetKnobDib(), nullptr);
  EXPECT_EQ(look->GetKnobDib()->GetWidth(), 40);

  // The knob picture shows (face inside, rim outside) with the needle at zero.
  knob->SetValue(0, true);
  look->Invalidate(knob);
  knob->Render(0);
  const uint32_t* bits = knob->GetControlRC().GetBits();
  ASSERT_NE(bits, nullptr);
  // The pixels lie row by row from the top, 40 to a row, and the mask drops the alpha byte so that
  // plain colours can be compared.
  auto at = [&](int x, int y) { return bits[y * 40 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(20, 30), 0x50'56'62u);  // face 80, 86, 98
  EXPECT_EQ(at(20, 2), 0x14'16'1Au);   // rim 20, 22, 26
  bool needle = false;
  // At zero the needle points down and to the left, 30 degrees from straight down, which passes
  // close to (15, 28). One pixel of tolerance each way allows for rounding in the drawing; the
  // colour sought is the pen colour 96, 170, 255.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) needle |= at(15 + dx, 28 + dy) == 0x60'AA'FFu;
  EXPECT_TRUE(needle);
  dialog.DestroyWindow();
  UnregisterControlFactory(L"COV_Knob");
}

// The skin keys decide what is made. Vol, with its Thumb and CTRLTYPE entries, becomes a fader,
// Pan and Bal with only a rectangle and colours become knobs, and a name without entries gives no
// control. Missing colour keys leave white and black.
TEST(SkinKnobFader, ReadSkinPicksFaderOrKnobAndCreateMakesIt) {
  const std::string folder = skintest::FreshFolder("knob-fader");
  skintest::WriteFile(folder + "/Surface.ini",
                      "[Mixer]\r\n"
                      "Vol=10,20,110,40\r\nVolThumb=8,12\r\nVol_CTRLTYPE=1\r\n"
                      "Pan=120,20,160,60\r\nPan_COL=1,2,3\r\nPan_COLDEF=4,5,6\r\n"
                      "Bal=170,20,210,60\r\n");
  CIniFile ini;
  const std::wstring file = skintest::Win(folder + "/Surface.ini");
  ini.SetFiles(file.c_str(), nullptr);
  struct Case {
    const wchar_t* name;
    int kind;
    RECT rect;
    int ctrlType;
    COLORREF colour, def;
  } cases[] = {
      {L"Vol", COV_KnobFader::KIND_FADER, {10, 20, 110, 40}, 1, 0xFFFFFF, 0},
      {L"Pan", COV_KnobFader::KIND_KNOB, {120, 20, 160, 60}, 0, RGB(1, 2, 3), RGB(4, 5, 6)},
      {L"Bal", COV_KnobFader::KIND_KNOB, {170, 20, 210, 60}, 0, 0xFFFFFF, 0},
      {L"Missing", COV_KnobFader::KIND_NONE, {0, 0, 0, 0}, 0, 0xFFFFFF, 0},
  };
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  COV_DIB background, thumb;
  skintest::Make24(background, 300, 200, [](int, int) { return RGB(30, 30, 30); });
  skintest::Make24(thumb, 24, 12, [](int, int) { return RGB(200, 200, 200); });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    COV_KnobFader kf(COV_KnobFader::KIND_NONE);
    kf.ReadSkin(L"Mixer", c.name, &ini);
    EXPECT_EQ(kf.GetKind(), c.kind);
    const RECT skin = kf.GetSkinRect();
    EXPECT_TRUE(EqualRect(&skin, &c.rect));
    EXPECT_EQ(kf.GetControlType(), c.ctrlType);
    EXPECT_EQ(kf.GetKnobColour(), c.colour);
    EXPECT_EQ(kf.GetDefaultColour(), c.def);
    // Without a background picture creation fails for every kind and leaves no control behind, so
    // the same object can be created properly further down.
    EXPECT_EQ(kf.Create(900, 100, 50, 30, &parent, nullptr, &thumb, 0), 0);
    if (c.kind == COV_KnobFader::KIND_NONE) {
      EXPECT_EQ(kf.GetControl(), nullptr);
      continue;
    }
    EXPECT_NE(kf.Create(900, 100, 50, 30, &parent, &background, &thumb, 0), 0);
    ASSERT_NE(kf.GetSafeHwnd(), nullptr);
    RECT r{};
    ::GetWindowRect(kf.GetSafeHwnd(), &r);
    // The window rectangle is in screen coordinates. The size must be that of the skin rectangle,
    // 100 by 20 for Vol and 40 by 40 for the knobs.
    parent.ScreenToClient(&r);
    EXPECT_EQ(r.right - r.left, c.rect.right - c.rect.left);
    EXPECT_EQ(r.bottom - r.top, c.rect.bottom - c.rect.top);
    kf.SetRange(0, 200, 100);
    kf.SetValue(150, false);
    if (c.kind == COV_KnobFader::KIND_KNOB) {
      ASSERT_NE(kf.GetKnob(), nullptr);
      EXPECT_EQ(kf.GetControl(), kf.GetKnob());
      EXPECT_EQ(kf.GetKnob()->GetMaximum(), 200);
      EXPECT_EQ(kf.GetKnob()->GetMarkValue(), 100);
      EXPECT_EQ(kf.GetKnob()->GetValue(), 150);
      EXPECT_EQ(kf.GetKnob()->GetLook()->GetPenColor(), RGBAColor<short>::FromColorRef(c.colour));
    } else {
      ASSERT_NE(kf.GetFader(), nullptr);
      EXPECT_EQ(kf.GetControl(), kf.GetFader());
      EXPECT_NE(kf.GetFader()->GetFlags() & OVF_HORIZONTAL, 0u);
      EXPECT_EQ(kf.GetFader()->GetMaximum(), 200);
      EXPECT_EQ(kf.GetFader()->GetValue(), 150);
    }
  }
}

}  // namespace
