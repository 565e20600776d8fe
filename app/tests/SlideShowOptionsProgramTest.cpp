// "Fotoshow-Optionen" in the running program: the video monitor's menu
// opens the slide-show dialog "Fotoshow"; a picture typed into its path
// with Return (all photos of the folder on) plays that folder as a slide
// show, and the monitor shows the first picture in its colour as djpeg
// decodes it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/VideoMonitorSteps.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// "Fotoshow-Optionen" lies above a separator, "No Visualizer",
// "Automatic", a separator and "Pegelanzeige", which lie above the menu's
// last row "Spektrum".
constexpr int kToSlideShowOptions = 18 + 9 + 18 + 18 + 9 + 18;


}  // namespace

TEST(AppProgram, SlideShowOptionsFromTheMonitorPlayTheChosenFolder) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"convert", "djpeg", "xdotool", "import"}));
  const std::string home = apptest::FreshHome("program-slide-show-options");
  const std::string folder = home + "/Urlaub";
  RunTool({"mkdir", "-p", folder});
  const std::string jpeg = folder + "/1.jpg";
  ASSERT_EQ(RunTool({"convert", "-size", "320x240", "xc:#C83C5A", "-quality", "95", jpeg}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", "-size", "320x240", "xc:#3CA05A", "-quality", "95", folder + "/2.jpg"}).exitCode, 0);
  const auto decoded = RunTool({"sh", "-c", "djpeg -ppm '" + jpeg + "' | convert ppm:- -crop 8x8+156+116 " +
                                                "-format '%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] "
                                                "%[fx:round(mean.b*255)]' info:"});
  int want[3] = {};
  std::istringstream in(decoded.out);
  ASSERT_TRUE(static_cast<bool>(in >> want[0] >> want[1] >> want[2])) << decoded.out << decoded.err;

  HANDLE process = apptest::StartWithoutSound(home, "SlideShowOptionsProgramTest");
  XTopLevel main, monitor, screen;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, kToSlideShowOptions, "slide-show-options-menu.png"));
  XTopLevel dialog;
  const bool opened = apptest::WaitForTopLevel("Fotoshow", true, 20, 0, &dialog);
  apptest::Shot("slide-show-options-dialog.png");
  ASSERT_TRUE(opened) << "no dialog \"Fotoshow\"; see slide-show-options-menu.png and -dialog.png";
  // The path field has the focus: the picture, then Return.
  RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(jpeg))});
  Sleep(300);
  apptest::Shot("slide-show-options-typed.png");
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Fotoshow", false, 20, 0, &dialog)) << "the dialog stayed open";

  int seen[3] = {};
  bool matches = false;
  for (int t = 0; t < 60 && !matches; ++t) {
    apptest::FindTopLevel("Videomonitor", 0, &monitor);
    screen = apptest::MonitorScreen(monitor);
    matches = apptest::ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20,
                                    seen) &&
              apptest::Distance(seen, want) <= 6;
    if (!matches) Sleep(200);
  }
  apptest::Shot("slide-show-options-shown.png");
  EXPECT_TRUE(matches) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2] << " where the picture is "
                       << want[0] << "," << want[1] << "," << want[2] << "; see slide-show-options-shown.png";
  EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
