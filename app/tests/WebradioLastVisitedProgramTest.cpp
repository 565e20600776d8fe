// The recently played stations in the running program under Xvfb: a
// loopback Ogg station double-clicked in the station list plays; after the
// program closed, "LVS.msf" and "Favorites.msf" are in the user's
// configuration folder, enciphered, and the lists are back in their file
// with the station played once (xmllint). Started again, the station page
// shows the folder "Zuletzt gehörte Sender" below the favourites: a double click
// on it opens it (nothing plays), and the station in it plays again
// (`build/screenshots/webradio-lastvisited-*.png`).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToneSeconds = 40;
using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

std::string ToneOgg(const std::string& home) {
  const std::string wav = home + "/station.wav", ogg = home + "/station.ogg";
  if (RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(kToneSeconds), "sine",
               "440", "vol", "0.5"})
              .exitCode != 0 ||
      RunTool({"oggenc", "-Q", "-q", "4", "-c", "TITLE=Ogg Song", "-o", ogg, wav}).exitCode != 0)
    return std::string();
  std::ifstream in(ogg, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program with the sound going to `output` and finds its
// station list.
HANDLE StartWithTheStations(const std::string& home, const std::string& output, const std::string& shot,
                            XTopLevel* window, apptest::ListArea* list) {
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "WebradioLastVisitedProgramTest" + std::to_string(GetCurrentProcessId()),
      {"SONVERA_AUDIO=file:" + output}));
  apptest::WaitForShownMainWindow(process, home, window);
  const std::string png = sonvera::testing::ScreenshotPath(shot);
  sonvera::testing::ScreenPicture picture;
  // The list's place once it holds steady and shows rows: a place read
  // while the page is still being laid out is the bare window, and a click
  // meant for the list lands on the console below it.
  auto findList = [&](bool rows) {
    for (int i = 0; i < 20; ++i) {
      if (i > 0) Sleep(200);
      if (apptest::FindSteadyListArea(*window, png, list) &&
          (!rows || (picture.Take(png) && apptest::TextRows(picture, *list) >= 1)))
        return true;
    }
    return false;
  };
  bool found = findList(false);
  EXPECT_TRUE(found) << "no station list; see " << png;
  // The station chosen last is selected again at the start; its bar would
  // stand for the list's top (and hide the rows above it). A click on the
  // list's empty ground clears the choice: on the window's middle line,
  // where the list's ground was found, below its few rows; a place below
  // that may be the console's.
  if (found) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(list->left + 60),
             std::to_string(window->y + window->height / 2)});
    RunTool({"xdotool", "click", "1"});
    found = findList(true);
    EXPECT_TRUE(found) << "no station list with rows; see " << png;
  }
  return process;
}

constexpr int kRowHeight = 17;
constexpr int kRowsRead = 6;

// The titles of the list's first rows as the screen shows them, read by
// tesseract row by row from the title column.
std::vector<std::string> RowTitles(const apptest::ListArea& list, const std::string& png) {
  std::vector<std::string> titles;
  if (RunTool({"import", "-window", "root", png}).exitCode != 0) return titles;
  sonvera::testing::OcrLayout line;
  line.segmentation = 7;
  for (int row = 0; row < kRowsRead; ++row) {
    const auto read = sonvera::testing::ReadPictureText(png, list.left + 18, list.top + kRowHeight * row, 220,
                                                        kRowHeight, line);
    titles.push_back(read.ok ? read.text : std::string());
  }
  return titles;
}

int RowShowing(const std::vector<std::string>& titles, const std::string& wanted) {
  for (size_t row = 0; row < titles.size(); ++row)
    if (sonvera::testing::TextShows(titles[row], wanted)) return static_cast<int>(row);
  return -1;
}

// Waits until the list shows a row titled `wanted` (with `root` true: at
// the top level, below "Favoriten"; false: inside a folder, where the
// favourites are not listed) and gives its row; -1 after 30 s. The rows
// are found by what they read, not by where they are expected: the program
// shows them when it has read its lists, and a folder when it has opened.
int WaitForRow(const apptest::ListArea& list, const std::string& png, const std::string& wanted, bool root) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    const std::vector<std::string> titles = RowTitles(list, png);
    const bool atRoot = RowShowing(titles, "Favoriten") == 0;
    const int row = RowShowing(titles, wanted);
    if (row >= 0 && atRoot == root) return row;
    Sleep(250);
  } while (std::chrono::steady_clock::now() < until);
  return -1;
}

void DoubleClickRow(const apptest::ListArea& list, int row) {
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(list.left + 60),
           std::to_string(list.top + 8 + kRowHeight * row)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
}

bool WaitForSound(const std::string& output) {
  for (int i = 0; i < 80; ++i) {
    if (fs::exists(output) && fs::file_size(output) > 3u * 176400) return true;
    Sleep(250);
  }
  return false;
}

}  // namespace

TEST(WebradioLastVisitedProgram, APlayedStationIsAmongTheRecentlyPlayedAfterARestart) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "sox", "oggenc", "tesseract"});
  const std::string home = apptest::FreshHome("program-webradiolastvisited");
  const std::string audio = ToneOgg(home);
  ASSERT_GT(audio.size(), 50000u);
  std::atomic<bool> done{false};
  std::atomic<int> streams{0};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() != "/live.ogg") return;
    ++streams;
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\nicy-name:Vorbis FM\r\n\r\n");
    const double perSecond = double(audio.size()) / kToneSeconds;
    const DWORD pause = DWORD(4000 / (perSecond * 1.25) * 1000);
    for (size_t sent = 0; !done && sent < audio.size(); sent += 4000) {
      LoopbackServer::Send(fd, audio.substr(sent, 4000));
      Sleep(sent < 40000 ? 20 : pause);
    }
  });
  const std::string base = server.Url("");

  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, "WebradioLastVisitedProgramTest"), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  const fs::path config = fs::path(state).parent_path();
  std::ofstream(config / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000064}\" name=\"Vorbis FM\" address=\""
      << base << "/live.ogg\" kind=\"2\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioNode "));

  // First run: the station, below the favourites folder, is played.
  const std::string first = home + "/first.wav";
  XTopLevel window;
  apptest::ListArea list;
  HANDLE process = StartWithTheStations(home, first, "webradio-lastvisited-first.png", &window, &list);
  ASSERT_NE(process, nullptr);
  const std::string rows = sonvera::testing::ScreenshotPath("webradio-lastvisited-rows.png");
  const int station = WaitForRow(list, rows, "Vorbis FM", true);
  ASSERT_GT(station, 0) << "no row \"Vorbis FM\" below the favourites; see " << rows;
  DoubleClickRow(list, station);
  const bool heard = WaitForSound(first);
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(heard) << "the station did not play";
  EXPECT_EQ(streams.load(), 1);
  // The folder files live beside the web-radio options.
  fs::path options;
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (e.path().filename() == "WebRadioOptions.xml") options = e.path().parent_path();
  ASSERT_FALSE(options.empty()) << "no web-radio options were saved";
  for (const char* name : {"LVS.msf", "Favorites.msf"}) {
    ASSERT_TRUE(fs::exists(options / name)) << name;
    const std::string bytes = ReadFile(options / name);
    EXPECT_EQ(bytes.find("RadioDefFolder"), std::string::npos) << name << " is not enciphered";
    EXPECT_EQ(bytes.size() % 8, 0u) << name;
  }
  EXPECT_GT(ReadFile(options / "LVS.msf").size(), ReadFile(options / "Favorites.msf").size())
      << "the recently played folder holds no link";
  // The lists went back into their file at the close (with the favourites
  // folder the program always has).
  const std::string lists = (config / "WebradioStations.xml").string();
  const auto kept = RunTool({"xmllint", "--nonet", "--xpath",
                             "concat(count(//Folder[@name='Favoriten']),'/',count(//Station[@name='Vorbis FM']),'/',"
                             "string(//Station[@name='Vorbis FM']/@StationUsage))",
                             lists});
  EXPECT_EQ(kept.out.substr(0, kept.out.find_last_not_of('\n') + 1), "1/1/1") << "favourites/station/plays";

  // Second run: the folder of the recently played stations is the row
  // below the favourites; opening it plays nothing, its station (the row
  // below the folder's ".." row) plays.
  const std::string second = home + "/second.wav";
  process = StartWithTheStations(home, second, "webradio-lastvisited-root.png", &window, &list);
  ASSERT_NE(process, nullptr);
  const int folder = WaitForRow(list, rows, "Zuletzt", true);
  EXPECT_EQ(folder, 1) << "the recently played folder is not the row below the favourites; see " << rows;
  ASSERT_GT(folder, 0) << "see " << rows;
  DoubleClickRow(list, folder);
  const std::string opened = sonvera::testing::ScreenshotPath("webradio-lastvisited-folder.png");
  const int inside = WaitForRow(list, opened, "Vorbis FM", false);
  EXPECT_EQ(streams.load(), 1) << "the folder's row played instead of opening the folder";
  ASSERT_EQ(inside, 1) << "the opened folder does not show the station below its \"..\" row; see " << opened;
  DoubleClickRow(list, inside);
  const bool again = WaitForSound(second);
  RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("webradio-lastvisited-playing.png")});
  done = true;
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  server.Release();
  EXPECT_TRUE(again) << "the recently played station did not play";
  EXPECT_EQ(streams.load(), 2);
}
