/*
 * Checks a skinned list control inside a popup parent by reading pixels from its layer, scroll
 * values from the list and its bar, and the notification codes the parent hears. The drawing tests
 * call MakeList and then Skin, the bar tests MakeList and then MakeBar, so the list window exists
 * before it is dressed. A redraw fills the layer and calls the listener, after which pixels are
 * compared at offsets from the measured header height. The scroll tests move one side and, once
 * messages are pumped, read the other. TearDown unhooks the bars before the windows go and clears
 * the shared skin state for the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ListCtrl.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;

// Handed to the list through WM_MEASUREITEM, so the tests can compute where a row lies: row n
// starts at HeaderHeight() + n * 16 in the list's client area.
constexpr int kRowHeight = 16;

// The list's parent: gives owner-drawn rows their height and records the
// notifications it hears, in order.
class Parent : public CWnd {
 public:
  // Grows until a test clears it; clear it right before the action whose order is to be checked.
  std::vector<UINT> notifications;

 protected:
  // Answers the measuring itself but passes every notification on to CWnd after recording it, so
  // recording does not cut off the normal handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM) {
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kRowHeight;
      return TRUE;
    }
    if (message == WM_NOTIFY) {
      const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
      // Custom draw codes come with painting, not with user actions, and would mix into the order
      // that the tests compare.
      if (code != static_cast<UINT>(NM_CUSTOMDRAW)) notifications.push_back(code);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class Painted : public COV_ListCtrlListener {
 public:
  int count = 0;
  // Borrowed from the list and used for comparison alone; it is never dereferenced or freed here.
  COVDCLayer* layer = nullptr;
  void OnListPainted(COV_Sender&, COVDCLayer* l) override {
    ++count;
    layer = l;
  }
};

// The list background: the blue channel counts rows of the picture, so a
// pixel shows which picture row reached it.
COLORREF BackgroundAt(int, int y) { return RGB(0x30, 0x50, y & 0xFF); }
// The red channel tells these apart from the background picture, which has 0x30 there in every
// row: no value of y can make a background pixel pass for a header, fill or text pixel.
constexpr COLORREF kHeaderBack = RGB(0x10, 0x20, 0x90);
constexpr COLORREF kHeaderColor = RGB(0xF0, 0xE0, 0x11);
constexpr COLORREF kRowFill = RGB(0x00, 0xC0, 0x40);
constexpr COLORREF kRowText = RGB(0x00, 0x00, 0x00);

class SkinListCtrl : public ::testing::Test {
 protected:
  // The popup has no frame, so its client area starts at screen (50, 50). A list at (10, 10)
  // therefore starts at screen (60, 60), which matters for the mouse positions used below.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
  }
  void TearDown() override {
    // Detached first, while both objects are intact, so the list does not keep a pointer to a bar
    // that is about to be destroyed. The handle checks cover tests that never created one of the
    // windows.
    list.SetScrollBars(nullptr, nullptr);
    if (list.GetSafeHwnd()) list.DestroyWindow();
    bar.DestroyParts(0);
    if (bar.GetSafeHwnd()) bar.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    // Our reference has to go before the unused files are released, or this file would still count
    // as in use.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    // The instance may point to the fixture's own table, which dies with the fixture.
    COVStringAndIntTable::SetInstance(nullptr);
  }
  // A report list at (10, 10) of 200 x 150 with two columns of 80 and
  // `rows` rows "r<n>" / "s<n>".
  void MakeList(DWORD extraStyle, int rows) {
    // A failed ASSERT in a helper leaves the helper, not the test that called it. The calling test
    // would run on without a list.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | extraStyle, RECT{10, 10, 210, 160}, &parent, 300));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
    list.InsertColumn(1, L"Size", LVCFMT_LEFT, 80);
    for (int i = 0; i < rows; ++i) {
      list.InsertItem(i, (L"r" + std::to_wstring(i)).c_str());
      list.SetItemText(i, 1, (L"s" + std::to_wstring(i)).c_str());
    }
    // Registered after the rows are in, with mask 0, which lets the paint reports through. Reports
    // may already have come in by the time a test starts, so tests that count them set the count
    // to 0 first.
    list.COV_ListCtrlListenerAccu::AddListener(&painted, 0);
    PumpAll();
  }
  void Skin() {
    COV_DIB back;
    // 256 rows give each picture row its own blue value, and the list is 150 high, so no value
    // occurs twice within it.
    skintest::Make24(back, 256, 256, BackgroundAt);
    COV_DIB headerBack;
    skintest::Make24(headerBack, 256, 40, [](int, int) { return kHeaderBack; });
    list.SetOptions(OVLC_OPT_CUSTOMDRAW);
    list.SetBackgroundBitmap(back);
    list.SetRowColors(kRowFill, kRowText);
    ASSERT_TRUE(list.UseSkinnedHeader(true));
    list.GetSkinnedHeader().SetBackgroundBitmap(headerBack);
    list.GetSkinnedHeader().SetColor(kHeaderColor);
    list.SetLayerDrawing(true);
    // LayerAt reads from this DC, so without it every pixel check would fail for the wrong reason.
    ASSERT_NE(list.GetLayer()->GetDC(), nullptr);
  }
  // Takes client coordinates of the list with the header at the top. GDI may batch drawing calls,
  // so they are flushed before the pixel is read.
  COLORREF LayerAt(int x, int y) {
    ::GdiFlush();
    return ::GetPixel(list.GetLayer()->GetDC(), x, y);
  }
  // Measured from the header's window instead of being assumed, because all row positions below
  // depend on it.
  int HeaderHeight() {
    RECT r{};
    ::GetWindowRect(list.GetSkinnedHeader().GetSafeHwnd(), &r);
    return r.bottom - r.top;
  }
  // A skinned vertical bar of the default skin at the list's right edge.
  void MakeBar() {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
    const auto* t = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
    ASSERT_NE(t, nullptr);
    // The record found is const and belongs to the loaded file, so the flags are changed in a
    // copy.
    COVScrollBarTemplate record = *t;
    record.flags = OVSB_FLAG_USEOVCONTROLS | OVSB_FLAG_VERTICAL;
    // The bar starts at x = 210, where the list ends, and is 16 wide. List and bar together span
    // 10 to 226, the full rectangle that the bar tests set.
    ASSERT_TRUE(bar.CreateFromTemplate(&parent, 301, &record, WS_VISIBLE, RECT{210, 10, 226, 160}));
    ASSERT_NE(bar.GetFader(), nullptr);
    // Has to be set before the bars are handed over: the bar is a member of the fixture, and a
    // list that owned it would destroy it on detaching.
    list.SetOptions(OVLC_OPT_VBAR_NOT_OWNED | OVLC_OPT_HBAR_NOT_OWNED);
    list.SetScrollBars(&bar, nullptr);
  }

  Parent parent;
  COV_ListCtrl list;
  Painted painted;
  COVStringAndIntTable table;
  COVTemplateFilePtr file;
  COV_ScrollBar bar;
};

TEST_F(SkinListCtrl, PlainListHasNoNonClientArea) {
  // A border and a scroll bar would normally make the client area smaller than the window. 30 rows
  // of text do not fit in 150 pixels, so there is something to scroll as well.
  MakeList(WS_BORDER | WS_VSCROLL, 30);
  RECT w{}, c{};
  ::GetWindowRect(list.m_hWnd, &w);
  ::GetClientRect(list.m_hWnd, &c);
  EXPECT_EQ(c.right, w.right - w.left);
  EXPECT_EQ(c.bottom, w.bottom - w.top);
  // Still a working list: the native scroll state is kept.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(list.m_hWnd, SB_VERT, &si));
  EXPECT_GT(si.nMax, 0);
  EXPECT_EQ(painted.count, 0);  // nothing goes to a layer
}

TEST_F(SkinListCtrl, RowsAndHeaderPaintIntoLayerWithSkinColours) {
  MakeList(LVS_OWNERDRAWFIXED, 5);
  Skin();
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  ::RedrawWindow(list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpAll();
  EXPECT_GT(painted.count, 0);
  EXPECT_EQ(painted.layer, list.GetLayer());
  const int hh = HeaderHeight();
  // Separators are probed at hh - 2 and start 3 pixels down. With hh = 6 the probe is at y = 4,
  // still on a separator; a lower header would make the probe meaningless.
  ASSERT_GT(hh, 5);
  const int lastX = 80 + 80;  // right edge of the last column
  // The picture starts below the header, so y = hh + 35 must show picture row 35: that is the row
  // 2 case, 2 * 16 + 3. Cells are probed 5 pixels before their right edge (75 of 80, 155 of 160)
  // to stay clear of the short, left-aligned texts. A separator is two pixels wide, which is why x
  // = 161 still hits the one that starts at 160.
  struct Case {
    const char* what;
    int x, y;
    COLORREF expected;
  } cases[] = {
      {"header background", 60, 1, kHeaderBack},
      {"separator before column 1", 80, hh - 2, kHeaderColor},
      {"separator before column 1, second pixel", 81, hh - 2, kHeaderColor},
      {"no separator before column 0", 0, hh - 2, kHeaderBack},
      {"separator after the last column", lastX + 1, hh - 2, kHeaderColor},
      {"separator starts 3 pixels down", 80, 1, kHeaderBack},
      {"row 0 cell right end shows the background", 75, hh + 8, BackgroundAt(75, 8)},
      {"selected row 1 filled", 75, hh + kRowHeight + 8, kRowFill},
      {"selected row 1, second cell", 155, hh + kRowHeight + 8, kRowFill},
      {"row 2 background", 75, hh + 2 * kRowHeight + 3, BackgroundAt(75, 2 * kRowHeight + 3)},
      {"below the rows", 100, hh + 6 * kRowHeight + 2, BackgroundAt(100, 6 * kRowHeight + 2)},
      {"right of the columns", 190, hh + 8, BackgroundAt(190, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LayerAt(c.x, c.y), c.expected);
  }
  // Row texts are drawn: the first cell of row 0 holds pixels in the text
  // colour of unselected rows, the selected row's in its own.
  auto holds = [&](int top, COLORREF colour) {
    // Searches the left half of the first cell, where the text stands, and stops at the first
    // exact match, so glyph shapes and font do not matter.
    for (int y = top; y < top + kRowHeight; ++y)
      for (int x = 0; x < 40; ++x)
        if (LayerAt(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(holds(hh, COV_ListCtrl::kRowTextColor));
  EXPECT_TRUE(holds(hh + kRowHeight, kRowText));
  // This holds only as long as kRowText and the list's own row text colour differ.
  EXPECT_FALSE(holds(hh + kRowHeight, COV_ListCtrl::kRowTextColor));
}

TEST_F(SkinListCtrl, NewSelectionRestoresThePreviousRow) {
  MakeList(LVS_OWNERDRAWFIXED, 5);
  Skin();
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // The first pass makes the list remember row 1 as the one drawn selected; the second pass needs
  // that to know which row to restore.
  list.RedrawVisibleRows();
  EXPECT_EQ(list.GetLastSelectedRow(), 1);
  // The list is not created with LVS_SINGLESEL, so selecting row 3 would leave row 1 selected
  // unless it is cleared here.
  list.SetItemState(1, 0, LVIS_SELECTED);
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  painted.count = 0;
  list.RedrawVisibleRows();
  EXPECT_EQ(list.GetLastSelectedRow(), 3);
  const int hh = HeaderHeight();
  EXPECT_EQ(LayerAt(75, hh + 3 * kRowHeight + 8), kRowFill);
  // The old fill must be gone: row 1 shows picture row 16 + 8 = 24 again.
  EXPECT_EQ(LayerAt(75, hh + kRowHeight + 8), BackgroundAt(75, kRowHeight + 8));
  // One pass tells the listeners at least once, not once per row.
  EXPECT_GE(painted.count, 1);
  EXPECT_LE(painted.count, 2);
}

TEST_F(SkinListCtrl, HeaderFontIsMadeOnceAndKept) {
  MakeList(LVS_OWNERDRAWFIXED, 3);
  Skin();
  list.RedrawVisibleRows();
  const HFONT first = list.GetSkinnedHeader().GetTitleFont();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) list.RedrawVisibleRows();
  EXPECT_EQ(list.GetSkinnedHeader().GetTitleFont(), first);
  // Equal handle values alone would not reveal a font that was deleted in the meantime; the object
  // type does.
  EXPECT_EQ(::GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
  LOGFONTW lf{};
  ASSERT_GT(::GetObjectW(first, sizeof lf, &lf), 0);
  // A positive lfHeight is the cell height; a negative one would mean the character height.
  EXPECT_EQ(lf.lfHeight, 14);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  // The header's total width is what the last paint found.
  EXPECT_EQ(list.GetSkinnedHeader().GetTotalWidth(), 160);
}

TEST_F(SkinListCtrl, EmptyListTellsListenersFromErase) {
  MakeList(LVS_OWNERDRAWFIXED, 0);
  Skin();
  // Skinning may have painted already, so the count starts again here. With no rows there is no
  // row drawing that could report, which leaves the erase.
  painted.count = 0;
  ::RedrawWindow(list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_GE(painted.count, 1);
  EXPECT_EQ(LayerAt(50, HeaderHeight() + 20), BackgroundAt(50, 20));
}

TEST_F(SkinListCtrl, SkinnedBarFollowsTheListAndTheListFollowsTheBar) {
  MakeList(LVS_OWNERDRAWFIXED, 40);
  MakeBar();
  list.SetFullRect(RECT{10, 10, 226, 160});
  // With true the bars are synchronised even when frozen; see the test on frozen bars.
  list.SyncScrollBars(true);
  SCROLLINFO native{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(list.m_hWnd, SB_VERT, &native);
  SCROLLINFO mirrored{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  bar.GetScrollInfo(&mirrored, SIF_ALL);
  // Range, page and position are copied from the native scroll state, which stays the source even
  // though the list shows no native bar.
  EXPECT_EQ(mirrored.nMax, native.nMax);
  EXPECT_EQ(mirrored.nPage, native.nPage);
  EXPECT_EQ(mirrored.nPos, 0);
  // The rows do not fit: the list gives the bar its room and shows it.
  RECT lw{};
  ::GetWindowRect(list.m_hWnd, &lw);
  RECT full{};
  bar.GetFullWindowRect(&full);
  // The full rectangle is 226 - 10 = 216 wide, and the list keeps what the bar's full window
  // leaves of it.
  EXPECT_EQ(lw.right - lw.left, 216 - (full.right - full.left));
  EXPECT_TRUE(bar.IsVisible());

  // The list scrolls (wheel): the bar follows.
  hl::MouseMove(120, 120);
  // Wheel messages carry screen coordinates: (120, 120) is (60, 60) inside the list. A negative
  // delta scrolls down, and the WORD cast keeps it within the high half of wParam.
  list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(120, 120));
  PumpAll();
  const int afterWheel = list.GetTopIndex();
  ASSERT_GT(afterWheel, 0);
  bar.GetScrollInfo(&mirrored, SIF_ALL);
  EXPECT_EQ(mirrored.nPos, afterWheel);
  EXPECT_EQ(mirrored.nTrackPos, afterWheel);  // the thumb stands there too

  // The bar moves (its thumb set to row 12): the list follows.
  bar.SetScrollPos(12, TRUE);
  PumpAll();
  // The bar counts in rows, not pixels, so position 12 means row 12 at the top.
  EXPECT_EQ(list.GetTopIndex(), 12);
  EXPECT_EQ(list.GetLastVerticalPosition(), 12);
  ::GetScrollInfo(list.m_hWnd, SB_VERT, &native);
  EXPECT_EQ(native.nPos, 12);

  // Keys move the list and the bar with it.
  list.SendMessage(WM_KEYDOWN, VK_END, 0);
  PumpAll();
  ::GetScrollInfo(list.m_hWnd, SB_VERT, &native);
  bar.GetScrollInfo(&mirrored, SIF_ALL);
  EXPECT_GT(native.nPos, 12);
  EXPECT_EQ(mirrored.nPos, native.nPos);

  // And the bar still drives the list after the keys.
  bar.SetScrollPos(3, TRUE);
  PumpAll();
  EXPECT_EQ(list.GetTopIndex(), 3);
}

TEST_F(SkinListCtrl, RowsThatFitTakeTheFullWidthAndHideTheBar) {
  MakeList(LVS_OWNERDRAWFIXED, 40);
  MakeBar();
  list.SetFullRect(RECT{10, 10, 226, 160});
  list.SyncScrollBars(true);
  // Without a visible bar at the start, the check that it gets hidden would prove nothing.
  ASSERT_TRUE(bar.IsVisible());
  list.DeleteAllItems();
  // Three rows need 48 pixels, which fits below the header, so the bar's room goes back to the
  // list.
  for (int i = 0; i < 3; ++i) list.InsertItem(i, L"x");
  list.SyncScrollBars(false);
  RECT lw{};
  ::GetWindowRect(list.m_hWnd, &lw);
  EXPECT_EQ(lw.right - lw.left, 216);
  EXPECT_FALSE(bar.IsVisible());
}

TEST_F(SkinListCtrl, FrozenBarsAreLeftAloneUntilForced) {
  MakeList(LVS_OWNERDRAWFIXED, 40);
  MakeBar();
  list.FreezeBars(true);
  list.SyncScrollBars(false);
  SCROLLINFO mirrored{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  bar.GetScrollInfo(&mirrored, SIF_ALL);
  // Kept aside because the forced synchronisation below overwrites the structure it comes from.
  const int frozenMax = mirrored.nMax;
  list.SyncScrollBars(true);
  bar.GetScrollInfo(&mirrored, SIF_ALL);
  SCROLLINFO native{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(list.m_hWnd, SB_VERT, &native);
  // Shows that the freeze had an effect: had the unforced call gone through, both maximums would
  // already be equal.
  EXPECT_NE(frozenMax, native.nMax);
  EXPECT_EQ(mirrored.nMax, native.nMax);
}

TEST_F(SkinListCtrl, HeaderClickAndDividerDragNotifyInOrder) {
  MakeList(0, 5);
  ASSERT_TRUE(list.UseSkinnedHeader(false));
  RECT hr{};
  ::GetWindowRect(list.GetSkinnedHeader().m_hWnd, &hr);
  // Middle of the header in screen coordinates, which the simulated mouse expects. Column 1 spans
  // 80 to 160, so its middle is at 120.
  const int y = (hr.top + hr.bottom) / 2;
  parent.notifications.clear();
  // A click in the middle of column 1.
  hl::MouseMove(hr.left + 120, y);
  hl::MouseButton(VK_LBUTTON, true, hr.left + 120, y);
  PumpAll();
  hl::MouseButton(VK_LBUTTON, false, hr.left + 120, y);
  PumpAll();
  auto has = [&](UINT code) {
    for (UINT c : parent.notifications)
      if (c == code) return true;
    return false;
  };
  // Gives the first occurrence, or -1 when the code never came. Since -1 would count as earlier
  // than anything, the tests assert that a code is present before they compare its position.
  auto index = [&](UINT code) {
    for (size_t i = 0; i < parent.notifications.size(); ++i)
      if (parent.notifications[i] == code) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(has(static_cast<UINT>(HDN_ITEMCLICKW)));
  ASSERT_TRUE(has(static_cast<UINT>(LVN_COLUMNCLICK)));
  EXPECT_LT(index(static_cast<UINT>(HDN_ITEMCLICKW)), index(static_cast<UINT>(LVN_COLUMNCLICK)));

  // Dragging the divider after column 0 by 20 pixels widens it.
  parent.notifications.clear();
  // The boundary between the columns, 80 pixels from the header's left edge; pressing here starts
  // a resize instead of a click.
  const int divider = hr.left + 80;
  hl::MouseMove(divider, y);
  hl::MouseButton(VK_LBUTTON, true, divider, y);
  PumpAll();
  hl::MouseMove(divider + 20, y);
  PumpAll();
  hl::MouseButton(VK_LBUTTON, false, divider + 20, y);
  PumpAll();
  // 80 pixels plus the 20 dragged.
  EXPECT_EQ(list.GetColumnWidth(0), 100);
  const int begin = index(static_cast<UINT>(HDN_BEGINTRACKW));
  const int changed = index(static_cast<UINT>(HDN_ITEMCHANGEDW));
  const int end = index(static_cast<UINT>(HDN_ENDTRACKW));
  ASSERT_GE(begin, 0);
  ASSERT_GE(changed, 0);
  ASSERT_GE(end, 0);
  EXPECT_LT(begin, changed);
  EXPECT_LT(changed, end);
}

TEST_F(SkinListCtrl, CustomDrawColoursSelectedRowsOnlyWithTheOption) {
  struct Case {
    BYTE options;
    bool recoloured;
  } cases[] = {{0, false}, {OVLC_OPT_CUSTOMDRAW, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    // Both cases share the fixture's list, so the window of the previous case has to go before
    // MakeList creates the next.
    if (list.GetSafeHwnd()) list.DestroyWindow();
    MakeList(0, 3);
    list.SetOptions(c.options);
    list.SetSelectedColors(RGB(0xE5, 0xE5, 0xE5), RGB(0x20, 0x40, 0xA0));
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ::RedrawWindow(list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpAll();
    RECT row{};
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    HDC dc = ::GetDC(list.m_hWnd);
    // x = 70 is inside the first column but right of the short text, so it shows the row's fill,
    // which is the second colour given to SetSelectedColors.
    const COLORREF pixel = ::GetPixel(dc, 70, (row.top + row.bottom) / 2);
    ::ReleaseDC(list.m_hWnd, dc);
    EXPECT_EQ(pixel == RGB(0x20, 0x40, 0xA0), c.recoloured);
    // The row stays selected after its post-paint.
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  }
}

TEST_F(SkinListCtrl, ScrollingRightStopsOnceTheTitlesShowToTheirEnd) {
  MakeList(LVS_OWNERDRAWFIXED, 5);
  Skin();
  list.RedrawVisibleRows();
  ASSERT_EQ(list.GetSkinnedHeader().GetTotalWidth(), 160);
  // Sent straight to the list. A nonzero lParam marks the message as coming from a scroll bar
  // control and not from the window's own bar.
  auto right = [&]() { list.SendMessage(WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(parent.m_hWnd)); };
  // Two columns of 80 fit the 200 pixels: nothing moves.
  painted.count = 0;
  right();
  EXPECT_EQ(list.GetLastHorizontalPosition(), 0);
  EXPECT_EQ(list.GetSkinnedHeader().GetScrollOffset(), 0);
  EXPECT_EQ(painted.count, 0);
  // Wider columns: 260 pixels of titles; each step moves 10 pixels until
  // 200 + 10 x position reaches 260.
  list.SetColumnWidth(1, 180);
  // The header takes its total width from painting, so the new column width shows up there after
  // this pass: 80 + 180 = 260.
  list.RedrawVisibleRows();
  ASSERT_EQ(list.GetSkinnedHeader().GetTotalWidth(), 260);
  // Far more requests than needed: six steps of 10 cover the missing 60 pixels, and the other 14
  // must change nothing.
  for (int i = 0; i < 20; ++i) right();
  EXPECT_EQ(list.GetLastHorizontalPosition(), 6);
  EXPECT_EQ(list.GetSkinnedHeader().GetScrollOffset(), -60);
  EXPECT_GT(painted.count, 0);
  // The titles are drawn shifted: the separator before column 1 moved from
  // x = 80 to x = 20.
  const int hh = HeaderHeight();
  EXPECT_EQ(LayerAt(20, hh - 2), kHeaderColor);
  EXPECT_EQ(LayerAt(80, hh - 2), kHeaderBack);
  list.SendMessage(WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(parent.m_hWnd));
  // One step back gives an offset of -50, which puts the separator at 80 - 50 = 30.
  EXPECT_EQ(list.GetLastHorizontalPosition(), 5);
  EXPECT_EQ(list.GetSkinnedHeader().GetScrollOffset(), -50);
  EXPECT_EQ(LayerAt(30, hh - 2), kHeaderColor);
}

TEST_F(SkinListCtrl, OwnedBarsGoWithTheListOthersStay) {
  MakeList(0, 3);
  auto* owned = new COV_ScrollBar;
  ASSERT_TRUE(owned->Create(WS_CHILD | SBS_VERT, RECT{0, 0, 16, 50}, &parent, 310));
  // Saved now, because the list deletes the bar on detaching and the pointer may not be used
  // afterwards.
  const HWND ownedWnd = owned->m_hWnd;
  ASSERT_TRUE(bar.Create(WS_CHILD | SBS_HORZ, RECT{0, 0, 50, 16}, &parent, 311));
  list.SetOptions(OVLC_OPT_HBAR_NOT_OWNED);  // the vertical bar belongs to the list
  list.SetScrollBars(owned, &bar);
  // Detaching is the moment when ownership counts: the owned vertical bar goes, the horizontal one
  // keeps its window.
  list.SetScrollBars(nullptr, nullptr);
  EXPECT_FALSE(::IsWindow(ownedWnd));
  EXPECT_TRUE(::IsWindow(bar.m_hWnd));
}

TEST_F(SkinListCtrl, DesignerCreatesTheClass) {
  // The class has to be registered before it can be created by name.
  ASSERT_TRUE(COV_ListCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_ListCtrl");
  ASSERT_NE(made, nullptr);
  auto* control = dynamic_cast<COV_ListCtrl*>(made);
  ASSERT_NE(control, nullptr);
  COVDesignerApplyInfo info;
  info.createBit = 0x2;
  info.options = 0x2;
  info.position = RECT{5, 5, 105, 85};
  info.style = WS_VISIBLE | LVS_REPORT;
  EXPECT_TRUE(control->ApplyDesignerTemplate(&parent, 400, nullptr, info));
  EXPECT_NE(control->GetSafeHwnd(), nullptr);
  EXPECT_EQ(control->GetFullRect().right, 105);
  // Without a parent the template is refused.
  EXPECT_FALSE(control->ApplyDesignerTemplate(nullptr, 401, nullptr, info));
  control->DestroyWindow();
  // The created control belongs to the caller. Its window is destroyed first, then the object.
  delete made;
}

}  // namespace
