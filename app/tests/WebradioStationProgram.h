#pragma once
// A station played in the running program under Xvfb, whatever its format:
// a loopback station sends a tone a little faster than it plays and keeps
// the connection open, as a live station does; the station list names it;
// a double click on its row plays it while it sends; the tone reaches the
// WAV-file sound device (sox finds its pitch) and the screenshot shows the
// title. Only a player that decodes as the bytes come is heard within the
// test's time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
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

namespace webradio_program {

// The length of the station's tone: longer than the test listens.
constexpr int kToneSeconds = 60;

// The contents of a whole file; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sox's "Rough frequency" of `seconds` of the output from half a second
// after its leading silence.
inline double Pitch(const std::string& wav, double seconds) {
  const auto stat = sonvera::testing::RunTool({"sox", wav, "-n", "remix", "1", "silence", "1", "0.05", "1%", "trim",
                                               "0.5", std::to_string(seconds), "stat"});
  const size_t at = stat.err.find("Rough   frequency:");
  return at == std::string::npos ? 0 : std::atof(stat.err.c_str() + at + 18);
}

struct Station {
  std::string path;        // "/live.asf"
  std::string replyHead;   // the server's reply up to the body
  std::string guid;        // "{...}"
  std::string name;        // as the list shows it
  int kind = 0;            // the station list's format number
  std::string program;     // the name the program's runs are started with
  std::string screenshot;  // "webradio-...-playing.png"
};

// Plays `station`, sending `audio`, in the program of `home` and judges
// what the sound device got.
inline void PlayFromTheStationList(const Station& station, const std::string& home, const std::string& audio) {
  namespace fs = std::filesystem;
  using sonvera::inet::testing::LoopbackServer;
  using sonvera::testing::RunTool;
  std::atomic<bool> done{false};
  std::atomic<int> streams{0};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() != station.path) return;
    ++streams;
    LoopbackServer::Send(fd, station.replyHead);
    const double perSecond = double(audio.size()) / kToneSeconds;
    const DWORD pause = DWORD(4000 / (perSecond * 1.25) * 1000);
    for (size_t sent = 0; !done && sent < audio.size(); sent += 4000) {
      LoopbackServer::Send(fd, audio.substr(sent, 4000));
      Sleep(sent < 40000 ? 20 : pause);
    }
    while (!done) Sleep(100);
  });
  const std::string base = server.Url("");

  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, station.program), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\""
      << station.guid << "\" name=\"" << station.name << "\" address=\"" << base << station.path << "\" kind=\""
      << station.kind << "\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioNode "));

  const std::string output = home + "/output.wav";
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, station.program + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=file:" + output}));
  sonvera::testing::XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath(station.screenshot);
  apptest::ListArea list;
  ASSERT_TRUE(apptest::FindSteadyListArea(window, png, &list)) << "no station list that stays in place; see " << png;
  Sleep(1000);
  // The station's row, below the favourites folder.
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(list.left + 60), std::to_string(list.top + 8 + 17)});
  RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  // Pumped until the device has written six seconds of sound: well before
  // the station has sent its whole tone.
  for (int i = 0; i < 80 && !(fs::exists(output) && fs::file_size(output) > 6u * 176400); ++i) Sleep(250);
  Sleep(1500);
  RunTool({"import", "-window", "root", png});
  done = true;
  sonvera::testing::XRequestClose(window.id);
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  server.Release();

  EXPECT_EQ(streams.load(), 1);
  ASSERT_TRUE(fs::exists(output));
  EXPECT_GT(fs::file_size(output), 6u * 176400) << "the station was not heard; see " << png;
  EXPECT_NEAR(Pitch(output, 3.0), 440, 15) << "the station's tone was not heard; see " << png;
}

}  // namespace webradio_program
