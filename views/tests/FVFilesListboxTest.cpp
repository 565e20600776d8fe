// The file-view list box over a view core in a headless window: the core's
// items become its rows (and stay the core's), the filter's hiding, the
// header click sorted by the core, the cover mode's row heights, its cover
// placeholder compared pixel by pixel, album selection, lookups and
// removing files from the library.
#include "views/lists/FVFilesListbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appgui/ColumnEditDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "views/core/FVCore.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"
#include "config/IniFile.h"
#include "platform/testing/Tool.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FVFilesListboxTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using views_test::PumpPending;
using views_test::PumpUntil;
using Titles = std::vector<std::wstring>;

using fvlistbox_test::Song;
using fvlistbox_test::SongCore;

// Stands in for the cover cache so that a test can tell how often the list asks for a picture and
// how often it signs on and off. It refuses to draw until drawsPicture is set, which makes the
// column paint its placeholder.
class CountingCache : public ICoverCache {
 public:
  bool DrawCover(HDC dc, const RECT& square, const int* coverId, CFVFileItem*) override {
    // Counted before the refusal below, so a call that ends without a picture counts as well; the
    // placeholder test relies on that when it expects one draw from a cache that drew nothing.
    ++draws;
    if (!drawsPicture) return false;
    HBRUSH brush = ::CreateSolidBrush(kPicture);
    ::FillRect(dc, &square, brush);
    ::DeleteObject(brush);
    // A null id is noted as -1, which keeps it apart from the initial 0, so a test can see that a
    // call came without a cover id.
    lastCover = coverId != nullptr ? *coverId : -1;
    return true;
  }
  void AddListener(ICoverCacheListener*) override { ++added; }
  void RemoveListener(ICoverCacheListener*) override { ++removed; }
  static constexpr COLORREF kPicture = RGB(10, 200, 10);
  bool drawsPicture = false;
  int draws = 0, added = 0, removed = 0, lastCover = 0;
};

// Answers the questions the list puts to the application and records what it was asked to do.
// Nothing is really deleted or removed, so the outcome of a removal depends only on the answer
// fields a test sets beforehand.
class FakeLibraryHost : public IFVFilesListboxHost {
 public:
  int ConfirmLibraryRemoval(int count, bool& deleteFiles) override {
    asked.push_back(count);
    deleteFiles = alsoDeleteFiles;
    return answer;
  }
  bool DeleteFiles(const std::vector<CFileInfo*>& files, bool permanently) override {
    for (CFileInfo* f : files) deleted.push_back(fileslist_test::PathOf(*f));
    deletedPermanently = permanently;
    return true;
  }
  bool HideRegions(const std::vector<CFileInfo*>& regions) override {
    for (CFileInfo* f : regions) hiddenRegions.push_back(fileslist_test::PathOf(*f));
    return true;
  }
  bool RemoveFromLibrary(const std::vector<int>& ids) override {
    // The ids are recorded before the result is given, so a refused removal still shows which ids
    // were asked for.
    removedIds.insert(removedIds.end(), ids.begin(), ids.end());
    return removeResult;
  }
  bool IsCurrentList(CFVFilesListbox*) override { return current; }
  void PostToMainWindow(UINT message, WPARAM w, LPARAM l) override { posted.push_back({message, w, l}); }
  void ShowMessageText(const wchar_t* text, UINT) override { texts.emplace_back(text); }
  std::vector<std::wstring> texts;

  int answer = IDYES;
  bool alsoDeleteFiles = false;
  bool removeResult = true;
  bool current = false;
  std::vector<int> asked;
  std::vector<std::wstring> deleted, hiddenRegions;
  bool deletedPermanently = false;
  std::vector<int> removedIds;
  struct Post {
    UINT message;
    WPARAM w;
    LPARAM l;
    // Lets EXPECT_EQ compare a whole posted message, its number and both parameters, at once.
    bool operator==(const Post& o) const { return message == o.message && w == o.w && l == o.l; }
  };
  std::vector<Post> posted;
};

// Puts the list of the base fixture between a fake host, a counting cover cache and a core with a
// fixed set of songs. Tests that need rows call Attach; those that only look at settings or
// registration leave core null.
class FVFilesListboxTest : public fileslist_test::ListFixture<CFVFilesListbox> {
 protected:
  void SetUp() override {
    static bool made = false;
    // The message window belongs to a process-wide instance, so it is made once for all tests
    // here; a failed attempt leaves made false and the next test tries again.
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    ListFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code below would go on with a list that may not exist.
    if (HasFatalFailure()) return;
    // Host and cache are global settings. The previous ones are kept so that TearDown can put them
    // back once the list is gone.
    before = SetFVFilesListboxHost(&library);
    cacheBefore = SetCoverCache(&cache);
    list->SetViewType(CFVFilesListbox::kDetailsView);
    // The columns go in with the ids 1, 3 and 0, so an id never equals its position here and
    // mixing the two up shows. Column 3 is the album column; its width of 34 is the number the
    // cover tests calculate with.
    for (auto [id, width] : {std::pair{1, 120}, std::pair{3, 34}, std::pair{0, 80}}) {
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH;
      column.cxy = width;
      column.lParam = id;
      ASSERT_TRUE(list->GetView()->InsertColumn(list->GetView()->GetHeaderItemCount(), &column));
    }
  }
  void TearDown() override {
    // The core has to let go of the list and its worker has to come to rest before the base
    // fixture takes the list down. Tests without Attach have no core to wait for.
    if (core != nullptr) {
      core->DetachContentView();
      PumpUntil([&] { return core->IsIdle(); });
      core->Release();
      core = nullptr;
    }
    ListFixture::TearDown();
    // Only after the list is gone: a list that was in cover mode signs off from the cache when it
    // is destroyed, and that call must still reach this test's cache.
    SetCoverCache(cacheBefore);
    SetFVFilesListboxHost(before);
  }
  void Attach(std::vector<Song> songs) {
    core = new SongCore(std::move(songs));
    // The fixture holds one reference of its own, which TearDown gives back; the tests use core
    // without counting.
    core->AddRef();
    core->AttachContentView(list);
    // The core loads on a worker, so both conditions are needed: an idle core says that loading is
    // over, equal counts say that the rows have arrived in the list.
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == core->GetItemCount(); }));
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }); }
  // The shown rows' titles in row order.
  Titles Shown() {
    Titles titles;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      if (list->IsItemShown(row)) titles.emplace_back(static_cast<CFVFileItem*>(row)->GetName());
    return titles;
  }
  // Compares the title with its case and finds hidden rows too, which the tests need to show a row
  // again. A row taken out of the list gives null.
  CFVFileItem* Row(const wchar_t* title) {
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      if (std::wstring(static_cast<CFVFileItem*>(row)->GetName()) == title) return static_cast<CFVFileItem*>(row);
    return nullptr;
  }
  Titles Selected() {
    Titles titles;
    for (COV_OVTLCViewItem* row = list->GetFirstSelectedItem(); row != nullptr; row = list->GetNextSelectedItem(row))
      titles.emplace_back(static_cast<CFVFileItem*>(row)->GetName());
    return titles;
  }
  // Calls the header handler directly, as if the column with this id had been clicked. The handler
  // gets a position, so the id is looked up in the columns' lParam first: id 1 is at position 0,
  // id 3 at position 1.
  void Click(int id) {
    NMHEADERW record{};
    // Stays -1 when no column carries the id, which the assertion below reports instead of passing
    // a wrong position on.
    record.iItem = -1;
    for (int i = 0; i < list->GetView()->GetHeaderItemCount(); ++i) {
      HDITEMW item{};
      item.mask = HDI_LPARAM;
      if (list->GetView()->GetHeaderItem(i, &item) && item.lParam == id) record.iItem = i;
    }
    ASSERT_GE(record.iItem, 0);
    list->OnHeaderClick(reinterpret_cast<NMHDR*>(&record));
  }

  FakeLibraryHost library;
  CountingCache cache;
  IFVFilesListboxHost* before = nullptr;
  ICoverCache* cacheBefore = nullptr;
  SongCore* core = nullptr;
};

// Small and capital initials are mixed so that a sort with regard to case would give another
// order. Echo has the id 0, which counts as no library id. Blue has two rows, Red one and Green
// three, and no album name contains an "o", which the full-text test searches for.
const std::vector<Song> kSongs = {
    {11, L"Delta", L"Blue"}, {12, L"alpha", L"Blue"}, {13, L"Charlie", L"Red"},
    {14, L"bravo", L"Green"}, {0, L"Echo", L"Green"}, {16, L"Foxtrot", L"Green"},
};

TEST_F(FVFilesListboxTest, TheCoresItemsBecomeTheRowsAndTheHeaderClickSortsThroughTheCore) {
  Attach(kSongs);
  EXPECT_EQ(list->GetCore(), core);
  ASSERT_EQ(Shown().size(), kSongs.size());
  // The core's items are the rows themselves.
  std::vector<CFTFVItem*> rows;
  for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row)) rows.push_back(row);
  // Compares pointers, not titles: the list must hold the very objects of the core, in the core's
  // order, and no copies.
  EXPECT_EQ(rows, core->GetItems());

  Click(1);
  ASSERT_TRUE(Idle());
  // The order disregards case; by character codes Charlie, Delta, Echo and Foxtrot would come
  // before alpha and bravo.
  EXPECT_EQ(Shown(), (Titles{L"alpha", L"bravo", L"Charlie", L"Delta", L"Echo", L"Foxtrot"}));
  EXPECT_EQ(list->GetSortColumn(), 1);
  EXPECT_FALSE(list->IsSortDescending());
  // A second click on the same column turns the order round; the id stays the sort column.
  Click(1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Shown(), (Titles{L"Foxtrot", L"Echo", L"Delta", L"Charlie", L"bravo", L"alpha"}));
  EXPECT_TRUE(list->IsSortDescending());

  // The full text hides rows without taking them out.
  core->SetFullText(L"o");
  ASSERT_TRUE(Idle());
  // Only these three titles contain an "o"; they keep the descending order of the last click.
  EXPECT_EQ(Shown(), (Titles{L"Foxtrot", L"Echo", L"bravo"}));
  EXPECT_EQ(list->GetElementCount(), static_cast<int>(kSongs.size()));
  core->SetFullText(L"");
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Shown().size(), kSongs.size());
}

// The status counts the shown rows with their own sizes and lengths from
// the library, though no row has loaded its record.
TEST_F(FVFilesListboxTest, TheStatisticsAddTheShownRowsSizesAndLengths) {
  Attach({{11, L"Delta", L"Blue", 1000, 270000000}, {12, L"alpha", L"Blue", 2000, 30000000},
          {13, L"Charlie", L"Red", 4000, 0}, {0, L"Echo", L"Green", 0, 10000000}});
  struct Totals {
    int files, selected;
    ULONGLONG size, selectedSize, lengthMs;
    bool operator==(const Totals&) const = default;
  };
  auto totals = [&] {
    Totals t{};
    // Starts at -1 so that the 0 expected below can only come from the call.
    int folders = -1;
    // EXPECT and not ASSERT, because ASSERT returns without a value and the lambda has to return
    // its totals.
    EXPECT_TRUE(list->GetItemStatistics(&folders, &t.files, &t.selected, &t.size, &t.selectedSize, &t.lengthMs));
    EXPECT_EQ(folders, 0);
    return t;
  };
  // The sizes add up to 1000 + 2000 + 4000 + 0 = 7000. The songs give their lengths in units of
  // 100 nanoseconds, 10000 to the millisecond: 270000000 + 30000000 + 0 + 10000000 = 310000000,
  // which makes 31000 ms.
  EXPECT_EQ(totals(), (Totals{4, 0, 7000, 0, 31000}));
  CFTFVItem* delta = nullptr;
  for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
    if (std::wstring(static_cast<const wchar_t*>(row->GetText())) == L"Delta") delta = row;
  ASSERT_NE(delta, nullptr);
  list->SelectItem(delta, TRUE, FALSE);
  EXPECT_EQ(totals(), (Totals{4, 1, 7000, 1000, 31000}));
  // Rows the search hides leave the totals.
  core->SetFullText(L"ha");
  ASSERT_TRUE(Idle());
  // alpha and Charlie leave 2000 + 4000 = 6000 bytes and 30000000 / 10000 = 3000 ms. Delta was
  // selected but is hidden now, so the selected count and size fall back to 0.
  EXPECT_EQ(totals(), (Totals{2, 0, 6000, 0, 3000})) << "alpha and Charlie";
}

// Items belong to the core and a list only shows them. Detaching must therefore empty the list but
// not the core, and a list destroyed while attached must cut the tie from its side, or the core
// would keep a pointer to a dead view.
TEST_F(FVFilesListboxTest, DetachingLeavesTheItemsToTheCoreForTheNextList) {
  Attach(kSongs);
  core->DetachContentView();
  EXPECT_EQ(list->GetElementCount(), 0);
  EXPECT_EQ(list->GetCore(), nullptr);
  ASSERT_EQ(core->GetItemCount(), static_cast<int>(kSongs.size()));
  // Another list takes the same items.
  auto* other = new CFVFilesListbox();
  other->AddRef();
  ASSERT_EQ(other->Create(&parent, 2951, 0, 0, 300, 200), 0);
  core->AttachContentView(other);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && other->GetElementCount() == core->GetItemCount(); }));
  EXPECT_EQ(other->GetCore(), core);
  // The list that goes first gives the rows back to the core.
  other->DestroyWindow();
  other->Release();
  EXPECT_EQ(core->GetContentView(), nullptr);
  EXPECT_EQ(core->GetItemCount(), static_cast<int>(kSongs.size()));
}

// Removing the selected row moves the selection to the row after it, or to the row before when it
// was the last. With noReselect nothing is selected, and removing some other row leaves the
// selection alone.
TEST_F(FVFilesListboxTest, ARemovedFocusRowHandsTheSelectionToItsNeighbour) {
  Attach(kSongs);
  struct Case {
    const wchar_t* focus;
    const wchar_t* removed;
    bool noReselect;
    Titles selectedAfter;
  };
  const Case cases[] = {
      {L"Charlie", L"Charlie", false, {L"bravo"}},
      {L"Foxtrot", L"Foxtrot", false, {L"Echo"}},
      {L"Charlie", L"Charlie", true, {}},
      {L"Delta", L"Echo", false, {L"Delta"}},
  };
  for (const Case& c : cases) {
    list->SelectItem(Row(c.focus), true, false);
    list->RemoveItem(Row(c.removed), c.noReselect);
    EXPECT_EQ(Selected(), c.selectedAfter) << c.removed;
    // Back at its place for the next case.
    CFTFVItem* item = nullptr;
    // The row is out of the list, so Row would give null; the core still owns the item and is
    // searched instead.
    for (CFTFVItem* i : core->GetItems())
      if (std::wstring(static_cast<CFVFileItem*>(i)->GetName()) == c.removed) item = i;
    auto at = std::find(core->GetItems().begin(), core->GetItems().end(), item);
    // The core's order gives the row's place: it goes in front of the item that follows it there.
    // Foxtrot is the last one, so its following item is null and it goes to the end.
    CFTFVItem* following = at + 1 != core->GetItems().end() ? *(at + 1) : nullptr;
    list->InsertItem(item, nullptr, following);
    list->SelectAll(false);
  }
  std::vector<CFTFVItem*> rows;
  for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row)) rows.push_back(row);
  // If one case had put its row back in the wrong place, the rows would no longer match the core's
  // order.
  EXPECT_EQ(rows, core->GetItems());
}

// A selected row that can't be seen would still take part in commands on the selection, so hiding
// takes it out while the other selected rows stay.
TEST_F(FVFilesListboxTest, AHiddenSelectedRowIsUnselected) {
  Attach(kSongs);
  list->SelectItem(Row(L"Delta"), true, false);
  list->SelectItem(Row(L"Echo"), true, true);
  list->ShowItem(Row(L"Delta"), false);
  EXPECT_EQ(Selected(), (Titles{L"Echo"}));
  EXPECT_FALSE(list->IsItemShown(Row(L"Delta")));
  list->ShowItem(Row(L"Delta"), true);
  EXPECT_TRUE(list->IsItemShown(Row(L"Delta")));
}

TEST_F(FVFilesListboxTest, CoverRowHeightsGiveEachAlbumGroupTheCoversHeight) {
  // One album of one row, one of two, one of five, and a row without album.
  Attach({{1, L"a1", L"One"},  {2, L"b1", L"Two"},  {3, L"b2", L"Two"},  {4, L"c1", L"Five"},
          {5, L"c2", L"Five"}, {6, L"c3", L"Five"}, {7, L"c4", L"Five"}, {8, L"c5", L"Five"},
          {9, L"d1", L""}});
  constexpr int s = 17;
  struct Case {
    const wchar_t* title;
    int cover;  // 0: no album column
    int height;
  };
  // The last row of an album takes what the cover still needs, the others keep the standard
  // height. With s = 17 and a cover of 51, b1 gets 17 and b2 the remaining 34; the five rows of c
  // fill 85 and need nothing extra. Without an album column a group gets the height of eight rows:
  // a1 takes 8 * 17, b2 the 7 left after b1, c5 the 4 left after four rows. A row without an album
  // stays at 17.
  const Case cases[] = {
      {L"a1", 3 * s, 3 * s}, {L"b1", 3 * s, s}, {L"b2", 3 * s, 2 * s}, {L"c1", 3 * s, s}, {L"c4", 3 * s, s},
      {L"c5", 3 * s, s},     {L"d1", 3 * s, s}, {L"a1", 0, 8 * s},     {L"b2", 0, 7 * s}, {L"c5", 0, 4 * s},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list->CoverRowHeight(Row(c.title), s, c.cover), c.height) << c.title << " " << c.cover;
}

TEST_F(FVFilesListboxTest, TheCoverModeRegistersOnceAndMeasuresFromTheAlbumColumn) {
  // Attached first, since the measuring below needs the row of Charlie.
  Attach(kSongs);
  list->SetCoverMode(true);
  list->SetCoverMode(true);
  EXPECT_EQ(cache.added, 1);
  EXPECT_EQ(list->GetView()->GetViewStyle(), CFVFilesListbox::kVariableDetailsView);
  ILBColumnController* controller = nullptr;
  ASSERT_TRUE(list->GetColumnController(3, &controller));
  // The album column must be drawn by the list's own cover controller; the reference that came
  // with the pointer is given back after the comparison.
  EXPECT_EQ(controller, list->GetCoverController());
  controller->Release();
  // Measuring a row computes the cover height: standard height + album column width.
  TLCMEASUREINFO record{};
  record.item = Row(L"Charlie")->m_hElement;
  list->OnMeasureItem(&record);
  // The cover height is the standard row height plus the 34 pixels of the album column, so it has
  // to exceed 34.
  ASSERT_GT(list->GetCoverHeight(), 34);
  const int standard = list->GetCoverHeight() - 34;
  EXPECT_EQ(record.height, list->GetCoverHeight());  // "Red" has one row
  list->SetCoverMode(false);
  EXPECT_EQ(list->GetView()->GetViewStyle(), CFVFilesListbox::kDetailsView);
  // Outside the cover mode the album column has no controller of its own and is drawn like the
  // others.
  EXPECT_FALSE(list->GetColumnController(3, &controller));
  list->SetCoverMode(true);
  // Leaving the cover mode doesn't sign the list off, so entering it again must not add a second
  // registration.
  EXPECT_EQ(cache.added, 1);
  (void)standard;
}

// The pixels of an album cell drawn by the cover column onto white.
struct Picture {
  int width, height;
  std::vector<COLORREF> pixels;
  // The pixels lie row by row: in a picture 34 wide, At(3, 5) reads index 5 * 34 + 3 = 173. The
  // render lambda has to fill them in the same order.
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

TEST_F(FVFilesListboxTest, TheCoverColumnDrawsItsPlaceholderAndAFrameOnlyAroundACover) {
  Attach(kSongs);
  list->SetCoverMode(true);
  CJorvoOVTLCView* view = list->GetJorvoView();
  // Background, separator, picture and the white the bitmap starts with all differ, so a pixel's
  // colour tells which step painted it last, or that none did.
  view->SetColor(OVTLCV_COL_BKG, RGB(30, 40, 50));
  view->SetColor(OVTLCV_COL_SEPARATOR, RGB(200, 0, 0));
  // "Charlie" (album "Red") is a group of its own: the cell is the group.
  CFVFileItem* red = Row(L"Charlie");
  RECT own{};
  ASSERT_TRUE(view->GetItemRect(red, &own));
  const int width = 34, height = own.bottom - own.top;
  // The samples below are taken at y = 5 and need a cell of some height to mean anything.
  ASSERT_GT(height, 8);
  auto render = [&](int stamp) {
    Picture picture{width, height, {}};
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Compatible with the screen and not with the memory DC: a new memory DC holds a one-pixel
    // monochrome bitmap, and a bitmap made from it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    // The former bitmap is selected back at the end, since a bitmap can't be deleted properly
    // while a DC still holds it.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &all, white);
    ::DeleteObject(white);
    // The stamp marks one drawing pass. Calls with the same stamp belong together, and a new
    // number makes the group be drawn again.
    list->GetCoverController()->SetDrawStamp(stamp);
    EXPECT_TRUE(list->GetCoverController()->DrawCell(dc, all, red, list));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return picture;
  };
  // Without a cover: the view's background colour, the separator along the top, no frame.
  const Picture plain = render(1);
  // The cache was asked once and refused; the placeholder is the column's answer to that refusal.
  EXPECT_EQ(cache.draws, 1);
  for (int x = 0; x < width; ++x) EXPECT_EQ(plain.At(x, 0), RGB(200, 0, 0)) << x;
  for (int y = 1; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(plain.At(x, y), RGB(30, 40, 50)) << x << "," << y;
  // The same pass draws the group once.
  render(1);
  EXPECT_EQ(cache.draws, 1);
  // A cache that draws: the picture in the square inset by 4, the frame 3 pixels inside.
  cache.drawsPicture = true;
  const Picture cover = render(2);
  EXPECT_EQ(cache.draws, 2);
  EXPECT_EQ(cache.lastCover, -1);  // no cover id: the generic cover
  // With a width of 34 the picture covers the columns 4 to 29, so the frame stands at 3 and at 34
  // - 4 = 30, and column 2 outside it still shows the background.
  EXPECT_EQ(cover.At(3, 5), CAlbumCoverColumnControl::kFrameColour);
  EXPECT_EQ(cover.At(width - 4, 5), CAlbumCoverColumnControl::kFrameColour);
  EXPECT_EQ(cover.At(2, 5), RGB(30, 40, 50));
  if (height > 10) {
    EXPECT_EQ(cover.At(width / 2, 5), CountingCache::kPicture);
  }
}

// Album names are compared without case. Without a key the album replaces the selection, with Ctrl
// it is added, and each of the two tells the main window once.
TEST_F(FVFilesListboxTest, SelectingAnAlbumReplacesOrAddsToTheSelectionAndTellsTheMainWindow) {
  Attach(kSongs);
  // The fake host says no by default; here the list is to be the current one when it reports the
  // new selection.
  library.current = true;
  list->m_testKeys = 0;
  list->SelectItem(Row(L"Charlie"), true, false);
  list->SelectAlbum(L"green");
  // Charlie was selected before and is gone, so the album took its place and wasn't added.
  EXPECT_EQ(Selected(), (Titles{L"bravo", L"Echo", L"Foxtrot"}));
  ASSERT_EQ(library.posted.size(), 1u);
  EXPECT_EQ(library.posted[0], (FakeLibraryHost::Post{1259, 1, -1}));
  list->m_testKeys = 2;  // Ctrl held: added to the selection
  list->SelectAlbum(L"BLUE");
  EXPECT_EQ(Selected(), (Titles{L"Delta", L"alpha", L"bravo", L"Echo", L"Foxtrot"}));
  list->SelectAlbum(L"none such");
  // Still the two messages from Green and Blue: an album without rows posts nothing.
  EXPECT_EQ(library.posted.size(), 2u);
}

TEST_F(FVFilesListboxTest, FindByIdSkipsItemsWithoutAValidId) {
  Attach(kSongs);
  EXPECT_EQ(list->FindItemById(13), Row(L"Charlie"));
  // Echo carries the id 0, yet a search for 0 must not find it, because 0 stands for no id and
  // several rows could share it.
  EXPECT_EQ(list->FindItemById(0), nullptr);
  EXPECT_EQ(list->FindItemById(99), nullptr);
  EXPECT_FALSE(list->HasManyRows());
}

// Rows with records: regions marked by their record.
TEST_F(FVFilesListboxTest, RemovingFromTheLibrary) {
  Attach(kSongs);
  auto give = [&](const wchar_t* title, bool region) {
    CFileInfo* record = fileslist_test::Record(std::wstring(L"C:\\Musik\\") + title + L".mp3");
    // The flag is added to the kind flags already there, so the record stays what it was apart
    // from being a region.
    if (region) record->SetKindFlags(static_cast<BYTE>(record->GetKindFlags() | CFileInfo::eKindRegion));
    Row(title)->SetFileInfo(record);
    record->Release();
  };
  // Charlie alone becomes a region; a region has no file of its own to delete and is hidden
  // instead.
  for (const Song& s : kSongs) give(s.title, std::wstring(s.title) == L"Charlie");
  struct Case {
    const char* name;
    int answer;
    bool deleteFiles;
    std::vector<const wchar_t*> selection;
    std::vector<int> removedIds;
    std::vector<std::wstring> deleted;
    std::vector<std::wstring> hiddenRegions;
    Titles shownAfter;
    Titles selectedAfter;
    int warnings;
  };
  const Titles all{L"Delta", L"alpha", L"Charlie", L"bravo", L"Echo", L"Foxtrot"};
  // In the third case only 12 goes to the library: Charlie is hidden as a region and Echo has no
  // id, so its row stays. bravo is the next row left after the removed ones and gets the
  // selection. In the last case the files are deleted but the rows stay, with one warning about
  // the region.
  const Case cases[] = {
      {"nothing selected", IDYES, false, {}, {}, {}, {}, all, {}, 0},
      {"not confirmed", IDNO, false, {L"Delta"}, {}, {}, {}, all, {L"Delta"}, 0},
      {"library only, a region and a row without id among them", IDYES, false,
       {L"alpha", L"Charlie", L"Echo"}, {12}, {}, {L"C:\\Musik\\Charlie.mp3"},
       {L"Delta", L"bravo", L"Echo", L"Foxtrot"}, {L"bravo"}, 0},
      {"the last row: the row before is selected", IDYES, false, {L"bravo", L"Foxtrot"}, {14, 16}, {}, {},
       {L"Delta", L"alpha", L"Charlie", L"Echo"}, {L"Echo"}, 0},
      {"the library refuses: the rows stay", IDYES, false, {L"Delta"}, {11}, {}, {}, all, {L"Delta"}, 0},
      {"files deleted, the region left out and the rest still deleted", IDYES, true,
       {L"alpha", L"Charlie", L"bravo"}, {}, {L"C:\\Musik\\alpha.mp3", L"C:\\Musik\\bravo.mp3"},
       {L"C:\\Musik\\Charlie.mp3"}, all, {L"alpha", L"Charlie", L"bravo"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left rows hidden. Both the item filter's mark and the display are
    // set back, because the rows stay in the list and each case starts from all six.
    for (CFTFVItem* item : core->GetItems()) {
      item->SetPassesItemFilter(true);
      list->ShowItem(item, true);
    }
    list->SelectAll(false);
    for (const wchar_t* title : c.selection) list->SelectItem(Row(title), true, true);
    // A fresh value clears what the last case recorded; the object keeps its address, so the list
    // still talks to the same host.
    library = FakeLibraryHost{};
    library.answer = c.answer;
    library.alsoDeleteFiles = c.deleteFiles;
    // The refusal is chosen by the case's name, so the text here has to change together with the
    // one in the table.
    library.removeResult = std::string(c.name) != "the library refuses: the rows stay";
    host.messages.clear();
    list->RemoveFromLibrary(false);
    // Without a selection the user isn't even asked.
    EXPECT_EQ(library.asked.size(), c.selection.empty() ? 0u : 1u);
    EXPECT_EQ(library.removedIds, c.removedIds);
    EXPECT_EQ(library.deleted, c.deleted);
    EXPECT_EQ(library.hiddenRegions, c.hiddenRegions);
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(Selected(), c.selectedAfter);
    // The warnings come through the host of the base fixture, not through the library host.
    EXPECT_EQ(static_cast<int>(host.messages.size()), c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(host.messages[0].first, 64152u);
    }
  }
  // The content view's delete command is the removal.
  list->SelectAll(false);
  list->SelectItem(Row(L"Delta"), true, false);
  library = FakeLibraryHost{};
  // The fresh host answers yes and leaves the files alone, so the command ends in the library with
  // Delta's id 11.
  list->DeleteSelectedFiles(true);
  EXPECT_EQ(library.removedIds, (std::vector<int>{11}));
}

TEST_F(FVFilesListboxTest, TheNewSubmenuIsRemovedWhateverIsSelected) {
  Attach(kSongs);
  for (bool selected : {false, true}) {
    list->SelectAll(false);
    if (selected) list->SelectItem(Row(L"Delta"), true, false);
    // Starts with all states zero, so the 512 must have been set by the list.
    ContentViewCommandStates states{};
    list->GetCommandStates(states, 0);
    EXPECT_EQ(states[CFVFilesListbox::kNewSubmenuState], 512) << selected;
  }
}

TEST_F(FVFilesListboxTest, ShowCoverGoesWithTheListSettings) {
  std::filesystem::remove(fileslist_test::UserIni());
  // Deleting the file isn't enough, as its text may still be held in memory; it is forgotten and
  // the cache flushed so that loading finds no earlier setting.
  ForgetIniFileText(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
  FlushIniCache(true);
  list->LoadListSettings(L"Bibliothek", L"Tab_");
  EXPECT_FALSE(list->IsCoverMode());
  list->SetCoverMode(true);
  list->SaveListSettings();
  // Written out before the next step, which reads the file itself and not the cache.
  FlushIniCache(true);
  bool read = false;
  const std::string value =
      sonvera::testing::IniValue(fileslist_test::UserIni(), "Tab_Bibliothek", "ShowCover", &read);
  ASSERT_TRUE(read);
  EXPECT_EQ(value, "1");
  // A list that loads the settings comes up in cover mode, registered at the cache.
  CFVFilesListbox other;
  ASSERT_EQ(other.Create(&parent, 2951, 0, 0, 300, 200), 0);
  // The fixture's list has signed on above; from zero, the count is that of the second list alone.
  cache.added = 0;
  other.LoadListSettings(L"Bibliothek", L"Tab_");
  EXPECT_TRUE(other.IsCoverMode());
  EXPECT_TRUE(other.IsRegisteredAtCoverCache());
  EXPECT_EQ(cache.added, 1);
  other.DestroyWindow();
}

// Switching the mode off and on keeps the one registration; it ends with the list, and exactly
// once, or the cache would go on calling a list that is gone.
TEST_F(FVFilesListboxTest, TheCacheRegistrationLastsAsLongAsTheList) {
  auto* other = new CFVFilesListbox();
  other->AddRef();
  ASSERT_EQ(other->Create(&parent, 2951, 0, 0, 300, 200), 0);
  EXPECT_FALSE(other->IsRegisteredAtCoverCache());
  other->SetCoverMode(true);
  other->SetCoverMode(false);
  other->SetCoverMode(true);
  EXPECT_EQ(cache.added, 1);
  EXPECT_EQ(cache.removed, 0);
  // The list has no core and no rows here, so the news of a cover must be harmless on an empty
  // list.
  other->OnCoverArrived();
  other->DestroyWindow();
  other->Release();
  EXPECT_EQ(cache.removed, 1);
}

TEST_F(FVFilesListboxTest, FindByPathComparesFolderAndNameWithoutCaseAndTheVolume) {
  Attach(kSongs);
  // The rows get a folder and volumes of their own.
  CFTFVStringPool& pool = core->GetStringPool();
  auto* local = new CFVolumeInfo(7, 3, L"D:");
  auto* network = new CFVolumeInfo(9, CFVolumeInfo::eNetwork, L"\\\\server\\share");
  Row(L"Delta")->SetDirectory(pool.Intern(L"\\Musik\\"));
  Row(L"Delta")->SetVolume(local);
  Row(L"alpha")->SetDirectory(pool.Intern(L"\\Musik\\"));
  Row(L"alpha")->SetVolume(network);
  // The test gives back its own references once the rows have their volumes.
  local->Release();
  network->Release();
  struct Case {
    const wchar_t* path;
    LONG volume;
    const wchar_t* found;  // null: none
  };
  // Case makes no difference in folder and name, but the volume id must match: the same path with
  // 8 instead of 7 finds nothing, nor does another folder on the right volume.
  const Case cases[] = {
      {L"D:\\MUSIK\\delta.MP3", 7, L"Delta"},
      {L"D:\\Musik\\Delta.mp3", 8, nullptr},
      {L"D:\\Andere\\Delta.mp3", 7, nullptr},
  };
  for (const Case& c : cases) {
    CFVFileItem* item = list->FindItemByPath(c.path, c.volume);
    EXPECT_EQ(item, c.found != nullptr ? Row(c.found) : nullptr) << static_cast<const void*>(c.path);
  }
  // A network file counts by its full path.
  const OvOSAL::OvString full = Row(L"alpha")->GetFullPath();
  // The 0 isn't the network volume's id 9, and the row is found all the same.
  EXPECT_EQ(list->FindItemByPath(full, 0), Row(L"alpha"));
}

// The asked path is lowered as the string pool lowers its folders and
// names, so folders in umlauts, Greek or Cyrillic letters are found in any
// case; "ß" is no "ss".
TEST_F(FVFilesListboxTest, FindByPathFindsFoldersOfEveryScriptInAnyCase) {
  Attach(kSongs);
  CFTFVStringPool& pool = core->GetStringPool();
  auto* local = new CFVolumeInfo(7, 3, L"D:");
  Row(L"Delta")->SetDirectory(pool.Intern(L"\\Größe\\Ärzte\\"));
  Row(L"Delta")->SetVolume(local);
  Row(L"Charlie")->SetDirectory(pool.Intern(L"\\ΣΟΦΙΑ Жук\\"));
  Row(L"Charlie")->SetVolume(local);
  local->Release();
  struct Case {
    const wchar_t* path;
    const wchar_t* found;  // null: none
  };
  // The third path differs from the first only in "ss" for "ß" and must find nothing. The fourth
  // has the Greek and the Cyrillic word in small letters against the capitals of the stored
  // folder.
  const Case cases[] = {
      {L"D:\\GRÖßE\\ärzte\\delta.mp3", L"Delta"},
      {L"D:\\größe\\ÄRZTE\\DELTA.MP3", L"Delta"},
      {L"D:\\Grösse\\Ärzte\\Delta.mp3", nullptr},
      {L"D:\\σοφια жук\\Charlie.mp3", L"Charlie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path " << c.path);
    EXPECT_EQ(list->FindItemByPath(c.path, 7), c.found != nullptr ? Row(c.found) : nullptr);
  }
}

// The player walks the library list from the row of the title it plays. A
// record read from the library carries the library's file and volume ids
// but not its drive's serial, by which a file list finds a row by path: the
// deck's row is found by its file id, so that the next title, the other
// deck's next title and the repeated title are the rows after and of it.
TEST_F(FVFilesListboxTest, TheDecksOfLibraryTitlesWalkOnFromTheRowsOfTheirFiles) {
  Attach(kSongs);
  auto previous = CJorvoBaseListbox::VolumeIdOfPath();
  // The serial number lookup is a global hook, replaced by a fixed number so that no real drive is
  // asked; the former function is kept to be put back at the end.
  CJorvoBaseListbox::VolumeIdOfPath() = [](const wchar_t*) -> DWORD { return 0x2468ACE0; };
  const Titles rows = Shown();
  for (size_t i = 0; i < kSongs.size(); ++i) {
    CFileInfo* record = fileslist_test::Record(L"C:\\Musik\\" + std::wstring(kSongs[i].title) + L".mp3");
    // Echo's record stays without a file id, so its row can't be found by id; the walk below
    // avoids it for that reason.
    if (kSongs[i].id != 0) record->SetFileID(kSongs[i].id);
    record->SetLibraryVolumeId(3);
    Row(kSongs[i].title)->SetFileInfo(record);
    record->Release();
  }
  // Three rows in a row with library ids, from the first such row.
  size_t first = 0;
  // Moves the window of three rows on until Echo is not in it. In the order of kSongs the first
  // window, Delta, alpha and Charlie, already fits.
  while (first + 2 < rows.size() &&
         (rows[first] == L"Echo" || rows[first + 1] == L"Echo" || rows[first + 2] == L"Echo"))
    ++first;
  ASSERT_LT(first + 2, rows.size());
  // Gives the file name of the title a deck holds, such as "alpha.mp3", or "(none)" when the deck
  // has no entry or no record, so that a failure prints something readable.
  auto deckTitle = [&](int deck) {
    CPlaylistEntry entry;
    if (!list->GetEntry(entry, deck) || entry.GetFileInfo(true) == nullptr) return std::wstring(L"(none)");
    std::wstring path(entry.GetFileInfo(true)->GetPath().ToString());
    return path.substr(path.rfind(L'\\') + 1);
  };
  list->SetCurrentItem(Row(rows[first].c_str()));
  ASSERT_EQ(list->TakeSelection(0), 1);
  EXPECT_EQ(list->GetDeckItem(0), Row(rows[first].c_str()));
  // Deck 0 holds Delta, so deck 1 is given alpha, the row after it. Deck 0 then steps to alpha, on
  // to Charlie and back to alpha.
  ASSERT_EQ(list->TakeNextOfOtherDeck(1), 1) << "the other deck gets no next title";
  EXPECT_EQ(deckTitle(1), rows[first + 1] + L".mp3");
  EXPECT_EQ(list->Step(0, 1), 1) << "the played title has no next one";
  EXPECT_EQ(deckTitle(0), rows[first + 1] + L".mp3");
  EXPECT_EQ(list->Step(0, 1), 1);
  EXPECT_EQ(deckTitle(0), rows[first + 2] + L".mp3");
  EXPECT_EQ(list->Step(0, -1), 1);
  EXPECT_EQ(deckTitle(0), rows[first + 1] + L".mp3");
  // Repeating the title: the other deck's next title is this one.
  list->SetRepeatMode(CFilesListboxPlayable::eRepeatTitle);
  EXPECT_EQ(list->TakeNextOfOtherDeck(1), 1);
  EXPECT_EQ(deckTitle(1), rows[first + 1] + L".mp3");
  CJorvoBaseListbox::VolumeIdOfPath() = previous;
}

TEST_F(FVFilesListboxTest, EditingACellOpensTheEditorOnlyForLibraryFilesItMayChange) {
  Attach(kSongs);
  // Gives a row a record with the extra flags added to those it has; rows not passed to it, like
  // Foxtrot, stay without a record.
  auto give = [&](const wchar_t* title, BYTE kind, BYTE status) {
    CFileInfo* record = fileslist_test::Record(std::wstring(L"C:\\Musik\\") + title + L".mp3");
    record->SetKindFlags(static_cast<BYTE>(record->GetKindFlags() | kind));
    record->SetStatusFlags(static_cast<BYTE>(record->GetStatusFlags() | status));
    Row(title)->SetFileInfo(record);
    record->Release();
  };
  give(L"Delta", 0, 0);
  give(L"alpha", CFileInfo::eKindRegion, 0);
  give(L"Charlie", CFileInfo::eKindHasRegions, 0);
  give(L"bravo", 0, CFileInfo::eStatusVirtual);
  give(L"Echo", 0, 0);  // no library id
  struct Case {
    const wchar_t* title;
    int column;
    bool opens;
  };
  // Regions, files with regions, virtual files, rows without a record and a column of -1 are
  // refused silently. Echo is refused with a message, and Delta, the plain library file, opens the
  // editor.
  const Case cases[] = {
      {L"alpha", 1, false}, {L"Charlie", 1, false}, {L"bravo", 1, false},
      {L"Foxtrot", 1, false},  // no record
      {L"Delta", -1, false},   {L"Echo", 1, false},  {L"Delta", 1, true},
  };
  for (const Case& c : cases) {
    library.texts.clear();
    EXPECT_EQ(list->EditCell(c.column, Row(c.title)), c.opens) << static_cast<const void*>(c.title);
    EXPECT_EQ(CColumnEditDlg::GetCurrent() != nullptr, c.opens);
    // Closed again at once, and the pending messages are handled after it, so that no editor is
    // left over for the next case to mistake for its own.
    if (CColumnEditDlg* editor = CColumnEditDlg::GetCurrent()) editor->OnCancel();
    PumpPending();
    EXPECT_EQ(CColumnEditDlg::GetCurrent(), nullptr);
    // Only the file missing from the library gets an explanation; the other refusals must leave no
    // text behind.
    if (std::wstring(c.title) == L"Echo") {
      ASSERT_EQ(library.texts.size(), 1u);
      EXPECT_EQ(library.texts[0],
                L"Die Datei \"Echo\" befindet sich nicht in der lokalen Sammlung und kann daher nicht bearbeitet werden.");
    } else {
      EXPECT_TRUE(library.texts.empty());
    }
  }
}

}  // namespace
