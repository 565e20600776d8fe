// The options sheet on a real X server (the test command starts Xvfb),
// saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppSettings.h"
#include "app/OptionsSheet.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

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

TEST(OptionsX11, TheOptionsSheetOnX11) {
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

  CAppSettings settings;
  COptionsTarget target;
  target.settings = &settings;
  for (std::wstring* folder : {&target.libraryFolder, &target.musicFolder, &target.photosFolder,
                               &target.videosFolder, &target.tempFolder})
    *folder = WinPath("options") + L"\\";
  std::filesystem::create_directories(HostPath("options"));

  struct Shot {
    int tab;
    const char* name;
    bool saved = false;
  } shots[] = {{0, "options-general.png"}, {3, "options-paths.png"}, {4, "options-audio.png"}};
  std::vector<std::function<void(HWND)>> steps;
  for (Shot& shot : shots) {
    steps.push_back([&shot](HWND sheet) { ::SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(shot.tab), 0); });
    steps.push_back([](HWND sheet) {
      ::RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    });
    steps.push_back([&shot](HWND sheet) {
      shot.saved = sonvera::gdi::testing::SaveWindowPng(sheet, sonvera::testing::ScreenshotPath(shot.name));
    });
  }
  steps.push_back([](HWND sheet) {
    ::SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  main.Script(std::move(steps));
  EXPECT_EQ(RunOptionsSheet(target, 0), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  for (const Shot& shot : shots) {
    EXPECT_TRUE(shot.saved) << shot.name;
    ExpectPicture(sonvera::testing::ScreenshotPath(shot.name), 400, 300);
  }
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
