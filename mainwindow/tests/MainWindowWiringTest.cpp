// The main window's connections to the rest of the program, each through a
// real (headless) main window on the default skin.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/DBAccessMap.h"
#include "app/AppSeams.h"
#include "app/FirstStart.h"
#include "appgui/InformationDlg.h"
#include "foundation/BkgActivityController.h"
#include "media/FileInfo.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/ProgressDlg.h"
#include "appgui/ProgressManager.h"
#include "media/ProgressDialogHost.h"
#include "appgui/RemoteControl.h"
#include "app/Raradado.h"
#include "app/RemoteControlManager.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "disc/BurnManager.h"
#include "appgui/JorvoDialog.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/MainWindowCommands.h"
#include "mainwindow/MainWindowInstall.h"
#include "mainwindow/MainSplitterFrame.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "foundation/OVThread.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoTargets.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("wiring"); }

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The process's application object (not started): the one another suite of
// this program made already, or a new one with a private per-user ini.
class MainWindowWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
  }
  void TearDown() override { Pump(); }
  std::unique_ptr<CJorvoGUI_Sonvera> Open() {
    auto window = std::make_unique<CJorvoGUI_Sonvera>();
    EXPECT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    return window;
  }
  COVGUIUtils utils;
};

// ---- the main controller --------------------------------------------------------

TEST_F(MainWindowWiringTest, TheControllerReachesTheWindowUntilItIsDestroyed) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  IJorvoMainWindow* seam = window->GetControllerSeam();
  ASSERT_NE(seam, nullptr);
  EXPECT_EQ(CJorvoMain::GetInstance()->GetMainWindow(), seam);
  EXPECT_TRUE(seam->HasWindow());
  EXPECT_TRUE(seam->IsTabViewWindow());

  // The controller's messages reach the window: a command id it handles
  // (32818 toggles the second pane) sent and posted through the seam.
  COvSplitter& second = window->GetSecondSplitter();
  const int before = second.GetHiddenPane();
  seam->SendMessage(WM_COMMAND, CGUIBase_TabView::kCmdSecondPane, 0);
  EXPECT_NE(second.GetHiddenPane(), before);
  seam->PostMessage(WM_COMMAND, CGUIBase_TabView::kCmdSecondPane, 0);
  EXPECT_TRUE(PumpUntil([&] { return second.GetHiddenPane() == before; }));

  window->DestroyWindow();
  Pump();
  EXPECT_EQ(CJorvoMain::GetInstance()->GetMainWindow(), nullptr);
}

TEST_F(MainWindowWiringTest, AWindowOfTheProgramsFactoryConnectsAndTheEndDeletesTheController) {
  InstallMainWindow();
  ASSERT_TRUE(App().CreateMainWindow(2));
  auto* dialog = dynamic_cast<CJorvoGUI_Sonvera*>(App().GetMainDialog());
  ASSERT_NE(dialog, nullptr);
  // The modal run is left out here: the window is made and set up as the
  // main loop makes it.
  ASSERT_TRUE(dialog->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  CJorvoMain* controller = CJorvoMain::GetInstance();
  EXPECT_EQ(controller->GetMainWindow(), dialog->GetControllerSeam());
  // The controller plays under the application's locks once the
  // application made them, else under its own.
  if (App().GetCriticalSection(0) != nullptr) {
    EXPECT_EQ(controller->GetEngineLock(), App().GetCriticalSection(0));
    EXPECT_EQ(controller->GetPlayerLock(), App().GetCriticalSection(1));
  }
  dialog->DestroyWindow();
  Pump();
  EXPECT_EQ(controller->GetMainWindow(), nullptr);
  App().DestroyMainWindow();
  RemoveMainWindow();
  EXPECT_FALSE(CJorvoMain::IsCreated());
  // A later user gets a new controller.
  EXPECT_NE(CJorvoMain::GetInstance(), nullptr);
}

// ---- the keyboard ----------------------------------------------------------------

// The program's main window that also records the commands it gets.
class CommandRecordingWindow : public CJorvoGUI_Sonvera {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    // A command recorded only (its dialog would hold the test's pump).
    if (LOWORD(wParam) == swallow) return TRUE;
    return CJorvoGUI_Sonvera::OnCommand(wParam, lParam);
  }
  UINT swallow = 0;
  bool Got(UINT id) const { return std::find(commands.begin(), commands.end(), id) != commands.end(); }
  std::vector<UINT> commands;
};

// The remote control's manager lives with the main window's keyboard
// handler: made with it, and gone with the window (a later window makes a
// new one).
TEST_F(MainWindowWiringTest, TheRemoteControlManagerLivesWithTheMainWindow) {
  ASSERT_FALSE(CRemoteControlManager::Exists());
  for (int round = 0; round < 2; ++round) {
    auto window = Open();
    EXPECT_TRUE(CRemoteControlManager::Exists()) << round;
    EXPECT_FALSE(CRemoteControlManager::GetInstance()->IsAvailable());  // no X10 bridge here
    window->DestroyWindow();
    window.reset();
    Pump();
    EXPECT_FALSE(CRemoteControlManager::Exists()) << round;
  }
}

TEST_F(MainWindowWiringTest, AKeyOfTheShortcutFileRunsItsCommandInTheShownWindow) {
  CKeyboardHandlerBase::SetShortcutFolder(L"");
  CommandRecordingWindow window;
  window.swallow = kCmdOptions;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  CMainWindowKeyboardHandler* handler = window.GetMainKeyboardHandler();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetTargetWindow(), &window);
  EXPECT_EQ(handler->GetCommandWindow(), &window);
  EXPECT_NE(GetKeyboardHandlerHost(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return window.IsShown(); }));

  // "Options=0x2c" of the laid-out shortcut file: the key of scan code 0x2c
  // (Z), pressed in the window, posts the options command 35184 to it.
  HWND hwnd = window.GetSafeHwnd();
  const LPARAM down = 1 | (0x2c << 16);
  ::PostMessageW(hwnd, WM_KEYDOWN, 'Z', down);
  ::PostMessageW(hwnd, WM_KEYUP, 'Z', down | (1u << 30) | (1u << 31));
  EXPECT_TRUE(PumpUntil([&] { return window.Got(35184); }));
  // A key the file binds nothing to runs no command.
  const size_t before = window.commands.size();
  ::PostMessageW(hwnd, WM_KEYDOWN, 'K', 1 | (0x25 << 16));
  ::PostMessageW(hwnd, WM_KEYUP, 'K', 1 | (0x25 << 16) | (1u << 30) | (1u << 31));
  Pump();
  EXPECT_EQ(window.commands.size(), before) << window.commands.back();

  // The media keys reach the remote-control consumers through the window's
  // remote-control manager, once: play/pause (14) is button 42, pressed and
  // released.
  EXPECT_TRUE(CRemoteControlManager::Exists());
  class Consumer : public CRemoteControlConsumer {
   public:
    void OnRemoteControlButton(int button, int state) override { buttons.push_back(button * 10 + (state == 0)); }
    std::vector<int> buttons;
  } consumer;
  CRemoteControlConsumerList::GetInstance()->AddConsumer(&consumer);
  ::SendMessageW(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(14u << 16));
  CRemoteControlConsumerList::GetInstance()->RemoveConsumer(&consumer);
  EXPECT_EQ(consumer.buttons, (std::vector<int>{421, 420}));

  window.DestroyWindow();
  Pump();
  EXPECT_EQ(GetKeyboardHandlerHost(), nullptr);
}

// ---- progress and the first start -------------------------------------------------

TEST_F(MainWindowWiringTest, TheWindowIsTheProgressDisplayAndRunsThreadedProgressCalls) {
  auto window = Open();
  HWND hwnd = window->GetSafeHwnd();
  IProgressConsoleState* console = GetProgressConsole();
  ASSERT_NE(console, nullptr);
  // The desktop has no taskbar button: the window's taskbar answers false.
  ASSERT_NE(GetProgressTaskbar(), nullptr);
  EXPECT_FALSE(GetProgressTaskbar()->SetProgressState(IProgressTaskbar::eNormal));
  EXPECT_FALSE(GetProgressTaskbar()->SetProgressValue(1, 2));
  EXPECT_EQ(GetProgressDialogHost(), GetProgressDialogHostImpl());

  // A worker asks the window for a new locked progress dialog (1405, 0, 1).
  LRESULT made = ::SendMessageW(hwnd, WM_THREADED_PROGRESS_COMMAND, 0, 1);
  ASSERT_NE(made, 0);
  reinterpret_cast<CThreadedProgressDlg*>(made)->Release();
  // Anything else without a command is no request.
  EXPECT_EQ(::SendMessageW(hwnd, WM_THREADED_PROGRESS_COMMAND, 0, 2), 0);

  window->DestroyWindow();
  Pump();
  EXPECT_EQ(GetProgressConsole(), nullptr);
  EXPECT_EQ(GetProgressDialogHost(), nullptr);
}

CWnd* g_wizardParent = nullptr;
CWnd* g_promotionParent = nullptr;
bool g_promotionBeforeWizard = false;
void PromotionShown(CWnd* parent) {
  g_promotionParent = parent;
  g_promotionBeforeWizard = g_wizardParent == nullptr && !::IsWindowEnabled(parent->GetSafeHwnd());
}
bool WizardChoosesITunes(CWnd* parent, OvOSAL::OvString& source) {
  g_wizardParent = parent;
  source = kFirstStartITunesSource;
  return true;
}

TEST_F(MainWindowWiringTest, TheFirstStartMessageRunsTheWizardAndItsAnswer) {
  CMainWindowLink::SetWizardRunner(&WizardChoosesITunes);
  CMainWindowLink::SetPromotionRunner(&PromotionShown);
  CommandRecordingWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  ::PostMessageW(window.GetSafeHwnd(), WM_FIRST_START, 0, 0);
  // The wizard runs over the main window, and its iTunes choice becomes the
  // window's import command 32684.
  EXPECT_TRUE(PumpUntil([&] { return window.Got(32684); }));
  EXPECT_EQ(g_wizardParent, &window);
  EXPECT_TRUE(::IsWindowEnabled(window.GetSafeHwnd()));
  // The welcome screen came first, over the disabled main window.
  EXPECT_EQ(g_promotionParent, &window);
  EXPECT_TRUE(g_promotionBeforeWizard);
  CMainWindowLink::SetPromotionRunner(nullptr);
  CMainWindowLink::SetWizardRunner(nullptr);
  window.DestroyWindow();
}

// ---- the window's dialog commands ----------------------------------------------

// Closes the first modal window that opens over `g_commandOwner` from a
// thread timer of the GUI thread (the modal loop dispatches it) and keeps
// its title.
HWND g_commandOwner = nullptr;
HWND g_closedWindow = nullptr;
std::wstring g_closedTitle;

BOOL CALLBACK FindOpenedWindow(HWND hwnd, LPARAM result) {
  if (hwnd == g_commandOwner || !::IsWindowVisible(hwnd)) return TRUE;
  if (::GetWindow(hwnd, GW_OWNER) != g_commandOwner && ::GetParent(hwnd) != g_commandOwner &&
      ::GetWindow(hwnd, GW_OWNER) != nullptr)
    return TRUE;
  *reinterpret_cast<HWND*>(result) = hwnd;
  return FALSE;
}

void CALLBACK CloseOpenedWindow(HWND, UINT, UINT_PTR id, DWORD) {
  HWND opened = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindOpenedWindow, reinterpret_cast<LPARAM>(&opened));
  if (opened == nullptr) return;
  ::KillTimer(nullptr, id);
  g_closedWindow = opened;
  wchar_t title[256] = {};
  ::GetWindowTextW(opened, title, 256);
  g_closedTitle = title;
  ::PostMessageW(opened, WM_COMMAND, IDCANCEL, 0);
  ::PostMessageW(opened, WM_CLOSE, 0, 0);
}

TEST_F(MainWindowWiringTest, EachDialogCommandOfTheWindowOpensItsDialog) {
  auto window = Open();
  g_commandOwner = window->GetSafeHwnd();
  // The about box is titled "Über <product>" once the product text is
  // known (another suite of this program may have set it up), else not.
  const struct {
    UINT id;
    const wchar_t* title;
  } cases[] = {{kCmdAbout, nullptr},
               {kCmdTipOfTheDay, L"Tipp des Tages"},
               {kCmdSystemMonitor, L"Systemmonitor"},
               {kCmdOptions, L"Optionen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    g_closedWindow = nullptr;
    g_closedTitle.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CloseOpenedWindow);
    // The command returns once its dialog was closed.
    ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, c.id, 0);
    ::KillTimer(nullptr, timer);
    EXPECT_NE(g_closedWindow, nullptr);
    EXPECT_FALSE(::IsWindow(g_closedWindow));
    if (c.title != nullptr)
      EXPECT_EQ(g_closedTitle, c.title);
    else
      EXPECT_TRUE(g_closedTitle.empty() || g_closedTitle.rfind(L"\u00DCber ", 0) == 0);
  }
  // A command that is none of them opens nothing.
  g_closedWindow = nullptr;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CloseOpenedWindow);
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, 6825, 0);
  Pump();
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(g_closedWindow, nullptr);
  window->DestroyWindow();
}

}  // namespace

// Dialogs without a handler of their own use the main window's, which the
// application's dialog host finds through the program's main window.
TEST_F(MainWindowWiringTest, DialogsFindTheMainWindowsKeyboardHandler) {
  App().InstallDialogHost();
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  CWnd* before = App().m_pMainWnd;
  App().m_pMainWnd = window.get();
  ASSERT_NE(GetJorvoDialogHost(), nullptr);
  CKeyboardHandlerBase* handler = GetJorvoDialogHost()->GetMainKeyboardHandler();
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(handler, window->GetKeyboardHandler());
  App().m_pMainWnd = nullptr;
  EXPECT_EQ(GetJorvoDialogHost()->GetMainKeyboardHandler(), nullptr);
  App().m_pMainWnd = before;
  App().RemoveDialogHost();
}

// ---- message routing ---------------------------------------------------------------

namespace {

// A window of a cooperating program: it counts the registered messages it
// gets and may answer the sync probe 510 with 510 (a window that does not
// stay).
class CooperatingWindow : public CWnd {
 public:
  explicit CooperatingWindow(bool leaves) : m_leaves(leaves) {
    CreateEx(0, L"Static", L"cooperating", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  }
  ~CooperatingWindow() override { DestroyWindow(); }
  int opens = 0, probes = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRaradaDoDlg::GetOpenMessage() && message != 0) {
      ++opens;
      return 1;
    }
    if (message == CRaradaDoDlg::GetSyncMessage() && message != 0 && wParam == 510) {
      ++probes;
      return m_leaves ? 510 : 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  bool m_leaves;
};

// The concrete window with its deck titles, console text and commands
// recorded.
class RecordingMainWindow : public CJorvoGUI_Sonvera {
 public:
  std::vector<std::pair<int, std::wstring>> titles;
  std::vector<UINT> commands;
  std::vector<int> mails;
  void SetDeckTitle(int deck, const wchar_t* text) override { titles.emplace_back(deck, text ? text : L""); }
  std::vector<std::pair<int, std::wstring>> values;
  void SetDeckValueText(int deck, const wchar_t* text) override { values.emplace_back(deck, text ? text : L""); }
  void MailSelection(int flag) override { mails.push_back(flag); }
  std::vector<CFileChangeNotice> changes;
  void OnFileChanged(WPARAM wParam, CFileChangeNotice* notice) override {
    if (notice != nullptr) changes.push_back(*notice);
    CJorvoGUI_Sonvera::OnFileChanged(wParam, notice);
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
    (void)lParam;
  }
};

}  // namespace

TEST_F(MainWindowWiringTest, CooperatingWindowsAreKeptInOrderOnceEach) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  const HWND self = window->GetSafeHwnd();
  const UINT open = CRaradaDoDlg::GetOpenMessage(), close = CRaradaDoDlg::GetCloseMessage();
  ASSERT_NE(open, 0u);
  CooperatingWindow first(false), second(false), third(false), leaving(true);
  for (CooperatingWindow* w : {&first, &second, &third})
    EXPECT_EQ(::SendMessageW(self, open, 7, reinterpret_cast<LPARAM>(w->GetSafeHwnd())), 1);
  ASSERT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 3);
  EXPECT_EQ(first.opens, 1);
  EXPECT_EQ(first.probes, 1);
  // A second announcement changes nothing and sends nothing.
  ::SendMessageW(self, open, 7, reinterpret_cast<LPARAM>(first.GetSafeHwnd()));
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 3);
  EXPECT_EQ(first.opens, 1);
  // One that answers the probe with 510 is not kept; nor the own window.
  ::SendMessageW(self, open, 0, reinterpret_cast<LPARAM>(leaving.GetSafeHwnd()));
  EXPECT_EQ(leaving.probes, 1);
  ::SendMessageW(self, open, 0, reinterpret_cast<LPARAM>(self));
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 3);
  // Closing the first leaves the other two in order.
  EXPECT_EQ(::SendMessageW(self, close, 0, reinterpret_cast<LPARAM>(first.GetSafeHwnd())), 1);
  ASSERT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 2);
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindow(0), second.GetSafeHwnd());
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindow(1), third.GetSafeHwnd());
  ::SendMessageW(self, close, 0, reinterpret_cast<LPARAM>(first.GetSafeHwnd()));
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 2);
  window->DestroyWindow();
  // A new main window starts with an empty table.
  auto next = Open();
  EXPECT_EQ(CRaradaDoDlg::GetCooperatingWindowCount(), 0);
  next->DestroyWindow();
}

// The CD-writing program's end (the sync message with 505) lets the
// background activities go that the data disc held, and empties the burn
// data folder; the other codes leave the hold.
TEST_F(MainWindowWiringTest, TheEndOfTheCdWritingProgramReleasesTheBurnHold) {
  auto window = Open();
  const UINT sync = CRaradaDoDlg::GetSyncMessage();
  ASSERT_NE(sync, 0u);
  const std::string folder = sonvera::testing::TestRoot() + "/wiring-burndata";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/ListName.tcx") << "x";
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  const LONG before = controller->GetSuspendCount();
  CBurnManager::HoldBackgroundActivities(sonvera::win32::HostToMappedPath(folder));
  EXPECT_EQ(controller->GetSuspendCount(), before + 1);
  EXPECT_EQ(::SendMessageW(window->GetSafeHwnd(), sync, 510, 0), 1);
  EXPECT_TRUE(CBurnManager::HasBackgroundHold());
  ::PostMessageW(window->GetSafeHwnd(), sync, 505, 0);
  Pump();
  EXPECT_FALSE(CBurnManager::HasBackgroundHold());
  EXPECT_EQ(controller->GetSuspendCount(), before);
  EXPECT_FALSE(std::filesystem::exists(folder + "/ListName.tcx"));
  window->DestroyWindow();
}

TEST_F(MainWindowWiringTest, StatusTextsReachTheirDeckLine) {
  RecordingMainWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  const HWND self = window.GetSafeHwnd();
  window.titles.clear();
  // Kind 0: a heap text, freed by the window; line 2.
  auto* text = new wchar_t[6];
  wcscpy(text, L"Hallo");
  ::SendMessageW(self, 1401, 0 | (2 << 5), reinterpret_cast<LPARAM>(text));
  // Kind 0 kept by the sender (bit 4), line 1.
  static const wchar_t kKept[] = L"bleibt";
  ::SendMessageW(self, 1401, 0x10 | (1 << 5), reinterpret_cast<LPARAM>(kKept));
  // Kinds above 4 show an empty text; an atom (kind 2) that cannot be read
  // shows nothing at all.
  ::SendMessageW(self, 1401, 7, 0);
  ::SendMessageW(self, 1401, 2, 0xC001);
  ASSERT_EQ(window.titles.size(), 3u);
  EXPECT_EQ(window.titles[0], (std::pair<int, std::wstring>{2, L"Hallo"}));
  EXPECT_EQ(window.titles[1], (std::pair<int, std::wstring>{1, L"bleibt"}));
  EXPECT_EQ(window.titles[2], (std::pair<int, std::wstring>{0, L""}));
  EXPECT_STREQ(kKept, L"bleibt");
  window.DestroyWindow();
}

TEST_F(MainWindowWiringTest, ContentViewCommandsTooltipKeysAndEndOfSession) {
  RecordingMainWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  struct Case {
    UINT id;
    int answer;
    bool runs;
  };
  const Case cases[] = {{32664, 1, false}, {35204, 1, false}, {35194, 1, true}, {35203, 1, true},
                        {35210, 1, true},  {57637, 1, true},  {35211, 0, false}, {32000, 0, false}};
  for (const Case& c : cases) {
    window.commands.clear();
    EXPECT_EQ(window.OnContentViewMenuCommand(c.id), c.answer) << c.id;
    EXPECT_EQ(!window.commands.empty() && window.commands[0] == c.id, c.runs) << c.id;
  }
  EXPECT_EQ(window.OnContentViewMenuCommand(32686), 1);
  EXPECT_EQ(window.OnContentViewMenuCommand(32905), 1);
  EXPECT_EQ(window.mails, (std::vector<int>{1, 0}));
  // A tooltip link of kind 11 posts its command; two numbers for a key do
  // nothing.
  window.commands.clear();
  ::SendMessageW(window.GetSafeHwnd(), 36901, 11, 34239);
  ::SendMessageW(window.GetSafeHwnd(), 36901, 6, reinterpret_cast<LPARAM>(L"90,1"));
  Pump();
  EXPECT_EQ(window.commands, std::vector<UINT>{34239});
  // A plain log-off goes on to the dialog base; the restart manager's
  // question is answered at once.
  EXPECT_EQ(::SendMessageW(window.GetSafeHwnd(), WM_QUERYENDSESSION, 0, 1), TRUE);
  EXPECT_EQ(::SendMessageW(window.GetSafeHwnd(), WM_MOUSEWHEEL, 0, 0), TRUE);
  window.DestroyWindow();
}

TEST_F(MainWindowWiringTest, SlidersBecomeControlChangesOfTheirDevice) {
  jorvo_test::FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlayback(&playback);
  auto window = Open();
  playback.decks[0].translateTo = 0x77;
  playback.decks[0].midiIn.clear();
  playback.startFlags.clear();
  // The volume slider at 100: device 10 (deck 0) with 0xB8, controller 12.
  ::SendMessageW(window->GetSafeHwnd(), 36868, 2312, 100);
  EXPECT_EQ(playback.decks[0].midiIn, std::vector<DWORD>{0x00640CB8});
  EXPECT_EQ(playback.decks[0].handled, std::vector<DWORD>{0x77});
  EXPECT_EQ(playback.startFlags, (std::vector<bool>{true, false}));
  // An id that is no slider routes nothing.
  ::SendMessageW(window->GetSafeHwnd(), 36868, 2313, 100);
  EXPECT_EQ(playback.decks[0].midiIn.size(), 1u);
  // The tempo of deck B: device 11 (deck 1), 0xB8, controller 3.
  ::SendMessageW(window->GetSafeHwnd(), 36868, 6239, 5);
  EXPECT_EQ(playback.decks[1].midiIn, std::vector<DWORD>{0x000503B8});
  // The one-second timer tells the engine whether the program is in front;
  // a suspended engine (burning, converting) is left alone.
  PumpUntil([&] { return !playback.guiModes.empty(); });
  ASSERT_FALSE(playback.guiModes.empty());
  EXPECT_TRUE(playback.guiModes.back() == 1 || playback.guiModes.back() == 3);
  window->DestroyWindow();
  main->ConnectPlayback(nullptr);
}

TEST_F(MainWindowWiringTest, ButtonMouseEventsReachEveryChildUnderThePoint) {
  auto window = Open();
  const HWND self = window->GetSafeHwnd();
  // Only visible children take part: the window shows at timer 7's tenth tick.
  ASSERT_TRUE(PumpUntil([&] { return window->IsShown(); }));
  struct Child : CWnd {
    std::vector<std::pair<UINT, LPARAM>> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message >= 36881 && message <= 36887) got.emplace_back(message, lParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  Child a, b, far;
  ASSERT_TRUE(a.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, self, nullptr));
  ASSERT_TRUE(b.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, self, nullptr));
  ASSERT_TRUE(far.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 300, 300, 20, 20, self, nullptr));
  // (40, 45) in the window's client area: x in the high word, y in the low.
  ::SendMessageW(self, 36875, 0, MAKELPARAM(45, 40));
  Pump();
  ASSERT_EQ(a.got.size(), 1u);
  ASSERT_EQ(b.got.size(), 1u);
  EXPECT_EQ(a.got[0].first, 36882u);
  EXPECT_EQ(a.got[0].second, MAKELPARAM(35, 30));
  EXPECT_EQ(b.got[0].second, MAKELPARAM(15, 10));
  EXPECT_TRUE(far.got.empty());
  a.DestroyWindow();
  b.DestroyWindow();
  far.DestroyWindow();
  window->DestroyWindow();
}

TEST_F(MainWindowWiringTest, TheVideoMonitorsPlaceIsKeptWithTheWindowsState) {
  auto window = Open();
  CWindowPosAndState* monitor = window->GetChildWindowState(664);
  ASSERT_NE(monitor, nullptr);
  monitor->rect = RECT{11, 22, 333, 444};
  monitor->visible = 0;
  monitor->state = 2;
  window->DestroyWindow();
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ASSERT_TRUE(ini.IsLoaded());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ini.GetString(L"ChildWindowPos_", L"VidMon", L""))),
            L"11,22,333,444");
  EXPECT_EQ(ini.GetInt(L"ChildWindowPos_", L"VidMonVisible", -1), 0);
  EXPECT_EQ(ini.GetInt(L"ChildWindowPos_", L"VidMonState", -1), 2);
  auto next = Open();
  EXPECT_EQ(next->GetChildWindowState(664)->rect.right, 333);
  EXPECT_EQ(next->GetChildWindowState(664)->visible, 0);
  next->DestroyWindow();
}

TEST_F(MainWindowWiringTest, FileChangesReachTheWindowFromAnyThread) {
  // The library is not open here (unless a case before opened it).
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> engine;
  const bool libraryWasOpen = ovdba::CDBAccessMap::GetInstance(engine, false) && engine;
  engine.Clear();
  // No window: nothing is made, nothing is lost.
  CRaradaDoDlg::PostFileChange(L"C:\\a.mp3", L"C:\\b.mp3", 0);
  RecordingMainWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  std::thread worker([] {
    CRaradaDoDlg::PostFileChange(L"C:\\Musik\\alt.mp3", L"C:\\Musik\\neu.mp3", 0);
    CRaradaDoDlg::PostFileChange(L"C:\\Musik\\Ordner", L"D:\\Ziel\\", 4 | 2);
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return window.changes.size() >= 2; }));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(window.changes[0].newPath)), L"C:\\Musik\\neu.mp3");
  // Folders end with a separator, one only.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(window.changes[1].oldPath)), L"C:\\Musik\\Ordner\\");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(window.changes[1].newPath)), L"D:\\Ziel\\");
  EXPECT_EQ(window.changes[1].flags, 6);
  // The list items' notice and the controller's reach the window too.
  window.changes.clear();
  ASSERT_TRUE(static_cast<bool>(CMVJorvoItem::FileChangeNotice()));
  CMVJorvoItem::FileChangeNotice()(L"C:\\Musik\\versteckt.mp3");
  CJorvoMain::GetInstance()->GetMainWindow()->PostFileChange(L"C:\\x.mp3", L"", 0);
  ASSERT_TRUE(PumpUntil([&] { return window.changes.size() >= 2; }));
  EXPECT_EQ(window.changes[0].oldPath, window.changes[0].newPath);
  EXPECT_EQ(window.changes[1].newPath.GetLength(), 0);
  window.DestroyWindow();
  EXPECT_FALSE(static_cast<bool>(CMVJorvoItem::FileChangeNotice()));
  // The notices did not open the library on their way.
  if (!libraryWasOpen) {
    EXPECT_FALSE(ovdba::CDBAccessMap::GetInstance(engine, false) && engine);
  }
}

TEST_F(MainWindowWiringTest, MessageBoxesOfOtherThreadsAreAnsweredByTheWindow) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  CWnd* before = App().m_pMainWnd;
  App().m_pMainWnd = window.get();
  CBaseInformationDlg<>::CreateStoredAnswers();
  // A stored answer is given without showing the box, on the GUI thread.
  constexpr UINT kQuestion = 62309;
  CBaseInformationDlg<>::StoreAnswer(kQuestion, IDNO);
  static std::atomic<int> answer;
  answer = -100;
  // A framework worker thread: it hands the box to the main window.
  AfxBeginThread(
      [](LPVOID) -> UINT {
        answer = CBaseInformationDlg<>::ShowFromAnyThread(L"Frage", kQuestion, MB_YESNO, -1, nullptr, nullptr);
        return 0;
      },
      nullptr);
  EXPECT_TRUE(PumpUntil([&] { return answer.load() != -100; }));
  EXPECT_EQ(answer.load(), IDNO);
  CBaseInformationDlg<>::ResetStoredAnswers();
  App().m_pMainWnd = before;
  window->DestroyWindow();
}

TEST_F(MainWindowWiringTest, TransportStopsAndPausesTheDecksOfThePlayer) {
  jorvo_test::FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlayback(&playback);
  RecordingMainWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  playback.samplePosition = 4410;
  playback.stops.clear();
  playback.activeDeck = 1;
  window.StopPlayback();
  ASSERT_EQ(playback.stops.size(), 1u);
  EXPECT_EQ(playback.stops[0].first, 1);
  EXPECT_EQ(playback.stops[0].second, 4410);
  // The controller's stop of a deck goes through the window too.
  main->GetMainWindow()->StopDeck(0);
  ASSERT_EQ(playback.stops.size(), 2u);
  EXPECT_EQ(playback.stops[1].first, 0);
  window.PauseCurrentDeck();
  window.PauseDeck(0);
  EXPECT_EQ(playback.pauses, (std::vector<int>{1, 0}));
  // Nothing plays: the background work may run fully; a deck that plays
  // stops it.
  window.UpdateBackgroundActivity();
  EXPECT_EQ(CBkgActivityController::GetInstance()->GetRequestedLevel(), 2);
  main->SetPlayerActive(0, true);
  EXPECT_EQ(CBkgActivityController::GetInstance()->GetRequestedLevel(), 0);
  main->SetPlayerActive(0, false);
  EXPECT_EQ(CBkgActivityController::GetInstance()->GetRequestedLevel(), 2);
  window.DestroyWindow();
  main->ConnectPlayback(nullptr);
}

TEST_F(MainWindowWiringTest, ADecksDisplayShowsTitleAndValueText) {
  RecordingMainWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  window.titles.clear();
  CFileInfo file;
  file.SetPathText(L"C:\\Musik\\lied.mp3");
  file.SetBitrate(128500.0f);
  file.SetBitrateType(1);
  file.SetTitle(L"Ein Lied");
  window.ShowTrackInfo(&file, nullptr, 1);
  file.SetBitrateType(0);
  window.ShowTrackInfo(&file, nullptr, 0);
  CFileInfo plain;
  plain.SetPathText(L"C:\\Musik\\ohne.mp3");
  window.ShowTrackInfo(&plain, nullptr, 0);
  CFileInfo nowhere;
  window.ShowTrackInfo(&nowhere, nullptr, 0);
  ASSERT_EQ(window.values.size(), 3u);
  EXPECT_EQ(window.values[0], (std::pair<int, std::wstring>{1, L"128.5"}));
  EXPECT_EQ(window.values[1].second, L"128");
  EXPECT_EQ(window.values[2].second, L"----");
  EXPECT_EQ(window.titles[0].second, L"Ein Lied");
  EXPECT_EQ(window.titles[2].second, std::wstring(static_cast<const wchar_t*>(plain.GetName())));
  // Without any list the next view is the explorer's id and nothing changes.
  const int active = CJorvoMain::GetInstance()->GetActivePlaylistId();
  EXPECT_EQ(window.SelectNextView(), 2950);
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), active);
  window.DestroyWindow();
}

TEST_F(MainWindowWiringTest, TheWindowIsNoDropTargetOfItsOwn) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  EXPECT_FALSE(window->IsRegistered());
  // A drop that reaches the base is refused.
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_EQ(window->OnDropTargetDragOver(nullptr, 0, POINT{5, 5}, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  window->DestroyWindow();
  EXPECT_FALSE(window->IsRegistered());
}

TEST_F(MainWindowWiringTest, MenuCommandsReachTheControllerAndTheWindowsState) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  CJorvoMain* main = CJorvoMain::GetInstance();
  const HWND self = window->GetSafeHwnd();
  // The crossfade time menu, entry by entry.
  const std::pair<UINT, int> times[] = {{33993, 0},     {33994, 1000},  {35179, 2000},  {33995, 5000},
                                        {33996, 10000}, {33997, 15000}, {35180, 20000}, {35181, 30000}};
  for (const auto& [id, ms] : times) {
    ::SendMessageW(self, WM_COMMAND, id, 0);
    EXPECT_EQ(main->GetCrossfadeTime(), ms) << id;
  }
  // "Immer im Vordergrund" and "Link Windows" flip and flip back.
  const int topMost = window->GetTopMost();
  ::SendMessageW(self, WM_COMMAND, 34228, 0);
  EXPECT_NE(window->GetTopMost(), topMost);
  ::SendMessageW(self, WM_COMMAND, 34228, 0);
  EXPECT_EQ(window->GetTopMost(), topMost);
  const bool linked = window->IsWindowLinked();
  ::SendMessageW(self, WM_COMMAND, 34226, 0);
  EXPECT_NE(window->IsWindowLinked(), linked);
  ::SendMessageW(self, WM_COMMAND, 34226, 0);
  // The loudness switch flips the setting and counts.
  const bool loudness = main->IsAutoLoudness();
  const int counted = GetGuiUsageCount(L"Normalize");
  ::SendMessageW(self, WM_COMMAND, 2315, 0);
  EXPECT_NE(main->IsAutoLoudness(), loudness);
  EXPECT_EQ(GetGuiUsageCount(L"Normalize"), counted + 1);
  ::SendMessageW(self, WM_COMMAND, 2315, 0);
  EXPECT_EQ(main->IsAutoLoudness(), loudness);
  window->DestroyWindow();
}

TEST_F(MainWindowWiringTest, TheMainSplitterHandsItsUnhandledInputToTheWindowAroundIt) {
  struct Parent : CWnd {
    std::vector<UINT> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_KEYDOWN || message == WM_COMMAND || message == 1246 || message == WM_TIMER) {
        got.push_back(message);
        return message == 1246 ? 662 : 0;
      }
      if (message == WM_CHAR) return 0x10;  // the parent's own dialog code for the record's message
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Static", L"frame", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  CMainSplitterFrame splitter(L"MAINSPLITTERFRAME");
  ASSERT_TRUE(splitter.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent.GetSafeHwnd(),
                                nullptr));
  // Before its settings are loaded the splitter forwards nothing.
  ::SendMessageW(splitter.GetSafeHwnd(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(parent.got.empty());
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ASSERT_TRUE(splitter.LoadState(&ini, L"MainSplitter", -1));
  ::SendMessageW(splitter.GetSafeHwnd(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(::SendMessageW(splitter.GetSafeHwnd(), 1246, 0, 0), 662);
  MSG record{};
  record.message = WM_CHAR;
  EXPECT_EQ(::SendMessageW(splitter.GetSafeHwnd(), WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&record)),
            0x10 | DLGC_WANTALLKEYS);
  // A timer is the splitter's own.
  ::SendMessageW(splitter.GetSafeHwnd(), WM_TIMER, 77, 0);
  EXPECT_EQ(parent.got, (std::vector<UINT>{WM_KEYDOWN, 1246}));
  splitter.DestroyWindow();
  parent.DestroyWindow();
}

// ---- the video engine -------------------------------------------------------------

// The engine's change word after a frame (1345) reaches the application's
// refresh listeners through the window; without an engine it is taken and
// ignored.
TEST_F(MainWindowWiringTest, TheVideoEnginesChangeWordReachesTheRefreshListeners) {
  struct CListener : CVideoRefreshListener {
    void OnVideoRefresh(int flags) override { words.push_back(flags); }
    std::vector<int> words;
  } listener;
  auto window = Open();
  HWND hwnd = window->GetSafeHwnd();
  ASSERT_EQ(GetVideoEngine(), nullptr);
  EXPECT_EQ(::SendMessageW(hwnd, kMsgVideoRefresh, 3, 0), 1);
  EXPECT_TRUE(listener.words.empty());

  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  COVJorvoThread* engine = COVJorvoThread::Create(&VideoEngineThreadProc, ready, L"VideoEngine", -1);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  CloseHandle(ready);
  EXPECT_EQ(::SendMessageW(hwnd, kMsgVideoRefresh, 3, 0), 1);
  EXPECT_EQ(::SendMessageW(hwnd, kMsgVideoRefresh, 2, 0), 1);
  EXPECT_EQ(listener.words, (std::vector<int>{3, 2}));

  PostThreadMessageW(GetVideoEngineThreadId(), WM_QUIT, 0, 0);
  SetVideoEngineStop();
  EXPECT_EQ(WaitForSingleObject(*engine, 10000), WAIT_OBJECT_0);
  delete engine;
  window->DestroyWindow();
  Pump();
}
