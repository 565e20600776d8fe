// The options sheet on a real X server (the test command starts Xvfb),
// saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppSettings.h"
#include "app/OptionsSheet.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using appx11::ExpectPicture;
using appx11::g_useDisplay;

namespace {

// Runs the options sheet as a real modal dialog and drives it from a queue of steps instead of
// user input. For each of the chosen tabs three steps are queued: select the page, repaint it,
// save it as a picture. A last step cancels the sheet. The queue goes to the main window before
// RunOptionsSheet starts, and the saved flags and pictures are checked once that call has
// returned.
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

  // The tab is the zero-based page index that PSM_SETCURSEL takes. The initialisers leave out
  // saved, so it starts false and turns true only if its step runs and succeeds.
  struct Shot {
    int tab;
    const char* name;
    bool saved = false;
  } shots[] = {{0, "options-general.png"}, {3, "options-paths.png"}, {4, "options-audio.png"},
               {6, "options-disc-lookup.png"}, {8, "options-webradio.png"}};
  std::vector<std::function<void(HWND)>> steps;
  for (Shot& shot : shots) {
    steps.push_back([&shot](HWND sheet) { ::SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(shot.tab), 0); });
    // RDW_UPDATENOW paints before the call returns, so the next step saves the newly selected
    // page.
    steps.push_back([](HWND sheet) {
      ::RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    });
    steps.push_back([&shot](HWND sheet) {
      shot.saved = sonvera::gdi::testing::SaveWindowPng(sheet, sonvera::testing::ScreenshotPath(shot.name));
    });
  }
  // This must stay the last step: it ends the sheet and yields the IDCANCEL expected below.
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
