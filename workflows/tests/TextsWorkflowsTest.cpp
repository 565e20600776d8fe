// Workflows of the texts the windows show a person, read off the screen
// with tesseract: the about box's name, version and build date in the
// German interface.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// "Hilfe -> Über sonvera...": the program's name and its version stand on
// lines of their own (not run together as "sonveraVersion"), and the build
// date names its month in German, as the interface speaks.
TEST(Workflow, TheAboutBoxNamesItsVersionAndItsBuildDateInGerman) {
  Session s("about-texts");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuHelp, 9));  // "Über sonvera..."
  const std::optional<Window> about = WaitForNewDialog(s, before);
  ASSERT_TRUE(about) << "no about box";
  Pause(800);
  Screenshot("about-texts");
  // The box's upper part, beside the program's icon: name, version, date.
  const auto read = sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-about-texts.png"),
                                                      about->rect.x + 60, about->rect.y + 40, 300, 70);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Version: 0.1")) << "it reads:\n" << read.text;
  EXPECT_FALSE(sonvera::testing::TextShows(read.text, "sonveraVersion", 0)) << "it reads:\n" << read.text;
  static const char* const kGerman[] = {"Januar",    "Februar", "M\u00e4rz",    "April",    "Mai",      "Juni",
                                        "Juli",      "August",  "September", "Oktober", "November", "Dezember"};
  static const char* const kEnglishOnly[] = {"January", "February", "March", "May", "June", "July", "October",
                                             "December"};
  bool german = false;
  for (const char* month : kGerman) german |= sonvera::testing::TextShows(read.text, month, 0);
  EXPECT_TRUE(german) << "the build date names no German month; it reads:\n" << read.text;
  for (const char* month : kEnglishOnly)
    EXPECT_FALSE(sonvera::testing::TextShows(read.text, month, 0)) << "an English month; it reads:\n" << read.text;
  Key("Escape");
  for (int i = 0; i < 50 && WindowRect(about->id).width > 0; ++i) Pause(100);
  EXPECT_EQ(0, WindowRect(about->id).width) << "Escape did not close the about box";
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
