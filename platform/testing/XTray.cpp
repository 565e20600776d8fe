#include "platform/testing/XTray.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <regex>
#include <sstream>

#include "platform/testing/Tool.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace sonvera::testing {

bool Trayer::Start() {
  if (m_pid > 0) return true;
  std::vector<std::string> args = {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                   "--height", "24", "--SetDockType", "false", "--SetPartialStrut", "false"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // On a loaded machine trayer now and then ends at once with "cannot open
  // display" although the server runs; it is started again then. It has
  // started when it owns the tray or still runs after a few seconds.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (posix_spawnp(&m_pid, "trayer", nullptr, nullptr, argv.data(), environ) != 0) {
      m_pid = 0;
      return false;
    }
    bool ended = false;
    for (int step = 0; step < 50 && !ended; ++step) {
      if (TrayOwned()) return true;
      ended = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
      if (!ended) usleep(100 * 1000);
    }
    if (!ended) return true;
    m_pid = 0;
  }
  return false;
}

void Trayer::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
  m_pid = 0;
}

bool TrayOwned() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
  bool owned = XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != 0;
  XCloseDisplay(d);
  return owned;
}

std::vector<TreeWindow> WindowTree() {
  std::vector<TreeWindow> out;
  // A window that vanishes while xwininfo walks makes it stop early; what
  // it listed until then is still good.
  auto r = RunTool({"xwininfo", "-root", "-tree"});
  std::istringstream lines(r.out);
  std::string line;
  // 0x200004 "name": ("res" "class")  24x24+0+0  +1256+0
  static const std::regex re(
      R"re(^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)):.*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)re");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, re)) continue;
    TreeWindow w;
    w.indent = m[1].length();
    w.id = m[2];
    w.name = m[3];
    w.width = std::stoi(m[4]);
    w.height = std::stoi(m[5]);
    w.x = std::stoi(m[6]);
    w.y = std::stoi(m[7]);
    out.push_back(w);
  }
  return out;
}

bool FindTreeWindow(const std::string& name, TreeWindow& found) {
  for (auto& w : WindowTree())
    if (w.name == name) {
      found = w;
      return true;
    }
  return false;
}

size_t TopLevelIndent() {
  size_t top = SIZE_MAX;
  for (auto& w : WindowTree()) top = std::min(top, w.indent);
  return top;
}

std::set<unsigned long> WindowColours(const std::string& id) {
  std::set<unsigned long> colours;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return colours;
  auto window = static_cast<::Window>(std::stoul(id, nullptr, 16));
  // The window may be gone by now; Xlib's default handler would end the test.
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attrs;
  if (XGetWindowAttributes(d, window, &attrs) && attrs.map_state == IsViewable) {
    if (XImage* image = XGetImage(d, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap)) {
      for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
      XDestroyImage(image);
    }
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return colours;
}

}  // namespace sonvera::testing
