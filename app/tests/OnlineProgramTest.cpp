// The online page in the running program under Xvfb: a first start writes
// the navigator's state file, which is then made to choose the online
// section's start page; the next start, on a machine without a route to
// the internet (an empty route table), shows the offline page the build
// laid out beside the program in the page's browser pane, with the status
// line below, and keeps that choice at close (judged with xmllint); the
// favourites file is read at start and written at close, a damaged one is
// replaced by a sound one. The
// screen is judged from ImageMagick screenshots
// (`build/screenshots/online-page-program.png`). A second run clicks the
// offline page's link: offline it is stopped and the page stays; once the
// machine has a route to the internet again the same click loads the start
// page the offline page stood in for, from a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

using Picture = sonvera::testing::ScreenPicture;

struct Area {
  int left = 0, right = 0, top = 0, bottom = 0;
  long ground = 0xFFFFFF;
};

// The browser pane (or the list that stands in its place): the widest run
// of one colour on a line a third down the window, right of the navigator,
// and how far that ground reaches up and down at its right part.
bool FindPane(const Picture& picture, const sonvera::testing::XTopLevel& window, Area* area) {
  const int line = window.y + window.height / 3;
  // Up to the window's right edge: the pane's right part is its ground
  // beside its text however wide the tab container is.
  std::vector<apptest::ColourRun> runs =
      apptest::ColourRuns(picture, line, window.x + window.width / 4, window.x + window.width - 8, 200);
  std::stable_sort(runs.begin(), runs.end(), [](const apptest::ColourRun& a, const apptest::ColourRun& b) {
    return a.right - a.left > b.right - b.left;
  });
  // The pane's text starts at its left edge: find the top and bottom along
  // a column right of the text; a run that reaches less far (a band the
  // line crosses) is no pane.
  for (const apptest::ColourRun& run : runs) {
    const int column = run.right - 4;
    int top = line, bottom = line;
    while (picture.At(column, top - 1) == run.colour) --top;
    while (picture.At(column, bottom + 1) == run.colour) ++bottom;
    if (bottom - top > 150) {
      *area = Area{run.left, run.right, top, bottom, run.colour};
      return true;
    }
  }
  return false;
}

// Bands of lines with ink (what stands off the pane's ground) in the pane's
// left part.
int TextRows(const Picture& picture, const Area& area) {
  int rows = 0;
  bool inRow = false;
  for (int y = area.top; y < area.bottom; ++y) {
    bool ink = false;
    for (int x = area.left + 2; x < area.right - 8 && !ink; ++x)
      ink = apptest::IsListInk(area.ground, picture.At(x, y));
    if (ink && !inRow) ++rows;
    inRow = ink;
  }
  return rows;
}

// The selection colour of the navigator's chosen row (also its lighter
// shades under the pointer or with the focus).
bool IsSelectionBlue(long pixel) {
  const long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return b >= 0xC0 && r <= 0xB0 && r < g && g < b;
}

// The chosen row of the navigator: its band right of the row texts, found
// the same in two looks 100 ms apart.
bool FindChosenRow(const sonvera::testing::XTopLevel& window, int* top, int* height) {
  int lastTop = -1, lastHeight = -1;
  for (int i = 0; i < 100; ++i) {
    Picture picture;
    int first = -1, foundTop = -1, foundHeight = -1;
    if (picture.Take(sonvera::testing::ScreenshotPath("online-navigator.png")))
      for (int y = window.y + 20; y < window.y + 400 && foundTop < 0; ++y) {
        if (IsSelectionBlue(picture.At(window.x + 224, y))) {
          if (first < 0) first = y;
        } else {
          if (first >= 0 && y - first >= 12) {
            foundTop = first;
            foundHeight = y - first;
          }
          first = -1;
        }
      }
    if (foundTop >= 0 && foundTop == lastTop && foundHeight == lastHeight) {
      *top = foundTop;
      *height = foundHeight;
      return true;
    }
    lastTop = foundTop;
    lastHeight = foundHeight;
    Sleep(100);
  }
  return false;
}

// The text rows of the browser pane's place once `done` says they fit (or
// after half a minute); -1 when no pane was found.
template <class Done>
int WaitForPaneRows(const sonvera::testing::XTopLevel& window, const std::string& png, Done done, Area* pane) {
  Picture picture;
  int rows = -1;
  for (int i = 0; i < 60 && (rows < 0 || !done(rows)); ++i) {
    if (i > 0) Sleep(500);
    rows = -1;
    if (!picture.Take(png) || !FindPane(picture, window, pane)) continue;
    rows = TextRows(picture, *pane);
  }
  return rows;
}

// The first link-blue pixel inside the pane, from the top.
bool FindLinkInPane(const Picture& picture, const Area& pane, int* x, int* y) {
  for (int row = pane.top; row < pane.bottom; ++row)
    for (int column = pane.left; column < pane.right; ++column) {
      const long p = picture.At(column, row);
      const long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r < 90 && g < 90 && b > 150) {
        *x = column + 3;
        *y = row + 3;
        return true;
      }
    }
  return false;
}

// Sets (or adds) one key of the per-user program ini, in its encoding.
void SetOrAddUserIniValue(const std::string& home, const std::string& section, const std::string& key,
                          const std::string& value) {
  const std::string ini = apptest::UserProgramIniOf(home);
  ASSERT_FALSE(ini.empty()) << "no program ini below " << home;
  const std::string script =
      "import configparser, sys\n"
      "path, section, key, value = sys.argv[1:5]\n"
      "raw = open(path, 'rb').read()\n"
      "wide = raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff')\n"
      "text = raw.decode('utf-16') if wide else raw.decode('cp1252')\n"
      "lines = text.splitlines()\n"
      "head = '[' + section + ']'\n"
      "if head not in [l.strip() for l in lines]: lines += [head]\n"
      "at = [l.strip() for l in lines].index(head)\n"
      "end = at + 1\n"
      "while end < len(lines) and not lines[end].startswith('['): end += 1\n"
      "body = [l for l in lines[at + 1:end] if l.split('=')[0].strip() != key]\n"
      "lines[at + 1:end] = [key + '=' + value] + body\n"
      "text = '\\r\\n'.join(lines) + '\\r\\n'\n"
      "open(path, 'wb').write(text.encode('utf-16') if wide else text.encode('cp1252'))\n"
      "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
      "c.read_string(text)\n"
      "assert c[section][key] == value\n";
  const auto python = RunTool({"python3", "-c", script, ini, section, key, value});
  ASSERT_EQ(python.exitCode, 0) << python.err;
}

void ClickAt(int x, int y) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  RunTool({"xdotool", "click", "1"});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x + 600), std::to_string(y + 200)});
}

}  // namespace

TEST(OnlineProgram, TheStartPageNodeShowsTheOfflinePageWithoutAConnection) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v import && command -v convert && command -v xmllint && command -v xdotool"}).exitCode);
  const std::string home = apptest::FreshHome("program-online");
  // No route at all: the network list finds no internet connection.
  const std::string routes = home + "/no-routes";
  std::ofstream(routes) << "";
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "OnlineProgramTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_ROUTE_FILE=" + routes, "SONVERA_ROUTE6_FILE=" + routes,
                                   "SONVERA_AUDIO=null"});
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty()) << "no NavigatorTree2.xml below " << home;

  // The next start chooses "Startseite" of "Musik online entdecken", and
  // finds one favourite in the favourites file beside the state file.
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  const std::string favourites = fs::path(state).parent_path().string() + "/WebFavourites.xml";
  std::ofstream(favourites)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\"><WebLinkList>"
         "<WebLink URL=\"https://lieblings.example/seite?a=1&amp;b=2\" Titel=\"Lieblingsseite\" "
         "Guid=\"{0F8FAD5B-D9CB-469F-A165-70867728950E}\" DownloadLocation=\"\" MimeType=\"\"/>"
         "<WebLink URL=\"javascript:alert(1)\" Titel=\"Skript\"/></WebLinkList></document>\n";
  HANDLE process = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("online-page-program.png");
  Picture picture;
  Area pane;
  int rows = -1;
  for (int i = 0; i < 60 && rows < 5; ++i) {
    if (i > 0) Sleep(500);
    if (!picture.Take(png) || !FindPane(picture, window, &pane)) continue;
    rows = TextRows(picture, pane);
  }
  // The heading and three paragraphs of "Offline\NoConnection.html", wrapped
  // to the pane: more lines than any page the program makes itself.
  EXPECT_GE(rows, 5) << "the pane at " << pane.left << "," << pane.top << " to " << pane.right << "," << pane.bottom
                     << "; see " << png;
  // The status line below the pane carries text ("Keine Verbindung zum Internet.").
  EXPECT_TRUE(apptest::RegionShowsText(picture, pane.left, pane.bottom + 1, pane.left + 120, pane.bottom + 80))
      << "no status text below the pane; see " << png;

  // Clicks in the navigator: "Alle Titel" (nine rows above "Startseite")
  // shows the library page, whose empty list has no text rows; "Startseite"
  // brings the offline page back.
  int top = 0, height = 0;
  ASSERT_TRUE(FindChosenRow(window, &top, &height)) << "no chosen row in the navigator";
  ClickAt(window.x + 80, top - 9 * height + height / 2);
  int chosen = 0, chosenHeight = 0;
  EXPECT_TRUE(FindChosenRow(window, &chosen, &chosenHeight));
  EXPECT_EQ(chosen, top - 9 * height) << "\"Alle Titel\" is not chosen";
  const std::string libraryPng = sonvera::testing::ScreenshotPath("online-page-program-library.png");
  Area library;
  EXPECT_EQ(WaitForPaneRows(window, libraryPng, [](int n) { return n == 0; }, &library), 0) << "see " << libraryPng;
  ClickAt(window.x + 80, top + height / 2);
  EXPECT_TRUE(FindChosenRow(window, &chosen, &chosenHeight));
  EXPECT_EQ(chosen, top) << "\"Startseite\" is not chosen again";
  const std::string againPng = sonvera::testing::ScreenshotPath("online-page-program-again.png");
  EXPECT_GE(WaitForPaneRows(window, againPng, [](int n) { return n >= 5; }, &pane), 5) << "see " << againPng;

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  const auto kept =
      RunTool({"xmllint", "--xpath", "count(//*[starts-with(name(), 'OnlineHome') and @Select='1'])", state});
  EXPECT_EQ(kept.out.substr(0, 1), "1") << kept.out << kept.err;
  // The favourite had its node in the navigator, and is written back at
  // close; the script link was left out.
  const auto node = RunTool({"xmllint", "--xpath", "count(//Favorites/Favorites_01)", state});
  EXPECT_EQ(node.out.substr(0, 1), "1") << node.out << node.err;
  EXPECT_EQ(RunTool({"xmllint", "--noout", favourites}).exitCode, 0);
  const auto links = RunTool({"xmllint", "--xpath", "count(//WebLinkList/WebLink)", favourites});
  EXPECT_EQ(links.out.substr(0, 1), "1") << links.out << links.err;
  const auto url = RunTool({"xmllint", "--xpath", "string(//WebLink/@URL)", favourites});
  EXPECT_EQ(url.out.substr(0, url.out.find_last_not_of('\n') + 1), "https://lieblings.example/seite?a=1&b=2")
      << url.err;

  // A damaged favourites file is left aside: the program starts and ends as
  // usual and writes a sound file at close.
  std::ofstream(favourites, std::ios::trunc) << "<document><WebLinkList><WebLink URL=\"https://x";
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  EXPECT_EQ(RunTool({"xmllint", "--noout", favourites}).exitCode, 0);
  const auto none = RunTool({"xmllint", "--xpath", "count(//WebLinkList/WebLink)", favourites});
  EXPECT_EQ(none.out.substr(0, 1), "0") << none.out << none.err;
}

TEST(OnlineProgram, TheOfflinePagesLinkStaysOfflineAndLoadsTheStartPageOnceOnline) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v import && command -v convert && command -v xdotool"}).exitCode);
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer site([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string body = r.Path() == "/start.html"
                                 ? "<html><head><title>Teststart</title></head><body><h1>Start</h1></body></html>"
                                 : "<html><head><title>fehlt</title></head><body></body></html>";
    LoopbackServer::Send(fd, "HTTP/1.1 " + std::string(r.Path() == "/start.html" ? "200 OK" : "404 Not Found") +
                                 "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string home = apptest::FreshHome("program-online-link");
  const std::string routes = home + "/routes";
  std::ofstream(routes) << "";
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "OnlineLinkTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_ROUTE_FILE=" + routes, "SONVERA_ROUTE6_FILE=" + routes,
                                   "SONVERA_AUDIO=null", "no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_URL", site.Url("/start.html")));

  HANDLE process = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("online-link-offline.png");
  Area pane;
  const int offlineRows = WaitForPaneRows(window, png, [](int n) { return n >= 5; }, &pane);
  // The offline page's heading and paragraphs in dark text, its link blue.
  ASSERT_GE(offlineRows, 5) << "see " << png;
  Picture picture;
  ASSERT_TRUE(picture.Take(png));
  int linkX = 0, linkY = 0;
  ASSERT_TRUE(FindLinkInPane(picture, pane, &linkX, &linkY)) << "no link on the offline page; see " << png;

  // Offline the click is stopped: nothing is fetched, the page stays.
  ClickAt(linkX, linkY);
  Sleep(1500);
  const std::string stayed = sonvera::testing::ScreenshotPath("online-link-offline-clicked.png");
  Area after;
  EXPECT_EQ(WaitForPaneRows(window, stayed, [&](int n) { return n == offlineRows; }, &after), offlineRows)
      << "see " << stayed;
  EXPECT_TRUE(site.Requests().empty()) << "a request went out while offline";

  // A default route: the machine is online; the same link now loads the
  // start page the offline page stood in for.
  std::ofstream(routes, std::ios::trunc)
      << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
         "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  ClickAt(linkX, linkY);
  const std::string online = sonvera::testing::ScreenshotPath("online-link-online.png");
  const int onlineRows = WaitForPaneRows(window, online, [](int n) { return n >= 1 && n <= 2; }, &after);
  EXPECT_GE(onlineRows, 1) << "see " << online;
  EXPECT_LE(onlineRows, 2) << "see " << online;
  const auto requests = site.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Path(), "/start.html");

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}
