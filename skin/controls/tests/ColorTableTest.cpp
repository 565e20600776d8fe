/*
 * Drives COV_FarbTafelCtrl through window messages and checks its value, its cursor pixel, its
 * painting and the messages it posts to its parent. The fixture owns a popup parent; Make creates
 * the control under it, Down presses the button, and TakePosted removes and counts the waiting
 * notifications. Those stay in the thread's queue until taken, so a test has to drain them before
 * it can count the next step. The last test reads the default skin's template file and puts a name
 * table behind a global pointer, which it clears again at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "foundation/OvPath.h"
#include "skin/controls/ColorTable.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

constexpr int kId = 714;

class SkinColorTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
  }
  // The right and bottom edges carry the same offset of 5 as the left and top, so the plot is
  // exactly cx by cy pixels, which the arithmetic in the tests depends on.
  void Make(COV_FarbTafelCtrl& c, int cx, int cy, int id = kId) {
    COVColorTableTemplate t;
    t.options = OVFTC_OPTION_CREATE;
    ASSERT_TRUE(c.CreateFromTemplate(&parent, id, &t, RECT{5, 5, 5 + cx, 5 + cy}, 0, 0));
  }
  // Value-changed messages waiting at the parent; each names the control.
  int TakePosted(COV_FarbTafelCtrl* expected) {
    int n = 0;
    MSG m;
    // The filter names a single message and leaves others queued. PM_REMOVE makes each
    // notification count once, so a second call straight after it returns 0.
    while (PeekMessageW(&m, parent.m_hWnd, OVFTC_MSG_VALUECHANGED, OVFTC_MSG_VALUECHANGED, PM_REMOVE)) {
      EXPECT_EQ(m.lParam, 0);
      EXPECT_EQ(COV_FarbTafelCtrl::FromNotification(&parent, m.wParam), expected);
      ++n;
    }
    return n;
  }
  // Sent, not posted: the handler has finished when Down returns, and its effects can be checked
  // at once.
  void Down(COV_FarbTafelCtrl& c, int x, int y) { c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  // Outlives the controls, which are locals of the test bodies and so are destroyed first.
  CWnd parent;
};

// Both axes give min + pixels * (max - min) / size, with the quotient truncated, columns counted
// from the left and rows from the bottom edge. Column 2 of 256 gives 2 * 255 / 256 = 1.99, cut to
// 1. Row 10 of the reversed case has 90 rows left to the bottom, so its value is 50 + 90 * -50 /
// 100 = 5.
TEST_F(SkinColorTable, ClicksMapColumnsAndRowsOntoTheRangesTruncating) {
  struct Case {
    int width, height, minX, maxX, minY, maxY;
    int x, y;
    int valueX, valueY;
  } cases[] = {
      {256, 100, 0, 255, 0, 100, 0, 0, 0, 100},
      {256, 100, 0, 255, 0, 100, 1, 99, 0, 1},
      {256, 100, 0, 255, 0, 100, 2, 50, 1, 50},
      {256, 100, 0, 255, 0, 100, 255, 99, 254, 1},
      // A reversed range maps the other way, truncating towards zero.
      {100, 100, 10, -10, 50, 0, 0, 0, 10, 0},
      {100, 100, 10, -10, 50, 0, 33, 99, 4, 50},  // -0.5 truncates to 0
      {100, 100, 10, -10, 50, 0, 99, 10, -9, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.minX << ".." << c.maxX);
    COV_FarbTafelCtrl table;
    Make(table, c.width, c.height);
    table.SetRangeX(c.minX, c.maxX, 0);
    table.SetRangeY(c.minY, c.maxY, 0);
    Down(table, c.x, c.y);
    table.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(table.GetValue().x, c.valueX);
    EXPECT_EQ(table.GetValue().y, c.valueY);
    // Drained while the control still exists, because TakePosted turns each message back into a
    // control and the next case uses the same id again.
    TakePosted(&table);
    table.DestroyWindow();
  }
}

// One pixel is one unit here, so x equals the column and y is 50 minus the row. The third range
// arguments, 50 and 25, are the defaults a double click returns to.
TEST_F(SkinColorTable, DragClampsAtTheEdgesAndPostsOnlyChanges) {
  COV_FarbTafelCtrl table;
  Make(table, 100, 50);
  table.SetRangeX(0, 100, 50);
  table.SetRangeY(0, 50, 25);
  table.SetValue(0, 50);  // the top-left corner
  // Column 10 and row 10 give the value (10, 40), which differs from (0, 50), hence one message.
  Down(table, 10, 10);
  EXPECT_EQ(TakePosted(&table), 1);
  EXPECT_TRUE(table.IsDragging());
  // Column 500 is held at 99, the last one inside, and 99 * 100 / 100 = 99: dragging cannot reach
  // the maximum of 100.
  table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 20));
  EXPECT_EQ(table.GetCursor().x, 99);
  EXPECT_EQ(table.GetValue().x, 99);
  EXPECT_EQ(TakePosted(&table), 1);
  // Further moves beyond the same edge change nothing and post nothing.
  table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 20));
  table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 20));
  EXPECT_EQ(TakePosted(&table), 0);
  // Below the bottom the row stops at the last one inside (value 1, never the minimum).
  table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(99, 400));
  EXPECT_EQ(table.GetCursor().y, 49);
  EXPECT_EQ(table.GetValue().y, 1);
  EXPECT_EQ(TakePosted(&table), 1);
  table.SendMessage(WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(table.IsDragging());
  table.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 20));
  EXPECT_EQ(table.GetCursor().x, 99) << "no drag after the button is up";
  EXPECT_EQ(TakePosted(&table), 0) << "button up posts nothing";
  // A click on the current point posts nothing; a double click always posts.
  Down(table, 99, 49);
  EXPECT_EQ(TakePosted(&table), 0);
  table.SendMessage(WM_LBUTTONUP, 0, 0);
  // The click position plays no part. The value jumps to the defaults and the cursor follows from
  // it: column 50, and row 50 - 25 = 25.
  table.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(table.GetValue().x, 50);
  EXPECT_EQ(table.GetValue().y, 25);
  EXPECT_EQ(table.GetCursor().x, 50);
  EXPECT_EQ(table.GetCursor().y, 25);
  EXPECT_EQ(TakePosted(&table), 1);
  table.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(TakePosted(&table), 1) << "posted although the value already was the default";
}

// A plot without pixels offers nothing to divide by, so the press and the move must leave the
// value at (0, 0) and post nothing.
TEST_F(SkinColorTable, UnsetRangesAndAnEmptyPlotAreGuarded) {
  COV_FarbTafelCtrl table;
  Make(table, 0, 0);
  Down(table, 5, 5);
  table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, 9));
  table.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(table.GetValue().x, 0);
  EXPECT_EQ(table.GetValue().y, 0);
  EXPECT_EQ(TakePosted(&table), 1) << "only the double click";
  COV_FarbTafelCtrl flat;
  // The first control still lives under the same parent, so this one gets an id of its own.
  Make(flat, 40, 40, kId + 1);
  flat.SetRangeX(7, 7, 7);
  flat.SetRangeY(3, 3, 3);
  flat.SetValue(7, 3);
  // With min equal to max, the place of a value in its range would be 0 / 0. The cursor goes to
  // column 0 and row 40 instead, the bottom edge just past the last row, 39.
  EXPECT_EQ(flat.GetCursor().x, 0);
  EXPECT_EQ(flat.GetCursor().y, 40);
  Down(flat, 20, 20);
  EXPECT_EQ(flat.GetValue().x, 7);
  EXPECT_EQ(flat.GetValue().y, 3);
  EXPECT_EQ(TakePosted(&flat), 0) << "the value was already the only one of the range";
}

// Each arm runs from 2 pixels before the point to 2 after it, with the end left out: for (10, 10),
// columns 8 to 11 are black and column 12 is not.
TEST_F(SkinColorTable, CrossHairIsClippedToThePlotRectangle) {
  COV_FarbTafelCtrl table;
  Make(table, 20, 20);
  table.SetRangeX(0, 20, 0);
  table.SetRangeY(0, 20, 0);
  struct Case {
    int x, y;
    std::vector<POINT> black, white;
  } cases[] = {
      {10, 10, {{8, 10}, {11, 10}, {10, 8}, {10, 11}}, {{12, 10}, {7, 10}, {10, 12}, {11, 11}}},
      // At the corner only the parts inside are drawn: from the edge to 2 pixels
      // in, the end point left out.
      {0, 0, {{0, 0}, {1, 0}, {0, 1}}, {{2, 0}, {0, 2}, {1, 1}}},
      {19, 19, {{17, 19}, {19, 17}, {18, 19}}, {{19, 19 - 3}, {16, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Down(table, c.x, c.y);
    table.SendMessage(WM_LBUTTONUP, 0, 0);
    // A new canvas for each case, so that black pixels of the previous cross-hair cannot count
    // here.
    skintest::Canvas canvas(20, 20);
    table.PaintInto(CDC::FromHandle(canvas.dc()));
    for (const POINT& p : c.black) EXPECT_EQ(canvas.At(p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
    for (const POINT& p : c.white) EXPECT_EQ(canvas.At(p.x, p.y), RGB(255, 255, 255)) << p.x << "," << p.y;
  }
  TakePosted(&table);
}

// Red and green in the skin encode a pixel's column and row, so a colour on the canvas tells where
// it was cut. A placement is used whole or refused: one reaching column 50 of a skin 40 wide is
// not trimmed, and the window keeps its 60 x 60 despite the flag.
TEST_F(SkinColorTable, PictureIsCutFromTheSkinAndSizesTheWindowOnlyWithTheFlag) {
  COV_DIB skin;
  skintest::Make24(skin, 40, 20, [](int x, int y) { return RGB(x * 5, y * 10, 7); });
  struct Case {
    unsigned flags;
    RECT placement;
    bool picture;
    SIZE size;
  } cases[] = {
      {OVFTC_FLAG_BITMAPSIZE, {10, 5, 30, 15}, true, {20, 10}},
      {OVFTC_FLAG_NONE, {10, 5, 30, 15}, true, {60, 60}},
      {OVFTC_FLAG_BITMAPSIZE, {10, 5, 50, 15}, false, {60, 60}},  // outside the skin picture
      {OVFTC_FLAG_BITMAPSIZE, {10, 5, 10, 15}, false, {60, 60}},  // empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement.right);
    COV_FarbTafelCtrl table;
    COVColorTableTemplate t;
    t.options = OVFTC_OPTION_CREATE | OVFTC_OPTION_INIT;
    t.background = &skin;
    t.placement = c.placement;
    t.flags = c.flags;
    ASSERT_TRUE(table.CreateFromTemplate(&parent, kId, &t, RECT{0, 0, 60, 60}, 0, 0));
    EXPECT_EQ(!table.GetPicture().IsEmpty(), c.picture);
    RECT client{};
    table.GetClientRect(&client);
    EXPECT_EQ(client.right, c.size.cx);
    EXPECT_EQ(client.bottom, c.size.cy);
    if (c.picture) {
      skintest::Canvas canvas(60, 60);
      table.SetRangeX(0, 1, 0);
      table.SetRangeY(0, 1, 0);
      table.SetValue(1, 0);  // cross-hair in the bottom-right corner
      table.PaintInto(CDC::FromHandle(canvas.dc()));
      // This is skin pixel (10, 5), the placement's corner: 10 * 5 and 5 * 10. Canvas (3, 2) is
      // skin (13, 7), giving 65 and 70.
      EXPECT_EQ(canvas.At(0, 0), RGB(50, 50, 7));
      EXPECT_EQ(canvas.At(3, 2), RGB(65, 70, 7));
    }
  }
}

TEST_F(SkinColorTable, DesignerMakesTheControlByItsLayoutName) {
  ASSERT_TRUE(COV_FarbTafelCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_FarbTafelCtrl");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_FarbTafelCtrl*>(made), nullptr);
  delete made;
  // No child of the parent has this number, so the lookup answers null.
  EXPECT_EQ(COV_FarbTafelCtrl::FromNotification(&parent, 12345), nullptr);
}

TEST_F(SkinColorTable, DefaultSkinTableShowsItsCellsAtThePictureSize) {
  const std::wstring folder = skintest::TemplateFolder();
  COVStringAndIntTable names;
  // The table is a local behind a global pointer, so the pointer has to be cleared before names
  // goes out of scope.
  COVStringAndIntTable::SetInstance(&names);
  COVTemplateFilePtr file;
  GetTemplateFileCache(&file, folder.c_str(), L"ColorTable.ini", true, {});
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVColorTableTemplate>(L"DefaultColorTable");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->background, nullptr);
  COV_FarbTafelCtrl table;
  ASSERT_TRUE(table.CreateFromTemplate(&parent, kId, r, RECT{0, 0, 30, 30}, 0, 0));
  RECT client{};
  table.GetClientRect(&client);
  EXPECT_EQ(client.right, 128);
  EXPECT_EQ(client.bottom, 64);
  table.SetRangeX(0, 16, 0);  // one unit per cell
  table.SetRangeY(0, 8, 0);
  // The click is at (43, 19). 43 * 16 / 128 = 5.4 gives column 5, and (64 - 19) * 8 / 64 = 5.6
  // gives 5 for the row.
  Down(table, 8 * 5 + 3, 8 * 2 + 3);  // cell (5, 2) from the top-left
  table.SendMessage(WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(table.GetValue().x, 5);
  EXPECT_EQ(table.GetValue().y, 5) << "rows count upwards";
  skintest::Canvas canvas(128, 64);
  table.PaintInto(CDC::FromHandle(canvas.dc()));
  // Pixel (76, 52) is well away from the cross-hair at (43, 19), so it must show the picture
  // unchanged.
  EXPECT_EQ(canvas.At(8 * 9 + 4, 8 * 6 + 4), r->background->GetPixel(POINT{8 * 9 + 4, 8 * 6 + 4}));
  EXPECT_EQ(canvas.At(8 * 5 + 3, 8 * 2 + 3), RGB(0, 0, 0)) << "the cross-hair";
  TakePosted(&table);
  // The reference goes first, so that the file can count as unused in the next call. r points into
  // the file and must not be read after this.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
