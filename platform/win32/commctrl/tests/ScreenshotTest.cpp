/*
 * Puts the library's controls into one window with typical contents, saves the picture and makes a
 * rough check that they drew something. The settings only serve the picture, so a change here
 * alters the image but hardly the assertions.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

// One window with every control of the library, saved for a person to look at.
TEST(CcScreenshot, EveryControlInOneWindow) {
  RecordingParent p(640, 420);
  HWND tab = p.Add(WC_TABCONTROLW, L"", 0, 10, 10, 300, 150, 1);
  for (const wchar_t* name : {L"Allgemein", L"Tags", L"Wiedergabe"}) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    // The text member is not const because the same structure also receives text; inserting only
    // reads it.
    it.pszText = const_cast<LPWSTR>(name);
    // Index 99 is past the end, so the tabs are appended in the order of the list.
    SendMessageW(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&it));
  }
  HWND buttons = p.Add(WC_TABCONTROLW, L"", TCS_BUTTONS, 10, 170, 300, 30, 2);
  for (const wchar_t* name : {L"Alben", L"Interpreten"}) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(name);
    SendMessageW(buttons, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&it));
  }
  HWND edit = p.Add(L"Edit", L"", WS_BORDER, 10, 210, 80, 22, 3);
  HWND ud = p.Add(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, 4);
  // The buddy and the range come before the position: the number is written into the edit control,
  // and 1234 must lie within the range to be accepted unchanged.
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 10000);
  SendMessageW(ud, UDM_SETPOS32, 0, 1234);
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_ENABLESELRANGE, 10, 240, 300, 36, 5);
  SendMessageW(tb, TBM_SETTICFREQ, 10, 0);
  // Low and high word are the start and end of the selected range, so the thumb at 40 sits in its
  // middle.
  SendMessageW(tb, TBM_SETSEL, TRUE, MAKELONG(20, 60));
  SendMessageW(tb, TBM_SETPOS, TRUE, 40);
  HWND vtb = p.Add(TRACKBAR_CLASSW, L"", TBS_VERT | TBS_BOTH | TBS_AUTOTICKS, 320, 10, 36, 150, 6);
  SendMessageW(vtb, TBM_SETTICFREQ, 20, 0);
  HWND pb = p.Add(PROGRESS_CLASSW, L"", 0, 10, 285, 300, 18, 7);
  SendMessageW(pb, PBM_SETPOS, 60, 0);
  HWND pbs = p.Add(PROGRESS_CLASSW, L"", PBS_SMOOTH, 10, 308, 300, 18, 8);
  SendMessageW(pbs, PBM_SETPOS, 35, 0);
  // One value serves the long date, the time and the calendar; the weekday is left at 0.
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 24;
  st.wHour = 20;
  st.wMinute = 15;
  HWND dtp = p.Add(DATETIMEPICK_CLASSW, L"", DTS_LONGDATEFORMAT | DTS_SHOWNONE, 370, 10, 250, 24, 9);
  SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  HWND time = p.Add(DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT, 370, 40, 120, 24, 10);
  SendMessageW(time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  HWND cal = p.Add(MONTHCAL_CLASSW, L"", 0, 370, 75, 10, 10, 11);
  RECT need{};
  SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  // The calendar was created at 10 by 10 and gets its real size from its own answer.
  SetWindowPos(cal, nullptr, 0, 0, need.right, need.bottom, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, L"Bereit", p.hwnd(), 12);
  // Right edges of the three parts in pixels; -1 extends the last part to the window's edge.
  int edges[] = {200, 400, -1};
  SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  // One leading tab centres the text in its part, two align it to the right.
  SendMessageW(sb, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"\t1.234 Titel"));
  // The part's index and the drawing style share one parameter, so they are combined with an or.
  SendMessageW(sb, SB_SETTEXTW, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(L"\t\t3:42:10"));
  SetFocus(tab);
  Paint(p.hwnd());
  std::string path = sonvera::testing::ScreenshotPath("commctrl-all.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(p.hwnd(), path));
  // Each control drew more than the plain dialog face.
  for (HWND h : {tab, buttons, ud, tb, vtb, pb, pbs, dtp, time, cal, sb}) {
    RECT r;
    GetClientRect(h, &r);
    int all = (r.right - r.left) * (r.bottom - r.top);
    // More than 20 pixels must differ from the dialog face colour. This catches a control that
    // painted nothing, not one that is drawn wrongly.
    EXPECT_GT(all - CountColor(h, r, GetSysColor(COLOR_3DFACE)), 20) << "window " << GetDlgCtrlID(h);
  }
}

}  // namespace
}  // namespace sonvera::commctrl::tests
