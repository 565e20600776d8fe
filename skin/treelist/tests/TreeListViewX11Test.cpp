// A list box over a tree-list view with 100 000 rows on a real X server (the
// test command starts Xvfb): it scrolls by wheel, keys and scroll bar and
// repaints after an expose, and the server's pixels show the rows that hit
// testing names. A screenshot is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ScrollBar.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr COLORREF kBackground = RGB(20, 30, 90);
constexpr COLORREF kSelection = RGB(0, 200, 0);
constexpr int kRows = 100000;

class Row : public COV_OVTLCViewItem {
 public:
  explicit Row(int n) : index(n) {
    wchar_t text[32];
    swprintf(text, 32, L"Row %06d", n);
    SetText(text);
  }
  bool MayHaveChildren() override { return false; }
  bool ShowsCheckBox() override { return false; }
  int index;
};

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

// The server's pixel as a COLORREF.
COLORREF ServerColor(int x, int y) {
  const long p = sonvera::testing::ScreenPixel(x, y);
  if (p < 0) return CLR_INVALID;
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Waits (bounded) until the server shows `color` at the point.
bool ServerShows(int x, int y, COLORREF color) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    Pump(10);
    if (ServerColor(x, y) == color) return true;
  }
  return ServerColor(x, y) == color;
}

class ListX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera tree-list", WS_POPUP | WS_VISIBLE, 60, 60, 420,
                                320, nullptr, nullptr));
    ASSERT_EQ(listbox.Create(&parent, 10, 0, 0, 400, 300), 0);
    view = listbox.GetView();
    view->SetColor(OVTLCV_COL_BKG, kBackground);
    view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
    view->SetColor(OVTLCV_COL_SELBKG | OVTLCV_COL_SELPASSIVE, 0xFF000000u | kSelection);
    view->SetViewStyle(2);
    view->SetRedraw(false);
    for (int i = 0; i < kRows; ++i) listbox.AddItem(new Row(i));
    view->SetRedraw(true);
    ::UpdateWindow(parent.GetSafeHwnd());
    Pump(100);
  }
  void TearDown() override {
    if (listbox.GetSafeHwnd()) listbox.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // The row hit at the middle of the list area's n-th row and its screen point.
  Row* RowAt(int n, POINT* screen) {
    const RECT list = view->GetViewRect();
    const int h = view->GetControl()->GetItemHeight();
    POINT p{list.left + 40, list.top + n * h + h / 2};
    Row* row = static_cast<Row*>(view->HitTest(p.x, p.y));
    view->ClientToScreen(&p);
    *screen = p;
    return row;
  }
  // The named row shows the selection colour on the server; its neighbour
  // above (when on the page) the background.
  void ExpectSelectedRowOnScreen(int n) {
    POINT at{};
    Row* row = RowAt(n, &at);
    ASSERT_NE(row, nullptr);
    listbox.SelectItemNotify(row, true, false);
    ::UpdateWindow(view->GetControlHwnd());
    const RECT list = view->GetViewRect();
    POINT right{list.right - 30, at.y};
    EXPECT_TRUE(ServerShows(right.x + 0, at.y, kSelection)) << "row " << row->index;
    if (n > 0) {
      POINT above{};
      RowAt(n - 1, &above);
      EXPECT_TRUE(ServerShows(above.x + (list.right - 30 - 40 - list.left), above.y, kBackground));
    }
  }
  CWnd parent;
  COV_OVTLCBaseListbox listbox;
  COV_OVTLCView* view = nullptr;
};

TEST_F(ListX11, HundredThousandRowsScrollAndShowWhatHitTestingNames) {
  ASSERT_EQ(listbox.GetElementCount(), kRows);
  POINT at{};
  ASSERT_EQ(RowAt(0, &at)->index, 0);
  ExpectSelectedRowOnScreen(2);

  // Wheel: three notches down.
  POINT wheelAt{};
  RowAt(1, &wheelAt);
  ::SendMessageW(view->GetControlHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)),
                 MAKELPARAM(wheelAt.x, wheelAt.y));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RowAt(0, &at)->index == 0 && std::chrono::steady_clock::now() < until) Pump(20);
  const int afterWheel = RowAt(0, &at)->index;
  EXPECT_GT(afterWheel, 0);
  ExpectSelectedRowOnScreen(3);

  // Keys: End, then Page Up twice and Page Down once.
  listbox.OnNavigationKey(VK_END, 1, 0, false);
  Pump(50);
  EXPECT_EQ(static_cast<Row*>(listbox.GetCurrentItem())->index, kRows - 1);
  EXPECT_TRUE(view->IsItemSelected(listbox.GetCurrentItem()));
  listbox.OnNavigationKey(VK_PRIOR, 1, 0, false);
  listbox.OnNavigationKey(VK_PRIOR, 1, 0, false);
  const int twoPagesUp = static_cast<Row*>(listbox.GetCurrentItem())->index;
  EXPECT_LT(twoPagesUp, kRows - 20);
  listbox.OnNavigationKey(VK_NEXT, 1, 0, false);
  EXPECT_GT(static_cast<Row*>(listbox.GetCurrentItem())->index, twoPagesUp);
  ::UpdateWindow(view->GetControlHwnd());
  ExpectSelectedRowOnScreen(4);

  // Scroll bar: to the top and a page down.
  auto* ctrl = dynamic_cast<COVTreeListCtrl*>(view->GetControl());
  ASSERT_NE(ctrl, nullptr);
  COV_ScrollBar* bar = ctrl->GetScrollBarCtrl(1);
  LPARAM barWindow = bar != nullptr ? reinterpret_cast<LPARAM>(bar->GetSafeHwnd()) : 0;
  ::SendMessageW(view->GetControlHwnd(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), barWindow);
  Pump(50);
  EXPECT_EQ(RowAt(0, &at)->index, 0);
  ::SendMessageW(view->GetControlHwnd(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), barWindow);
  Pump(50);
  const int paged = RowAt(0, &at)->index;
  EXPECT_GT(paged, 5);
  ExpectSelectedRowOnScreen(1);

  // Expose: a window over the list goes away and the rows come back.
  POINT covered{};
  Row* row = RowAt(1, &covered);
  ASSERT_TRUE(view->IsItemSelected(row));
  const RECT list = view->GetViewRect();
  const int x = covered.x + (list.right - 30 - 40 - list.left);
  CWnd cover;
  ASSERT_TRUE(cover.CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))),
                             L"cover", WS_POPUP | WS_VISIBLE, x - 50, covered.y - 30, 100, 60, nullptr, nullptr));
  ::UpdateWindow(cover.GetSafeHwnd());
  EXPECT_TRUE(ServerShows(x, covered.y, RGB(255, 255, 255)));
  cover.DestroyWindow();
  EXPECT_TRUE(ServerShows(x, covered.y, kSelection));

  const std::string png = sonvera::testing::ScreenshotPath("treelist-listbox.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(view->GetControlHwnd(), png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
