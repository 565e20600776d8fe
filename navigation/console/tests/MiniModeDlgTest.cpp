// The mini player with the default skin's layout, without a screen: its
// controls and fader, title and time from the console state's notices, its
// buttons and keys as commands of the state, the volume keys' steps, the
// window's drag, topmost flag and its rectangle kept in the user's settings
// (read back with python3's configparser) for the next mini player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutText.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "config/detail/SettingsIni.h"
#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/tests/ConsoleTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace console_test;
using Lines = std::vector<std::string>;

namespace {

// Runs during static initialisation, ahead of the fixture's first window; a value exported by the
// caller wins because overwriting is off.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
// Created on the first call, by the thread that makes it, and shared by all tests of the program;
// SetUp calls this before it creates a window.
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

// Drains the queue and returns without waiting. Messages that a handler posts meanwhile are
// handled in the same loop.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The keys held while a key message is handled.
std::vector<int> g_held;
// Answers in the form of GetKeyState, where the high bit means the key is down. Codes are compared
// exactly, so holding VK_LCONTROL does not report VK_CONTROL as held.
SHORT HeldState(int vk) {
  for (int held : g_held)
    if (held == vk) return static_cast<SHORT>(0x8000);
  return 0;
}

// A key press as the keyboard sends it: scan code in the key flags.
LPARAM KeyParam(UINT scan) { return static_cast<LPARAM>(1 | (scan << 16)); }

// Looks at the control's own style bit. IsWindowVisible would also depend on the parent windows
// being shown.
bool IsVisible(HWND dialog, UINT id) {
  HWND item = ::GetDlgItem(dialog, static_cast<int>(id));
  return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

RECT WindowRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

// Each case a settings file of its own: the ini cache keeps what it read.
std::string SettingsFile(const std::string& name) {
  // The process id in the folder name keeps test programs that run at the same time out of each
  // other's files.
  const std::string folder = sonvera::testing::TestRoot() + "/mini-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

// Reports a deck setup for every deck, so the tests don't depend on a configured one, and makes
// the title text readable.
class Mini : public CMiniModeDlg {
 public:
  using CMiniModeDlg::CMiniModeDlg;
  bool HasDeckSetup(int) override { return true; }
  std::string Title() { return RecordingListener::Narrow(OvOSAL::OvString(m_title.GetText())); }
};

class MiniModeDlgTest : public ::testing::Test {
 protected:
  // The key query, the settings paths and the connected fakes are all in place before a test opens
  // its window, which may read them while it is being created.
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    g_held.clear();
    previousKeys = SetShortcutKeyStateQuery(&HeldState);
    userIni = SettingsFile(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // settings code opens it. It has no MiniMode section, so a test starts without a stored
    // position.
    std::ofstream(userIni) << "[Other]\nKey=1\n";
    settings_detail::SetSettingsIniPathsForTesting(sonvera::win32::HostToMappedPath(userIni),
                                                   sonvera::win32::HostToMappedPath(userIni + ".all"));
    // This rectangle is a global and would carry a position over from the preceding test; one
    // without width and height counts as not stored.
    g_regMiniMode_Position = RECT{0, 0, 0, 0};
    state = CTransportConsoleState::GetInstance();
    state->ConnectPlayer(&player);
    state->ConnectHost(&host);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 10, 10, 760, 500,
                                nullptr, nullptr));
    state->AddListener(&listener);
  }
  // The order matters. The listener leaves first, so closing the window adds no lines; the mini
  // player goes before its parent; and the fakes are disconnected only once the last messages are
  // handled. The settings cache is flushed while the paths still point at this test's file.
  void TearDown() override {
    state->RemoveListener(&listener);
    if (mini != nullptr && mini->GetSafeHwnd() != nullptr) mini->DestroyWindow();
    mini.reset();
    parent.DestroyWindow();
    Pump();
    state->ConnectPlayer(nullptr);
    state->ConnectHost(nullptr);
    state->OnApplicationClosing();
    SetShortcutKeyStateQuery(previousKeys);
    FlushIniCache(true);
    settings_detail::SetSettingsIniPathsForTesting(L"", L"");
  }
  void Open(bool topmost = true) {
    mini = std::make_unique<Mini>(topmost, &parent);
    ASSERT_TRUE(mini->Create(CMiniModeDlg::IDD, &parent));
    Pump();
  }
  HWND Dialog() const { return mini->GetSafeHwnd(); }
  // Sends a press and a release with the given modifiers held. With left Alt down they go out as
  // WM_SYSKEYDOWN and WM_SYSKEYUP, as Windows does it. The scan code sits from bit 16 up, so 0x39
  // gives 0x390001, and the release also sets bits 30 and 31. SendMessage returns after handling,
  // so the held keys can be cleared right away.
  void Key(UINT vk, UINT scan, std::vector<int> held = {}) {
    g_held = std::move(held);
    const bool alt = std::find(g_held.begin(), g_held.end(), VK_LMENU) != g_held.end();
    ::SendMessageW(Dialog(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyParam(scan));
    ::SendMessageW(Dialog(), alt ? WM_SYSKEYUP : WM_KEYUP, vk, KeyParam(scan) | (1LL << 30) | (1LL << 31));
    g_held.clear();
    Pump();
  }
  // The rectangle the user's settings file holds, as python3 reads it.
  std::string StoredPosition() {
    // Python is a separate process and sees only what is on disk, so cached values have to be
    // written out first.
    FlushIniCache(false);
    // The script accepts a byte order mark and repeated sections or keys. It prints "-" when no
    // position is stored, and print adds the newline that the expected strings contain.
    const auto read = sonvera::testing::RunTool(
        {"python3", "-c",
         "import configparser,sys\n"
         "c=configparser.ConfigParser(strict=False)\n"
         "c.read_string(open(sys.argv[1],encoding='utf-8-sig',errors='replace').read())\n"
         "print(c['MiniMode']['Position'] if c.has_option('MiniMode','Position') else '-')\n",
         userIni});
    EXPECT_TRUE(read.started);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
  }

  COVGUIUtils utils;
  ShortcutKeyStateQuery previousKeys = nullptr;
  std::string userIni;
  CTransportConsoleState* state = nullptr;
  FakePlayer player;
  FakeHost host;
  RecordingListener listener;
  CWnd parent;
  // Declared after the parent, so it is destroyed before it, as members go in reverse order.
  std::unique_ptr<Mini> mini;
};

TEST_F(MiniModeDlgTest, TheLayoutPlacesTheControlsInACaptionlessPopup) {
  // The counter is a global that goes on across tests, so only the increase is checked.
  const int opened = g_crmGUI_Mode_Mini;
  Open();
  for (UINT id : {5656u, 6077u, 7020u, 6181u, 5933u, 6076u, 5252u, 7251u, 2304u, 7023u, 6221u, 6933u, 6315u})
    EXPECT_TRUE(IsVisible(Dialog(), id)) << id;
  EXPECT_FALSE(IsVisible(Dialog(), 7252u)) << "the second loop button waits for loop mode 2";
  ASSERT_NE(mini->GetPositionFader(), nullptr);
  HWND fader = mini->GetPositionFader()->GetSafeHwnd();
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(fader), 6262);
  const RECT f = WindowRect(fader);
  EXPECT_EQ(f.right - f.left, 312);
  const LONG style = ::GetWindowLongW(Dialog(), GWL_STYLE);
  EXPECT_NE(style & WS_POPUP, 0);
  EXPECT_EQ(style & WS_CAPTION, 0) << "no caption bar";
  const RECT w = WindowRect(Dialog());
  EXPECT_EQ(w.right - w.left, 380);
  EXPECT_EQ(w.bottom - w.top, 84);
  wchar_t text[64] = {};
  ::GetWindowTextW(Dialog(), text, 64);
  EXPECT_STRNE(text, L"") << "the program's name";
  EXPECT_EQ(g_crmGUI_Mode_Mini, opened + 1);
  // The volume tests build on this maximum: their start value 63 is half of it, and 126 is the
  // upper stop.
  EXPECT_EQ(mini->GetVolumeKnob().GetMaximum(), 126);
}

TEST_F(MiniModeDlgTest, TitleAndTimeComeFromTheStatesNotices) {
  CFileInfo record;
  record.SetPathText(L"C:\\Musik\\lied.mp3");
  record.SetTitle(L"Lied");
  record.SetArtist(L"Band");
  state->SetTrackInfo(record, 0);  // before the window: the remembered record
  Open();
  auto title = [&] { return mini->Title(); };
  // The record was set before the window existed, so this shows that a new window asks for the
  // current title instead of waiting for the next notice.
  EXPECT_EQ(title(), "Lied - Band");
  // Notices of the player's thread reach the window as console messages.
  player.titleLength[0] = 44100 * 260;
  // Reports from a second thread, as a player would. After the join all its notices have been
  // made, so a single Pump is enough to bring them to the window.
  std::thread deck([&] {
    CFileInfo next;
    next.SetPathText(L"C:\\Musik\\zwei.mp3");
    next.SetTitle(L"Zwei");
    state->SetTrackInfo(next, 0);
    state->OnPlayerPlaying(0);
    state->OnPlayerPosition(0, 205 * 44100LL);
  });
  deck.join();
  Pump();
  // This record has no artist, so the separator is left out too.
  EXPECT_EQ(title(), "Zwei");
  // Positions count 44100 units per second: 205 * 44100 is 205 seconds, or 3 minutes and 25
  // seconds.
  EXPECT_EQ(RecordingListener::Narrow(mini->GetTimeText()), "03 : 25");
  EXPECT_EQ(mini->GetPlayButton().GetCheck(), 1);
}

TEST_F(MiniModeDlgTest, ItsButtonsReachTheStateAsCommandsCountedAsTheMiniPlayers) {
  Open();
  // These usage counters are globals that other tests raise as well, so their values are taken
  // before the clicks.
  const int plays = g_crmPLAY_CONTROL_Play_Mini, stops = g_crmPLAY_CONTROL_Stop_Mini;
  const int rewinds = g_crmPLAY_CONTROL_Rewind_Mini, forwards = g_crmPLAY_CONTROL_Forward_Mini;
  const int mainPlays = g_crmPLAY_CONTROL_Play_Main;
  // Play, Stop, Rewind and Forward, in the order of the expected lines.
  for (UINT id : {5933u, 5252u, 6076u, 6077u}) {
    HWND button = ::GetDlgItem(Dialog(), static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
  }
  EXPECT_EQ(listener.Heard(), Lines({"Play", "Stop", "Rewind", "Forward"}));
  // A command carries the console it came from, so listeners can tell the mini player from another
  // console.
  for (ITransportConsoleDlg* from : listener.Consoles()) EXPECT_EQ(from, mini.get());
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Mini, plays + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Stop_Mini, stops + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Rewind_Mini, rewinds + 1);
  EXPECT_EQ(g_crmPLAY_CONTROL_Forward_Mini, forwards + 1);
  // A click here must not be counted for the main window too.
  EXPECT_EQ(g_crmPLAY_CONTROL_Play_Main, mainPlays);
  // The shuffle button toggles the player's flag.
  ::SendMessageW(Dialog(), WM_COMMAND, CBaseTransportConsoleDlg::IDC_SONGLIST_SHUFFLE, 0);
  EXPECT_TRUE(player.shuffle);
  // Minimise.
  ::SendMessageW(Dialog(), WM_COMMAND, CMiniModeDlg::IDC_BTN_MINIMIZE, 0);
  EXPECT_TRUE(::IsIconic(Dialog()));
}

TEST_F(MiniModeDlgTest, TheKeyMapNamesItsCommandsWithTheirDefaultKeys) {
  // The map is static and can be checked without opening a window.
  CKeyToCommandMap& map = CMiniModeDlg::GetStaticKeyToCommandMap();
  struct Row {
    const wchar_t* name;
    const wchar_t* key;
    UINT id;
    UINT textId;
  } rows[] = {
      {L"Close", L"Alt-F4", 5656, 1469},     {L"Forward", L"", 6077, 34052},   {L"Maximize", L"Ctrl-M", 7020, 10307},
      {L"Minimize", L"Alt-F2", 6181, 34063}, {L"Play", L"Space", 5933, 34048}, {L"Rewind", L"", 6076, 34050},
      {L"Stop", L"", 5252, 34044},           {L"Loop2", L"Ctrl-Shift-L", 7252, 59447},
      {L"Loop1", L"Ctrl-Shift-L", 7251, 59447}, {L"VolumeDown", L"NUM-", 7023, 59467},
      {L"VolumeUp", L"NUM+", 7023, 59467},
  };
  // With the counts equal, a newly added command fails here until it gets a row of its own.
  ASSERT_EQ(map.GetCommands().size(), std::size(rows));
  for (const Row& row : rows) {
    CRoutableCmd* command = map.FindByName(row.name);
    ASSERT_NE(command, nullptr) << RecordingListener::Narrow(row.name);
    EXPECT_STREQ(command->GetDefaultKey(), row.key);
    EXPECT_EQ(command->GetCommandId(), row.id);
    EXPECT_EQ(command->GetTextId(), row.textId);
    EXPECT_EQ(command->GetCategory(), 10u);
  }
  // Both volume commands share id 7023; the sign of the divisor gives the direction. The cast is
  // unchecked and relies on these two entries being fader commands.
  EXPECT_EQ(static_cast<CActionRoutableFadr*>(map.FindByName(L"VolumeUp"))->GetStepDivisor(), 100);
  EXPECT_EQ(static_cast<CActionRoutableFadr*>(map.FindByName(L"VolumeDown"))->GetStepDivisor(), -100);
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text and returns its
  // length. Text 10307 is the one the Maximize command uses.
  ASSERT_GT(::LoadStringW(nullptr, 10307, reinterpret_cast<LPWSTR>(&text), 0), 0);
}

TEST_F(MiniModeDlgTest, KeysBecomeTheCommandsOfTheirButtons) {
  Open();
  Key(VK_SPACE, 0x39);
  EXPECT_EQ(listener.Heard(), Lines({"Play"}));
  // Ctrl-Shift-L: the loop button (the later of the two commands on the key).
  Key('L', 0x26, {VK_LCONTROL, VK_LSHIFT});
  // Loop1 and Loop2 share this key; one call in total proves that a key press runs just one of
  // them.
  EXPECT_EQ(player.loopModeSets, 1);
  EXPECT_EQ(player.loopMode, 2) << "off goes to repeat title";
  // Alt-F2 minimises.
  Key(VK_F2, 0x3C, {VK_LMENU});
  EXPECT_TRUE(::IsIconic(Dialog()));
}

TEST_F(MiniModeDlgTest, VolumeKeysMoveTheKnobOneUnitAndStopAtItsEnds) {
  Open();
  COV_Knob& knob = mini->GetVolumeKnob();
  ASSERT_NE(knob.GetSafeHwnd(), nullptr);
  // The knob takes its start from the player: 0.5 * 126 = 63.
  EXPECT_EQ(knob.GetValue(), 63) << "the player's 0.5";
  // One below the maximum, so the first key press still moves the knob and the second meets the
  // stop.
  knob.PutValue(125);
  Key(VK_ADD, 0x4E);
  EXPECT_EQ(knob.GetValue(), 126);
  Key(VK_ADD, 0x4E);
  EXPECT_EQ(knob.GetValue(), 126) << "past the maximum nothing changes";
  Key(VK_SUBTRACT, 0x4A);
  EXPECT_EQ(knob.GetValue(), 125);
  // The same check at the lower end; the key up afterwards shows that the knob isn't stuck there.
  knob.PutValue(0);
  Key(VK_SUBTRACT, 0x4A);
  EXPECT_EQ(knob.GetValue(), 0) << "below 0 nothing changes";
  Key(VK_ADD, 0x4E);
  EXPECT_EQ(knob.GetValue(), 1);
}

TEST_F(MiniModeDlgTest, DraggingTheBackgroundMovesTheWindowUntilTheButtonIsUp) {
  Open();
  ::MoveWindow(Dialog(), 100, 100, 380, 84, TRUE);
  // The background left of the time display, right of the title.
  ::SendMessageW(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  // The grab point is (2, 2) in the window. The move to (22, 12) is 20 right and 10 down of it, so
  // the window goes from 100, 100 to 120, 110.
  EXPECT_TRUE(mini->IsDragging());
  EXPECT_EQ(::GetCapture(), Dialog());
  ::SendMessageW(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(22, 12));
  RECT r = WindowRect(Dialog());
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 110);
  EXPECT_EQ(r.right - r.left, 380) << "the size stays";
  // The button went up outside: the next move ends the drag and moves nothing.
  ::SendMessageW(Dialog(), WM_MOUSEMOVE, 0, MAKELPARAM(60, 40));
  // The second move carries no MK_LBUTTON, which is how the window learns of a release it did not
  // receive itself.
  EXPECT_FALSE(mini->IsDragging());
  r = WindowRect(Dialog());
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 110);
  ::SendMessageW(Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(60, 40));
  EXPECT_NE(::GetCapture(), Dialog());
}

// Opens and destroys a window for each value, since the flag is passed to the constructor.
TEST_F(MiniModeDlgTest, WithTheTopmostFlagZeroItEndsNonTopmost) {
  struct Case {
    bool topmost;
    bool expected;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    Open(c.topmost);
    EXPECT_EQ((::GetWindowLongW(Dialog(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.expected) << c.topmost;
    EXPECT_EQ(mini->IsTopmostWanted(), c.topmost);
    mini->DestroyWindow();
    mini.reset();
  }
}

TEST_F(MiniModeDlgTest, AStoredRectangleWithoutWidthOrHeightIsIgnored) {
  // One rectangle without width, one without height and one with its right and bottom edges before
  // left and top. All have a left edge of 300, so a window that opens elsewhere did not take its
  // place from them.
  for (RECT stored : {RECT{300, 200, 300, 284}, RECT{300, 200, 680, 200}, RECT{300, 200, 100, 100}}) {
    g_regMiniMode_Position = stored;
    Open();
    const RECT r = WindowRect(Dialog());
    EXPECT_EQ(r.right - r.left, 380);
    EXPECT_EQ(r.bottom - r.top, 84);
    EXPECT_NE(r.left, 300);
    mini->DestroyWindow();
    mini.reset();
  }
}

// Records the topic and id of each help request. It reports no skin values and no main keyboard
// handler.
class HelpHost : public IJorvoDialogHost {
 public:
  void ShowHelpTopic(CCRMHelp& help, DWORD helpId, UINT) override {
    topics.push_back(static_cast<const wchar_t*>(help.GetHelpTopic()));
    ids.push_back(helpId);
  }
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
  OvOSAL::OvString GetProgramText() override { return OvOSAL::OvString(L"Sonvera Test"); }
  std::vector<std::wstring> topics;
  std::vector<DWORD> ids;
};

TEST_F(MiniModeDlgTest, ItAnswersTheHelpCommandAndTakesTheProgramsNameFromTheHost) {
  HelpHost help;
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  // Installed before the window opens, because the caption is expected to hold the host's program
  // name from the start.
  SetJorvoDialogHost(&help);
  Open();
  wchar_t text[64] = {};
  ::GetWindowTextW(Dialog(), text, 64);
  EXPECT_STREQ(text, L"Sonvera Test");
  EXPECT_EQ(::SendMessageW(Dialog(), WM_COMMANDHELP, 0, 0), 1);
  ASSERT_EQ(help.topics.size(), 1u);
  // The topic is the name of the dialog class, even though the object is the derived Mini of this
  // file.
  EXPECT_EQ(help.topics[0], L"CMiniModeDlg");
  // The host is a local of this test, so the window that may still call it is destroyed before the
  // former host is put back.
  mini->DestroyWindow();
  SetJorvoDialogHost(previous);
}

// A mini player whose layout places nothing.
class BareMini : public CMiniModeDlg {
 public:
  explicit BareMini(CWnd* parent) : CMiniModeDlg(false, parent) {}
  // Without a layout file name no control is created, which leaves the dialog with its commands
  // and keys alone.
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
};

TEST_F(MiniModeDlgTest, WithoutItsControlsCommandsAndKeysStillWork) {
  BareMini bare(&parent);
  ASSERT_TRUE(bare.Create(CMiniModeDlg::IDD, &parent));
  EXPECT_EQ(::GetDlgItem(bare.GetSafeHwnd(), CMiniModeDlg::IDC_KNOB_VOLUME), nullptr);
  ::SendMessageW(bare.GetSafeHwnd(), WM_COMMAND, CMiniModeDlg::IDC_BTN_PLAY, 0);
  ::SendMessageW(bare.GetSafeHwnd(), WM_KEYDOWN, VK_ADD, KeyParam(0x4E));  // no knob: nothing
  ::SendMessageW(bare.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, KeyParam(0x39));
  Pump();
  // Console messages sent directly, to show that handlers which would update a control cope when
  // there is none.
  for (int code : {2, 3, 4}) ::SendMessageW(bare.GetSafeHwnd(), CBaseTransportConsoleDlg::kConsoleMessage, code, 0);
  // One Play comes from WM_COMMAND and one from the space key; the volume key and the three
  // console messages add nothing.
  EXPECT_EQ(listener.Heard(), Lines({"Play", "Play"}));
  bare.DestroyWindow();
}

// A mini player that presses keys once it runs modally.
class ScriptedMini : public CMiniModeDlg {
 public:
  ScriptedMini(CWnd* parent, std::function<void(HWND)> script) : CMiniModeDlg(true, parent), m_script(script) {}
  // The base class runs first, so the rectangle read afterwards is the one the dialog opened with,
  // before the script moves it. The scripts post their closing message, so it is handled by the
  // modal loop after this function has returned.
  BOOL OnInitDialog() override {
    CMiniModeDlg::OnInitDialog();
    opened = WindowRect(m_hWnd);
    m_script(m_hWnd);
    return TRUE;
  }
  RECT opened{};

 private:
  std::function<void(HWND)> m_script;
};

TEST_F(MiniModeDlgTest, CtrlMAndAltF4KeepThePositionForTheNextMiniPlayer) {
  // Confirms that nothing is stored yet, so the later values can only come from the dialogs below.
  EXPECT_EQ(StoredPosition(), "-\n");
  // Ctrl-M: back to the main window (OK), the moved window's rectangle kept.
  {
    ScriptedMini first(&parent, [](HWND window) {
      ::MoveWindow(window, 210, 150, 380, 84, TRUE);
      // The posted key is handled later, inside DoModal, so the modifier has to stay held until
      // that call returns.
      g_held = {VK_LCONTROL};
      ::PostMessageW(window, WM_KEYDOWN, 'M', KeyParam(0x32));
    });
    EXPECT_EQ(first.DoModal(), IDOK);
    g_held.clear();
  }
  // Stored as left, top, right and bottom, not as a size: 210 + 380 = 590 and 150 + 84 = 234.
  EXPECT_EQ(StoredPosition(), "210,150,590,234\n");
  // The next one opens there; Alt-F4 ends it with Cancel (the program ends).
  {
    ScriptedMini second(&parent, [](HWND window) {
      ::MoveWindow(window, 40, 60, 380, 84, TRUE);
      g_held = {VK_LMENU};
      ::PostMessageW(window, WM_SYSKEYDOWN, VK_F4, KeyParam(0x3E) | (1LL << 29));
    });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    g_held.clear();
    // Read before the script moves the window, so these are the values the first dialog left
    // behind.
    EXPECT_EQ(second.opened.left, 210);
    EXPECT_EQ(second.opened.top, 150);
    EXPECT_EQ(second.opened.right, 590);
  }
  EXPECT_EQ(StoredPosition(), "40,60,420,144\n");
  // A close of the window manager keeps it as well.
  {
    ScriptedMini third(&parent, [](HWND window) {
      ::MoveWindow(window, 70, 80, 380, 84, TRUE);
      ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(third.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(StoredPosition(), "70,80,450,164\n");
  // Escape and Enter end it as Close and Maximize do.
  struct Ending {
    WPARAM command;
    INT_PTR result;
    int left;
  } endings[] = {{IDCANCEL, IDCANCEL, 90}, {IDOK, IDOK, 110}};
  // Each pass moves the window to a left edge of its own, so a value left from the pass before
  // can't satisfy the check.
  for (const Ending& e : endings) {
    ScriptedMini mini(&parent, [&](HWND window) {
      ::MoveWindow(window, e.left, 80, 380, 84, TRUE);
      ::PostMessageW(window, WM_COMMAND, e.command, 0);
    });
    EXPECT_EQ(mini.DoModal(), e.result);
    // For the first ending this is "90,80,470,164", for the second "110,80,490,164".
    EXPECT_EQ(StoredPosition(), std::to_string(e.left) + ",80," + std::to_string(e.left + 380) + ",164\n");
  }
}

}  // namespace
