// A deck rendered into a file through the engine, with the player
// connected as the program connects it: a sox tone loaded into deck 0 and
// rendered into a WAV file is judged by sox (its exact length, level and
// frequency), made faster than real time and never heard on the sound
// device; a cancel leaves no file; an encoder that cannot open fails the
// render and leaves the deck stopped.

#include <chrono>
#include <filesystem>
#include <memory>

#include "conversion/ConversionInfo.h"
#include "conversion/PlayerRendering.h"
#include "media/ProgressDialogHost.h"
#include "media/detail/AudioEncoder.h"
#include "playback/tests/ProgramPlayerSupport.h"

namespace {

using program_player::ProgramPlayerTest;
using sonvera::testing::RunTool;

const std::string kRms = "RMS     amplitude";

// The progress sink's cancel button, pressed at its `allowed`-th look.
class CancellingSink final : public CProgressMessageUI {
 public:
  explicit CancellingSink(int allowed) : CProgressMessageUI(nullptr), allowed_(allowed) {}
  bool GoOn() override { return asked_++ < allowed_; }
  void SetPosition(int position) override { positions.push_back(position); }
  std::vector<int> positions;

 private:
  int allowed_;
  int asked_ = 0;
};

class DeckRenderTest : public ProgramPlayerTest {
 protected:
  // A job of `source` into `destination` with encoder `type`; the engine
  // is switched to its render mode by the job.
  CConversionInfo* Job(const std::string& source, const std::string& destination, int type) {
    CFileInfo record = Record(source);
    EncoderSettings settings{};
    CAudioEncoder::InitDefaultSettings(type, &settings);
    settings.type = type;
    auto* job = new CConversionInfo(record, settings);
    job->AddRef();
    job->SetDestinationPath(sonvera::win32::HostToMappedPath(destination).c_str());
    job->SetRenderFlags(1);
    return job;
  }
  bool LoadIntoDeck0(const std::string& path) {
    CFileInfo record = Record(path);
    IPlayerRendering* rendering = conversion::GetPlayerRendering();
    return rendering != nullptr && rendering->LoadIntoFirstDeck(record, false);
  }
  static int64_t Frames(const std::string& wav) {
    const auto r = RunTool({"soxi", "-s", wav});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? std::stoll(r.out) : -1;
  }
};

}  // namespace

TEST_F(DeckRenderTest, ADeckRendersItsFileWholeIntoAWavFileFasterThanRealTimeAndUnheard) {
  const std::string tone = MakeTone("tone.wav", 3.0, 440, 1);
  const std::string target = dir_ + "/rendered.wav";
  // The stop lead of a cross-fade does not shorten the render.
  main_->SetCrossfadeTime(2000);
  StartOutput();
  ASSERT_TRUE(LoadIntoDeck0(tone));
  CConversionInfo* job = Job(tone, target, eEncWave);
  const auto start = std::chrono::steady_clock::now();
  const bool written = player_->GetSetup(0)->RenderToFile(*job);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  job->Release();
  ASSERT_TRUE(written);
  EXPECT_LT(seconds, 3.0);
  // Every frame of the tone and no more, at its level and pitch.
  EXPECT_EQ(Frames(target), 3 * 44100);
  EXPECT_NEAR(SoxStat(target, 1, 0, 3 * 44100, kRms), SoxStat(tone, 1, 0, 3 * 44100, kRms), 0.002);
  EXPECT_LT(SoxStat(target, 2, 0, 3 * 44100, kRms), 0.001);
  EXPECT_NEAR(SoxStat(target, 1, 0, 3 * 44100, "Rough   frequency"), 440, 10);
  // Afterwards the engine is back in real time, the deck stopped with its
  // stop lead, and the sound device heard nothing of it.
  EXPECT_FALSE(engine_->IsOffline());
  EXPECT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::eStopped);
  EXPECT_EQ(player_->GetSetup(0)->GetStopPosition(), 3 * 44100 - 88200);
  for (int i = 0; i < 80; ++i) Tick();
  engine_->CloseOutput();
  EXPECT_EQ(FirstSound(out_, 1), -1);
}

TEST_F(DeckRenderTest, ACancelThroughTheProgressSinkLeavesNoFile) {
  const std::string tone = MakeTone("tone.wav", 10.0, 440, 1);
  const std::string target = dir_ + "/cancelled.wav";
  ASSERT_TRUE(LoadIntoDeck0(tone));
  CConversionInfo* job = Job(tone, target, eEncWave);
  CancellingSink sink(3);
  job->SetProgressSink(&sink);
  EXPECT_FALSE(player_->GetSetup(0)->RenderToFile(*job));
  job->Release();
  EXPECT_FALSE(std::filesystem::exists(target));
  // Before the cancel the overall progress moved on.
  ASSERT_FALSE(sink.positions.empty());
  EXPECT_GT(sink.positions.back(), 0);
  EXPECT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::eStopped);
  EXPECT_FALSE(engine_->IsOffline());
}

TEST_F(DeckRenderTest, AnEncoderThatCannotOpenFailsTheRenderAndTheDeckStops) {
  const std::string tone = MakeTone("tone.wav", 1.0, 440, 1);
  // A destination folder that does not exist.
  const std::string target = dir_ + "/missing/folder/x.wav";
  ASSERT_TRUE(LoadIntoDeck0(tone));
  CConversionInfo* job = Job(tone, target, eEncWave);
  EXPECT_FALSE(player_->GetSetup(0)->RenderToFile(*job));
  job->Release();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::eStopped);
  EXPECT_FALSE(engine_->IsOffline());
}

TEST_F(DeckRenderTest, AJobWithoutTheRenderModeFlagLeavesTheEnginesModeAsTheCallerSetIt) {
  const std::string tone = MakeTone("tone.wav", 1.0, 440, 1);
  const std::string target = dir_ + "/rendered.wav";
  ASSERT_TRUE(LoadIntoDeck0(tone));
  CConversionInfo* job = Job(tone, target, eEncWave);
  job->SetRenderFlags(0);
  // The caller's converting mode.
  engine_->SetOfflineMode(true);
  EXPECT_TRUE(player_->GetSetup(0)->RenderToFile(*job));
  job->Release();
  EXPECT_TRUE(engine_->IsOffline());
  engine_->SetOfflineMode(false);
  EXPECT_EQ(Frames(target), 44100);
}

TEST_F(DeckRenderTest, AStartTheOtherDeckStillHadInMindIsNotHeardInTheRender) {
  const std::string left = MakeTone("left.wav", 1.0, 440, 1);
  const std::string right = MakeTone("right.wav", 1.0, 660, 2);
  const std::string target = dir_ + "/rendered.wav";
  ASSERT_TRUE(LoadIntoDeck0(left));
  CFileInfo other = Record(right);
  ASSERT_TRUE(player_->GetSetup(1)->LoadAudioFile(23, other, 1));
  // Deck 1 is to start as soon as the player looks.
  player_->GetSetup(1)->SetStartRequest(CPlaylistPlayer::eRequestStart, 0);
  CConversionInfo* job = Job(left, target, eEncWave);
  job->SetRenderFlags(0);
  ASSERT_TRUE(conversion::GetPlayerRendering()->RenderFirstDeck(*job, true, false));
  job->Release();
  EXPECT_EQ(Frames(target), 44100);
  EXPECT_GT(SoxStat(target, 1, 0, 44100, kRms), 0.3);
  EXPECT_LT(SoxStat(target, 2, 0, 44100, kRms), 0.001);
  EXPECT_EQ(player_->GetSetup(1)->GetPlayState(), CMidiSong::eStopped);
  EXPECT_FALSE(engine_->IsOffline());
}

TEST_F(DeckRenderTest, ADeckPausedInTheMiddleOfItsFileRendersItFromTheBeginning) {
  const std::string tone = MakeTone("tone.wav", 2.0, 440, 1);
  const std::string target = dir_ + "/rendered.wav";
  ASSERT_TRUE(LoadIntoDeck0(tone));
  StartOutput();
  ASSERT_TRUE(player_->StartDeck(0, 0, engine_->GetSamplePosition(), 1, 0, 0));
  for (int i = 0; i < 40; ++i) Tick();
  player_->TogglePause(0);
  ASSERT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::ePaused);
  ASSERT_GT(player_->GetSetup(0)->GetPlayPosition(), 22050);
  CConversionInfo* job = Job(tone, target, eEncWave);
  job->SetRenderFlags(0);
  ASSERT_TRUE(conversion::GetPlayerRendering()->RenderFirstDeck(*job, true, false));
  job->Release();
  EXPECT_EQ(Frames(target), 2 * 44100);
  EXPECT_NEAR(SoxStat(target, 1, 0, 2 * 44100, kRms), SoxStat(tone, 1, 0, 2 * 44100, kRms), 0.002);
}

TEST_F(DeckRenderTest, AFileThatHasTheDestinationsNameIsKeptAndTheRenderTakesAUniqueName) {
  const std::string tone = MakeTone("tone.wav", 1.0, 440, 1);
  const std::string target = dir_ + "/taken.wav";
  ASSERT_EQ(RunTool({"sh", "-c", "printf keep > '" + target + "'"}).exitCode, 0);
  ASSERT_TRUE(LoadIntoDeck0(tone));
  CConversionInfo* job = Job(tone, target, eEncWave);
  ASSERT_TRUE(player_->GetSetup(0)->RenderToFile(*job));
  std::string written;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(job->GetDestinationPathText()),
                                sonvera::win32::MapPurpose::Existing, written);
  job->Release();
  EXPECT_NE(written, target);
  EXPECT_EQ(Frames(written), 44100);
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}
