// A visual file in the running program: a setup file in the program's
// "Visuals" folder (written here by python from the stored layout of a
// video slot: an empty visualiser with "color enhance 3" and "Inverse"
// held) is the first visual at the start and is listed in the video
// monitor's right-click menu; after "Spektrum", choosing it
// puts its effect chain on the slot, so the monitor shows the black frame
// brightened by 30 and then inverted (225 in every channel); "Spektrum"
// brings the black analyser back; "Lade Visualizer-Setup..." with the
// file's path typed into its dialog shows the visual again.

#include <gtest/gtest.h>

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

// The menu's rows and separators.
constexpr int kMenuRowHeight = 18;
constexpr int kSeparatorHeight = 9;

// The visual: slot 16 an audio-visualiser slot of renderer 2 (draws
// nothing into the frame cleared black), keys 16 and 114 held.
const char* kWriteVisual =
    "import struct,sys\n"
    "b=struct.pack('<4i',1,65535,2,0)+struct.pack('<11i',0,-1,0,0,0,0,0,0,0,0,0)\n"
    "keys=[0]*8; keys[0]=1<<16; keys[3]=1<<18\n"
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


bool WaitForColour(const XTopLevel& monitor, const int want[3], int tolerance, int rgb[3]) {
  for (int i = 0; i < 40; ++i) {
    // The screen's top-left corner, which the monitor's menu never covers.
    const XTopLevel screen = apptest::MonitorScreen(monitor);
    if (apptest::ScreenColour(screen.x + 8, screen.y + 8, 24, rgb) &&
        apptest::Distance(rgb, want) <= tolerance)
      return true;
    Sleep(250);
  }
  return false;
}

}  // namespace

TEST(AppProgram, VisualFileFromTheMonitorsMenuPutsItsEffectsOnTheScreen) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"python3", "xdotool", "import", "convert"}));
  apptest::VisualFiles visuals;
  ASSERT_EQ(visuals.Write(kWriteVisual, "99_Negativ Test.vis"), "");
  const std::string visual = apptest::VisualFiles::Folder() + "/99_Negativ Test.vis";

  const std::string home = apptest::FreshHome("program-visual-file");
  HANDLE process = apptest::StartWithoutSound(home, "VisualFileProgramTest");
  XTopLevel main, monitor;
  ASSERT_NO_FATAL_FAILURE(apptest::OpenVideoMonitor(process, home, &main, &monitor));
  const int black[3] = {0, 0, 0}, shown[3] = {225, 225, 225};
  int rgb[3] = {};
  // The only file of the list is the start-up's first visual; "Spektrum"
  // makes the picture black.
  const bool first = WaitForColour(monitor, shown, 6, rgb);
  apptest::Shot("visual-file-program-start.png");
  EXPECT_TRUE(first) << rgb[0] << " " << rgb[1] << " " << rgb[2] << " at the start";
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, 0, "visual-file-program-menu-spectrum.png"));
  EXPECT_TRUE(WaitForColour(monitor, black, 12, rgb)) << rgb[0] << " " << rgb[1] << " " << rgb[2];

  // Rows from the bottom: "Spektrum", "Pegelanzeige", a separator,
  // "Automatic", "No Visualizer", a separator, "Fotoshow-Optionen", a
  // separator, the two file rows, a separator, then the last visual of the
  // list.
  const int kBuiltIns = kMenuRowHeight * 2 + kSeparatorHeight;  // "Pegelanzeige" to "Automatic"
  const int toVisual = kBuiltIns + kMenuRowHeight * 2 + (kMenuRowHeight + kSeparatorHeight) * 3;
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, toVisual, "visual-file-program-menu.png"));
  const bool negated = WaitForColour(monitor, shown, 6, rgb);
  apptest::Shot("visual-file-program-shown.png");
  EXPECT_TRUE(negated) << "the monitor shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                       << " after the visual was chosen; see visual-file-program-menu.png and -shown.png";
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, 0, "visual-file-program-menu-again.png"));
  const bool back = WaitForColour(monitor, black, 12, rgb);
  apptest::Shot("visual-file-program-spectrum.png");
  EXPECT_TRUE(back) << rgb[0] << " " << rgb[1] << " " << rgb[2] << " after \"Spektrum\"";
  // "Lade Visualizer-Setup..." (above "Speichere", "Fotoshow-Optionen" and
  // "No Visualizer"): the file dialog, the visual's path typed, Return.
  const int toLoad = kBuiltIns + kMenuRowHeight * 2 + (kMenuRowHeight + kSeparatorHeight) * 2;
  ASSERT_TRUE(apptest::ChooseMenuRowAbove(monitor, toLoad, "visual-file-program-menu-load.png"));
  XTopLevel dialog;
  const bool opened = apptest::WaitForTopLevel("Load Video Setup", true, 20, 0, &dialog);
  apptest::Shot("visual-file-program-dialog.png");
  ASSERT_TRUE(opened) << "no file dialog; see visual-file-program-dialog.png";
  RunTool({"xdotool", "type", "--delay", "20", sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(visual))});
  Sleep(300);
  apptest::Shot("visual-file-program-dialog-typed.png");
  RunTool({"xdotool", "key", "Return"});
  EXPECT_TRUE(apptest::WaitForTopLevel("Load Video Setup", false, 20, 0, &dialog)) << "the file dialog stayed open";
  const bool loaded = WaitForColour(monitor, shown, 6, rgb);
  apptest::Shot("visual-file-program-loaded.png");
  EXPECT_TRUE(loaded) << "the monitor shows " << rgb[0] << " " << rgb[1] << " " << rgb[2]
                      << " after the file dialog; see visual-file-program-loaded.png";
  ASSERT_TRUE(sonvera::testing::XRequestClose(main.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
