// The cross-fade of the two-deck player as the program connects it: while
// the playing title passes its last seconds the cross-fader moves, so that
// the WAV-file device hears the incoming title rise and the outgoing one
// fall (judged by sox on windows of the output), in both directions, and
// the fader is centred again when nothing plays any more.

#include <cmath>
#include <vector>

#include "playback/tests/ProgramPlayerSupport.h"

namespace {

using program_player::ProgramPlayerTest;

constexpr int64_t kTitle = 5 * 44100;     // each title is 5 s long
constexpr int64_t kFade = 2 * 44100;      // a cross-fade time of 2 s
constexpr int kWindows = 8;               // windows over one overlap
constexpr int64_t kWindow = kFade / kWindows;
const std::string kRms = "RMS     amplitude";

// The RMS of a channel in each window of the overlap that begins at `from`.
std::vector<double> Levels(const std::string& wav, int channel, int64_t from) {
  std::vector<double> levels;
  for (int w = 0; w < kWindows; ++w)
    levels.push_back(ProgramPlayerTest::SoxStat(wav, channel, from + w * kWindow, kWindow, kRms));
  return levels;
}

// Over one overlap the incoming title rises over the first half and is at
// full level in the second; the outgoing one keeps its level over the
// first half and falls to (nearly) nothing over the second.
void ExpectFade(const std::vector<double>& outgoing, const std::vector<double>& incoming, double full,
                const char* which) {
  SCOPED_TRACE(which);
  EXPECT_LT(incoming[0], 0.3 * full) << "the incoming title starts quiet";
  for (int w = 1; w < kWindows / 2; ++w) EXPECT_GT(incoming[w], incoming[w - 1] + 0.05 * full) << w;
  for (int w = kWindows / 2; w < kWindows; ++w) EXPECT_NEAR(incoming[w], full, 0.05 * full) << w;
  for (int w = 0; w < kWindows / 2; ++w) EXPECT_NEAR(outgoing[w], full, 0.05 * full) << w;
  for (int w = kWindows / 2 + 1; w < kWindows; ++w) EXPECT_LT(outgoing[w], outgoing[w - 1] - 0.05 * full) << w;
  EXPECT_LT(outgoing[kWindows - 1], 0.3 * full) << "the outgoing title ends quiet";
}

}  // namespace

TEST_F(ProgramPlayerTest, TheCrossfaderMovesSoThatTheIncomingTitleRisesAndTheOutgoingOneFalls) {
  AddFile(MakeTone("a.wav", 5.0, 440, 1));
  AddFile(MakeTone("b.wav", 5.0, 660, 2));
  AddFile(MakeTone("c.wav", 5.0, 880, 1));
  list_->SetCurrentIndex(0, 0);
  list_->SetCurrentIndex(1, 1);
  main_->SetCrossfadeTime(2000);
  StartOutput();
  ASSERT_TRUE(player_->PlayDeck(0, 0, 0, true));
  PlayOut(30);
  // Titles a and c sound on the left, b on the right; each next title
  // starts at the stop point of the one before, 2 s before its end.
  const int64_t a = FirstSound(out_, 1);
  ASSERT_GE(a, 0);
  const int64_t b = a + kTitle - kFade;
  const int64_t c = b + kTitle - kFade;
  // A sine at half scale: its RMS at full level.
  const double full = SoxStat(out_, 1, a + 1000, kWindow, kRms);
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.02);
  // Deck 0 to deck 1, then deck 1 to deck 0.
  ExpectFade(Levels(out_, 1, b), Levels(out_, 2, b), full, "a to b");
  ExpectFade(Levels(out_, 2, c), Levels(out_, 1, c), full, "b to c");
  // The last title plays on after its stop point with nothing to follow,
  // fading out as well; once it ended the fader is back in the centre.
  EXPECT_EQ(main_->GetCrossfader(), 63);
  EXPECT_LT(SoxStat(out_, 1, c + kTitle + 2000, kWindow, kRms), 0.01);
}

// A stop keeps a deck that passed its stop point in its fade: the fade runs
// on to its end, and the other title reaches its full level.
TEST_F(ProgramPlayerTest, StoppingTheFadingTitleLetsTheFadeRunOnToTheOtherOnesFullLevel) {
  AddFile(MakeTone("a.wav", 5.0, 440, 1));
  AddFile(MakeTone("b.wav", 5.0, 660, 2));
  list_->SetCurrentIndex(0, 0);
  list_->SetCurrentIndex(1, 1);
  main_->SetCrossfadeTime(2000);
  StartOutput();
  ASSERT_TRUE(player_->PlayDeck(0, 0, 0, true));
  for (int i = 0; i < 400 && player_->GetSetup(0)->GetPlayState() != CMidiSong::ePlayingOn; ++i) Tick();
  ASSERT_EQ(player_->GetSetup(0)->GetPlayState(), CMidiSong::ePlayingOn);
  // 0.3 s into the fade b is still rising when a is stopped.
  for (int i = 0; i < 12; ++i) Tick();
  player_->Stop(0, -1);
  PlayOut(30);
  const int64_t a = FirstSound(out_, 1);
  ASSERT_GE(a, 0);
  const int64_t b = a + kTitle - kFade;
  const double full = SoxStat(out_, 1, a + 1000, kWindow, kRms);
  // a is gone at once; from the middle of the fade on b plays at its full
  // level.
  EXPECT_NEAR(SoxStat(out_, 2, b + 44100, 44100, kRms), full, 0.05 * full);
  EXPECT_LT(SoxStat(out_, 1, b + 44100, 44100, kRms), 0.001);
}
