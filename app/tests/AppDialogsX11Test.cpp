// The about box and the tip of the day on a real X server (the test command
// starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AboutDlg.h"
#include "app/TipOfTheDay.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// A real PNG of some size: its signature and its header's width and height.
void ExpectPicture(const std::string& png, int minWidth, int minHeight) {
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_EQ(in.gcount(), 24) << png;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG") << png;
  const int width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
  const int height = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
  EXPECT_GE(width, minWidth) << png;
  EXPECT_GE(height, minHeight) << png;
  EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
}

std::vector<std::function<void(HWND)>> SaveThen(const std::string& png, bool& saved, int endId) {
  return {[](HWND dialog) {
            ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
          },
          [&saved, png, endId](HWND dialog) {
            saved = sonvera::gdi::testing::SaveWindowPng(dialog, png);
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(endId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, endId)));
          }};
}

TEST(AppDialogsX11, TheAboutBoxAndTheTipOfTheDayOnX11) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;

  const std::string about = sonvera::testing::ScreenshotPath("about-box.png");
  bool savedAbout = false;
  main.Script(SaveThen(about, savedAbout, IDOK));
  EXPECT_EQ(ShowAboutBox(&main), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(savedAbout);
  ExpectPicture(about, 400, 300);

  const std::string tip = sonvera::testing::ScreenshotPath("tip-of-the-day.png");
  bool savedTip = false;
  main.Script(SaveThen(tip, savedTip, IDCANCEL));
  ShowTipOfTheDayFromMenu(&main);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(savedTip);
  ExpectPicture(tip, 350, 180);

  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
