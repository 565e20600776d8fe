// The automatic visual change in the running program: two setup files in
// the program's "Visuals" folder (written here by python from the stored
// layout of a video slot), "01_Grau.vis" (an empty visualiser with "color
// enhance 3" and "Inverse": grey 225) and "02_Schwarz.vis" (the same
// visualiser without effects: black). The first of the list shows from the
// start; three sox tones handed to the program one after the other play on
// a deck into the null sound device: the first song keeps the first visual,
// the second brings the next one (judged by the share of the monitor's
// pixels that changed between the two); "Automatic" from the monitor's
// menu stops the change, so the third song leaves the visual as it is; the
// skin's buttons in the monitor's frame step to the previous and the next
// visual; "Pegelanzeige" shows the power meter's dial with its needle.

#include <gtest/gtest.h>

#include <cstdlib>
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

// "Automatic" lies above "Pegelanzeige" and a separator, above the
// menu's last row "Spektrum".
constexpr int kToAutomatic = 18 + 18 + 9;
constexpr int kToPowerMeter = 18;

// A visual: slot 16 an audio-visualiser slot of renderer argv[2] (2 draws
// nothing into the frame cleared black), keys 16 and 114 held when argv[3]
// is 1.
const char* kWriteVisual =
    "import struct,sys\n"
    "b=struct.pack('<4i',1,65535,int(sys.argv[2]),0)+struct.pack('<11i',0,-1,0,0,0,0,0,0,0,0,0)\n"
    "keys=[0]*8\n"
    "if sys.argv[3]=='1': keys[0]=1<<16; keys[3]=1<<18\n"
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

// The monitor's picture as RGB rows from the top.
std::string Grab(const XTopLevel& w) {
  return RunTool({"import", "-window", "root", "-crop",
                  std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
                      std::to_string(w.y),
                  "-depth", "8", "rgb:-"})
      .out;
}

// The share of pixels whose colour differs by more than 40 in a channel;
// 0 for pictures of different sizes.
double ChangedShare(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.size() < 3) return 0.0;
  size_t changed = 0;
  for (size_t p = 0; p + 2 < a.size(); p += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(uint8_t(a[p + c])) - int(uint8_t(b[p + c]))) > 40) {
        ++changed;
        break;
      }
    }
  }
  return double(changed) / double(a.size() / 3);
}

// The mean of the picture's channels.
double Mean(const std::string& rgb) {
  if (rgb.empty()) return -1.0;
  double sum = 0.0;
  for (char c : rgb) sum += uint8_t(c);
  return sum / double(rgb.size());
}

// Waits up to `seconds` for the monitor's mean to come within 8 of `want`;
// the last picture in *last.
bool WaitForMean(const XTopLevel& monitor, double want, int seconds, std::string* last) {
  for (int i = 0; i < seconds * 4; ++i) {
    *last = Grab(monitor);
    if (std::abs(Mean(*last) - want) <= 8.0) return true;
    Sleep(250);
  }
  return false;
}

}  // namespace

TEST(AppProgram, VisualChangeOnANewSong) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "sox", "xdotool", "import", "convert"}));
  apptest::VisualFiles visuals;
  ASSERT_EQ(visuals.Write(kWriteVisual, "01_Grau.vis", {"2", "1"}), "");
  ASSERT_EQ(visuals.Write(kWriteVisual, "02_Schwarz.vis", {"2", "0"}), "");

  const std::string home = apptest::FreshHome("program-visual-change");
  std::vector<std::string> songs;
  for (const char* name : {"eins", "zwei", "drei"}) {
    songs.push_back(home + "/" + name + ".wav");
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", songs.back(), "synth", "12", "sine", "440",
                       "vol", "0.25"})
                  .exitCode,
              0);
  }
  HANDLE process = apptest::StartWithoutSound(home, "VisualChangeProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  // The visuals fill the screen inside the skin's frame.
  const XTopLevel screen = apptest::MonitorScreen(monitor);
  // The start-up's first visual: the first of the list.
  std::string start;
  const bool first = WaitForMean(screen, 225.0, 10, &start);
  apptest::Shot("visual-change-program-start.png");
  EXPECT_TRUE(first) << "mean " << Mean(start) << " at the start; see visual-change-program-start.png";

  // A song handed to the running program plays at once.
  auto play = [&](const std::string& song) {
    HANDLE other = apptest::StartWithoutSound(home, "VisualChangeProgramTest", "\"" + song + "\"");
    EXPECT_EQ(0u, apptest::FinishProgram(other, 60000));
  };
  play(songs[0]);
  // The first song keeps the first visual (its first song shows the list's
  // first visual) ...
  Sleep(3000);
  const std::string during1 = Grab(screen);
  apptest::Shot("visual-change-program-song1.png");
  EXPECT_NEAR(Mean(during1), 225.0, 8.0) << "see visual-change-program-song1.png";
  // ... the second brings the next.
  play(songs[1]);
  std::string during2;
  const bool next = WaitForMean(screen, 0.0, 20, &during2);
  apptest::Shot("visual-change-program-song2.png");
  EXPECT_TRUE(next) << "mean " << Mean(during2) << " while the second song plays; see visual-change-program-song2.png";
  EXPECT_GT(ChangedShare(during1, during2), 0.95) << "the share of the picture the new song changed";
  // "Automatic" stops the change: the third song keeps the black visual.
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, kToAutomatic, "visual-change-program-menu.png"));
  play(songs[2]);
  std::string later = Grab(screen);
  for (int i = 0; i < 16; ++i) {
    Sleep(250);
    later = Grab(screen);
    if (Mean(later) > 8.0) break;
  }
  apptest::Shot("visual-change-program-song3.png");
  EXPECT_LT(ChangedShare(during2, later), 0.02) << "the third song changed the visual after \"Automatic\"";
  // The skin's buttons in the frame's bottom corners: the previous visual
  // (left) is the grey one again, the next (right) the black one.
  const struct {
    int x;
    double mean;
    const char* shot;
  } steps[] = {{12, 225.0, "visual-change-program-previous.png"},
               {monitor.width - 12, 0.0, "visual-change-program-next.png"}};
  for (const auto& step : steps) {
    apptest::Click(monitor.x + step.x, monitor.y + monitor.height - 12);
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(monitor.x + monitor.width + 40),
             std::to_string(monitor.y + monitor.height + 40)});
    std::string shown;
    const bool stepped = WaitForMean(screen, step.mean, 10, &shown);
    apptest::Shot(step.shot);
    EXPECT_TRUE(stepped) << "mean " << Mean(shown) << " after the button at " << step.x << "; see " << step.shot;
  }
  // "Pegelanzeige": the power meter's dial (the program's 320 x 240 picture,
  // as ImageMagick decodes it) with the needle standing in the tone.
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, kToPowerMeter, "visual-change-program-menu-power.png"));
  const std::string dial = RunTool({"convert", apptest::ProgramFolder() + "/Palette/PowerOut320.jpg", "-depth", "8", "rgb:-"}).out;
  std::string meter;
  double alike = 0.0;
  for (int i = 0; i < 20 && alike < 0.9; ++i) {
    Sleep(250);
    meter = Grab(screen);
    alike = dial.size() == meter.size() ? 1.0 - ChangedShare(dial, meter) : 0.0;
  }
  apptest::Shot("visual-change-program-power.png");
  EXPECT_GT(alike, 0.9) << "the monitor (" << screen.width << " x " << screen.height
                        << ") does not show the dial; see visual-change-program-power.png";
  size_t needle = 0;
  for (size_t p = 0; p + 2 < meter.size(); p += 3)
    if (uint8_t(meter[p]) >= 225 && uint8_t(meter[p + 1]) >= 221 && uint8_t(meter[p + 2]) >= 200 &&
        uint8_t(meter[p + 2]) <= 235)
      ++needle;
  EXPECT_GT(needle, 40u) << "no needle on the dial";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
