/*
 * Drives a drawn control in a parent window on the headless desktop and checks what comes out of
 * it: property codes at a listener, messages at the parent, and the state the control stores. The
 * fixture builds both windows for each test and empties the recorder after creation, so that a
 * test sees the notices it causes itself. Input is either a simulated mouse move or a direct
 * SendMessage; what is posted or runs on a timer has to be pumped before it can be checked. Hover
 * help and the mouse-down message are static settings that outlive a control, which is why SetUp
 * switches them off first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "skin/controls/SimpleControl.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;

namespace hl = sonvera::win32::user::headless;

// The parent: records what the control sends or posts to it.
using RecordingParent =
    skintest::RecordingParent<OV_MSG_HOVERHELP, 0x51D, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP>;

// A drawn control that watches the mouse as the derived controls do.
class HoverControl : public COV_SimpleControl {
 public:
  int leaves = 0;
  void OnMouseLeave() override {
    ++leaves;
    COV_SimpleControl::OnMouseLeave();
  }

 protected:
  // Repeats both calls on each move. The hover test relies on this: a second request while the
  // timer runs must replace the point and must not lead to a second post.
  afx_msg void OnMouseMove(UINT, CPoint pt) {
    StartMouseLeaveWatch();
    RequestHoverHelp(POINT{pt.x, pt.y});
  }
  DECLARE_MESSAGE_MAP()
};

// Without this entry OnMouseMove would not be called, and the hover and leave tests would wait for
// timers that HoverControl never starts.
BEGIN_MESSAGE_MAP(HoverControl, COV_SimpleControl)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class CodeRecorder : public COVPropertyChangedListener {
 public:
  // Appends to both lists in one call, so ids[i] belongs to codes[i]. Whoever clears one list must
  // clear the other, or the pairs shift.
  void OnPropertyChanged(COV_Sender& sender, int code) override {
    codes.push_back(code);
    ids.push_back(sender.GetId());
  }
  std::vector<int> codes;
  std::vector<UINT> ids;
};

// Not 0, so that a notice naming the control differs from one that carries no identifier.
constexpr UINT kId = 4711;

class SkinSimpleControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COV_SimpleControl::SetHoverHelp(false, 500);
    COV_SimpleControl::SetMouseDownMessage(0);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100,
                                100, 300, 200, nullptr, nullptr));
    // 60 - 10 by 50 - 20 gives a control of 50 x 30 at (10, 20), the figures the geometry test
    // expects.
    ASSERT_TRUE(control.Create(L"Hello", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 20, 60, 50), &parent, kId));
    control.COVPropertyChangedListenerAccu::AddListener(&codes);
    PumpAll();
    // Creation and the first pump may have raised notices of their own; the exact comparisons in
    // the tests need empty lists.
    codes.codes.clear();
    codes.ids.clear();
  }
  // The recorder is declared after the control and so is destroyed before it. Taking it off the
  // listener list here keeps the control from calling a dead object.
  void TearDown() override {
    control.COVPropertyChangedListenerAccu::RemoveListener(&codes);
    COV_SimpleControl::SetHoverHelp(false, 500);
    // Parks the pointer beyond the parent, which covers 100 to 400 by 100 to 300 on the screen, so
    // that the next test does not begin with the mouse over its control.
    hl::MouseMove(1000, 1000);
    PumpAll();
  }
  RecordingParent parent;
  HoverControl control;
  CodeRecorder codes;
};

TEST_F(SkinSimpleControlTest, SubclassingTakesTextParentAndGeometryFromTheWindow) {
  EXPECT_STREQ(control.GetText().GetString(), L"Hello");
  EXPECT_EQ(control.GetParentWindow()->GetSafeHwnd(), parent.m_hWnd);
  EXPECT_EQ(control.Position.Get(), COVPoint<int>(10, 20));
  EXPECT_EQ(control.Size.Get(), COVSize<int>(50, 30));
  // The control has no border, so its client width equals its window width.
  EXPECT_EQ(control.GetClientRectStored().right, 50);
  EXPECT_EQ(control.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTALLKEYS));
  // A result of 1 tells the system that the background is done, so no default erasing precedes the
  // control's own drawing.
  EXPECT_EQ(control.SendMessage(WM_ERASEBKGND, 0, 0), 1);
}

// The rows run on one control and build on each other: "enable" needs the window disabled before
// it, and the checks after the loop read what the rows left behind.
TEST_F(SkinSimpleControlTest, MessagesFireTheirPropertyCodes) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int> codes;
  } cases[] = {
      {"move", [&] { control.SetWindowPos(nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, {OVPC_POSITION}},
      {"size", [&] { control.SetWindowPos(nullptr, 0, 0, 70, 25, SWP_NOMOVE | SWP_NOZORDER); }, {OVPC_SIZE}},
      {"disable", [&] { control.EnableWindow(FALSE); }, {OVPC_STATE, OVPC_ENABLED}},
      {"enable", [&] { control.EnableWindow(TRUE); }, {OVPC_STATE, OVPC_ENABLED}},
      // The virtual records it (10), then WM_SHOWWINDOW records it again (10) and reports it (10).
      {"hide", [&] { control.ShowWindow(SW_HIDE); }, {OVPC_VISIBILITY, OVPC_VISIBILITY, OVPC_VISIBILITY}},
      {"set text", [&] { control.SetText(L"abc"); }, {OVPC_SIMPLE_TEXT}},
      {"WM_SETTEXT", [&] { control.SetWindowText(L"xyz"); }, {OVPC_SIMPLE_TEXT}},
      {"WM_SETTEXT null", [&] { control.SendMessage(WM_SETTEXT, 0, 0); }, {}},
  };
  for (Case& c : cases) {
    codes.codes.clear();
    codes.ids.clear();
    c.act();
    PumpAll();
    // Comparing whole vectors fixes the order and the number of notices, so an extra or doubled
    // one fails as well.
    EXPECT_EQ(codes.codes, c.codes) << c.what;
    // The simple control's own codes name it with its control id (the
    // control base's own notifications carry none).
    for (size_t i = 0; i < codes.codes.size(); ++i) {
      // Skips the state code and each visibility code except one in last place. For "hide" with
      // its three notices, entries 0 and 1 are passed over and entry 2 must carry kId.
      if (codes.codes[i] != OVPC_STATE && !(codes.codes[i] == OVPC_VISIBILITY && i + 1 < codes.codes.size())) {
        EXPECT_EQ(codes.ids[i], kId) << c.what << " code " << codes.codes[i];
      }
    }
  }
  EXPECT_EQ(control.Position.Get(), COVPoint<int>(30, 40));
  EXPECT_EQ(control.Size.Get(), COVSize<int>(70, 25));
  EXPECT_STREQ(control.GetText().GetString(), L"xyz");  // the null text changed nothing
  // The null text is still answered with 1, although it changes nothing and raises no notice.
  EXPECT_EQ(control.SendMessage(WM_SETTEXT, 0, 0), 1);
  EXPECT_EQ(control.Visibility.Get(), OV_HIDDEN);
}

// Goes through the link in both directions: the window call clears state bit 1 and the property,
// then setting the property sets the bit and enables the window.
TEST_F(SkinSimpleControlTest, EnablingFollowsTheStateBitAndTheWindow) {
  control.EnableWindow(FALSE);
  EXPECT_EQ(control.GetState() & 1u, 0u);
  EXPECT_EQ(control.IntAttribute.Get(), 0);
  control.IntAttribute.Set(1);
  EXPECT_EQ(control.GetState() & 1u, 1u);
  EXPECT_TRUE(control.IsWindowEnabled());
}

// Reads the window and the base's stored value after each change, since the two are kept
// separately and could drift apart.
TEST_F(SkinSimpleControlTest, VisibilityPropertyShowsAndHidesTheWindow) {
  control.Visibility.Set(OV_HIDDEN);
  EXPECT_FALSE(control.IsWindowVisible());
  EXPECT_EQ(control.COV_ControlBase::GetVisibility(), OV_HIDDEN);
  control.Visibility.Set(OV_VISIBLE);
  EXPECT_TRUE(control.IsWindowVisible());
  EXPECT_EQ(control.COV_ControlBase::GetVisibility(), OV_VISIBLE);
}

// The size counts the terminator while the result does not: size 3 leaves room for "He" and the
// closing null and returns 2.
TEST_F(SkinSimpleControlTest, GetTextCopiesWhatFitsAndTerminates) {
  control.SetText(L"Hello");
  struct Case {
    WPARAM size;
    LRESULT copied;
    const wchar_t* text;
  } cases[] = {{1, 0, L""}, {3, 2, L"He"}, {6, 5, L"Hello"}, {100, 5, L"Hello"}};
  for (const Case& c : cases) {
    wchar_t buffer[100];
    // The filler makes a missing terminator visible, because the string comparison would then run
    // on into the '#' characters.
    for (wchar_t& ch : buffer) ch = L'#';
    EXPECT_EQ(control.SendMessage(WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.copied) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
  // With size 0 there is no room even for a terminator, so the buffer must not be written.
  wchar_t untouched[2] = {L'#', 0};
  EXPECT_EQ(control.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
  EXPECT_EQ(untouched[0], L'#');
  EXPECT_EQ(control.SendMessage(WM_GETTEXTLENGTH), 5);
}

TEST_F(SkinSimpleControlTest, KeysAndButtonPressesReachTheParent) {
  // Both words are non-zero, so a parent that received only half of lParam would fail the
  // comparison.
  const LPARAM keyData = (static_cast<LPARAM>(0x401E) << 16) | 3;
  control.SendMessage(WM_KEYDOWN, 'A', keyData);
  control.SendMessage(WM_SYSKEYUP, VK_F10, keyData);
  ASSERT_EQ(parent.messages.size(), 2u);
  EXPECT_EQ(parent.messages[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(parent.messages[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(parent.messages[0].lParam, keyData);
  EXPECT_EQ(parent.messages[1].message, static_cast<UINT>(WM_SYSKEYUP));

  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_TRUE(parent.Of(0x51D).empty());  // no notification message set
  // Static, so it stays set when this test ends; the next SetUp puts it back to 0.
  COV_SimpleControl::SetMouseDownMessage(0x51D);
  for (UINT m : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_RBUTTONDOWN),
                 static_cast<UINT>(WM_MBUTTONDOWN)})
    control.SendMessage(m, 0, MAKELPARAM(2, 2));
  // Three presses give three notes with both parameters 0, so the parent learns of a press but not
  // which button it was. The press made before the message was set is not among them.
  const auto notes = parent.Of(0x51D);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].wParam, 0u);
  EXPECT_EQ(notes[0].lParam, 0);
}

// A result of 1 means the request was handled here. Identifier and context type must both match:
// 8612 is taken as a window but let through as a menu item. A null pointer is answered with 1
// before anything is read from it.
TEST_F(SkinSimpleControlTest, HelpForTheMainWindowsIdentifiersIsSwallowed) {
  struct Case {
    bool null;
    int type;
    int id;
    LRESULT result;
  } cases[] = {{true, 0, 0, 1},
               {false, HELPINFO_WINDOW, 8612, 1},
               {false, HELPINFO_WINDOW, 52411, 1},
               {false, HELPINFO_WINDOW, 52438, 1},
               {false, HELPINFO_WINDOW, 100, 0},
               {false, HELPINFO_MENUITEM, 8612, 0}};
  for (const Case& c : cases) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = c.type;
    info.iCtrlId = c.id;
    EXPECT_EQ(control.SendMessage(WM_HELP, 0, c.null ? 0 : reinterpret_cast<LPARAM>(&info)), c.result) << c.id;
  }
  EXPECT_EQ(control.SendMessage(WM_UPDATEUISTATE, 0, 0), 1);
}

TEST_F(SkinSimpleControlTest, MoveToParentWindowRectCutsWhatLiesBeyondTheClientOrigin) {
  RecordingParent framed;
  ASSERT_TRUE(framed.CreateEx(0, AfxRegisterWndClass(0), L"framed", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_BORDER,
                              200, 200, 300, 200, nullptr, nullptr));
  HoverControl child;
  ASSERT_TRUE(child.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &framed, 1));
  RECT window{};
  framed.GetWindowRect(&window);
  POINT origin{0, 0};
  framed.ClientToScreen(&origin);
  const int dx = origin.x - window.left, dy = origin.y - window.top;  // non-client widths
  // With no caption height, window and client coordinates would coincide vertically and the
  // conversion would not be tested.
  ASSERT_GT(dy, 0);
  struct Case {
    RECT given;
    RECT placed;  // in the parent's client coordinates
  } cases[] = {
      {{dx + 5, dy + 6, dx + 45, dy + 36}, {5, 6, 45, 36}},  // wholly inside: same size
      {{dx - 4, dy + 6, dx + 20, dy + 16}, {0, 6, 20, 16}},  // left cut at the origin
      {{dx + 3, dy - 9, dx + 13, dy + 20}, {3, 0, 13, 20}},  // top cut
      {{dx, dy, dx + 11, dy + 11}, {0, 0, 11, 11}},          // 0 stays 0
      {{dx + 1, dy + 1, dx + 11, dy + 11}, {1, 1, 11, 11}},  // 1 is not raised
  };
  // The second row starts 4 pixels left of the client origin. Its left edge is raised to 0 while
  // the right edge stays at 20, so the width shrinks from 24 to 20 instead of the child being
  // shifted.
  for (const Case& c : cases) {
    EXPECT_NE(child.MoveToParentWindowRect(c.given, FALSE), 0);
    RECT r{};
    child.GetWindowRect(&r);
    framed.ScreenToClient(&r);
    EXPECT_EQ(r.left, c.placed.left);
    EXPECT_EQ(r.top, c.placed.top);
    EXPECT_EQ(r.right, c.placed.right);
    EXPECT_EQ(r.bottom, c.placed.bottom);
  }
  COV_SimpleControl orphan;
  EXPECT_EQ(orphan.MoveToParentWindowRect(RECT{0, 0, 5, 5}, FALSE), 0);
  child.DestroyWindow();
}

// ShowWindow and EnableWindow can return 0 with a window too, so the stored values are the real
// evidence that the request was kept.
TEST_F(SkinSimpleControlTest, WithoutWindowTheOperationsAnswerZeroButRecord) {
  COV_SimpleControl lone;
  EXPECT_EQ(lone.ShowWindow(SW_HIDE), 0);
  EXPECT_EQ(lone.COV_ControlBase::GetVisibility(), OV_HIDDEN);
  EXPECT_EQ(lone.EnableWindow(FALSE), 0);
  EXPECT_EQ(lone.COV_ControlBase::GetIntAttribute(), 0);
  EXPECT_EQ(lone.Visibility.Get(), OV_HIDDEN);
}

// Screen point of a client point of the control.
POINT ScreenOf(CWnd& wnd, int x, int y) {
  POINT p{x, y};
  wnd.ClientToScreen(&p);
  return p;
}

TEST_F(SkinSimpleControlTest, HoverHelpIsPostedOnceOneDelayAfterTheFirstPoint) {
  COV_SimpleControl::SetHoverHelp(true, 60);
  control.SetId(kId);
  POINT p = ScreenOf(control, 5, 6);
  hl::MouseMove(p.x, p.y);
  // Delivers the move, so that OnMouseMove has started the timer before it is checked.
  PumpAll();
  EXPECT_NE(control.GetHoverHelpTimer(), 0u);
  p = ScreenOf(control, 7, 9);  // a later point only replaces the stored one
  hl::MouseMove(p.x, p.y);
  ASSERT_TRUE(PumpUntil([&] { return !parent.Of(OV_MSG_HOVERHELP).empty(); }));
  const auto posted = parent.Of(OV_MSG_HOVERHELP);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(kId));
  // x is in the high word and y in the low word, the reverse of mouse messages: (7, 9) gives 7 *
  // 65536 + 9 = 458761.
  EXPECT_EQ(posted[0].lParam, static_cast<LPARAM>((7 << 16) | 9));
  EXPECT_EQ(control.GetHoverHelpTimer(), 0u);
}

TEST_F(SkinSimpleControlTest, NegativePointCancelsAndPassiveStateSuppressesHoverHelp) {
  COV_SimpleControl::SetHoverHelp(true, 40);
  control.RequestHoverHelp(POINT{3, 3});
  EXPECT_NE(control.GetHoverHelpTimer(), 0u);
  control.RequestHoverHelp(POINT{-1, 5});
  EXPECT_EQ(control.GetHoverHelpTimer(), 0u);
  // Five times the delay, long enough for a timer that was not cancelled to post.
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(parent.Of(OV_MSG_HOVERHELP).empty());

  control.SetState(control.GetState() | 0x400u);
  control.RequestHoverHelp(POINT{3, 3});
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(parent.Of(OV_MSG_HOVERHELP).empty());
  EXPECT_NE(control.GetHoverHelpTimer(), 0u);  // keeps ticking until the state allows it
  // No new request follows: clearing the bit is enough, and the timer still running posts the
  // help.
  control.SetState(control.GetState() & ~0x400u);
  EXPECT_TRUE(PumpUntil([&] { return !parent.Of(OV_MSG_HOVERHELP).empty(); }));

  COV_SimpleControl::SetHoverHelp(false, 40);
  control.RequestHoverHelp(POINT{3, 3});  // switched off: nothing starts
  EXPECT_EQ(control.GetHoverHelpTimer(), 0u);
}

TEST_F(SkinSimpleControlTest, MouseLeaveWatchNoticesTheMouseLeaving) {
  // The long delay keeps the help pending throughout the test, so that the leave has something to
  // cancel.
  COV_SimpleControl::SetHoverHelp(true, 5000);
  POINT p = ScreenOf(control, 5, 5);
  hl::MouseMove(p.x, p.y);
  PumpAll();
  EXPECT_EQ(control.GetMouseLeaveTimer(), static_cast<UINT_PTR>(OV_TIMER_MOUSELEAVE));
  EXPECT_NE(control.GetHoverHelpTimer(), 0u);
  // While the mouse stays, the watch keeps running.
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(control.leaves, 0);
  // With the control at (10, 20) this is (210, 120) in the parent, still inside its 300 x 200
  // area.
  p = ScreenOf(control, 200, 100);  // over the parent, outside the control
  hl::MouseMove(p.x, p.y);
  ASSERT_TRUE(PumpUntil([&] { return control.leaves > 0; }));
  EXPECT_EQ(control.leaves, 1);
  EXPECT_EQ(control.GetMouseLeaveTimer(), 0u);
  EXPECT_EQ(control.GetHoverHelpTimer(), 0u);  // the pending request was cancelled
}

}  // namespace
