// An Ogg Vorbis station played in the running program under Xvfb: the
// station list names a loopback station of format 2 (Ogg) that sends an
// oggenc-made 440 Hz tone with its title in the Vorbis comments. A double
// click on the station's row plays it while it sends; the tone reaches the
// WAV-file sound device (sox finds its pitch) and the comment's title shows
// (`build/screenshots/webradio-ogg-playing.png`).
#include <gtest/gtest.h>

#include <string>

#include "app/tests/ProgramRuns.h"
#include "app/tests/WebradioStationProgram.h"
#include "platform/testing/Tool.h"

namespace {

using sonvera::testing::RunTool;
using webradio_program::kToneSeconds;

std::string ToneOgg(const std::string& home) {
  const std::string wav = home + "/station.wav", ogg = home + "/station.ogg";
  if (RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(kToneSeconds), "sine",
               "440", "vol", "0.5"})
              .exitCode != 0 ||
      RunTool({"oggenc", "-Q", "-q", "6", "-c", "ARTIST=Vorbis Band", "-c", "TITLE=Ogg Song", "-o", ogg, wav})
              .exitCode != 0)
    return std::string();
  return webradio_program::ReadWhole(ogg);
}

}  // namespace

TEST(WebradioOggProgram, AnOggStationDoubleClickedInTheStationListIsHeard) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  apptest::RequireTools({"xdotool", "import", "sox", "oggenc"});
  const std::string home = apptest::FreshHome("program-webradioogg");
  const std::string audio = ToneOgg(home);
  ASSERT_GT(audio.size(), 100000u);
  webradio_program::Station station;
  station.path = "/live.ogg";
  station.replyHead = "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\nicy-name:Vorbis FM\r\n\r\n";
  station.guid = "{20000000-0000-0000-0000-000000000064}";
  station.name = "Vorbis FM";
  station.kind = 2;
  station.program = "WebradioOggProgramTest";
  station.screenshot = "webradio-ogg-playing.png";
  webradio_program::PlayFromTheStationList(station, home, audio);
}
