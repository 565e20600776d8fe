// The picture button: the button's bitmap centred on the common
// background, and the sunken look while it is held.
#include "appgui/PictureButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/ModuleState.h"
#include "platform/win32/resources/Resources.h"

namespace {

// Appends the low bytes first, the order a bitmap header needs: Put(v, 40, 4) adds 40, 0, 0, 0.
void Put(std::vector<BYTE>& v, unsigned x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}

// A bitmap resource (header and bits) of one colour.
std::vector<BYTE> SolidBitmap(int width, int height, COLORREF colour) {
  std::vector<BYTE> v;
  // The header's fields in order: its own size of 40, width, height, one plane and 24 bits per
  // pixel. No file header precedes them, as a bitmap resource has none.
  Put(v, 40, 4), Put(v, static_cast<unsigned>(width), 4), Put(v, static_cast<unsigned>(height), 4), Put(v, 1, 2),
      Put(v, 24, 2);
  // Six zero fields of four bytes fill the 16 bytes written so far up to 40; among them is the
  // compression, where zero means plain RGB.
  for (int i = 0; i < 6; ++i) Put(v, 0, 4);
  // Rows are padded to a multiple of four bytes: 10 pixels take 30 bytes and a stride of 32, while
  // 40 pixels take 120 and need no padding.
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y) {
    // Pixels of 24 bits are stored blue, green, red.
    for (int x = 0; x < width; ++x) v.push_back(GetBValue(colour)), v.push_back(GetGValue(colour)),
        v.push_back(GetRValue(colour));
    for (int pad = width * 3; pad < stride; ++pad) v.push_back(0);
  }
  return v;
}

class PictureButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HMODULE module = AfxGetResourceHandle();
    sonvera::win32::RegisterResource(module, RT_BITMAP, CDDBButton::kBackgroundBitmap, 0,
                                     SolidBitmap(40, 20, RGB(200, 0, 0)));
    sonvera::win32::RegisterResource(module, RT_BITMAP, 286, 0, SolidBitmap(10, 8, RGB(0, 0, 200)));
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"video", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr));
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 40, 20), &parent, 1001));
    HDC screen = ::GetDC(nullptr);
    dc = ::CreateCompatibleDC(screen);
    bitmap = ::CreateCompatibleBitmap(screen, 40, 20);
    ::ReleaseDC(nullptr, screen);
    old = ::SelectObject(dc, bitmap);
  }
  // The old bitmap goes back into the DC first, since a bitmap cannot be deleted while it is
  // selected.
  void TearDown() override {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    button.DestroyWindow();
    parent.DestroyWindow();
  }
  // Calls DrawItem directly on the fixture's memory DC, so the pixels can be read without a window
  // being painted. The state takes ODS_ flags, 0 for a button at rest.
  void Draw(UINT state) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 40, 20};
    button.DrawItem(&item);
  }
  CWnd parent;
  CDDBButton button;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(PictureButtonTest, TheButtonBitmapSitsCentredOnTheBackground) {
  ASSERT_TRUE(button.LoadBitmaps(286));
  // The size is that of the 40 pixel wide background, not of the 10 pixel wide picture.
  EXPECT_EQ(button.GetPictureSize().cx, 40);
  Draw(0);
  EXPECT_EQ(::GetPixel(dc, 2, 2), RGB(200, 0, 0));
  // Centred means (40 - 10) / 2 = 15 and (20 - 8) / 2 = 6. The right and bottom edges are
  // exclusive, so (24, 13) is the last picture pixel and column 25 is background again.
  EXPECT_EQ(::GetPixel(dc, 15, 6), RGB(0, 0, 200)) << "from (15, 6) to (25, 14)";
  EXPECT_EQ(::GetPixel(dc, 24, 13), RGB(0, 0, 200));
  EXPECT_EQ(::GetPixel(dc, 14, 6), RGB(200, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 25, 10), RGB(200, 0, 0));
}

TEST_F(PictureButtonTest, AHeldButtonLooksSunken) {
  ASSERT_TRUE(button.LoadBitmaps(286));
  Draw(ODS_SELECTED);
  EXPECT_EQ(::GetPixel(dc, 0, 5), RGB(128, 128, 128)) << "the left edge";
  EXPECT_EQ(::GetPixel(dc, 20, 0), RGB(128, 128, 128)) << "the top edge";
  EXPECT_EQ(::GetPixel(dc, 16, 7), RGB(0, 0, 200)) << "the picture moved by one pixel";
  // This pixel proves the move: (16, 7) is blue with or without it, but (15, 6) belongs to the
  // picture only while the button is at rest.
  EXPECT_EQ(::GetPixel(dc, 15, 6), RGB(200, 0, 0));
}

TEST_F(PictureButtonTest, AMissingBitmapLoadsNothingAndDrawsNothing) {
  // The fixture registers no bitmap 299. The DC is then painted white, so that a background drawn
  // regardless would show.
  EXPECT_FALSE(button.LoadBitmaps(299));
  ::PatBlt(dc, 0, 0, 40, 20, WHITENESS);
  Draw(0);
  EXPECT_EQ(::GetPixel(dc, 20, 10), RGB(255, 255, 255));
}

}  // namespace
