#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;

class Parent : public CWnd {
 public:
  std::vector<LPARAM> rightClicks;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RBUTTONUP) rightClicks.push_back(lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ChangeRecorder : public IOVHeadCtrlListener {
 public:
  std::vector<int> inserted, deleted, changed;
  void OnColumnInserted(COV_Sender&, int i) override { inserted.push_back(i); }
  void OnColumnDeleted(COV_Sender&, int i) override { deleted.push_back(i); }
  void OnColumnChanged(COV_Sender&, int i, HDITEMW*) override { changed.push_back(i); }
};

constexpr int kLeft = 100, kTop = 100;  // the parent's screen position
constexpr int kWidth = 50;              // every column's width

class SkinHeadCtrlExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kLeft, kTop, 400, 200,
                                nullptr, nullptr));
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP, CRect(0, 0, 400, 20), &parent, 77));
    header.AddListener(&recorder);
    for (int i = 0; i < 5; ++i) {
      wchar_t text[8] = {static_cast<wchar_t>(L'A' + i), 0};
      HDITEMW item{};
      item.mask = HDI_TEXT | HDI_WIDTH;
      item.pszText = text;
      item.cxy = kWidth;
      ASSERT_EQ(header.InsertItem(i, &item), i);
    }
    PumpAll();
  }
  void TearDown() override {
    header.RemoveListener(&recorder);
    hl::MouseMove(1200, 1000);
    PumpAll();
  }
  std::vector<int> Order() {
    std::vector<int> order(static_cast<size_t>(header.GetItemCount()));
    header.GetOrderArray(order.data(), static_cast<int>(order.size()));
    return order;
  }
  int Width(int column) {
    RECT r{};
    header.GetItemRect(column, &r);
    return r.right - r.left;
  }
  // A left-button drag in header client coordinates, in small steps.
  void Drag(int fromX, int toX, int y = 10) {
    hl::MouseMove(kLeft + fromX, kTop + y);
    PumpAll();
    hl::MouseButton(VK_LBUTTON, true, kLeft + fromX, kTop + y);
    PumpAll();
    const int step = toX > fromX ? 5 : -5;
    for (int x = fromX; (step > 0 ? x < toX : x > toX); x += step) {
      hl::MouseMove(kLeft + x, kTop + y);
      PumpAll();
    }
    hl::MouseMove(kLeft + toX, kTop + y);
    PumpAll();
    hl::MouseButton(VK_LBUTTON, false, kLeft + toX, kTop + y);
    PumpAll();
  }
  Parent parent;
  CHeadCtrlEx header;
  ChangeRecorder recorder;
};

TEST_F(SkinHeadCtrlExTest, ColumnRecordsFollowInsertAndDelete) {
  EXPECT_EQ(recorder.inserted, (std::vector<int>{0, 1, 2, 3, 4}));
  // The column inserted at index 1 is the fixed one.
  EXPECT_TRUE(header.IsColumnMovable(0));
  EXPECT_FALSE(header.IsColumnMovable(1));
  EXPECT_TRUE(header.IsColumnMovable(2));
  EXPECT_EQ(header.GetTotalWidth(), 5 * kWidth);
  ASSERT_TRUE(header.SetColumnWidthLimits(3, 10, 90));
  EXPECT_EQ(header.DeleteItem(0), TRUE);
  EXPECT_EQ(recorder.deleted, std::vector<int>{0});
  // The records moved with their columns.
  EXPECT_FALSE(header.IsColumnMovable(0));
  EXPECT_EQ(header.GetColumnMinWidth(2), 10);
  EXPECT_EQ(header.GetColumnMaxWidth(2), 90);
  EXPECT_EQ(header.GetTotalWidth(), 4 * kWidth);
  // Indices without a record answer the defaults and change nothing.
  EXPECT_FALSE(header.SetColumnWidthLimits(9, 1, 2));
  EXPECT_FALSE(header.SetColumnMovable(9, TRUE));
  EXPECT_FALSE(header.IsColumnMovable(9));
  EXPECT_EQ(header.GetColumnMinWidth(9), 0);
  EXPECT_EQ(header.GetColumnMaxWidth(9), OVHDR_MAX_WIDTH);
}

TEST_F(SkinHeadCtrlExTest, DraggingSlidesOnlyMovableColumns) {
  struct Case {
    const char* what;
    int column;       // dragged column (display position = index at start)
    int dropX;        // client x of the drop
    bool makeMovable; // column 1 made movable first
    std::vector<int> order;
    std::vector<int> changed;
  } cases[] = {
      {"right over the fixed column", 0, 175, false, {2, 1, 3, 0, 4}, {2, 3, 0}},
      {"left onto the fixed column", 4, 75, false, {0, 1, 4, 2, 3}, {3, 2, 4}},
      {"the fixed column itself", 1, 175, false, {0, 1, 2, 3, 4}, {}},
      {"fixed column made movable", 0, 75, true, {1, 0, 2, 3, 4}, {1, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<int> identity{0, 1, 2, 3, 4};
    std::vector<int> start = identity;
    header.SetOrderArray(5, start.data());
    header.SetColumnMovable(1, c.makeMovable ? TRUE : FALSE);
    PumpAll();
    recorder.changed.clear();
    Drag(c.column * kWidth + kWidth / 2, c.dropX);
    EXPECT_EQ(Order(), c.order) << c.what;
    EXPECT_EQ(recorder.changed, c.changed) << c.what;
  }
}

TEST_F(SkinHeadCtrlExTest, WidthLimitsHoldAgainstNativeResizing) {
  ASSERT_TRUE(header.SetColumnWidthLimits(0, 40, 60));
  ASSERT_TRUE(header.SetColumnWidthLimits(2, 50, 50));
  struct Case {
    int column;
    int toX;  // where the column's right divider is dropped
    int width;
  } cases[] = {
      {0, 90, 60},   // wider than the maximum
      {0, 20, 40},   // narrower than the minimum
      {0, 55, 55},   // inside the limits
  };
  for (const Case& c : cases) {
    RECT r{};
    header.GetItemRect(c.column, &r);
    Drag(r.right, c.toX);
    EXPECT_EQ(Width(c.column), c.width) << c.toX;
  }
  // minimum >= maximum: the native divider does not resize it.
  RECT r{};
  header.GetItemRect(2, &r);
  Drag(r.right, r.right + 30);
  EXPECT_EQ(Width(2), 50);
}

TEST_F(SkinHeadCtrlExTest, RightClickReachesTheParentAtItsPoint) {
  header.SetWindowPos(nullptr, 7, 9, 400, 20, SWP_NOZORDER);
  PumpAll();
  parent.rightClicks.clear();
  header.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(30, 5));
  ASSERT_EQ(parent.rightClicks.size(), 1u);
  EXPECT_EQ(LOWORD(parent.rightClicks[0]), 37);
  EXPECT_EQ(HIWORD(parent.rightClicks[0]), 14);
}

TEST_F(SkinHeadCtrlExTest, DrawsStateRowsOfTheBitmap) {
  // Three state rows of 10 pixels, top to bottom red, green, blue; caps 2 and 2 in grey.
  const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  COV_DIB dib;
  skintest::Make24(dib, 12, 30, [&](int x, int y) { return x < 2 || x >= 10 ? RGB(128, 128, 128) : rows[y / 10]; });
  header.SetBackgroundBitmap(dib.GetHeader(), dib.GetBits(), 2, 2, 3);
  EXPECT_FALSE(header.IsClassicLook());
  header.SetColumnState(1, 2, -1);
  header.SetColumnState(3, 7, -1);  // beyond the rows: the last row
  header.SetFillRight(TRUE);
  header.SetTextShadow(FALSE);
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<COLORREF> middles;  // column 0..4 and the area right of them
  } cases[] = {
      {"column states", [] {}, {rows[0], rows[2], rows[0], rows[2], rows[0], rows[0]}},
      // Column 1 pressed without a pressed state: its own row, nothing outside the bitmap.
      {"pressed without state", [&] {
         header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(75, 10));
         header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 10));
       },
       {rows[0], rows[2], rows[0], rows[2], rows[0], rows[0]}},
      {"pressed state 1", [&] { header.SetPressedState(1); },
       {rows[0], rows[1], rows[0], rows[2], rows[0], rows[0]}},
  };
  for (const Case& c : cases) {
    c.set();
    skintest::Canvas canvas(400, 30, 0xFF000000);
    CDC* dc = CDC::FromHandle(canvas.dc());
    header.DrawHeader(dc, 0, 5);
    for (size_t i = 0; i < c.middles.size(); ++i) {
      const int x = static_cast<int>(i) * kWidth + kWidth / 2 + (i == 5 ? 40 : 0);
      EXPECT_EQ(canvas.At(x, 6), c.middles[i]) << c.what << " column " << i;
    }
    EXPECT_EQ(canvas.At(0, 10), RGB(128, 128, 128)) << c.what;  // left cap
    EXPECT_EQ(canvas.At(10, 2), RGB(0, 0, 0)) << c.what;        // above the offset: untouched
  }
  header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(75, 10));
  EXPECT_EQ(header.GetPressedItem(), -1);
  // A null bitmap turns the classic look on.
  header.SetBackgroundBitmap(nullptr, nullptr, 0, 0, 1);
  EXPECT_TRUE(header.IsClassicLook());
  EXPECT_EQ(header.GetStateCount(), 3);
}

TEST_F(SkinHeadCtrlExTest, TextShadowAndFillRightEachChangeTheDrawing) {
  // One green state row with grey caps; red text over a blue shadow.
  COV_DIB dib;
  skintest::Make24(dib, 12, 20, [](int x, int) { return x < 2 || x >= 10 ? RGB(128, 128, 128) : RGB(0, 255, 0); });
  header.SetBackgroundBitmap(dib.GetHeader(), dib.GetBits(), 2, 2, 1);
  header.SetTextColor(RGB(255, 0, 0));
  header.SetShadowColor(RGB(0, 0, 255));
  const int columns = 5 * kWidth;
  auto count = [](const skintest::Canvas& c, int x0, int x1, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < c.height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (c.At(x, y) == colour) ++n;
    return n;
  };
  struct Case {
    BOOL shadow, fillRight;
  } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
  for (const Case& c : cases) {
    header.SetTextShadow(c.shadow);
    header.SetFillRight(c.fillRight);
    EXPECT_EQ(header.HasTextShadow(), c.shadow != FALSE);
    EXPECT_EQ(header.IsFillRight(), c.fillRight != FALSE);
    skintest::Canvas canvas(400, 20, 0xFF000000);
    header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
    const int room = (400 - columns) * 20;
    const char* what = c.shadow ? (c.fillRight ? "shadow, fill right" : "shadow") : (c.fillRight ? "fill right" : "none");
    // The texts are drawn either way; the shadow only with its setting.
    EXPECT_GT(count(canvas, 0, columns, RGB(255, 0, 0)), 0) << what;
    EXPECT_EQ(count(canvas, 0, columns, RGB(0, 0, 255)) > 0, c.shadow != FALSE) << what;
    // Right of the last column: the bitmap (grey caps, green middle) or nothing at all.
    const int painted = count(canvas, columns, 400, RGB(0, 255, 0)) + count(canvas, columns, 400, RGB(128, 128, 128));
    EXPECT_EQ(painted, c.fillRight ? room : 0) << what;
    EXPECT_EQ(count(canvas, columns, 400, RGB(0, 0, 0)), c.fillRight ? 0 : room) << what;
  }
}

TEST_F(SkinHeadCtrlExTest, OwnDividerZoneResizesPastTheLimits) {
  ASSERT_TRUE(header.SetColumnWidthLimits(2, 50, 50));
  // 5 pixels left of column 2's right edge: outside the native grip, inside the own zone.
  const int edge = 3 * kWidth;
  header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(edge - 5, 10));
  EXPECT_EQ(header.GetDividerColumn(), 2);
  // More than 9 pixels from both edges clears it again.
  header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(edge - 25, 10));
  EXPECT_EQ(header.GetDividerColumn(), -1);
  // Just right of column 3's left edge selects the column before it.
  header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(edge + 5, 10));
  EXPECT_EQ(header.GetDividerColumn(), 2);
  Drag(edge + 5, edge + 45);
  EXPECT_FALSE(header.IsTracking());
  EXPECT_EQ(Width(2), 90);
  EXPECT_EQ(header.GetDividerColumn(), -1);
  // The next change notification enforces the limits again.
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = 70;
  header.SetItem(2, &item);
  PumpAll();
  EXPECT_EQ(Width(2), 50);
}

class DrawOverride : public IOVHeadCtrlListener {
 public:
  std::vector<int> backgrounds, texts;
  bool answer = true;
  bool OnDrawColumnBackground(COV_Sender&, CDC*, DRAWITEMSTRUCT* dis, int) override {
    backgrounds.push_back(static_cast<int>(dis->itemID));
    return answer;
  }
  bool OnDrawColumnText(COV_Sender&, CDC*, DRAWITEMSTRUCT* dis, HDITEMW*, int) override {
    texts.push_back(static_cast<int>(dis->itemID));
    return answer;
  }
};

TEST_F(SkinHeadCtrlExTest, ListenersMayReplaceTheDrawingSteps) {
  DrawOverride first, second;
  header.AddListener(&first);
  header.AddListener(&second);
  header.SetFillRight(TRUE);
  skintest::Canvas canvas(400, 20, 0xFF000000);
  header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
  // The first listener that answers true ends the call; the area right of the columns is item -1.
  EXPECT_EQ(first.backgrounds, (std::vector<int>{0, 1, 2, 3, 4, -1}));
  EXPECT_EQ(first.texts, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(second.backgrounds.empty());
  EXPECT_EQ(canvas.At(25, 19), RGB(0, 0, 0));  // nothing drawn by the header
  header.RemoveListener(&first);
  header.RemoveListener(&second);
  // Its own plain look: the divider line at the right edge and the base line at the bottom.
  header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
  EXPECT_EQ(canvas.At(25, 19), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(50, 5), RGB(255, 255, 255));
}

TEST_F(SkinHeadCtrlExTest, NarrowItemsShowNoTextAndClassicArrowsShowTheSort) {
  header.SetBackgroundBitmap(nullptr, nullptr, 0, 0, 1);  // classic look
  header.SetTextShadow(FALSE);
  header.SetTextColor(RGB(255, 0, 0));
  auto redIn = [](const skintest::Canvas& c, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < c.height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (c.At(x, y) == RGB(255, 0, 0)) ++n;
    return n;
  };
  struct Case {
    int width;
    bool text;
  } cases[] = {{10, false}, {11, true}, {50, true}};
  for (const Case& c : cases) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = c.width;
    header.SetItem(0, &item);
    skintest::Canvas canvas(400, 20, 0xFF000000);
    header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
    EXPECT_EQ(redIn(canvas, 0, c.width) > 0, c.text) << c.width;
  }
  // State 1 draws a downward arrow in the shadow colour right of the text.
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = 80;
  header.SetItem(0, &item);
  header.SetColumnState(0, 1, -1);
  skintest::Canvas canvas(400, 20, 0xFF000000);
  header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
  int arrow = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x)
      if (canvas.At(x, y) == GetSysColor(COLOR_BTNSHADOW)) ++arrow;
  EXPECT_GE(arrow, 9);
}

// Without a bitmap the header paints the system's button face, or the
// ground colour it was given with a divider at each item's right edge; a
// bitmap given later is drawn instead of the ground colour.
TEST_F(SkinHeadCtrlExTest, AGroundColourReplacesTheSystemFaceUntilABitmapComes) {
  const COLORREF ground = RGB(36, 40, 50), divider = RGB(84, 92, 108), bitmapGreen = RGB(0, 255, 0);
  COV_DIB dib;
  skintest::Make24(dib, 12, 20, [](int, int) { return RGB(0, 255, 0); });
  header.SetTextShadow(FALSE);
  header.SetTextColor(RGB(255, 0, 0));
  header.SetDividerColor(divider);
  struct Case {
    const char* what;
    COLORREF colour;  // -1: none given
    bool bitmap;
    COLORREF middle, rightEdge;  // of the first item, away from its text
  } cases[] = {
      {"system face", static_cast<COLORREF>(-1), false, GetSysColor(COLOR_BTNFACE), static_cast<COLORREF>(-1)},
      {"ground colour", ground, false, ground, divider},
      {"bitmap over the ground colour", ground, true, bitmapGreen, bitmapGreen},
  };
  for (const Case& c : cases) {
    if (c.bitmap)
      header.SetBackgroundBitmap(dib.GetHeader(), dib.GetBits(), 0, 0, 1);
    else
      header.SetBackgroundBitmap(nullptr, nullptr, 0, 0, 1);
    header.SetBackgroundColor(c.colour);
    skintest::Canvas canvas(400, 20, 0xFF000000);
    header.DrawHeader(CDC::FromHandle(canvas.dc()), 0, 0);
    EXPECT_EQ(canvas.At(kWidth - 8, 10), c.middle) << c.what;
    if (c.rightEdge != static_cast<COLORREF>(-1)) {
      EXPECT_EQ(canvas.At(kWidth - 1, 10), c.rightEdge) << c.what;
    }
  }
}

}  // namespace
