// The online album from the main menu: "Datei -> Internet -> Mein Online
// Album -> Medien verwalten..." opens the album manager, which
// asks for the first account in its sign-in dialog and, with no service
// address set up, says that the service cannot be reached.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

std::optional<Window> WaitForNewTitled(const Session& s, const std::vector<Window>& before, int milliseconds = 15000) {
  for (int i = 0; i < milliseconds / 100; ++i) {
    for (const Window& w : ShownWindows()) {
      bool old = w.id == s.Main().id;
      for (const Window& b : before) old |= b.id == w.id;
      if (!old && !w.title.empty() && w.rect.width > 100) return w;
    }
    Pause(100);
  }
  return std::nullopt;
}

TEST(Workflow, TheAlbumManagerSaysTheServiceIsUnreachableWithoutAnAddress) {
  Session s("album-unreachable");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  // The Internet menu opens on its first item; the next is the album's.
  Key("Down");
  Key("Right");
  Pause(600);
  Key("Down", 2);  // "Medien verwalten...", after the two ways of sending
  Pause(300);
  Screenshot("album-unreachable-menu");
  std::vector<Window> before = ShownWindows();
  Key("Return");
  const std::optional<Window> signIn = WaitForWindow("Mein Online Album", 15000);
  ASSERT_TRUE(signIn) << "Medien verwalten... asked for no account";
  Pause(800);
  Screenshot("album-unreachable-sign-in");
  Type("anna@example.org");
  Key("Tab");
  Type("geheim");
  before = ShownWindows();
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Mein Online Album", 10000)) << "OK did not close the sign-in dialog";
  const std::optional<Window> box = WaitForNewTitled(s, before);
  ASSERT_TRUE(box) << "the failed sign-in told nothing";
  Pause(800);
  Screenshot("album-unreachable-message");
  EXPECT_NE(box->title, "Online Album verwalten") << "the manager came without a word about the service";
  Key("Return");
  const std::optional<Window> manager = WaitForWindow("Online Album verwalten", 10000);
  ASSERT_TRUE(manager) << "no album manager after the message";
  Pause(800);
  Screenshot("album-unreachable-manager");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Online Album verwalten", 10000)) << "Escape did not close the album manager";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
