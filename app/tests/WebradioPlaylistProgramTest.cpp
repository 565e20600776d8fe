// A station whose address is a PLS playlist, played in the running program
// under Xvfb: the station list names "http://.../station.pls", whose entry
// is a loopback ICY station that waits three seconds before it answers. A
// double click on the station's row shows the wait dialog ("Die Audiodatei
// Liste FM wird geöffnet." with the running bar) while it connects; then
// the dialog goes and the station's 440 Hz tone reaches the WAV-file sound
// device (sox finds its pitch). The list was fetched once, the stream once
// (`build/screenshots/webradio-playlist-wait.png`, `...-playing.png`).
// The web-radio options name a station list on the same server; the
// station's start checks its version file once, the stations page asks
// whether to take the newer list, and Return opens the station update's
// dialog, which downloads it; its "Schließen" ends it, and the program's
// station-list file then holds the new list's station (xmllint)
// (`...-update-question.png`, `...-update-done.png`).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/StationTone.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

// sox's "Rough frequency" of `seconds` of the output from half a second
// after its leading silence.
double Pitch(const std::string& wav, double seconds) {
  const auto stat = RunTool({"sox", wav, "-n", "remix", "1", "silence", "1", "0.05", "1%", "trim", "0.5",
                             std::to_string(seconds), "stat"});
  const size_t at = stat.err.find("Rough   frequency:");
  return at == std::string::npos ? 0 : std::atof(stat.err.c_str() + at + 18);
}

}  // namespace

TEST(WebradioPlaylistProgram, APlaylistStationPlaysAfterTheWaitDialog) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "sox", "lame", "xmllint"});
  const std::string home = apptest::FreshHome("program-webradioplaylist");
  const std::string audio = apptest::ToneMp3(home);
  ASSERT_GT(audio.size(), 300000u);
  std::atomic<bool> done{false};
  std::atomic<int> lists{0}, streams{0}, updates{0};
  std::string base;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/station.pls") {
      ++lists;
      const std::string list = "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + base + "/live\r\nTitle1=Liste FM\r\n";
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: " +
                                   std::to_string(list.size()) + "\r\nConnection: close\r\n\r\n" + list);
      return;
    }
    if (r.Path() == "/service/Stations_ver.txt") {
      const std::string text = "Orvel Version Webradio-File\r\n1-3\r\n";
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) +
                                   "\r\nConnection: close\r\n\r\n" + text);
      return;
    }
    if (r.Path() == "/service/Stations.xml") {
      ++updates;
      const std::string list =
          "<document versionMajor=\"1\" versionMinor=\"3\"><Station guid=\"{20000000-0000-0000-0000-000000000022}\" "
          "name=\"Neu FM\" address=\"http://127.0.0.1:1/neu\" kind=\"1\"/></document>";
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) +
                                   "\r\nConnection: close\r\n\r\n" + list);
      return;
    }
    if (r.Path() != "/live") return;
    ++streams;
    for (int i = 0; i < 30 && !done; ++i) Sleep(100);  // a slow station
    LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name:Liste FM\r\n\r\n");
    for (size_t sent = 0; !done && sent < audio.size(); sent += 16000) {
      LoopbackServer::Send(fd, audio.substr(sent, 16000));
      Sleep(sent < 64000 ? 100 : 900);
    }
  });
  base = server.Url("");

  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, "WebradioPlaylistProgramTest"), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000021}\" name=\"Liste FM\" address=\""
      << base << "/station.pls\" kind=\"1\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioNode "));
  // The station service's address in the web-radio options, beside the job list.
  const std::string jobs = apptest::FileBelow(home, "JobList.xml");
  ASSERT_FALSE(jobs.empty()) << "the first run wrote no job list";
  apptest::WriteWebRadioOptions(jobs, " AutoUpdate=\"1\" UpdateStationList=\"" + base + "/service/Stations.xml\"");

  const std::string output = home + "/output.wav";
  HANDLE process = apptest::StartProgram(
      apptest::ProgramEnvironment(home, "WebradioPlaylistProgramTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_AUDIO=file:" + output}));
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-playlist-playing.png");
  // The station's row, below the favourites folder.
  apptest::ListArea list;
  ASSERT_TRUE(apptest::FindSteadyListArea(window, png, &list)) << "no station list that stays in place; see " << png;
  Sleep(1000);
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(list.left + 60), std::to_string(list.top + 8 + 17)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  XTopLevel dialog;
  const bool shown = apptest::WaitForTopLevel("Webradio", true, 15, 0, &dialog);
  const std::string wait = sonvera::testing::ScreenshotPath("webradio-playlist-wait.png");
  if (shown) {
    Sleep(700);
    RunTool({"import", "-window", "root", wait});
  }
  const bool gone = shown && apptest::WaitForTopLevel("Webradio", false, 20);
  for (int i = 0; i < 60 && !(fs::exists(output) && fs::file_size(output) > 6u * 176400); ++i) Sleep(250);
  Sleep(1500);
  RunTool({"import", "-window", "root", png});
  // The newer list's question, answered with its default "Ja".
  const std::vector<XTopLevel> asked = apptest::WaitForQuestion(window.id);
  const std::string question = sonvera::testing::ScreenshotPath("webradio-playlist-update-question.png");
  RunTool({"import", "-window", "root", question});
  if (!asked.empty()) {
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(asked.front().id)});
    RunTool({"xdotool", "key", "Return"});
  }
  XTopLevel update;
  const bool updating = apptest::WaitForTopLevel("Sender-Update", true, 15, 0, &update);
  const std::string updated = sonvera::testing::ScreenshotPath("webradio-playlist-update-done.png");
  bool closed = false;
  if (updating) {
    Sleep(2500);
    RunTool({"import", "-window", "root", updated});
    RunTool({"xdotool", "windowactivate", "--sync", std::to_string(update.id)});
    RunTool({"xdotool", "key", "Return"});
    closed = apptest::WaitForTopLevel("Sender-Update", false, 10);
  }
  done = true;
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  server.Release();

  EXPECT_TRUE(shown) << "no wait dialog while the station connected; see " << png;
  EXPECT_TRUE(gone) << "the wait dialog stayed; see " << wait;
  EXPECT_EQ(lists.load(), 1);
  EXPECT_EQ(streams.load(), 1);
  ASSERT_TRUE(fs::exists(output));
  EXPECT_NEAR(Pitch(output, 2.0), 440, 15) << "the station's tone was not heard; see " << png;
  EXPECT_FALSE(asked.empty()) << "no question about the newer list; see " << question;
  EXPECT_TRUE(updating) << "no update dialog; see " << question;
  EXPECT_TRUE(closed) << "the update dialog stayed; see " << updated;
  EXPECT_EQ(updates.load(), 1);
  const auto name = RunTool({"xmllint", "--nonet", "--xpath", "string(//Station/@name)",
                             (fs::path(state).parent_path() / "WebradioStations.xml").string()});
  EXPECT_EQ(name.out.substr(0, name.out.find('\n')), "Neu FM") << name.err;
}
