// The player's view: alternating rows per view type, the marked item and
// its colours, thumbnail arithmetic and the drop-marker queries.
#include "appgui/JorvoOVTLCView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

class TextItem : public COV_OVTLCViewItem {
 public:
  explicit TextItem(LPCWSTR text) { SetText(text); }
};

// Notes each item the base class asks to have repainted and then lets the base do it, so a test
// can check which items were repainted and in what order.
class CountingView : public CJorvoOVTLCView {
 public:
  std::vector<COV_OVTLCViewItem*> repainted;

 protected:
  void RepaintItem(COV_OVTLCViewItem* item) override {
    repainted.push_back(item);
    CJorvoOVTLCView::RepaintItem(item);
  }
};

// A memory surface filled black.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h) {
    HDC screen = ::GetDC(nullptr);
    dc = ::CreateCompatibleDC(screen);
    bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  // The bitmap must leave the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected; hence the old object goes back first and the context goes last.
  ~Surface() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  // Right and bottom are exclusive, as in GDI. The rectangle must lie within the surface: GetPixel
  // gives 0xFFFFFFFF for a point outside it, which the mask turns into 0xFFFFFF, and that would
  // count as white.
  int Count(const RECT& r, COLORREF c) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((::GetPixel(dc, x, y) & 0xFFFFFF) == c) ++n;
    return n;
  }
};

class JorvoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    ASSERT_EQ(view.Create(&parent, 0, 0, 300, 200, nullptr, nullptr), 0);
    ASSERT_NE(view.GetControl(), nullptr);
  }
  void TearDown() override {
    // The test owns the items, so the view gives them up and loses its control before they are
    // deleted.
    view.DetachAllItems();
    view.DestroyControl();
    for (auto* item : items) delete item;
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  TextItem* Add(LPCWSTR text) {
    auto* item = new TextItem(text);
    items.push_back(item);
    EXPECT_TRUE(view.AddItem(item));
    return item;
  }
  CWnd parent;
  CountingView view;
  std::vector<TextItem*> items;
};

TEST_F(JorvoViewTest, AlternatingRowsSwitchOffForOneViewTypeOnly) {
  auto* ctrl = view.GetControl();
  ctrl->SetStyle2(ctrl->GetStyle2() | 0x100);
  TextItem* item = Add(L"Zeile");
  const COLORREF alternate = RGB(0, 200, 0);
  view.SetColor(OVTLCV_COL_ALTBKG, alternate | 0xFF000000);
  view.SetAlternatingColor(2, false);
  // Type 2 comes first and last: by the second time, types 1 and 3 have set the bit again, so the
  // view must clear it anew and not just leave it alone.
  struct Case {
    int type;
    bool alternating;
  } cases[] = {{2, false}, {1, true}, {3, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    view.SetViewStyle(c.type);
    EXPECT_EQ((view.GetControlStyle2() & 0x100) != 0, c.alternating);
    Surface s(300, 20);
    view.DrawItem(s.dc, RECT{0, 0, 300, 17}, TLCDI_ODDROW, item);
    // The row has 300 x 17 = 5100 pixels, so 1000 of the alternate colour prove a filled
    // background and leave room for whatever else is drawn.
    const int green = s.Count(RECT{0, 0, 300, 17}, alternate);
    if (c.alternating)
      EXPECT_GT(green, 1000);
    else
      EXPECT_EQ(green, 0);
  }
  EXPECT_FALSE(view.GetAlternatingColor(2));
  EXPECT_TRUE(view.GetAlternatingColor(8));
  view.SetAlternatingColor(9, false);  // no such view type: ignored
}

TEST_F(JorvoViewTest, MarkingRepaintsOldAndNewItemOnceAndTheSameItemNever) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  view.SetMarkedItem(a);
  EXPECT_EQ(view.repainted, (std::vector<COV_OVTLCViewItem*>{a}));
  view.repainted.clear();
  view.SetMarkedItem(a);
  EXPECT_TRUE(view.repainted.empty());
  view.SetMarkedItem(b);
  // The item that loses the mark is repainted before the one that gains it.
  EXPECT_EQ(view.repainted, (std::vector<COV_OVTLCViewItem*>{a, b}));
  view.repainted.clear();
  // An old marked item that left the view is not repainted.
  view.DeleteItem(b, false, false);
  view.SetMarkedItem(nullptr);
  EXPECT_TRUE(view.repainted.empty());
  EXPECT_EQ(view.GetMarkedItem(), nullptr);
}

TEST_F(JorvoViewTest, MarkedItemTakesItsColourByFocus) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  view.SetMarkedColors(RGB(255, 0, 0), RGB(0, 0, 255));
  view.SetMarkedItem(a);
  COLORREF colour = 0;
  // The first marked colour is for a view with the focus, the second for one without it.
  view.SetHasFocus(1);
  ASSERT_TRUE(view.GetItemTextColor(&colour, a, 0));
  EXPECT_EQ(colour, RGB(255, 0, 0));
  view.SetHasFocus(0);
  ASSERT_TRUE(view.GetItemTextColor(&colour, a, 0));
  EXPECT_EQ(colour, RGB(0, 0, 255));
  EXPECT_FALSE(view.GetItemTextColor(&colour, b, 0));
  // The marked colour reaches the text drawn; the other row keeps white.
  view.SetViewStyle(2);
  view.SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
  // Black like the surface itself, so white or blue pixels can come from the text alone.
  view.SetColor(OVTLCV_COL_BKG, 0);
  Surface marked(300, 20), plain(300, 20);
  view.DrawItem(marked.dc, RECT{0, 0, 300, 17}, 0, a);
  view.DrawItem(plain.dc, RECT{0, 0, 300, 17}, 0, b);
  EXPECT_GT(marked.Count(RECT{0, 0, 300, 17}, RGB(0, 0, 255)), 0);
  EXPECT_EQ(marked.Count(RECT{0, 0, 300, 17}, RGB(255, 255, 255)), 0);
  EXPECT_GT(plain.Count(RECT{0, 0, 300, 17}, RGB(255, 255, 255)), 0);
  // Drawing the marked row in blue must not change the view's text colour, or the rows drawn after
  // it would turn blue too.
  EXPECT_EQ(view.GetColor(OVTLCV_COL_TEXT), RGB(255, 255, 255));
}

TEST_F(JorvoViewTest, ThumbnailSizeLeavesRoomForSpacingAndTextArea) {
  ASSERT_EQ(view.GetItemSpacing(), 4);
  view.SetTextArea(17);
  view.SetThumbnailSize(100, 100);
  // The spacing of 4 counts on both sides, 100 - 2 * 4 = 92, while the text area takes from the
  // height alone: 100 - 2 * 21 = 58. Without a text area 120 x 80 gives 112 x 72.
  EXPECT_EQ(view.GetItemSize().cx, 92);
  EXPECT_EQ(view.GetItemSize().cy, 100 - 2 * (4 + 17));
  view.SetTextArea(0);
  view.SetThumbnailSize(120, 80);
  EXPECT_EQ(view.GetItemSize().cx, 112);
  EXPECT_EQ(view.GetItemSize().cy, 72);
}

TEST_F(JorvoViewTest, DropMarkerQueriesNameTheViewsMarkerElements) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  TextItem* c = Add(L"c");
  view.SetDropHighlight(a, b);
  EXPECT_TRUE(view.IsInsertAfterMarker(a));
  EXPECT_FALSE(view.IsInsertBeforeMarker(a));
  EXPECT_TRUE(view.IsInsertBeforeMarker(b));
  EXPECT_FALSE(view.IsInsertAfterMarker(c));
  EXPECT_FALSE(view.IsInsertAfterMarker(nullptr));
  view.MarkItem(c);
  EXPECT_TRUE(view.IsMarkedItem(c));
  EXPECT_FALSE(view.IsMarkedItem(a));
}

TEST_F(JorvoViewTest, AttachingAListBoxAsksForThePlayersPaintNotices) {
  auto* ctrl = view.GetControl();
  // Cleared first, so the bit found below must have come from AttachListBox, which sets it even
  // for a null list box.
  ctrl->SetStyle2(ctrl->GetStyle2() & ~0x20000u);
  view.AttachListBox(nullptr);
  EXPECT_NE(ctrl->GetStyle2() & 0x20000u, 0u);
  view.SetEmbeddedLayout(true);
  view.Reset();
  EXPECT_FALSE(view.IsEmbeddedLayout());
}

}  // namespace
