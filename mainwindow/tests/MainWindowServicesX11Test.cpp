// The main window's own progress dialog on a real X server (the test command
// starts Xvfb): shown over the window by the controller's progress calls,
// its Cancel button clicked with xdotool as a person clicks it, and closed.
// The screen is judged by ImageMagick (the dialog's place) and kept as
// build/screenshots/mainwindow-progress-x11.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "appgui/ProgressDlg.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

HWND FindControl(HWND dialog, int id) {
  struct Search {
    int id;
    HWND found = nullptr;
  } search{id};
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (s->found == nullptr && ::GetDlgCtrlID(child) == s->id) s->found = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The colour ImageMagick reads at a point of the screenshot ("srgb(r,g,b)").
std::string PixelAt(const std::string& png, int x, int y) {
  const auto result = RunTool({"convert", png, "-format", "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
  return result.out;
}

TEST(MainWindowX11, TheProgressDialogShowsOverTheWindowAndItsCancelIsClicked) {
  const auto probe = RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  mwtest::App("services-x11");
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CJorvoGUI_Sonvera window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  ::SetWindowPos(window.GetSafeHwnd(), nullptr, 60, 40, 1000, 680, SWP_NOZORDER);
  window.ShowWindow(SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return window.IsShown() || ::IsWindowVisible(window.GetSafeHwnd()); }));

  IJorvoMainWindow* seam = window.GetControllerSeam();
  ASSERT_NE(seam, nullptr);
  // The window's own dialog with its Cancel button; the controller moves
  // its bar.
  ASSERT_TRUE(window.ShowProgressDlg(IDD_PROGRESS_1BAR_2TXT, 0, true));
  CProgressMessageDlg* dialog = window.GetProgressDlg();
  ASSERT_NE(dialog, nullptr);
  dialog->SetText1(L"Sicherheitskopie...");
  seam->SetProgress(40);
  const HWND hwnd = dialog->GetSafeHwnd();
  HWND cancel = FindControl(hwnd, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(cancel) != FALSE; }));
  for (int i = 0; i < 30; ++i) {
    mwtest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  RECT main{}, own{};
  ::GetWindowRect(window.GetSafeHwnd(), &main);
  ::GetWindowRect(hwnd, &own);
  EXPECT_NEAR((own.left + own.right) / 2, (main.left + main.right) / 2, 1);
  EXPECT_NEAR((own.top + own.bottom) / 2, (main.top + main.bottom) / 2, 1);
  const std::string png = sonvera::testing::ScreenshotPath("mainwindow-progress-x11.png");
  const auto shot = RunTool({"import", "-window", "root", png});
  ASSERT_TRUE(shot.started && shot.exitCode == 0) << "ImageMagick's import failed";
  // The dialog's ground is the skin's dark dialog ground, not the main
  // window's list behind it: its middle band differs from the same place
  // once the dialog is gone.
  const int probeX = own.left + 30, probeY = own.top + (own.bottom - own.top) / 2;
  const std::string withDialog = PixelAt(png, probeX, probeY);

  // The Cancel button, clicked as a person clicks it.
  RECT button{};
  ::GetWindowRect(cancel, &button);
  const auto click = RunTool({"xdotool", "mousemove", std::to_string((button.left + button.right) / 2),
                              std::to_string((button.top + button.bottom) / 2), "click", "1"});
  ASSERT_TRUE(click.started && click.exitCode == 0);
  EXPECT_TRUE(PumpUntil([&] { return window.PumpProgressDlg(); })) << "the click did not cancel";
  seam->CloseProgress();
  EXPECT_EQ(window.GetProgressDlg(), nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
  for (int i = 0; i < 30; ++i) {
    mwtest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string after = sonvera::testing::ScreenshotPath("mainwindow-progress-closed-x11.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", after}).exitCode, 0);
  EXPECT_NE(withDialog, PixelAt(after, probeX, probeY)) << "nothing showed where the dialog stood";
  window.DestroyWindow();
  mwtest::Pump();
}

}  // namespace
