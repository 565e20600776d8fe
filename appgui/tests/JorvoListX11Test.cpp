// A player list in the details view on a real X server: alternating rows
// and the rating stars from a test skin's image list, checked by pixel and
// saved as a picture (the test command starts Xvfb around this program).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RatingColumnControl.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kStar = 12;
constexpr COLORREF kBack = RGB(30, 30, 60);
constexpr COLORREF kAlternate = RGB(60, 90, 30);

COLORREF StarColour(int i) { return RGB(20 * i + 10, 140, 220); }

TEST(JorvoListX11, DetailRowsAlternateAndShowTheirStars) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  const std::string skin = appguitest::MakeFolder("listskin");
  appguitest::WriteBmp(skin + "stars.bmp", 9 * kStar, kStar, [](int x, int) { return StarColour(x / kStar); });
  appguitest::WriteText(skin + "Surface.ini",
                        "[IMAGELIST]\r\nRatingButton_Name=stars.bmp\r\nRatingButton_Number=9\r\n"
                        "RatingButton_TransCol=255,0,255\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(skin).c_str());
  CSkinImageListMgr::GetInstance()->SetSkinFolder(appguitest::Mapped(skin).c_str());

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"list", WS_POPUP | WS_VISIBLE, 40, 40, 420, 200, nullptr,
                             nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&frame, 2951, 0, 0, 420, 200), 0);
  ILBColumnController* controller = nullptr;
  ASSERT_TRUE(list->GetColumnController(eColRating, &controller));
  EXPECT_TRUE(dynamic_cast<CRatingColumnControl*>(controller)->IsActive());
  controller->Release();

  CJorvoOVTLCView* view = list->GetJorvoView();
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  view->SetColumns(L"0,1,35", L"1,200,100", L"\"\",\"Name\",\"Wertung\"");
  list->SetBackColor(kBack);
  view->SetColor(OVTLCV_COL_ALTBKG, kAlternate | 0xFF000000u);
  auto* ctrl = view->GetControl();
  ctrl->SetStyle2(ctrl->GetStyle2() | 0x100);
  std::vector<CMVFileItem*> items;
  for (int stars = 0; stars <= 5; ++stars) {
    auto* record = new CFileInfo();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText((L"C:\\Musik\\Lied " + std::to_wstring(stars) + L".mp3").c_str());
    if (stars > 0) record->GetRating().SetStars(stars);
    auto* item = new CMVFileItem(record);
    ASSERT_TRUE(list->AddItem(item));
    items.push_back(item);
  }
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  ::ShowWindow(control, SW_SHOW);
  ::InvalidateRect(control, nullptr, TRUE);
  skintest::PumpFor(300);

  RECT column{0, 0, 0, 0};
  for (int x = 0; x < 420 && column.right == 0; ++x) {
    int kind = -1;
    RECT r{};
    if (list->HitTestColumn(x, &kind, &r) && kind == eColRating) column = r;
  }
  ASSERT_GT(column.right, column.left);
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    RECT row{};
    ASSERT_TRUE(list->GetItemRectInView(items[i], &row));
    const int y = (row.top + row.bottom) / 2;
    // Past the name's text, the row shows its background.
    const COLORREF background = sonvera::gdi::testing::ClientPixel(control, column.left - 10, y) & 0xFFFFFF;
    EXPECT_EQ(background, i % 2 == 1 ? kAlternate : kBack);
    // Star 1: filled (icon 4) from one star up, else the empty star (icon 0);
    // star 5: filled only at five stars, else the rated (3) or empty star.
    const int stars = static_cast<int>(i);
    const COLORREF first = sonvera::gdi::testing::ClientPixel(control, column.left + kStar / 2, y) & 0xFFFFFF;
    EXPECT_EQ(first, StarColour(stars >= 1 ? 4 : 0));
    const COLORREF last = sonvera::gdi::testing::ClientPixel(control, column.left + 4 * kStar + kStar / 2, y) & 0xFFFFFF;
    EXPECT_EQ(last, StarColour(stars == 5 ? 8 : (stars > 0 ? 3 : 0)));
  }
  const std::string path = sonvera::testing::ScreenshotPath("listbox-rating.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);

  list->Release();
  frame.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
}

}  // namespace
