// A Windows Media station played in the running program under Xvfb: the
// station list names a loopback station of format 0 (WM) that sends an ASF
// stream ffmpeg made (wmav2, a 440 Hz tone, with title and author). A double
// click on the station's row plays it while it sends; the tone reaches the
// WAV-file sound device (sox finds its pitch) and the title shows
// (`build/screenshots/webradio-asf-playing.png`).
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

namespace {

namespace fs = std::filesystem;

// The station sends its tone a little faster than it plays and keeps the
// connection open, as a live station does: only a player that decodes as
// the bytes come is heard within the test's time.
constexpr int kToneSeconds = 60;
using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;

std::string ToneAsf(const std::string& home) {
  const std::string asf = home + "/station.asf";
  if (RunTool({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(kToneSeconds), "-ac", "2", "-c:a",
               "wmav2", "-b:a", "128k", "-metadata", "title=ASF Song", "-metadata", "artist=Media Band", "-f", "asf",
               asf})
          .exitCode != 0)
    return std::string();
  std::ifstream in(asf, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sox's "Rough frequency" of `seconds` of the output from half a second
// after its leading silence.
double Pitch(const std::string& wav, double seconds) {
  const auto stat = RunTool({"sox", wav, "-n", "remix", "1", "silence", "1", "0.05", "1%", "trim", "0.5",
                             std::to_string(seconds), "stat"});
  const size_t at = stat.err.find("Rough   frequency:");
  return at == std::string::npos ? 0 : std::atof(stat.err.c_str() + at + 18);
}

}  // namespace

TEST(WebradioAsfProgram, AWindowsMediaStationDoubleClickedInTheStationListIsHeard) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "sox", "ffmpeg"});
  const std::string home = apptest::FreshHome("program-webradioasf");
  const std::string audio = ToneAsf(home);
  ASSERT_GT(audio.size(), 100000u);
  std::atomic<bool> done{false};
  std::atomic<int> streams{0};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() != "/live.asf") return;
    ++streams;
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    const double perSecond = double(audio.size()) / kToneSeconds;
    const DWORD pause = DWORD(4000 / (perSecond * 1.25) * 1000);
    for (size_t sent = 0; !done && sent < audio.size(); sent += 4000) {
      LoopbackServer::Send(fd, audio.substr(sent, 4000));
      Sleep(sent < 40000 ? 20 : pause);
    }
    while (!done) Sleep(100);
  });
  const std::string base = server.Url("");

  ASSERT_EQ(apptest::RunAndClose(apptest::StartWithoutSound(home, "WebradioAsfProgramTest"), home), 0u);
  const std::string state = apptest::NavigatorStateFile(home);
  ASSERT_FALSE(state.empty());
  std::ofstream(fs::path(state).parent_path() / "WebradioStations.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"2\">\n"
         "<Station guid=\"{20000000-0000-0000-0000-000000000065}\" name=\"Media FM\" address=\""
      << base << "/live.asf\" kind=\"0\"/>\n</document>\n";
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseNode(home, "<WebradioNode "));

  const std::string output = home + "/output.wav";
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "WebradioAsfProgramTest" + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=file:" + output}));
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("webradio-asf-playing.png");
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
