// The interactive visuals in the running program: a visual in the
// program's "Visuals" folder (written by python like the visual-file
// test's: an audio-visualiser slot of the power meter, whose dial picture
// gives the frame its detail, with "Mouse Displace A" held) is the
// start-up's first visual. Control-clicks in the video monitor (XTest
// through xdotool; a plain press drags the monitor) dent the picture around each click: the monitor's pixels change
// near the pointer and hardly anywhere else, and the dents of two clicks
// are both there.

#include <gtest/gtest.h>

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

// Slot 16: renderer 6 (the power meter), key 109 (word 3, bit 13) held.
const char* kWriteVisual =
    "import struct,sys\n"
    "b=struct.pack('<4i',1,65535,6,0)+struct.pack('<11i',0,-1,0,0,0,0,0,0,0,0,0)\n"
    "keys=[0]*8; keys[3]=1<<13\n"
    "b+=struct.pack('<8I',*keys)+bytes(32)+struct.pack('<i',0)+struct.pack('<I',0x400)\n"
    "b+=bytes(4*(6+12+8+1+8+2))+struct.pack('<i',0)*10+bytes(20)+struct.pack('<i',15)+bytes(856-24)\n"
    "assert len(b)==1176\n"
    "track=bytearray(644); struct.pack_into('<i',track,0,1); struct.pack_into('<i',track,568,3)\n"
    "chunks=b''\n"
    "for n in range(24):\n"
    "  chunks+=b'SPLT'+struct.pack('<I',644)+(bytes(track) if n==16 else bytes(644))\n"
    "  if n==16: chunks+=b'AVII'+struct.pack('<I',len(b))+b\n"
    "stup=b'STUP'+chunks\n"
    "form=b'MAKE'+b'LIST'+struct.pack('<I',len(stup))+stup\n"
    "open(sys.argv[1],'wb').write(b'RIFF'+struct.pack('<I',len(form))+form)\n";

// The monitor's screen as grey values (top-down rows).
std::vector<int> Grab(const XTopLevel& screen) {
  const std::string crop = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "+" +
                           std::to_string(screen.x) + "+" + std::to_string(screen.y);
  const auto r = RunTool({"sh", "-c", "import -window root -crop " + crop + " png:- | convert png:- -depth 8 gray:-"});
  std::vector<int> grey(r.out.begin(), r.out.end());
  for (int& g : grey) g &= 0xFF;
  return grey;
}

// Pixels that changed by more than 40 near a point (within `radius`) and
// elsewhere.
void CountChanged(const std::vector<int>& a, const std::vector<int>& b, int width, int x, int y, int radius,
                  int* near, int* far) {
  *near = *far = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (std::abs(a[i] - b[i]) <= 40) continue;
    const int px = static_cast<int>(i % width), py = static_cast<int>(i / width);
    ++(((px - x) * (px - x) + (py - y) * (py - y) <= radius * radius) ? *near : *far);
  }
}

}  // namespace

TEST(AppProgram, MouseVisualDentsThePictureWhereTheMonitorIsClicked) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "xdotool", "import", "convert"}));
  apptest::VisualFiles visuals;
  ASSERT_EQ(visuals.Write(kWriteVisual, "98_Maus Test.vis"), "");

  const std::string home = apptest::FreshHome("program-mouse-visual");
  HANDLE process = apptest::StartWithoutSound(home, "MouseVisualProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor, "mouse-visual-program.png"));
  // The visual fills the screen inside the skin's frame.
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  Sleep(1500);
  apptest::Shot("mouse-visual-program-before.png");
  const std::vector<int> before = Grab(screen);
  ASSERT_EQ(before.size(), static_cast<size_t>(screen.width) * screen.height);

  // Clicks on the dial's scale at its top and on the resting needle.
  const int xs[2] = {screen.width / 2, screen.width / 4};
  const int ys[2] = {screen.height * 22 / 100, screen.height * 62 / 100};
  std::vector<int> last = before;
  for (int i = 0; i < 2; ++i) {
    const int y = ys[i];
    // A plain press drags the monitor; with Control held it reaches the
    // engine.
    RunTool({"xdotool", "keydown", "ctrl"});
    apptest::Click(screen.x + xs[i], screen.y + y);
    RunTool({"xdotool", "keyup", "ctrl"});
    Sleep(800);
    const std::string shot = "mouse-visual-program-click-" + std::to_string(i + 1) + ".png";
    apptest::Shot(shot);
    const std::vector<int> now = Grab(screen);
    int near = 0, far = 0;
    CountChanged(last, now, screen.width, xs[i], y, 30, &near, &far);
    EXPECT_GT(near, 10) << "click " << i + 1 << ": nothing changed near the pointer; see " << shot;
    EXPECT_LE(far, near / 4) << "click " << i + 1 << ": " << far << " pixels changed far from the pointer; see "
                             << shot;
    last = now;
  }
  // Both dents are there: against the first picture, pixels changed near
  // either click.
  int nearFirst = 0, farFirst = 0, nearSecond = 0, farSecond = 0;
  CountChanged(before, last, screen.width, xs[0], ys[0], 30, &nearFirst, &farFirst);
  CountChanged(before, last, screen.width, xs[1], ys[1], 30, &nearSecond, &farSecond);
  EXPECT_GT(nearFirst, 10);
  EXPECT_GT(nearSecond, 10);
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
