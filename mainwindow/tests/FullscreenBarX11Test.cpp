// The full-screen window's top bar drawn from the program's own default skin
// on a real X server (the test command starts Xvfb): once the bar has slid
// in, the X server's pixels at its buttons, its text field and its plain
// part right of the controls are those of the skin's "FullscreenTop1.jpg"
// (read by ImageMagick) at the placements of Surface.ini's
// [FullscreenTopWnd], across the whole width of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "mainwindow/FullscreenWnd.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;
using sonvera::testing::ScreenPixel;

bool PumpUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The skin's section as python's configparser reads it: "key=l,t,r,b" lines.
std::string SectionText(const std::string& ini, const std::string& section) {
  const auto result = RunTool({"python3", "-c",
                               "import configparser,sys\n"
                               "p=configparser.ConfigParser(interpolation=None)\n"
                               "p.optionxform=str\n"
                               "p.read_file(open(sys.argv[1],encoding='latin-1'))\n"
                               "for k,v in p[sys.argv[2]].items(): print(k+'='+v)\n",
                               ini, section});
  return result.started && result.exitCode == 0 ? result.out : std::string();
}

bool RectOf(const std::string& text, const std::string& key, RECT* r) {
  const size_t at = text.find("\n" + key + "=") != std::string::npos ? text.find("\n" + key + "=") + 1
                    : text.rfind(key + "=", 0) == 0                  ? 0
                                                                      : std::string::npos;
  if (at == std::string::npos) return false;
  int l = 0, t = 0, rr = 0, b = 0;
  if (std::sscanf(text.c_str() + at + key.size() + 1, "%d,%d,%d,%d", &l, &t, &rr, &b) != 4) return false;
  *r = RECT{l, t, rr, b};
  return true;
}

// The colour (0xRRGGBB) ImageMagick reads at (x, y) of a picture; -1 when it cannot.
long PicturePixel(const std::string& path, int x, int y) {
  const auto result = RunTool({"convert", path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                               "-depth", "8", "-format", "%[hex:p{0,0}]", "info:-"});
  if (!result.started || result.exitCode != 0 || result.out.size() < 6) return -1;
  return std::stol(result.out.substr(0, 6), nullptr, 16);
}

// Two JPEG decoders may differ by a little.
bool Near(long a, long b, int tolerance) {
  if (a < 0 || b < 0) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

std::string Hex(long c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lx", c);
  return text;
}

TEST(FullscreenBarX11, TheDefaultSkinsBarReachesTheScreenAtItsPlacements) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const std::filesystem::path skin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
  const std::string picture = (skin / "FullscreenTop1.jpg").string();
  const std::string section = SectionText((skin / "Surface.ini").string(), "FullscreenTopWnd");
  ASSERT_FALSE(section.empty()) << "Surface.ini has no [FullscreenTopWnd]";
  ASSERT_TRUE(std::filesystem::exists(picture));

  mwtest::App("fullscreenbar-x11");
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CFullscreenWnd::ResetUsedBefore();
  g_regFullscreen_EnableToolbarMoving = TRUE;
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return window->IsShown(); }));
  // The mouse rests on the top edge over the text field, off every button.
  RECT filename{};
  ASSERT_TRUE(RectOf(section, "Filename", &filename));
  ASSERT_EQ(RunTool({"xdotool", "mousemove", std::to_string((filename.left + filename.right) / 2), "0"}).exitCode, 0);
  window->SendMessage(WM_COMMAND, 3225, 0);
  ASSERT_TRUE(window->IsScreenModeOn());
  CFullscreenWnd* full = window->GetFullscreenWindow();
  ASSERT_TRUE(PumpUntil([&] { return full->GetTopBar() != nullptr; }));
  // The first full-screen window of the process shows its bar.
  ASSERT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eShown; }));
  const int barHeight = full->GetTopBar()->GetBarHeight();
  EXPECT_EQ(barHeight, 40) << "the bar is as high as the skin's picture";

  struct Probe {
    int x, y;
    std::string what;
  };
  // The bar spans the screen and shows its picture 1:1: the picture must
  // be as wide as the screen.
  int screenWidth = 0;
  {
    const auto dims = RunTool({"xdpyinfo"});
    const size_t at = dims.out.find("dimensions:");
    ASSERT_NE(at, std::string::npos);
    screenWidth = std::atoi(dims.out.c_str() + dims.out.find_first_of("0123456789", at));
    const auto size = RunTool({"identify", "-format", "%w", picture});
    ASSERT_EQ(size.exitCode, 0);
    EXPECT_GE(std::atoi(size.out.c_str()), screenWidth) << "the bar's picture is narrower than the screen";
  }
  ASSERT_GT(screenWidth, 900);
  std::vector<Probe> probes;
  for (const char* key : {"FileMenu", "ViewMenu", "Help", "Minimize", "Exit"}) {
    RECT r{};
    ASSERT_TRUE(RectOf(section, key, &r)) << key;
    // inside the face, off the glyph and the bevel
    probes.push_back({r.left + 3, r.top + 3, key});
    probes.push_back({r.right - 4, r.bottom - 4, key});
  }
  probes.push_back({filename.right - 4, filename.top + 4, "the text field"});
  // The plain bar right of the controls, up to the screen's right edge.
  for (int x : {900, screenWidth * 3 / 4, screenWidth - 8}) probes.push_back({x, barHeight / 2, "the plain bar"});

  auto mismatches = [&] {
    std::string report;
    for (const Probe& p : probes) {
      const long want = PicturePixel(picture, p.x, p.y), got = ScreenPixel(p.x, p.y);
      if (!Near(got, want, 12))
        report += p.what + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": screen " + Hex(got) +
                  ", skin " + Hex(want) + "\n";
    }
    return report;
  };
  std::string report;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(report = mismatches()).empty() && std::chrono::steady_clock::now() < end) PumpUntil([] { return true; }, 0);
  EXPECT_EQ(report, "");
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "1280x60+0+0",
                     sonvera::testing::ScreenshotPath("fullscreen-bar-x11.png")})
                .exitCode,
            0);

  full->GetTopBar()->SendMessage(WM_COMMAND, 3200, 0);
  EXPECT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));
  window->DestroyWindow();
  window.reset();
  mwtest::Pump();
}

}  // namespace
