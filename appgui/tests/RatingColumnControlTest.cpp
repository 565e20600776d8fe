// The rating column: click and preview arithmetic, the stars drawn for
// stored ratings and previews, and the records a click writes.
#include "appgui/RatingColumnControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"

namespace {

constexpr int kStar = 12;

COLORREF IconColour(int i) { return RGB(20 * i + 10, 100, 200); }

// Nine 12 x 12 images, each of one colour.
std::unique_ptr<CImageList> MakeStars() {
  auto images = std::make_unique<CImageList>();
  EXPECT_TRUE(images->Create(kStar, kStar, ILC_COLORDDB | ILC_MASK, 0, 9));
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP strip = ::CreateCompatibleBitmap(screen, 9 * kStar, kStar);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, strip);
  for (int i = 0; i < 9; ++i) {
    RECT r{i * kStar, 0, (i + 1) * kStar, kStar};
    HBRUSH brush = ::CreateSolidBrush(IconColour(i));
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  EXPECT_GE(::ImageList_AddMasked(images->GetSafeHandle(), strip, RGB(255, 0, 255)), 0);
  ::DeleteObject(strip);
  return images;
}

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
  ~Surface() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  // The icon drawn at star position i (1 to 5) of a cell at x `left`
  // whose stars start at `top`; -1 none.
  int IconAt(int i, int top, int left = 0) const {
    const COLORREF c = ::GetPixel(dc, left + (i - 1) * kStar + kStar / 2, top + kStar / 2) & 0xFFFFFF;
    for (int k = 0; k < 9; ++k)
      if (c == IconColour(k)) return k;
    return -1;
  }
};

// A controller whose cursor the test places and whose writes it records.
class TestRating : public CRatingColumnControl {
 public:
  explicit TestRating(CImageList* images) : CRatingColumnControl(17, images) {}
  POINT cursor{-1000, -1000};
  std::vector<std::vector<CFileInfo*>> writes;

 protected:
  bool GetCursorInView(CJorvoBaseListbox*, POINT* point) override {
    *point = cursor;
    return true;
  }
  void WriteRatings(const std::vector<CFileInfo*>& records) override { writes.push_back(records); }
};

class RatingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    list = new CJorvoBaseListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 2951, 0, 0, 380, 200), 0);
    list->SetViewMode(CJorvoBaseListbox::eModeDetails);
    list->GetView()->SetColumns(L"0,1,35", L"1,150,100", L"\"\",\"Name\",\"Wertung\"");
    images = MakeStars();
    rating = new TestRating(images.get());
    rating->AddRef();
    ASSERT_TRUE(rating->IsActive());
    // The rating column's extent in view coordinates.
    for (int x = 0; x < 380 && column.right == 0; ++x) {
      int kind = -1;
      RECT r{};
      if (list->HitTestColumn(x, &kind, &r) && kind == eColRating) column = r;
    }
    ASSERT_GT(column.right, column.left);
  }
  void TearDown() override {
    rating->Release();
    list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CMVFileItem* Add(const wchar_t* path, int stars) {
    auto* record = new CFileInfo();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText(path);
    if (stars > 0) record->GetRating().SetStars(stars);
    auto* item = new CMVFileItem(record);
    EXPECT_TRUE(list->AddItem(item));
    return item;
  }
  RECT CellOf(CMVJorvoItem* item) {
    RECT r{};
    EXPECT_TRUE(list->GetItemRectInView(item, &r));
    return RECT{column.left, r.top, column.right, r.bottom};
  }
  // Draws the item's cell where it is in the view; the stars' top.
  int Draw(Surface& s, CMVJorvoItem* item, RECT cell) {
    EXPECT_TRUE(rating->DrawCell(s.dc, cell, item, &*list));
    return cell.top + (17 - kStar) / 2 - 1;
  }

  CWnd parent;
  CJorvoBaseListbox* list = nullptr;
  std::unique_ptr<CImageList> images;
  TestRating* rating = nullptr;
  RECT column{0, 0, 0, 0};
};

TEST(RatingColumnArithmetic, ClicksAndPreviewsTakeTheNearerStarEdge) {
  struct Case {
    int d;
    int value;
    int preview;
  } cases[] = {
      {0, 0, 0},     {4, 0, 0},      {6, 51, 1},      {11, 51, 1},    {17, 51, 1},     {18, 102, 2},
      {30, 153, 3},  {53, 204, 4},   {54, 255, 5},    {59, 255, 5},   {200, 255, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRatingColumnControl::ClickValue(c.d, kStar), c.value) << c.d;
    EXPECT_EQ(CRatingColumnControl::StarsAt(c.d, kStar), c.preview) << c.d;
  }
  EXPECT_EQ(CRatingColumnControl::ClickValue(5, 0), 0);
}

TEST_F(RatingTest, StoredRatingsShowFilledStarsAndTheRatedFreeStar) {
  CMVFileItem* rated = Add(L"C:\\a.mp3", 3);
  CMVFileItem* unrated = Add(L"C:\\b.mp3", 0);
  struct Case {
    CMVFileItem* item;
    int icons[5];
  } cases[] = {{rated, {4, 5, 6, 3, 3}}, {unrated, {0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    Surface s(400, 200);
    const RECT cell = CellOf(c.item);
    const int top = Draw(s, c.item, cell);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.IconAt(i, top, cell.left), c.icons[i - 1]) << i;
  }
  // A cell narrower than five stars draws only the stars that fit completely.
  Surface s(400, 200);
  RECT narrow = CellOf(rated);
  narrow.right = narrow.left + 3 * kStar + kStar / 2;
  const int top = Draw(s, rated, narrow);
  EXPECT_EQ(s.IconAt(3, top, narrow.left), 6);
  EXPECT_EQ(s.IconAt(4, top, narrow.left), -1);
}

TEST_F(RatingTest, HoveringTheFocusRowPreviewsWhatAClickWouldSet) {
  CMVFileItem* focus = Add(L"C:\\a.mp3", 1);
  CMVFileItem* other = Add(L"C:\\b.mp3", 1);
  // Selecting moves the caret: the focus row is made current last.
  list->SelectItem(focus, true, false);
  list->SelectItem(other, true, true);
  list->SetCurrentItem(focus);
  const RECT cell = CellOf(focus);
  struct Case {
    int d;  // cursor x into the cell, times ten star widths
    int icons[5];
  } cases[] = {{25, {4, 5, 6, 0, 0}}, {4, {0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    rating->cursor = POINT{cell.left + c.d * kStar / 10, (cell.top + cell.bottom) / 2};
    Surface s(400, 200);
    const int top = Draw(s, focus, cell);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.IconAt(i, top, cell.left), c.icons[i - 1]) << c.d << " star " << i;
    // The other selected row shows the same preview.
    Surface t(400, 200);
    const RECT otherCell = CellOf(other);
    const int otherTop = Draw(t, other, otherCell);
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(t.IconAt(i, otherTop, otherCell.left), c.icons[i - 1]) << c.d << " other star " << i;
  }
  // Away from the column every row shows its stored rating.
  rating->cursor = POINT{5, (cell.top + cell.bottom) / 2};
  Surface s(400, 200);
  const int top = Draw(s, focus, cell);
  EXPECT_EQ(s.IconAt(1, top, cell.left), 4);
  EXPECT_EQ(s.IconAt(2, top, cell.left), 3);
}

TEST_F(RatingTest, ClickingTheFocusRowRatesEverySelectedRowAndCountsOnce) {
  CMVFileItem* a = Add(L"C:\\a.mp3", 0);
  CMVFileItem* b = Add(L"C:\\b.mp3", 5);
  CMVFileItem* c = Add(L"C:\\c.mp3", 0);
  CMVFileItem* d = Add(L"C:\\d.mp3", 2);
  for (CMVFileItem* item : {a, b, c}) list->SelectItem(item, true, true);
  list->SetCurrentItem(b);
  const RECT cell = CellOf(b);
  rating->cursor = POINT{cell.left + 5 * kStar / 2, (cell.top + cell.bottom) / 2};
  const int before = g_crmDATABASE_Rating.GetValue();
  EXPECT_FALSE(rating->OnCellClick(rating->cursor, b, cell, list));
  EXPECT_EQ(g_crmDATABASE_Rating.GetValue(), before + 1);
  ASSERT_EQ(rating->writes.size(), 1u);
  EXPECT_EQ(rating->writes[0].size(), 3u);
  for (CMVFileItem* item : {a, b, c}) {
    EXPECT_EQ(item->GetFileInfo()->GetRating().GetRatingByte(), 153);
    EXPECT_TRUE(item->GetFileInfo()->GetRating().IsValid());
  }
  EXPECT_EQ(d->GetFileInfo()->GetRating().GetRatingByte(), 102);

  // A row that is not the focus row: only that row; the left half of the
  // first star clears its rating.
  const RECT dc = CellOf(d);
  rating->cursor = POINT{dc.left + 4 * kStar / 10, (dc.top + dc.bottom) / 2};
  rating->OnCellClick(rating->cursor, d, dc, list);
  ASSERT_EQ(rating->writes.size(), 2u);
  ASSERT_EQ(rating->writes[1].size(), 1u);
  EXPECT_EQ(rating->writes[1][0], d->GetFileInfo());
  EXPECT_EQ(d->GetFileInfo()->GetRating().GetRatingByte(), 0);
  EXPECT_TRUE(d->GetFileInfo()->GetRating().IsEmptyRating());
  EXPECT_EQ(a->GetFileInfo()->GetRating().GetRatingByte(), 153);
  EXPECT_EQ(g_crmDATABASE_Rating.GetValue(), before + 2);
}

TEST_F(RatingTest, FoldersExcludedRecordsAndClicksBesideTheColumnChangeNothing) {
  CMVFileItem* a = Add(L"C:\\a.mp3", 2);
  auto* folder = new CFileInfo();
  folder->SetFileType(CFileInfo::eTypeFolder);
  folder->SetPathText(L"C:\\Ordner");
  auto* folderItem = new CMVFileItem(folder);
  list->AddItem(folderItem);
  const RECT cell = CellOf(a);
  rating->cursor = POINT{cell.left + 30, (cell.top + cell.bottom) / 2};
  rating->OnCellClick(rating->cursor, folderItem, cell, list);
  a->GetFileInfo()->SetStateFlags(a->GetFileInfo()->GetStateFlags() | MVItemRecordBits::kRatingExcluded);
  rating->OnCellClick(rating->cursor, a, cell, list);
  a->GetFileInfo()->SetStateFlags(a->GetFileInfo()->GetStateFlags() & ~MVItemRecordBits::kRatingExcluded);
  rating->cursor.x = 5;  // the name column
  rating->OnCellClick(rating->cursor, a, cell, list);
  EXPECT_TRUE(rating->writes.empty());
  EXPECT_EQ(a->GetFileInfo()->GetRating().GetRatingByte(), 102);
  // Without stars the controller takes nothing and draws nothing.
  CRatingColumnControl inactive(17, nullptr);
  EXPECT_FALSE(inactive.IsActive());
  EXPECT_FALSE(inactive.OnCellClick(rating->cursor, a, cell, list));
  Surface s(400, 200);
  EXPECT_TRUE(inactive.DrawCell(s.dc, cell, a, list));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.IconAt(i, cell.top + 1, cell.left), -1);
}

}  // namespace
