// The favourite-song column: which mark a row shows (the loaded record's
// bit first, else the item's own), the "X" and "O" texts without skin
// images, compared pixel for pixel with the same texts drawn directly, and
// the click that toggles a known favourite state through the library.
#include "views/lists/FavouriteSongColumnCtrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "platform/win32/gdi/GdiText.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using fileslist_test::Record;

// The origin is 0,0, so right and bottom double as the bitmap's width and height and as the row
// length of the pixel vector.
constexpr RECT kCell{0, 0, 40, 20};

// The cell's pixels after `draw` on white.
std::vector<COLORREF> Render(const std::function<void(HDC)>& draw) {
  // The bitmap must be made from the screen DC: a new memory DC holds a monochrome bitmap, and one
  // compatible with it would lose the colours that the tests compare.
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kCell.right, kCell.bottom);
  ::ReleaseDC(nullptr, screen);
  // The former bitmap is kept so it can be selected again at the end, because a bitmap should not
  // be deleted while a DC still holds it.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(dc, &kCell, white);
  ::DeleteObject(white);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkMode(dc, TRANSPARENT);
  draw(dc);
  std::vector<COLORREF> pixels;
  // Row by row from the top, so pixel (x, y) lands at y * 40 + x and the vector has 800 entries.
  for (int y = 0; y < kCell.bottom; ++y)
    for (int x = 0; x < kCell.right; ++x) pixels.push_back(::GetPixel(dc, x, y));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return pixels;
}

std::vector<COLORREF> Text(const wchar_t* text) {
  return Render([&](HDC dc) {
    RECT r = kCell;
    // The count of 1 draws just the first character. Without DT_VCENTER the text sits at the top
    // of the cell; a cell matches pixel for pixel only if it is drawn the same way.
    DrawTextW(dc, text, 1, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  });
}

class FavouriteColumnTest : public ::testing::Test {
 protected:
  // The control is a plain member that ends with the fixture, so this reference is held for the
  // whole test and not given back in TearDown.
  void SetUp() override { ctrl.AddRef(); }
  // A file-view item with its own favourite bit, and a record when asked.
  CFVFileItem* Item(bool ownBit, int recordFlags = -1) {
    auto* item = new CFVFileItem();
    item->SetFlags(0, 0, ownBit ? CFVFileItem::eFavourite : 0);
    // -1 means no record at all, while 0 attaches a record whose favourite state is not known.
    if (recordFlags >= 0) {
      CFileInfo* record = Record(L"C:\\Musik\\Lied.mp3");
      record->SetLibraryFlags(static_cast<BYTE>(recordFlags));
      item->SetFileInfo(record);
      // Gives up the reference of this function only; the item goes on using the record.
      record->Release();
    }
    // TearDown releases what is listed here, so a test must not release an item from Item()
    // itself.
    made.push_back(item);
    return item;
  }
  void TearDown() override {
    for (CMVJorvoItem* item : made) item->Release();
  }
  std::vector<COLORREF> Drawn(CMVJorvoItem* item) {
    return Render([&](HDC dc) { EXPECT_TRUE(ctrl.DrawCell(dc, kCell, item, nullptr)); });
  }

  // Declared first, so it is built before the control and destroyed after it.
  fileslist_test::FakeServices services;
  CFavouriteSongColumnCtrl ctrl;
  std::vector<CMVJorvoItem*> made;
};

TEST_F(FavouriteColumnTest, ALoadedRecordDecidesOverTheItemsOwnBit) {
  struct Case {
    const char* name;
    bool ownBit;
    int recordFlags;
    bool favourite;
  } cases[] = {
      {"no record, own bit set", true, -1, true},
      {"no record, own bit clear", false, -1, false},
      {"record favourite, own bit clear", false, CFileInfo::eLibFavourite | CFileInfo::eLibFavouriteValid, true},
      {"record not favourite, own bit set", true, CFileInfo::eLibFavouriteValid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record counts once its eLibFavouriteValid bit is set, even when it says "not favourite"
    // against the item's own bit.
    EXPECT_EQ(CFavouriteSongColumnCtrl::IsFavourite(*Item(c.ownBit, c.recordFlags)), c.favourite);
  }
}

TEST_F(FavouriteColumnTest, WithoutImagesAFavouriteShowsXAndAnotherRowO) {
  ASSERT_FALSE(ctrl.HasImages());
  const std::vector<COLORREF> x = Text(L"X"), o = Text(L"O"), blank = Render([](HDC) {});
  ASSERT_NE(x, blank);  // the texts leave marks at all
  // If both texts looked alike, the comparisons below would pass whichever mark was drawn.
  ASSERT_NE(x, o);
  EXPECT_EQ(Drawn(Item(true)), x);
  EXPECT_EQ(Drawn(Item(false)), o);
  EXPECT_EQ(Drawn(Item(true, CFileInfo::eLibFavouriteValid)), o);
}

// A 24-bit bitmap of 8 x 4 pixels: red on the left half, blue on the right.
void WriteTwoColourBmp(const std::string& path) {
  const int w = 8, h = 4, row = 24;  // 8 * 3 bytes, already a multiple of 4
  std::string bytes = "BM";
  // Writes the lowest byte first, as the BMP format requires, whatever the byte order of the
  // machine.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  // The whole file: 54 bytes of headers (14 + 40) plus 24 * 4 bytes of pixels, 150 in all.
  put32(54 + row * h);
  put32(0);
  put32(54);
  put32(40);
  put32(w);
  // A positive height stores the bottom row first, which makes no difference here as the four rows
  // are equal.
  put32(h);
  put16(1);
  put16(24);
  put32(0);
  put32(row * h);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool red = x < 4;  // B, G, R
      bytes += static_cast<char>(red ? 0 : 255);
      bytes += static_cast<char>(0);
      bytes += static_cast<char>(red ? 255 : 0);
    }
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // skin loader reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(FavouriteColumnTest, TheSkinImagesAreDrawnCentredAtTheTopOfTheCell) {
  const std::string folder = fileslist_test::Folder() + "skin/";
  std::filesystem::create_directories(folder);
  WriteTwoColourBmp(folder + "marks.bmp");
  // The first rectangle covers the red half of the bitmap and the second the blue half, so the
  // colour tells which image was drawn.
  std::ofstream(folder + "List.ini") << "[Images]\nMarks=marks.bmp\n[FavouriteColumn]\n"
                                        "MappedImgRect0=0,0,4,4\nMappedImgName0=FavouriteSong\n"
                                        "MappedImgRect1=4,0,8,4\nMappedImgName1=NoFavouriteSong\n";
  COvImageMap images;
  ASSERT_TRUE(images.LoadFromSkinFile(fileslist_test::Mapped(folder).c_str(), L"List.ini", L"Marks", L"FavouriteColumn"));
  ctrl.LoadImages(images);
  ASSERT_TRUE(ctrl.HasImages());
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    bool favourite;
    COLORREF colour;
  } cases[] = {{true, RGB(255, 0, 0)}, {false, RGB(0, 0, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.favourite);
    const std::vector<COLORREF> pixels = Drawn(Item(c.favourite));
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kCell.right + x)]; };
    // (40 - 4) / 2 = 18: columns 18 to 21 of rows 0 to 3.
    EXPECT_EQ(at(18, 0), c.colour);
    // The opposite corner of the image. With the three white neighbours below, a shift by a single
    // pixel makes the test fail.
    EXPECT_EQ(at(21, 3), c.colour);
    EXPECT_EQ(at(17, 0), white);
    EXPECT_EQ(at(22, 0), white);
    EXPECT_EQ(at(18, 4), white);
  }
}

TEST_F(FavouriteColumnTest, OtherRowsAreLeftToTheList) {
  CFileInfo* record = Record(L"C:\\Musik\\Lied.mp3");
  // Not a CFVFileItem, so the column neither draws the row nor stores anything on a click. It is
  // not in the fixture's list and is released by hand.
  auto* plain = new CMVFileItem(record);
  record->Release();
  HDC dc = ::CreateCompatibleDC(nullptr);
  EXPECT_FALSE(ctrl.DrawCell(dc, kCell, plain, nullptr));
  ::DeleteDC(dc);
  EXPECT_FALSE(ctrl.OnCellClick(POINT{1, 1}, plain, kCell, nullptr));
  EXPECT_TRUE(services.stores.empty());
  plain->Release();
}

TEST_F(FavouriteColumnTest, AClickTogglesAKnownStateThroughTheLibraryOnly) {
  // A record without the valid bit: the state is unknown, so there is nothing to toggle and the
  // library is not called.
  CFVFileItem* unknown = Item(false, 0);
  EXPECT_FALSE(ctrl.OnCellClick(POINT{1, 1}, unknown, kCell, nullptr));
  EXPECT_TRUE(services.stores.empty());

  CFVFileItem* known = Item(false, CFileInfo::eLibFavouriteValid);
  EXPECT_FALSE(ctrl.OnCellClick(POINT{1, 1}, known, kCell, nullptr));  // the click goes on to the list
  ASSERT_EQ(services.stores.size(), 1u);
  EXPECT_EQ(services.stores[0], (fileslist_test::FakeServices::Store{L"favourite", L"C:\\Musik\\Lied.mp3", true}));
  EXPECT_TRUE(CFavouriteSongColumnCtrl::IsFavourite(*known));
  // After a successful store the item's own bit follows the record.
  EXPECT_TRUE(known->GetFlags3() & CFVFileItem::eFavourite);
  ctrl.OnCellClick(POINT{1, 1}, known, kCell, nullptr);
  EXPECT_FALSE(CFavouriteSongColumnCtrl::IsFavourite(*known));

  // A store that fails changes nothing.
  services.storeResult = false;
  // The state is "not favourite" at this point, so a change wrongly kept after the failed store
  // would show up as true in either check.
  ctrl.OnCellClick(POINT{1, 1}, known, kCell, nullptr);
  EXPECT_FALSE(CFavouriteSongColumnCtrl::IsFavourite(*known));
  EXPECT_FALSE(known->GetFlags3() & CFVFileItem::eFavourite);
}

}  // namespace
