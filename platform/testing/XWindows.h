#pragma once
// The top-level windows an X server shows, and the close request a window
// manager's close button sends: for tests that drive a whole program from
// outside, as a person at the screen would.

#include <string>
#include <vector>

namespace sonvera::testing {

struct XTopLevel {
  unsigned long id = 0;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The children of the root window of $DISPLAY, without those whose input
// shape is empty (they let every click through: a fading splash, a
// darkening layer); empty without a display.
std::vector<XTopLevel> XTopLevels();
// Sends WM_DELETE_WINDOW to the window; false without a display.
bool XRequestClose(unsigned long window);

}  // namespace sonvera::testing
