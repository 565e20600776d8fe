// Rendering a playlist for an audio CD, as a multiple of real time beside
// the 16x a recorder writing at 16x speed must be fed: ten titles of sox
// noise (--seconds each, 30 by default) with a 2 s cross-fade burnt by the
// burn manager's audio road through the player as the program connects it
// (the play engine in its writing state) into a cue/bin image. The figure
// is the disc's length over the wall time of the whole burn (the table of
// contents, the titles' decoding, the rendering and the image's writing),
// the best of --runs; beside it the same playlist decoded without the
// player (no cross-fade), as the burn does without players.
//
// Run: build/bin/bench_burnrender [--seconds N] [--runs N]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/PlaybackConnection.h"
#include "bench/BenchTools.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "foundation/TimeFuncThread.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"

namespace {

constexpr int kTitles = 10;
constexpr int kCrossfadeMs = 2000;

// The main window's MIDI entry hands the message back to the controller,
// as the program's does (the cross-fader's steps).
class RoutingWindow final : public jorvo_test::FakeWindow {
 public:
  void OnMidiData(int kind, DWORD message, LONGLONG position) override {
    FakeWindow::OnMidiData(kind, message, position);
    CJorvoMain::GetInstance()->RouteEvent(kind, message, position);
  }
};

double Burn(CBurnManager& manager, CFileInfoArray& records, const std::wstring& title) {
  CBurnFilesArray files(records);
  const auto start = bench::Clock::now();
  if (!manager.BurnAudioCD(files, title, false)) return -1;
  return bench::Seconds(bench::Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 30);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const std::string folder = bench::MakeTempFolder("sonvera-burnrender");
  if (folder.empty()) return 1;
  std::filesystem::create_directories(folder + "/burndata");
  CFileInfoArray records;
  for (int t = 0; t < kTitles; ++t) {
    const std::string path = folder + "/title" + std::to_string(t) + ".wav";
    if (bench::RunTimed({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", std::to_string(seconds),
                         t % 2 ? "pinknoise" : "whitenoise", "vol", "0.4"}) < 0)
      return 1;
    auto* record = new CFileInfo();
    record->SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    record->SetFileType(CFileInfo::eTypeWav);
    record->SetTitle((L"Titel " + std::to_wstring(t + 1)).c_str());
    records.Add(record);
  }

  SetDSMessageSink([](UINT, const wchar_t*) {});
  SetDeckMessageSink([](const wchar_t*) {});
  setenv("SONVERA_AUDIO", ("file:" + folder + "/out.wav").c_str(), 1);
  SetEngineTimeBase(2);
  // Nothing ticks the engine in real time: the burn renders by itself.
  SetPlayerClockTickSink(nullptr);
  CPlayEngine engine(352800);
  if (!engine.SetPlayUnitCount(1) || !engine.OpenDevices()) return 1;
  SetPlayEngine(&engine);
  ConnectPlaylistPlayer(&engine);
  RoutingWindow window;
  window.window = true;
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectMainWindow(&window);
  main->SetCrossfadeTime(kCrossfadeMs);
  SetAudioBurnNotice([](const std::wstring&) {});

  CBurnManager manager;
  manager.SetBurnDataFolder(sonvera::win32::HostToMappedPath(folder + "/burndata"));
  manager.SetImageFolder(sonvera::win32::HostToMappedPath(folder + "/images"));
  double player = -1, decoded = -1;
  for (int run = 0; run < runs; ++run) {
    const double p = Burn(manager, records, L"Mit Spieler");
    IAudioBurnPlayer* players = SetAudioBurnPlayer(nullptr);
    const double d = Burn(manager, records, L"Ohne Spieler");
    SetAudioBurnPlayer(players);
    if (p < 0 || d < 0) {
      std::fprintf(stderr, "burn failed (player %.3f, decoded %.3f)\n", p, d);
      return 1;
    }
    if (player < 0 || p < player) player = p;
    if (decoded < 0 || d < decoded) decoded = d;
    std::filesystem::remove_all(folder + "/images");
  }
  const double disc = double(kTitles) * seconds - double(kTitles - 1) * kCrossfadeMs / 1000.0;
  const double plain = double(kTitles) * seconds;
  std::printf("audio CD of %d titles of %d s, %d ms cross-fade (%.0f s of audio)\n", kTitles, seconds, kCrossfadeMs,
              disc);
  std::printf("  through the player:   %7.3f s  %6.1fx real time (a 16x recorder needs 16x)\n", player,
              disc / player);
  std::printf("  decoded, no player:   %7.3f s  %6.1fx real time\n", decoded, plain / decoded);

  main->ConnectMainWindow(nullptr);
  DisconnectPlaylistPlayer();
  CJorvoMain::DestroyInstance();
  SetPlayEngine(nullptr);
  std::filesystem::remove_all(folder);
  return 0;
}
