// The similarity information column's icons: nine from the skin's image
// list 16 (the default skin's strip and strips made here), none at all for
// a list of another size, and one set carried by every list box.
#include "appgui/KavrelInfoColumnButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"

namespace {

COLORREF IconColour(int i) { return RGB(25 * i + 5, 90, 160); }

// `count` images of 14 x 13, each of one colour.
std::unique_ptr<CImageList> MakeList(int count) {
  auto images = std::make_unique<CImageList>();
  EXPECT_TRUE(images->Create(14, 13, ILC_COLORDDB | ILC_MASK, 0, count));
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP strip = ::CreateCompatibleBitmap(screen, count * 14, 13);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, strip);
  for (int i = 0; i < count; ++i) {
    RECT r{i * 14, 0, (i + 1) * 14, 13};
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

// The colours icon `index` leaves on a black 32 x 32 surface at 4,4.
std::set<COLORREF> Drawn(const CKavrelInfoColumnButton& button, int index, bool* drawn = nullptr) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 32);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  const bool ok = button.DrawIcon(dc, index, 4, 4);
  if (drawn != nullptr) *drawn = ok;
  std::set<COLORREF> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) colours.insert(::GetPixel(dc, x, y));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return colours;
}

TEST(KavrelInfoColumnButton, OnlyAListOfExactlyNineImagesGivesIcons) {
  for (int count : {8, 9, 10, 1}) {
    auto images = MakeList(count);
    CKavrelInfoColumnButton button(images.get());
    const bool nine = count == 9;
    EXPECT_EQ(button.HasIcons(), nine) << count;
    for (int i = 0; i < CKavrelInfoColumnButton::kIconCount; ++i)
      EXPECT_EQ(button.GetIcon(i) != nullptr, nine) << count << " " << i;
    const RECT& r = button.GetIconRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, nine ? 14 : 0) << count;
    EXPECT_EQ(r.bottom, nine ? 13 : 0) << count;
    EXPECT_EQ(button.GetState(), 0);
    bool drawn = true;
    const std::set<COLORREF> colours = Drawn(button, 4, &drawn);
    EXPECT_EQ(drawn, nine);
    EXPECT_EQ(colours.count(IconColour(4)) != 0, nine) << count;
  }
  CKavrelInfoColumnButton none(nullptr);
  EXPECT_FALSE(none.HasIcons());
  EXPECT_EQ(none.GetIcon(-1), nullptr);
  EXPECT_EQ(none.GetIcon(9), nullptr);
}

TEST(KavrelInfoColumnButton, EachIconIsItsOwnImage) {
  auto images = MakeList(9);
  CKavrelInfoColumnButton button(images.get());
  for (int i = 0; i < 9; ++i) {
    const std::set<COLORREF> colours = Drawn(button, i);
    EXPECT_EQ(colours, (std::set<COLORREF>{RGB(0, 0, 0), IconColour(i)})) << i;
  }
}

TEST(KavrelInfoColumnButton, TheSkinsListAndEveryListBoxCarriesOne) {
  CSkinImageListMgr* manager = CSkinImageListMgr::GetInstance();
  const OvOSAL::OvString before = manager->GetSkinFolder();
  // A skin whose list 16 has ten images: no icons, and nobody is told.
  const std::string skin = appguitest::MakeFolder("kavrelinfo10");
  appguitest::WriteBmp(skin + "info.bmp", 10 * 16, 15, [](int x, int) { return IconColour(x / 16 % 9); });
  appguitest::WriteText(skin + "Surface.ini",
                        "[IMAGELIST]\r\nKavrelInformation_Name=info.bmp\r\nKavrelInformation_Number=10\r\n");
  int reports = 0;
  // (The rating column of a list box may tell of its own list.)
  CSkinImageListMgr::SetErrorReporter([&](const wchar_t* text) {
    if (std::wstring(text).find(L"KavrelInformation") != std::wstring::npos) ++reports;
  });
  manager->SetSkinFolder(appguitest::Mapped(skin).c_str());
  {
    CKavrelInfoColumnButton ten;
    EXPECT_FALSE(ten.HasIcons());
  }
  // A skin without the list: none either, quietly.
  const std::string bare = appguitest::MakeFolder("kavrelinfo0");
  appguitest::WriteText(bare + "Surface.ini", "[IMAGELIST]\r\n");
  manager->SetSkinFolder(appguitest::Mapped(bare).c_str());
  {
    CKavrelInfoColumnButton missing;
    EXPECT_FALSE(missing.HasIcons());
    CJorvoBaseListbox list;
    ASSERT_NE(list.GetInfoColumnButton(), nullptr);
    EXPECT_FALSE(list.GetInfoColumnButton()->HasIcons());
  }
  EXPECT_EQ(reports, 0);
  // The default skin's strip: nine icons of 16 x 15; a list box made with
  // it carries them.
  manager->SetSkinFolder(GetSkinSubPath(nullptr));
  {
    CJorvoBaseListbox list;
    CKavrelInfoColumnButton* button = list.GetInfoColumnButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->HasIcons()) << static_cast<const wchar_t*>(GetSkinSubPath(nullptr));
    EXPECT_EQ(button->GetIconRect().right, 16);
    EXPECT_EQ(button->GetIconRect().bottom, 15);
    // Icons are drawn: more than the black surface, the mask colour left out.
    for (int i = 0; i < 9; ++i) {
      const std::set<COLORREF> colours = Drawn(*button, i);
      EXPECT_GT(colours.size(), 1u) << i;
      EXPECT_EQ(colours.count(RGB(255, 0, 255)), 0u) << i;
    }
  }
  CSkinImageListMgr::SetErrorReporter(nullptr);
  manager->SetSkinFolder(before);
}

}  // namespace
