// The console state: which player events reach the consoles (the one-second
// position throttle, the main window's deck, the pre-listen and web-radio
// events), the remembered record, the command relays with their usage
// counters, and listening to the player and the station.
#include <gtest/gtest.h>

#include <thread>

#include "appgui/JorvoDialog.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "navigation/console/tests/ConsoleTestSupport.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

// A console of a given template id, as the counters tell the kinds apart.
class KindConsole : public COVJorvoDialog, public ITransportConsoleDlg {
 public:
  // The id goes to the dialog base and is kept in m_id. The tests never create a window, so
  // GetDialogId() answers without one and is what separates one console from another here.
  explicit KindConsole(UINT id) : COVJorvoDialog(id, nullptr), m_id(id) {}
  UINT GetDialogId() const override { return m_id; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}

 private:
  UINT m_id;
};

// A deck whose play state the pre-listen events read.
class StateDeck : public IJorvoDeck {
 public:
  // These are the deck's own codes, not the consoles': the pre-listen test below turns 1 into play
  // state 0, 3 into 1, and both 0 and 7 into 2. The remaining overrides are neutral answers that
  // make the class concrete.
  int state = 0;
  int GetPlayState() override { return state; }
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

// Keeps the registered listeners so that a test can ask whether the state is among them. It sends
// no events itself; the tests call the state's handlers directly.
class FakeWebradio : public IWebradioInformationSource {
 public:
  void AddRuntimeListener(IWebradioRuntimeListener* l) override { listeners.insert(l); }
  void RemoveRuntimeListener(IWebradioRuntimeListener* l) override { listeners.erase(l); }
  std::set<IWebradioRuntimeListener*> listeners;
};

// The high half of the file time is fixed, so modifiedLow alone decides which of two records is
// newer: 200 is newer than 100, and 50 is older.
CFileInfo Record(const wchar_t* path, DWORD modifiedLow) {
  CFileInfo record;
  record.SetPathText(path);
  record.SetModified(FILETIME{modifiedLow, 30000000});
  return record;
}

// The state is a singleton, while the player, the host and the listener belong to one test case.
// Whatever a case connects must therefore be taken out again before the fixture goes.
class TransportConsoleStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = CTransportConsoleState::GetInstance();
    ASSERT_NE(state, nullptr);
    state->ConnectHost(&host);
    state->ConnectPlayer(&player);
    // Added last, so that Heard() holds what the test itself sets off and nothing from the
    // connecting.
    state->AddListener(&listener);
  }
  // Works on whatever `state` points to, so a test that closes the state must put the living
  // instance there first. The listener leaves before the player and the host are taken away, so it
  // hears nothing of the teardown.
  void TearDown() override {
    state->RemoveListener(&listener);
    state->ConnectPlayer(nullptr);
    state->ConnectHost(nullptr);
    state->ConnectWebradio(nullptr);
    state->OnApplicationClosing();  // a fresh state for the next case
  }
  // Brings the stored position to `position` (a jump back always passes).
  void StoreAt(LONGLONG position) {
    // From 0, a position of 44100 or less would be held back by the throttle. The detour avoids
    // this: for 100000 the state goes from 0 to 188200, more than a second ahead, and then back to
    // 100000, which passes as a jump back.
    state->OnPlayerPositionResetAll();
    state->OnPlayerPosition(0, position + 2 * CTransportConsoleState::kSamplesPerSecond);
    state->OnPlayerPosition(0, position);
    // A failed ASSERT leaves this helper, not the calling test, and skips the Clear() below it.
    ASSERT_EQ(state->GetPosition(), position);
    // Drops the position events of the detour, so that a test counts its own alone.
    listener.Clear();
  }

  CTransportConsoleState* state = nullptr;
  FakePlayer player;
  FakeHost host;
  RecordingListener listener;
};

TEST_F(TransportConsoleStateTest, TakesThePreListenEventsOfTheConnectedPlayerUntilItOrThePlayerGoes) {
  EXPECT_TRUE(player.ListensToPreview(state));
  // A followed station detaches the two-deck player only.
  state->DetachFromPlaylistPlayer();
  EXPECT_TRUE(player.ListensToPreview(state));
  state->AttachToPlaylistPlayer();
  FakePlayer other;
  // Connecting another player also takes the state out of the lists of the one before. `other` is
  // local to this test, so it has to be disconnected before the test ends.
  state->ConnectPlayer(&other);
  EXPECT_FALSE(player.ListensToPreview(state));
  EXPECT_TRUE(other.ListensToPreview(state));
  state->ConnectPlayer(nullptr);
  EXPECT_FALSE(other.ListensToPreview(state));
  // The state that goes with the application leaves the player's lists.
  state->ConnectPlayer(&player);
  // Kept as a plain value to look up in the player's lists. The instance is gone after
  // OnApplicationClosing(), so the pointer must not be followed.
  CTransportConsoleState* gone = state;
  state->RemoveListener(&listener);
  state->OnApplicationClosing();
  EXPECT_FALSE(player.ListensToPreview(gone));
  EXPECT_FALSE(player.Listens(gone));
  // The program's connection: null makes no state, a player makes one.
  CTransportConsoleState::ConnectProgramPlayer(nullptr);
  EXPECT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  CTransportConsoleState::ConnectProgramPlayer(&player);
  // TearDown() needs the new instance. The host and the listener were connected to the old one, so
  // they are connected again below.
  state = CTransportConsoleState::PeekInstance();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(player.ListensToPreview(state));
  EXPECT_TRUE(player.Listens(state));
  state->ConnectHost(&host);
  state->AddListener(&listener);
}

TEST_F(TransportConsoleStateTest, StartsStoppedWithNothingAndListensToTheConnectedPlayer) {
  // The consoles' play states are 0 for playing, 1 for paused and 2 for stopped, so a fresh state
  // does not start at 0.
  EXPECT_EQ(state->GetPlayState(), 2);
  EXPECT_EQ(state->GetPosition(), 0);
  EXPECT_EQ(state->GetLength(), 0);
  EXPECT_FALSE(state->IsWebradioMode());
  EXPECT_TRUE(state->GetRecordPath().IsEmpty());
  CFileInfo out;
  EXPECT_FALSE(state->GetCurrentFileInfo(out));
  EXPECT_TRUE(player.Listens(state));
  state->DetachFromPlaylistPlayer();
  EXPECT_FALSE(player.Listens(state));
  state->AttachToPlaylistPlayer();
  EXPECT_TRUE(player.Listens(state));
  state->ConnectPlayer(nullptr);
  EXPECT_FALSE(player.Listens(state));
}

TEST_F(TransportConsoleStateTest, PositionIsForwardedOnlyWhenMoreThanOneSecondAheadOrBehind) {
  player.titleLength[0] = 441000;
  struct Case {
    LONGLONG next;
    bool forwarded;
  } cases[] = {
      {100000, false}, {100000 + 44100, false}, {100000 + 44101, true}, {100000 - 1, true}, {100000 + 1, false},
  };
  for (const Case& c : cases) {
    // Stored anew for each case, because a forwarded position becomes the one the next is measured
    // against.
    StoreAt(100000);
    state->OnPlayerPosition(0, c.next);
    EXPECT_EQ(listener.Heard().size(), c.forwarded ? 1u : 0u) << c.next;
    // A position held back is not stored either, so small steps add up. From 100000, steps to
    // 120000 and 140000 would be dropped, and 160000 would pass because it is 60000 ahead of the
    // last one forwarded.
    EXPECT_EQ(state->GetPosition(), c.forwarded ? c.next : 100000) << c.next;
    if (c.forwarded) {
      EXPECT_EQ(listener.Heard()[0], "PositionChanged 0");
      EXPECT_EQ(state->GetLength(), 441000);
    }
  }
}

TEST_F(TransportConsoleStateTest, ANewTitleLengthStartsTheThrottleFromZero) {
  player.titleLength[0] = 441000;
  StoreAt(300000);
  // The next title: up to one second into it is not forwarded by itself...
  player.titleLength[0] = 882000;
  // Measured against the old 300000, this would pass as a jump back. The changed length puts the
  // stored position to 0 first, and 44100 is then not more than one second ahead.
  state->OnPlayerPosition(0, 44100);
  EXPECT_TRUE(listener.Heard().empty());
  EXPECT_EQ(state->GetPosition(), 0);
  // ...and the length stays the old one until a position is forwarded.
  EXPECT_EQ(state->GetLength(), 441000);
  state->OnPlayerPosition(0, 44101);
  EXPECT_EQ(listener.Heard(), Lines({"PositionChanged 0"}));
  EXPECT_EQ(state->GetLength(), 882000);
}

TEST_F(TransportConsoleStateTest, EventsOfADeckTheMainWindowDoesNotShowChangeNothing) {
  player.titleLength[1] = 441000;
  host.deck = 0;
  // Starting a deck the main window does not show can still change the consoles' song, but this
  // test gives the deck no file, so nothing at all is heard.
  state->OnPlayerPlaying(1);
  state->OnPlayerPosition(1, 200000);
  state->OnPlayerRangeChanged(1);
  state->OnPlayerPaused(1);
  EXPECT_TRUE(listener.Heard().empty());
  EXPECT_EQ(state->GetPlayState(), 2);
  EXPECT_EQ(state->GetPosition(), 0);
  host.deck = 1;
  state->OnPlayerPlaying(1);
  state->OnPlayerRangeChanged(1);
  // In these lines the play state comes first and the deck second: state 0 on deck 1.
  EXPECT_EQ(listener.Heard(), Lines({"PlayStateChanged 0 1", "RangeChanged 1"}));
  EXPECT_EQ(state->GetPlayState(), 0);
}

TEST_F(TransportConsoleStateTest, PlayStatesAndTheResetsOfThePlaylistPlayer) {
  player.titleLength[0] = 441000;
  state->OnPlayerPlaying(0);
  EXPECT_EQ(state->GetPlayState(), 0);
  state->OnPlayerPaused(0);
  EXPECT_EQ(state->GetPlayState(), 1);
  StoreAt(200000);
  state->OnPlayerStopped(0);
  EXPECT_EQ(state->GetPlayState(), 2);
  EXPECT_EQ(state->GetPosition(), 0);
  // Stopping sets the position to 0 without a PositionChanged; the listeners are told of the play
  // state alone.
  EXPECT_EQ(listener.Heard(), Lines({"PlayStateChanged 2 0"}));
  // After a reset the next small step is forwarded (it is then ahead by more
  // than a second from 0).
  StoreAt(200000);
  state->OnPlayerPositionReset(0);
  EXPECT_TRUE(listener.Heard().empty());
  state->OnPlayerPosition(0, 200001);
  EXPECT_EQ(listener.Heard(), Lines({"PositionChanged 0"}));
}

TEST_F(TransportConsoleStateTest, ClearTrackResetsTheNumbersAndTellsTheDeck) {
  player.titleLength[0] = 441000;
  state->OnPlayerPlaying(0);
  StoreAt(200000);
  // Deck 1 is cleared although the numbers came from deck 0: ClearTrack() does not compare the
  // deck with the main window's. The listeners get TrackCleared with the given deck, and no
  // separate play state or position event.
  state->ClearTrack(1);
  EXPECT_EQ(state->GetPlayState(), 2);
  EXPECT_EQ(state->GetPosition(), 0);
  EXPECT_EQ(state->GetLength(), 0);
  EXPECT_EQ(listener.Heard(), Lines({"TrackCleared 1"}));
}

TEST_F(TransportConsoleStateTest, TrackInfoKeepsTheRecordUnlessItIsAnotherFileOrNewer) {
  state->SetTrackInfo(Record(L"C:\\Musik\\a.mp3", 100), 0);
  EXPECT_EQ(state->GetRecord().GetModified().dwLowDateTime, 100u);
  // Same path (another case), older: kept, and still told.
  CFileInfo older = Record(L"c:\\musik\\A.MP3", 50);
  older.SetTitle(L"old");
  state->SetTrackInfo(older, 1);
  EXPECT_EQ(state->GetRecord().GetModified().dwLowDateTime, 100u);
  // The title of the older record is not merged in; the stored record stays whole.
  EXPECT_TRUE(state->GetRecord().GetTitle().IsEmpty());
  // Same path, newer: copied.
  state->SetTrackInfo(Record(L"C:\\Musik\\a.mp3", 200), 0);
  EXPECT_EQ(state->GetRecord().GetModified().dwLowDateTime, 200u);
  // Another path, older: copied.
  state->SetTrackInfo(Record(L"C:\\Musik\\b.mp3", 10), 0);
  EXPECT_EQ(state->GetRecordPath(), OvOSAL::OvString(L"C:\\Musik\\b.mp3"));
  // No path: nothing copied, still told.
  state->SetTrackInfo(CFileInfo(), 2);
  EXPECT_EQ(state->GetRecordPath(), OvOSAL::OvString(L"C:\\Musik\\b.mp3"));
  // The path heard is that of the stored record, not of the one passed in. The second line has
  // C:\Musik\a.mp3 though c:\musik\A.MP3 was given, and the last has b.mp3 for deck 2 though the
  // record given had no path.
  EXPECT_EQ(listener.Heard(),
            Lines({"TrackChanged C:\\Musik\\a.mp3 0", "TrackChanged C:\\Musik\\a.mp3 1", "TrackChanged C:\\Musik\\a.mp3 0",
                   "TrackChanged C:\\Musik\\b.mp3 0", "TrackChanged C:\\Musik\\b.mp3 2"}));
  CFileInfo out;
  EXPECT_TRUE(state->GetCurrentFileInfo(out));
  EXPECT_EQ(out.GetPath().ToString(), OvOSAL::OvString(L"C:\\Musik\\b.mp3"));
}

// A deck that starts a title makes the deck's file the consoles' song (the
// consoles show its title), also the deck the main window does not show;
// its play state is still the main window's deck's alone.
TEST_F(TransportConsoleStateTest, ADeckThatStartsMakesItsFileTheConsolesSong) {
  jorvo_test::FakePlayback playback;
  // The state finds a starting deck's file through the main window's playback, so this test needs
  // one connected.
  CJorvoMain::GetInstance()->ConnectPlayback(&playback);
  playback.decks[0].slots[20] = L"C:\\Musik\\a.mp3";
  playback.decks[1].slots[20] = L"C:\\Musik\\b.mp3";
  host.deck = 0;
  state->OnPlayerPlaying(0);
  EXPECT_EQ(std::wstring(state->GetRecordPath()), L"C:\\Musik\\a.mp3");
  state->OnPlayerPlaying(1);
  EXPECT_EQ(std::wstring(state->GetRecordPath()), L"C:\\Musik\\b.mp3");
  // The song is told before the play state, so a console has the new title when playing begins.
  // Deck 1 brings the song alone, as the main window shows deck 0.
  EXPECT_EQ(listener.Heard(), Lines({"TrackChanged C:\\Musik\\a.mp3 0", "PlayStateChanged 0 0",
                                     "TrackChanged C:\\Musik\\b.mp3 1"}));
  // A deck without a file leaves the song as it was.
  playback.decks[0].slots.clear();
  state->OnPlayerPlaying(0);
  EXPECT_EQ(std::wstring(state->GetRecordPath()), L"C:\\Musik\\b.mp3");
  // The playback is local to this test, so the main window must let go of it before the test ends.
  // Destroying the instance then keeps the main window's state out of the next case.
  CJorvoMain::GetInstance()->ConnectPlayback(nullptr);
  CJorvoMain::DestroyInstance();
}

TEST_F(TransportConsoleStateTest, PreListenStatesAndPositionsGoToDeckTwoWithoutFilterOrThrottle) {
  host.deck = 0;
  player.titleLength[2] = 88200;
  StateDeck setup;
  struct Case {
    int setupState;
    Lines heard;
  } cases[] = {
      {1, {"RangeChanged 2", "PlayStateChanged 0 2"}},
      {3, {"PlayStateChanged 1 2"}},
      {0, {"PlayStateChanged 2 2"}},
      {7, {"PlayStateChanged 2 2"}},
  };
  for (const Case& c : cases) {
    listener.Clear();
    setup.state = c.setupState;
    state->OnPreviewState(&setup);
    EXPECT_EQ(listener.Heard(), c.heard) << c.setupState;
    EXPECT_EQ(state->GetPlayState(), 2) << "the state's own play state stays";
  }
  listener.Clear();
  state->OnPreviewPosition(&setup, 10);
  state->OnPreviewPosition(&setup, 20);
  EXPECT_EQ(listener.Heard(), Lines({"PositionChanged 2", "PositionChanged 2"}));
  // Position and length are shared with the main decks: pre-listening overwrites both, while the
  // play state above stays that of the main window's deck.
  EXPECT_EQ(state->GetPosition(), 20);
  EXPECT_EQ(state->GetLength(), 88200);
}

TEST_F(TransportConsoleStateTest, RecordingEventsBecomeTheirCodes) {
  state->OnRecordStarted();
  state->OnRecordRunning();
  state->OnRecordStopped();
  // Recording has codes of its own: 0 for started, 1 for running, 2 for stopped. They are not the
  // play states, where 0 is playing.
  EXPECT_EQ(listener.Heard(),
            Lines({"RecordingStateChanged 0", "RecordingStateChanged 1", "RecordingStateChanged 2"}));
}

TEST_F(TransportConsoleStateTest, AStationIsFollowedFromItsStartToItsMatchingEnd) {
  FakeWebradio radio;
  state->ConnectWebradio(&radio);
  // The station's title and position events name an address but no deck. The state reports the
  // position for the deck the main window shows, hence "PositionChanged 1" below.
  host.deck = 1;
  state->DetachFromPlaylistPlayer();
  state->WebradioStarted(L"http://radio.example/Stream");
  EXPECT_TRUE(state->IsWebradioMode());
  EXPECT_EQ(radio.listeners.count(state), 1u);
  state->OnTitleChanged(L"http://other.example/stream", L"Fremd");
  // Addresses are compared without regard to case, so this is the station that was started.
  state->OnTitleChanged(L"HTTP://RADIO.EXAMPLE/STREAM", L"Eigener Titel");
  state->OnPositionChanged(L"http://other.example/stream", 1, 2);  // another station's position
  state->OnPositionChanged(L"http://radio.example/STREAM", 5000, 99000);
  // Without a time shift the length is open: the deck's own position stays.
  state->OnPositionChanged(L"http://radio.example/stream", 8000, CWebradioInformationManager::kOpenLength);
  state->OnDeckStarted(0);  // the deck filter holds for streams too
  state->OnDeckStarted(1);
  // Of the seven events above, three are heard: the own title, the own position with a known
  // length, and the start of the shown deck. Starting the station tells the listeners nothing by
  // itself.
  EXPECT_EQ(listener.Heard(), Lines({"TitleChanged Eigener Titel", "PositionChanged 1", "PlayStateChanged 0 1"}));
  EXPECT_EQ(state->GetPosition(), 5000);
  EXPECT_EQ(state->GetLength(), 99000);
  EXPECT_EQ(state->GetStreamLength(), 99000);
  // Another station's end changes nothing; the matching one ends the mode.
  state->WebradioEnded(L"http://other.example/stream");
  EXPECT_TRUE(state->IsWebradioMode());
  state->WebradioEnded(L"http://radio.example/stream");
  EXPECT_FALSE(state->IsWebradioMode());
  EXPECT_EQ(radio.listeners.count(state), 0u);
  state->AttachToPlaylistPlayer();
  EXPECT_TRUE(player.Listens(state));
}

TEST_F(TransportConsoleStateTest, CommandsReachTheListenersWithTheirConsoleAndArguments) {
  KindConsole touch(2242);
  state->SetVolume(&touch, 0.25f);
  state->PositionFaderMoved(&touch, 40.0f, true);
  state->Record(&touch);
  state->RecordPushed(&touch);
  state->RecordOptions(&touch);
  state->AutoLoudness(&touch);
  state->MasterEQ(&touch);
  state->DiscoverSong(&touch);
  state->FavouriteSong(&touch);
  state->SleepTimer(&touch);
  state->Recommendations(&touch, true);
  state->GotoPlayingSong(&touch);
  state->ToggleSplitter();
  state->ConsoleClosed();
  state->ProgressText(L"Brennen");
  // The listener writes the volume in thousandths, so 0.25 becomes 250. Closing a console reaches
  // the others as RefreshControls, which makes them show the current values again.
  EXPECT_EQ(listener.Heard(),
            Lines({"Volume 250", "PositionFader 40 released", "Record", "RecordPushed", "RecordOptions",
                   "AutoLoudness", "MasterEQ", "DiscoverSong", "FavouriteSong", "SleepTimer", "Recommendations 1",
                   "GotoPlayingSong", "Splitter 1", "RefreshControls", "ProgressText Brennen"}));
  const auto consoles = listener.Consoles();
  // The first twelve commands, up to GotoPlayingSong, carry the console they came from. The
  // splitter, the refresh and the progress text have no sender.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(consoles[i], &touch) << i;
}

TEST_F(TransportConsoleStateTest, TransportCommandsCountByTheKindOfConsole) {
  KindConsole normal(1616), mini(2224), touch(2242);
  // The counters are globals that outlive a test case, so the test compares with the values at its
  // start instead of with fixed numbers.
  const int playMain = g_crmPLAY_CONTROL_Play_Main, playMini = g_crmPLAY_CONTROL_Play_Mini;
  const int stopMain = g_crmPLAY_CONTROL_Stop_Main, forwardMini = g_crmPLAY_CONTROL_Forward_Mini;
  const int rewindMain = g_crmPLAY_CONTROL_Rewind_Main, gotoCurrent = g_crmPLAY_CONTROL_GoTo_Current;
  // Id 2242 has no play counter: the command is relayed, and neither the main nor the mini counter
  // moves.
  state->Play(&touch);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Main, playMain);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Mini, playMini);
  state->Play(&mini);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Mini, playMini + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Main, playMain);
  state->Play(&normal);
  state->Stop(&normal);
  state->Forward(&mini);
  state->Rewind(&normal);
  state->Play(nullptr);  // the main window's own: no counter
  // This counter does not depend on the kind of console, so it rises for the touch console too.
  state->GotoPlayingSong(&touch);
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Main, playMain + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Stop_Main, stopMain + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Forward_Mini, forwardMini + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Rewind_Main, rewindMain + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_GoTo_Current, gotoCurrent + 1);
  // Relaying does not depend on counting: all eight commands are heard, including those of the
  // touch console and of the null sender.
  EXPECT_EQ(listener.Heard(),
            Lines({"Play", "Play", "Play", "Stop", "Forward", "Rewind", "Play", "GotoPlayingSong"}));
}

TEST_F(TransportConsoleStateTest, PlayerEventsFromAnotherThreadKeepTheirOrderAndTheirNumbers) {
  player.titleLength[0] = 44100 * 600;
  std::thread playerThread([&] {
    state->OnPlayerPlaying(0);
    // Steps of 44101 are just over one second, so each position passes the throttle: 300
    // positions, one start and one stop make the 302 lines below. With steps of 44100, every
    // second one would be dropped.
    for (LONGLONG second = 1; second <= 300; ++second) state->OnPlayerPosition(0, second * 44101);
    state->OnPlayerStopped(0);
  });
  playerThread.join();
  // No message pump runs here, yet the lines are complete after the join. The state does not wait
  // for a window's thread, so a console that touches its controls must move the work to its own
  // thread.
  const Lines heard = listener.Heard();
  ASSERT_EQ(heard.size(), 302u);
  EXPECT_EQ(heard.front(), "PlayStateChanged 0 0");
  EXPECT_EQ(heard.back(), "PlayStateChanged 2 0");
  EXPECT_EQ(state->GetPosition(), 0);
  // Stopping clears the position but keeps the length; ClearTrack() sets both to 0.
  EXPECT_EQ(state->GetLength(), 44100 * 600);
}

}  // namespace
