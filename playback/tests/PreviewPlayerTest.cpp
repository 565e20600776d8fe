// The pre-listen player on the play engine with two play units, each on a
// WAV-file device of the layer: deck 0 plays a sox tone into the first
// device while the pre-listen deck plays another into both; the outputs
// are judged by sox (tones, lengths), and stopping the pre-listen leaves
// deck 0's sound whole.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPlayer.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PreviewPlayer.h"
#include "playback/SetupInfo.h"
#include "playback/tests/EngineTicks.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using sonvera::testing::RunTool;

// Stands in for the application around the pre-listen player. It does a real load into the deck
// but records what it was asked, so a test can tell a resumed pre-listen from one that was loaded
// again.
struct Host final : IPreviewPlayerHost {
  bool RecogniseFileType(CFileInfo& file) override {
    const std::wstring path = static_cast<const wchar_t*>(file.GetPath());
    // Goes by the last four characters, case included; the file type set in the record plays no
    // part. "notes.xyz" ends in ".xyz" and is refused, and a bare ".wav" fails the length check.
    return path.size() > 4 && path.compare(path.size() - 4, 4, L".wav") == 0;
  }
  bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& file, int reason) override {
    // Counted before the load runs, so a failed load counts as well.
    ++loads;
    return setup.LoadAudioFile(reason, file, 1);
  }
  bool GetFocusedFile(int listId, CFileInfo& out) override {
    // Noted before the empty check, so a request that yields no file still shows up in the list.
    lists.push_back(listId);
    if (focused.empty()) return false;
    out.SetPathText(sonvera::win32::HostToMappedPath(focused).c_str());
    out.SetFileType(CFileInfo::eTypeWav);
    return true;
  }
  int NotifyPreview(const CFileInfo&, int listId) override {
    notified.push_back(listId);
    return 1;
  }
  void SetPreviewButton(bool on) override { button = on ? 1 : 0; }
  int loads = 0;
  // -1 until the player first sets the button, which keeps "never called" apart from off (0).
  int button = -1;
  std::string focused;
  std::vector<int> lists, notified;
};

struct Listener final : IPreviewPlayerListener {
  void OnPreviewStateChanged(CPreviewPlayer*) override { ++states; }
  void OnPreviewPosition(CPreviewPlayer*, int64_t frames) override { positions.push_back(frames); }
  void OnPreviewEvent(CPreviewPlayer*) override {}
  int states = 0;
  std::vector<int64_t> positions;
};

// The engine's fill: deck 0 ticks while it plays, the pre-listen polls.
struct Decks final : IEngineDeckAdvance {
  CJorvoSetup* deck0 = nullptr;
  CPreviewPlayer* preview = nullptr;
  void AdvanceDecks(int frames) override {
    // A paused deck, or one that has played out and reads eEnd, is still ticked; eStopped alone is
    // left out. The tick takes the engine from GetPlayEngine(), so SetPlayEngine has to come
    // before the first fill.
    if (deck0 != nullptr && deck0->GetPlayState() != CMidiSong::eStopped)
      deck0->Tick(nullptr, GetPlayEngine(), frames);
    if (preview != nullptr) preview->Poll(frames);
  }
};

std::vector<int16_t> Channel(const std::string& path, int channel) {
  const auto r = RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", std::to_string(channel)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Two bytes per sample: sox writes headerless 16-bit data to its standard output, and remix has
  // cut it down to the one channel, counted from 1.
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// The runs of sound in a channel; silence of more than 2000 frames
// separates two runs.
std::vector<std::pair<int64_t, int64_t>> Runs(const std::vector<int16_t>& s) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  for (size_t i = 0; i < s.size(); ++i) {
    // A tone also dips below this level at its zero crossings. Those few quiet samples are skipped
    // and do not split a run, because the gap is measured from the last loud frame.
    if (std::abs(int(s[i])) <= 200) continue;
    // With the last loud frame at 100, a loud frame at 2100 extends the run and one at 2101 opens
    // a new one. Both ends are loud frames, so second - first falls slightly short of the tone's
    // length, which the tolerances in the tests allow for.
    if (runs.empty() || int64_t(i) - runs.back().second > 2000)
      runs.push_back({int64_t(i), int64_t(i)});
    else
      runs.back().second = int64_t(i);
  }
  return runs;
}

double Frequency(const std::string& wav, int channel, int64_t from, int64_t frames) {
  // The "s" suffix makes trim count in samples instead of seconds. The stat effect prints its
  // report to standard error, which is why r.err is parsed even on success.
  const auto r = RunTool({"sox", wav, "-n", "remix", std::to_string(channel), "trim", std::to_string(from) + "s",
                          std::to_string(frames) + "s", "stat"});
  const size_t at = r.err.find("Rough   frequency:");
  if (r.exitCode != 0 || at == std::string::npos) {
    ADD_FAILURE() << r.err;
    return NAN;
  }
  // 18 is the length of the label searched for above, so the stream starts at the number. If no
  // number follows, the caller's EXPECT_NEAR fails.
  std::istringstream line(r.err.substr(at + 18));
  double v = NAN;
  line >> v;
  return v;
}

class PreviewPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory per test name keeps one test's WAV files from overwriting another's.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = sonvera::testing::TestRoot() + "/preview-player-" + name;
    std::filesystem::create_directories(dir_);
    out1_ = dir_ + "/first.wav";
    out2_ = dir_ + "/second.wav";
    SetDSMessageSink([](UINT, const wchar_t*) {});
    setenv("SONVERA_AUDIO", ("file:" + out1_).c_str(), 1);
    setenv("SONVERA_AUDIO2", ("file:" + out2_).c_str(), 1);
    GetDSDeviceTable() = CDSDeviceTable{};
    // Both variables are set before the devices are listed, and the table is filled before
    // OpenDevices. Unit 1 is tied to the second file device by its name; unit 0 keeps its default
    // entry.
    for (const auto& d : sonvera::audio::EnumerateOutputDevices())
      if (d.name == L"WAV File Output 2") GetDSDeviceTable().units[1].guid = d.guid;
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    SetDeckMessageSink([](const wchar_t*) {});
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(2));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    deck0_ = std::make_unique<CJorvoSetup>();
    deck0_->Init(0, 2);
    preview_ = std::make_unique<CPreviewPlayer>(&host_);
    preview_->AddListener(&listener_);
    decks_.deck0 = deck0_.get();
    decks_.preview = preview_.get();
    // Attached once both pointers in decks_ are filled, and before the output opens and the first
    // ticks run.
    engine_->SetDeckAdvance(&decks_);
    ASSERT_TRUE(engine_->OpenOutput());
    // 40 ticks of 25 ms let one second of output pass before a test starts a tone.
    for (int i = 0; i < 40; ++i) Tick();
  }
  void TearDown() override {
    // This also runs when an ASSERT in SetUp has failed, so later members may still be null. The
    // engine lets go of decks_ first, because decks_ holds plain pointers to the two players
    // destroyed next.
    if (engine_) engine_->SetDeckAdvance(nullptr);
    preview_.reset();
    deck0_.reset();
    // The global pointer is cleared before the engine goes, so it never refers to a destroyed one.
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    unsetenv("SONVERA_AUDIO2");
    GetDSDeviceTable() = CDSDeviceTable{};
    // Delivered while the sink from SetUp is still in place; it is removed just after.
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // A sox tone on one channel (1 left, 2 right).
  std::string Tone(const std::string& name, double seconds, int hz, int channel) {
    const std::string path = dir_ + "/" + name;
    engine_ticks::WriteOneSidedTone(path, seconds, hz, channel);
    return path;
  }
  static CFileInfo Record(const std::string& path) {
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    // Set whatever the name ends in, so a record for "notes.xyz" is also marked as WAV.
    record.SetFileType(CFileInfo::eTypeWav);
    return record;
  }
  // Has to return void, since ASSERT_TRUE leaves the function with a plain return. The deck starts
  // at the engine's current sample position, so the ticks run beforehand decide where its tone
  // lies in the output.
  void PlayDeck0(const std::string& path) {
    CFileInfo record = Record(path);
    ASSERT_TRUE(deck0_->LoadAudioFile(1, record, 1));
    ASSERT_TRUE(deck0_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  }
  void Tick() { engine_ticks::Tick(*engine_, *clock_, tick_); }
  void Ticks(double seconds) {
    // 40 ticks make a second: 0.25 gives 10 ticks, 0.5 gives 20. A fraction of a tick is dropped.
    for (int i = 0; i < int(seconds * 40); ++i) Tick();
  }
  void Finish() {
    // Four more seconds let the device take what was rendered ahead. The output is then closed
    // before sox reads the files, so call this ahead of Channel, Runs or Frequency.
    Ticks(4);
    engine_->CloseOutput();
  }

  std::string dir_, out1_, out2_;
  // The player and the engine keep pointers to these three, which are declared first and so
  // outlive them.
  Host host_;
  Listener listener_;
  Decks decks_;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck0_;
  std::unique_ptr<CPreviewPlayer> preview_;
  int tick_ = 0;
};

}  // namespace

TEST_F(PreviewPlayerTest, APreListenIsHeardOnTheSecondDeviceWhileDeck0PlaysOnTheFirst) {
  ASSERT_TRUE(preview_->GetSetup()->IsOutputUnit(1));
  // Deck 0 sounds on the left and the pre-listen on the right, so the two can be measured apart in
  // the first file, where both are heard.
  PlayDeck0(Tone("main.wav", 2.0, 440, 1));
  Ticks(0.5);
  CFileInfo file = Record(Tone("pre.wav", 1.0, 880, 2));
  EXPECT_EQ(preview_->PreviewFile(file, 77), 1);
  EXPECT_EQ(host_.notified, std::vector<int>{77});
  EXPECT_EQ(host_.button, 1);
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::ePlaying);
  Ticks(3);
  // At its end the pre-listen stopped at the start of its file.
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::eStopped);
  EXPECT_EQ(preview_->GetPosition(), 0);
  Finish();

  const auto main = Runs(Channel(out1_, 1));
  const auto preFirst = Runs(Channel(out1_, 2));
  const auto preSecond = Runs(Channel(out2_, 2));
  const auto mainSecond = Runs(Channel(out2_, 1));
  ASSERT_EQ(main.size(), 1u);
  ASSERT_EQ(preFirst.size(), 1u);
  ASSERT_EQ(preSecond.size(), 1u);
  // Deck 0 is not routed to the second device.
  EXPECT_TRUE(mainSecond.empty());
  // Lengths are in frames at 44,100 a second: 2.0 s is 88,200 and the 1.0 s pre-listen is 44,100.
  EXPECT_NEAR(double(main[0].second - main[0].first), 88200, 30);
  EXPECT_NEAR(double(preFirst[0].second - preFirst[0].first), 44100, 30);
  EXPECT_NEAR(double(preSecond[0].second - preSecond[0].first), 44100, 30);
  // The pre-listen began about half a second into deck 0's tone.
  EXPECT_NEAR(double(preFirst[0].first - main[0].first), 22050, 2 * 1103 + 10);
  // The window of 80,000 frames stays inside the tone's 88,200, as 40,000 does inside 44,100, so
  // no silence enters the estimate.
  EXPECT_NEAR(Frequency(out1_, 1, main[0].first, 80000), 440, 20);
  EXPECT_NEAR(Frequency(out1_, 2, preFirst[0].first, 40000), 880, 20);
  EXPECT_NEAR(Frequency(out2_, 2, preSecond[0].first, 40000), 880, 20);
}

TEST_F(PreviewPlayerTest, StoppingThePreListenLeavesTheMainOutputWhole) {
  PlayDeck0(Tone("main.wav", 2.0, 440, 1));
  Ticks(0.25);
  // Three seconds long, so the stop after half a second falls well inside the tone.
  CFileInfo file = Record(Tone("pre.wav", 3.0, 880, 2));
  EXPECT_EQ(preview_->PreviewFile(file, 1), 1);
  Ticks(0.5);
  preview_->Stop();
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::eStopped);
  Ticks(2.5);
  EXPECT_EQ(deck0_->GetPlayState(), CMidiSong::eEnd);  // played on to its end
  Finish();

  const auto main = Runs(Channel(out1_, 1));
  const auto pre = Runs(Channel(out2_, 2));
  ASSERT_EQ(main.size(), 1u);
  ASSERT_EQ(pre.size(), 1u);
  EXPECT_NEAR(double(main[0].second - main[0].first), 88200, 30);
  EXPECT_NEAR(Frequency(out1_, 1, main[0].first, 80000), 440, 20);
  // About half a second of the pre-listen, give or take the blocks
  // rendered ahead.
  const double heard = double(pre[0].second - pre[0].first);
  // The bounds are 19,844 and 30,874 frames. The whole tone would be 132,300, so a stop without
  // effect could not pass.
  EXPECT_GT(heard, 22050 - 2 * 1103);
  EXPECT_LT(heard, 22050 + 8 * 1103);
}

TEST_F(PreviewPlayerTest, AFileOfAnUnknownTypeLeavesTheCurrentPreListenPlaying) {
  CFileInfo file = Record(Tone("pre.wav", 2.0, 880, 2));
  ASSERT_EQ(preview_->PreviewFile(file, 1), 1);
  Ticks(0.2);
  CFileInfo other = Record(dir_ + "/notes.xyz");
  EXPECT_EQ(preview_->PreviewFile(other, 1), 0);
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::ePlaying);
  // Still the one load of the first file: the refusal came before the player asked the host to
  // load.
  EXPECT_EQ(host_.loads, 1);
  preview_->Stop();
}

TEST_F(PreviewPlayerTest, TogglingPausesAndResumesFromTheSamePosition) {
  host_.focused = Tone("pre.wav", 2.0, 880, 2);
  preview_->TogglePlay(5);
  EXPECT_EQ(host_.lists, std::vector<int>{5});
  ASSERT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::ePlaying);
  Ticks(0.5);
  preview_->TogglePlay(5);
  ASSERT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::ePaused);
  const int64_t at = preview_->GetSetup()->GetPlayPosition();
  EXPECT_GT(at, 0);
  Ticks(0.5);
  // Twenty ticks have passed, yet a paused deck must not have moved by a single frame.
  EXPECT_EQ(preview_->GetSetup()->GetPlayPosition(), at);
  preview_->TogglePlay(5);
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::ePlaying);
  EXPECT_EQ(host_.lists, std::vector<int>{5});  // resumed, nothing taken from the list
  EXPECT_EQ(host_.loads, 1);
  Ticks(0.25);
  EXPECT_GT(preview_->GetSetup()->GetPlayPosition(), at);
  preview_->Stop();
}

TEST_F(PreviewPlayerTest, ListenersHearOfTheStopOnTheGuiThread) {
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  // Set before the pre-listen starts, so that its events are posted to this window.
  SetGuiCallManager(calls);
  CFileInfo file = Record(Tone("pre.wav", 0.3, 880, 2));
  ASSERT_EQ(preview_->PreviewFile(file, 1), 1);
  Ticks(1.5);
  EXPECT_EQ(preview_->GetSetup()->GetPlayState(), CMidiSong::eStopped);
  // Cleared after the ticks, so what is counted below was delivered by the pumping.
  listener_.states = 0;
  listener_.positions.clear();
  skintest::PumpUntil([&] { return listener_.states > 0 && !listener_.positions.empty(); }, 5000);
  EXPECT_GT(listener_.states, 0);
  ASSERT_FALSE(listener_.positions.empty());
  // The last position reported is the start of the file, to which the player returns at the end of
  // the tone.
  EXPECT_EQ(listener_.positions.back(), 0);
  // Taken out of the global before the object is shut down and its reference dropped, since
  // TearDown destroys the player later.
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}
