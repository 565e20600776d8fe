#pragma once
// A system tray for tests under Xvfb: `trayer` started and stopped as a
// desktop would run it, the owner of the tray selection, the window tree
// as `xwininfo -root -tree` lists it, and the colours a window shows.

#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sonvera::testing {

class Trayer {
 public:
  Trayer() = default;
  ~Trayer() { Stop(); }
  Trayer(const Trayer&) = delete;
  Trayer& operator=(const Trayer&) = delete;
  // Starts trayer at the top right of the screen; false when it cannot start.
  bool Start();
  // Ends it and waits for it; nothing when it does not run.
  void Stop();

 private:
  pid_t m_pid = 0;
};

// Whether some client owns _NET_SYSTEM_TRAY_S<screen> of $DISPLAY.
bool TrayOwned();

// One line of `xwininfo -root -tree`: its depth in the tree (by indent),
// its id ("0x..."), name and place on the screen.
struct TreeWindow {
  size_t indent = 0;
  std::string id;
  std::string name;
  int width = 0, height = 0, x = 0, y = 0;
};
std::vector<TreeWindow> WindowTree();
// The first window of the tree with this name.
bool FindTreeWindow(const std::string& name, TreeWindow& found);
// The indent of the root's children.
size_t TopLevelIndent();
// The colours (0xRRGGBB) a mapped window shows; empty when it is gone.
std::set<unsigned long> WindowColours(const std::string& id);

}  // namespace sonvera::testing
