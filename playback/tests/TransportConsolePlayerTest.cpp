// The consoles' view of the players on the play engine and the layer's
// WAV-file device: a sox tone played by the two-deck player takes the
// console state to playing with its position advancing, pause and stop
// reach it, the loop and shuffle settings reach the player, the
// pre-listen deck is told as deck 2, the program's connection of the
// state follows the player, and a console form's loop and shuffle buttons
// and its time text work over the real player.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPlayer.h"
#include "foundation/ThreadSynchronizer.h"
#include "mainwindow/JorvoMainSeams.h"
#include "media/FileInfo.h"
#include "navigation/console/BaseTransportConsoleDlg.h"
#include "navigation/console/TransportConsoleState.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlaylistPlayer.h"
#include "playback/PreviewPlayer.h"
#include "playback/SetupPlaylist.h"
#include "playback/tests/EngineTicks.h"
#include "app/TransportConsolePlayer.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using sonvera::testing::RunTool;

// Answers the players with the least that lets them run: no crossfade, any file type accepted, and
// loading passed straight on to the deck's setup. One object serves as host of both players and as
// owner of the list.
struct Host final : IPlaylistPlayerHost, ISetupPlaylistOwner, IPreviewPlayerHost {
  int GetCrossfadeTime() override { return 0; }
  bool IsCrossfadeOn() override { return false; }
  bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& record, int reason) override {
    return setup.LoadAudioFile(reason, record, 1);
  }
  bool StepCrossfade(int) override { return false; }
  void SetOwnerKey(int key) override { owner = key; }
  int GetOwnerKey() override { return owner; }
  // `player` is set only after the player has been constructed with this host, so a question asked
  // before that is answered with false.
  bool IsDeckPlaying(int deck) override { return player && player->GetSetup(deck)->GetPlayState() != 0; }
  bool RecogniseFileType(CFileInfo&) override { return true; }
  bool GetFocusedFile(int, CFileInfo&) override { return false; }
  int owner = 0;
  CPlaylistPlayer* player = nullptr;
};

// Passes the engine's frame count on to both players. Neither pointer is checked, so both must be
// set before the engine gets this object, and the engine must let go of it before the players are
// destroyed.
struct Polls final : IEngineDeckAdvance {
  CPlaylistPlayer* player = nullptr;
  CPreviewPlayer* preview = nullptr;
  void AdvanceDecks(int frames) override {
    player->Poll(frames, 7);
    preview->Poll(frames);
  }
};

// The pre-listen deck as the main controller shows it: the state reads its
// play state.
class PreviewDeck final : public IJorvoDeck {
 public:
  // Borrowed from the pre-listen player and set by SetUp before the console player receives this
  // deck. GetPlayState reads through it unchecked.
  CJorvoSetup* setup = nullptr;
  int GetPlayState() override { return setup->GetPlayState(); }
  bool HasContent() override { return false; }
  bool IsBusy() override { return false; }
  bool IsFading() override { return false; }
  bool HoldsVideo() override { return false; }
  bool HoldsNetworkStream() override { return false; }
  OvOSAL::OvString GetSlotPath(int) override { return OvOSAL::OvString(); }
  OvOSAL::OvString GetTitle() override { return OvOSAL::OvString(); }
  bool GetFileInfo(CFileInfo&) override { return false; }
  int GetScanDirection() override { return 0; }
  void SetScanDirection(int) override {}
  LONGLONG GetLastScanStep() override { return 0; }
  void SetLastScanStep(LONGLONG) override {}
  void Jump(LONGLONG) override {}
  void SetPosition(float) override {}
  void SetCrossfadeTime(int) override {}
  void HandleMessage(DWORD, LONGLONG) override {}
  bool IsFileLoaded(const CFileInfo&) override { return false; }
  void ClearPendingStart() override {}
  DWORD TranslateMidi(DWORD) override { return 0; }
  bool DeferTagChange(CFileInfo&) override { return false; }
  void SetTempoChange(int) override {}
  bool LoadWithFirstLoader(CFileInfo&, int) override { return false; }
  bool LoadWithSecondLoader(CFileInfo&) override { return false; }
  bool GetContentPictures(OvOSAL::OvString&, OvOSAL::OvString&) override { return false; }
  void SetSlotPath(int, const wchar_t*) override {}
  void SetPlaylistId(int) override {}
  void ReloadSlotPicture(int, const CFileInfo&) override {}
  void SetSlotRecord(int, const CFileInfo&) override {}
  void ClearPictureSlots() override {}
  double GetPlaybackRate() override { return 1.0; }
  void SetSyncPosition(LONGLONG, LONGLONG) override {}
  void SetLoudnessFlag(bool) override {}
  void ResetLoudnessGain() override {}
  void ApplyLoudness(const CFileInfo&) override {}
};

// The main window's deck, as the state's deck filter asks it.
struct ConsoleHost final : ITransportConsoleHost {
  int GetCurrentDeck() override { return deck; }
  // Tests change this to show another deck. Deck 0, the default, is the one they play on.
  int deck = 0;
};

// A console as the state tells it: play states and positions by deck.
struct Console final : ITransportConsoleDlg {
  void PlayStateChanged(int state, int deck) override { states.push_back({state, deck}); }
  void PositionChanged(int deck) override { positions.push_back(deck); }
  void RangeChanged(int deck) override { ranges.push_back(deck); }
  // True if the pair was told at any time in the test. The list is not cleared between steps, so
  // this proves that a notice came, not when or how often.
  bool Saw(int state, int deck) const {
    for (const auto& s : states)
      if (s == std::pair<int, int>{state, deck}) return true;
    return false;
  }
  std::vector<std::pair<int, int>> states;
  std::vector<int> positions, ranges;
};

// Runs during static initialisation, before any test touches a window. The last argument 0 keeps a
// value already set in the environment, and the comma expression exists only to give the constant
// a value.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Takes the current thread's id and handle by hand, since the test program creates this
// application object itself, on the thread that runs the tests.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
// Made on first use and never deleted, so no destructor of the application object runs at program
// exit.
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

class ParentWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Konsole", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 800, 200,
                    nullptr, nullptr) != FALSE;
  }
};

// A console form of the base, its loop menu answered and its time text
// written down.
class TestConsole : public CBaseTransportConsoleDlg {
 public:
  explicit TestConsole(CWnd* parent) : CBaseTransportConsoleDlg(IDD, parent) {}
  // Notes the text before the base shows it, so the test sees every change in order. A null text
  // is noted as an empty one.
  void SetTimeText(const wchar_t* text) override {
    times.push_back(text != nullptr ? text : L"");
    CBaseTransportConsoleDlg::SetTimeText(text);
  }
  bool HasDeckSetup(int deck) override { return deck >= 0 && deck <= 2; }
  // Returns the prepared command at once, where a real menu would wait for the user. The test sets
  // menuAnswer before each click.
  UINT RunLoopMenu(int, POINT) override { return menuAnswer; }
  UINT menuAnswer = 0;
  std::vector<std::wstring> times;
};

// Builds a complete player around a test clock for each case. Time passes only through Tick, so
// the seconds in the tests are played time and not waiting time.
class TransportConsolePlayerTest : public ::testing::Test {
 protected:
  // Goes from the bottom up: message sinks and device, GUI call manager, clock and engine,
  // players, and last the console state. Later parts take pointers to earlier ones, and TearDown
  // releases them roughly in reverse.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each case has a directory of its own, named after the test, so tones and the device's output
    // file of different cases do not overwrite each other.
    dir_ = sonvera::testing::TestRoot() + "/console-player-" + name;
    std::filesystem::create_directories(dir_);
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    // Must be set before OpenDevices below, so that the output goes to a WAV file in the test's
    // directory.
    setenv("SONVERA_AUDIO", ("file:" + dir_ + "/out.wav").c_str(), 1);
    // These are globals, so they are put back to full volume for every case. The peak test relies
    // on it to know what level to expect.
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    SetDeckMessageSink([](const wchar_t*) {});
    calls_ = new COvAPCManagerGUIThread();
    // This reference belongs to the fixture and is given back by Release in TearDown.
    calls_->AddRef();
    ASSERT_TRUE(calls_->CreateMessageWindow());
    SetGuiCallManager(calls_);
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    player_ = std::make_unique<CPlaylistPlayer>(&host_);
    // The host learns its player before the loader starts, so that IsDeckPlaying can answer from
    // the first load on.
    host_.player = player_.get();
    ASSERT_TRUE(player_->StartLoader());
    preview_ = std::make_unique<CPreviewPlayer>(&host_);
    previewDeck_.setup = preview_->GetSetup();
    console_ = std::make_unique<CTransportConsolePlayer>(*player_, preview_.get(), &previewDeck_);
    polls_.player = player_.get();
    polls_.preview = preview_.get();
    // Comes only after both players are entered in polls_, because the engine may call
    // AdvanceDecks from here on.
    engine_->SetDeckAdvance(&polls_);
    list_ = new CSetupPlaylist(&host_, 2951);
    list_->AddReference();
    state_ = CTransportConsoleState::GetInstance();
    state_->ConnectHost(&consoleHost_);
    state_->ConnectPlayer(console_.get());
    // The listener is added last, so the console's lists hold nothing that was told while host and
    // player were being connected.
    state_->AddListener(&console);
  }
  // Also runs when an assertion in SetUp failed, which is why the engine, the list and the call
  // manager are checked before use.
  void TearDown() override {
    // Peeks and does not call GetInstance, as a test may already have closed the state and asking
    // for the instance could make a new one.
    if (CTransportConsoleState* state = CTransportConsoleState::PeekInstance()) {
      state->RemoveListener(&console);
      state->ConnectPlayer(nullptr);
      state->ConnectHost(nullptr);
      state->OnApplicationClosing();  // a fresh state for the next case
    }
    // The engine lets go of polls_ before the players behind it are destroyed.
    if (engine_) engine_->SetDeckAdvance(nullptr);
    // The console player was built on both players and goes before them. The list is released only
    // after the player that was given it.
    console_.reset();
    preview_.reset();
    player_.reset();
    if (list_) list_->ReleaseReference();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    // Delivers what is still queued while the GUI call manager exists. After the next lines there
    // is nobody to take it.
    skintest::PumpAll();
    SetGuiCallManager(nullptr);
    if (calls_ != nullptr) {
      calls_->Shutdown();
      calls_->Release();
    }
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // The file has the rate at which the tests count positions, so lengths come out exactly: 4.0 s
  // are 176400 frames. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::string Tone(const std::string& name, double seconds) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", std::to_string(seconds),
                       "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    return path;
  }
  static CFileInfo Record(const std::string& path) {
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    // The type is set by hand, since RecogniseFileType of the test host only says yes and fills
    // nothing in.
    record.SetFileType(CFileInfo::eTypeWav);
    return record;
  }
  // Prepares the list but plays nothing; each test calls PlayDeck itself. The list is empty
  // before, so the new record is the entry 0 that is made current.
  void StartList(const std::string& path) {
    CFileInfo record = Record(path);
    list_->InsertFileAt(-1, record);
    list_->SetCurrentIndex(0, 0);
    player_->SetPlaylist(list_);
    ASSERT_TRUE(engine_->OpenOutput());
    // Half a second of ticks, 20 times 25 ms, with the output open and no title started.
    for (int i = 0; i < 20; ++i) Tick();
  }
  // A 25 ms tick of the player clock with the device pulling its frames,
  // then the GUI thread's queue (where the players tell their listeners).
  void Tick() {
    engine_ticks::Tick(*engine_, *clock_, tick_);
    // Loads are waited for before the queue is pumped, so that results do not depend on how fast
    // the loader thread is.
    engine_ticks::WaitForLoads(*player_, 1);
    skintest::PumpAll();
  }
  // 40 ticks make one second: 0.5 gives 20 ticks. Fractions of a tick are cut off.
  void Ticks(double seconds) {
    for (int i = 0; i < int(seconds * 40); ++i) Tick();
  }
  // Ticks (at most `seconds` of them) until `done`.
  bool TickUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each tick, so one that already holds costs no time, and once
    // more after the last tick. A limit of 1.5 s allows 60 ticks.
    for (int i = 0; i < int(seconds * 40); ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  std::string dir_;
  Host host_;
  Polls polls_;
  ConsoleHost consoleHost_;
  PreviewDeck previewDeck_;
  Console console;
  COvAPCManagerGUIThread* calls_ = nullptr;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CPlaylistPlayer> player_;
  std::unique_ptr<CPreviewPlayer> preview_;
  std::unique_ptr<CTransportConsolePlayer> console_;
  CSetupPlaylist* list_ = nullptr;
  CTransportConsoleState* state_ = nullptr;
  // Running number of the tick, handed to engine_ticks::Tick and kept across all calls in one
  // test.
  int tick_ = 0;
};

}  // namespace

TEST_F(TransportConsolePlayerTest, APlayingTitleTakesTheConsoleToPlayingWithItsPositionAdvancingAndStopReturnsIt) {
  StartList(Tone("a.wav", 4.0));
  EXPECT_EQ(state_->GetPlayState(), CTransportConsoleState::eStopped);
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  ASSERT_TRUE(TickUntil([&] { return state_->GetPlayState() == CTransportConsoleState::ePlaying; }, 2));
  EXPECT_TRUE(console.Saw(CTransportConsoleState::ePlaying, 0));
  EXPECT_EQ(console_->GetTitleLength(0), 4 * 44100);
  EXPECT_EQ(console_->GetArrangementLength(0), 4 * 44100);

  // About one position notice a second, each further on, with the title's length.
  ASSERT_TRUE(TickUntil([&] { return state_->GetPosition() > 44100; }, 3));
  // The position moves in steps of about a second, so the next wait, for a point more than 44100
  // frames further on, may need more than one notice. The limit of 3 s allows for that.
  const LONGLONG first = state_->GetPosition();
  EXPECT_EQ(state_->GetLength(), 4 * 44100);
  ASSERT_TRUE(TickUntil([&] { return state_->GetPosition() > first + 44100; }, 3));
  EXPECT_FALSE(console.positions.empty());
  // The pre-listen is idle here, so a notice for any other deck would be wrong.
  for (int deck : console.positions) EXPECT_EQ(deck, 0);

  // Pausing and resuming: the toggle is told as the state the deck is in.
  player_->TogglePause(0);
  ASSERT_TRUE(TickUntil([&] { return state_->GetPlayState() == CTransportConsoleState::ePaused; }, 1));
  player_->TogglePause(0);
  ASSERT_TRUE(TickUntil([&] { return state_->GetPlayState() == CTransportConsoleState::ePlaying; }, 1));

  player_->Stop(0, -1);
  ASSERT_TRUE(TickUntil([&] { return state_->GetPlayState() == CTransportConsoleState::eStopped; }, 1));
  // Stopping also takes the position back to the start; it does not stay where the title was left.
  EXPECT_EQ(state_->GetPosition(), 0);
  EXPECT_TRUE(console.Saw(CTransportConsoleState::eStopped, 0));
  engine_->CloseOutput();
}

TEST_F(TransportConsolePlayerTest, ADeckTheMainWindowDoesNotShowLeavesTheConsoleAlone) {
  // Set before anything plays, so that no notice of deck 0 can get through while it is still the
  // deck shown.
  consoleHost_.deck = 1;
  StartList(Tone("a.wav", 1.0));
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  Ticks(0.5);
  EXPECT_EQ(state_->GetPlayState(), CTransportConsoleState::eStopped);
  // The raw lists are checked because the state must hold back every notice, not merely the one
  // for playing.
  EXPECT_TRUE(console.states.empty());
  EXPECT_TRUE(console.positions.empty());
  player_->Stop(0, -1);
  engine_->CloseOutput();
}

TEST_F(TransportConsolePlayerTest, LoopModeAndShuffleReachThePlayer) {
  ITransportConsolePlayer* player = state_->GetPlayer();
  ASSERT_EQ(player, console_.get());
  // 0 comes last, after 2, so reading it back proves that the mode was changed and not just never
  // touched.
  for (int mode : {1, 2, 0}) {
    player->SetLoopMode(mode);
    EXPECT_EQ(player_->GetRepeatMode(), mode);
    EXPECT_EQ(player->GetLoopMode(), mode);
  }
  // A mode the player does not have changes nothing.
  player->SetLoopMode(1);
  // Starts from mode 1, so a value clipped to 0 or 2 would show as well as one passed on
  // unchanged.
  player->SetLoopMode(3);
  player->SetLoopMode(-1);
  EXPECT_EQ(player_->GetRepeatMode(), 1);
  player->SetShuffle(true);
  // The player keeps shuffle as a number and the console sees a bool, so the player's side is only
  // compared with zero.
  EXPECT_NE(player_->GetShuffle(), 0);
  EXPECT_TRUE(player->GetShuffle());
  player->SetShuffle(false);
  EXPECT_EQ(player_->GetShuffle(), 0);
  EXPECT_FALSE(player->GetShuffle());
}

TEST_F(TransportConsolePlayerTest, TheEngineAnswersVolumeOfflineAndPeak) {
  EXPECT_FLOAT_EQ(console_->GetPlayUnitVolume(0), 1.0f);
  EXPECT_DOUBLE_EQ(console_->GetPlayUnitVolumeDb(0), 0.0);
  engine_->SetUnitVolume(0, 0.5);
  EXPECT_FLOAT_EQ(console_->GetPlayUnitVolume(0), 0.5f);
  // The scale is not the usual 20 * log10, which would give about -6 dB for one half. The fixed
  // points tested are 1.0 at 0 dB, 0.5 at -25 dB and 0 at -100 dB.
  EXPECT_DOUBLE_EQ(console_->GetPlayUnitVolumeDb(0), -25.0);
  // Back to full volume, because the peak measured at the end of this test depends on it.
  engine_->SetUnitVolume(0, 1.0);
  // No second unit.
  EXPECT_FLOAT_EQ(console_->GetPlayUnitVolume(1), 0.0f);
  // A unit that does not exist reads as silence and not as an error.
  EXPECT_DOUBLE_EQ(console_->GetPlayUnitVolumeDb(1), -100.0);
  EXPECT_FALSE(console_->IsOfflineRendering());
  engine_->SetOfflineMode(true);
  EXPECT_TRUE(console_->IsOfflineRendering());
  engine_->SetOfflineMode(false);
  EXPECT_FALSE(console_->HasTimeShiftBuffer(0));
  // Nothing loaded: no lengths, and none for decks the player has not.
  EXPECT_EQ(console_->GetActiveDeck(), 0);
  for (int deck : {0, 1, 2, 3, -1}) {
    EXPECT_EQ(console_->GetTitleLength(deck), 0) << deck;
    EXPECT_EQ(console_->GetArrangementLength(deck), 0) << deck;
  }

  StartList(Tone("a.wav", 2.0));
  // The output has already run for half a second in StartList, so zero here means that an idle
  // player leaves the meter down.
  EXPECT_FLOAT_EQ(console_->GetOutputPeak(), 0.0f);
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  // A sine at half scale: the meter shows about 16384 once it is heard.
  EXPECT_TRUE(TickUntil([&] { return console_->GetOutputPeak() > 12000; }, 1.5)) << console_->GetOutputPeak();
  // Half of 32768 is 16384. The limits of 12000 and 20000 leave room around it, but tell it from
  // full scale and from a quarter.
  EXPECT_LT(console_->GetOutputPeak(), 20000);
  player_->Stop(0, -1);
  engine_->CloseOutput();
}

TEST_F(TransportConsolePlayerTest, APreListenIsToldAsDeck2WithItsLength) {
  // StartList is not used here, as the pre-listen needs no playlist, so the test opens the output
  // itself.
  ASSERT_TRUE(engine_->OpenOutput());
  CFileInfo file = Record(Tone("pre.wav", 1.0));
  ASSERT_EQ(preview_->PreviewFile(file, 1), 1);
  ASSERT_TRUE(TickUntil([&] { return console.Saw(CTransportConsoleState::ePlaying, 2); }, 1));
  EXPECT_NE(std::find(console.ranges.begin(), console.ranges.end(), 2), console.ranges.end());
  EXPECT_EQ(console_->GetTitleLength(2), 44100);
  // The state takes its position and length from the pre-listen, although the deck shown is still
  // 0 and nothing plays there.
  ASSERT_TRUE(TickUntil([&] { return state_->GetPosition() > 0; }, 1));
  EXPECT_EQ(state_->GetLength(), 44100);
  // The two-deck player's state stays as it was.
  EXPECT_EQ(state_->GetPlayState(), CTransportConsoleState::eStopped);
  // At its end the pre-listen is told stopped.
  ASSERT_TRUE(TickUntil([&] { return console.Saw(CTransportConsoleState::eStopped, 2); }, 3));
  engine_->CloseOutput();
}

TEST_F(TransportConsolePlayerTest, TheProgramsConnectionFollowsThePlayerAndOutlivesTheState) {
  // Takes down the state made by SetUp to begin without one. state_ must not be used after this;
  // the test goes on with the pointer it peeks below.
  state_->RemoveListener(&console);
  state_->ConnectPlayer(nullptr);
  state_->OnApplicationClosing();
  ASSERT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  // The connector is a global function pointer, so it is taken out again at the end of the test.
  SetTransportConsoleConnector(&CTransportConsoleState::ConnectProgramPlayer);
  // Taking the player away makes no state.
  ConnectTransportConsole(nullptr);
  EXPECT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  // Handing it over makes one that listens.
  ConnectTransportConsole(console_.get());
  CTransportConsoleState* state = CTransportConsoleState::PeekInstance();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetPlayer(), console_.get());
  // The connector brings only the player. Host and listener are added by hand, as SetUp does for
  // the other tests.
  state->ConnectHost(&consoleHost_);
  state->AddListener(&console);
  StartList(Tone("a.wav", 2.0));
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  ASSERT_TRUE(TickUntil([&] { return state->GetPlayState() == CTransportConsoleState::ePlaying; }, 2));
  // The application closes while the player plays on: the state leaves the
  // player's lists as it goes, and the player's events reach nobody.
  state->RemoveListener(&console);
  state->OnApplicationClosing();
  ASSERT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  CFileInfo file = Record(Tone("pre.wav", 0.2));
  // Starts a pre-listen with no state left, so its start and end are told while nobody listens.
  // The test passes if the players run on undisturbed and no new state appears.
  ASSERT_EQ(preview_->PreviewFile(file, 1), 1);
  Ticks(0.5);
  player_->Stop(0, -1);
  Ticks(0.2);
  // Called while the connector is still set, so it shows once more that passing null makes no
  // state.
  ConnectTransportConsole(nullptr);
  EXPECT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  SetTransportConsoleConnector(nullptr);
  engine_->CloseOutput();
}

TEST_F(TransportConsolePlayerTest, AConsolesLoopAndShuffleButtonsReachThePlayerAndItsTimeRuns) {
  // The application object has to exist before the first window is created.
  App();
  ParentWindow parent;
  ASSERT_TRUE(parent.Make());
  auto form = std::make_unique<TestConsole>(&parent);
  ASSERT_TRUE(form->Create(CBaseTransportConsoleDlg::IDD, &parent));
  skintest::PumpAll();
  // Without placed loop buttons every click asks the menu.
  const std::pair<UINT, int> answers[] = {{CBaseTransportConsoleDlg::ID_LOOP_LIST, 1},
                                          {CBaseTransportConsoleDlg::ID_LOOP_TITLE, 2},
                                          {CBaseTransportConsoleDlg::ID_LOOP_OFF, 0}};
  // Each answer is the menu command the click will get, paired with the repeat mode it must lead
  // to.
  for (auto [answer, mode] : answers) {
    form->menuAnswer = answer;
    // SendMessage returns only after the form has handled the command, so the player can be asked
    // on the next line.
    form->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_LOOP, 0);
    EXPECT_EQ(player_->GetRepeatMode(), mode) << answer;
  }
  // The button toggles: the first click switches shuffle on, the same message again switches it
  // off.
  form->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_SHUFFLE, 0);
  EXPECT_NE(player_->GetShuffle(), 0);
  form->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_SHUFFLE, 0);
  EXPECT_EQ(player_->GetShuffle(), 0);

  // A title that plays: the form's time text moves on with it.
  StartList(Tone("a.wav", 4.0));
  // Drops the texts written while the form was created and the list prepared, so that the first
  // entry left belongs to the playing title.
  form->times.clear();
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  // 2 * 44100 frames are two seconds, and with notices about a second apart the last text is then
  // "00 : 02".
  ASSERT_TRUE(TickUntil([&] { return state_->GetPosition() > 2 * 44100; }, 4));
  skintest::PumpAll();
  // An ASSERT, because front and back must not be called on an empty vector.
  ASSERT_GE(form->times.size(), 2u);
  EXPECT_EQ(form->times.front(), L"00 : 00");
  EXPECT_EQ(form->times.back(), L"00 : 02");
  player_->Stop(0, -1);
  Ticks(0.2);
  engine_->CloseOutput();
  // The window is destroyed before its object, and the form before its parent, whose address it
  // was given.
  form->DestroyWindow();
  form.reset();
  parent.DestroyWindow();
  skintest::PumpAll();
}
