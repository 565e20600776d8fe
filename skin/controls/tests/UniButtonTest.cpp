/*
 * Drives COV_UniButton with simulated mouse input, sent messages and direct calls, then checks its
 * state bits, its listener calls, what its parent receives and the pixels it paints. Many tests
 * build the button through MakeButton under the fixture's parent window, act through Press,
 * Release or ClickAt, and read the logs kept by Parent and the listener classes. Posted messages
 * reach those logs only when the queue is pumped, so a test pumps after creation, clears the logs
 * and then acts. The animation, shape and resize switches and the colour chooser are process-wide,
 * so whoever changes them has to set them back.
 */
#include "skin/controls/UniButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

namespace hl = sonvera::win32::user::headless;
using skintest::Canvas;

// Empties the thread's message queue and returns. PeekMessageW comes back at once when nothing
// waits, so this cannot block, but it also does not wait for a timer that is not yet due;
// PumpUntil is for that. Messages posted by a handler during the loop are handled in the same
// call.
void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps and tests the condition every 2 ms or so, and returns true as soon as it holds. With a
// condition that is always false it is simply a timed pump, as in
// NoAnimationTimersWithTheSwitchOff with 300 ms. The time bound is looked at only between passes,
// so a slow handler can overrun it.
bool PumpUntil(const std::function<bool()>& done, int boundMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (std::chrono::steady_clock::now() < end) {
    PumpAll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last drain and check after the deadline, so a condition met during the final sleep still
  // counts.
  PumpAll();
  return done();
}

constexpr UINT kMouseDown = 0x9321;  // the process-wide press notification of these tests

// Records, in arrival order, what the buttons send or post to their parent.
class Parent : public CWnd {
 public:
  // A WM_COMMAND is logged as "cmd", control id, notification code, taken from the low and high
  // word of wParam: a plain click on button 7 reads "cmd 7 0", since BN_CLICKED is 0.
  std::vector<std::string> log;
  std::vector<std::pair<UINT, LPARAM>> forwarded;  // (message, lParam)
  // Returns the lParams of one forwarded message kind in arrival order. The result is a copy, so a
  // test may clear the member afterwards and still look at it.
  std::vector<LPARAM> Forwarded(UINT message) const {
    std::vector<LPARAM> out;
    for (auto [m, lp] : forwarded)
      if (m == message) out.push_back(lp);
    return out;
  }

 protected:
  // Logs first and then passes the message on to CWnd, so recording does not change how the parent
  // reacts. Sent messages appear in the log at once, posted ones only after a pump.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND)
      log.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    else if (message == OVB_MSG_PRESSED)
      log.push_back("pressed");
    else if (message == kMouseDown)
      log.push_back("mousedown");
    else if (message >= OVB_MSG_FWD_MOVE && message <= OVB_MSG_FWD_RUP) {
      // Logged as the distance from OVB_MSG_FWD_MOVE, so a forwarded move reads "fwd 0".
      log.push_back("fwd " + std::to_string(message - OVB_MSG_FWD_MOVE));
      forwarded.emplace_back(message, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Logs the button's callbacks by short names in the order they come. The two switches change what
// it answers: refuse turns down a left press at the query stage, and swallowKey claims a key
// before it is translated.
class Listener : public COV_UniButtonListener {
 public:
  std::vector<std::string> log;
  bool refuse = false;
  bool swallowKey = false;
  bool OnQueryButtonDown(COV_Sender&, UINT, POINT) override {
    log.push_back("query");
    return !refuse;
  }
  void OnButtonDown(COV_Sender&, UINT flags, POINT pt) override {
    log.push_back("down");
    downs.push_back(std::chrono::steady_clock::now());
    lastFlags = flags, lastPoint = pt;
  }
  void OnTrackingEnd(COV_Sender&) override { log.push_back("trackend"); }
  void OnButtonUp(COV_Sender&, UINT, POINT) override { log.push_back("up"); }
  void OnClicked(COV_Sender&, UINT, POINT) override { log.push_back("clicked"); }
  void OnRightButtonDown(COV_Sender&, UINT, POINT) override { log.push_back("rdown"); }
  void OnRightClicked(COV_Sender&, UINT, POINT) override { log.push_back("rclicked"); }
  void OnMouseEnter(COV_Sender&, POINT, UINT) override { log.push_back("enter"); }
  bool OnPreTranslateKey(COV_Sender&, MSG*) override { return swallowKey; }
  // One time stamp for each OnButtonDown, so auto-repeat calls are counted and timed along with
  // the press itself.
  std::vector<std::chrono::steady_clock::time_point> downs;
  // Starts at a value the tests do not expect, as lastPoint does with -1, so that a later 0 shows
  // OnButtonDown really ran and wrote it.
  UINT lastFlags = 99;
  POINT lastPoint{-1, -1};
};

// Paints exactly as WM_PAINT does, into a test canvas.
class TestButton : public COV_UniButton {
 public:
  // DrawInto has to run before the blit, because the blit takes its picture from m_rc. Both use
  // the client rectangle, so a canvas coordinate is the same as a client coordinate of the button,
  // and alpha 255 copies the picture at full strength.
  void PaintTo(HDC dc) {
    RECT client{};
    GetClientRect(&client);
    DrawInto(CDC::FromHandle(dc), client);
    m_rc.BlitWith(CDC::FromHandle(dc), client, OVRC_BLIT_COPY, 255);
  }
};

// Tests add these up by hand: the point 5,5 inside the button is 15,25 in the parent and 115,125
// on the screen once kOrgX and kOrgY are added. The fixture's parent is a plain popup without
// border or caption, so its client origin is its window position.
constexpr int kX = 10, kY = 20, kW = 80, kH = 24;  // button rectangle in the parent
constexpr int kOrgX = 100, kOrgY = 100;            // parent's client origin on the screen

// Everything MakeButton needs, with defaults for a plain 80 by 24 button. The pictures are only
// pointed to and stay the property of the test. A test that changes rect must keep buttons from
// overlapping if it clicks them.
struct Options {
  unsigned flags = 0, xflags = 0;
  DWORD style = WS_VISIBLE | WS_TABSTOP;
  RECT rect{kX, kY, kX + kW, kY + kH};
  std::wstring text = L"OK";
  const COV_DIB* standard = nullptr;
  const COV_DIB* pressed = nullptr;
  const COV_DIB* disabled = nullptr;
  const COV_DIB* hilite = nullptr;
  RECT placement{0, 0, kW, kH};
};

// Splits the options in two: the template carries flags, pictures and the part of the pictures to
// use, the apply info carries position, style and caption. InitFromOptions then creates and sets
// up the window in one call. The casts are needed because the template's picture pointers are not
// const.
bool MakeButton(COV_UniButton& b, CWnd& parent, int id, const Options& o) {
  COVButtonTemplate t;
  // The mouse-over option is set only when a hilite picture is given, so a button made from
  // default options has no mouse-over state.
  t.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW | OVB_OPT_INIT | (o.hilite ? OVB_OPT_MOUSEOVERSTATE : 0u);
  t.flags = o.flags;
  t.extendedFlags = o.xflags;
  t.standard = const_cast<COV_DIB*>(o.standard);
  t.pressed = const_cast<COV_DIB*>(o.pressed);
  t.disabled = const_cast<COV_DIB*>(o.disabled);
  t.hilite = const_cast<COV_DIB*>(o.hilite);
  t.placement = o.placement;
  COVDesignerApplyInfo info;
  info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
  info.position = o.rect;
  info.style = o.style;
  info.text = o.text;
  return b.InitFromOptions(&parent, id, &t, &info);
}

class SkinUniButtonTest : public ::testing::Test {
 protected:
  // Both switches start off, so a test that needs animation or shapes must turn them on itself,
  // and do so before it sets up the button. The parent is a visible 400 by 300 popup at 100,100,
  // which leaves the screen point 1000,1000 outside it.
  void SetUp() override {
    COV_SimpleControl::SetMouseDownMessage(kMouseDown);
    EnableAnimatedControls(false);
    EnableShapedControls(false);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kOrgX, kOrgY, 400, 300,
                                nullptr, nullptr));
  }
  void TearDown() override {
    // Takes the mouse off the parent, so that the next test does not start with the mouse resting
    // where its button will appear.
    hl::MouseMove(1000, 1000);
    PumpAll();
    COV_SimpleControl::SetMouseDownMessage(0);
    EnableAnimatedControls(false);
    EnableShapedControls(false);
    // The chooser is static and the one installed by a test captures that test's local variables,
    // so it must not outlive the test.
    COV_UniButton::SetColorChooserForTesting(nullptr);
  }
  // Takes parent client coordinates. The mouse is moved there before the button goes down, so each
  // press also brings a move message; the shaped button test counts that move as well.
  void Press(int x, int y) {
    hl::MouseMove(kOrgX + x, kOrgY + y);
    hl::MouseButton(VK_LBUTTON, true, kOrgX + x, kOrgY + y);
    PumpAll();
  }
  void Release(int x, int y) {
    hl::MouseMove(kOrgX + x, kOrgY + y);
    hl::MouseButton(VK_LBUTTON, false, kOrgX + x, kOrgY + y);
    PumpAll();
  }
  // The queue is drained between press and release, so all that the press posts has been handled
  // before the release arrives.
  void ClickAt(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  Parent parent;
};

TEST_F(SkinUniButtonTest, ClickSendsThenPostsNotificationsInOrder) {
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 7, Options{}));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, 0);
  PumpAll();
  parent.log.clear();
  ClickAt(kX + 5, kY + 5);
  // The first three entries belong to the press, the last two to the release, and the closing 0 is
  // BN_CLICKED. The whole list is compared, so an extra, missing or reordered notification fails
  // the test.
  EXPECT_EQ(parent.log, (std::vector<std::string>{"pressed", "cmd 7 36866", "mousedown", "cmd 7 36867", "cmd 7 0"}));
  EXPECT_EQ(l.log, (std::vector<std::string>{"query", "down", "trackend", "up", "clicked"}));
  // The mask joins three bits: 0x02 is the pressed look, 0x08 is tracking and 0x10 is set while
  // the right button is held, as RightClickInside shows.
  EXPECT_EQ(b.GetState() & 0x1A, 0u);  // neither pressed nor tracking
  // Without OVB_STATUS a click leaves the check state alone.
  EXPECT_EQ(b.GetCheck(), 0);
}

TEST_F(SkinUniButtonTest, PressMoveOutAndReleaseIsNoClick) {
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 7, Options{}));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, 0);
  PumpAll();
  Press(kX + 5, kY + 5);
  EXPECT_NE(b.GetState() & 0x2, 0u);
  // Screen x is 100 + 10 + 80 + 30 = 220, while the button ends at 190. The button still notices
  // the move because it is tracking a press.
  hl::MouseMove(kOrgX + kX + kW + 30, kOrgY + kY + 5);
  PumpAll();
  EXPECT_EQ(b.GetState() & 0x2, 0u);  // the pressed look is gone while outside
  hl::MouseMove(kOrgX + kX + 6, kOrgY + kY + 5);
  PumpAll();
  EXPECT_NE(b.GetState() & 0x2, 0u);  // and back when over it again
  // Both logs are cleared just before the release, so what follows is the release alone: the
  // listener hears the end of tracking and the button going up, but no click, and the parent hears
  // nothing.
  parent.log.clear();
  l.log.clear();
  Release(kX + kW + 30, kY + 5);
  EXPECT_EQ(l.log, (std::vector<std::string>{"trackend", "up"}));
  EXPECT_TRUE(parent.log.empty());
}

TEST_F(SkinUniButtonTest, RefusedPressChangesNothingButRightPressOutsideNotifies) {
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 7, Options{}));
  Listener l;
  l.refuse = true;
  b.COV_UniButtonListenerAccu::AddListener(&l, 0);
  PumpAll();
  parent.log.clear();
  // The whole state word can be compared, although Press also moves the mouse onto the button,
  // because default options give no hilite picture and so no mouse-over state that could flip a
  // bit.
  const unsigned before = b.GetState();
  Press(kX + 5, kY + 5);
  EXPECT_EQ(b.GetState(), before);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_TRUE(parent.log.empty());  // not even the press notification
  EXPECT_EQ(l.log, (std::vector<std::string>{"query"}));
  Release(kX + 5, kY + 5);
  // A right press outside the button (the button holds no capture) reaches
  // the button only when routed to it; send it directly.
  b.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(kW + 10, 5));
  // There is no pump between the SendMessage and this check, so the press notification must be
  // delivered directly and not posted. The client x of 90 lies beyond the width of 80, so the
  // parent is told about the press while the button itself does not start tracking.
  EXPECT_EQ(parent.log, (std::vector<std::string>{"mousedown"}));
  EXPECT_EQ(b.GetState() & 0x10, 0u);
}

TEST_F(SkinUniButtonTest, RightClickInside) {
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 9, Options{}));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, 0);
  PumpAll();
  parent.log.clear();
  hl::MouseMove(kOrgX + kX + 4, kOrgY + kY + 4);
  hl::MouseButton(VK_RBUTTON, true, kOrgX + kX + 4, kOrgY + kY + 4);
  PumpAll();
  EXPECT_NE(b.GetState() & 0x10, 0u);
  hl::MouseButton(VK_RBUTTON, false, kOrgX + kX + 4, kOrgY + kY + 4);
  PumpAll();
  // A right press is not put to OnQueryButtonDown: there is no "query" entry here, unlike in the
  // left click sequence. The parent likewise gets no "pressed" and only one command, sent with
  // code 2.
  EXPECT_EQ(l.log, (std::vector<std::string>{"rdown", "trackend", "rclicked"}));
  EXPECT_EQ(parent.log, (std::vector<std::string>{"mousedown", "cmd 9 2"}));
}

TEST_F(SkinUniButtonTest, StatusButtonsToggleAndRadioGroupsFollowWsGroup) {
  TestButton status;
  Options so;
  so.flags = OVB_STATUS;
  ASSERT_TRUE(MakeButton(status, parent, 5, so));
  PumpAll();
  for (int expected : {1, 0, 1}) {
    ClickAt(kX + 5, kY + 5);
    EXPECT_EQ(status.GetCheck(), expected);
  }
  // The first radio button takes the same rectangle, so this one has to be gone before the clicks
  // below.
  status.DestroyWindow();

  // Two groups: r[0..2] (r[0] has WS_GROUP) and r[3..4] (r[3] has WS_GROUP).
  TestButton r[5];
  // The buttons stand 30 pixels apart, so the parent y of a click picks one: 20 + 30 + 5 = 55
  // falls in r[1], which covers 50 to 74, and 20 + 90 + 5 = 115 falls in r[3], which covers 110 to
  // 134.
  for (int i = 0; i < 5; ++i) {
    Options o;
    o.flags = OVB_STATUS | OVB_RADIO;
    // WS_GROUP opens a group that runs to the next sibling with the style. The order of creation
    // therefore matters: r[0] to r[2] form one group, r[3] and r[4] the other.
    o.style = WS_VISIBLE | ((i == 0 || i == 3) ? WS_GROUP : 0);
    o.rect = RECT{kX, kY + i * 30, kX + kW, kY + i * 30 + kH};
    ASSERT_TRUE(MakeButton(r[i], parent, 20 + i, o));
  }
  PumpAll();
  // One button is checked in each group beforehand, so the click on r[1] can show both effects:
  // r[0] loses its check and r[4] keeps it.
  r[4].SetCheck(1, true);
  r[0].SetCheck(1, true);
  ClickAt(kX + 5, kY + 30 + 5);  // r[1]
  EXPECT_EQ(r[1].GetCheck(), 1);
  EXPECT_EQ(r[0].GetCheck(), 0);
  EXPECT_EQ(r[2].GetCheck(), 0);
  EXPECT_EQ(r[4].GetCheck(), 1);  // other group untouched
  ClickAt(kX + 5, kY + 30 + 5);   // a checked radio button stays checked
  EXPECT_EQ(r[1].GetCheck(), 1);
  ClickAt(kX + 5, kY + 90 + 5);  // r[3] unchecks r[4] only
  EXPECT_EQ(r[3].GetCheck(), 1);
  EXPECT_EQ(r[4].GetCheck(), 0);
  EXPECT_EQ(r[1].GetCheck(), 1);
}

TEST_F(SkinUniButtonTest, SetCheckAndBmSetCheck) {
  // The two ways in differ. SetCheck turns a value of 2 into checked and leaves the tab stop,
  // while BM_SETCHECK with 2 ends up unchecked. The message also takes WS_TABSTOP away, even when
  // the button ends unchecked, unless OVB_XFLG_NOTABSTOPREMOVE is set.
  struct Case {
    bool viaMessage;
    int value;
    unsigned xflags;
    int checked;
    bool tabStop;
  } cases[] = {
      {false, 2, 0, 1, true},  {false, 1, 0, 1, true},
      {true, 2, 0, 0, false},  {true, 1, 0, 1, false},
      {true, 1, OVB_XFLG_NOTABSTOPREMOVE, 1, true},
  };
  for (const Case& c : cases) {
    TestButton b;
    Options o;
    o.xflags = c.xflags;
    ASSERT_TRUE(MakeButton(b, parent, 3, o));
    if (c.viaMessage)
      EXPECT_EQ(b.SendMessage(BM_SETCHECK, c.value, 0), 1);
    else
      b.SetCheck(c.value, true);
    EXPECT_EQ(b.SendMessage(BM_GETCHECK, 0, 0), c.checked) << c.value;
    EXPECT_EQ((b.CWnd::GetStyle() & WS_TABSTOP) != 0, c.tabStop) << c.value;
    b.DestroyWindow();
  }
  COV_UniButton noWindow;
  // Without a window the call does nothing harmful and reports 0.
  EXPECT_EQ(noWindow.SetCheck(1, false), 0);
}

TEST(SkinUniButtonRepeat, DelaySequence) {
  // From 160: 160 .. 151, then 110 .. 101, 70 .. 66, 45 .. 26, 20 .. 1, 0, 0.
  std::vector<UINT> seq{160};
  while (seq.size() < 200) seq.push_back(COV_UniButton::NextRepeatDelay(seq.back()));
  // The pairs sit at both ends of each run, given as index and delay: index 9 is still 151 and
  // index 10 is already 110, index 24 is 66 and index 25 is 45. Index 199 shows that a delay of 0
  // is followed by 0 and does not wrap around.
  const std::vector<std::pair<size_t, UINT>> checks{{0, 160}, {9, 151}, {10, 110}, {19, 101}, {20, 70},
                                                    {24, 66}, {25, 45}, {44, 26}, {45, 20}, {64, 1},
                                                    {65, 0},  {66, 0}, {199, 0}};
  for (auto [i, v] : checks) EXPECT_EQ(seq[i], v) << i;
}

TEST_F(SkinUniButtonTest, AutoRepeatWhileHeld) {
  TestButton b;
  Options o;
  o.flags = OVB_PRESS_BUTTON;
  ASSERT_TRUE(MakeButton(b, parent, 4, o));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, OVB_EV_BUTTONDOWN);
  PumpAll();
  const auto pressed = std::chrono::steady_clock::now();
  Press(kX + 5, kY + 5);
  ASSERT_TRUE(PumpUntil([&] { return l.downs.size() >= 3; }));
  // downs[0] is the press itself and downs[1] the first repeat, which is due after the starting
  // delay of 160 ms. The bound of 150 leaves 10 ms of tolerance.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(l.downs[1] - pressed).count(), 150);
  EXPECT_EQ(l.lastFlags, 0u);
  // The press was at 5,5, but a repeat reports flags 0 and the centre of the button, here 40,12.
  // These values therefore show that the last call came from the repeat and not from the mouse.
  EXPECT_EQ(l.lastPoint.x, kW / 2);
  EXPECT_EQ(l.lastPoint.y, kH / 2);
  EXPECT_LT(b.GetAutoRepeatDelay(), 160u);
  Release(kX + 5, kY + 5);
  // Holding shortens the delay step by step; the release puts it back to 160, so the next press
  // starts slowly again.
  EXPECT_EQ(b.GetAutoRepeatDelay(), 160u);
  const size_t count = l.downs.size();
  // The 400 ms are longer than the longest delay of 160, so a timer left running after the release
  // would have fired by now and raised the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  PumpAll();
  EXPECT_EQ(l.downs.size(), count);
}

TEST_F(SkinUniButtonTest, HandledKeysAndPreTranslate) {
  struct Case {
    UINT vk;
    unsigned mask;
    bool clicks;
  } cases[] = {
      {VK_RETURN, OVB_HANDLE_DEFAULT, true}, {VK_PRIOR, OVB_HANDLE_DEFAULT, true},
      {VK_NEXT, OVB_HANDLE_DEFAULT, true},   {VK_SPACE, OVB_HANDLE_DEFAULT, false},
      {VK_SPACE, OVB_HANDLE_SPACE, true},    {VK_RETURN, OVB_HANDLE_NONE, false},
  };
  for (const Case& c : cases) {
    TestButton b;
    ASSERT_TRUE(MakeButton(b, parent, 6, Options{}));
    b.SetHandledKeys(c.mask);
    Listener l;
    b.COV_UniButtonListenerAccu::AddListener(&l, OVB_EV_CLICKED);
    // Only the key down is sent, so the click has to come from it without waiting for the key up.
    // The listener is registered for clicks alone, which makes the size of its log the number of
    // clicks.
    b.SendMessage(WM_KEYDOWN, c.vk, 1);
    PumpAll();
    EXPECT_EQ(l.log.size(), c.clicks ? 1u : 0u) << c.vk;
    b.DestroyWindow();
  }
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 6, Options{}));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, OVB_EV_PRETRANSLATEKEY);
  MSG msg{b.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  l.swallowKey = true;
  // PreTranslateMessage hands back the listener's answer: true means the key is used up, false
  // lets it go on to normal translation.
  EXPECT_TRUE(b.PreTranslateMessage(&msg));
  l.swallowKey = false;
  EXPECT_FALSE(b.PreTranslateMessage(&msg));
}

TEST_F(SkinUniButtonTest, DialogCodes) {
  // The codes are the DLGC_ bits of WM_GETDLGCODE. 0x2000 marks a button, 0x10 adds default push
  // button and 0x20 push button that is not the default, chosen by focus. 0x40 marks a radio
  // button. A status button gets 0x2000 alone, and without OVB_HANDLE_SHORTCUTS a plain button
  // answers 4, which asks for all keys.
  struct Case {
    unsigned flags;
    bool focused;
    LRESULT code;
  } cases[] = {
      {OVB_HANDLE_SHORTCUTS, true, 0x2010},
      {OVB_HANDLE_SHORTCUTS, false, 0x2020},
      {OVB_HANDLE_SHORTCUTS | OVB_RADIO | OVB_STATUS, false, 0x2040},
      {OVB_HANDLE_SHORTCUTS | OVB_STATUS, false, 0x2000},
      {OVB_RADIO, false, 0x40},
      {0, false, 4},
  };
  for (const Case& c : cases) {
    TestButton b;
    Options o;
    o.flags = c.flags;
    ASSERT_TRUE(MakeButton(b, parent, 6, o));
    // The answer depends on who has the focus when the message arrives, so the focus is placed
    // explicitly in both cases and not left over from the previous round.
    if (c.focused) b.SetFocus();
    else parent.SetFocus();
    EXPECT_EQ(b.SendMessage(WM_GETDLGCODE, 0, 0), c.code) << std::hex << c.flags;
    b.DestroyWindow();
  }
}

// The default skin's button strip: normal, pressed, disabled, mouse over.
TEST_F(SkinUniButtonTest, StatesPaintTheCellsOfTheDefaultSkinStrip) {
  const std::string path =
      sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates/Bitmaps/Button.bmp";
  COV_DIB strip;
  ASSERT_TRUE(strip.LoadBMP(skintest::Mapped(path).c_str())) << path;
  ASSERT_EQ(strip.GetWidth(), 4 * kW);
  COV_DIB cells[4];
  // Cell i covers x from i * 80 up to but not including (i + 1) * 80, so the disabled cell, number
  // 2, is cut from 160 to 240. The width check above guarantees that all four cuts lie inside the
  // strip.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(cells[i].CopyFrom(strip, RECT{i * kW, 0, (i + 1) * kW, kH}));
  TestButton b;
  Options o;
  o.text = L"";
  o.standard = &cells[0], o.pressed = &cells[1], o.disabled = &cells[2], o.hilite = &cells[3];
  ASSERT_TRUE(MakeButton(b, parent, 8, o));
  PumpAll();
  Canvas canvas(kW, kH, 0xFF000000);
  const POINT probes[] = {{1, 1}, {kW / 2, kH / 2}, {kW - 3, kH - 4}, {3, kH - 2}};
  // Paints the button afresh and compares four points with the matching cell of the strip. For
  // cell 3 the probe 40,12 is compared with the strip's pixel 280,12.
  auto expectCell = [&](int cell, const char* what) {
    b.PaintTo(canvas.dc());
    for (POINT p : probes) EXPECT_EQ(canvas.At(p.x, p.y), strip.GetPixel(POINT{cell * kW + p.x, p.y})) << what;
  };
  expectCell(0, "normal");
  hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + 5);
  PumpAll();
  EXPECT_NE(b.GetState() & 0x4, 0u);
  expectCell(3, "hover");
  Press(kX + 5, kY + 5);
  expectCell(1, "pressed");
  Release(kX + 5, kY + 5);
  hl::MouseMove(kOrgX + 300, kOrgY + 250);
  // The button does not have to notice at once that the mouse has left, so this waits for the
  // mouse-over bit 0x4 to clear; a single pump might be too early.
  ASSERT_TRUE(PumpUntil([&] { return (b.GetState() & 0x4) == 0; }));
  expectCell(0, "left again");
  b.SetFocusState(true);
  b.PaintTo(canvas.dc());
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));  // dotted focus frame: odd x + y
  EXPECT_EQ(canvas.At(0, 0), strip.GetPixel(POINT{0, 0}));
  EXPECT_EQ(canvas.At(kW / 2, kH / 2), strip.GetPixel(POINT{kW / 2, kH / 2}));
  b.SetFocusState(false);
  b.EnableWindow(FALSE);
  PumpAll();
  expectCell(2, "disabled");
}

TEST_F(SkinUniButtonTest, ColourButtonPicksOnlyOnAReleaseOverIt) {
  TestButton b;
  Options o;
  o.flags = OVB_COLORBUTTON;
  ASSERT_TRUE(MakeButton(b, parent, 8, o));
  PumpAll();
  int asked = 0;
  // The chooser below captures this by reference, so assigning a new value later changes what it
  // answers without installing it again.
  int answer = RGB(1, 2, 3);
  COV_UniButton::SetColorChooserForTesting([&](HWND owner) {
    ++asked;
    EXPECT_EQ(owner, parent.GetSafeHwnd());
    return answer;
  });
  Press(kX + 5, kY + 5);
  Release(kX + kW + 40, kY + 5);  // dragged off: no dialog
  EXPECT_EQ(asked, 0);
  ClickAt(kX + 5, kY + 5);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(b.GetLook()->MarkerColor.Get(), RGBAColor<short>(1, 2, 3, 255));
  // An answer of -1 means no colour was picked: the chooser is asked again, but the marker keeps
  // the colour from the first pick.
  answer = -1;  // cancelled
  ClickAt(kX + 5, kY + 5);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(b.GetLook()->MarkerColor.Get(), RGBAColor<short>(1, 2, 3, 255));
}

TEST_F(SkinUniButtonTest, ShapedButtonGetsItsMaskAtSetUpAndForwardsTransparentPresses) {
  // Has to be on before Init, because the visibility mask is built during set-up and the fixture
  // starts with the switch off.
  EnableShapedControls(true);
  // Mask: magenta, the colour at the mask origin, marks the shape (left
  // half); the black right half is transparent.
  COV_DIB mask, picture;
  skintest::Make24(mask, kW, kH, [](int x, int) { return x < kW / 2 ? RGB(255, 0, 255) : RGB(0, 0, 0); });
  skintest::Make24(picture, kW, kH, [](int, int) { return RGB(0, 128, 0); });
  TestButton b;
  ASSERT_TRUE(b.CWnd::Create(L"Button", L"", WS_CHILD | WS_VISIBLE, RECT{kX, kY, kX + kW, kY + kH}, &parent, 12));
  const RECT placement{0, 0, kW, kH};
  const POINT origin{0, 0};
  ASSERT_TRUE(b.Init(12, &picture, nullptr, L"", OVB_MASKED_BUTTON, nullptr, nullptr, nullptr, &placement, &mask,
                     &origin, 0, true));
  EXPECT_NE(b.GetFlags() & OVB_MASKED_BUTTON, 0u);  // kept: the mask was built at set-up
  ASSERT_TRUE(b.GetControlRC().GetVisibilityMask());
  EXPECT_TRUE(b.GetControlRC().GetVisibilityMask()->IsSet(5, 6));
  EXPECT_FALSE(b.GetControlRC().GetVisibilityMask()->IsSet(kW - 5, 6));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, OVB_EV_BUTTONDOWN);
  PumpAll();
  parent.log.clear();
  Press(kX + kW - 5, kY + 6);  // transparent pixel
  EXPECT_TRUE(l.log.empty());
  const std::vector<LPARAM> presses = parent.Forwarded(OVB_MSG_FWD_LDOWN);
  ASSERT_EQ(presses.size(), 1u);
  // With these numbers the press arrives with 85 in the high word and 26 in the low word, which is
  // the reverse of the usual mouse lParam. A parent that reads it with the ordinary macros would
  // swap x and y.
  EXPECT_EQ(HIWORD(presses[0]), kX + kW - 5);  // x in the high word, parent coordinates
  EXPECT_EQ(LOWORD(presses[0]), kY + 6);
  EXPECT_EQ(parent.Forwarded(OVB_MSG_FWD_MOVE).size(), 1u);  // the move there was transparent too
  Release(kX + kW - 5, kY + 6);
  parent.forwarded.clear();
  // A forwarded press on a transparent pixel is not forwarded again.
  b.SendMessage(0x9012, 0, MAKELPARAM(6, kW - 6));  // y low, x high
  b.SendMessage(0x9011, 0, MAKELPARAM(6, kW - 6));
  PumpAll();
  EXPECT_TRUE(parent.forwarded.empty());
  EXPECT_TRUE(l.log.empty());
  Press(kX + 5, kY + 6);  // a pixel of the shape
  EXPECT_EQ(l.log.size(), 1u);
  EXPECT_TRUE(parent.Forwarded(OVB_MSG_FWD_LDOWN).empty());
  Release(kX + 5, kY + 6);

  // Without a mask bitmap the flag is dropped.
  TestButton plain;
  ASSERT_TRUE(plain.CWnd::Create(L"Button", L"", WS_CHILD, RECT{0, 0, kW, kH}, &parent, 13));
  ASSERT_TRUE(plain.Init(13, &picture, nullptr, L"", OVB_MASKED_BUTTON, nullptr, nullptr, nullptr, &placement,
                         nullptr, nullptr, 0, true));
  EXPECT_EQ(plain.GetFlags() & OVB_MASKED_BUTTON, 0u);
}

// A click on the solid half of a shaped button is an ordinary click: each
// one reaches the parent as BN_CLICKED, whether the button was painted
// first, the mouse came over the transparent half, or the clicks follow
// each other as fast as a double click.
TEST_F(SkinUniButtonTest, ShapedButtonClickedOnItsSolidHalfTellsTheParent) {
  EnableShapedControls(true);
  COV_DIB mask, picture;
  skintest::Make24(mask, kW, kH, [](int x, int) { return x < kW / 2 ? RGB(255, 0, 255) : RGB(0, 0, 0); });
  skintest::Make24(picture, kW, kH, [](int x, int) { return x < kW / 2 ? RGB(0, 128, 0) : RGB(250, 250, 250); });
  enum Before { kNothing, kPainted, kOverTheTransparentHalf };
  const struct Case {
    Before before;
    int clicks;
  } cases[] = {{kNothing, 1}, {kPainted, 1}, {kOverTheTransparentHalf, 1}, {kPainted, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "before " << c.before << ", clicks " << c.clicks);
    TestButton b;
    ASSERT_TRUE(b.CWnd::Create(L"Button", L"", WS_CHILD | WS_VISIBLE, RECT{kX, kY, kX + kW, kY + kH}, &parent, 12));
    const RECT placement{0, 0, kW, kH};
    const POINT origin{0, 0};
    ASSERT_TRUE(b.Init(12, &picture, &picture, L"", OVB_MASKED_BUTTON, nullptr, nullptr, nullptr, &placement, &mask,
                       &origin, 0, true));
    ASSERT_NE(b.GetFlags() & OVB_MASKED_BUTTON, 0u);
    if (c.before == kPainted) {
      // Invalidate followed by UpdateWindow makes the button paint here and now, so the click that
      // follows meets a button that has already been drawn.
      b.Invalidate();
      b.UpdateWindow();
    }
    if (c.before == kOverTheTransparentHalf) {
      // Both moves, to client x 76 and then 42, stay right of the edge at 40. The mouse thus gets
      // close to the solid half without touching it before the click.
      hl::MouseMove(kOrgX + kX + kW - 4, kOrgY + kY + 8);
      PumpAll();
      hl::MouseMove(kOrgX + kX + kW / 2 + 2, kOrgY + kY + 8);
      PumpAll();
    }
    PumpAll();
    parent.log.clear();
    for (int i = 0; i < c.clicks; ++i) ClickAt(kX + 6, kY + 8);
    PumpAll();
    const auto clicked = std::count(parent.log.begin(), parent.log.end(), "cmd 12 " + std::to_string(BN_CLICKED));
    EXPECT_EQ(clicked, c.clicks);
    // The list may still hold moves forwarded from the transparent half, so only press entries are
    // asked for. It is emptied at the end of each round.
    EXPECT_TRUE(parent.Forwarded(OVB_MSG_FWD_LDOWN).empty());
    EXPECT_EQ(b.GetState() & 0x0A, 0u);  // neither pressed nor tracking
    b.DestroyWindow();
    hl::MouseMove(1000, 1000);
    PumpAll();
    parent.forwarded.clear();
  }
}

TEST_F(SkinUniButtonTest, SetUpDefaultsAndIndices) {
  struct Case {
    unsigned flags;
    // Multiline text breaks at words and is centred unless another side is asked for. Multiple
    // fonts give a single line, centred vertically and ending in an ellipsis. DT_LEFT is 0, which
    // is why OVB_TEXT_LEFT adds no visible bit to the expected value.
    unsigned expected;
  } formats[] = {
      {OVB_MULTILINE | OVB_TEXT_RIGHT, DT_WORDBREAK | DT_RIGHT},
      {OVB_MULTILINE, DT_WORDBREAK | DT_CENTER},
      {OVB_MULTIPLE_FONTS | OVB_TEXT_LEFT, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
      {0, 0},
  };
  for (const Case& c : formats) {
    TestButton b;
    Options o;
    o.flags = c.flags;
    ASSERT_TRUE(MakeButton(b, parent, 2, o));
    EXPECT_EQ(b.GetLook()->GetTextFormat(), c.expected) << std::hex << c.flags;
    b.DestroyWindow();
  }
  COV_DIB pic;
  skintest::Make24(pic, kW, kH, [](int, int) { return RGB(1, 1, 1); });
  TestButton b;
  Options o;
  o.standard = &pic;
  ASSERT_TRUE(MakeButton(b, parent, 2, o));
  EXPECT_TRUE(b.SetHoverDibIndices(0, -1));
  // An index is accepted only if a picture stands behind it, and this button has just the standard
  // one. The refused call leaves the earlier hover index 0 in place, while -1 is accepted as an
  // index without a picture.
  EXPECT_FALSE(b.SetHoverDibIndices(OVB_DIB_THIRD, -1));
  EXPECT_EQ(b.GetLook()->HoverBitmapIndex.Get(), 0);
  EXPECT_FALSE(b.SetAnimationDibIndices(OVB_DIB_PRESSED, -1));
  EXPECT_TRUE(b.SetAnimationDibIndices(-1, -1));

  // A subclass template whose dialog item is missing fails and leaves the button uninitialised.
  TestButton missing;
  COVButtonTemplate t;
  t.options = OVB_OPT_SUBCLASS | OVB_OPT_INIT;
  EXPECT_FALSE(missing.InitFromOptions(&parent, 999, &t));
  EXPECT_FALSE(missing.IsInitialised());
}

TEST_F(SkinUniButtonTest, DynamicResizeFollowsTheTextWidthOnly) {
  TestButton b;
  Options o;
  o.xflags = OVB_XFLG_DYNAMICHRESIZE;
  ASSERT_TRUE(MakeButton(b, parent, 2, o));
  b.SetText(L"A much longer caption than before");
  PumpAll();
  RECT r{};
  b.GetWindowRect(&r);
  // The height must stay at exactly 24 while the width grows past 80; the flag lets the caption
  // stretch the button sideways only.
  EXPECT_EQ(r.bottom - r.top, kH);
  EXPECT_GT(r.right - r.left, kW);
}

TEST_F(SkinUniButtonTest, MarkerCentredOnTheMarkerBitmap) {
  TestButton b;
  Options o;
  o.rect = RECT{0, 0, 41, 20};
  ASSERT_TRUE(MakeButton(b, parent, 2, o));
  COV_DIB marker;
  skintest::Make24(marker, 10, 6, [](int, int) { return RGB(9, 9, 9); });
  const RECT all{0, 0, 10, 6};
  ASSERT_TRUE(b.SetDib(OVB_DIB_MARKER, &marker, &all));
  // A centred marker ignores the rectangle passed in, so both sets of coordinates give the same
  // place: (41 - 10) / 2 is 15 after rounding down and (20 - 6) / 2 is 7. With the marker's size
  // of 10 by 6 that makes 15,7,25,13.
  for (auto [l, t, r, bt] : {std::tuple{1, 0, 0, 0}, std::tuple{3, 4, 50, 60}}) {
    b.SetMarker(RGB(5, 6, 7), l, t, r, bt, OVB_MST_CENTERED);
    EXPECT_EQ(b.GetLook()->MarkerRect.Get(), COVRect<int>(15, 7, 25, 13));
  }
  b.GetLook()->SetMarkerRect(COVRect<int>(1, 1, 2, 2));
  // An empty rectangle without the centring style keeps the marker where it is and changes only
  // its colour.
  b.SetMarker(RGB(5, 6, 7), 0, 0, 0, 0, 0);
  EXPECT_EQ(b.GetLook()->MarkerRect.Get(), COVRect<int>(1, 1, 2, 2));
  EXPECT_EQ(b.GetLook()->MarkerColor.Get(), RGBAColor<short>(5, 6, 7, 255));
}

TEST_F(SkinUniButtonTest, AnimationOnlyWithTheSwitchAndRestoresThePicture) {
  COV_DIB normal, pressed;
  skintest::Make24(normal, kW, kH, [](int x, int) { return RGB(200, 40, x); });
  skintest::Make24(pressed, kW, kH, [](int, int) { return RGB(0, 0, 250); });
  TestButton b;
  Options o;
  o.standard = &normal, o.pressed = &pressed;
  ASSERT_TRUE(MakeButton(b, parent, 5, o));
  // A delay of 9 is too short and is replaced by 500. The animation flag is set even while the
  // switch is off; the switch only decides whether PlayAnimation starts anything.
  b.SetAnimation(1, 9, 0, 0, true);
  EXPECT_EQ(b.GetAnimationDelay(), 500);
  EXPECT_NE(b.GetFlags() & OVB_ANIMATION_CTRL, 0u);
  EXPECT_FALSE(b.PlayAnimation(false));  // switch off
  EXPECT_FALSE(b.EndAnimation());

  EnableAnimatedControls(true);
  b.SetAnimation(1, 120, 0, 0, true);
  // Frames are written into the button's own standard picture, so its pixel has to be read before
  // the animation starts. At 10,10 the normal picture is 200,40,10 and the pressed one 0,0,250,
  // far enough apart for a frame to show.
  COV_DIB* target = b.GetLook()->GetStateBitmap(OVB_DIB_STANDARD);
  ASSERT_NE(target, nullptr);
  const COLORREF original = target->GetPixel(POINT{10, 10});
  ASSERT_TRUE(b.PlayAnimation(false));
  EXPECT_FALSE(b.PlayAnimation(false));  // already running
  EXPECT_TRUE(b.IsAnimationRunning());
  bool changed = false;
  // The condition also does the sampling: on each pass it notes whether the pixel differs while
  // the animation runs, and it ends the wait once the animation has stopped.
  ASSERT_TRUE(PumpUntil([&] {
    if (b.IsAnimationRunning() && target->GetPixel(POINT{10, 10}) != original) changed = true;
    return !b.IsAnimationRunning();
  }));
  EXPECT_TRUE(changed);  // frames moved the picture
  EXPECT_EQ(target->GetPixel(POINT{10, 10}), original);  // saved pixels are back

  // Loop: runs until EndAnimation.
  ASSERT_TRUE(b.PlayAnimation(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  PumpAll();
  // A looping animation is still running after 600 ms, which is five times its delay of 120. It
  // has to be ended by hand, and ending it puts the saved pixels back just as the natural end
  // does.
  EXPECT_TRUE(b.IsAnimationRunning());
  EXPECT_TRUE(b.EndAnimation());
  EXPECT_FALSE(b.IsAnimationRunning());
  EXPECT_EQ(target->GetPixel(POINT{10, 10}), original);
}

TEST(SkinUniButtonDesigner, RegisteredFactoryMakesAButtonThatTakesATemplate) {
  ASSERT_TRUE(COV_UniButton::RegisterWithDesigner());
  // The class is registered as COV_UniButton, so this lower-case name shows that the lookup
  // ignores case.
  CWnd* made = CreateDesignerControl(L"cov_unibutton");
  ASSERT_NE(made, nullptr);
  auto* button = dynamic_cast<COV_UniButton*>(made);
  ASSERT_NE(button, nullptr);
  // The designer sees only a CWnd and reaches the set-up call through this second interface, so
  // the object has to offer both.
  auto* designer = dynamic_cast<IOVDesignerControl*>(made);
  ASSERT_NE(designer, nullptr);
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  COVButtonTemplate t;
  // The template asks only for set-up and text colour; the request to create the window and to
  // place it comes from the apply info. The size checked below is therefore 65 - 5 = 60 by 30 - 6
  // = 24.
  t.options = OVB_OPT_INIT | OVB_OPT_TEXTCOLOR;
  t.flags = OVB_STATUS;
  t.textColor = RGB(10, 20, 30);
  COVDesignerApplyInfo info;
  info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
  info.position = RECT{5, 6, 65, 30};
  info.style = WS_VISIBLE;
  info.text = L"Go";
  ASSERT_TRUE(designer->ApplyDesignerTemplate(&parent, 33, &t, info));
  EXPECT_TRUE(button->IsInitialised());
  EXPECT_EQ(button->GetDlgCtrlID(), 33);
  EXPECT_EQ(std::wstring(button->GetText().GetString()), L"Go");
  EXPECT_EQ(button->GetFlags(), OVB_STATUS);
  EXPECT_EQ(button->GetLook()->TextColor.Get(), RGBAColor<short>(10, 20, 30, 255));
  EXPECT_EQ(button->GetSize(), (COVSize<int>(60, 24)));
  EXPECT_FALSE(designer->ApplyDesignerTemplate(&parent, 34, nullptr, info));
  button->DestroyWindow();
  // The factory hands out a plain new object that the caller owns. Its window is destroyed first,
  // and the factory is unregistered because the registry outlives the test.
  delete made;
  UnregisterControlFactory(L"COV_UniButton");
}

}  // namespace

namespace {

// Copies the text byte for byte, line ends included, into a test file and returns its path in the
// mapped form that CIniFile is given.
std::wstring WriteSkinIni(const std::string& name, const std::string& text) {
  const std::string host = skintest::WriteTestFile(name, std::vector<uint8_t>(text.begin(), text.end()));
  return skintest::Mapped(host);
}

// A surface skin's shaped button: "_BTNTYPE"'s origin is a point of the
// whole mask bitmap, and the colour there marks the solid pixels. An origin
// outside the button's rectangle keys on magenta (what the mask reads
// outside the cut), so a mask without magenta leaves no solid pixel and no
// click at all.
TEST_F(SkinUniButtonTest, SurfaceSkinShapedButtonClicksOnlyWhereTheMaskHasTheOriginsColour) {
  COV_DIB whole, mask;
  skintest::Make24(whole, 200, 100, [](int x, int y) { return RGB(x, y, 7); });
  // White, with a black square x 30..49, y 30..49: the right half of a
  // button at 10,30..50,50.
  skintest::Make24(mask, 200, 100, [](int x, int y) {
    return x >= 30 && x < 50 && y >= 30 && y < 50 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  });
  EnableShapedControls(true);
  const struct Case {
    const char* origin;
    bool rightHalfClicks, leftHalfClicks;
  } cases[] = {
      {"35,35", true, false},  // black: the square is solid
      {"12,32", false, true},  // white: the rest is solid
      {"0,0", false, false},   // outside the button: magenta, nothing solid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // The rectangle stays the same in each round and only the origin changes. With 35,35 the
    // colour at the origin is black, so the click at 40,40 hits the black square and counts, while
    // the one at 20,40 falls on white and goes to the parent.
    const std::wstring ini = WriteSkinIni(
        "shaped-button.ini", std::string("[Player]\r\nPlay=10,30,50,50\r\nPlay_BTNTYPE=1,") + c.origin + "\r\n");
    CIniFile reader;
    reader.SetFiles(ini.c_str(), nullptr);
    TestButton play;
    ASSERT_TRUE(play.InitFromSkinIni(L"Player", L"Play", 3, 0, L"", L"Btn", &reader, &whole, &whole, nullptr, &mask,
                                     &parent, 0, nullptr));
    ASSERT_NE(play.GetFlags() & OVB_MASKED_BUTTON, 0u);
    PumpAll();
    const std::string clicked = "cmd 3 " + std::to_string(BN_CLICKED);
    for (bool right : {true, false}) {
      parent.log.clear();
      parent.forwarded.clear();
      ClickAt(right ? 40 : 20, 40);
      const bool expected = right ? c.rightHalfClicks : c.leftHalfClicks;
      EXPECT_EQ(std::count(parent.log.begin(), parent.log.end(), clicked), expected ? 1 : 0) << right;
      // Each press has to end up in exactly one place: either it becomes a click command or it is
      // forwarded to the parent once.
      EXPECT_EQ(parent.Forwarded(OVB_MSG_FWD_LDOWN).size(), expected ? 0u : 1u) << right;
    }
    play.DestroyWindow();
    hl::MouseMove(1000, 1000);
    PumpAll();
  }
}

TEST_F(SkinUniButtonTest, SetUpFromASurfaceSkin) {
  const std::wstring ini = WriteSkinIni("surface-button.ini",
                                        "[Player]\r\n"
                                        "Play=10,20,50,40\r\n"
                                        "Play_BTNTYPE=2,0,0\r\n"
                                        "Play_ANIMATION=1,10,0,0\r\n"
                                        "Play_MOUSEOVER=1\r\n"
                                        "PlayColor=1,2,3\r\n"
                                        "BtnColorP=4,5,6\r\n"
                                        "PlayHeight=17\r\n"
                                        "PlayTextOffset=3,4\r\n"
                                        "Stop=60,20,100,40\r\n"
                                        "StopTextEnable=0\r\n"
                                        "[Default]\r\n");
  CIniFile reader;
  reader.SetFiles(ini.c_str(), nullptr);
  COV_DIB whole, mask;
  // Each pixel holds its own x and y as red and green, so a single pixel of a cut tells where the
  // cut began: 10,20,7 at the button's corner means the cut starts at 10,20.
  skintest::Make24(whole, 200, 100, [](int x, int y) { return RGB(x, y, 7); });
  skintest::Make24(mask, 200, 100, [](int x, int) { return x < 30 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
  EnableShapedControls(true);
  EnableAnimatedControls(true);

  TestButton play;
  ASSERT_TRUE(play.InitFromSkinIni(L"Player", L"Play", 3, 0, L"Play", L"Btn", &reader, &whole, &whole, &whole, &mask,
                                   &parent, 0, nullptr));
  EXPECT_TRUE(play.IsInitialised());
  RECT r{};
  play.GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_EQ(std::wstring(play.GetText().GetString()), L"Play");
  COV_UniButtonGUIBase* look = play.GetLook();
  EXPECT_EQ(look->TextColor.Get(), RGBAColor<short>(1, 2, 3, 255));
  EXPECT_EQ(look->PressedColor.Get(), RGBAColor<short>(4, 5, 6, 255));  // through "Btn"
  EXPECT_EQ(look->MouseOverColor.Get(), RGBAColor<short>(0xC4, 0xC4, 0xC4, 255));  // missing: the default
  // The skin gives the height as 17, and the font stores it as -17. A negative lfHeight asks for a
  // character height and not a cell height.
  EXPECT_EQ(look->HoverFont.Get()->lfHeight, -17);
  // The two numbers become left and top of the offset, and right and bottom stay 0.
  EXPECT_EQ(look->TextOffset.Get(), COVRect<int>(3, 4, 0, 0));
  EXPECT_EQ(play.GetAnimationDelay(), 500);  // a delay of 10 or less
  EXPECT_NE(play.GetFlags() & OVB_ANIMATION_CTRL, 0u);
  EXPECT_NE(play.GetFlags() & OVB_MASKED_BUTTON, 0u);  // kind 2 is shaped like kind 1
  ASSERT_NE(look->GetStateBitmap(OVB_DIB_MOUSEOVER), nullptr);
  EXPECT_EQ(look->GetStateBitmap(OVB_DIB_STANDARD)->GetPixel(POINT{0, 0}), RGB(10, 20, 7));  // cut at the rectangle

  TestButton stop;
  ASSERT_TRUE(stop.InitFromSkinIni(L"Player", L"Stop", 4, 0, L"Stop", L"Btn", &reader, &whole, &whole, &whole, &mask,
                                   &parent, 0, nullptr));
  // StopTextEnable=0 wins over the caption passed to the call.
  EXPECT_TRUE(stop.GetText().IsEmpty());
  EXPECT_EQ(stop.GetFlags() & OVB_MASKED_BUTTON, 0u);  // no "_BTNTYPE": rectangular

  TestButton missing;
  // A button that the skin does not mention is no error: set-up succeeds and leaves a window of
  // one by one pixel, so the caller still has a valid button.
  ASSERT_TRUE(missing.InitFromSkinIni(L"Player", L"Eject", 5, 0, L"Eject", L"Btn", &reader, &whole, &whole, &whole,
                                      &mask, &parent, 0, nullptr));
  missing.GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, 1);
  EXPECT_EQ(r.bottom - r.top, 1);
}

}  // namespace

namespace {

TEST_F(SkinUniButtonTest, HoverAnimationRunsWhileTheMouseRestsAndFadesAfterItLeaves) {
  EnableAnimatedControls(true);
  COV_DIB normal, pressed;
  skintest::Make24(normal, kW, kH, [](int x, int) { return RGB(200, 40, x); });
  skintest::Make24(pressed, kW, kH, [](int, int) { return RGB(0, 0, 250); });
  TestButton b;
  Options o;
  o.standard = &normal, o.pressed = &pressed;
  ASSERT_TRUE(MakeButton(b, parent, 5, o));
  // The last argument separates the two kinds: true, as in the tests above, makes an animation
  // that PlayAnimation starts on demand, false one that follows the mouse.
  b.SetAnimation(1, 150, 0, 0, false);
  COV_DIB* target = b.GetLook()->GetStateBitmap(OVB_DIB_STANDARD);
  ASSERT_NE(target, nullptr);
  const COLORREF original = target->GetPixel(POINT{10, 10});
  PumpAll();
  EXPECT_FALSE(b.IsAnimationRunning());
  hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + 5);
  ASSERT_TRUE(PumpUntil([&] { return b.IsAnimationRunning(); }));
  EXPECT_FALSE(b.EndAnimation());  // only demand animations end on request
  ASSERT_TRUE(PumpUntil([&] { return target->GetPixel(POINT{10, 10}) != original; }));
  // Pulsing while the mouse stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  PumpAll();
  EXPECT_TRUE(b.IsAnimationRunning());
  hl::MouseMove(kOrgX + 350, kOrgY + 280);
  // Leaving does not stop the animation at once. It runs on until it has faded, so the end has to
  // be waited for before the pixel is compared.
  ASSERT_TRUE(PumpUntil([&] { return !b.IsAnimationRunning(); }));
  EXPECT_EQ(target->GetPixel(POINT{10, 10}), original);
  // A press stops a hover animation at once.
  hl::MouseMove(kOrgX + kX + 6, kOrgY + kY + 6);
  ASSERT_TRUE(PumpUntil([&] { return b.IsAnimationRunning(); }));
  // Here there is no waiting: once the press has been handled the animation must be over and the
  // original pixels back.
  Press(kX + 6, kY + 6);
  EXPECT_FALSE(b.IsAnimationRunning());
  EXPECT_EQ(target->GetPixel(POINT{10, 10}), original);
  Release(kX + 6, kY + 6);
}

TEST_F(SkinUniButtonTest, NoAnimationTimersWithTheSwitchOff) {
  COV_DIB normal;
  skintest::Make24(normal, kW, kH, [](int, int) { return RGB(9, 9, 9); });
  TestButton b;
  Options o;
  o.standard = &normal;
  ASSERT_TRUE(MakeButton(b, parent, 5, o));
  b.SetAnimation(1, 100, 0, 0, false);
  hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + 5);
  // Nothing is expected to happen, so the result is ignored. The 300 ms are three times the
  // animation delay, enough for a timer started by mistake to show itself.
  PumpUntil([] { return false; }, 300);
  EXPECT_FALSE(b.IsAnimationRunning());
  EXPECT_EQ(normal.GetPixel(POINT{1, 1}), RGB(9, 9, 9));
}

}  // namespace

namespace {

class MoveGate : public COV_UniButtonListener {
 public:
  bool swallow = false;
  int asked = 0;
  // Returning true swallows the event. The counter tells a swallowed move from one about which the
  // listener was not asked at all.
  bool OnQueryEvent(COV_Sender&, int, int) override {
    ++asked;
    return swallow;
  }
};

class CodeLog : public COVPropertyChangedListener {
 public:
  std::vector<int> codes;
  void OnPropertyChanged(COV_Sender&, int code) override { codes.push_back(code); }
};

TEST_F(SkinUniButtonTest, QueryEventMaySwallowAMove) {
  for (bool swallow : {false, true}) {
    TestButton b;
    ASSERT_TRUE(MakeButton(b, parent, 3, Options{}));
    MoveGate gate;
    gate.swallow = swallow;
    CodeLog codes;
    b.COV_UniButtonListenerAccu::AddListener(&gate, OVB_EV_QUERYEVENT);
    b.COVPropertyChangedListenerAccu::AddListener(&codes, 0);
    // Only the position changes and the size stays, so the gate is asked exactly once. If it
    // swallows the move, no OVPC_POSITION is reported and GetPosition still gives 10,20.
    b.MoveWindow(40, 50, kW, kH, FALSE);
    PumpAll();
    EXPECT_EQ(gate.asked, 1);
    const bool moved = std::find(codes.codes.begin(), codes.codes.end(), OVPC_POSITION) != codes.codes.end();
    EXPECT_EQ(moved, !swallow);
    EXPECT_EQ(b.GetPosition(), swallow ? (COVPoint<int>(kX, kY)) : (COVPoint<int>(40, 50)));
    b.COVPropertyChangedListenerAccu::RemoveListener(&codes);
  }
}

// A listener that clicks the button again from inside a notification: the
// nested click happens (the parent hears both presses) but its
// notifications are dropped, and it ends the outer tracking.
class Reentrant : public COV_UniButtonListener {
 public:
  COV_UniButton* button = nullptr;
  std::vector<std::string> log;
  void OnButtonDown(COV_Sender&, UINT, POINT) override {
    log.push_back("down");
    // Only the first call clicks again. Without this limit a nested OnButtonDown that did get
    // through would click once more, and so on without end.
    if (log.size() == 1) button->Click();
  }
  void OnClicked(COV_Sender&, UINT, POINT) override { log.push_back("clicked"); }
};

TEST_F(SkinUniButtonTest, NotificationsArrivingDuringDeliveryAreDropped) {
  TestButton b;
  ASSERT_TRUE(MakeButton(b, parent, 3, Options{}));
  Reentrant l;
  l.button = &b;
  b.COV_UniButtonListenerAccu::AddListener(&l, 0);
  PumpAll();
  parent.log.clear();
  ClickAt(kX + 5, kY + 5);
  EXPECT_EQ(l.log, (std::vector<std::string>{"down"}));
  EXPECT_EQ(std::count(parent.log.begin(), parent.log.end(), std::string("pressed")), 2);
  // The one click command comes from the nested click. It also ended the outer tracking, so the
  // real release that follows finds nothing to finish and sends no second one.
  EXPECT_EQ(std::count(parent.log.begin(), parent.log.end(), std::string("cmd 3 0")), 1);
}

TEST_F(SkinUniButtonTest, DoubleClickAndMouseEnterAndDestroy) {
  COV_DIB pic;
  skintest::Make24(pic, kW, kH, [](int, int) { return RGB(3, 3, 3); });
  TestButton b;
  Options o;
  o.flags = OVB_STATUS;
  // The hilite picture makes MakeButton turn on the mouse-over state.
  o.standard = &pic, o.hilite = &pic;
  ASSERT_TRUE(MakeButton(b, parent, 11, o));
  Listener l;
  b.COV_UniButtonListenerAccu::AddListener(&l, OVB_EV_MOUSEENTER);
  PumpAll();
  parent.log.clear();
  hl::MouseMove(kOrgX + kX + 3, kOrgY + kY + 3);
  PumpAll();
  hl::MouseMove(kOrgX + kX + 4, kOrgY + kY + 3);
  PumpAll();
  EXPECT_EQ(l.log, (std::vector<std::string>{"enter"}));  // once per visit
  b.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  // The log is read before the next pump and holds just the double click command; 5 is
  // BN_DOUBLECLICKED. The release sent next completes a click as usual, which toggles the status
  // button to checked.
  EXPECT_EQ(parent.log, (std::vector<std::string>{"cmd 11 5"}));
  b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PumpAll();
  EXPECT_EQ(b.GetCheck(), 1);
  b.DestroyWindow();
  EXPECT_EQ(b.GetCheck(), 0);  // destruction unchecks
}

}  // namespace

namespace {

TEST_F(SkinUniButtonTest, IconIsDrawnOverTheBackgroundWithTheDisabledAlpha) {
  COV_DIB pic, icon;
  skintest::Make24(pic, kW, kH, [](int, int) { return RGB(0, 0, 0); });
  // Two 8x8 frames, both 32-bit opaque white.
  skintest::Make32(icon, 16, 8, [](int, int) { return 0xFFFFFFFFu; });
  ASSERT_TRUE(icon.PremultiplyAlpha());  // constant alpha applies to premultiplied pictures
  COVButtonTemplate t;
  t.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW | OVB_OPT_INIT | OVB_OPT_SETICONDIB;
  t.standard = &pic;
  t.disabled = &pic;
  t.placement = RECT{0, 0, kW, kH};
  t.icon = &icon;
  // The rectangle covers both frames side by side, and with iconCount 2 each frame is 8 pixels
  // wide. Painting the whole strip would give 128 white pixels where the test expects 64.
  t.iconPlacement = RECT{0, 0, 16, 8};
  t.iconCount = 2;
  t.iconFlags = 1;
  t.iconAlphaInDisabledState = 0;
  COVDesignerApplyInfo info;
  info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
  info.position = RECT{kX, kY, kX + kW, kY + kH};
  info.style = WS_VISIBLE;
  TestButton b;
  ASSERT_TRUE(b.InitFromOptions(&parent, 8, &t, &info));
  ASSERT_EQ(b.GetIconFrameCount(), 2);
  Canvas canvas(kW, kH, 0xFF445566);
  auto white = [&] {
    int n = 0;
    for (int x = 0; x < kW; ++x)
      for (int y = 0; y < kH; ++y) n += canvas.At(x, y) == RGB(255, 255, 255);
    return n;
  };
  b.PaintTo(canvas.dc());
  EXPECT_EQ(white(), 64);  // one 8x8 frame
  b.EnableWindow(FALSE);
  PumpAll();
  // Wipes the white pixels of the first painting, so that a count of 0 can only come from the
  // second one.
  canvas.Fill(0xFF445566);
  b.PaintTo(canvas.dc());
  EXPECT_EQ(white(), 0);  // alpha 0 while disabled
}

}  // namespace

namespace {

class OpenerLog : public IOV_DropDownContainerOpenerListener {
 public:
  std::vector<int> events;
  int moves = 0;
  void OnOpenerMouseEvent(COV_Sender& s, int message) override {
    // Ties this listener to the button with id 14, so another test that uses it has to give its
    // button the same id.
    EXPECT_EQ(s.GetId(), 14u);
    events.push_back(message);
  }
  void OnOpenerMouseMove(COV_Sender&, int) override { ++moves; }
};

TEST_F(SkinUniButtonTest, DropDownHeaderTellsTheOpenerAndSendsNoClickCommands) {
  TestButton b;
  Options o;
  o.flags = OVB_PRESS_BUTTON;
  o.xflags = OVB_XFLG_DROPDOWN_CLICKHEADER;
  ASSERT_TRUE(MakeButton(b, parent, 14, o));
  OpenerLog opener;
  b.COV_DropDownContainerOpener::AddListener(&opener, 0);
  PumpAll();
  parent.log.clear();
  Press(kX + 5, kY + 5);
  // The button is held until a second event arrives. That one comes from the auto-repeat, so the
  // release must not be simulated earlier.
  ASSERT_TRUE(PumpUntil([&] { return opener.events.size() >= 2; }));
  Release(kX + 5, kY + 5);
  ASSERT_GE(opener.events.size(), 3u);
  EXPECT_EQ(opener.events.front(), WM_LBUTTONDOWN);
  EXPECT_EQ(opener.events[1], 0x4000);  // an auto-repeat tick
  EXPECT_EQ(opener.events.back(), WM_LBUTTONUP);
  EXPECT_GT(opener.moves, 0);
  // Only the press notifications: no release or repeat commands.
  for (const std::string& m : parent.log) EXPECT_TRUE(m == "pressed" || m == "cmd 14 36866" || m == "mousedown") << m;
}

}  // namespace

namespace {

TEST_F(SkinUniButtonTest, ResizeStopsTheAnimationOnlyWithTheRebuildSwitch) {
  for (bool rebuild : {false, true}) {
    EnableAnimatedControls(true);
    EnableResizeRebuild(rebuild);
    COV_DIB normal, pressed;
    skintest::Make24(normal, kW, kH, [](int x, int) { return RGB(200, 40, x); });
    skintest::Make24(pressed, kW, kH, [](int, int) { return RGB(0, 0, 250); });
    TestButton b;
    Options o;
    o.standard = &normal, o.pressed = &pressed;
    ASSERT_TRUE(MakeButton(b, parent, 5, o));
    // The delay of 2000 ms is long enough for the animation to be still under way when the resize
    // comes. Otherwise it could have ended by itself and hidden the difference between the two
    // rounds.
    b.SetAnimation(1, 2000, 0, 0, true);
    COV_DIB* target = b.GetLook()->GetStateBitmap(OVB_DIB_STANDARD);
    const COLORREF original = target->GetPixel(POINT{10, 10});
    ASSERT_TRUE(b.PlayAnimation(false));
    ASSERT_TRUE(PumpUntil([&] { return target->GetPixel(POINT{10, 10}) != original; }));
    b.MoveWindow(kX, kY, kW + 10, kH, FALSE);
    // Checked directly after MoveWindow without a pump, so with the rebuild switch on the
    // animation has to stop within the resize itself.
    EXPECT_EQ(b.IsAnimationRunning(), !rebuild) << rebuild;
    if (rebuild) {
      EXPECT_EQ(target->GetPixel(POINT{10, 10}), original);
    }
    b.DestroyWindow();
    // The fixture does not touch this switch, so the test turns it off itself.
    EnableResizeRebuild(false);
  }
}

}  // namespace

namespace {

TEST_F(SkinUniButtonTest, StateIndexDecidesTheMouseOverLook) {
  COV_DIB normal, hover;
  skintest::Make24(normal, kW, kH, [](int, int) { return RGB(10, 10, 10); });
  skintest::Make24(hover, kW, kH, [](int, int) { return RGB(70, 70, 70); });
  // With OVB_XFLG_USESTATEDIBS, index 0 shows the mouse-over picture and -1 keeps the normal one.
  // Without the flag it is -1 that allows the mouse-over picture, while an index of 2 holds the
  // normal one.
  struct Case {
    int index;
    unsigned xflags;
    COLORREF expected;
  } cases[] = {
      {0, OVB_XFLG_USESTATEDIBS, RGB(70, 70, 70)},
      {-1, 0, RGB(70, 70, 70)},
      {-1, OVB_XFLG_USESTATEDIBS, RGB(10, 10, 10)},
      {2, 0, RGB(10, 10, 10)},
  };
  for (const Case& c : cases) {
    TestButton b;
    Options o;
    o.text = L"";
    o.xflags = c.xflags;
    o.standard = &normal, o.hilite = &hover;
    ASSERT_TRUE(MakeButton(b, parent, 5, o));
    b.SetStateIndex(c.index);
    hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + 5);
    PumpAll();
    // The mouse-over bit is set in all four rows, so the index changes only which picture is
    // painted and not the state behind it.
    ASSERT_NE(b.GetState() & 0x4, 0u);
    Canvas canvas(kW, kH, 0xFF000000);
    b.PaintTo(canvas.dc());
    EXPECT_EQ(canvas.At(20, 10), c.expected) << c.index << " " << c.xflags;
    hl::MouseMove(kOrgX + 350, kOrgY + 280);
    PumpUntil([&] { return (b.GetState() & 0x4) == 0; });
    b.DestroyWindow();
  }
}

}  // namespace
