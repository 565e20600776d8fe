// A picture folder as a slide show in the running program: three JPEG
// pictures of one flat colour each; the first handed to the running
// program starts the slide show of its folder, and the video monitor
// ("Fenster" > "Videomonitor") shows the pictures in turn, each in its
// colour as djpeg decodes it, filling the monitor.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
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

using apptest::ScreenColour;
using apptest::Distance;

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

}  // namespace

TEST(AppProgram, SlideShowPlaysAPictureFolderInTheVideoMonitor) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"convert", "djpeg", "xdotool", "import"}));
  const std::string home = apptest::FreshHome("program-slide-show");
  const std::string folder = home + "/Bilder";
  RunTool({"mkdir", "-p", folder});
  const char* colours[3] = {"#C83C5A", "#3CA05A", "#2850C8"};
  int want[3][3];
  for (int i = 0; i < 3; ++i) {
    const std::string jpeg = folder + "/" + std::to_string(i + 1) + ".jpg";
    const auto made = RunTool({"convert", "-size", "320x240", std::string("xc:") + colours[i], "-quality", "95", jpeg});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The picture's colour as djpeg decodes it (its middle).
    const auto decoded = RunTool({"sh", "-c", "djpeg -ppm '" + jpeg + "' | convert ppm:- -crop 8x8+156+116 " +
                                                  "-format '%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] "
                                                  "%[fx:round(mean.b*255)]' info:"});
    std::istringstream in(decoded.out);
    ASSERT_TRUE(static_cast<bool>(in >> want[i][0] >> want[i][1] >> want[i][2])) << decoded.out << decoded.err;
  }

  HANDLE process = apptest::StartWithoutSound(home, "SlideShowProgramTest");
  XTopLevel main, monitor, screen;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor, "slide-show-program.png"));
  // The first picture handed to the running program starts the show.
  HANDLE second = apptest::StartWithoutSound(home, "SlideShowProgramTest", "\"" + folder + "/1.jpg\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));

  // Each picture in turn (five seconds each), in its colour, to the
  // monitor's corners.
  for (int i = 0; i < 3; ++i) {
    int seen[3] = {0, 0, 0};
    bool matches = false;
    for (int t = 0; t < 60 && !matches; ++t) {
      apptest::FindTopLevel("Videomonitor", 0, &monitor);
      screen = apptest::MonitorScreen(monitor);
      matches = ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
                Distance(seen, want[i]) <= 6;
      if (!matches) Sleep(200);
    }
    const std::string shot = "slide-show-program-" + std::to_string(i + 1) + ".png";
    apptest::Shot(shot);
    EXPECT_TRUE(matches) << "picture " << i + 1 << ": the monitor shows " << seen[0] << "," << seen[1] << ","
                         << seen[2] << " where the picture is " << want[i][0] << "," << want[i][1] << ","
                         << want[i][2] << "; see " << shot;
    if (!matches) break;
    int corner[3] = {0, 0, 0};
    ASSERT_TRUE(ScreenColour(screen.x + 2, screen.y + screen.height - 8, 6, corner));
    EXPECT_LE(Distance(corner, want[i]), 6) << "picture " << i + 1 << ": the lower left corner shows " << corner[0]
                                            << "," << corner[1] << "," << corner[2];
  }
  EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

// A folder whose pictures do not load: the user is told so in a message
// box, and the video goes on meanwhile: a good picture handed over while
// the box is open shows in the monitor.
TEST(AppProgram, SlideShowOfPicturesThatDoNotLoadTellsSoAndGoesOn) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"convert", "djpeg", "xdotool", "import"}));
  const std::string home = apptest::FreshHome("program-slide-show-broken");
  const std::string broken = home + "/Kaputt", good = home + "/Gut";
  RunTool({"mkdir", "-p", broken, good});
  RunTool({"sh", "-c", "echo kein Bild > '" + broken + "/1.jpg'"});
  ASSERT_EQ(RunTool({"convert", "-size", "320x240", "xc:#2850C8", "-quality", "95", good + "/blau.jpg"}).exitCode, 0);
  const auto decoded = RunTool({"sh", "-c", "djpeg -ppm '" + good + "/blau.jpg' | convert ppm:- -crop 8x8+156+116 " +
                                                "-format '%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] "
                                                "%[fx:round(mean.b*255)]' info:"});
  int want[3];
  std::istringstream in(decoded.out);
  ASSERT_TRUE(static_cast<bool>(in >> want[0] >> want[1] >> want[2]));

  HANDLE process = apptest::StartWithoutSound(home, "SlideShowProgramTest");
  XTopLevel main, monitor, screen;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  HANDLE second = apptest::StartWithoutSound(home, "SlideShowProgramTest", "\"" + broken + "/1.jpg\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));
  XTopLevel box;
  const bool told = apptest::WaitForMessageBox(true, &box, 20);
  apptest::Shot("slide-show-program-broken.png");
  ASSERT_TRUE(told) << "no message box; see slide-show-program-broken.png";
  // The box stays open; the next picture still reaches the monitor.
  HANDLE third = apptest::StartWithoutSound(home, "SlideShowProgramTest", "\"" + good + "/blau.jpg\"");
  EXPECT_EQ(0u, apptest::FinishProgram(third, 60000));
  int seen[3] = {0, 0, 0};
  bool matches = false;
  for (int t = 0; t < 60 && !matches; ++t) {
    apptest::FindTopLevel("Videomonitor", 0, &monitor);
    screen = apptest::MonitorScreen(monitor);
    matches = ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
              Distance(seen, want) <= 6;
    if (!matches) Sleep(200);
  }
  apptest::Shot("slide-show-program-after-box.png");
  EXPECT_TRUE(matches) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2]
                       << " while the box is open; see slide-show-program-after-box.png";
  EXPECT_TRUE(apptest::FindMessageBox(nullptr)) << "the box closed by itself";
  // OK closes the box; the program closes cleanly.
  apptest::Click(box.x + box.width - 60, box.y + box.height - 25);
  EXPECT_TRUE(apptest::WaitForMessageBox(false, nullptr, 10));
  EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

// A picture's edits show in the slide show: the picture's left half red,
// its right half green, and its ".jpx" side-car keeps only the right half
// (the crop) in black and white. The monitor shows the green half's grey,
// (77 R + 150 G + 29 B) >> 8 of the colour as djpeg decodes it, and no red.
TEST(AppProgram, SlideShowShowsThePicturesEdits) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"convert", "djpeg", "xdotool", "import"}));
  const std::string home = apptest::FreshHome("program-slide-edits");
  const std::string folder = home + "/Bilder";
  RunTool({"mkdir", "-p", folder});
  const std::string jpeg = folder + "/halves.jpg";
  const auto made = RunTool({"convert", "-size", "320x240", "xc:#C83C3C", "(", "-size", "160x240", "xc:#3CA05A",
                             ")", "-geometry", "+160+0", "-composite", "-quality", "95", jpeg});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  RunTool({"sh", "-c",
           "printf '[Detail]\\nLeft=0.5\\nRight=1\\nTop=0\\nBottom=1\\n[ColorPalette]\\nbUseColorPalette=1\\n"
           "ColorPalette=BlackWhite\\n' > '" + folder + "/halves.jpx'"});
  const auto decoded = RunTool({"sh", "-c", "djpeg -ppm '" + jpeg + "' | convert ppm:- -crop 8x8+236+116 " +
                                                "-format '%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] "
                                                "%[fx:round(mean.b*255)]' info:"});
  int green[3] = {0, 0, 0};
  std::istringstream in(decoded.out);
  ASSERT_TRUE(static_cast<bool>(in >> green[0] >> green[1] >> green[2])) << decoded.out << decoded.err;
  const int grey = (77 * green[0] + 150 * green[1] + 29 * green[2]) >> 8;
  const int want[3] = {grey, grey, grey};

  HANDLE process = apptest::StartWithoutSound(home, "SlideShowProgramTest");
  XTopLevel main, monitor, screen;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor, "slide-edits-program.png"));
  HANDLE second = apptest::StartWithoutSound(home, "SlideShowProgramTest", "\"" + jpeg + "\"");
  EXPECT_EQ(0u, apptest::FinishProgram(second, 60000));

  int seen[3] = {0, 0, 0};
  bool matches = false;
  for (int t = 0; t < 60 && !matches; ++t) {
    apptest::FindTopLevel("Videomonitor", 0, &monitor);
    screen = apptest::MonitorScreen(monitor);
    matches = ScreenColour(screen.x + screen.width / 2 - 10, screen.y + screen.height / 2 - 10, 20, seen) &&
              Distance(seen, want) <= 8;
    if (!matches) Sleep(200);
  }
  apptest::Shot("slide-edits-program.png");
  EXPECT_TRUE(matches) << "the monitor shows " << seen[0] << "," << seen[1] << "," << seen[2] << " where the edited "
                       << "picture is grey " << grey << "; see slide-edits-program.png";
  // The cropped half fills the monitor's height: a quarter and three
  // quarters across are grey as well, nowhere red.
  for (const int x : {screen.width * 3 / 8, screen.width * 5 / 8}) {
    int at[3] = {0, 0, 0};
    ASSERT_TRUE(ScreenColour(screen.x + x - 3, screen.y + screen.height / 2 - 3, 6, at));
    EXPECT_LE(Distance(at, want), 8) << x << ": " << at[0] << "," << at[1] << "," << at[2];
  }
  EXPECT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
