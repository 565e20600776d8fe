// The spectrum in the running program: a sox tone (1 kHz, then 5 kHz)
// handed to the program plays on a deck into the null sound device, and
// the video monitor that "Fenster" > "Videomonitor" opens shows the bar
// analyser moving with it: its tallest bar stands in the column of the
// band that holds the tone's frequency, first for 1 kHz, then for 5 kHz;
// the monitor's menu switches the visual off and on again.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace {


using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// The height of a row of the monitor's menu.
constexpr int kMenuRowHeight = 18;

// The upper frequency of each of the 50 bands: 5 up to 250 Hz from 30 Hz,
// 35 up to 2 kHz, 10 up to 14 kHz, each part logarithmically spaced.
std::vector<double> BandLimits() {
  std::vector<double> limits(50);
  auto fill = [&](int first, int count, double top, double ratio) {
    for (int i = 0; i < count; ++i) limits[first + count - 1 - i] = top / std::pow(ratio, double(i) / count);
  };
  fill(0, 5, 250.0, 250.0 / 30.0);
  fill(5, 35, 2000.0, 8.0);
  fill(40, 10, 14000.0, 7.0);
  return limits;
}

// The monitor's picture as rows of RGB from the top.
std::string Grab(const XTopLevel& w) {
  return RunTool({"import", "-window", "root", "-crop",
                  std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
                      std::to_string(w.y),
                  "-depth", "8", "rgb:-"})
      .out;
}

// The band of the tallest bar: bars of 50 bands over the picture's width,
// bar j drawn up to the column before the first x with 50 (x + 1) >= W (j + 1),
// one empty column after each. -1 when no bar stands.
int TallestBarBand(const std::string& rgb, int width, int height, int* tallestHeight) {
  if (rgb.size() < size_t(width) * height * 3) return -1;
  auto lit = [&](int x, int rowFromBottom) {
    const size_t at = (size_t(height - 1 - rowFromBottom) * width + x) * 3;
    return uint8_t(rgb[at]) + uint8_t(rgb[at + 1]) + uint8_t(rgb[at + 2]) > 60;
  };
  int best = -1;
  *tallestHeight = 0;
  int start = 0;
  for (int j = 0; j < 50; ++j) {
    const int drawnAt = (width * (j + 1) + 49) / 50 - 1;
    const int x = (start + drawnAt - 1) / 2;  // the bar's middle column
    int h = 0;
    while (h < height && lit(x, h)) ++h;
    if (h > *tallestHeight) {
      *tallestHeight = h;
      best = j;
    }
    start = drawnAt + 1;
  }
  return best;
}

// A right click on the monitor's picture, then the menu row `fromBottom`
// rows above its last one.
bool ChooseMonitorMenuRowFromBottom(const XTopLevel& monitor, int fromBottom, const std::string& shot) {
  const size_t before = apptest::Popups(0).size();
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  apptest::Click(screen.x + 60, screen.y + 60, 3);
  std::vector<XTopLevel> menus;
  for (int i = 0; i < 30 && menus.size() <= before; ++i) {
    Sleep(100);
    menus = apptest::Popups(0);
  }
  if (menus.size() <= before) return false;
  Sleep(300);
  apptest::Shot(shot);
  const XTopLevel& menu = menus.back();
  apptest::Click(menu.x + 60, menu.y + menu.height - 10 - kMenuRowHeight * fromBottom);
  Sleep(300);
  return true;
}

}  // namespace

TEST(AppProgram, VisualiserShowsTheSpectrumOfTheSongPlaying) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "xdotool", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-visualiser");
  const std::string low = home + "/low.wav", high = home + "/high.wav", tone = home + "/ton.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", low, "synth", "25", "sine", "1000", "vol",
                     "0.25"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", high, "synth", "40", "sine", "5000", "vol",
                     "0.25"}).exitCode, 0);
  ASSERT_EQ(RunTool({"sox", low, high, tone}).exitCode, 0);
  const std::vector<double> limits = BandLimits();
  auto holds = [&](int band, double frequency) {
    return band >= 0 && (band > 0 ? limits[band - 1] : 0.0) - 44.0 < frequency && limits[band] + 44.0 >= frequency;
  };

  HANDLE process = apptest::StartWithoutSound(home, "VisualiserProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  // The bars fill the screen inside the skin's frame.
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  apptest::Shot("visualiser-program-before.png");
  // Nothing plays: no bar stands.
  int height = 0;
  EXPECT_EQ(TallestBarBand(Grab(screen), screen.width, screen.height, &height), -1) << height;

  HANDLE second = apptest::StartWithoutSound(home, "VisualiserProgramTest", "\"" + tone + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  for (const double frequency : {1000.0, 5000.0}) {
    int band = -1;
    for (int i = 0; i < 120 && !(holds(band, frequency) && height > screen.height / 3); ++i) {
      Sleep(250);
      band = TallestBarBand(Grab(screen), screen.width, screen.height, &height);
    }
    const std::string shot = "visualiser-program-" + std::to_string(int(frequency)) + ".png";
    apptest::Shot(shot);
    EXPECT_TRUE(holds(band, frequency)) << "the tallest bar is that of band " << band << " (" << height
                                        << " rows) while " << frequency << " Hz plays; see " << shot;
    EXPECT_GT(height, screen.height / 3);
  }
  // The monitor's menu: "No Visualizer" leaves the picture black,
  // "Spektrum" brings the bars back.
  // "No Visualizer" lies above "Automatic", a separator and "Pegelanzeige".
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, 18 * 3 + 9, "visualiser-program-menu.png"));
  bool black = false;
  for (int i = 0; i < 40 && !black; ++i) {
    Sleep(250);
    black = TallestBarBand(Grab(screen), screen.width, screen.height, &height) == -1;
  }
  apptest::Shot("visualiser-program-off.png");
  EXPECT_TRUE(black) << "bars of " << height << " rows after \"No Visualizer\"; see visualiser-program-off.png";
  ASSERT_TRUE(ChooseMonitorMenuRowFromBottom(monitor, 0, "visualiser-program-menu-again.png"));
  int band = -1;
  for (int i = 0; i < 40 && !holds(band, 5000.0); ++i) {
    Sleep(250);
    band = TallestBarBand(Grab(screen), screen.width, screen.height, &height);
  }
  apptest::Shot("visualiser-program-on.png");
  EXPECT_TRUE(holds(band, 5000.0)) << "band " << band << " after \"Spektrum\"; see visualiser-program-on.png";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
