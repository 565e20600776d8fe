// The start-up splash from the default skin: its thread, its line with the
// growing dots, and its end with the last listed text.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "foundation/OvPath.h"
#include "mainwindow/SplashDlg.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Window.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/SplashScreen.h"

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

std::wstring SkinFolder() {
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Skins\\Default\\";
}

std::wstring LineText(CSplashDlg& splash) {
  auto dialog = std::dynamic_pointer_cast<COV_SplashScreenDialog>(splash.GetDialog());
  if (!dialog) return L"<none>";
  COVDesignerControlEntry entry;
  if (dialog->FindControlEntry(COV_SplashScreenDialog::kTextControlName, &entry) < 0 || entry.hwnd == nullptr)
    return L"<none>";
  wchar_t text[128] = {};
  GetWindowTextW(entry.hwnd, text, 128);
  return text;
}

// Pixels of the window's picture inside r that pass the test.
int CountPixels(HWND window, RECT r, const std::function<bool(int, int, int)>& test) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      if (test(GetRValue(c), GetGValue(c), GetBValue(c))) ++n;
    }
  return n;
}

// The layered window shows its whole picture: the skin's background, the
// title in large white letters, the subtitle and the status line on the
// dark strip at the bottom (positions from the default skin's layout).
void ExpectTheSplashPicture(HWND window) {
  // The blue gradient beside the title, never the transparent black the
  // empty picture had.
  for (POINT p : {POINT{20, 20}, POINT{300, 190}, POINT{16, 120}}) {
    const COLORREF c = sonvera::gdi::testing::WindowPixel(window, p.x, p.y);
    EXPECT_GT(GetBValue(c), 30) << p.x << "," << p.y;
    EXPECT_GT(GetBValue(c), GetRValue(c)) << p.x << "," << p.y;
  }
  // The status strip.
  const COLORREF strip = sonvera::gdi::testing::WindowPixel(window, 470, 240);
  EXPECT_LT(GetRValue(strip) + GetGValue(strip) + GetBValue(strip), 90);
  EXPECT_GT(GetRValue(strip) + GetGValue(strip) + GetBValue(strip), 0);
  // The title: many white pixels, letters tall enough for a large font.
  auto white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
  EXPECT_GT(CountPixels(window, RECT{32, 58, 360, 130}, white), 1500);
  int rows = 0;
  for (int y = 58; y < 130; ++y)
    if (CountPixels(window, RECT{32, y, 360, y + 1}, white) > 0) ++rows;
  EXPECT_GT(rows, 25);  // "sonvera" has no ascenders: the x-height of a large font
  // No white beside it: the background there is the picture's.
  EXPECT_EQ(CountPixels(window, RECT{32, 20, 260, 50}, white), 0);
  // The subtitle's light blue letters.
  auto lightBlue = [](int r, int, int b) { return b > 180 && r > 120 && r < b; };
  EXPECT_GT(CountPixels(window, RECT{32, 128, 380, 152}, lightBlue), 150);
  // The status line's grey letters on the strip.
  auto grey = [](int r, int g, int b) { return r > 90 && g > 90 && b > 110; };
  EXPECT_GT(CountPixels(window, RECT{32, 226, 300, 252}, grey), 40);
}

class MainWindowSplash : public ::testing::Test {
 protected:
  void SetUp() override {
    utils = std::make_unique<COVGUIUtils>();
    RegisterSkinnedControlsWithDesigner();
    RegisterSplashScreenDialog(0);
  }
  void TearDown() override {
    SetSplashScreenDialogFactory(nullptr);
    utils.reset();
  }
  std::unique_ptr<COVGUIUtils> utils;
};

TEST_F(MainWindowSplash, TheDefaultSkinsSplashShowsEachLineWithGrowingDots) {
  CSplashDlg splash;
  ASSERT_TRUE(splash.Start(SkinFolder().c_str()));
  ASSERT_TRUE(WaitFor([&] {
    auto d = splash.GetDialog();
    return d && d->IsReady() && splash.IsDialogVisible();
  }));
  splash.SetText(L"Validate skin");
  splash.Tick();
  EXPECT_EQ(splash.GetDisplayText(), L"Validate skin");
  // Whatever the count, the line is the text followed by 0 to 9 dots.
  ASSERT_TRUE(WaitFor([&] { return LineText(splash).rfind(L"Validate skin", 0) == 0; })) << LineText(splash);
  const std::wstring line = LineText(splash);
  const std::wstring dots = line.substr(std::wstring(L"Validate skin").size());
  EXPECT_LE(dots.size(), 9u);
  EXPECT_EQ(dots.find_first_not_of(L'.'), std::wstring::npos) << line;

  auto dialog = std::dynamic_pointer_cast<COV_SplashScreenDialog>(splash.GetDialog());
  ASSERT_NE(dialog, nullptr);
  const HWND window = dialog->GetSplashWindow();
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 480);
  EXPECT_EQ(r.bottom - r.top, 260);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath("splash.png")));
  ExpectTheSplashPicture(window);

  splash.AddText(L"Start application");
  splash.AddText(L"Ready");
  EXPECT_TRUE(splash.Stop(nullptr));
  EXPECT_TRUE(WaitFor([&] { return !splash.IsRunning(); }));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MainWindowSplash, AStopRightAfterTheStartEndsTheSplashAtOnce) {
  RegisterSplashScreenDialog(1200);  // with its fades, as the program has it
  for (int n = 0; n < 3; ++n) {
    CSplashDlg splash;
    ASSERT_TRUE(splash.Start(SkinFolder().c_str()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(splash.Stop(nullptr));
    EXPECT_FALSE(splash.IsRunning());
    // Well within the close's limit of ten seconds: it never faded in.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  }
}

TEST_F(MainWindowSplash, TheDotsCycleFromNoneToNineAndStartAgain) {
  CSplashDlg splash;  // not started: the ticks only count
  splash.SetText(L"Load");
  for (int n = 0; n < 23; ++n) EXPECT_EQ(splash.Tick(), L"Load" + std::wstring(n % 10, L'.')) << n;
  // A new line keeps the count going.
  splash.SetText(L"Next");
  EXPECT_EQ(splash.Tick(), L"Next...");
  EXPECT_EQ(splash.GetDisplayText(), L"Next");
  EXPECT_FALSE(splash.IsRunning());
}

}  // namespace
