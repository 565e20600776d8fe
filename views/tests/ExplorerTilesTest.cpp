// The explorer list's cover form: where a row's tile stands, how a picture
// fits it, which tile a row asks for, the tile loader's requests (newest
// first, dropped with the place, a failing source), and the form in the
// list: tall rows whose content starts right of the tile, the pictures
// listed, the list form as before.
#include "views/lists/ExplorerTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "media/FileTypes.h"
#include "skin/treelist/TreeListView.h"
#include "views/lists/ExplorerListbox.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace explorer_tiles;

// RECT has no comparison of its own, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints a rectangle for the failure messages in the same order as the tables below write it:
// left, top, right, bottom.
std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// The tile keeps 3 pixels to the row's left edge and halves the height left over. The row from 100
// to 170 with side 64 leaves 6 pixels, so the tile runs from 103 to 167 and from 13 to 77. When
// the row is too low, the side becomes the row height less 2: 30 gives 28, from 1 to 29, and the
// width shrinks with it so the tile stays square. A height of 1 leaves nothing, and the result is
// an empty rectangle at the row's top rather than an inverted one.
TEST(ExplorerTiles, TheTileStandsAtTheRowsLeftCentredAndShrinksInALowRow) {
  struct Case {
    RECT row;
    int side;
    RECT tile;
  } cases[] = {
      {{10, 100, 500, 170}, 64, {13, 103, 77, 167}},  // a 70-pixel row: centred
      {{0, 0, 300, 68}, 64, {3, 2, 67, 66}},          // the cover form's row
      {{0, 0, 300, 30}, 64, {3, 1, 31, 29}},          // a low row: the tile shrinks inside it
      {{0, 50, 300, 51}, 64, {3, 50, 3, 50}},         // no room: empty
      {{-40, 0, 300, 100}, 64, {-37, 18, 27, 82}},    // scrolled to the left
  };
  for (const Case& c : cases) {
    const RECT tile = TileRect(c.row, c.side);
    EXPECT_TRUE(Same(tile, c.tile)) << Text(c.row) << " gives " << Text(tile);
  }
}

// The longer side fills the 64-pixel box and the other follows in proportion. 200 x 150 becomes 64
// x 48, and the 16 pixels left over are split, giving 28 to 76. For 5000 x 1 the proportional
// height rounds to 0 and is raised to 1, placed at 20 + 63 / 2 = 51. A zero or negative side gives
// an empty rectangle at the box's corner, so callers can test for emptiness instead of dividing by
// it.
TEST(ExplorerTiles, APictureFitsItsTileKeepingItsAspect) {
  const RECT box{10, 20, 74, 84};
  struct Case {
    int width, height;
    RECT fitted;
  } cases[] = {
      {200, 150, {10, 28, 74, 76}},  // wide: full width, centred vertically
      {120, 160, {18, 20, 66, 84}},  // tall: full height, centred horizontally
      {64, 64, {10, 20, 74, 84}},    // square
      {16, 16, {10, 20, 74, 84}},    // small pictures grow to the tile
      {5000, 1, {10, 51, 74, 52}},   // a thin one keeps a line
      {0, 10, {10, 20, 10, 20}},     // nothing to draw
      {10, -3, {10, 20, 10, 20}},
  };
  for (const Case& c : cases) {
    const RECT fitted = FitInto(c.width, c.height, box);
    EXPECT_TRUE(Same(fitted, c.fitted)) << c.width << " x " << c.height << " gives " << Text(fitted);
  }
  // The argument is a lower bound: a text height of 20 is raised to the tile and its margins,
  // while 90 already exceeds them and is returned unchanged.
  EXPECT_EQ(CoverRowHeight(20), kTileSide + 4);
  EXPECT_EQ(CoverRowHeight(90), 90);
}

// Sharing needs three things at once: both rows are audio, the identities are equal, and the
// identity is not empty. Without the last condition two tracks whose covers are unknown would
// compare equal, and the second would lose its tile.
TEST(ExplorerTiles, AnAlbumsNextTrackSharesTheCoverAboveIt) {
  using K = EExplorerTileKind;
  struct Case {
    K kind;
    const wchar_t* identity;
    K above;
    const wchar_t* aboveIdentity;
    bool shares;
  } cases[] = {
      {K::eAudio, L"cover:7", K::eAudio, L"cover:7", true},
      {K::eAudio, L"cover:7", K::eAudio, L"cover:8", false},
      {K::eAudio, L"", K::eAudio, L"", false},  // no cover known: each its own
      {K::eAudio, L"file:C:\\a\\folder.jpg", K::eAudio, L"file:C:\\a\\folder.jpg", true},
      {K::ePicture, L"cover:7", K::eAudio, L"cover:7", false},  // pictures always show themselves
      {K::eAudio, L"cover:7", K::eFolder, L"cover:7", false},
  };
  // The failure message tells the cases apart by the length of the identity and the number of the
  // kind.
  for (const Case& c : cases)
    EXPECT_EQ(SharesThePictureAbove(c.kind, c.identity, c.above, c.aboveIdentity), c.shares)
        << std::wstring(c.identity).size() << " " << static_cast<int>(c.kind);
}

TEST(ExplorerTiles, OnlyA24BitDibOfItsOwnSizeIsDrawn) {
  // A broken DIB (from a source gone wrong) must not be read past its end.
  auto dib = [](int width, int height, int bits, std::size_t cut) {
    // DIB rows are padded to a multiple of 4 bytes. A width of 20 needs 60 bytes, which is already
    // a multiple, so ten rows take 600 bytes after the header. The stride is reckoned for 24 bits
    // even when the header is told another depth.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
    // A negative height allocates no pixel bytes, so the top-down case consists of a header alone.
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + stride * static_cast<std::size_t>(height > 0 ? height : 0), 0x80);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
    *h = BITMAPINFOHEADER{};
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    // Cuts bytes off the end while the header still promises the full picture. The minimum keeps
    // the subtraction from wrapping when the cut is larger than the buffer.
    out.resize(out.size() - std::min(cut, out.size()));
    return out;
  };
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // The bitmap is made from the screen's DC because a new memory DC holds a 1 x 1 monochrome
  // bitmap, and one compatible with that would be monochrome too. The previous object is kept,
  // since a bitmap must be selected out of its DC before it is deleted.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 80, 80);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const RECT tile{0, 0, 64, 64};
  EXPECT_TRUE(DrawTilePicture(dc, tile, dib(20, 10, 24, 0)));
  EXPECT_FALSE(DrawTilePicture(dc, tile, dib(20, 10, 24, 1))) << "one byte short";
  EXPECT_FALSE(DrawTilePicture(dc, tile, dib(20, 10, 32, 0))) << "not 24 bits";
  EXPECT_FALSE(DrawTilePicture(dc, tile, dib(20, -10, 24, 0))) << "top-down";
  EXPECT_FALSE(DrawTilePicture(dc, tile, dib(0, 10, 24, 0)));
  // Twelve bytes are fewer than a BITMAPINFOHEADER has, so the size must be checked before any
  // header field is read.
  EXPECT_FALSE(DrawTilePicture(dc, tile, std::vector<BYTE>(12, 0)));
  std::vector<BYTE> huge = dib(4, 4, 24, 0);
  // In 32-bit arithmetic 0x7FFFFFFF * 3 wraps to 0x7FFFFFFD, the padding step makes it 0x80000000,
  // and four such rows wrap to 0. A size check done in 32 bits would therefore find the 48 pixel
  // bytes ample; the refusal shows that the width is caught.
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biWidth = 0x7FFFFFFF;
  EXPECT_FALSE(DrawTilePicture(dc, tile, huge)) << "a width that overflows the stride";
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// A type of 0 in the table means that the test looks the type up by extension further down; the
// other rows state it directly. Foto.JPG checks that the lookup ignores letter case, and the
// playlist shows that a listed file need not have a tile.
TEST(ExplorerTiles, EachRowAsksForTheTileOfItsKind) {
  struct Case {
    const wchar_t* path;
    UINT type;
    bool folder;
    EExplorerTileKind kind;
  } cases[] = {
      {L"C:\\Musik\\Lied.mp3", CFileInfo::eTypeMp3, false, EExplorerTileKind::eAudio},
      {L"C:\\Filme\\Film.avi", 0, false, EExplorerTileKind::eVideo},
      {L"C:\\Bilder\\Foto.JPG", 0, false, EExplorerTileKind::ePicture},
      {L"C:\\Bilder\\Grafik.png", 0, false, EExplorerTileKind::ePicture},
      {L"C:\\Musik\\Liste.m3u", 0, false, EExplorerTileKind::eNone},
      {L"C:\\Musik\\Album", CFileInfo::eTypeFolder, true, EExplorerTileKind::eFolder},
  };
  for (const Case& c : cases) {
    CFileInfo* record = fileslist_test::Record(c.path, c.type);
    if (c.type == 0) {
      // The record's type as the file types give it.
      const std::wstring path = c.path;
      // The extension is taken with its dot. Paths that reach this line need a dot, because substr
      // throws when find_last_of finds nothing; the folder has none and skips the lookup through
      // its own type.
      if (const scanning::FileTypeRow* row = scanning::FindFileTypeRow(path.substr(path.find_last_of(L'.')).c_str()))
        record->SetFileType(static_cast<UINT>(row->typeCode));
    }
    // The test gives up its reference to the record right after this, before the kind is asked
    // for, so the item has to hold one of its own.
    auto* item = new CMVFileItem(record);
    record->Release();
    EXPECT_EQ(TileKindOf(item), c.kind) << std::string(c.path, c.path + wcslen(c.path));
    item->Release();
  }
  // The parent entry shows the folder face, not a folder's picture.
  CFileInfo* parent = fileslist_test::Record(L"C:\\Musik\\", CFileInfo::eTypeFolder);
  // The record is a folder like the Album row above; the name alone turns the answer from eFolder
  // to eNone.
  parent->SetName(CExplorerListBox::kParentName);
  auto* up = new CMVFileItem(parent);
  parent->Release();
  EXPECT_EQ(TileKindOf(up), EExplorerTileKind::eNone);
  up->Release();
  EXPECT_EQ(TileKindOf(nullptr), EExplorerTileKind::eNone);
}

// A source that records its requests and holds the first one until the
// test lets it go.
class HeldSource : public IExplorerTileSource {
 public:
  // Runs on the loader's side while the test goes on. The path is noted before the wait, so
  // WaitAsked can tell that a load has begun although it cannot finish yet. Words in the file name
  // choose the outcome: an exception, no picture, a picture with a shared identity, or a picture
  // without one.
  bool LoadTile(const std::wstring& path, EExplorerTileKind kind, int side, std::vector<BYTE>& dib,
                std::wstring& identity) override {
    std::unique_lock<std::mutex> hold(lock);
    asked.push_back(path);
    wake.notify_all();
    // The wait gives up the lock while it sleeps, which lets WaitAsked and Release in. After
    // Release the condition stays true, so later requests pass straight through.
    wake.wait(hold, [this] { return released; });
    if (path.find(L"kaputt") != std::wstring::npos) throw std::runtime_error("broken file");
    if (path.find(L"ohne") != std::wstring::npos) return false;
    // The tracks of one album share its cover.
    if (path.find(L"Gleich") != std::wstring::npos) identity = L"cover:7";
    // The bytes are a marker, not a picture. With a side of 64 every byte is 0x40, the header's
    // bit count reads 0x4040 instead of 24, and DrawTilePicture turns it down when the list
    // paints.
    dib.assign(sizeof(BITMAPINFOHEADER) + 12, static_cast<BYTE>(side));
    (void)kind;
    return true;
  }
  // Gives up after ten seconds without reporting it, so that a request that never comes shows in
  // the checks that follow instead of hanging the run.
  void WaitAsked(std::size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait_for(hold, std::chrono::seconds(10), [&] { return asked.size() >= n; });
  }
  // May be called repeatedly; the tests call it in their body and the fixtures once more in
  // TearDown. There is no way back to holding. Both directions share one condition variable, hence
  // notify_all.
  void Release() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    wake.notify_all();
  }
  std::mutex lock;
  std::condition_variable wake;
  // The tests read this without the lock, which is sound once WaitIdle has returned and no
  // LoadTile is running.
  std::vector<std::wstring> asked;
  bool released = false;
};

class ExplorerTileLoaderTest : public ::testing::Test {
 protected:
  // The source is set for the whole program, not per loader, so the former one is remembered and
  // put back.
  void SetUp() override { previous = SetExplorerTileSource(&source); }
  void TearDown() override {
    // Released first, so that nothing stays waiting in this source while the former one is put
    // back.
    source.Release();
    SetExplorerTileSource(previous);
  }
  HeldSource source;
  IExplorerTileSource* previous = nullptr;
};

TEST_F(ExplorerTileLoaderTest, TheNewestRequestIsLoadedFirstAndEachOnlyOnce) {
  CExplorerTileLoader loader;
  std::vector<BYTE> dib;
  using S = CExplorerTileLoader::EState;
  EXPECT_EQ(loader.Find(L"C:\\a.jpg", EExplorerTileKind::ePicture, 64, &dib), S::eLoading);
  // Needed for a fixed order: without the wait the loader might not have taken a.jpg yet when the
  // others arrive, and would begin with the newest of all four.
  source.WaitAsked(1);  // the first one is under way, held
  for (const wchar_t* path : {L"C:\\b.jpg", L"C:\\c.jpg", L"C:\\d.jpg"})
    EXPECT_EQ(loader.Find(path, EExplorerTileKind::ePicture, 64, &dib), S::eLoading);
  // Asked again while queued: no second request.
  EXPECT_EQ(loader.Find(L"C:\\c.jpg", EExplorerTileKind::ePicture, 64, &dib), S::eLoading);
  source.Release();
  ASSERT_TRUE(loader.WaitIdle(10000));
  // a.jpg was already being loaded; the rest come off the queue from the newest to the oldest.
  // Asking for c.jpg a second time did not move it ahead of d.jpg either.
  const std::vector<std::wstring> order = {L"C:\\a.jpg", L"C:\\d.jpg", L"C:\\c.jpg", L"C:\\b.jpg"};
  EXPECT_EQ(source.asked, order);
  EXPECT_EQ(loader.GetLoadCount(), 4u);
  // The second request finds the finished tile and copies it out; its size is that of the source's
  // marker.
  ASSERT_EQ(loader.Find(L"C:\\c.jpg", EExplorerTileKind::ePicture, 64, &dib), S::eReady);
  EXPECT_EQ(dib.size(), sizeof(BITMAPINFOHEADER) + 12);
  // Another size or kind of the same file is a tile of its own.
  EXPECT_EQ(loader.Find(L"C:\\c.jpg", EExplorerTileKind::ePicture, 32, &dib), S::eLoading);
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(loader.GetLoadCount(), 5u);
}

TEST_F(ExplorerTileLoaderTest, AFileWithoutPictureOrThatFailsHasNone) {
  CExplorerTileLoader loader;
  source.Release();
  using S = CExplorerTileLoader::EState;
  EXPECT_EQ(loader.Find(L"C:\\ohne.mp3", EExplorerTileKind::eAudio, 64, nullptr), S::eLoading);
  // The source throws for this name. The exception has to end inside the loader and count as no
  // picture; if it left a thread uncaught, it would end the program.
  EXPECT_EQ(loader.Find(L"C:\\kaputt.avi", EExplorerTileKind::eVideo, 64, nullptr), S::eLoading);
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(loader.Find(L"C:\\ohne.mp3", EExplorerTileKind::eAudio, 64, nullptr), S::eNone);
  EXPECT_EQ(loader.Find(L"C:\\kaputt.avi", EExplorerTileKind::eVideo, 64, nullptr), S::eNone);
  // Nothing is asked for a row without a tile, an empty path or no size.
  EXPECT_EQ(loader.Find(L"C:\\x.m3u", EExplorerTileKind::eNone, 64, nullptr), S::eNone);
  EXPECT_EQ(loader.Find(L"", EExplorerTileKind::ePicture, 64, nullptr), S::eNone);
  EXPECT_EQ(loader.Find(L"C:\\a.jpg", EExplorerTileKind::ePicture, 0, nullptr), S::eNone);
  // Both failed loads are counted, and their result is remembered: the repeated requests above
  // answered eNone instead of queuing the files again.
  EXPECT_EQ(loader.GetLoadCount(), 2u);
  // Without a source no tile has a picture and nothing is queued.
  SetExplorerTileSource(nullptr);
  // A new path is used because the answers for the earlier ones are already stored and would not
  // show whether the source was asked.
  EXPECT_EQ(loader.Find(L"C:\\neu.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eNone);
  SetExplorerTileSource(&source);
  EXPECT_EQ(loader.GetLoadCount(), 2u);
}

TEST_F(ExplorerTileLoaderTest, AnotherPlaceDropsTheQueueAndALoadUnderWay) {
  CExplorerTileLoader loader;
  using S = CExplorerTileLoader::EState;
  loader.Find(L"C:\\alt\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr);
  source.WaitAsked(1);
  loader.Find(L"C:\\alt\\b.jpg", EExplorerTileKind::ePicture, 64, nullptr);
  // At this moment a.jpg is held inside the source and b.jpg still waits in the queue, so one call
  // covers both states.
  loader.Clear();
  source.Release();
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(source.asked.size(), 1u) << "a queued tile of the old place was loaded";
  // The load that ran meanwhile is not kept: asked again, it is queued anew.
  EXPECT_EQ(loader.Find(L"C:\\alt\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eLoading);
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(loader.Find(L"C:\\alt\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eReady);
  // Both requests are for a.jpg, before and after Clear; b.jpg never reached the source.
  EXPECT_EQ(source.asked.size(), 2u);
}

TEST_F(ExplorerTileLoaderTest, AFileThatChangedIsLoadedAgainTheOthersAreKept) {
  CExplorerTileLoader loader;
  using S = CExplorerTileLoader::EState;
  source.Release();
  loader.Find(L"C:\\Bilder\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr);
  loader.Find(L"C:\\Bilder\\b.jpg", EExplorerTileKind::ePicture, 64, nullptr);
  loader.Find(L"C:\\Bilder\\Ordner\\", EExplorerTileKind::eFolder, 64, nullptr);
  ASSERT_TRUE(loader.WaitIdle(10000));
  ASSERT_EQ(loader.GetLoadCount(), 3u);
  // The notices name the file in its own letter case, a folder without its
  // separator.
  loader.Forget(L"C:\\BILDER\\A.JPG");
  // The tile was stored under the path with its trailing separator, so Forget has to match both
  // spellings.
  loader.Forget(L"C:\\Bilder\\Ordner");
  EXPECT_EQ(loader.Find(L"C:\\Bilder\\b.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eReady);
  EXPECT_EQ(loader.Find(L"C:\\Bilder\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eLoading);
  EXPECT_EQ(loader.Find(L"C:\\Bilder\\Ordner\\", EExplorerTileKind::eFolder, 64, nullptr), S::eLoading);
  ASSERT_TRUE(loader.WaitIdle(10000));
  // Three first loads and two repeated ones; b.jpg kept its tile and adds nothing.
  EXPECT_EQ(loader.GetLoadCount(), 5u);
  EXPECT_EQ(loader.Find(L"C:\\Bilder\\a.jpg", EExplorerTileKind::ePicture, 64, nullptr), S::eReady);
}

TEST_F(ExplorerTileLoaderTest, FinishedLoadsPostOneNoticeUntilItIsTaken) {
  CWnd window;
  // The window is never shown. It exists to give the loader a handle that posted messages can be
  // addressed to.
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"tiles", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  CExplorerTileLoader loader;
  constexpr UINT kMessage = WM_APP + 77;
  loader.SetNotify(window.GetSafeHwnd(), kMessage);
  // Takes the waiting notices out of the queue while counting them, so the next count starts from
  // zero. The filter leaves other messages alone.
  auto notices = [&] {
    int n = 0;
    MSG m;
    while (::PeekMessageW(&m, window.GetSafeHwnd(), kMessage, kMessage, PM_REMOVE)) ++n;
    return n;
  };
  source.Release();
  for (const wchar_t* path : {L"C:\\a.jpg", L"C:\\b.jpg", L"C:\\c.jpg"})
    loader.Find(path, EExplorerTileKind::ePicture, 64, nullptr);
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(notices(), 1);
  // Tells the loader that the notice has been handled. Until then further finished loads stay
  // silent, which keeps a long run of tiles from flooding the window's queue.
  loader.NoticeTaken();
  loader.Find(L"C:\\d.jpg", EExplorerTileKind::ePicture, 64, nullptr);
  ASSERT_TRUE(loader.WaitIdle(10000));
  EXPECT_EQ(notices(), 1);
  window.DestroyWindow();
}

// The form in the list.
class ExplorerCoverFormTest : public fileslist_test::ListFixture<CExplorerListBox> {
 protected:
  // Set in the constructor so that the value stands before ListFixture::SetUp runs.
  ExplorerCoverFormTest() { listId = CExplorerListBox::kListId; }
  void SetUp() override {
    ListFixture::SetUp();
    previous = SetExplorerTileSource(&source);
    // Without the parent entry the first rows are the folder's own contents, which the painting
    // test relies on when it names the rows in view.
    g_regExplorer_ShowParentDirItem = eShowParentItemNo;
    root = fileslist_test::Folder() + "explorer-cover-form/";
    // Clears what an interrupted run may have left, since a stray file would add a row.
    fs::remove_all(root);
    fs::create_directories(root + "Album");
    for (const char* name : {"Lied.mp3", "Foto.jpg", "Grafik.png", "notiz.txt"}) std::ofstream(root + name) << "x";
    // HeldSource gives the three Gleich tracks one identity and the Anders track none, which makes
    // an album with one shared cover and one track apart.
    for (const char* name : {"01 Gleich.mp3", "02 Gleich.mp3", "03 Gleich.mp3", "04 Anders.mp3"})
      std::ofstream(root + "Album/" + name) << "x";
    folder = fileslist_test::Mapped(root);
    if (folder.back() != L'\\') folder += L'\\';
  }
  void TearDown() override {
    // The order matters: a held load must be let go before the wait can end, and the wait must end
    // before the source is replaced and the list torn down.
    source.Release();
    list->GetTileLoader().WaitIdle(10000);
    SetExplorerTileSource(previous);
    fs::remove_all(root);
    ListFixture::TearDown();
  }
  bool Lists(const std::wstring& name) { return Row(name) != nullptr; }
  // Finds a top-level row by the end of its path, so callers can pass a bare file name. The first
  // match wins, and null means that the list does not show the file.
  COV_OVTLCViewItem* Row(const std::wstring& name) {
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      // The qualified call uses CMVJorvoItem's own version even if a derived item overrides it.
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      if (record == nullptr) continue;
      const std::wstring path(static_cast<const wchar_t*>(record->GetPath().ToString()));
      // The length is compared first because the subtraction is unsigned and would wrap for a path
      // shorter than the name.
      if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) return it;
    }
    return nullptr;
  }
  // Returns -1 when the view has no rectangle for the row, which fails the checks for a tall row.
  int RowHeight(COV_OVTLCViewItem* item) {
    RECT r{};
    return list->GetView()->GetItemRect(item, &r) ? r.bottom - r.top : -1;
  }
  HeldSource source;
  IExplorerTileSource* previous = nullptr;
  std::string root;
  std::wstring folder;
};

TEST_F(ExplorerCoverFormTest, TheCoverFormListsThePicturesInTallRowsAndTheListFormStaysAsItWas) {
  list->SetViewMode(CJorvoBaseListbox::eModeList);
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  EXPECT_TRUE(Lists(L"Lied.mp3"));
  EXPECT_FALSE(Lists(L"Foto.jpg")) << "the list form lists the media files only";
  EXPECT_FALSE(list->IsCoverForm());
  COV_OVTLCViewItem* song = Row(L"Lied.mp3");
  ASSERT_NE(song, nullptr);
  const int listHeight = RowHeight(song);
  EXPECT_EQ(list->GetTileRect(song).right, 0);

  list->SetViewMode(CJorvoBaseListbox::eModeDetailThumbs);
  EXPECT_TRUE(list->IsCoverForm());
  EXPECT_TRUE(Lists(L"Foto.jpg"));
  EXPECT_TRUE(Lists(L"Grafik.png"));
  EXPECT_FALSE(Lists(L"notiz.txt"));
  // Looked up again after the switch: the change of form alters what is listed, so the earlier row
  // pointer is not relied on.
  song = Row(L"Lied.mp3");
  ASSERT_NE(song, nullptr);
  EXPECT_GE(RowHeight(song), kTileSide + 4);
  const RECT tile = list->GetTileRect(song);
  EXPECT_EQ(tile.right - tile.left, kTileSide);
  RECT row{};
  ASSERT_TRUE(list->GetView()->GetItemRect(song, &row));
  EXPECT_GE(tile.top, row.top);
  EXPECT_LE(tile.bottom, row.bottom);

  // Back in the details form: rows as before, no pictures listed, no tiles.
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  EXPECT_FALSE(Lists(L"Foto.jpg"));
  song = Row(L"Lied.mp3");
  ASSERT_NE(song, nullptr);
  EXPECT_LT(RowHeight(song), kTileSide);
  list->SetViewMode(CJorvoBaseListbox::eModeList);
  song = Row(L"Lied.mp3");
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(RowHeight(song), listHeight);
}

TEST_F(ExplorerCoverFormTest, PaintingAsksForTheTilesOfTheRowsInViewAndWaitsForNone) {
  list->SetViewMode(CJorvoBaseListbox::eModeDetailThumbs);
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  parent.ShowWindow(SW_SHOW);
  // RDW_UPDATENOW paints before the call returns, so the requests of that paint have been made
  // when the next line runs.
  auto paint = [&] {
    ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  };
  paint();
  // The source holds the first request: the paint went on without it.
  source.WaitAsked(1);
  paint();
  source.Release();
  ASSERT_TRUE(list->GetTileLoader().WaitIdle(10000));
  // One request per row in view (the list is 200 pixels high: three tall
  // rows), each once although painted twice.
  auto sorted = [](std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(source.asked), sorted({folder + L"Album\\", folder + L"Foto.jpg", folder + L"Grafik.png"}));
  // Scrolled into view, the song's row asks for its cover.
  COV_OVTLCViewItem* song = Row(L"Lied.mp3");
  ASSERT_NE(song, nullptr);
  list->EnsureItemVisible(song);
  paint();
  ASSERT_TRUE(list->GetTileLoader().WaitIdle(10000));
  // The rows that were already loaded add nothing; the song is the single new request.
  ASSERT_EQ(source.asked.size(), 4u);
  EXPECT_EQ(source.asked.back(), folder + L"Lied.mp3");
  // Another folder drops the tiles of this one: back again, they are asked
  // for anew.
  ASSERT_TRUE(list->ChangeDirectory((folder + L"Album\\").c_str(), 0, nullptr));
  paint();
  ASSERT_TRUE(list->GetTileLoader().WaitIdle(10000));
  const std::size_t inAlbum = source.asked.size();
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  paint();
  ASSERT_TRUE(list->GetTileLoader().WaitIdle(10000));
  EXPECT_GT(source.asked.size(), inAlbum) << "the folder's tiles were not asked for again";
}

TEST_F(ExplorerCoverFormTest, AnAlbumsTracksShowItsCoverOnceTheNextOnesKeepTheirRoomEmpty) {
  source.Release();
  parent.MoveWindow(0, 0, 420, 640);
  // High enough for all four album rows at their full height, so that every track is painted and
  // asks for its tile.
  list->MoveWindow(0, 0, 400, 600);
  list->SetViewMode(CJorvoBaseListbox::eModeDetailThumbs);
  ASSERT_TRUE(list->ChangeDirectory((folder + L"Album\\").c_str(), 0, nullptr));
  parent.ShowWindow(SW_SHOW);
  // Row heights depend on identities that are known after loading. One round paints, lets the
  // tiles load and dispatches the loader's notice so the list can react; repeating it lets changed
  // heights settle.
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      ASSERT_TRUE(list->GetTileLoader().WaitIdle(10000));
      MSG m;
      while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    }
  };
  // An ASSERT inside the lambda leaves just the lambda, so the failure has to be passed on here.
  ASSERT_NO_FATAL_FAILURE(settle());
  struct Expected {
    const wchar_t* name;
    bool tall;
  } rows[] = {{L"01 Gleich.mp3", true}, {L"02 Gleich.mp3", false}, {L"03 Gleich.mp3", false},
              {L"04 Anders.mp3", true}};
  // The first Gleich track carries the cover and is tall. The next two have the same identity as
  // the row above and fall back to a low row. The Anders track has no identity, shares nothing and
  // is tall again.
  for (const Expected& r : rows) {
    COV_OVTLCViewItem* item = Row(r.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(RowHeight(item) >= kTileSide + 4, r.tall) << RowHeight(item);
    EXPECT_EQ(list->SharesTileAbove(item), !r.tall);
  }
}

}  // namespace
