// The start-up splash of the default skin on a real X server (the test
// command starts Xvfb): its layered picture with background, title,
// subtitle and status line, saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "foundation/OvPath.h"
#include "mainwindow/SplashDlg.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Window.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/SplashScreen.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

int WhitePixels(HWND window, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      if (GetRValue(c) > 220 && GetGValue(c) > 220 && GetBValue(c) > 220) ++n;
    }
  return n;
}

TEST(MainWindowX11, TheDefaultSkinsSplashOnX11) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  RegisterSplashScreenDialog(0);

  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += L"Skins\\Default\\";

  {
    CSplashDlg splash;
    ASSERT_TRUE(splash.Start(folder.c_str()));
    ASSERT_TRUE(WaitFor([&] {
      auto d = splash.GetDialog();
      return d && d->IsReady() && splash.IsDialogVisible();
    }));
    splash.SetText(L"Validate skin");
    splash.Tick();
    auto dialog = std::dynamic_pointer_cast<COV_SplashScreenDialog>(splash.GetDialog());
    ASSERT_NE(dialog, nullptr);
    const HWND window = dialog->GetSplashWindow();
    // The picture holds the skin's background and the large title.
    EXPECT_TRUE(WaitFor([&] {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, 20, 20);
      return GetBValue(c) > 30 && WhitePixels(window, RECT{32, 58, 360, 130}) > 1500;
    }));
    const std::string png = sonvera::testing::ScreenshotPath("splash-x11.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, png));
    EXPECT_GT(std::filesystem::file_size(png), 5000u);
    splash.AddText(L"Ready");
    EXPECT_TRUE(splash.Stop(nullptr));
    EXPECT_TRUE(WaitFor([&] { return !splash.IsRunning(); }));
  }
  SetSplashScreenDialogFactory(nullptr);
}

}  // namespace
