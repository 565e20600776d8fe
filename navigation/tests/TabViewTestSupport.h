#pragma once
// What the laid-out page tests share: the default skin beside the test
// program copied into the test's folder with a Dialogs folder of its own,
// holding a page layout with the base's six controls and one without them.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"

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
  const fs::path skin = fs::path(sonvera::testing::TestRoot()) / ("tabview-skin-" + std::to_string(getpid()));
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

}  // namespace tabview_test
