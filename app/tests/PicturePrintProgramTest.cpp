// The photo print's preview in the running program under Xvfb: a playlist
// of one photo whose side-car keeps only its green half in black and
// white, printed through "Datei" > "Cover und Liste drucken", shows the
// photo with its edits in the print dialog's preview (grey, no red): the
// pictures are drawn through the drawer the program installs at its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
namespace fs = std::filesystem;

struct SCount {
  int grey = 0, red = 0, green = 0;
};

// The pixels of a screen area near the green half's grey, and the red and
// green of the unedited photo.
SCount CountColours(const XTopLevel& w, int grey) {
  const std::string ppm = sonvera::testing::TestRoot() + "/picture-print-dialog.txt";
  const auto r = RunTool({"sh", "-c",
                          "import -window root -crop " + std::to_string(w.width) + "x" + std::to_string(w.height) +
                              "+" + std::to_string(w.x) + "+" + std::to_string(w.y) +
                              " +repage -depth 8 txt:- | tail -n +2 | sed 's/.*(\\([0-9]*\\),\\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2 \\3/'"});
  SCount c;
  const char* p = r.out.c_str();
  char* end = nullptr;
  for (;;) {
    const long red = std::strtol(p, &end, 10);
    if (end == p) break;
    p = end;
    const long green = std::strtol(p, &end, 10);
    p = end;
    const long blue = std::strtol(p, &end, 10);
    p = end;
    if (std::labs(red - grey) <= 14 && std::labs(green - grey) <= 14 && std::labs(blue - grey) <= 14 &&
        std::labs(red - green) <= 8)
      ++c.grey;
    if (red > 150 && green < 100 && blue < 100) ++c.red;
    if (green > 120 && red < 100 && blue < 130) ++c.green;
  }
  return c;
}

}  // namespace

TEST(PicturePrintProgram, ThePrintPreviewShowsThePhotoWithItsEdits) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"convert", "import", "xdotool"}));
  const std::string home = apptest::FreshHome("program-picture-print");
  const std::string folder = home + "/Bilder";
  fs::create_directories(folder);
  const std::string jpeg = folder + "/halves.jpg";
  ASSERT_EQ(RunTool({"convert", "-size", "320x240", "xc:#C83C3C", "(", "-size", "160x240", "xc:#3CA05A", ")",
                     "-geometry", "+160+0", "-composite", "-quality", "95", jpeg})
                .exitCode,
            0);
  RunTool({"sh", "-c",
           "printf '[Detail]\\nLeft=0.5\\nRight=1\\nTop=0\\nBottom=1\\n[ColorPalette]\\nbUseColorPalette=1\\n"
           "ColorPalette=BlackWhite\\n' > '" + folder + "/halves.jpx'"});
  const std::string list = home + "/fotos.m3u";
  RunTool({"sh", "-c", "printf '#EXTM3U\\n" + jpeg + "\\n' > '" + list + "'"});

  HANDLE process = apptest::StartWithoutSound(home, "PicturePrintProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::wstring environment = apptest::ProgramEnvironment(
      home, "PicturePrintProgramTest" + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=null"});
  HANDLE second = apptest::StartProgram(environment, list);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(apptest::FinishProgram(second), 0u);
  Sleep(3000);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("picture-print-program-list.png")});
  // The handed list comes with its name open for editing: Escape keeps it.
  RunTool({"xdotool", "key", "Escape"});
  Sleep(500);

  // "Datei", then from the bottom: "Beenden", "Cover und Liste drucken" and
  // its one item.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(window.x + 48), std::to_string(window.y + 15)});
  RunTool({"xdotool", "click", "1"});
  Sleep(400);
  RunTool({"xdotool", "key", "Up", "Up", "Right", "Return"});
  XTopLevel dialog;
  const bool opened = apptest::WaitForTopLevel("Wiedergabeliste drucken", true, 30, 0, &dialog);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("picture-print-program-dialog.png")});
  EXPECT_TRUE(opened) << "the print dialog did not open";
  if (opened) {
    const int grey = (77 * 0x3C + 150 * 0xA0 + 29 * 0x5A) >> 8;
    SCount seen;
    for (int i = 0; i < 50 && seen.grey < 400; ++i) {
      Sleep(200);
      seen = CountColours(dialog, grey);
    }
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("picture-print-program-preview.png")});
    EXPECT_GT(seen.grey, 400) << "the preview shows no black-and-white half";
    EXPECT_EQ(seen.red, 0) << "the cropped-away red half shows";
    EXPECT_EQ(seen.green, 0) << "the photo shows without its edits";
    RunTool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(apptest::WaitForTopLevel("Wiedergabeliste drucken", false));
  }
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}
