#pragma once
// What the program tests of the video monitor share: opening it from the
// menu bar after the start, opening its right-click menu and choosing a
// row of it, and reading colours of
// the screen (ImageMagick's `import` of the root window).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/AppTestSupport.h"
#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"

namespace apptest {

// The folder the program runs from.
inline std::string ProgramFolder() {
  const std::string program = SONVERA_PROGRAM_PATH;
  return program.substr(0, program.find_last_of('/'));
}

// Visual files in the program's "Visuals" folder, each written by a python
// script (its path the script's first argument, then `arguments`) and
// removed again when the object goes.
class VisualFiles {
 public:
  VisualFiles() { sonvera::testing::RunTool({"mkdir", "-p", Folder()}); }
  ~VisualFiles() {
    for (const std::string& path : m_paths) sonvera::testing::RunTool({"rm", "-f", path});
  }
  static std::string Folder() { return ProgramFolder() + "/Visuals"; }
  // The script's error output when it failed, else empty.
  std::string Write(const char* script, const std::string& name, const std::vector<std::string>& arguments = {}) {
    const std::string path = Folder() + "/" + name;
    m_paths.push_back(path);
    std::vector<std::string> argv{"python3", "-c", script, path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto written = sonvera::testing::RunTool(argv);
    return written.exitCode == 0 ? std::string() : "python3: " + written.err;
  }

 private:
  std::vector<std::string> m_paths;
};

// The frame the program's skin draws around the monitor's screen: the
// thickness of each side, from "Interior" of the skin's [VIDEOMONITOR]
// section and the size of its "videobg1.jpg" (no frame without them).
struct MonitorFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
inline MonitorFrame SkinMonitorFrame() {
  MonitorFrame frame;
  const std::string skin = ProgramFolder() + "/Skins/Default/";
  std::ifstream ini(skin + "Surface.ini");
  std::string line;
  bool inSection = false;
  int l = 0, t = 0, r = 0, b = 0;
  bool found = false;
  while (std::getline(ini, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inSection = line == "[VIDEOMONITOR]";
    else if (inSection && line.rfind("Interior=", 0) == 0)
      found = std::sscanf(line.c_str() + 9, "%d,%d,%d,%d", &l, &t, &r, &b) == 4;
  }
  if (!found) return frame;
  const auto size = sonvera::testing::RunTool({"identify", "-format", "%w %h", skin + "videobg1.jpg"});
  std::istringstream in(size.out);
  int w = 0, h = 0;
  if (size.exitCode != 0 || !(in >> w >> h)) return frame;
  frame.left = l, frame.top = t, frame.right = w - r, frame.bottom = h - b;
  return frame;
}

// The monitor's screen on the root window: the window less the skin's
// frame.
inline sonvera::testing::XTopLevel MonitorScreen(const sonvera::testing::XTopLevel& monitor) {
  const MonitorFrame frame = SkinMonitorFrame();
  sonvera::testing::XTopLevel screen = monitor;
  screen.x += frame.left;
  screen.y += frame.top;
  screen.width -= frame.left + frame.right;
  screen.height -= frame.top + frame.bottom;
  return screen;
}

// "Fenster" of the menu bar, then its first entry "Videomonitor".
inline bool ChooseVideoMonitorEntry(const sonvera::testing::XTopLevel& main) {
  const size_t before = Popups(main.id).size();
  std::vector<sonvera::testing::XTopLevel> menus;
  for (int attempt = 0; attempt < 3 && menus.size() <= before; ++attempt) {
    // "Fenster" lies 386 pixels into the bar.
    Click(main.x + 48 + 338, main.y + 15);
    for (int i = 0; i < 30 && menus.size() <= before; ++i) {
      Sleep(100);
      menus = Popups(main.id);
    }
  }
  if (menus.size() <= before) return false;
  Sleep(300);
  const sonvera::testing::XTopLevel& menu = menus.back();
  Click(menu.x + 40, menu.y + 9);
  return true;
}

// After the program's start: its shown main window and dialog, then
// "Fenster" > "Videomonitor" until the monitor shows. Without a monitor:
// with `failureShot` a shot of the screen, the program closed and a
// failure naming the shot; otherwise a fatal failure.
inline void OpenVideoMonitor(HANDLE process, const std::string& home, sonvera::testing::XTopLevel* main,
                             sonvera::testing::XTopLevel* monitor, const char* failureShot = nullptr) {
  ASSERT_NO_FATAL_FAILURE(WaitForShownMainWindow(process, home, main));
  ASSERT_TRUE(WaitForLogLine(home, "Show Dialog"));
  Sleep(1000);
  FindTopLevel("sonvera", 700, main);
  ASSERT_TRUE(ChooseVideoMonitorEntry(*main)) << "the Window menu did not open";
  const bool shown = WaitForTopLevel("Videomonitor", true, 20, 0, monitor);
  if (failureShot == nullptr) {
    ASSERT_TRUE(shown);
    return;
  }
  if (!shown) {
    Shot(failureShot);
    EXPECT_TRUE(sonvera::testing::XRequestClose(main->id));
    FinishProgram(process);
    FAIL() << "no video monitor window showed; see " << failureShot;
  }
}

// A right click on the monitor's picture until its menu opens; the menu
// (the tallest of the new popups: the program keeps small ones of its
// own), or false when none opened. `before` receives the popups counted
// before the click.
inline bool OpenMonitorMenu(const sonvera::testing::XTopLevel& monitor, sonvera::testing::XTopLevel* menu,
                            size_t* before) {
  *before = Popups(0).size();
  const sonvera::testing::XTopLevel screen = MonitorScreen(monitor);
  Click(screen.x + 60, screen.y + 60, 3);
  std::vector<sonvera::testing::XTopLevel> menus;
  for (int i = 0; i < 30 && menus.size() <= *before; ++i) {
    Sleep(100);
    menus = Popups(0);
  }
  if (menus.size() <= *before) return false;
  Sleep(300);
  *menu = menus.back();
  return true;
}

// A right click on the monitor's picture, then the menu row at `rowY`
// pixels below the menu's top edge.
inline bool ChooseMonitorMenuRow(const sonvera::testing::XTopLevel& monitor, int rowY) {
  sonvera::testing::XTopLevel menu;
  size_t before = 0;
  if (!OpenMonitorMenu(monitor, &menu, &before)) return false;
  Click(menu.x + 60, menu.y + rowY);
  Sleep(300);
  return true;
}

// The mean colour of a square of the screen (red, green, blue).
inline bool ScreenColour(int x, int y, int size, int rgb[3]) {
  const std::string crop = std::to_string(size) + "x" + std::to_string(size) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const auto r = sonvera::testing::RunTool(
      {"sh", "-c",
       "import -window root -crop " + crop +
           " png:- | convert png:- -format '%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] "
           "%[fx:round(mean.b*255)]' info:"});
  std::istringstream in(r.out);
  return static_cast<bool>(in >> rgb[0] >> rgb[1] >> rgb[2]);
}

// ffmpeg's mean colour of a part of the clip's picture two seconds in (the
// crop as ffmpeg's "w:h:x:y"); false when ffmpeg gives none.
inline bool DecodedColour(const std::string& clip, const std::string& crop, int rgb[3]) {
  const auto r = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-ss", "2", "-i", clip, "-frames:v", "1", "-vf",
                                            "crop=" + crop + ",scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f",
                                            "rawvideo", "-"});
  if (r.exitCode != 0 || r.out.size() != 3) return false;
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(r.out[size_t(c)]);
  return true;
}

// The largest channel difference of two colours.
inline int Distance(const int a[3], const int b[3]) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
  return worst;
}

// The mean colour of a square of a picture file (red, green, blue).
inline bool PictureColour(const std::string& path, int x, int y, int size, int rgb[3]) {
  const auto r = sonvera::testing::RunTool(
      {"convert", path, "-crop",
       std::to_string(size) + "x" + std::to_string(size) + "+" + std::to_string(x) + "+" + std::to_string(y),
       "-format", "%[fx:round(mean.r*255)] %[fx:round(mean.g*255)] %[fx:round(mean.b*255)]", "info:"});
  std::istringstream in(r.out);
  return static_cast<bool>(in >> rgb[0] >> rgb[1] >> rgb[2]);
}

// The skin's frame around the monitor's screen as its "videobg1.jpg" has
// it: the corners (with the visual's menu button and the exit button) at
// their size at the window's corners, the bands beside the screen. The
// pointer is moved off the monitor first (a button under it shows its
// mouse-over picture). `shot` names the screenshot the failures point to.
inline void ExpectSkinFrame(const sonvera::testing::XTopLevel& monitor, const std::string& shot) {
  const MonitorFrame frame = SkinMonitorFrame();
  ASSERT_GT(frame.top, 0) << "the skin has no monitor frame";
  const std::string picture = ProgramFolder() + "/Skins/Default/videobg1.jpg";
  const auto size = sonvera::testing::RunTool({"identify", "-format", "%w %h", picture});
  std::istringstream in(size.out);
  int pw = 0, ph = 0;
  ASSERT_TRUE(in >> pw >> ph) << size.err;
  sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(monitor.x + monitor.width + 40),
                             std::to_string(monitor.y + monitor.height + 40)});
  Sleep(400);
  const int W = monitor.width, H = monitor.height;
  const struct {
    int px, py, wx, wy, size;  // in the picture, in the window
    const char* what;
  } places[] = {{6, 9, 6, 9, 8, "the top left corner's button"},
                {pw - 16, 9, W - 16, 9, 8, "the top right corner's button"},
                {4, ph - 12, 4, H - 12, 8, "the bottom left corner's button"},
                {pw - 12, ph - 12, W - 12, H - 12, 8, "the bottom right corner's button"},
                // The corners' ground beside their buttons.
                {frame.left - 2, 14, frame.left - 2, 14, 2, "the top left corner"},
                {pw - frame.right, 14, W - frame.right, 14, 2, "the top right corner"},
                {frame.left - 2, ph - 14, frame.left - 2, H - 14, 2, "the bottom left corner"},
                {pw - frame.right, ph - 14, W - frame.right, H - 14, 2, "the bottom right corner"},
                {frame.left / 2 - 4, ph / 2, frame.left / 2 - 4, H / 2, 8, "the left band"},
                {pw - frame.right / 2 - 4, ph / 2, W - frame.right / 2 - 4, H / 2, 8, "the right band"},
                {pw / 2 - 4, ph - frame.bottom / 2 - 4, W / 2 - 4, H - frame.bottom / 2 - 4, 8, "the bottom band"}};
  for (const auto& p : places) {
    int want[3] = {0, 0, 0}, seen[3] = {0, 0, 0};
    ASSERT_TRUE(PictureColour(picture, p.px, p.py, p.size, want));
    ASSERT_TRUE(ScreenColour(monitor.x + p.wx, monitor.y + p.wy, p.size, seen));
    EXPECT_LE(Distance(seen, want), 12) << p.what << " shows " << seen[0] << "," << seen[1] << "," << seen[2]
                                        << " where the skin has " << want[0] << "," << want[1] << "," << want[2]
                                        << "; see " << shot;
  }
}

// A right click on the monitor's picture, then the row whose middle lies
// `up` pixels above the middle of the menu's last row; true once the chosen
// row has closed the menu. Shots of the open menu and after the choice.
inline bool ChooseMenuRowAbove(const sonvera::testing::XTopLevel& monitor, int up, const std::string& shot) {
  sonvera::testing::XTopLevel menu;
  size_t before = 0;
  if (!OpenMonitorMenu(monitor, &menu, &before)) return false;
  Shot(shot);
  // The menu: the tallest of the popups (the program keeps small ones of
  // its own).
  for (const sonvera::testing::XTopLevel& m : Popups(0))
    if (m.height > menu.height) menu = m;
  Click(menu.x + 60, menu.y + menu.height - 10 - up);
  for (int i = 0; i < 30 && Popups(0).size() > before; ++i) Sleep(100);
  Shot(shot.substr(0, shot.size() - 4) + "-chosen.png");
  return Popups(0).size() <= before;
}

}  // namespace apptest
