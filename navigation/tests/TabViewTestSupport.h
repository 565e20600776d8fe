#pragma once
// What the laid-out page tests share: the default skin beside the test
// program copied into the test's folder with a Dialogs folder of its own,
// holding a page layout with the base's six controls and one without them.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"

namespace tabview_test {

namespace fs = std::filesystem;

inline const char kFullLayout[] = R"([dialog]
name                = TabViewTest
template            = EmbeddedPanelDialog
controlTemplateFile = Controls.ini

[IDC_BTN_BACK]
create   = create
type     = COV_UniButton
template = DefaultButton
text     = <
style    = WS_CHILD | WS_VISIBLE
position = 4, 4, 40, 28

[IDC_BTN_FORWARD]
create   = create
type     = COV_UniButton
template = DefaultButton
text     = >
style    = WS_CHILD | WS_VISIBLE
position = 44, 4, 80, 28

[IDC_STC_BACK]
create   = create
type     = COV_Static
template = DefaultStatic
style    = WS_CHILD | WS_VISIBLE
position = 84, 4, 200, 28

[IDC_STC_FORWARD]
create   = create
type     = COV_Static
template = DefaultStatic
style    = WS_CHILD | WS_VISIBLE
position = 204, 4, 320, 28

[IDC_CHK_SPLITTER_1]
create   = create
type     = COV_UniButton
template = DefaultCheckBox
style    = WS_CHILD | WS_VISIBLE
position = 4, 40, 120, 60

[IDC_CHK_SPLITTER_2]
create   = create
type     = COV_UniButton
template = DefaultCheckBox
style    = WS_CHILD | WS_VISIBLE
position = 124, 40, 240, 60
)";

inline const char kBareLayout[] =
    "[dialog]\n"
    "name                = TabViewBare\n"
    "template            = EmbeddedPanelDialog\n"
    "controlTemplateFile = Controls.ini\n";

// The default skin beside the test program, copied with a Dialogs folder
// of the test's own.
inline std::string MakeSkin() {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path source = program / "Skins" / "Default";
  // A folder of its own for each skin made: the process's ini cache keeps
  // the layouts it read by path, so a case that rewrote the folder of an
  // earlier case's skin would be shown that case's layouts. The earlier
  // folder goes.
  static int made = 0;
  const fs::path root = fs::path(sonvera::testing::TestRoot());
  const std::string stem = "tabview-skin-" + std::to_string(getpid()) + "-";
  if (made > 0) fs::remove_all(root / (stem + std::to_string(made)));
  const fs::path skin = root / (stem + std::to_string(++made));
  fs::remove_all(skin);
  fs::create_directories(skin / "OVGUI" / "Dialogs");
  // Copies, not links: the designer keeps every file it opens inside the
  // skin's folder, links resolved.
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().filename() != "OVGUI")
      fs::copy(entry.path(), skin / entry.path().filename(), fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(source / "OVGUI"))
    if (entry.path().filename() != "Dialogs")
      fs::copy(entry.path(), skin / "OVGUI" / entry.path().filename(), fs::copy_options::recursive);
  std::ofstream(skin / "OVGUI" / "Dialogs" / "TabViewTest.ini") << kFullLayout;
  std::ofstream(skin / "OVGUI" / "Dialogs" / "TabViewBare.ini") << kBareLayout;
  return skin.string();
}

// Copies files of the default skin's dialog folder (page layouts and the
// pictures they name) into a skin MakeSkin made.
inline void CopyDefaultDialogFiles(const std::string& skin, std::initializer_list<const char*> files) {
  const fs::path dialogs = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default" / "OVGUI" / "Dialogs";
  for (const char* file : files)
    fs::copy_file(dialogs / file, fs::path(skin) / "OVGUI" / "Dialogs" / file, fs::copy_options::overwrite_existing);
}

// How much of a control's inside (2 pixels in from its edges) is dark (luma
// below 90) and how much light (above 170), as shares of its pixels, read
// from `window`'s picture. A skinned button of the default skin is mostly
// dark with light letters; a system button mostly light.
struct FaceShares {
  double dark = 0, light = 0;
};
inline FaceShares Face(HWND window, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  long dark = 0, light = 0, all = 0;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = r.left + 2; x < r.right - 2; ++x) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      const int luma = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
      ++all;
      if (luma < 90) ++dark;
      if (luma > 170) ++light;
    }
  FaceShares shares;
  if (all > 0) shares = FaceShares{static_cast<double>(dark) / all, static_cast<double>(light) / all};
  return shares;
}

}  // namespace tabview_test
