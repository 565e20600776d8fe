// A progress dialog and the first-start wizard's two pages on a real X
// server (the test command starts Xvfb), saved as pictures for a person to
// look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/FirstStart.h"
#include "appgui/ProgressDlg.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using appx11::ExpectPicture;
using appx11::g_useDisplay;

namespace {

void Settle(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(10);
  }
}

class FirstStartX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(FirstStartX11, AProgressDialogWithTwoTextsAndTwoBars) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_2BAR_2TXT);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_2BAR_2TXT, &main));
  dialog.SetWindowText(L"Dateien kopieren");
  dialog.ShowWindow(SW_SHOW);
  dialog.SetText1(L"Kopiere Titel 3 von 8");
  dialog.SetText2(L"Z:\\Musik\\Sammlung\\03 - Abendlied.mp3");
  dialog.SetProgress(70);
  dialog.SetTotalProgress(35);
  Settle(dialog.GetSafeHwnd());
  EXPECT_EQ(dialog.GetPeakMeterCtrl(IDC_SINGLE_PROGRESS)->GetLevel(0), 70.0f);
  const std::string png = sonvera::testing::ScreenshotPath("progress-dialog.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
  ExpectPicture(png, 300, 120);
  dialog.Destroy();
}

TEST_F(FirstStartX11, TheFirstStartWizardsImportAndReadyPages) {
  const std::string import = sonvera::testing::ScreenshotPath("first-start-wizard-import.png");
  const std::string ready = sonvera::testing::ScreenshotPath("first-start-wizard-ready.png");
  bool savedImport = false, savedReady = false;
  main.Script({[&](HWND w) { Settle(w); },
               [&](HWND w) {
                 savedImport = sonvera::gdi::testing::SaveWindowPng(w, import);
                 ClickItem(w, IDC_FS_BTN_FOR);
               },
               [&](HWND w) { Settle(w); },
               [&](HWND w) {
                 savedReady = sonvera::gdi::testing::SaveWindowPng(w, ready);
                 ClickItem(w, IDOK);
               }});
  OvOSAL::OvString source;
  EXPECT_TRUE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(savedImport);
  EXPECT_TRUE(savedReady);
  ExpectPicture(import, 500, 350);
  ExpectPicture(ready, 500, 350);
}

}  // namespace
