// The online page in the running program under Xvfb: a first start writes
// the navigator's state file, which is then made to choose the online
// section's start page; the next start, on a machine without a route to
// the internet (an empty route table), shows the offline page the build
// laid out beside the program in the page's browser pane, with the status
// line below, and keeps that choice at close (judged with xmllint); the
// earlier favourites' file is taken over into the browser's options file
// written at close, a damaged options file is kept aside and replaced by a
// sound one. A third run clicks "Favorit +" on a loopback page: the page
// gets its node under "Favoriten", which a restart keeps. The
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
#include "platform/testing/Ocr.h"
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
  // The favourites' file of an earlier version, whose folder has no
  // browser options file yet.
  const std::string favourites = fs::path(state).parent_path().string() + "/WebFavourites.xml";
  const std::string options = fs::path(state).parent_path().string() + "/WebBrowserOptions.xml";
  fs::remove(options);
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
  // Both now stand in the browser's options file, which takes the earlier
  // favourites' file over.
  EXPECT_EQ(RunTool({"xmllint", "--noout", options}).exitCode, 0);
  const auto links = RunTool({"xmllint", "--xpath", "count(//WebBrowserStatus/WebLinkList/WebLink)", options});
  EXPECT_EQ(links.out.substr(0, 1), "1") << links.out << links.err;
  const auto url = RunTool({"xmllint", "--xpath", "string(//WebBrowserStatus//WebLink/@URL)", options});
  EXPECT_EQ(url.out.substr(0, url.out.find_last_not_of('\n') + 1), "https://lieblings.example/seite?a=1&b=2")
      << url.err;

  // A damaged options file is left aside whole: the program starts and ends
  // as usual and writes a sound file at close.
  const std::string damaged = "<document><WebBrowserStatus><WebLinkList><WebLink URL=\"https://x";
  std::ofstream(options, std::ios::trunc) << damaged;
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  EXPECT_EQ(RunTool({"xmllint", "--noout", options}).exitCode, 0);
  const auto none = RunTool({"xmllint", "--xpath", "count(//WebLinkList/WebLink)", options});
  EXPECT_EQ(none.out.substr(0, 1), "0") << none.out << none.err;
  std::ifstream aside(options + ".damaged", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()), damaged);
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

namespace {

// The centre of the first word tesseract reads as `wanted` (case ignored)
// in the part of the picture: tesseract's word boxes, scaled back.
bool FindWord(const std::string& png, int x, int y, int width, int height, const std::string& wanted, int* cx,
              int* cy) {
  const std::string part = png + ".part.png";
  const auto crop = RunTool({"convert", png, "-crop",
                             std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                                 std::to_string(y),
                             "+repage", "-colorspace", "Gray", "-negate", "-resize", "300%", part});
  if (crop.exitCode != 0) return false;
  const auto tsv = RunTool({"tesseract", part, "-", "-l", "deu", "--psm", "11", "tsv"});
  if (tsv.exitCode != 0) return false;
  std::string lower = wanted;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  size_t start = 0;
  while (start < tsv.out.size()) {
    size_t end = tsv.out.find('\n', start);
    if (end == std::string::npos) end = tsv.out.size();
    std::vector<std::string> cells;
    for (size_t at = start, tab; at <= end; at = tab + 1) {
      tab = tsv.out.find('\t', at);
      if (tab == std::string::npos || tab > end) tab = end;
      cells.push_back(tsv.out.substr(at, tab - at));
    }
    start = end + 1;
    if (cells.size() < 12) continue;
    std::string word = cells[11];
    std::transform(word.begin(), word.end(), word.begin(), ::tolower);
    if (word.find(lower) == std::string::npos) continue;
    *cx = x + (std::atoi(cells[6].c_str()) + std::atoi(cells[8].c_str()) / 2) / 3;
    *cy = y + (std::atoi(cells[7].c_str()) + std::atoi(cells[9].c_str()) / 2) / 3;
    return true;
  }
  return false;
}

// How often the navigator (the window's left part) shows `text`.
int NavigatorShows(const sonvera::testing::XTopLevel& window, const std::string& png, const std::string& text) {
  Picture picture;
  if (!picture.Take(png)) return -1;
  const sonvera::testing::OcrText read = sonvera::testing::ReadPictureText(png, window.x, window.y + 20, 230, 560);
  if (!read.ok) return -1;
  int count = 0;
  for (size_t at = read.text.find(text); at != std::string::npos; at = read.text.find(text, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(OnlineProgram, FavoritPlusPutsTheShownPageUnderFavoritenAndARestartKeepsIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v import && command -v convert && command -v xdotool && "
                                    "command -v xmllint && command -v tesseract"}).exitCode);
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer site([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    const std::string body = "<html><head><title>Wunschseite</title></head><body><h1>Start</h1></body></html>";
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string home = apptest::FreshHome("program-online-favourite");
  const std::string routes = home + "/routes";
  std::ofstream(routes) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                           "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "OnlineFavouriteTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_ROUTE_FILE=" + routes, "SONVERA_ROUTE6_FILE=" + routes,
                                   "SONVERA_AUDIO=null", "no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty()) << "no NavigatorTree2.xml below " << home;
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  const std::string page = site.Url("/wunsch.html");
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_URL", page));
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_NAME", "Start"));
  const std::string options = fs::path(state).parent_path().string() + "/WebBrowserOptions.xml";

  HANDLE process = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("online-favourite-page.png");
  Area pane;
  EXPECT_GE(WaitForPaneRows(window, png, [](int n) { return n >= 1 && n <= 2; }, &pane), 1) << "see " << png;
  ASSERT_FALSE(site.Requests().empty()) << "the page was not loaded";
  // The shown page is the current page: its title once in the navigator.
  const std::string before = sonvera::testing::ScreenshotPath("online-favourite-before.png");
  int shown = -1;
  for (int i = 0; i < 20 && shown != 1; ++i, Sleep(300)) shown = NavigatorShows(window, before, "Wunschseite");
  EXPECT_EQ(shown, 1) << "see " << before;

  // "Favorit +" in the page's bar above the pane (read again while the bar
  // may still be painting).
  Picture picture;
  int x = 0, y = 0;
  bool found = false;
  for (int i = 0; i < 10 && !found; ++i) {
    if (i > 0) Sleep(300);
    found = picture.Take(png) && FindWord(png, pane.left, std::max(window.y, pane.top - 90),
                                          window.x + window.width - pane.left, std::min(90, pane.top - window.y),
                                          "Favorit", &x, &y);
  }
  ASSERT_TRUE(found) << "no \"Favorit +\" above the pane; see " << png;
  ClickAt(x, y);
  const std::string after = sonvera::testing::ScreenshotPath("online-favourite-added.png");
  for (int i = 0; i < 20 && shown != 2; ++i, Sleep(300)) shown = NavigatorShows(window, after, "Wunschseite");
  EXPECT_EQ(shown, 2) << "no favourite node beside the current page; see " << after;
  ClickAt(x, y);  // a second click adds nothing
  Sleep(800);
  EXPECT_EQ(NavigatorShows(window, after, "Wunschseite"), 2) << "see " << after;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);

  // Written at close: the favourite once, with the page's address and title.
  EXPECT_EQ(RunTool({"xmllint", "--noout", options}).exitCode, 0);
  const auto count = RunTool({"xmllint", "--xpath", "count(/document/WebBrowserStatus/WebLinkList/WebLink)", options});
  EXPECT_EQ(count.out.substr(0, 1), "1") << count.out << count.err;
  const auto url = RunTool({"xmllint", "--xpath", "string(/document/WebBrowserStatus/WebLinkList/WebLink/@URL)", options});
  EXPECT_EQ(url.out.substr(0, url.out.find_last_not_of('\n') + 1), page) << url.err;
  const auto title =
      RunTool({"xmllint", "--xpath", "string(/document/WebBrowserStatus/WebLinkList/WebLink/@Titel)", options});
  EXPECT_EQ(title.out.substr(0, title.out.find_last_not_of('\n') + 1), "Wunschseite") << title.err;

  // The next start without a connection shows the offline page (no current
  // page): the title left in the navigator is the favourite's node.
  std::ofstream(routes, std::ios::trunc) << "";
  process = apptest::StartProgram(environment);
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string again = sonvera::testing::ScreenshotPath("online-favourite-restart.png");
  EXPECT_GE(WaitForPaneRows(window, again, [](int n) { return n >= 5; }, &pane), 5) << "see " << again;
  shown = -1;
  for (int i = 0; i < 20 && shown != 1; ++i, Sleep(300)) shown = NavigatorShows(window, again, "Wunschseite");
  EXPECT_EQ(shown, 1) << "the favourite's node is gone after the restart; see " << again;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  const auto kept = RunTool({"xmllint", "--xpath", "count(//Favorites/Favorites_01)", state});
  EXPECT_EQ(kept.out.substr(0, 1), "1") << kept.out << kept.err;
}

// A right click on the page shown in the online page's browser opens the
// skin's menu there (dark, light letters; the system's menu is light grey),
// tesseract reads its rows, and "Neu laden" loads the page again.
TEST(OnlineProgram, ARightClickOnTheShownPageOpensTheSkinsMenuAndNeuLadenReloads) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v import && command -v convert && command -v xdotool && "
                                    "command -v tesseract"}).exitCode);
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer site([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    const std::string body = "<html><head><title>Menuseite</title></head><body><h1>Start</h1></body></html>";
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string home = apptest::FreshHome("program-online-menu");
  const std::string routes = home + "/routes";
  std::ofstream(routes) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                           "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "OnlineMenuTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_ROUTE_FILE=" + routes, "SONVERA_ROUTE6_FILE=" + routes,
                                   "SONVERA_AUDIO=null", "no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(environment), home), 0u);
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_URL", site.Url("/menu.html")));
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_NAME", "Start"));

  HANDLE process = apptest::StartProgram(environment);
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("online-menu-page.png");
  Area pane;
  EXPECT_GE(WaitForPaneRows(window, png, [](int n) { return n >= 1 && n <= 2; }, &pane), 1) << "see " << png;
  ASSERT_FALSE(site.Requests().empty()) << "the page was not loaded";
  const size_t loads = site.Requests().size();

  const int x = pane.left + 120, y = pane.top + (pane.bottom - pane.top) / 2;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "3"});
  // The menu opens at the click: its rows lie right of and below it.
  const std::string shot = sonvera::testing::ScreenshotPath("online-menu-open.png");
  sonvera::testing::OcrText read;
  for (int i = 0; i < 20; ++i, Sleep(250)) {
    ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
    read = sonvera::testing::ReadPictureText(shot, x, y, 300, 60);
    if (read.ok && sonvera::testing::TextShows(read.text, "Neu laden")) break;
  }
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Neu laden")) << read.text << "; see " << shot;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Favoriten hinzuf", 2)) << read.text;
  const double light = sonvera::testing::GreyShare(shot, 65, false, x + 2, y + 2, 180, 30);
  const double darkOrMid = 1.0 - sonvera::testing::GreyShare(shot, 35, false, x + 2, y + 2, 180, 30);
  EXPECT_GT(darkOrMid, 0.6) << "a dark menu; light share " << light << "; see " << shot;
  EXPECT_GT(light, 0.01);
  EXPECT_LT(light, 0.4);
  // A click on "Neu laden": the page is asked for again.
  int rx = 0, ry = 0;
  ASSERT_TRUE(FindWord(shot, x, y, 300, 60, "laden", &rx, &ry)) << "no \"Neu laden\" row; see " << shot;
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rx), std::to_string(ry), "click", "1"});
  bool reloaded = false;
  for (int i = 0; i < 40 && !reloaded; ++i, Sleep(250)) reloaded = site.Requests().size() > loads;
  EXPECT_TRUE(reloaded) << "\"Neu laden\" asked nothing";
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}

// A page whose link leads to a sound file: the online page lists it in its
// title list below the browser (read by tesseract); the row's "Download"
// asks for a folder (Return takes the one offered) and fetches the file
// from the loopback server; a double click on the row then plays that file
// on a deck (the sound device writes a WAV file: sox finds the file's
// 880 Hz in it).
TEST(OnlineProgram, APagesSoundFileIsListedDownloadedAndPlayedOnADeck) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v import && command -v convert && command -v xdotool && "
                                    "command -v tesseract && command -v ffmpeg && command -v sox"}).exitCode);
  const std::string home = apptest::FreshHome("program-online-titles");
  const std::string tone = home + "/sinus-source.mp3";
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=880:duration=6", "-c:a", "libmp3lame", "-b:a", "128k", tone}).exitCode, 0);
  std::ifstream in(tone, std::ios::binary);
  const std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(mp3.size(), 10000u);
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer site([&mp3](LoopbackServer& server, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/musik/sinus.mp3") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                                   std::to_string(mp3.size()) + "\r\nConnection: close\r\n\r\n" + mp3);
      return;
    }
    const std::string body = "<html><head><title>Titelseite</title></head><body><h1>Lieder</h1><p><a href=\"" +
                             server.Url("/musik/sinus.mp3") + "\">Ein Lied</a></p></body></html>";
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string routes = home + "/routes";
  std::ofstream(routes) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                           "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string output = home + "/deck-output.wav";
  const std::string area = "OnlineTitlesTest" + std::to_string(GetCurrentProcessId());
  const std::vector<std::string> settings = {"SONVERA_ROUTE_FILE=" + routes, "SONVERA_ROUTE6_FILE=" + routes,
                                             "no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"};
  std::vector<std::string> quiet = settings;
  quiet.push_back("SONVERA_AUDIO=null");
  ASSERT_EQ(apptest::RunAndClose(apptest::StartProgram(apptest::ProgramEnvironment(home, area, quiet)), home), 0u);
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<OnlineHome"));
  ASSERT_NO_FATAL_FAILURE(SetOrAddUserIniValue(home, "ONLINE", "HOME_URL", site.Url("/titel.html")));

  std::vector<std::string> sounding = settings;
  sounding.push_back("SONVERA_AUDIO=file:" + output);
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(home, area, sounding));
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  // The title's row: its name, the address's last step, right of the
  // navigator.
  const std::string png = sonvera::testing::ScreenshotPath("online-title-list-program.png");
  const int left = window.x + 230, width = window.width - 230;
  int rowX = 0, rowY = 0;
  bool listed = false;
  for (int i = 0; i < 60 && !listed; ++i) {
    if (i > 0) Sleep(500);
    listed = RunTool({"import", "-window", "root", png}).exitCode == 0 &&
             FindWord(png, left, window.y, width, window.height, "sinus.mp3", &rowX, &rowY);
  }
  ASSERT_TRUE(listed) << "no title row \"sinus.mp3\"; see " << png;
  const sonvera::testing::OcrText caption = sonvera::testing::ReadPictureText(png, left, rowY - 80, width, 60);
  EXPECT_TRUE(sonvera::testing::TextShows(caption.text, "1 Titel auf dieser Seite")) << caption.text << "; see " << png;
  EXPECT_EQ(site.Requests().size(), 1u) << "only the page is fetched while it is shown";

  // The row's "Download" button lies in the column of that heading, on the
  // row's line.
  int headX = 0, headY = 0;
  ASSERT_TRUE(FindWord(png, left, rowY - 40, width, 34, "Downlo", &headX, &headY)) << "see " << png;
  ClickAt(headX, rowY);
  const std::vector<sonvera::testing::XTopLevel> dialogs = apptest::WaitForQuestion(window.id);
  ASSERT_FALSE(dialogs.empty()) << "no folder dialog for the download";
  // Its "OK" takes the folder it offers (the user's music folder); it opens
  // over the window's upper part.
  const std::string asked = sonvera::testing::ScreenshotPath("online-title-folder-dialog.png");
  int okX = 0, okY = 0;
  bool found = false;
  for (int i = 0; i < 20 && !found; ++i, Sleep(250))
    found = RunTool({"import", "-window", "root", asked}).exitCode == 0 &&
            FindWord(asked, window.x, window.y, window.width, window.height / 2, "OK", &okX, &okY);
  ASSERT_TRUE(found) << "no \"OK\" in the folder dialog; see " << asked;
  ClickAt(okX, okY);
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i, Sleep(250)) closed = apptest::OtherTitledWindows(window.id).empty();
  ASSERT_TRUE(closed) << "the folder dialog stayed; see " << asked;
  std::string file;
  for (int i = 0; i < 80 && file.empty(); ++i, Sleep(250)) {
    file = apptest::FileBelow(home, "sinus.mp3");
    if (!file.empty() && fs::file_size(file) != mp3.size()) file.clear();
  }
  ASSERT_FALSE(file.empty()) << "the title was not downloaded below " << home;
  const std::string listen = sonvera::testing::ScreenshotPath("online-title-list-downloaded.png");
  int readyX = 0, readyY = 0;
  bool ready = false;
  for (int i = 0; i < 40 && !ready; ++i, Sleep(250))
    ready = RunTool({"import", "-window", "root", listen}).exitCode == 0 &&
            FindWord(listen, left, rowY - 10, width, 20, "Listen", &readyX, &readyY);
  EXPECT_TRUE(ready) << "the row does not show \"Listen\"; see " << listen;

  // A double click on the row plays the downloaded file.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(rowX), std::to_string(rowY), "click", "--repeat", "2",
           "--delay", "80", "1"});
  int64_t first = -1, last = -1, frames = 0;
  for (int i = 0; i < 60 && (first < 0 || last - first < 44100); ++i, Sleep(500))
    if (fs::exists(output)) apptest::SoundSpan(output, &first, &last, &frames);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  apptest::SoundSpan(output, &first, &last, &frames);
  ASSERT_GE(first, 0) << "nothing played; see " << output;
  EXPECT_NEAR(apptest::RoughFrequency(output, first, 22050), 880, 30) << "not the downloaded title";
}
