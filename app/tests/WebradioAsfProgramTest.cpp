// A Windows Media station played in the running program under Xvfb: the
// station list names a loopback station of format 0 (WM) that sends an ASF
// stream ffmpeg made (wmav2, a 440 Hz tone, with title and author). A double
// click on the station's row plays it while it sends; the tone reaches the
// WAV-file sound device (sox finds its pitch) and the title shows
// (`build/screenshots/webradio-asf-playing.png`).
#include <gtest/gtest.h>

#include <string>

#include "app/tests/ProgramRuns.h"
#include "app/tests/WebradioStationProgram.h"
#include "platform/testing/Tool.h"

namespace {

using webradio_program::kToneSeconds;

std::string ToneAsf(const std::string& home) {
  const std::string asf = home + "/station.asf";
  if (sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(kToneSeconds),
                                 "-ac", "2", "-c:a", "wmav2", "-b:a", "128k", "-metadata", "title=ASF Song",
                                 "-metadata", "artist=Media Band", "-f", "asf", asf})
          .exitCode != 0)
    return std::string();
  return webradio_program::ReadWhole(asf);
}

}  // namespace

TEST(WebradioAsfProgram, AWindowsMediaStationDoubleClickedInTheStationListIsHeard) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "sox", "ffmpeg"});
  const std::string home = apptest::FreshHome("program-webradioasf");
  const std::string audio = ToneAsf(home);
  ASSERT_GT(audio.size(), 100000u);
  webradio_program::Station station;
  station.path = "/live.asf";
  station.replyHead = "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n";
  station.guid = "{20000000-0000-0000-0000-000000000065}";
  station.name = "Media FM";
  station.kind = 0;
  station.program = "WebradioAsfProgramTest";
  station.screenshot = "webradio-asf-playing.png";
  webradio_program::PlayFromTheStationList(station, home, audio);
}
