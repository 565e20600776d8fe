// The pages' code-made toggles in the skin's look, as a person sees them:
// the online page's "Titelliste" button above its title list is the skin's
// dark button with light letters (a light system button before), and a
// click on it opens the list.
#include <gtest/gtest.h>

#include <string>

#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
using Picture = sonvera::testing::ScreenPicture;

TEST(Workflow, TheOnlinePagesTitleListButtonIsTheSkinsAndOpensTheList) {
  Session s("online-titlelist");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  Pause(1000);
  // "Startseite" in the navigator opens the online page.
  const Point home = s.InMain({60, 203});
  Click(home.x, home.y);
  Pause(3000);
  // The share of a part's pixels whose grey level is above `level`.
  auto lighter = [](const Picture& p, Point at, int width, int height, int level) {
    long n = 0, all = 0;
    for (int y = at.y; y < at.y + height; ++y)
      for (int x = at.x; x < at.x + width; ++x) {
        const long c = p.At(x, y);
        ++all;
        if (((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10 > level) ++n;
      }
    return all > 0 ? static_cast<double>(n) / all : 0.0;
  };
  const Picture closed = Screenshot("online-titlelist");
  // The button at the left of the title list's caption, 96 x 20.
  const Point button = s.InMain({303, 531});
  const Point face{button.x - 40, button.y - 7};
  EXPECT_LT(lighter(closed, face, 80, 14, 90), 0.8) << "Titelliste: no dark face";
  EXPECT_LT(lighter(closed, face, 80, 14, 170), 0.3) << "Titelliste: a light face";
  EXPECT_GT(lighter(closed, face, 80, 14, 170), 0.01) << "Titelliste: no light letters";
  Click(button.x, button.y);
  Pause(1500);
  // The list opened above the console: the caption with its button moved
  // up (still the skin's button), the list's rows took its old place.
  const Picture open = Screenshot("online-titlelist-open");
  const Point moved = s.InMain({303, 395});
  const Point movedFace{moved.x - 40, moved.y - 7};
  EXPECT_LT(lighter(open, movedFace, 80, 14, 170), 0.3) << "no skin's button where the opened list's caption is";
  EXPECT_GT(lighter(open, movedFace, 80, 14, 170), 0.01) << "no letters where the opened list's caption is";
  EXPECT_GT(lighter(open, face, 80, 14, 170), 0.8) << "the list did not open: the button's old place is not the list";
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
