// The cover tip in a real list on an X server (the test command starts
// Xvfb): the pointer resting on a title's album column (xdotool) brings the
// tip with the cover embedded in the title's MP3; a title without cover, or
// the name column, shows none; leaving the list takes the tip away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/ListCoverTip.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/FileCoverTip.h"
#include "mainwindow/SpeedCoverView.h"
#include "mainwindow/tests/CoverFileTestUtil.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/user/Headless.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;
using sonvera::testing::ScreenPixel;

constexpr COLORREF kCover = RGB(30, 160, 220);
constexpr long kCoverOnScreen = 0x1EA0DC;

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

bool MoveMouse(POINT at) {
  return RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}).exitCode == 0;
}

bool TipVisible() {
  CSpeedCoverView* view = CSpeedCoverView::PeekInstance();
  return view != nullptr && view->IsTipVisible();
}

TEST(CoverTipListX11, TheTitleUnderThePointerShowsItsEmbeddedCover) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("covertip-list-x11");
  g_regcommon_SpeedCoverTip = TRUE;
  g_regOVJorvoDialog_AllowAnimation = FALSE;

  const std::string dir = appguitest::MakeFolder("covertip-list");
  std::string error;
  const std::string with = covertiptest::MakeMp3(dir, "with", true, kCover, 64, 64, error);
  ASSERT_FALSE(with.empty()) << error;
  const std::string without = covertiptest::MakeMp3(dir, "without", false, 0, 0, 0, error);
  ASSERT_FALSE(without.empty()) << error;
  COvID3v2Core core{covertiptest::ServerPath().c_str()};
  ASSERT_TRUE(core.IsAvailable());
  CFileCoverTip tip(&core);
  SetListCoverTip(&tip);
  SetSpeedCoverSource(&tip);

  // the list's rating column wants the skin's star pictures
  const std::string skin = appguitest::MakeFolder("covertip-skin");
  appguitest::WriteBmp(skin + "stars.bmp", 9 * 12, 12, [](int, int) { return RGB(90, 90, 90); });
  appguitest::WriteText(skin + "Surface.ini",
                        "[IMAGELIST]\r\nRatingButton_Name=stars.bmp\r\nRatingButton_Number=9\r\n"
                        "RatingButton_TransCol=255,0,255\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(skin).c_str());
  CSkinImageListMgr::GetInstance()->SetSkinFolder(appguitest::Mapped(skin).c_str());

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"covertip-list", WS_POPUP | WS_VISIBLE, 40, 40, 520, 300,
                             nullptr, nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&frame, 2951, 0, 0, 520, 200), 0);
  CJorvoOVTLCView* view = list->GetJorvoView();
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  view->SetColumns(L"0,1,3", L"1,200,200", L"\"\",\"Name\",\"Album\"");
  CMVFileItem* items[2] = {};
  const std::string files[2] = {with, without};
  for (int i = 0; i < 2; ++i) {
    auto* record = new CFileInfo();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText(appguitest::Mapped(files[i]).c_str());
    items[i] = new CMVFileItem(record);
    ASSERT_TRUE(list->AddItem(items[i]));
  }
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  ::ShowWindow(control, SW_SHOW);
  ::InvalidateRect(control, nullptr, TRUE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(control) && ScreenPixel(100, 100) != -1; }));

  RECT album{0, 0, 0, 0}, name{0, 0, 0, 0};
  for (int x = 0; x < 520; ++x) {
    int kind = -1;
    RECT r{};
    if (!list->HitTestColumn(x, &kind, &r)) continue;
    if (kind == eColAlbum && album.right == 0) album = r;
    if (kind == eColName && name.right == 0) name = r;
  }
  ASSERT_GT(album.right, album.left);
  ASSERT_GT(name.right, name.left);
  auto pointOf = [&](int row, const RECT& column) {
    RECT rect{};
    EXPECT_TRUE(list->GetItemRectInView(items[row], &rect));
    POINT at{(column.left + column.right) / 2, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(control, &at);
    return at;
  };
  // The tip shows 16 pixels right of the pointer; its middle is the cover's.
  auto coverShownFor = [&](POINT at) { return TipVisible() && ScreenPixel(at.x + 16 + 32, at.y + 32) == kCoverOnScreen; };
  // The list has nothing pending any more and no tip shows.
  auto settledWithoutTip = [&] {
    CSpeedCoverView* tipView = CSpeedCoverView::PeekInstance();
    return !list->IsCoverTipTimerRunning() && (tipView == nullptr || tipView->GetState() == 0) && !TipVisible();
  };

  const POINT onCover = pointOf(0, album);
  const long before = ScreenPixel(onCover.x + 48, onCover.y + 32);
  ASSERT_NE(before, kCoverOnScreen);
  ASSERT_TRUE(MoveMouse(onCover));
  EXPECT_TRUE(PumpUntil([&] { return coverShownFor(onCover); }))
      << std::hex << ScreenPixel(onCover.x + 48, onCover.y + 32);
  EXPECT_EQ(RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("cover-tip-list-x11.png")}).exitCode,
            0);

  // The name column of the same title is not its cover: the tip goes and
  // none comes (each check starts from a shown tip, so the move must have
  // been seen).
  ASSERT_TRUE(MoveMouse(pointOf(0, name)));
  EXPECT_TRUE(PumpUntil(settledWithoutTip));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(onCover.x + 48, onCover.y + 32) != kCoverOnScreen; }));

  // the title without cover
  ASSERT_TRUE(MoveMouse(onCover));
  EXPECT_TRUE(PumpUntil([&] { return coverShownFor(onCover); }));
  ASSERT_TRUE(MoveMouse(pointOf(1, album)));
  EXPECT_TRUE(PumpUntil(settledWithoutTip));

  // back on the cover, then out of the list onto the rest of its window
  ASSERT_TRUE(MoveMouse(onCover));
  EXPECT_TRUE(PumpUntil([&] { return coverShownFor(onCover); }));
  ASSERT_TRUE(MoveMouse(POINT{300, 310}));
  EXPECT_TRUE(PumpUntil([&] { return !TipVisible(); }));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(onCover.x + 48, onCover.y + 32) != kCoverOnScreen; }));

  list->Release();
  frame.DestroyWindow();
  SetListCoverTip(nullptr);
  SetSpeedCoverSource(nullptr);
  SetCurrentSkinFolder(nullptr);
  mwtest::Pump();
}

}  // namespace
