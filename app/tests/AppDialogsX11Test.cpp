// The about box and the tip of the day on a real X server (the test command
// starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>

#include "app/AboutDlg.h"
#include "app/TipOfTheDay.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/Tool.h"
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
  // Where the build, the copyright and the notices lie in the window.
  std::vector<std::pair<int, RECT>> notices;
  auto script = SaveThen(about, savedAbout, IDOK);
  script.insert(script.begin() + 1, [&notices](HWND dialog) {
    RECT window{};
    ::GetWindowRect(dialog, &window);
    for (int id : {int{CAboutBoxDlg::IDC_BUILD_INFO}, int{CAboutBoxDlg::IDC_COPYRIGHT}, 5316, 5317, 5318, 5319, 5321,
                   5322, 5323, 5324})
      if (HWND item = ::GetDlgItem(dialog, id); item != nullptr && ::IsWindowVisible(item)) {
        RECT r{};
        ::GetWindowRect(item, &r);
        ::OffsetRect(&r, -window.left, -window.top);
        notices.emplace_back(id, r);
      }
  });
  main.Script(script);
  EXPECT_EQ(ShowAboutBox(&main), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(savedAbout);
  ExpectPicture(about, 400, 300);
  // Each stands on the dialog's dark ground: light text, no light box of
  // its own (a box is mostly light, text on the ground mostly dark).
  EXPECT_EQ(notices.size(), 10u);
  for (const auto& [id, r] : notices) {
    const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                                 std::to_string(r.left) + "+" + std::to_string(r.top);
    const auto mean = sonvera::testing::RunTool(
        {"convert", about, "-crop", geometry, "+repage", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"});
    ASSERT_EQ(mean.exitCode, 0) << mean.err;
    EXPECT_LT(std::atof(mean.out.c_str()), 0.45) << "control " << id << " is a light box at " << geometry;
    const auto light = sonvera::testing::RunTool({"convert", about, "-crop", geometry, "+repage", "-colorspace",
                                                  "gray", "-threshold", "60%", "-format", "%[fx:mean]", "info:"});
    EXPECT_GT(std::atof(light.out.c_str()), 0.0) << "control " << id << " shows no text at " << geometry;
  }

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
