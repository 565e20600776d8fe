// The framework's common control classes: each wrapper reaches its control
// and converts values the framework's way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/mfc/CommonControls.h"

namespace {

// Drives each common control wrapper against a real control window created under a framework
// parent, then compares what the wrapper returns with what was set. The fixture builds the parent
// before each test and destroys it afterwards. Notifications and owner-draw requests go from the
// control to that parent, where they are recorded or reflected back to the control's own class.
// This initializer runs before main, so the environment variable is in place before the first
// window exists; the last argument 0 keeps a value that is already set.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

// Empties the thread's message queue without blocking: PeekMessageW returns zero as soon as
// nothing is waiting, where GetMessageW would wait.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A framework parent that records the notification codes it gets.
class Parent : public CWnd {
 public:
  // Codes are kept in order of arrival. A test that compares the whole vector clears it first,
  // since earlier steps may have added some.
  std::vector<UINT> codes;
  // Records the code before the base class handles it, and answers a tooltip's request for text on
  // the way.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    codes.push_back(h->code);
    if (h->code == TTN_NEEDTEXT) {
      auto* di = reinterpret_cast<TOOLTIPTEXT*>(h);
      // The text goes into the buffer inside the notification structure, so it stays valid after
      // the handler returns. lpszText then has to point at that buffer.
      wcscpy(di->szText, L"Wähle ein Genre");
      di->lpszText = di->szText;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
};

class OwnerDrawTab : public CTabCtrl {
 public:
  std::vector<UINT> drawn;
  // Only notes which item was to be drawn and paints nothing.
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

struct Fixture : ::testing::Test {
  Parent parent;
  void SetUp() override {
    (void)g_forceHeadless;
    // A failed assertion in SetUp makes the test framework skip the test body, so tests can rely
    // on a valid parent handle.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 40, 40, 500, 400, nullptr, nullptr));
    SetActiveWindow(parent.m_hWnd);
  }
  // Controls that are locals of a test body are destructed before this runs. Pumping afterwards
  // keeps leftover messages out of the next test.
  void TearDown() override {
    parent.DestroyWindow();
    Pump();
  }
};

using MfcCommonControls = Fixture;

TEST_F(MfcCommonControls, RunTimeClassesAndWindowClasses) {
  struct Case {
    CWnd* wnd;
    CRuntimeClass* cls;
    const wchar_t* windowClass;
  };
  CTabCtrl tab;
  CStatusBarCtrl status;
  CSpinButtonCtrl spin;
  CSliderCtrl slider;
  CProgressCtrl progress;
  CDateTimeCtrl dtp;
  CMonthCalCtrl cal;
  CRect r(0, 0, 100, 30);
  ASSERT_TRUE(tab.Create(WS_CHILD, r, &parent, 1));
  ASSERT_TRUE(status.Create(WS_CHILD, r, &parent, 2));
  ASSERT_TRUE(spin.Create(WS_CHILD, r, &parent, 3));
  ASSERT_TRUE(slider.Create(WS_CHILD, r, &parent, 4));
  ASSERT_TRUE(progress.Create(WS_CHILD, r, &parent, 5));
  ASSERT_TRUE(dtp.Create(WS_CHILD, r, &parent, 6));
  // The calendar is given a point instead of a rectangle, so its size is left to the control.
  ASSERT_TRUE(cal.Create(WS_CHILD, CPoint(0, 40), &parent, 7));
  const Case cases[] = {
      {&tab, RUNTIME_CLASS(CTabCtrl), L"SysTabControl32"},
      {&status, RUNTIME_CLASS(CStatusBarCtrl), L"msctls_statusbar32"},
      {&spin, RUNTIME_CLASS(CSpinButtonCtrl), L"msctls_updown32"},
      {&slider, RUNTIME_CLASS(CSliderCtrl), L"msctls_trackbar32"},
      {&progress, RUNTIME_CLASS(CProgressCtrl), L"msctls_progress32"},
      {&dtp, RUNTIME_CLASS(CDateTimeCtrl), L"SysDateTimePick32"},
      {&cal, RUNTIME_CLASS(CMonthCalCtrl), L"SysMonthCal32"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.wnd->IsKindOf(c.cls)) << c.cls->m_lpszClassName;
    EXPECT_TRUE(c.wnd->IsKindOf(RUNTIME_CLASS(CWnd)));
    wchar_t name[64] = {};
    GetClassNameW(c.wnd->m_hWnd, name, 64);
    EXPECT_STREQ(name, c.windowClass);
  }
  // Created at a point, the calendar takes the size it needs.
  RECT need{}, client{};
  // Both rectangles start at 0,0, so right and bottom can be compared as width and height.
  ASSERT_TRUE(cal.GetMinReqRect(&need));
  cal.GetClientRect(&client);
  EXPECT_EQ(client.right, need.right);
  EXPECT_EQ(client.bottom, need.bottom);
}

TEST_F(MfcCommonControls, TabItemsAndOwnerDrawReflection) {
  OwnerDrawTab tab;
  ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(10, 10, 300, 200), &parent, 11));
  EXPECT_EQ(tab.InsertItem(0, L"Allgemein"), 0);
  // The mask names text and parameter only, so the image argument 0 is ignored.
  EXPECT_EQ(tab.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, L"Tags", 0, 42), 1);
  EXPECT_EQ(tab.GetItemCount(), 2);
  TCITEM item{};
  item.mask = TCIF_PARAM;
  ASSERT_TRUE(tab.GetItem(1, &item));
  EXPECT_EQ(item.lParam, 42);
  // SetCurSel returns the previous selection, here the first tab, which became current when it was
  // inserted.
  EXPECT_EQ(tab.SetCurSel(1), 0);
  EXPECT_EQ(tab.GetCurSel(), 1);
  CSize old = tab.SetItemSize(CSize(80, 22));
  EXPECT_GT(old.cy, 0);
  CRect inner(0, 0, 290, 190);
  // FALSE converts a window rectangle into the display area below the tabs. The top starts at 0
  // and has to end up below the 22 pixel tab row.
  tab.AdjustRect(FALSE, &inner);
  EXPECT_GT(inner.top, 22);
  // RDW_UPDATENOW paints before the call returns. The expected list holds each tab exactly once,
  // so pumping messages before this point could add a paint and break the comparison.
  RedrawWindow(parent.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(tab.drawn, (std::vector<UINT>{0, 1})) << "the parent reflects WM_DRAWITEM to the tab";
}

TEST_F(MfcCommonControls, StatusBarTextAndParts) {
  CStatusBarCtrl status;
  ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent, 12));
  // A right edge of -1 stretches the last part to the end of the bar.
  int widths[] = {150, -1};
  EXPECT_TRUE(status.SetParts(2, widths));
  EXPECT_TRUE(status.SetText(L"12 Titel", 0, 0));
  EXPECT_TRUE(status.SetText(L"Fertig", 1, SBT_POPOUT));
  int type = -1;
  EXPECT_EQ(status.GetText(1, &type), CString(L"Fertig"));
  EXPECT_EQ(type, SBT_POPOUT);
  EXPECT_EQ(status.GetTextLength(0), 8);
  int parts[4] = {};
  // The return value is the number of parts that exist, not the 4 slots offered.
  EXPECT_EQ(status.GetParts(4, parts), 2);
  EXPECT_EQ(parts[0], 150);
  int h = 0, v = 0, s = 0;
  EXPECT_TRUE(status.GetBorders(h, v, s));
  EXPECT_GT(v, 0);
  status.SetTipText(0, L"Anzahl");
  EXPECT_EQ(status.GetTipText(0), CString(L"Anzahl"));
  // The bar sits at the bottom of its parent.
  CRect bar, pc;
  // The window rectangle is in screen coordinates and has to be converted before it can be
  // compared with the parent's client area. The bar was created with an empty rectangle and places
  // itself.
  status.GetWindowRect(&bar);
  parent.ScreenToClient(&bar);
  parent.GetClientRect(&pc);
  EXPECT_EQ(bar.bottom, pc.bottom);
}

TEST_F(MfcCommonControls, ToolTipWindowToolAsksTheParent) {
  CWnd* button = nullptr;
  HWND b = CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE, 20, 20, 80, 24, parent.m_hWnd,
                           reinterpret_cast<HMENU>(1876), nullptr, nullptr);
  // The button was made with the plain API, so FromHandle supplies a wrapper that the test does
  // not own and must not delete.
  button = CWnd::FromHandle(b);
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&parent));
  EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOPMOST);
  // No text is given, so the tooltip has to ask for it with TTN_NEEDTEXT when it is about to show.
  ASSERT_TRUE(tip.AddTool(button));
  EXPECT_EQ(tip.GetToolCount(), 1);
  TOOLINFO ti{};
  ASSERT_TRUE(tip.GetToolInfo(&ti, button));
  // With TTF_IDISHWND the tool's id is the button's handle, while hwnd names the parent, which
  // receives the notifications.
  EXPECT_EQ(ti.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), TTF_IDISHWND | TTF_SUBCLASS);
  EXPECT_EQ(ti.hwnd, parent.m_hWnd);
  tip.SetDelayTime(TTDT_INITIAL, 10);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 10);
  // The previous width comes back, and -1 stands for no limit.
  EXPECT_EQ(tip.SetMaxTipWidth(200), -1);
  parent.codes.clear();
  // This point lies inside the button, which covers 20 to 100 across and 20 to 44 down in the
  // parent's client area.
  POINT pt{30, 30};
  ClientToScreen(parent.m_hWnd, &pt);
  SetCursorPos(pt.x, pt.y);
  tip.Popup();
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(parent.codes, (std::vector<UINT>{TTN_NEEDTEXT, TTN_SHOW}));
  TOOLINFO cur{};
  EXPECT_TRUE(tip.GetCurrentTool(&cur));
  EXPECT_EQ(cur.uId, reinterpret_cast<UINT_PTR>(b));
  tip.Pop();
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.DelTool(button);
  EXPECT_EQ(tip.GetToolCount(), 0);
  tip.DestroyWindow();
}

TEST_F(MfcCommonControls, RangesOfSpinSliderAndProgress) {
  CSpinButtonCtrl spin;
  CSliderCtrl slider;
  CProgressCtrl progress;
  ASSERT_TRUE(spin.Create(WS_CHILD, CRect(0, 0, 16, 24), &parent, 21));
  ASSERT_TRUE(slider.Create(WS_CHILD, CRect(0, 30, 200, 60), &parent, 22));
  ASSERT_TRUE(progress.Create(WS_CHILD, CRect(0, 70, 200, 90), &parent, 23));
  spin.SetRange(-5, 30);
  int lo = 0, hi = 0;
  spin.GetRange(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 30);
  // 100000 does not fit the 16-bit limits of SetRange, so the 32-bit pair of calls is needed. The
  // same holds for the position 70000.
  spin.SetRange32(0, 100000);
  spin.GetRange32(lo, hi);
  EXPECT_EQ(hi, 100000);
  EXPECT_EQ(spin.SetPos32(70000), 0);
  EXPECT_EQ(spin.GetPos32(), 70000);
  slider.SetRange(10, 90, TRUE);
  slider.GetRange(lo, hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 90);
  // A position beyond the range is clamped to its upper end, 90.
  slider.SetPos(200);
  EXPECT_EQ(slider.GetPos(), 90);
  // Returns the old page size, by default a fifth of the range: (90 - 10) / 5 = 16.
  EXPECT_EQ(slider.SetPageSize(5), 16);
  slider.SetSelection(20, 40);
  slider.GetSelection(lo, hi);
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 40);
  progress.SetRange32(0, 500);
  progress.GetRange(lo, hi);
  EXPECT_EQ(hi, 500);
  EXPECT_EQ(progress.SetPos(100), 0);
  // OffsetPos also returns the position before the change, so 100 comes back while the bar moves
  // to 150.
  EXPECT_EQ(progress.OffsetPos(50), 100);
  EXPECT_EQ(progress.GetPos(), 150);
  EXPECT_EQ(progress.SetBarColor(RGB(0, 128, 0)), CLR_DEFAULT);
}

TEST_F(MfcCommonControls, DateTimeValuesAsFrameworkTimes) {
  CDateTimeCtrl dtp;
  // DTS_SHOWNONE is what allows the control to hold no date, which the null case below needs.
  ASSERT_TRUE(dtp.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(10, 10, 200, 34), &parent, 31));
  COleDateTime when(2026, 12, 24, 20, 15, 0);
  ASSERT_TRUE(dtp.SetTime(when));
  COleDateTime back;
  ASSERT_TRUE(dtp.GetTime(back));
  EXPECT_EQ(back.GetDay(), 24);
  EXPECT_EQ(back.GetHour(), 20);
  SYSTEMTIME st{};
  EXPECT_EQ(dtp.GetTime(&st), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(st.wMonth, 12);
  // No date: the null status.
  ASSERT_TRUE(dtp.SetTime(static_cast<LPSYSTEMTIME>(nullptr)));
  // The call must also overwrite the status of back, which still holds the valid date read
  // earlier.
  EXPECT_FALSE(dtp.GetTime(back));
  EXPECT_EQ(back.GetStatus(), COleDateTime::null);
  COleDateTime bad;
  bad.SetStatus(COleDateTime::invalid);
  EXPECT_FALSE(dtp.SetTime(bad));
  // Ranges: an absent end reads back as null.
  COleDateTime low(2020, 1, 1, 0, 0, 0);
  EXPECT_TRUE(dtp.SetRange(&low, nullptr));
  COleDateTime rlo, rhi;
  // The result flags tell which limits are set; only the lower one is reported here.
  EXPECT_EQ(dtp.GetRange(&rlo, &rhi), GDTR_MIN);
  EXPECT_EQ(rlo.GetYear(), 2020);
  EXPECT_EQ(rhi.GetStatus(), COleDateTime::null);
  // The drop-down calendar has a window only while it is open.
  EXPECT_EQ(dtp.GetMonthCalCtrl(), nullptr) << "closed";
  CMonthCalCtrl cal;
  ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CPoint(10, 60), &parent, 32));
  EXPECT_TRUE(cal.SetCurSel(COleDateTime(2026, 3, 15, 0, 0, 0)));
  COleDateTime sel;
  ASSERT_TRUE(cal.GetCurSel(sel));
  EXPECT_EQ(sel.GetMonth(), 3);
  EXPECT_EQ(sel.GetDay(), 15);
  BOOL local = FALSE;
  EXPECT_EQ(cal.GetFirstDayOfWeek(&local), 0) << "Monday in the German week";
  EXPECT_TRUE(local);
  int oldDay = -1;
  // Days count from Monday as 0, so 6 is Sunday. The old day comes back through the pointer, and
  // the local flag turns FALSE once the day has been set explicitly.
  cal.SetFirstDayOfWeek(6, &oldDay);
  EXPECT_EQ(oldDay, 0);
  EXPECT_EQ(cal.GetFirstDayOfWeek(&local), 6);
  EXPECT_FALSE(local);
}

}  // namespace
