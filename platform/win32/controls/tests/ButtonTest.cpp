/*
 * Drives real Button windows through simulated mouse, keyboard and messages, then checks what they
 * report and how they look. Each test builds its own Parent, adds buttons to it, sends input with
 * the helpers and reads back the notifications that the parent's window procedure recorded. State
 * is read from the button itself with messages, and appearance from its pixels. Parent::Clear
 * stands between set-up and the action under test, so that exact comparisons see only the codes
 * which that action caused.
 */
#include <gtest/gtest.h>

#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/UiState.h"

namespace sonvera::controls::tests {
namespace {

// One row of the table below: clicks is both the number of clicks sent and the number of
// BN_CLICKED codes expected, while expectedCheck is the state after the last of them.
struct CheckCase {
  const char* name;
  DWORD style;
  int clicks;
  UINT expectedCheck;
};

TEST(CtlButton, ClicksChangeChecksByType) {
  const CheckCase cases[] = {
      {"push", BS_PUSHBUTTON, 1, BST_UNCHECKED},
      {"check box is not automatic", BS_CHECKBOX, 1, BST_UNCHECKED},
      {"auto check box once", BS_AUTOCHECKBOX, 1, BST_CHECKED},
      {"auto check box twice", BS_AUTOCHECKBOX, 2, BST_UNCHECKED},
      {"auto 3-state once", BS_AUTO3STATE, 1, BST_CHECKED},
      {"auto 3-state twice", BS_AUTO3STATE, 2, BST_INDETERMINATE},
      {"auto 3-state three times", BS_AUTO3STATE, 3, BST_UNCHECKED},
      {"auto radio", BS_AUTORADIOBUTTON, 1, BST_CHECKED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row: the previous parent is destroyed with its button at the end of the
    // loop body, so id 5 is free again and the record starts empty.
    Parent parent;
    HWND b = parent.Add(L"Button", L"Option", c.style, 10, 10, 120, 24, 5);
    parent.Clear();
    // Repeated clicks land on one spot without a pause, just as DoubleClick sends them. The rows
    // with two or three clicks therefore also require that the second press of a double-click
    // counts as a full click when BS_NOTIFY is not set.
    for (int i = 0; i < c.clicks; ++i) {
      Click(b, 30, 12);
    }
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.expectedCheck));
    std::vector<int> clicked;
    // Other codes are passed over, so this counts clicks only. It matters even for the rows whose
    // check stays unchanged: a plain BS_CHECKBOX must still report the click, since changing the
    // check is left to its owner.
    for (int code : parent.Codes(5))
      if (code == BN_CLICKED) clicked.push_back(code);
    EXPECT_EQ(clicked.size(), static_cast<size_t>(c.clicks)) << Describe(parent.Notes());
  }
}

TEST(CtlButton, AutoRadioButtonsCheckOnlyOneOfTheirGroup) {
  Parent parent;
  HWND r1 = parent.Add(L"Button", L"One", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1);
  HWND r2 = parent.Add(L"Button", L"Two", BS_AUTORADIOBUTTON, 10, 35, 100, 20, 2);
  HWND r3 = parent.Add(L"Button", L"Three", BS_AUTORADIOBUTTON, 10, 60, 100, 20, 3);
  HWND other = parent.Add(L"Button", L"Other group", BS_AUTORADIOBUTTON | WS_GROUP, 10, 85, 100, 20, 4);
  // Both groups start with a checked button. The click on r2 must then clear r1 but leave the
  // fourth button alone, because WS_GROUP on that one ends the group of ids 1 to 3.
  SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  parent.Clear();
  Click(r2, 20, 10);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(parent.Codes(2), std::vector<int>{BN_CLICKED});
  // Losing the check to a neighbour is not a click, so r1 must stay silent.
  EXPECT_TRUE(parent.Codes(1).empty());
  // The checked radio button becomes its group's tab stop.
  EXPECT_TRUE(GetWindowLongW(r2, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongW(r1, GWL_STYLE) & WS_TABSTOP);
  // The arguments are first id, last id and the id to check: of 1 to 3, button 3 gets the check
  // and button 2, checked by the click above, loses it.
  EXPECT_TRUE(CheckRadioButton(parent.hwnd(), 1, 3, 3));
  EXPECT_EQ(IsDlgButtonChecked(parent.hwnd(), 3), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent.hwnd(), 2), BST_UNCHECKED);
}

TEST(CtlButton, PressCapturesAndReleasingOutsideDoesNotClick) {
  Parent parent;
  HWND b = parent.Add(L"Button", L"Push", BS_PUSHBUTTON, 10, 10, 80, 24, 6);
  parent.Clear();
  Down(b, 40, 12);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The point (200, 100) lies outside the 80x24 button. The move still reaches it because the
  // press took the capture, and the pushed look has to follow the pointer out and back in.
  Move(b, 200, 100);
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Move(b, 41, 12);
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Move(b, 200, 100);
  // Released while outside: the capture ends and no code is sent, yet the focus gained by the
  // press stays.
  Up(b, 200, 100);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(parent.Codes(6).empty());
  EXPECT_EQ(GetFocus(), b);
}

TEST(CtlButton, SpaceBarPressesAndReleaseClicks) {
  Parent parent;
  HWND b = parent.Add(L"Button", L"Check", BS_AUTOCHECKBOX, 10, 10, 100, 24, 7);
  SetFocus(b);
  parent.Clear();
  // Key down and key up are sent apart, because the button must only look pressed after the first
  // and report its click after the second. Keys go to the focus window, hence SetFocus before.
  sonvera::win32::user::headless::Key(VK_SPACE, true);
  Pump();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(parent.Codes(7).empty());
  sonvera::win32::user::headless::Key(VK_SPACE, false);
  Pump();
  EXPECT_EQ(parent.Codes(7), std::vector<int>{BN_CLICKED});
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST(CtlButton, NotifyStyleReportsFocusAndDoubleClicks) {
  Parent parent;
  HWND other = parent.Add(L"Button", L"Other", BS_PUSHBUTTON, 150, 10, 80, 24, 9);
  HWND b = parent.Add(L"Button", L"Notify", BS_PUSHBUTTON | BS_NOTIFY, 10, 10, 80, 24, 8);
  parent.Clear();
  DoubleClick(b, 20, 12);
  SetFocus(other);
  Pump();
  // With BS_NOTIFY the second press of the double-click is reported as BN_DOUBLECLICKED and its
  // release adds no further BN_CLICKED. Moving the focus to the other button then gives the
  // closing BN_KILLFOCUS.
  std::vector<int> want{BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED, BN_KILLFOCUS};
  EXPECT_EQ(parent.Codes(8), want) << Describe(parent.Notes());
}

TEST(CtlButton, OwnerDrawAsksTheParentWithItsState) {
  Parent parent;
  HWND b = parent.Add(L"Button", L"", BS_OWNERDRAW, 10, 10, 80, 24, 10);
  Paint(parent.hwnd());
  auto draws = parent.Notes(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().id, 10);
  // For WM_DRAWITEM the record keeps itemState in pos, so the ODS_ bits are tested there.
  EXPECT_FALSE(draws.back().pos & ODS_SELECTED);
  parent.Clear();
  Down(b, 10, 10);
  // No Paint call here: the press itself must make the button ask for a new drawing.
  draws = parent.Notes(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().pos & ODS_SELECTED);
  EXPECT_TRUE(draws.back().pos & ODS_FOCUS);
  Up(b, 10, 10);
  EXPECT_EQ(parent.Codes(10), std::vector<int>{BN_CLICKED});
}

// A focused button draws its focus rectangle only while its window shows
// focus cues, and draws it again (or takes it away) when the cues change;
// an owner-drawn one is told with ODS_NOFOCUSRECT.
TEST(CtlButton, TheFocusRectangleFollowsTheFocusCues) {
  struct Case {
    const char* name;
    DWORD style;
  };
  for (const Case& c : {Case{"push", BS_PUSHBUTTON}, Case{"check box", BS_AUTOCHECKBOX},
                        Case{"radio", BS_AUTORADIOBUTTON}}) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND b = parent.Add(L"Button", L"Option", c.style, 10, 10, 120, 24, 5);
    HWND other = parent.Add(L"Button", L"Other", BS_PUSHBUTTON, 10, 40, 120, 24, 6);
    // Repaints the whole parent and returns all 120 x 24 = 2880 pixels of b, so that two states
    // can be compared exactly.
    auto picture = [&] {
      Paint(parent.hwnd());
      std::vector<COLORREF> pixels;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x) pixels.push_back(Pixel(b, x, y));
      return pixels;
    };
    SetFocus(other);
    // The reference picture is taken while the focus is on the other button; with hidden cues, b
    // must look the same even when it has the focus.
    const std::vector<COLORREF> unfocused = picture();
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    SetFocus(b);
    EXPECT_EQ(picture(), unfocused) << "a focus rectangle while the cues are hidden";
    // Sent to the button this time, not to the parent: a request from a child has to take effect
    // as well.
    SendMessageW(b, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const std::vector<COLORREF> shown = picture();
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != unfocused[i] ? 1 : 0;
    // Asks for a clear difference without fixing the exact pattern of the rectangle.
    EXPECT_GT(differing, 20u) << "no focus rectangle once the cues show";
    SendMessageW(b, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(picture(), unfocused) << "the focus rectangle stayed when the cues hid again";
  }
  Parent parent;
  HWND b = parent.Add(L"Button", L"", BS_OWNERDRAW, 10, 10, 80, 24, 10);
  SetFocus(b);
  for (UINT action : {UIS_SET, UIS_CLEAR}) {
    parent.Clear();
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(action, UISF_HIDEFOCUS), 0);
    // Forces a drawing in both rounds, so the check of the flags does not depend on whether the
    // change of cues repaints by itself.
    InvalidateRect(b, nullptr, FALSE);
    Paint(parent.hwnd());
    auto draws = parent.Notes(WM_DRAWITEM);
    ASSERT_FALSE(draws.empty());
    // ODS_FOCUS is set in both rounds, since the button keeps the focus; only ODS_NOFOCUSRECT
    // follows the cues.
    EXPECT_TRUE(draws.back().pos & ODS_FOCUS);
    EXPECT_EQ((draws.back().pos & ODS_NOFOCUSRECT) != 0, action == UIS_SET);
  }
}

TEST(CtlButton, MessagesWithoutTheMouse) {
  Parent parent;
  HWND b = parent.Add(L"Button", L"Three", BS_3STATE, 10, 10, 100, 24, 11);
  SendMessageW(b, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  parent.Clear();
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(parent.Codes(11), std::vector<int>{BN_CLICKED});
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_INDETERMINATE);  // not automatic
  SendMessageW(b, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
  SendMessageW(b, BM_CLICK, 0, 0);
  // The style change kept the indeterminate check, and an automatic check box goes from any set
  // state to unchecked, so one click leads from BST_INDETERMINATE to BST_UNCHECKED.
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b, BCM_SETSHIELD, 0, TRUE), TRUE);
  EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
  HWND def = parent.Add(L"Button", L"OK", BS_DEFPUSHBUTTON, 10, 40, 80, 24, 12);
  EXPECT_EQ(SendMessageW(def, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  // BM_SETIMAGE returns the image it replaces, here 0 because there was none.
  EXPECT_EQ(SendMessageW(def, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageW(def, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
  // The button goes first, so it does not hold a bitmap that is already deleted.
  DestroyWindow(def);
  DeleteObject(bm);
}

TEST(CtlButton, CheckedBoxHasInkAndDisabledTextIsGrey) {
  Parent parent;
  HWND on = parent.Add(L"Button", L"On", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
  HWND off = parent.Add(L"Button", L"Off", BS_AUTOCHECKBOX, 10, 40, 100, 20, 2);
  HWND push = parent.Add(L"Button", L"Disabled", BS_PUSHBUTTON | WS_DISABLED, 10, 70, 100, 26, 3);
  HWND live = parent.Add(L"Button", L"Enabled", BS_PUSHBUTTON, 120, 70, 100, 26, 4);
  SendMessageW(on, BM_SETCHECK, BST_CHECKED, 0);
  Paint(parent.hwnd());
  // The box is 13x13, vertically centred at the left.
  RECT box{2, 6, 11, 15};
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // The box of a 20 pixel high button starts at (20 - 13) / 2 = 3 and ends at 16. The probe takes
  // rows 6 to 14 and columns 2 to 10, which leaves out the outermost lines and keeps to the area
  // of the tick.
  EXPECT_GT(CountColor(on, box, ink), 8);
  EXPECT_EQ(CountColor(off, box, ink), 0);
  RECT text{4, 4, 96, 22};
  EXPECT_GT(CountColor(push, text, GetSysColor(COLOR_GRAYTEXT)), 5);
  // Both colours are counted, so text drawn twice, once normal and once grey, would fail too.
  // CountColor wants exact matches; blended pixels count for neither.
  EXPECT_EQ(CountColor(push, text, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(CountColor(live, text, GetSysColor(COLOR_BTNTEXT)), 5);
  EXPECT_EQ(CountColor(live, text, GetSysColor(COLOR_GRAYTEXT)), 0);
}

// A dialog's group box is made before the controls inside it, so it lies
// above them in z-order: its HTTRANSPARENT passes clicks down to them, and
// being painted first it does not hide them.
TEST(CtlButton, GroupBoxLetsClicksAndPaintingThroughToTheControlsInside) {
  Parent parent;
  HWND group = parent.Add(L"Button", L"Optionen", BS_GROUPBOX, 10, 10, 240, 150, 1);
  HWND check = parent.Add(L"Button", L"Option", BS_AUTOCHECKBOX, 30, 40, 120, 20, 2);
  HWND push = parent.Add(L"Button", L"Anwenden", BS_PUSHBUTTON, 30, 80, 100, 26, 3);
  // Checks the premise of the test: GW_CHILD gives the topmost child, so the group box really
  // covers the two controls.
  ASSERT_EQ(GetWindow(parent.hwnd(), GW_CHILD), group);
  parent.Clear();
  Click(check, 6, 10);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(push, 50, 13);
  EXPECT_EQ(parent.Codes(3), std::vector<int>{BN_CLICKED}) << Describe(parent.Notes());
  EXPECT_TRUE(parent.Codes(1).empty());
  Paint(parent.hwnd());
  RECT box{2, 6, 11, 15};
  EXPECT_GT(CountColor(check, box, GetSysColor(COLOR_WINDOWTEXT)), 8);
  RECT text{4, 4, 96, 22};
  EXPECT_GT(CountColor(push, text, GetSysColor(COLOR_BTNTEXT)), 5);
  // The frame line itself is there beside them.
  EXPECT_GT(CountColor(group, RECT{0, 20, 3, 140}, GetSysColor(COLOR_BTNSHADOW)), 20);
  // Repainting the group box alone leaves the controls inside as they were.
  InvalidateRect(group, nullptr, TRUE);
  // Paints at once, so the pixels read next already show the result of the group box drawing
  // alone.
  UpdateWindow(group);
  EXPECT_GT(CountColor(check, box, GetSysColor(COLOR_WINDOWTEXT)), 8);
  EXPECT_GT(CountColor(push, text, GetSysColor(COLOR_BTNTEXT)), 5);
}

}  // namespace
}  // namespace sonvera::controls::tests
