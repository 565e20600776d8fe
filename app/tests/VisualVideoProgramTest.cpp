// A visual that plays a video file in the running program: two setup files
// in the program's "Visuals" folder (written here by python) whose slot 5
// plays "VideoFX\Movies\visual-video-test.ovv", a motion-JPEG container
// of pictures ImageMagick encodes in rgb(200,100,100). The first visual
// shows the video as it is; the second holds "Einfärben" with an effect
// parameter that turns its hue to 119 degrees, so the monitor shows the
// video green, (102,200,101) by the effect's definition, instead of the
// (200,100,101) of the effect's own hue; the small picture stands in the
// middle of the monitor.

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
#include "platform/win32/kernel/Sync.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

constexpr int kMenuRowHeight = 18;
constexpr int kSeparatorHeight = 9;

// argv: the container's path, then the JPEG pictures of its frames.
const char* kWriteOvv =
    "import struct,sys\n"
    "out=sys.argv[1]; frames=[open(p,'rb').read() for p in sys.argv[2:]]\n"
    "largest=max(len(f) for f in frames)\n"
    "hd=bytearray(64); struct.pack_into('<q',hd,16,len(frames)); struct.pack_into('<i',hd,24,largest)\n"
    "struct.pack_into('<d',hd,40,10.0); struct.pack_into('<ii',hd,48,160,120)\n"
    "start=24+16+64+16+8*(len(frames)+1)+16\n"
    "body=b''; offs=[]\n"
    "for f in frames:\n"
    "  offs.append(start+len(body)); body+=bytes(16)+f\n"
    "offs.append(start+len(body))\n"
    "kids=b'OVJVHD64'+struct.pack('<Q',64)+bytes(hd)\n"
    "kids+=b'OVJVFT64'+struct.pack('<Q',8*len(offs))+b''.join(struct.pack('<Q',o) for o in offs)\n"
    "kids+=b'OVJVFL64'+struct.pack('<Q',len(body))+body\n"
    "open(out,'wb').write(b'OVRIFF64'+struct.pack('<Q',len(kids))+b'OVJVID64'+kids)\n";

// argv: the visual's path, then 1 for the coloured one. Slot 5 a video
// slot (looping) of the container; the coloured one holds key 131 with
// its hue parameter (id 0) at 21845.
const char* kWriteVisual =
    "import struct,sys\n"
    "out,coloured=sys.argv[1],sys.argv[2]=='1'\n"
    "keys=[0]*8\n"
    "if coloured: keys[4]=1<<3\n"
    "b=struct.pack('<4i',1,65535,0,0)+struct.pack('<11i',0,-1,0,0,0,0,0,0,0,0,0)\n"
    "b+=struct.pack('<8I',*keys)+bytes(32)+struct.pack('<i',0)+struct.pack('<I',0x8002)\n"
    "b+=bytes(4*(6+12+8+1+8+2))+struct.pack('<i',0)*10+bytes(20)+struct.pack('<i',15)+bytes(856-24)\n"
    "fm=bytearray(1328); p=b'VideoFX\\\\Movies\\\\visual-video-test.ovv'; fm[260:260+len(p)]=p\n"
    "data=struct.pack('<i8Iii',8,*keys,0,1)+bytes(4)+struct.pack('<q',21845)\n"
    "avif=struct.pack('<5i',20,1,5,0,len(data))+data\n"
    "track=bytearray(644); struct.pack_into('<i',track,0,1); struct.pack_into('<i',track,568,3)\n"
    "chunks=b''\n"
    "for n in range(24):\n"
    "  chunks+=b'SPLT'+struct.pack('<I',644)+(bytes(track) if n==5 else bytes(644))\n"
    "  if n==5:\n"
    "    chunks+=b'FMFI'+struct.pack('<I',len(fm))+bytes(fm)\n"
    "    if coloured: chunks+=b'AVIF'+struct.pack('<I',len(avif))+avif\n"
    "    chunks+=b'AVII'+struct.pack('<I',len(b))+b\n"
    "stup=b'STUP'+chunks\n"
    "form=b'MAKE'+b'LIST'+struct.pack('<I',len(stup))+stup\n"
    "open(out,'wb').write(b'RIFF'+struct.pack('<I',len(form))+form)\n";

bool WaitForColour(const XTopLevel& monitor, const int want[3], int tolerance, int rgb[3]) {
  for (int i = 0; i < 40; ++i) {
    const XTopLevel screen = apptest::MonitorScreen(monitor);
    if (apptest::ScreenColour(screen.x + screen.width / 2 - 8, screen.y + screen.height / 2 - 8, 16, rgb) &&
        apptest::Distance(rgb, want) <= tolerance)
      return true;
    Sleep(250);
  }
  return false;
}

// The container in the program's "VideoFX\Movies" folder ("" when it was
// written) and the two visuals.
std::string WriteVideoAndVisuals(apptest::VisualFiles& visuals, std::string* ovv) {
  const std::string movies = apptest::ProgramFolder() + "/VideoFX/Movies";
  RunTool({"mkdir", "-p", movies});
  *ovv = movies + "/visual-video-test.ovv";
  std::vector<std::string> argv{"python3", "-c", kWriteOvv, *ovv};
  for (int n = 0; n < 3; ++n) {
    const std::string jpeg = sonvera::testing::TestRoot() + "/visual-video-" + std::to_string(n) + ".jpg";
    if (RunTool({"convert", "-size", "160x120", "xc:rgb(200,100,100)", "-quality", "95", jpeg}).exitCode != 0)
      return "convert failed";
    argv.push_back(jpeg);
  }
  const auto written = RunTool(argv);
  if (written.exitCode != 0) return written.err;
  std::string error = visuals.Write(kWriteVisual, "96_Film.vis", {"0"});
  if (error.empty()) error = visuals.Write(kWriteVisual, "97_Film Farbe.vis", {"1"});
  return error;
}

}  // namespace

TEST(AppProgram, VisualVideoFilePlaysWithItsEffectParameters) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "xdotool", "import", "convert"}));
  apptest::VisualFiles visuals;
  std::string ovv;
  ASSERT_EQ(WriteVideoAndVisuals(visuals, &ovv), "");

  const std::string home = apptest::FreshHome("program-visual-video");
  HANDLE process = apptest::StartWithoutSound(home, "VisualVideoProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  const int video[3] = {200, 100, 100}, green[3] = {102, 200, 101};
  int rgb[3] = {};
  // The list's first visual at the start: the video itself.
  const bool plays = WaitForColour(monitor, video, 10, rgb);
  apptest::Shot("visual-video-program-plain.png");
  EXPECT_TRUE(plays) << "the monitor shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                     << "; see visual-video-program-plain.png";
  // The list's last visual (the coloured one), above the built-in rows.
  const int kBuiltIns = kMenuRowHeight * 2 + kSeparatorHeight;
  const int toVisual = kBuiltIns + kMenuRowHeight * 2 + (kMenuRowHeight + kSeparatorHeight) * 3;
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, toVisual, "visual-video-program-menu.png"));
  const bool coloured = WaitForColour(monitor, green, 10, rgb);
  apptest::Shot("visual-video-program-coloured.png");
  EXPECT_TRUE(coloured) << "the monitor shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                        << "; see visual-video-program-menu.png and -coloured.png";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  RunTool({"rm", "-f", ovv});
}

// The main window's own full-screen view ("V" in the main window) shows the
// engine's picture: the first visual's video in the middle of the screen,
// black around it; Escape ends it.
TEST(AppProgram, VisualVideoShowsInTheMainWindowsFullScreenView) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "xdotool", "import", "convert"}));
  apptest::VisualFiles visuals;
  std::string ovv;
  ASSERT_EQ(WriteVideoAndVisuals(visuals, &ovv), "");
  const std::string home = apptest::FreshHome("program-visual-video-fullscreen");
  HANDLE process = apptest::StartWithoutSound(home, "VisualVideoFullscreenProgramTest");
  XTopLevel main;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &main));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  // A click on the main window's caption gives it the keys.
  apptest::Click(main.x + main.width / 2, main.y + 6);
  Sleep(300);
  RunTool({"xdotool", "key", "v"});
  int width = 0, height = 0;
  {
    std::istringstream geometry(RunTool({"xdotool", "getdisplaygeometry"}).out);
    geometry >> width >> height;
  }
  ASSERT_GT(width, 0);
  const int video[3] = {200, 100, 100}, black[3] = {0, 0, 0};
  int rgb[3] = {}, corner[3] = {};
  bool shown = false;
  for (int i = 0; i < 40 && !shown; ++i) {
    Sleep(250);
    shown = apptest::ScreenColour(width / 2 - 8, height / 2 - 8, 16, rgb) && apptest::Distance(rgb, video) <= 10 &&
            apptest::ScreenColour(width / 2 - 8, height / 2 - 150, 16, corner) &&
            apptest::Distance(corner, black) <= 12;
  }
  apptest::Shot("visual-video-program-fullscreen.png");
  EXPECT_TRUE(shown) << "the middle of the screen shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                     << ", above it " << corner[0] << " " << corner[1] << " " << corner[2]
                     << "; see visual-video-program-fullscreen.png";
  RunTool({"xdotool", "key", "Escape"});
  bool ended = false;
  for (int i = 0; i < 40 && !ended; ++i) {
    Sleep(250);
    ended = apptest::ScreenColour(width / 2 - 8, height / 2 - 8, 16, rgb) && apptest::Distance(rgb, video) > 40;
  }
  apptest::Shot("visual-video-program-fullscreen-ended.png");
  EXPECT_TRUE(ended) << "the screen still shows the video after Escape";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  RunTool({"rm", "-f", ovv});
}
