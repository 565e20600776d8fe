// The about box and the tip of the day on a real X server (the test command
// starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AboutDlg.h"
#include "app/TipOfTheDay.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/LabelFit.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using appx11::ExpectPicture;
using appx11::g_useDisplay;

namespace {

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

  // Every template these dialogs registered, laid out by the dialog manager
  // in its own font on the X server: no label is cut at its control's edge.
  {
    std::vector<std::wstring> cut;
    const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(main.GetSafeHwnd(), cut);
    EXPECT_GE(templates, 2u);
    std::wstring all;
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
  }

  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
