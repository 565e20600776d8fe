/*
 * Exercises the skinned edit control on real windows: its notifications, its numeric mode, its
 * owner-drawn border and the skinned scroll bars beside it. The SkinEdit fixture opens a parent
 * with a second, plain edit that can take the focus away, and a test creates the edit under test
 * through Make or from a template. Input arrives as simulated keys and clicks that Pump delivers,
 * or as messages sent directly. Results are read from the text, from window pixels, and from two
 * records: the codes that reached the parent and the events that reached the listener. Tests that
 * load skin templates install a string table first and take the shared caches down again at the
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Edit.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/ValueLabel.h"

namespace {

namespace hl = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;
using sonvera::gdi::testing::WindowPixel;

// Dispatches with the framework's pre-translation, as the thread's message
// loop does, so that the edit sees its keys first.
void Pump() {
  // The null stop window lets the walk run through all the parents of the message's window. A
  // message taken there is neither translated nor dispatched, so a key the edit takes produces no
  // character.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Keeps delivering messages for at least the given time, which lets timers fire while a test
// waits. The short sleep keeps the loop from spinning.
void PumpFor(std::chrono::milliseconds d) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Records the notifications the parent gets to handle (those the edit did
// not take in its reflection).
class Parent : public CWnd {
 public:
  std::vector<WORD> codes;

 protected:
  // The base class runs first because that is where the edit gets its reflected notification. A
  // non-zero lParam marks a command from a control rather than from a menu or an accelerator.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL handled = CWnd::OnCommand(wParam, lParam);
    if (!handled && lParam != 0) codes.push_back(HIWORD(wParam));
    return handled;
  }
};

// Writes the calls into one log in the order they come, so tests can compare a whole sequence or
// count a single kind with Count.
class Events : public COV_EditListener {
 public:
  std::vector<std::string> log;
  void OnEditChanged(COV_Sender&) override { log.push_back("changed"); }
  void OnEditValueSet(COV_Sender&) override { log.push_back("value"); }
  void OnEditSetFocus(COV_Sender&) override { log.push_back("setfocus"); }
  void OnEditEnable(COV_Sender&, BOOL on) override { log.push_back(on ? "enable" : "disable"); }
  void OnEditDestroy(COV_Sender&) override { log.push_back("destroy"); }
  void OnEditKillFocus(COV_Sender&) override { log.push_back("killfocus"); }
  void OnEditLButtonUp(COV_Sender&) override { log.push_back("lbuttonup"); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& s : log) n += s == what;
    return n;
  }
};

std::wstring TemplateFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  // Adds the separator only when the folder lacks one, since the skin path is appended directly.
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Templates\\";
}

constexpr int kId = 501;

// The edit has no window until Make or a template creates one, so a test can choose styles and
// flags first. The listener is declared last and so is destroyed first, which is why TearDown
// destroys the windows while it still exists.
class SkinEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                                nullptr));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 200, 110, 222), &parent, kId + 1));
  }
  void TearDown() override {
    // Held keys and buttons belong to the simulated input, not to a window. Releasing them here
    // keeps a test that stopped halfway from leaving Ctrl or Shift down for the next one. The
    // point (1000, 1000) lies outside the parent.
    for (UINT vk : {VK_CONTROL, VK_SHIFT}) hl::Key(vk, false);
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    Pump();
    if (edit.GetSafeHwnd()) edit.DestroyWindow();
    if (other.GetSafeHwnd()) other.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // The flags are set before the listener is added, so nothing they cause lands in the log. It can
  // run again on the same object once the previous window is gone, as the test of the temporary
  // edit does. The default rectangle gives a window of 150 by 22 pixels.
  void Make(DWORD flags, DWORD extended = 0, DWORD style = ES_AUTOHSCROLL, CRect rect = CRect(10, 10, 160, 32)) {
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, rect, &parent, kId));
    edit.SetFlags(flags, extended);
    edit.COV_EditListenerAccu::AddListener(&events, 0);
    Pump();
  }
  std::wstring Text() {
    CString t;
    edit.GetWindowText(t);
    return static_cast<const wchar_t*>(t);
  }
  void Focus(CWnd& w) {
    w.SetFocus();
    Pump();
  }
  // Runs a key press through the pre-translation; true when the edit took it.
  bool Key(UINT vk) {
    // The message is built by hand rather than queued, so the answer of PreTranslateMessage can be
    // returned. A key that was not taken goes on through translation and dispatch, as in a message
    // loop.
    MSG m{edit.m_hWnd, WM_KEYDOWN, vk, 1, 0, {}};
    const BOOL taken = edit.PreTranslateMessage(&m);
    if (!taken) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    Pump();
    return taken != FALSE;
  }

  Parent parent;
  CEdit other;
  COV_Edit edit;
  Events events;
};

TEST_F(SkinEdit, TypingReportsEachChangeToListenersAndParent) {
  Make(0);
  Focus(edit);
  events.log.clear();
  hl::Type(L"ab1");
  Pump();
  EXPECT_EQ(Text(), L"ab1");
  EXPECT_EQ(events.Count("changed"), 3);
  // The codes were not cleared after the set-up, so a total of three also shows that creating and
  // focusing a plain edit send no EN_CHANGE.
  int changes = 0;
  for (WORD c : parent.codes) changes += c == EN_CHANGE;
  EXPECT_EQ(changes, 3);
}

// The flag cuts off only the parent's EN_CHANGE. The listener still hears both typed letters and
// the explicit NotifyChange.
TEST_F(SkinEdit, DisabledMessagesKeepNotificationsFromTheParentOnly) {
  Make(OVE_DISABLE_MESSAGES | OVE_STANDARD_EDIT);
  Focus(edit);
  parent.codes.clear();
  hl::Type(L"xy");
  Pump();
  edit.NotifyChange();
  EXPECT_EQ(Text(), L"xy");
  EXPECT_EQ(events.Count("changed"), 3);  // two typed, one NotifyChange
  for (WORD c : parent.codes) EXPECT_NE(c, EN_CHANGE);
}

TEST_F(SkinEdit, NotifyChangeSendsChangeAndOptionallyKillFocusOnce) {
  struct Case {
    DWORD flags;
    std::vector<WORD> codes;
  } cases[] = {{0, {EN_CHANGE}}, {OVE_SEND_KILLFOCUS_ON_CHANGE, {EN_CHANGE, EN_KILLFOCUS}}};
  Make(0);
  for (const Case& c : cases) {
    // SetFlags replaces the earlier flags, so one edit can serve both cases.
    edit.SetFlags(c.flags, 0);
    parent.codes.clear();
    events.log.clear();
    edit.NotifyChange();
    EXPECT_EQ(parent.codes, c.codes);
    // The edit's own message comes back by reflection but is no second change.
    EXPECT_EQ(events.Count("changed"), 1);
  }
}

TEST_F(SkinEdit, SelectionOnFocus) {
  // A start of -1 asks only that nothing is selected. The text has five characters, so 0 to 5 is
  // all of it.
  struct Case {
    const char* what;
    DWORD flags, extended;
    int start, end;
  } cases[] = {
      {"plain edit keeps the caret", 0, 0, -1, -1},
      {"select all on focus", 0, OVE_XFLG_SELECTALLONFOCUS, 0, 5},
      {"numeric edit selects its number", OVE_FLOAT_EDIT, 0, 0, 5},
  };
  Make(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The focus must leave first, or the later Focus(edit) would be no change of focus and would
    // select nothing.
    Focus(other);
    edit.SetFlags(c.flags, c.extended);
    edit.SetLimits(0, 100);
    edit.SetWindowText(L"12.00");
    // A caret inside the text makes sure that a full selection can only come from gaining the
    // focus.
    edit.SetSel(1, 1);
    Focus(edit);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    if (c.start < 0) {
      EXPECT_EQ(s, e);
    } else {
      EXPECT_EQ(s, c.start);
      EXPECT_EQ(e, c.end);
    }
  }
  // Losing the focus takes a numeric edit's selection away.
  Focus(other);
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
}

// The typed text is judged when the focus leaves: it is parsed, held inside the limits and written
// back with two decimals, so 12 under a maximum of 10 shows 10.00. High precision leaves a valid
// number as it was typed.
TEST_F(SkinEdit, NumericTextIsKeptInsideTheLimitsAtFocusLoss) {
  struct Case {
    const char* what;
    DWORD flags;
    float minimum, maximum;
    const wchar_t* typed;
    const wchar_t* shown;
  } cases[] = {
      {"letters fall back to the last value", 0, 0, 10, L"abc", L"0.00"},
      {"above the maximum", 0, 0, 10, L"12", L"10.00"},
      {"below the minimum", 0, 2, 10, L"-3", L"2.00"},
      {"comma becomes a point", 0, 0, 10, L"1,5", L"1.50"},
      {"constructor limits give 0", 0, 0, 0, L"7", L"0.00"},
      {"no limits", 0, kOVEditNoLimit, kOVEditNoLimit, L"123456", L"123456.00"},
      {"high precision keeps the spelling", OVE_HIGH_PRECISION, 0, 10, L"1.2346", L"1.2346"},
      {"otherwise re-formatted", 0, 0, 10, L"1.2345", L"1.23"},
  };
  Make(OVE_FLOAT_EDIT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit.SetFlags(OVE_FLOAT_EDIT | c.flags, 0);
    edit.SetLimits(c.minimum, c.maximum);
    edit.SetWindowText(L"");
    Focus(edit);
    // Gaining the focus normalises the text as well, so the field is emptied again before the
    // typing starts.
    edit.SetWindowText(L"");
    hl::Type(c.typed);
    Pump();
    Focus(other);
    EXPECT_EQ(Text(), c.shown);
  }
}

// The plain step is 1, ten with Ctrl and a tenth with Shift, and a page key moves by 10. The
// result is then held between -2 and 50: 5 - 10 = -5 shows -2.00, and 49.5 + 1 shows 50.00.
TEST_F(SkinEdit, KeysStepTheNumber) {
  struct Case {
    const char* what;
    const wchar_t* start;
    UINT modifier;
    UINT key;
    bool taken;
    const wchar_t* result;
  } cases[] = {
      {"up adds a step", L"5.00", 0, VK_UP, true, L"6.00"},
      {"down takes one", L"5.00", 0, VK_DOWN, true, L"4.00"},
      {"ctrl makes ten", L"5.00", VK_CONTROL, VK_UP, true, L"15.00"},
      {"shift makes a tenth", L"5.00", VK_SHIFT, VK_UP, true, L"5.10"},
      {"page up is ten", L"5.00", 0, VK_PRIOR, true, L"15.00"},
      {"page down stops at the minimum", L"5.00", 0, VK_NEXT, true, L"-2.00"},
      {"up stops at the maximum", L"49.5", 0, VK_UP, true, L"50.00"},
      {"not a number counts from 0", L"abc", 0, VK_PRIOR, true, L"10.00"},
      {"ctrl home sets the maximum", L"5.00", VK_CONTROL, VK_HOME, true, L"50.00"},
      {"ctrl end sets the minimum", L"5.00", VK_CONTROL, VK_END, true, L"-2.00"},
      {"home alone is not taken", L"5.00", 0, VK_HOME, false, L"5.00"},
      {"escape is not taken", L"5.00", 0, VK_ESCAPE, false, L"5.00"},
  };
  Make(OVE_FLOAT_EDIT);
  edit.SetLimits(-2, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit.SetWindowText(c.start);
    // The modifier must be down while the key is handled, because the hand-made message does not
    // carry it. It is released before the next case, which would otherwise step by the wrong
    // amount.
    if (c.modifier) hl::Key(c.modifier, true);
    EXPECT_EQ(Key(c.key), c.taken);
    if (c.modifier) hl::Key(c.modifier, false);
    EXPECT_EQ(Text(), c.result);
  }
  // With the maximum unset Ctrl+Home is not taken.
  edit.SetLimits(-2, kOVEditNoLimit);
  hl::Key(VK_CONTROL, true);
  EXPECT_FALSE(Key(VK_HOME));
  hl::Key(VK_CONTROL, false);
}

// Enter normalises the number in any case, here 12 to 10.00, and sets OVE_ENTER_PRESSED. With
// OVE_NOTIFY_ENTER it is also swallowed and the parent gets one EN_CHANGE; without that flag the
// key passes on and the parent hears nothing.
TEST_F(SkinEdit, EnterIsTakenOnlyWhenReported) {
  Make(OVE_FLOAT_EDIT);
  edit.SetLimits(0, 10);
  edit.SetWindowText(L"12");
  EXPECT_FALSE(Key(VK_RETURN));
  EXPECT_EQ(Text(), L"10.00");  // still normalised
  EXPECT_TRUE(edit.GetEditFlags() & OVE_ENTER_PRESSED);
  parent.codes.clear();
  EXPECT_FALSE(Key(VK_RETURN));
  EXPECT_TRUE(parent.codes.empty());
  edit.SetFlags(OVE_FLOAT_EDIT | OVE_NOTIFY_ENTER, 0);
  // Setting new flags also clears the mark the earlier Enter left.
  EXPECT_FALSE(edit.GetEditFlags() & OVE_ENTER_PRESSED);
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(parent.codes, std::vector<WORD>{EN_CHANGE});
  // Up and Down lost for good.
  edit.SetFlags(OVE_FLOAT_EDIT | OVE_DONT_HANDLE_UP_DOWN, 0);
  // This call no longer names OVE_DONT_HANDLE_UP_DOWN, yet Up is still not taken afterwards.
  edit.SetFlags(OVE_FLOAT_EDIT, 0);
  EXPECT_FALSE(Key(VK_UP));
}

// A delta of 120 is one step of 1. A delta of 0 leaves 3.00 in place but still counts as two
// changes, because the text is set and reported all the same.
TEST_F(SkinEdit, WheelStepsANumericEdit) {
  Make(OVE_FLOAT_EDIT);
  edit.SetLimits(0, 10);
  edit.SetWindowText(L"3.00");
  struct Case {
    int delta;
    const wchar_t* result;
  } cases[] = {{120, L"4.00"}, {-120, L"3.00"}, {0, L"3.00"}};
  for (const Case& c : cases) {
    events.log.clear();
    // The delta is signed but sits in the high word of wParam, so it goes through WORD: -120 must
    // not spill into the low word. The result 1 says the edit used the wheel.
    EXPECT_EQ(edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0), 1);
    EXPECT_EQ(Text(), c.result) << c.delta;
    // One from the native control's new text, one the edit's own report.
    EXPECT_EQ(events.Count("changed"), 2) << c.delta;
  }
  // The forwarded wheel takes the focus first.
  EXPECT_EQ(edit.SendMessage(OVE_MSG_FORWARDED_WHEEL, static_cast<WORD>(120), 0), 1);
  Pump();
  EXPECT_EQ(::GetFocus(), edit.m_hWnd);
}

// Ten pixels make one step, counted from the press at y 50 and the value 50 held then, with the
// fraction dropped. A move to 41 is nine pixels and changes nothing, 40 gives 51, and 75 is 25
// pixels down and gives 48. Going back to 50 restores 50.00, so steps do not add up from move to
// move. At -1000 the sum passes the limit and stops at 100.
TEST_F(SkinEdit, DraggingVerticallyStepsFromThePressPoint) {
  Make(OVE_FLOAT_EDIT);
  edit.SetLimits(0, 100);
  edit.SetWindowText(L"50.00");
  Focus(edit);
  edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 50));
  struct Case {
    int y;
    const wchar_t* result;
  } cases[] = {{41, L"50.00"}, {40, L"51.00"}, {75, L"48.00"}, {50, L"50.00"}, {-1000, L"100.00"}};
  for (const Case& c : cases) {
    edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, static_cast<WORD>(static_cast<short>(c.y))));
    EXPECT_EQ(Text(), c.result) << c.y;
  }
  events.log.clear();
  edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 50));
  // The release reports itself but no further change, and the edit gives up the mouse capture.
  EXPECT_EQ(events.log, std::vector<std::string>{"lbuttonup"});
  EXPECT_NE(::GetCapture(), edit.m_hWnd);
}

TEST_F(SkinEdit, TimerDefersChangesUntil50msAfterTheLast) {
  Make(OVE_USE_TIMER_FOR_UPDATES);
  parent.codes.clear();
  for (int i = 0; i < 3; ++i) edit.Changed();
  // No message has been pumped yet, so this shows that Changed itself reports nothing in timer
  // mode.
  EXPECT_TRUE(parent.codes.empty());
  EXPECT_EQ(events.Count("changed"), 0);
  // The clock starts just after the last Changed call, so a timer of 50 ms may seem slightly
  // short. The check below therefore accepts 45 ms.
  const auto start = std::chrono::steady_clock::now();
  while (parent.codes.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) PumpFor(std::chrono::milliseconds(5));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  // Waiting well past another period shows that the three calls were merged into a single report
  // and that the timer does not fire again.
  PumpFor(std::chrono::milliseconds(150));
  EXPECT_EQ(parent.codes, std::vector<WORD>{EN_CHANGE});
  EXPECT_EQ(events.Count("changed"), 1);
}

TEST_F(SkinEdit, FormatSetTextReformatsNumbersWithinItsBuffer) {
  Make(OVE_FLOAT_EDIT, OVE_XFLG_FORMATSETTEXT, ES_AUTOHSCROLL);
  // The native text limit is raised far above 600 characters, so a cut can only come from the
  // edit's own buffer. That buffer leaves 511 characters beside the terminator.
  edit.SetLimitText(2000);
  const std::wstring longNumber = L"1" + std::wstring(600, L'0');
  const std::wstring longText(600, L'x');
  // Text that reads as a number is rewritten in the format, exponents included: 2.5e1 shows 25.00.
  // Other text and the empty text keep their spelling.
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"3", L"3.00"}, {L"2.5e1", L"25.00"}, {L"abc", L"abc"}, {L"", L""},
      {longText, std::wstring(511, L'x')},  // cut to the buffer
  };
  for (const Case& c : cases) {
    edit.SetWindowText(c.in.c_str());
    EXPECT_EQ(Text(), c.out) << c.in.size();
  }
  // A format whose result does not fit leaves the number as given.
  edit.SetFormat(L"%600f");
  edit.SetWindowText(L"4");
  EXPECT_EQ(Text(), L"4");
  // Without the flag the text passes unchanged.
  edit.SetFlags(OVE_FLOAT_EDIT, 0);
  edit.SetWindowText(longText.c_str());
  EXPECT_EQ(Text(), longText);
}

// Both gaining and losing the focus report the value and a change, even though the text stays the
// same. High precision matters here: without it 5 would be rewritten as 5.00, and the native
// control's own change would add entries to the log.
TEST_F(SkinEdit, FocusEventsInOrder) {
  // The typed 5 is already a valid number inside the limits, so neither
  // normalisation sets the text.
  Make(OVE_FLOAT_EDIT | OVE_HIGH_PRECISION);
  edit.SetLimits(0, 10);
  edit.SetWindowText(L"5");
  events.log.clear();
  Focus(edit);
  Focus(other);
  EXPECT_EQ(events.log, (std::vector<std::string>{"setfocus", "value", "changed", "value", "changed", "killfocus"}));
  events.log.clear();
  edit.EnableWindow(FALSE);
  edit.EnableWindow(TRUE);
  EXPECT_EQ(events.log, (std::vector<std::string>{"disable", "enable"}));
}

// Losing the focus destroys this edit's window, and the listener hears only the destruction: no
// value, no change and no killfocus. The C++ object lives on without a window.
TEST_F(SkinEdit, TemporaryEditDestroysItselfQuietly) {
  Make(OVE_FLG_TEMPEDIT | OVE_FLOAT_EDIT);
  Focus(edit);
  events.log.clear();
  Focus(other);
  EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
  EXPECT_EQ(events.log, std::vector<std::string>{"destroy"});
  // Enter in a fresh one destroys it as well.
  events.log.clear();
  Make(OVE_FLG_TEMPEDIT);
  // Character 13 is the carriage return that Enter produces.
  edit.SendMessage(WM_CHAR, 13, 0);
  EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
}

// With a formatter, SetText takes the value and shows its label, so 0 appears as "Off (0)", and
// GetText turns that back into 0. Text that matches no label comes back unchanged with FALSE.
// Without a formatter the value itself is shown.
TEST_F(SkinEdit, ValueFormatterConvertsInSetterAndGetter) {
  Make(0);
  COVEditValueFormat labels;
  labels.items = {{0, L"Off"}, {100, L"Max"}};
  labels.displayTemplate = L"<STR> (<VAL>)";
  labels.valueFormat = L"%g";
  edit.SetValueFormat(&labels);
  edit.SetText(L"0");
  EXPECT_EQ(Text(), L"Off (0)");
  CString read;
  EXPECT_TRUE(edit.GetText(read));
  EXPECT_EQ(std::wstring(read), L"0");
  edit.SetWindowText(L"loud");
  EXPECT_FALSE(edit.GetText(read));
  EXPECT_EQ(std::wstring(read), L"loud");
  edit.SetValueFormat(nullptr);
  edit.SetText(L"0");
  EXPECT_EQ(Text(), L"0");
}

// ---- frame and pixels ---------------------------------------------------------------------------

constexpr COLORREF kFrame = RGB(200, 20, 20);
constexpr COLORREF kCentre = RGB(20, 20, 200);

// A 20 x 20 frame picture: a 2-pixel red ring around a blue centre.
void MakeFrame(COV_DIB& dib) {
  skintest::Make24(dib, 20, 20, [](int x, int y) {
    return (x < 2 || y < 2 || x >= 18 || y >= 18) ? kFrame : kCentre;
  });
}

// The window is 106 pixels wide with borders of 3 on both sides, which leaves 100 for the bar, and
// the limits 0 to 100 make one unit one pixel. For 25 the last bar pixel is x 27 and the strip's
// colour returns at x 28. Values beyond the limits stop at the ends, while "none" and "nan" draw
// no bar.
TEST_F(SkinEdit, LevelBarShowsTheValueInTheBottomBorder) {
  Make(OVE_BORDER_OWNERDRAWN | OVE_LEVELDISPLAY, OVE_XFLG_NOBORDERRESIZE, ES_AUTOHSCROLL, CRect(10, 10, 116, 40));
  edit.SetBorderWidths(RECT{3, 3, 3, 6});
  edit.SetLevelDisplay(RGB(0, 200, 0), RGB(250, 250, 0), 1, 2);
  edit.SetLimits(0, 100);
  const RECT indent = edit.GetBorderIndent();
  ASSERT_EQ(indent.bottom, 6);
  ASSERT_EQ(indent.left, 3);
  // Inner width 100: the bar is as long as the value.
  struct Case {
    const wchar_t* text;
    int length;
  } cases[] = {{L"25", 25}, {L"100", 100}, {L"250", 100}, {L"-5", 0}, {L"none", 0}, {L"1e30", 100}, {L"nan", 0}, {L"-1e30", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text);
    edit.SetWindowText(c.text);
    // The bar lies in the border, outside the client area, so RDW_FRAME is needed to repaint it.
    edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    // The bottom border takes up rows 24 to 29. Row 24 stays in the strip's colour and the bar is
    // probed one row below.
    const int barRow = 30 - 6 + 1;
    EXPECT_EQ(WindowPixel(edit.m_hWnd, 3, 30 - 6), RGB(250, 250, 0));  // strip above the bar
    if (c.length > 0) {
      EXPECT_EQ(WindowPixel(edit.m_hWnd, 3 + c.length - 1, barRow), RGB(0, 200, 0));
    }
    if (c.length < 100) {
      EXPECT_EQ(WindowPixel(edit.m_hWnd, 3 + c.length, barRow), RGB(250, 250, 0));
    }
  }
}

TEST_F(SkinEdit, LikeStaticFrameFollowsFocusAndMouse) {
  Make(OVE_LIKE_STATIC | OVE_BORDER_OWNERDRAWN, OVE_XFLG_NOBORDERRESIZE);
  COV_DIB frame;
  MakeFrame(frame);
  tagsOVGUIGenericOptions options;
  // These widths match the two-pixel ring that MakeFrame draws.
  options.borders = RECT{2, 2, 2, 2};
  options.center = 1;
  ASSERT_TRUE(edit.SetBackground(frame, RECT{0, 0, 20, 20}, options));
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Without its frame the border band shows the static background.
  const COLORREF unframed = ::GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(WindowPixel(edit.m_hWnd, 0, 0), unframed);
  // Each step starts from the state the one before left, so the order matters. The edit is 150
  // pixels wide, so a mouse move to x 500 tells it that the pointer has left.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool framed;
  } steps[] = {
      {"focus draws the frame", [&] { Focus(edit); }, true},
      {"focus loss takes it away", [&] { Focus(other); }, false},
      {"mouse over draws it", [&] { edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }, true},
      {"mouse leaving takes it away", [&] { edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 5)); }, false},
      {"disabled and unfocused stays plain", [&] { edit.EnableWindow(FALSE); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Pump();
    edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_EQ((edit.GetRuntimeState() & OVE_RUNTIME_HAS_EDITFRAME) != 0, s.framed);
    if (s.framed) {
      EXPECT_EQ(WindowPixel(edit.m_hWnd, 0, 0), kFrame);
      EXPECT_EQ(WindowPixel(edit.m_hWnd, 2, 10), kCentre);  // the border band of 3 shows the centre past the ring
    } else {
      EXPECT_EQ(WindowPixel(edit.m_hWnd, 0, 0), unframed);
    }
  }
}

// The owner-drawn border is 3 pixels on each side. With OVE_XFLG_NOBORDERRESIZE it is taken from
// inside the 100 by 20 window; without it the window grows by 6 each time the flags are set, to
// 106 and then to 112. The visible rectangle leaves out one such border, so 112 gives 106.
TEST_F(SkinEdit, OwnerDrawnBorderGrowsTheWindowOnEveryCall) {
  Make(0, 0, ES_AUTOHSCROLL, CRect(20, 20, 120, 40));
  struct Case {
    DWORD extended;
    int width, height;
  } cases[] = {{OVE_XFLG_NOBORDERRESIZE, 100, 20}, {0, 106, 26}, {0, 112, 32}};
  for (const Case& c : cases) {
    edit.SetFlags(OVE_BORDER_OWNERDRAWN, c.extended);
    RECT w{}, k{};
    edit.GetWindowRect(&w);
    edit.GetClientRect(&k);
    EXPECT_EQ(w.right - w.left, c.width);
    EXPECT_EQ(w.bottom - w.top, c.height);
    EXPECT_EQ(k.right, c.width - 6);
    RECT visible{};
    edit.GetVisibleWindowRect(&visible);
    EXPECT_EQ(visible.right - visible.left, c.extended ? c.width : c.width - 6);
  }
}

TEST_F(SkinEdit, ColourBrushesAreCachedPerColour) {
  Make(0);
  edit.SetColours(RGB(10, 20, 30), RGB(200, 210, 220), static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  HDC dc = ::GetDC(edit.m_hWnd);
  // Asks as the native edit does while painting: the message goes to the parent, which reflects it
  // to the edit, and the edit answers with its brush and sets the colours of the device context.
  auto ask = [&] { return reinterpret_cast<HBRUSH>(parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit.m_hWnd))); };
  HBRUSH first = ask();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(::GetTextColor(dc), RGB(200, 210, 220));
  EXPECT_EQ(::GetBkColor(dc), RGB(10, 20, 30));
  EXPECT_EQ(ask(), first);
  EXPECT_EQ(ask(), first);
  // A new background colour must give a new brush and free the old one. An object type of 0 means
  // that the handle is no longer valid.
  edit.SetColours(RGB(90, 90, 90), static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  HBRUSH second = ask();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(::GetObjectType(first), 0u);  // the old brush was deleted
  ::ReleaseDC(edit.m_hWnd, dc);
  // The client area shows the background colour.
  edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(edit.m_hWnd, 140, 2), RGB(90, 90, 90));
}

TEST_F(SkinEdit, OwnFontsAreFreedWhenReplaced) {
  Make(0);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  wcscpy(lf.lfFaceName, L"Arial");
  // The edit creates and owns this font, so replacing it or destroying the window must delete it.
  // A type of 0 for the old handle shows that.
  edit.SetFontIndirect(lf);
  HFONT first = reinterpret_cast<HFONT>(edit.SendMessage(WM_GETFONT, 0, 0));
  ASSERT_NE(first, nullptr);
  lf.lfHeight = -16;
  edit.SetFontIndirect(lf);
  HFONT second = reinterpret_cast<HFONT>(edit.SendMessage(WM_GETFONT, 0, 0));
  EXPECT_NE(second, first);
  EXPECT_EQ(::GetObjectType(first), 0u);
  edit.DestroyWindow();
  EXPECT_EQ(::GetObjectType(second), 0u);  // freed with the window
}

TEST_F(SkinEdit, SkinnedVerticalBarFollowsTheText) {
  COVStringAndIntTable table;
  // The table is a local that a global pointer refers to, so the pointer must be reset before the
  // test returns.
  COVStringAndIntTable::SetInstance(&table);
  std::shared_ptr<COVControlTemplateCacheEntry> file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* bar = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(bar, nullptr);
  COVScrollBarTemplate t = *bar;
  // There is no scroll bar window to take over, so the template is switched from subclassing to
  // creating one. The change is made in a copy because the record belongs to the shared cache.
  t.options = (t.options & ~OVSB_OPT_SUBCLASS) | OVSB_OPT_CREATE;
  Make(0, OVE_XFLG_USEOVSCROLLBARV, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, CRect(10, 10, 200, 80));
  const RECT r{200, 10, 216, 80};
  edit.CreateBar(1, 900, &t, WS_VISIBLE, &r);
  COV_ScrollBar* v = edit.GetBar(true);
  ASSERT_NE(v, nullptr);
  std::wstring text;
  // Forty lines are far more than a field 70 pixels high can show, so there is something to
  // scroll.
  for (int i = 0; i < 40; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  edit.SetWindowText(text.c_str());
  Pump();
  // Compares the skinned bar's range, page and position with those of the native bar, which follow
  // the text. The check on nMax keeps two empty bars from passing as equal.
  auto same = [&](const char* when) {
    SCROLLINFO native{}, skinned{};
    native.cbSize = skinned.cbSize = sizeof(SCROLLINFO);
    native.fMask = skinned.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(edit.m_hWnd, SB_VERT, &native)) << when;
    ASSERT_TRUE(v->GetScrollInfo(&skinned, SIF_ALL)) << when;
    EXPECT_EQ(skinned.nMax, native.nMax) << when;
    EXPECT_EQ(skinned.nPage, native.nPage) << when;
    EXPECT_EQ(skinned.nPos, native.nPos) << when;
    EXPECT_GT(native.nMax, 10) << when;
  };
  same("after setting the text");
  Focus(edit);
  edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  Pump();
  same("after scrolling");
  SCROLLINFO native{};
  native.cbSize = sizeof(SCROLLINFO);
  native.fMask = SIF_POS;
  ::GetScrollInfo(edit.m_hWnd, SB_VERT, &native);
  EXPECT_GT(native.nPos, 0);
  // The bar's own buttons scroll the text.
  const int before = native.nPos;
  // GetButton(false) is the button that moves towards the end of the text, so one click must add
  // exactly one line to the position.
  ASSERT_NE(v->GetButton(false), nullptr);
  RECT button{};
  v->GetButton(false)->GetWindowRect(&button);
  hl::Click(VK_LBUTTON, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  Pump();
  ::GetScrollInfo(edit.m_hWnd, SB_VERT, &native);
  EXPECT_EQ(native.nPos, before + 1);
  same("after the bar's button");
  hl::Type(L"more");
  Pump();
  same("after typing");
  edit.DestroyBars(3);
  EXPECT_EQ(edit.GetBar(true), nullptr);
  // The order counts: the entry must be let go before the release of unused files can drop it, and
  // the string table goes last.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

// Whether the bar moves its thumb itself or only reports the arrow to its
// owner, one click on an arrow is one line.
TEST_F(SkinEdit, EachArrowClickOfTheSkinnedBarScrollsOneLine) {
  COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  std::shared_ptr<COVControlTemplateCacheEntry> file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* bar = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(bar, nullptr);
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  // The first round lets the bar move its own thumb, the second leaves the update to the edit. If
  // both acted on one click, the position would jump by two lines.
  for (unsigned extra : {0u, static_cast<unsigned>(OVSB_FLAG_NOINTERNALUPDATE)}) {
    SCOPED_TRACE(extra);
    COVScrollBarTemplate t = *bar;
    t.options = (t.options & ~OVSB_OPT_SUBCLASS) | OVSB_OPT_CREATE | OVSB_OPT_INIT;
    t.flags |= extra;
    COV_Edit e(nullptr, 0, OVE_XFLG_USEOVSCROLLBARV);
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, CRect(10, 10, 200, 80),
                         &parent, kId));
    e.SetFlags(0, OVE_XFLG_USEOVSCROLLBARV);
    const RECT r{200, 10, 216, 80};
    e.CreateBar(1, 900, &t, WS_VISIBLE, &r);
    COV_ScrollBar* v = e.GetBar(true);
    ASSERT_NE(v, nullptr);
    // Makes sure the flag from the template arrived, as both rounds would otherwise test the same
    // behaviour.
    EXPECT_EQ(v->COV_ControlBase::GetFlags() & OVSB_FLAG_NOINTERNALUPDATE, extra);
    e.SetWindowText(text.c_str());
    // A page down first gives the later click on the up arrow room to move.
    e.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    Pump();
    auto pos = [&] {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_POS;
      ::GetScrollInfo(e.m_hWnd, SB_VERT, &si);
      return si.nPos;
    };
    // Presses the middle of an arrow in screen coordinates, where GetWindowRect puts it. With less
    // set, it is the arrow towards the start of the text.
    auto click = [&](bool less) {
      RECT b{};
      v->GetButton(less)->GetWindowRect(&b);
      hl::Click(VK_LBUTTON, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
      Pump();
    };
    const int start = pos();
    ASSERT_GT(start, 0);
    ASSERT_NE(v->GetButton(false), nullptr);
    ASSERT_NE(v->GetButton(true), nullptr);
    click(false);
    EXPECT_EQ(pos(), start + 1);
    click(false);
    EXPECT_EQ(pos(), start + 2);
    click(true);
    EXPECT_EQ(pos(), start + 1);
    // The skinned bar must end at the same position as the native one after two clicks down and
    // one up.
    SCROLLINFO skinned{};
    skinned.cbSize = sizeof(skinned);
    ASSERT_TRUE(v->GetScrollInfo(&skinned, SIF_ALL));
    EXPECT_EQ(skinned.nPos, start + 1);
    e.DestroyWindow();
    // The bars go before the local edit does, so the next round can create new ones with the same
    // identifiers.
    e.DestroyBars(3);
    Pump();
  }
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

// The picture is 20 by 20, and a source rectangle that reaches past it is refused and leaves the
// window at 150 by 22. With OVE_BITMAPSIZE an accepted rectangle sets the window's size, so 2 to
// 14 and 2 to 10 give 12 by 8.
TEST_F(SkinEdit, BackgroundMustLieInsideThePicture) {
  Make(OVE_BITMAPSIZE);
  COV_DIB frame;
  MakeFrame(frame);
  tagsOVGUIGenericOptions options;
  struct Case {
    RECT source;
    bool ok;
    int width, height;
  } cases[] = {
      {RECT{0, 0, 30, 20}, false, 150, 22},  // wider than the picture: nothing changes
      {RECT{-1, 0, 10, 10}, false, 150, 22},
      {RECT{2, 2, 14, 10}, true, 12, 8},     // the window takes the cut-out's size
      {RECT{0, 0, 20, 20}, true, 20, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit.SetBackground(frame, c.source, options), c.ok) << c.source.left << "," << c.source.right;
    RECT w{};
    edit.GetWindowRect(&w);
    EXPECT_EQ(w.right - w.left, c.width);
    EXPECT_EQ(w.bottom - w.top, c.height);
  }
}

TEST_F(SkinEdit, NonClientEdgeReplacesTheClientEdge) {
  ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, kId));
  RECT k{};
  edit.GetClientRect(&k);
  const int withEdge = k.right;
  EXPECT_LT(withEdge, 100);
  // Returns the previous edge, which was empty, and removes the system's client edge. The two
  // therefore do not add up: the client width is 100 - 4 - 2 = 94 and the height 30 - 3 - 1 = 26.
  const RECT old = edit.SetNonClientEdge(RECT{4, 3, 2, 1});
  EXPECT_EQ(old.left, 0);
  EXPECT_EQ(edit.GetExStyle() & WS_EX_CLIENTEDGE, 0u);
  edit.GetClientRect(&k);
  EXPECT_EQ(k.right, 100 - 4 - 2);
  EXPECT_EQ(k.bottom, 30 - 3 - 1);
  const RECT indent = edit.GetBorderIndent();
  EXPECT_EQ(indent.left, 4);
  EXPECT_EQ(indent.bottom, 1);
}

// The layout rectangle covers the text and its bar together. The bar takes the rightmost strip, as
// wide as a system scroll bar, and the edit keeps the rest of the 190 pixels. Only the vertical
// bar was asked for, so there must be no horizontal one.
TEST_F(SkinEdit, TemplateBarsAreCreatedBesideTheText) {
  COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  std::shared_ptr<COVControlTemplateCacheEntry> file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* bar = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(bar, nullptr);
  COVEditTemplate record;
  record.options = OVE_OPT_CREATE | OVE_OPT_MOVEWINDOW | OVE_OPT_INITFLAGS | OVE_OPT_CREATEOVSCROLLBARS |
                   OVE_OPT_OVSCROLLBARV | OVE_OPT_HIDESCROLLBARS;
  record.extendedFlags = OVE_XFLG_USEOVSCROLLBARV;
  // The edit's record refers to the bar's record inside the cache entry, so the entry has to stay
  // held while this record is in use.
  record.scrollV.ref = COVTemplateRef{L"DefaultScrollBarV", bar};
  COVDesignerApplyInfo info;
  info.position = RECT{10, 10, 200, 80};
  info.style = WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
  ASSERT_TRUE(edit.ApplyOptions(&parent, kId, &record, &info));
  COV_ScrollBar* v = edit.GetBar(true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(edit.GetBar(false), nullptr);
  RECT w{};
  v->GetWindowRect(&w);
  ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&w), 2);
  const int s = ::GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(w.left, 200 - s);
  EXPECT_EQ(w.right, 200);
  EXPECT_EQ(w.top, 10);
  EXPECT_EQ(w.bottom, 80);
  RECT k{};
  edit.GetClientRect(&k);
  EXPECT_EQ(k.right, 190 - s);
  // The designer's default identifier range starts at 101.
  EXPECT_GE(v->GetDlgCtrlID(), 101);
  edit.DestroyWindow();
  edit.DestroyBars(3);
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

// Covers a null parent, a null record and, for subclassing, an identifier that no child of the
// parent has. None of them may leave a window attached.
TEST_F(SkinEdit, ApplyOptionsFailsWithoutParentOrRecord) {
  COVEditTemplate record;
  record.options = OVE_OPT_CREATE;
  EXPECT_FALSE(edit.ApplyOptions(nullptr, kId, &record));
  EXPECT_FALSE(edit.ApplyOptions(&parent, kId, nullptr));
  record.options = OVE_OPT_SUBCLASS;
  EXPECT_FALSE(edit.ApplyOptions(&parent, 4711, &record));  // no such item
  EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
}

TEST(SkinEditDesigner, DesignerMakesEditsByClassName) {
  ASSERT_TRUE(COV_Edit::RegisterWithDesigner());
  // The name is looked up without regard to case. The caller owns the new control and deletes it.
  CWnd* made = CreateDesignerControl(L"cov_edit");
  EXPECT_NE(dynamic_cast<COV_Edit*>(made), nullptr);
  delete made;
  // The registration is global, so it is taken back for the tests that follow.
  UnregisterControlFactory(L"COV_Edit");
}

// Adds the default skin's edit templates to the basic fixture. TearDown destroys the windows
// first, then lets go of the cache entry their template came from, and clears the global table
// pointer last, since the table is a member of this fixture.
class SkinEditDefaultSkin : public SkinEdit {
 protected:
  void SetUp() override {
    SkinEdit::SetUp();
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"Edit.ini", true, {}));
    ASSERT_TRUE(file);
  }
  void TearDown() override {
    SkinEdit::TearDown();
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  COVStringAndIntTable table;
  std::shared_ptr<COVControlTemplateCacheEntry> file;
};

TEST_F(SkinEditDefaultSkin, DefaultTemplateDrawsFieldColourTextAndFrame) {
  const auto* record = file->FindRecord<COVEditTemplate>(L"DefaultEdit");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->background, nullptr);
  COVDesignerApplyInfo info;
  info.options = OVE_OPT_CREATE | OVE_OPT_MOVEWINDOW;
  // The rectangle is 160 by 24 pixels, which the window must keep although the template adds
  // borders.
  info.position = RECT{20, 20, 180, 44};
  info.style = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  ASSERT_TRUE(edit.ApplyDesignerTemplate(&parent, kId, const_cast<COVEditTemplate*>(record), info));
  // The layout rectangle is what the user sees: the border does not grow it.
  RECT w{};
  edit.GetWindowRect(&w);
  EXPECT_EQ(w.right - w.left, 160);
  EXPECT_EQ(w.bottom - w.top, 24);
  const RECT indent = edit.GetBorderIndent();
  EXPECT_EQ(indent.left, 5);  // owner-drawn 3 plus the non-client edge 2
  edit.SetWindowText(L"MMMM");
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(edit.m_hWnd, 140, 2), RGB(22, 24, 30));  // clrField
  // The frame's outer ring comes from the skin picture.
  const COLORREF ring = record->background->GetPixel(POINT{0, 10});
  EXPECT_EQ(WindowPixel(edit.m_hWnd, 0, 12), ring);
  // Somewhere in the text the skin's text colour shows.
  bool textColour = false;
  // The edges of letters may be blended with the background, so one pixel in the pure text colour
  // is enough, and the search stops there.
  for (int x = 0; x < 40 && !textColour; ++x)
    for (int y = 0; y < 14 && !textColour; ++y) textColour = ClientPixel(edit.m_hWnd, x, y) == RGB(220, 224, 232);
  EXPECT_TRUE(textColour);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("edit-default-skin.png")));
}

// The dialogs' one-line fields are 20 to 22 pixels high: inside the frame
// a whole line of the field's font fits, descenders included.
TEST_F(SkinEditDefaultSkin, DefaultTemplateLeavesAWholeLineOfItsFontInsideTheFrame) {
  const auto* record = file->FindRecord<COVEditTemplate>(L"DefaultEdit");
  ASSERT_NE(record, nullptr);
  for (int height : {20, 22}) {
    SCOPED_TRACE(height);
    COVDesignerApplyInfo info;
    info.options = OVE_OPT_CREATE | OVE_OPT_MOVEWINDOW;
    info.position = RECT{20, 20, 180, 20 + height};
    info.style = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    ASSERT_TRUE(edit.ApplyDesignerTemplate(&parent, kId, const_cast<COVEditTemplate*>(record), info));
    HDC dc = ::GetDC(edit.m_hWnd);
    // A fresh device context holds a default font, so the edit's own font must be selected before
    // its height is measured.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(edit.SendMessage(WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(::GetTextMetricsW(dc, &metrics));
    ::SelectObject(dc, old);
    ::ReleaseDC(edit.m_hWnd, dc);
    RECT client{};
    edit.GetClientRect(&client);
    EXPECT_GE(client.bottom - client.top, metrics.tmHeight);
    RECT text{};
    // The formatting rectangle is where the edit places its line. If it reached below the client
    // area, the lowest rows of the letters would be cut off even though the height itself
    // suffices.
    edit.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_GE(client.bottom, text.bottom) << "the text's line ends below the field";
    // The next height creates the edit again with the same object and identifier.
    edit.DestroyWindow();
  }
}

}  // namespace
