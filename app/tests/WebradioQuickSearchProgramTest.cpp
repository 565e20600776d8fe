// The stations page's quick search in the running program under Xvfb, by
// mouse: "1977" typed into the page's search field and "Suchen" clicked
// open the station search ("Radiosendersuche") started with the text and
// showing its hit at once; a double click on the hit closes it, and the
// page then shows the station chosen inside its folder
// (`build/screenshots/webradio-program-quick-search.png`, `...-found.png`).
// Then "Aktualisieren" on the "Webradio" row of the navigator: the options
// name a station list on a loopback service whose version file says 1-3
// (the list is 1-2), so the newer list downloads at once in the station
// update's dialog; Return closes it, and the program's list file holds the
// new list (xmllint) (`...-update.png`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using sonvera::inet::testing::LoopbackServer;

void MoveAndClick(int x, int y, int clicks = 1) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  RunTool({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

// Rows of the list that show a chosen row's band at their left part.
int ChosenRowTop(const sonvera::testing::ScreenPicture& picture, const apptest::ListArea& list) {
  for (int y = list.top; y < list.bottom; ++y)
    if (apptest::IsChosenRow(list, picture.At(list.left + 120, y))) return y;
  return -1;
}

}  // namespace

TEST(WebradioQuickSearchProgram, TheQuickSearchFindsAStationThroughTheSearchDialog) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "xmllint"});
  int versionRequests = 0, listRequests = 0;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string body;
    if (r.Path() == "/service/Stations_ver.txt") {
      ++versionRequests;
      body = "Orvel Version Webradio-File\r\n1-3\r\n";
    } else if (r.Path() == "/service/Stations.xml") {
      ++listRequests;
      body = "<document versionMajor=\"1\" versionMinor=\"3\"><Station guid=\"{20000000-0000-0000-0000-000000000022}\" "
             "name=\"Neu FM\" address=\"http://127.0.0.1:1/neu\" kind=\"1\"/></document>";
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string home = apptest::FreshHome("program-webradioquicksearch");
  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, "WebradioQuickSearchProgramTest"), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Folder guid=\"{10000000-0000-0000-0000-000000000001}\" name=\"Rock\">"
         "<Folder guid=\"{10000000-0000-0000-0000-000000000002}\" name=\"Siebziger\">"
         "<Station guid=\"{20000000-0000-0000-0000-000000000004}\" name=\"Radio 1975\" address=\"http://127.0.0.1:1/75\" "
         "kind=\"1\"/>"
         "<Station guid=\"{20000000-0000-0000-0000-000000000005}\" name=\"Radio 1977\" address=\"http://127.0.0.1:1/77\" "
         "kind=\"1\"/></Folder></Folder>\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000002}\" name=\"Klassik Welle\" address=\"http://127.0.0.1:1/k\" "
         "kind=\"2\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioNode "));
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run wrote no job list";
  std::ofstream(fs::path(jobs).parent_path() / "WebRadioOptions.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\">"
         "<WebRadioOption AutoUpdate=\"0\" UpdateStationList=\""
      << server.Url("/service/Stations.xml") << "\"/></document>\n";

  HANDLE process = apptest::StartWithoutSound(home, "WebradioQuickSearchProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-program-quick-search-page.png");
  apptest::ListArea list;
  sonvera::testing::ScreenPicture picture;
  // The list's place once two pictures half a second apart agree (the
  // page is laid out and drawn).
  bool found = false;
  apptest::ListArea previous{};
  for (int i = 0; i < 100 && !found; ++i) {
    if (i > 0) Sleep(500);
    if (!picture.Take(png) || !apptest::FindListArea(picture, window, &list)) continue;
    found = i > 0 && list.top == previous.top && list.left == previous.left && list.bottom == previous.bottom;
    previous = list;
  }
  ASSERT_TRUE(found) << "no station list; see " << png;
  // The search stops at three quarters of the window: the list's ground
  // goes on to its right edge.
  const int middle = (list.top + list.bottom) / 2;
  while (list.right + 1 < window.x + window.width && picture.At(list.right + 1, middle) == list.ground) ++list.right;
  // The page's bar above the list's header (the list's ground starts below
  // it): the search field, then "Suchen" at its right end.
  MoveAndClick(list.right - 150, list.top - 36);
  Sleep(300);
  RunTool({"xdotool", "type", "--delay", "60", "1977"});
  Sleep(300);
  MoveAndClick(list.right - 37, list.top - 36);
  XTopLevel dialog;
  const bool shown = apptest::WaitForTopLevel("Radiosendersuche", true, 15, 0, &dialog);
  const std::string searched = sonvera::testing::ScreenshotPath("webradio-program-quick-search.png");
  bool closed = false;
  if (shown) {
    Sleep(1000);
    RunTool({"import", "-window", "root", searched});
    // The first hit's row: below the hit list's header, in the title column.
    MoveAndClick(dialog.x + 60, dialog.y + 291, 2);
    closed = apptest::WaitForTopLevel("Radiosendersuche", false, 10);
  }
  Sleep(800);
  const std::string after = sonvera::testing::ScreenshotPath("webradio-program-quick-search-found.png");
  RunTool({"import", "-window", "root", after});
  sonvera::testing::ScreenPicture result;
  const bool taken = result.Take(after);
  // "Aktualisieren" at the right end of the navigator's "Webradio" row.
  MoveAndClick(window.x + 205, window.y + 125);
  XTopLevel update;
  const bool updating = apptest::WaitForTopLevel("Sender-Update", true, 20, 0, &update);
  const std::string updated = sonvera::testing::ScreenshotPath("webradio-program-quick-search-update.png");
  bool updateClosed = false;
  if (updating) {
    Sleep(2500);
    RunTool({"import", "-window", "root", updated});
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(update.id)});
    RunTool({"xdotool", "key", "Return"});
    updateClosed = apptest::WaitForTopLevel("Sender-Update", false, 10);
  } else {
    RunTool({"import", "-window", "root", updated});
  }
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  server.Release();

  EXPECT_TRUE(shown) << "no station search; see " << png;
  EXPECT_TRUE(closed) << "the double click on the hit left the search open; see " << searched;
  ASSERT_TRUE(taken);
  // The folder "Siebziger" holds two stations; the second, "Radio 1977", is
  // the chosen row.
  const int chosen = ChosenRowTop(result, list);
  EXPECT_GT(chosen, list.top + 10) << "no chosen second row; see " << after;
  EXPECT_LT(chosen, list.top + 40) << "see " << after;
  EXPECT_TRUE(apptest::RegionShowsText(result, list.left + 4, list.top, list.left + 200, list.top + 34))
      << "see " << after;
  EXPECT_EQ(versionRequests, 1) << "see " << updated;
  EXPECT_TRUE(updating) << "no station update after \"Aktualisieren\"; see " << updated;
  EXPECT_TRUE(updateClosed) << "see " << updated;
  EXPECT_EQ(listRequests, 1);
  const std::string file = (fs::path(state).parent_path() / "WebradioStations.xml").string();
  const auto name = RunTool({"xmllint", "--nonet", "--xpath", "string(//Station/@name)", file});
  EXPECT_EQ(name.out.substr(0, name.out.find('\n')), "Neu FM") << name.err;
}
