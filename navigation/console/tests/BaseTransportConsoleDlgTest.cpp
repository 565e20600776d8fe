// The console dialog base without a screen: notifications from a player
// thread arrive once and in order as console messages on the dialog's
// thread, with one position message queued under a flood; what the
// messages show; the fader's following and seeking; commands, media keys
// and the title click reaching a listener of the state; the loop cycle and
// its menu; and drops that open records (a file named like an option stays
// a file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <thread>

#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "config/CRMCounterTable.h"
#include "conversion/WebStreamFile.h"
#include "media/FileInfoArray.h"
#include "navigation/console/BaseTransportConsoleDlg.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

// Set during static initialisation, so it is in place before a test makes its first window. The
// last argument 0 keeps a value that the environment already has, and the comma expression only
// gives the constant something to hold.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  // Enters the thread that builds the object as the application's main thread, so the first call
  // of App() has to come from the thread that will run the dialogs.
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp& App() {
  // Made at the first call and never deleted: all tests of the process share one CWinApp, and no
  // destructor runs for it at exit.
  static TestApp* app = new TestApp;
  return *app;
}

// Delivers what is queued for the calling thread and returns once the queue is empty, without
// waiting for more. Posted notifications take effect only in here, so a test can look at the state
// before and after delivery.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class ParentWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Konsole", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 800, 200,
                    nullptr, nullptr) != FALSE;
  }
};

// The base with its effects on the player side written down.
class TestConsole : public CBaseTransportConsoleDlg {
 public:
  explicit TestConsole(CWnd* parent) : CBaseTransportConsoleDlg(IDD, parent) {}
  // Notes the code before the base acts on it, so a message that the base then ignores is still
  // counted.
  void OnConsoleMessage(int code, int deck) override {
    codes.push_back(code);
    threads.push_back(std::this_thread::get_id());
    CBaseTransportConsoleDlg::OnConsoleMessage(code, deck);
  }
  void SetTimeText(const wchar_t* text) override { timeText = RecordingListener::Narrow(text); }
  void SetLengthText(const wchar_t* text) override { lengthText = RecordingListener::Narrow(text); }
  // Keeps the thread as well as the text, because a title can be announced from a stream's thread
  // but has to be shown on the dialog's.
  void SetTitleText(const wchar_t* text) override {
    titleText = RecordingListener::Narrow(text);
    titleThreads.push_back(std::this_thread::get_id());
  }
  bool HasDeckSetup(int deck) override { return deck >= 0 && deck <= 2; }
  // Reports success for every record, so where a drop ends is decided by the base's own checks and
  // not by a failed opening.
  bool OpenDroppedRecord(CFileInfo& record) override {
    opened.push_back(record.GetPath().ToString());
    return true;
  }
  // Only notes the percentage; the fake player is not touched, so deck seeks and time shift
  // positions can be told apart.
  void SeekCurrentDeck(float percent) override { seeks.push_back(percent); }
  // Stands in for the popup, which would otherwise wait for a user. An answer of 0 means the menu
  // was dismissed; otherwise it is one of the ID_LOOP_ commands.
  UINT RunLoopMenu(int mode, POINT) override {
    menuModes.push_back(mode);
    return menuAnswer;
  }
  // SendMessage runs the handler before it returns, so the outcome can be checked without Pump().
  void Loop() { SendMessage(WM_COMMAND, IDC_SONGLIST_LOOP, 0); }
  // Places the loop buttons and the play button as a layout would.
  bool PlaceButtons() {
    // Each button is 30 wide and the next starts 40 further on, so none overlap: 10 to 40, 50 to
    // 80, 90 to 120 and 130 to 160.
    int x = 10;
    for (auto [button, id] : {std::pair{&m_btnLoopFirst, IDC_SONGLIST_LOOP_FIRST},
                              std::pair{&m_btnLoopSecond, IDC_SONGLIST_LOOP_SECOND}, std::pair{&m_btnPlay, IDC_PLAY},
                              std::pair{&m_btnFavourite, IDC_FAVOURITE_SONG}}) {
      COVButtonTemplate t;
      t.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW | OVB_OPT_INIT;
      COVDesignerApplyInfo info;
      info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
      info.position = RECT{x, 5, x + 30, 25};
      info.style = WS_CHILD | WS_VISIBLE;
      x += 40;
      if (!button->InitFromOptions(this, static_cast<int>(id), &t, &info)) return false;
    }
    // Brings the new buttons in line with the player's current mode. Without this the first click
    // could find looks that do not match the mode and open the menu instead of cycling.
    RefreshLoopButtons();
    return true;
  }
  COV_UniButton& LoopFirst() { return m_btnLoopFirst; }
  COV_UniButton& LoopSecond() { return m_btnLoopSecond; }

  std::vector<int> codes;
  std::vector<std::thread::id> threads;
  std::string timeText, lengthText, titleText;
  std::vector<std::thread::id> titleThreads;
  std::vector<OvOSAL::OvString> opened;
  std::vector<float> seeks;
  std::vector<int> menuModes;
  UINT menuAnswer = 0;
};

// Has no content of its own; the tests use only the addresses of the two objects to tell one list
// from the other.
class FakeList : public COvDataSourceProvider {};
FakeList g_list2951, g_list2957;
// Has the signature that SetListIdResolver takes. A provider that is neither of the two lists gets
// -1.
int ListIdOf(COvDataSourceProvider* provider) {
  if (provider == &g_list2951) return 2951;
  if (provider == &g_list2957) return 2957;
  return -1;
}

// A format's block of a data object, copied; null when it is not offered.
HGLOBAL CopyFormat(IDataObject* data, UINT format) {
  COleDataObject o;
  // FALSE leaves the reference with the caller, so the data object is not released when the local
  // wrapper goes.
  o.Attach(data, FALSE);
  return o.GetGlobalData(static_cast<CLIPFORMAT>(format));
}

// Carries only the control id and no control, which is enough to call the fader handlers directly.
COV_Sender FaderSender() { return COV_Sender(nullptr, CBaseTransportConsoleDlg::IDC_SONGPOS_SLIDER); }

class BaseTransportConsoleDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    state = CTransportConsoleState::GetInstance();
    // Host and player are connected before the console exists, so whatever the console asks the
    // state for while it is created finds them there.
    state->ConnectHost(&host);
    state->ConnectPlayer(&player);
    ASSERT_TRUE(parent.Make());
    console = std::make_unique<TestConsole>(&parent);
    ASSERT_TRUE(console->Create(CBaseTransportConsoleDlg::IDD, &parent));
    state->AddListener(&listener);
    // Creation may have queued messages of its own. They are delivered and their codes dropped, so
    // each test sees only the codes it causes itself.
    Pump();
    console->codes.clear();
    guiThread = std::this_thread::get_id();
  }
  // Undoes SetUp from the inside out: listener, console, parent, then the connections. The player
  // and host are members of the fixture while the state is shared, so the state must let go of
  // them before they are destroyed.
  void TearDown() override {
    state->RemoveListener(&listener);
    // Some tests have destroyed the window already, but the console object itself must exist here.
    if (console->GetSafeHwnd() != nullptr) console->DestroyWindow();
    console.reset();
    if (parent.GetSafeHwnd() != nullptr) parent.DestroyWindow();
    Pump();
    state->ConnectPlayer(nullptr);
    state->ConnectHost(nullptr);
    // Drops the shared state, so the next test's GetInstance() makes a fresh one.
    state->OnApplicationClosing();
  }
  // A file below the test folder; its Windows path.
  static std::wstring MakeFile(const std::string& name) {
    // The process id in the folder name keeps test processes that run at the same time from
    // writing to the same files.
    const std::filesystem::path dir = std::filesystem::path(sonvera::testing::TestRoot()) /
                                      ("console-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Every file holds the same single character, so in the drop tests a picture differs from
    // audio by its name alone.
    std::ofstream(dir / name) << "x";
    return sonvera::win32::HostToMappedPath((dir / name).string());
  }
  // Offers the paths as CF_HDROP and calls the drop handler directly. With own set, the offer is
  // the program's own data object class, otherwise a plain COleDataSource with the same content.
  HRESULT Drop(const std::vector<std::wstring>& paths, bool own, DROPEFFECT* effect) {
    COleDataSource* offer = own ? new COvDataObject_Jorvo : new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    const HRESULT result = console->OnDropTargetDrop(offer->GetInterface(), effect, POINT{1, 1});
    // Gives up the reference from the creation; the object deletes itself when no other is left.
    // It must therefore come from new and not be used after this.
    offer->ExternalRelease();
    return result;
  }
  // The counterpart of Drop() for the hovering phase, always with the program's own data object.
  HRESULT DragOver(const std::vector<std::wstring>& paths, DROPEFFECT* effect) {
    COleDataSource* offer = new COvDataObject_Jorvo;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    const HRESULT result = console->OnDropTargetDragOver(offer->GetInterface(), 0, POINT{1, 1}, effect);
    offer->ExternalRelease();
    return result;
  }

  CTransportConsoleState* state = nullptr;
  FakePlayer player;
  FakeHost host;
  RecordingListener listener;
  ParentWindow parent;
  std::unique_ptr<TestConsole> console;
  std::thread::id guiThread;
};

TEST_F(BaseTransportConsoleDlgTest, PlayerThreadEventsArriveOnceAndInOrderOnTheDialogsThread) {
  // Lengths and positions are counted in samples at 44100 a second, so this title lasts 600
  // seconds.
  player.titleLength[0] = 44100 * 600;
  std::thread playerThread([&] {
    state->OnPlayerPlaying(0);
    // A flood: every one forwarded by the state, one message queued.
    for (LONGLONG i = 1; i <= 500; ++i) state->OnPlayerPosition(0, i * 44101);
    state->OnPlayerRangeChanged(0);
    state->OnPlayerPaused(0);
    state->OnPlayerStopped(0);
  });
  playerThread.join();
  // The thread has ended, yet its notifications are only queued: nothing is handled until this
  // thread pumps.
  EXPECT_TRUE(console->IsPositionMessagePending());
  EXPECT_TRUE(console->codes.empty()) << "nothing runs on the player's thread";
  Pump();
  // Playing gives 4, position 0, range 1, paused 2 and stopped 3. The 500 positions shrink to a
  // single 0, which keeps the place of the first one, between playing and range.
  EXPECT_EQ(console->codes, (std::vector<int>{4, 0, 1, 2, 3}));
  for (const std::thread::id& id : console->threads) EXPECT_EQ(id, guiThread);
  // Handling the message clears the mark. If it stayed set, later positions would never be posted
  // again.
  EXPECT_FALSE(console->IsPositionMessagePending());
  // The next flood posts again, once.
  std::thread again([&] {
    state->OnPlayerPlaying(0);
    // 44101 is one sample more than a second, so the last position, 4410100 samples, lies just
    // past 100 seconds.
    for (LONGLONG i = 1; i <= 100; ++i) state->OnPlayerPosition(0, i * 44101);
  });
  again.join();
  Pump();
  EXPECT_EQ(console->codes, (std::vector<int>{4, 0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(console->timeText, "01 : 40");  // 100 * 44101 samples
  EXPECT_EQ(console->lengthText, "10 : 00");
  // The fader counts whole seconds: 600 for the length of the title and 100 for the last position.
  EXPECT_EQ(console->GetFaderMaximum(), 600);
  EXPECT_EQ(console->GetFaderValue(), 100);
}

TEST_F(BaseTransportConsoleDlgTest, TitlesFromAStreamThreadAreShownOnTheDialogsThread) {
  // Calls the console itself, without the state in between, as a source of live titles would from
  // its own thread.
  std::thread stream([&] { console->TitleChanged(L"Radio Eins - Nachrichten"); });
  stream.join();
  EXPECT_TRUE(console->titleThreads.empty());
  Pump();
  EXPECT_EQ(console->titleText, "Radio Eins - Nachrichten");
  ASSERT_EQ(console->titleThreads.size(), 1u);
  EXPECT_EQ(console->titleThreads[0], guiThread);
  // A track from another thread: the title of the remembered record.
  CFileInfo record;
  record.SetPathText(L"C:\\Musik\\lied.mp3");
  record.SetTitle(L"Lied");
  record.SetArtist(L"Band");
  std::thread deck([&] { state->SetTrackInfo(record, 0); });
  deck.join();
  Pump();
  // The text is made of the record's title, a dash and the artist, in that order.
  EXPECT_EQ(console->titleText, "Lied - Band");
  // A cleared track empties the title and posts code 8.
  console->codes.clear();
  std::thread clear([&] { state->ClearTrack(0); });
  clear.join();
  Pump();
  EXPECT_EQ(console->titleText, "");
  EXPECT_EQ(console->codes, (std::vector<int>{8}));
}

// Parts of a second are cut off and never rounded up: 44099 samples still show 00 : 00. Hours and
// days appear only when they are needed: 205 seconds give 03 : 25, while 90000 seconds are one day
// and one hour and give four fields.
TEST_F(BaseTransportConsoleDlgTest, TimeTextsUseTheClockLayout) {
  struct Case {
    LONGLONG samples;
    const char* text;
  } cases[] = {
      {0, "00 : 00"},
      {44099, "00 : 00"},
      {205 * 44100, "03 : 25"},
      {(3600 + 2 * 60 + 3) * 44100LL + 44099, "01 : 02 : 03"},
      {(86400 + 3600) * 44100LL, "01 : 01 : 00 : 00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordingListener::Narrow(CBaseTransportConsoleDlg::FormatTime(c.samples)), c.text) << c.samples;
}

// The message still arrives and still clears the pending mark, though time text and fader stay as
// they were. A message dropped without clearing the mark would block all later positions.
TEST_F(BaseTransportConsoleDlgTest, WithoutATitleAPositionMessageChangesNothing) {
  console->PositionChanged(0);
  Pump();
  EXPECT_EQ(console->codes, (std::vector<int>{0}));
  EXPECT_FALSE(console->IsPositionMessagePending());
  EXPECT_EQ(console->timeText, "");
  EXPECT_EQ(console->GetFaderMaximum(), 0);
}

TEST_F(BaseTransportConsoleDlgTest, WhileTheFaderIsDraggedPositionsMoveOnlyTheTexts) {
  player.titleLength[0] = 44100 * 300;
  player.arrangementLength[0] = 44100 * 300;
  state->OnPlayerPosition(0, 44100 * 10);
  // The position has to be handled before the drag begins, because it also sets the fader's range,
  // from which the percentages below are worked out.
  Pump();
  ASSERT_EQ(console->GetFaderValue(), 10);
  ASSERT_EQ(console->GetFaderMaximum(), 300);
  COV_Sender fader = FaderSender();
  // 150 of 300 seconds is half of the title: the preview shows 02 : 30, the listener hears 50, and
  // the fader stops following the player.
  console->OnFaderChanged(fader, 150, 0);
  EXPECT_FALSE(console->IsFollowingPosition());
  EXPECT_EQ(console->timeText, "02 : 30") << "the preview of the dragged time";
  // A position that comes in during the drag replaces the preview text with 00 : 20 but must not
  // pull the fader out of the user's hand.
  state->OnPlayerPosition(0, 44100 * 20);
  Pump();
  EXPECT_EQ(console->GetFaderValue(), 150) << "the dragged fader stays";
  EXPECT_EQ(console->timeText, "00 : 20");
  // Releasing at 75 of 300 seeks to 25 percent, exactly once, and lets the next position move the
  // fader again.
  console->OnFaderReleased(fader, 75, 0);
  EXPECT_TRUE(console->IsFollowingPosition());
  ASSERT_EQ(console->seeks.size(), 1u);
  EXPECT_FLOAT_EQ(console->seeks[0], 25.0f);
  state->OnPlayerPosition(0, 44100 * 30);
  Pump();
  EXPECT_EQ(console->GetFaderValue(), 30);
  Lines faderLines;
  // The listener also writes down other calls, so only the fader's lines are picked out for
  // comparison.
  for (const std::string& line : listener.Heard())
    if (line.rfind("PositionFader", 0) == 0) faderLines.push_back(line);
  EXPECT_EQ(faderLines, Lines({"PositionFader 50 moving", "PositionFader 25 released"}));
}

// With a range of 100 seconds the fader value equals the percentage. While a time shift buffer
// exists the deck is never seeked: with the option off the release has no effect, and with it on
// the player gets 50 as its time shift position.
TEST_F(BaseTransportConsoleDlgTest, AReleasedFaderOverAStreamUsesTheTimeShiftOnlyWhenItIsOn) {
  player.titleLength[0] = 44100 * 100;
  state->OnPlayerPosition(0, 44100 * 5);
  Pump();
  player.timeShiftBuffer = true;
  COV_Sender fader = FaderSender();
  host.timeShift = false;
  console->OnFaderReleased(fader, 50, 0);
  EXPECT_TRUE(console->seeks.empty());
  EXPECT_TRUE(player.timeShiftPositions.empty());
  host.timeShift = true;
  console->OnFaderReleased(fader, 50, 0);
  EXPECT_TRUE(console->seeks.empty());
  ASSERT_EQ(player.timeShiftPositions.size(), 1u);
  EXPECT_FLOAT_EQ(player.timeShiftPositions[0], 50.0f);
}

// A live decoder of a stream with a time shift: it writes down the seeks
// that reach it; its Close can be held up, and it notes a seek that came
// after its Close began.
class TimeShiftDecoder final : public IWebStreamDecoder {
 public:
  int Open() override { return 0; }
  // Reports that closing has begun, then waits as long as holdClose is set. The wait gives the
  // lock free, so a seek arriving in the meantime can get in and be noted instead of blocking.
  int Close() override {
    std::unique_lock<std::mutex> hold(lock);
    closing = true;
    changed.notify_all();
    changed.wait(hold, [&] { return !holdClose; });
    return 13;
  }
  int GetState() const override { return 2; }
  bool HasEnded() const override { return false; }
  // Always delivers the full length as silence, so the stream neither runs dry nor comes to an
  // end.
  DWORD GetBuffer(ULONGLONG, DWORD length, BYTE* buffer) override {
    std::memset(buffer, 0, length);
    return length;
  }
  int GetWaveFormat(WAVEFORMATEX* out) override {
    *out = WAVEFORMATEX{};
    out->wFormatTag = WAVE_FORMAT_PCM;
    out->nChannels = 2;
    out->nSamplesPerSec = 44100;
    out->wBitsPerSample = 16;
    // Two channels of 16 bits make 4 bytes per sample frame, and 44100 frames make 176400 bytes a
    // second; the fields have to agree with each other.
    out->nBlockAlign = 4;
    out->nAvgBytesPerSec = 44100 * 4;
    return 0;
  }
  void SetFinished(bool) override {}
  bool SeekTimeShift(double percent) override {
    std::lock_guard<std::mutex> hold(lock);
    if (closing) seekWhileClosing = true;
    seeks.push_back(percent);
    return true;
  }

  // Guards the flags and the list of seeks below, which the closing thread and the test's thread
  // both use while a close is held up.
  std::mutex lock;
  std::condition_variable changed;
  bool holdClose = false;
  bool closing = false;
  bool seekWhileClosing = false;
  std::vector<double> seeks;
};

// The maker and the finder are plain functions that cannot capture anything, so the test reaches
// the decoder and names the playing file through these globals.
TimeShiftDecoder* g_madeDecoder = nullptr;
IWebStreamDecoder* MakeTimeShiftDecoder(const CRadioDef&) { return g_madeDecoder = new TimeShiftDecoder; }
CWebStreamFile* g_playingFile = nullptr;
CWebStreamFile* PlayingFile() { return g_playingFile; }

// A stream the active deck plays from its address (no station of the lists,
// so no station a deck's record names): the released fader positions that
// stream file's time shift, and only with the option on; the deck itself is
// never seeked while a stream plays.
TEST_F(BaseTransportConsoleDlgTest, AReleasedFaderOverAPlayingStreamFilePositionsItsTimeShift) {
  // Both setters return what was installed before, and that is kept for putting it back.
  const WebStreamDecoderMaker makerBefore = SetWebStreamDecoderMaker(&MakeTimeShiftDecoder);
  const CWebStreamFile::PlayingStreamFileFinder finderBefore = CWebStreamFile::SetPlayingStreamFileFinder(&PlayingFile);
  // Works through its destructor, so the process-wide hooks are put back even when a failed ASSERT
  // leaves the test early.
  struct Restore {
    WebStreamDecoderMaker maker;
    CWebStreamFile::PlayingStreamFileFinder finder;
    ~Restore() {
      SetWebStreamDecoderMaker(maker);
      CWebStreamFile::SetPlayingStreamFileFinder(finder);
      g_playingFile = nullptr;
    }
  } restore{makerBefore, finderBefore};
  CWebStreamFile file(OvOSAL::OvString(L"http://127.0.0.1:9/live"));
  ASSERT_EQ(file.Open(0, FALSE, 0), 0);
  TimeShiftDecoder* decoder = g_madeDecoder;
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(file.GetLiveDecoder(), decoder);
  // From here on the finder reports this file as the one playing, which is what sends a release to
  // the file's decoder.
  g_playingFile = &file;
  player.timeShiftBuffer = false;  // the deck's record names no station
  player.titleLength[0] = 44100 * 100;
  // Gives the fader a range of 100, so the values released below are percentages as they stand.
  state->OnPlayerPosition(0, 44100 * 5);
  Pump();
  COV_Sender fader = FaderSender();

  host.timeShift = false;
  console->OnFaderReleased(fader, 50, 0);
  EXPECT_TRUE(decoder->seeks.empty()) << "the option is off";
  EXPECT_TRUE(console->seeks.empty()) << "a playing stream is not seeked as a deck";
  host.timeShift = true;
  console->OnFaderReleased(fader, 25, 0);
  ASSERT_EQ(decoder->seeks.size(), 1u);
  EXPECT_DOUBLE_EQ(decoder->seeks[0], 25.0);
  EXPECT_TRUE(console->seeks.empty());
  EXPECT_TRUE(player.timeShiftPositions.empty());

  // A stream file being closed on another thread: the release reaches no
  // decoder and does not wait for the close.
  {
    std::lock_guard<std::mutex> hold(decoder->lock);
    // Has to be set before the closing thread starts; otherwise Close() could run through before
    // the fader is released.
    decoder->holdClose = true;
  }
  std::thread closer([&] { file.Close(); });
  {
    std::unique_lock<std::mutex> hold(decoder->lock);
    // Waits until Close() has really begun. The predicate also covers a close that began before
    // this wait, and the time limit turns a close that never starts into a failure.
    ASSERT_TRUE(decoder->changed.wait_for(hold, std::chrono::seconds(10), [&] { return decoder->closing; }));
  }
  // The close is let go only further down, so a release that waited for it would never return and
  // the test would hang here.
  console->OnFaderReleased(fader, 75, 0);
  {
    std::lock_guard<std::mutex> hold(decoder->lock);
    EXPECT_FALSE(decoder->seekWhileClosing) << "a seek reached the decoder being closed";
    // Still the one seek from before the close: the release at 75 was dropped, not kept for later.
    EXPECT_EQ(decoder->seeks.size(), 1u);
    decoder->holdClose = false;
    decoder->changed.notify_all();  // under the lock: the decoder goes once its close returns
  }
  closer.join();
  // The file has given up its decoder, so the local pointer must not be used after the join.
  EXPECT_EQ(file.GetLiveDecoder(), nullptr);
  EXPECT_TRUE(console->seeks.empty());

  // Once no stream plays, a paused station's time shift is the player's.
  g_playingFile = nullptr;
  // With no file reported as playing, the same release now goes to the player, which takes 40 as
  // its time shift position.
  player.timeShiftBuffer = true;
  console->OnFaderReleased(fader, 40, 0);
  ASSERT_EQ(player.timeShiftPositions.size(), 1u);
  EXPECT_FLOAT_EQ(player.timeShiftPositions[0], 40.0f);
}

TEST_F(BaseTransportConsoleDlgTest, ButtonsKeysAndTheTitleBecomeCommandsOfTheState) {
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_PLAY, 0);
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_STOP, 0);
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_TB_SKIP_BACK, 0);
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_TB_SKIP_FOR, 0);
  // The counter is global and lives longer than a test, so only its growth is compared.
  const int keys = g_crmMISC_Mulitmedia_Keyboard_Key;
  EXPECT_TRUE(console->OnKey(VK_MEDIA_PLAY_PAUSE, 1, 0, true));
  EXPECT_TRUE(console->OnKey(VK_MEDIA_NEXT_TRACK, 1, 0, true));
  // A key is reported twice, going down and coming up. Handling both would skip two titles for one
  // press.
  EXPECT_FALSE(console->OnKey(VK_MEDIA_NEXT_TRACK, 1, 0, false)) << "key-up is not handled";
  EXPECT_FALSE(console->OnKey(VK_VOLUME_UP, 1, 0, true)) << "left to the system";
  EXPECT_FALSE(console->OnKey('A', 1, 0, true));
  // The count grows by three although only two keys were handled, so being counted does not mean
  // being handled.
  EXPECT_EQ(g_crmMISC_Mulitmedia_Keyboard_Key, keys + 3);
  COV_Sender title(nullptr, CBaseTransportConsoleDlg::IDC_TXT_TITLE);
  // A click on the title needs no button: it goes through the static control's handler and ends as
  // GotoPlayingSong.
  console->OnStaticButtonUp(title, 0, nullptr);
  EXPECT_EQ(listener.Heard(), Lines({"Play", "Stop", "Rewind", "Forward", "Play", "Forward", "GotoPlayingSong"}));
  // The listener is told which console a command came from, and that must be this one every time.
  for (ITransportConsoleDlg* from : listener.Consoles()) EXPECT_EQ(from, console.get());
}

TEST_F(BaseTransportConsoleDlgTest, ClosingAConsoleRefreshesTheOthers) {
  // Only the window goes here; the object lives on. Its codes stay empty and no position stays
  // pending, although the state is still being notified.
  console->DestroyWindow();
  // Without its window the console is no listener any more.
  std::thread playerThread([&] {
    state->OnPlayerPlaying(0);
    state->OnPlayerPosition(0, 441000);
  });
  playerThread.join();
  Pump();
  EXPECT_TRUE(console->codes.empty());
  EXPECT_FALSE(console->IsPositionMessagePending());
  // Cleared right before the object is destroyed, so the RefreshControls below can only come from
  // the destructor.
  listener.Clear();
  console.reset();
  EXPECT_EQ(listener.Heard(), Lines({"RefreshControls"}));
  console = std::make_unique<TestConsole>(&parent);  // for TearDown
}

// Reads the window's own style bit. IsWindowVisible would also depend on whether the parents are
// visible.
bool Visible(CWnd& w) { return (::GetWindowLongW(w.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }

// GetInstance() makes the state when there is none, PeekInstance() does not. A console destroyed
// after the state must not bring it back.
TEST_F(BaseTransportConsoleDlgTest, AConsoleClosedAfterTheApplicationDoesNotMakeTheStateAgain) {
  state->RemoveListener(&listener);
  console->DestroyWindow();
  state->ConnectPlayer(nullptr);
  state->ConnectHost(nullptr);
  state->OnApplicationClosing();
  ASSERT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  console.reset();
  EXPECT_EQ(CTransportConsoleState::PeekInstance(), nullptr);
  // For TearDown.
  state = CTransportConsoleState::GetInstance();
  console = std::make_unique<TestConsole>(&parent);
}

// While the looks match the mode, clicks lead from 0 to 2, then 1, then 0, without a menu. Just
// one of the two buttons is visible at a time: the second for mode 2, the first for modes 0 and 1,
// where its check tells them apart.
TEST_F(BaseTransportConsoleDlgTest, LoopClicksWhoseLooksMatchCycleOffTitleList) {
  ASSERT_TRUE(console->PlaceButtons());
  player.loopMode = 0;
  EXPECT_TRUE(Visible(console->LoopFirst()));
  EXPECT_FALSE(Visible(console->LoopSecond()));
  console->Loop();
  EXPECT_EQ(player.loopMode, 2);
  EXPECT_FALSE(Visible(console->LoopFirst()));
  EXPECT_TRUE(Visible(console->LoopSecond()));
  EXPECT_EQ(console->LoopSecond().GetCheck(), 1);
  console->Loop();
  EXPECT_EQ(player.loopMode, 1);
  EXPECT_TRUE(Visible(console->LoopFirst()));
  EXPECT_EQ(console->LoopFirst().GetCheck(), 1);
  console->Loop();
  EXPECT_EQ(player.loopMode, 0);
  EXPECT_EQ(console->LoopFirst().GetCheck(), 0);
  EXPECT_TRUE(console->menuModes.empty());
  // A click that changed a button's look opens the menu; dismissed, the
  // mode stays and the looks come back.
  console->LoopFirst().SetCheck(1, false);
  console->menuAnswer = 0;
  console->Loop();
  // The menu is opened with the mode in force, here 0, and not with the one the changed look would
  // suggest.
  EXPECT_EQ(console->menuModes, (std::vector<int>{0}));
  EXPECT_EQ(player.loopMode, 0);
  EXPECT_EQ(console->LoopFirst().GetCheck(), 0);
  console->LoopFirst().SetCheck(1, false);
  // The look is off again, so the menu decides: the list mode is set straight from 0, a step the
  // cycle would not take.
  console->menuAnswer = CBaseTransportConsoleDlg::ID_LOOP_LIST;
  console->Loop();
  EXPECT_EQ(player.loopMode, 1);
  EXPECT_EQ(console->LoopFirst().GetCheck(), 1);
}

// Buttons that were never placed have no look to compare with the mode, so the cycle is not
// available and the menu opens at each click.
TEST_F(BaseTransportConsoleDlgTest, WithoutPlacedLoopButtonsEveryClickAsks) {
  player.loopMode = 0;
  console->menuAnswer = CBaseTransportConsoleDlg::ID_LOOP_LIST;
  console->Loop();
  EXPECT_EQ(console->menuModes, (std::vector<int>{0}));
  EXPECT_EQ(player.loopMode, 1);
  // Dismissed: the mode stays.
  console->menuAnswer = 0;
  console->Loop();
  EXPECT_EQ(player.loopMode, 1);
  // Still one call: a dismissed menu does not even set the old mode again.
  EXPECT_EQ(player.loopModeSets, 1);
  console->menuAnswer = CBaseTransportConsoleDlg::ID_LOOP_TITLE;
  console->Loop();
  EXPECT_EQ(player.loopMode, 2);
  // Each entry is the mode at the time of the click: 0 first, then 1 twice, because the dismissed
  // menu changed nothing.
  EXPECT_EQ(console->menuModes, (std::vector<int>{0, 1, 1}));
  // Every mode has a look value of its own, so a look never fits two modes.
  EXPECT_EQ(CBaseTransportConsoleDlg::LoopLookOf(0), 1);
  EXPECT_EQ(CBaseTransportConsoleDlg::LoopLookOf(1), 3);
  EXPECT_EQ(CBaseTransportConsoleDlg::LoopLookOf(2), 12);
}

TEST_F(BaseTransportConsoleDlgTest, ThePlayButtonFollowsThePlayState) {
  ASSERT_TRUE(console->PlaceButtons());
  state->OnPlayerPlaying(0);
  Pump();
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 1);
  state->OnPlayerPaused(0);
  Pump();
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 0);
  // Both notifications are queued before the pump, and the later one decides how the button ends
  // up.
  state->OnPlayerPlaying(0);
  state->OnPlayerStopped(0);
  Pump();
  EXPECT_EQ(console->GetPlayButton().GetCheck(), 0);
  // The favourite mark of the remembered record.
  CFileInfo record;
  record.SetPathText(L"C:\\Musik\\fav.mp3");
  record.SetLibraryFlags(CFileInfo::eLibFavouriteValid | CFileInfo::eLibFavourite);
  state->SetTrackInfo(record, 0);
  // No Pump() is needed: the track was set on the dialog's own thread, so the button has changed
  // by the time the call returns.
  EXPECT_EQ(console->GetFavouriteButton().GetCheck(), 1);
  state->ClearTrack(0);
  EXPECT_EQ(console->GetFavouriteButton().GetCheck(), 0);
}

TEST_F(BaseTransportConsoleDlgTest, ShuffleTogglesThePlayersFlag) {
  // Each click turns the flag round, so the second one takes back the first.
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_SHUFFLE, 0);
  EXPECT_TRUE(player.shuffle);
  console->SendMessage(WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_SHUFFLE, 0);
  EXPECT_FALSE(player.shuffle);
}

TEST_F(BaseTransportConsoleDlgTest, DragsFromListsOfThisProgramCountOnlyFromTheExplorerPlaylistAndLibrary) {
  // The resolver is static and holds for every console, so it is taken out again at the end of the
  // test.
  CBaseTransportConsoleDlg::SetListIdResolver(&ListIdOf);
  const std::wstring a = MakeFile("liste.mp3");
  CFileInfo record;
  record.SetPathText(a.c_str());
  record.SetFileType(CFileInfo::eTypeMp3);
  for (auto [list, accepted] : {std::pair{&g_list2951, true}, std::pair{&g_list2957, false}}) {
    // The list's drag: the program's data object naming a live source.
    auto* source = new COvDataSource(list, L"Liste");
    source->AddFileElement(new CFileInfo(record), a, -1);
    source->CacheFormats();
    auto* offer = new COvDataObject_Jorvo;
    // Copies the source's description, its elements and the file list into a second object, so the
    // console gets what a drag from that list would offer.
    for (UINT format : {GetOvSourceDescFormat(), GetOvDataElementFormat(), UINT(CF_HDROP)})
      if (HGLOBAL block = CopyFormat(source->GetInterface(), format))
        offer->CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
    DROPEFFECT effect = 99;
    // Emptied for each list, so the count below belongs to this drop alone.
    console->opened.clear();
    EXPECT_EQ(console->OnDropTargetDrop(offer->GetInterface(), &effect, POINT{1, 1}), accepted ? S_OK : E_FAIL)
        << ListIdOf(list);
    EXPECT_EQ(console->opened.size(), accepted ? 1u : 0u) << ListIdOf(list);
    offer->ExternalRelease();
    // Released only after the drop, because the offer refers to this source and the drop has to
    // find its list through it.
    source->ExternalRelease();
  }
  CBaseTransportConsoleDlg::SetListIdResolver(nullptr);
}

TEST_F(BaseTransportConsoleDlgTest, DroppedFilesAreOpenedAsRecordsInOrderUpToTheFirstThatIsNoAudio) {
  const std::wstring a = MakeFile("a.mp3");
  const std::wstring option = MakeFile("-exp  x \"y\".mp3");
  const std::wstring picture = MakeFile("bild.png");
  const std::wstring b = MakeFile("b.mp3");
  // 99 is no result a drop would give, so an effect the handler failed to write would show up in
  // the checks.
  DROPEFFECT effect = 99;
  // The picture ends the drop: the two files before it are already open and stay so, b.mp3 is
  // never reached, and the whole drop still counts as failed with no effect.
  EXPECT_EQ(Drop({a, option, picture, b}, true, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  ASSERT_EQ(console->opened.size(), 2u);
  EXPECT_EQ(console->opened[0], OvOSAL::OvString(a.c_str()));
  // The name begins with a dash and holds spaces and quotes, yet it has to arrive whole as one
  // path.
  EXPECT_EQ(console->opened[1], OvOSAL::OvString(option.c_str())) << "the name is a file, not options";
  console->opened.clear();
  EXPECT_EQ(Drop({a, b}, true, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(console->opened.size(), 2u);
  console->opened.clear();
  // Not the program's data object, or nothing in it: refused.
  EXPECT_EQ(Drop({a}, false, &effect), E_FAIL);
  // An empty file list is refused as well, although the data object is of the right kind.
  EXPECT_EQ(Drop({}, true, &effect), E_FAIL);
  EXPECT_TRUE(console->opened.empty());
  // Dragging over: audio only.
  EXPECT_EQ(DragOver({a, b}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // One picture refuses the whole drag, wherever it stands in the list, whereas a drop opens the
  // files before it.
  EXPECT_EQ(DragOver({a, picture}, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

}  // namespace
