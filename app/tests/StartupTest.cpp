// The application object's start-up, main loop and shut-down, driven in
// this process with test windows and engines through the application's seams.
// The library stage starts the engine's own private server, as the program
// does; after the shut-down no server may be left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppSeams.h"
#include "app/FirstStart.h"
#include "app/Raradado.h"
#include "app/UpdateClient.h"
#include "app/tests/AppTestSupport.h"
#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "config/CRMBase.h"
#include "config/CRMCounterMaps.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/ConversionManager.h"
#include "database/DBDesign.h"
#include "foundation/CrashGuard.h"
#include "foundation/MsgTrap.h"
#include "foundation/PortionedTodo.h"
#include "foundation/WinThreadCore.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/resources/ResourceBuilders.h"

namespace {

namespace res = sonvera::win32::res;
using sonvera::testing::RunTool;

using apptest::CommonIniHost;
using apptest::Host;
using apptest::IniValue;
using apptest::UserIniHost;

// A process whose environment points Firebird at a folder below this test's
// root: the engine's private server (its command line names no folder).
bool ServerProcessLeft() {
  const std::string wanted = "FIREBIRD=" + sonvera::testing::TestRoot();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(in, variable, '\0')) {
      if (variable.rfind(wanted, 0) == 0) return true;
    }
  }
  return false;
}

// A main window that closes itself at once, asking for the next GUI mode
// it was given.
class TestMainWindow : public CDialog {
 public:
  TestMainWindow(CRaradaDoApp& app, int nextMode, std::vector<int>& shownModes)
      : m_app(app), m_nextMode(nextMode), m_shown(shownModes), m_template(apptest::MainWindowTemplate()) {
    InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()));
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessageW(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  // A window counts as shown once its modal loop ran and delivered the close.
  void OnOK() override {
    m_shown.push_back(m_app.GetCurrentGuiMode());
    splashSeen = m_app.GetSplash() != nullptr;
    // The dialogs' host while the program runs: the name, the skin's values.
    if (IJorvoDialogHost* host = GetJorvoDialogHost()) {
      hostProgramText = std::wstring(static_cast<const wchar_t*>(host->GetProgramText()));
      hostSkinValues.clear();
      host->GetSkinIntValues(L"Default", L"BtnColor", hostSkinValues);
    }
    if (m_nextMode != 0) m_app.SetNextGuiMode(m_nextMode);
    CDialog::OnOK();
  }

 private:
  CRaradaDoApp& m_app;
  int m_nextMode;
  std::vector<int>& m_shown;
  std::vector<BYTE> m_template;

 public:
  static inline bool splashSeen = false;
  static inline std::wstring hostProgramText;
  static inline std::vector<int> hostSkinValues;
};

// Hands out windows that switch through the given modes, one per window.
class TestWindowFactory : public IMainWindowFactory {
 public:
  explicit TestWindowFactory(std::vector<int> nextModes) : m_next(std::move(nextModes)) {}
  CDialog* CreateMainWindow(CRaradaDoApp& app, int /*mode*/) override {
    const int next = m_created < m_next.size() ? m_next[m_created] : 0;
    ++m_created;
    return new TestMainWindow(app, next, shown);
  }
  std::vector<int> shown;

 private:
  std::vector<int> m_next;
  size_t m_created = 0;
};

class TestEngine : public IAppEngine {
 public:
  explicit TestEngine(BOOL result, bool signalReady = true) : m_result(result), m_signal(signalReady) {}
  BOOL Start(CRaradaDoApp&, HANDLE readyEvent) override {
    ++started;
    if (readyEvent != nullptr && m_signal) SetEvent(readyEvent);
    return m_result;
  }
  void Stop(CRaradaDoApp&) override { ++stopped; }
  int started = 0, stopped = 0;

 private:
  BOOL m_result;
  bool m_signal;
};

class AppStartup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ovdba::InstallDBDesign(); }
  void TearDown() override {
    SetMainWindowFactory(nullptr);
    for (int i = 0; i < static_cast<int>(EAppEngine::Count); ++i) SetAppEngine(static_cast<EAppEngine>(i), nullptr);
    EXPECT_FALSE(ServerProcessLeft());
  }
  // One whole run of the program's application object in this process.
  BOOL RunApp(std::vector<std::wstring>* texts = nullptr, HRESULT* database = nullptr) {
    CRaradaDoApp app;
    EXPECT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
    const BOOL ran = app.InitInstance();
    app.ExitInstance();
    if (texts) *texts = app.GetStageTexts();
    if (database) *database = app.GetDatabaseResult();
    return ran;
  }
};

TEST_F(AppStartup, EveryStageRunsInOrderTheLibraryIsCreatedAndNoServerIsLeft) {
  std::vector<std::wstring> texts;
  HRESULT database = E_FAIL;
  EXPECT_TRUE(RunApp(&texts, &database));
  const std::vector<std::wstring> expected = {
      L"Load shortcuts and default values", L"Validate skin", L"Init file system manager",
      L"Load DirectSound devices", L"Validate and load skin elements", L"Register autostart services",
      // The splash, up since the first stages, shows the line of the stage
      // before the main loop once more when its window is up.
      L"Register autostart services", L"Load skin bitmaps"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(database, S_OK);
  // Without a main window the loop ends at once; the mode it ran stays stored.
  EXPECT_EQ(IniValue(UserIniHost(), "Main", "StartupMode"), "5");
  EXPECT_EQ(IniValue(UserIniHost(), "FirstStart", "BuildCount"), "47");
  EXPECT_EQ(IniValue(CommonIniHost(), "FirstStart", "BuildCount"), "47");

  // The library was created with the whole schema: an independent client,
  // embedded now that the server is gone, counts the user tables and procedures.
  OvOSAL::OvPath dbFolder(OvOSAL::OvPath::eCommonAppData, L"ORVEL\\Common\\Database");
  const std::string dbFile = Host(static_cast<const wchar_t*>(dbFolder.ToString())) + "/orvel.fdb";
  ASSERT_TRUE(std::filesystem::exists(dbFile)) << dbFile;
  const std::string script = sonvera::testing::TestRoot() + "/count.sql";
  std::ofstream(script) << "select 'T=' || count(*) from rdb$relations where rdb$system_flag = 0;\n"
                           "select 'P=' || count(*) from rdb$procedures where rdb$system_flag = 0;\n";
  auto isql = RunTool({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, dbFile});
  EXPECT_NE(isql.out.find("T=30"), std::string::npos) << isql.out << isql.err;
  EXPECT_NE(isql.out.find("P=36"), std::string::npos) << isql.out << isql.err;

  // The next start opens and verifies the library it made.
  EXPECT_TRUE(RunApp(nullptr, &database));
  EXPECT_EQ(database, S_OK);
}

TEST_F(AppStartup, GuiModeChangesRecreateTheWindowAndTheLastModeIsStored) {
  struct Case {
    std::vector<int> nextModes;
    std::vector<int> shown;
    const char* stored;
  } cases[] = {
      {{}, {5}, "5"},
      {{2}, {5, 2}, "2"},
      {{2, 5}, {5, 2, 5}, "5"},
      // Mode 3 has no window: the loop ends and mode 3 is what is stored.
      {{3}, {5}, "3"},
  };
  for (const Case& c : cases) {
    TestWindowFactory factory(c.nextModes);
    SetMainWindowFactory(&factory);
    EXPECT_TRUE(RunApp());
    EXPECT_EQ(factory.shown, c.shown);
    // The splash stays up under the main window until the main window ends it.
    EXPECT_TRUE(TestMainWindow::splashSeen);
    EXPECT_FALSE(TestMainWindow::hostProgramText.empty());
    EXPECT_EQ(TestMainWindow::hostSkinValues, (std::vector<int>{220, 224, 232}));
    EXPECT_EQ(GetJorvoDialogHost(), nullptr);  // taken back at the end
    EXPECT_EQ(IniValue(UserIniHost(), "Main", "StartupMode"), c.stored);
  }
}

// The job queue's stage comes after the library's thread has started: it
// sees the server running (which also shows the check for a left server works).
class ServerWatchingEngine : public TestEngine {
 public:
  ServerWatchingEngine() : TestEngine(TRUE) {}
  BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) override {
    serverRan = app.WaitForDatabase(60000) && app.GetDatabaseResult() == S_OK && ServerProcessLeft();
    return TestEngine::Start(app, readyEvent);
  }
  bool serverRan = false;
};

TEST_F(AppStartup, InstalledEnginesStartInOrderAndStopAtTheEnd) {
  TestEngine files(TRUE), video(TRUE), devices(TRUE), play(TRUE);
  ServerWatchingEngine jobs;
  SetAppEngine(EAppEngine::FileSystemManager, &files);
  SetAppEngine(EAppEngine::VideoThread, &video);
  SetAppEngine(EAppEngine::DeviceHost, &devices);
  SetAppEngine(EAppEngine::PlayEngine, &play);
  SetAppEngine(EAppEngine::JobQueue, &jobs);
  EXPECT_TRUE(RunApp());
  for (TestEngine* e : std::vector<TestEngine*>{&files, &video, &devices, &play, &jobs}) {
    EXPECT_EQ(e->started, 1);
    EXPECT_EQ(e->stopped, 1);
  }
  EXPECT_TRUE(jobs.serverRan);
}

// An engine that notes whether the splash was up when its stage ran.
class SplashWatchingEngine : public TestEngine {
 public:
  SplashWatchingEngine() : TestEngine(TRUE) {}
  BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) override {
    splashUp = app.GetSplash() != nullptr;
    return TestEngine::Start(app, readyEvent);
  }
  bool splashUp = false;
};

// The splash comes up before the longer stages (the first engine's) and
// stays up through them.
TEST_F(AppStartup, TheSplashIsUpWhileTheEnginesStart) {
  SplashWatchingEngine files, jobs;
  SetAppEngine(EAppEngine::FileSystemManager, &files);
  SetAppEngine(EAppEngine::JobQueue, &jobs);
  EXPECT_TRUE(RunApp());
  EXPECT_EQ(files.started, 1);
  EXPECT_TRUE(files.splashUp);
  EXPECT_TRUE(jobs.splashUp);
}

TEST_F(AppStartup, AFailingEngineEndsTheStartUpAndWhatStartedIsStopped) {
  TestEngine files(TRUE), play(FALSE), jobs(TRUE);
  SetAppEngine(EAppEngine::FileSystemManager, &files);
  SetAppEngine(EAppEngine::PlayEngine, &play);
  SetAppEngine(EAppEngine::JobQueue, &jobs);
  std::vector<std::wstring> texts;
  EXPECT_FALSE(RunApp(&texts));
  EXPECT_EQ(files.stopped, 1);
  EXPECT_EQ(play.stopped, 0);  // it never ran
  EXPECT_EQ(jobs.started, 0);
  EXPECT_EQ(texts.back(), L"Load DirectSound devices");
}

TEST_F(AppStartup, FirstStartResetRunsOnlyForANewBuild) {
  struct Case {
    int commonBuild;  // 0: none stored
    bool guiKept;
  } cases[] = {{0, false}, {46, false}, {47, true}};
  for (const Case& c : cases) {
    {
      COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      user.WriteString(L"GUI", L"Layout", L"kept");
      user.WriteString(L"FirstStart", L"BuildCount", nullptr);
      ASSERT_TRUE(user.Save());
      COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
      if (c.commonBuild != 0)
        common.WriteInt(L"FirstStart", L"BuildCount", c.commonBuild);
      else
        common.WriteString(L"FirstStart", L"BuildCount", nullptr);
      ASSERT_TRUE(common.Save());
    }
    EXPECT_TRUE(RunApp());
    EXPECT_EQ(IniValue(UserIniHost(), "GUI", "Layout"), c.guiKept ? "kept" : "<missing>") << c.commonBuild;
    EXPECT_EQ(IniValue(UserIniHost(), "FirstStart", "BuildCount"), "47");
    EXPECT_EQ(IniValue(CommonIniHost(), "FirstStart", "BuildCount"), "47");
  }
}

TEST_F(AppStartup, AWholeRunStoresItsSettingsForTheNextStart) {
  {
    COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
    common.WriteString(L"Explorer", L"NavigatorList", L"2952");
    common.WriteString(L"DSound", L"FileBufferSize", L"100000");
    ASSERT_TRUE(common.Save());
  }
  EXPECT_TRUE(RunApp());
  EXPECT_EQ(IniValue(CommonIniHost(), "Explorer", "NavigatorList"), "2951");
  EXPECT_EQ(IniValue(CommonIniHost(), "DSound", "FileBufferSize"), "98304");
  EXPECT_EQ(IniValue(CommonIniHost(), "DSound", "DSBufferSize"), "352800");
  EXPECT_EQ(IniValue(CommonIniHost(), "DAC_DRIVE0", "maxParanoid"), "20");
  EXPECT_EQ(IniValue(CommonIniHost(), "DiscLookup", "ClientHost"), "");
  const std::string skin = IniValue(UserIniHost(), "Path", "Skin-Path");
  EXPECT_TRUE(skin.ends_with("\\Skins\\Default\\")) << skin;
  const std::string temp = IniValue(UserIniHost(), "Path", "Temp");
  EXPECT_TRUE(std::filesystem::is_directory(Host(std::wstring(temp.begin(), temp.end())))) << temp;
}

TEST_F(AppStartup, ARemovedSkinFolderFallsBackToTheDefaultSkin) {
  {
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    user.WriteString(L"Path", L"Skin-Path", L"C:\\Program Files\\sonvera\\Skins\\Removed\\");
    ASSERT_TRUE(user.Save());
  }
  // The job queue's stage comes after the skin's: the skin's use is counted.
  class SkinUseWatcher : public TestEngine {
   public:
    SkinUseWatcher() : TestEngine(TRUE) {}
    BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) override {
      defaultSkinUses = g_crmMapSkin.GetAmount(L"_Default");
      return TestEngine::Start(app, readyEvent);
    }
    int defaultSkinUses = 0;
  } jobs;
  SetAppEngine(EAppEngine::JobQueue, &jobs);
  std::vector<std::wstring> texts;
  EXPECT_TRUE(RunApp(&texts));
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"Load skin bitmaps"), texts.end());
  EXPECT_GE(jobs.defaultSkinUses, 1);
  const std::string skin = IniValue(UserIniHost(), "Path", "Skin-Path");
  EXPECT_TRUE(skin.ends_with("\\Skins\\Default\\")) << skin;
}

// The window layer's seams of the foundation are in place from the first
// stage on and gone after the shut-down, also after a start-up that failed.
class SeamWatchingEngine : public TestEngine {
 public:
  SeamWatchingEngine() : TestEngine(FALSE) {}
  BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) override {
    ICrashDialogPresenter* presenter = SetCrashDialogPresenter(nullptr);
    SetCrashDialogPresenter(presenter);
    installed = presenter != nullptr && GetWaitFeedbackUI() != nullptr && OvOSAL::GetMsgTrapWindowing() != nullptr &&
                GetThreadMessagePump() != nullptr;
    guiThread = GetGuiThreadId() == GetCurrentThreadId() && GetMainThreadId() == GetCurrentThreadId();
    return TestEngine::Start(app, readyEvent);
  }
  bool installed = false, guiThread = false;
};

TEST_F(AppStartup, TheFoundationsWindowSeamsLiveFromTheFirstStageToTheShutDown) {
  SeamWatchingEngine files;
  SetAppEngine(EAppEngine::FileSystemManager, &files);
  EXPECT_FALSE(RunApp());
  EXPECT_EQ(files.started, 1);
  EXPECT_TRUE(files.installed);
  EXPECT_TRUE(files.guiThread);
  EXPECT_EQ(SetCrashDialogPresenter(nullptr), nullptr);
  EXPECT_EQ(GetWaitFeedbackUI(), nullptr);
  EXPECT_EQ(OvOSAL::GetMsgTrapWindowing(), nullptr);
  EXPECT_EQ(GetThreadMessagePump(), nullptr);
  EXPECT_EQ(GetGuiThreadId(), 0u);
}

// A main window of the running program that looks at what its commands
// and the update client learn from the program: whether a command came
// from a control (the usage counters ask it), and whether a check for
// updates runs while the first-start wizard is open.
class CommandWatchingWindow : public CDialog {
 public:
  enum : UINT { kButton = 1001, kMenuCommand = 1002 };
  explicit CommandWatchingWindow(CRaradaDoApp&) : m_template(apptest::MainWindowTemplate()) {
    InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()));
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 60, 20, self,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButton)), nullptr, nullptr);
    // A button's click and a menu's command, as their windows send them.
    ::SendMessageW(self, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    ::SendMessageW(self, WM_COMMAND, MAKEWPARAM(kMenuCommand, 0), 0);

    CAutoUpdate* update = CAutoUpdate::GetInstance();
    CAutoUpdate::SetNoUpdateNotice([](const wchar_t*) { ++noUpdateNotices; });
    const int before = update->GetRequestCount();
    {
      CFirstStartWizard::CNotify wizardOpen;
      update->CheckForUpdate();
      checksWhileWizardOpen = update->GetRequestCount() - before;
    }
    update->CheckForUpdate();
    checksAfterWizard = update->GetRequestCount() - before;
    CAutoUpdate::SetNoUpdateNotice(nullptr);
    PostMessageW(self, WM_COMMAND, IDOK, 0);
    return TRUE;
  }

  static inline std::vector<bool> fromControl;
  static inline int checksWhileWizardOpen = -1, checksAfterWizard = -1, noUpdateNotices = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kButton || LOWORD(wParam) == kMenuCommand) {
      fromControl.push_back(OvCRM::IsCommandFromControl());
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  std::vector<BYTE> m_template;
};

class CommandWatchingFactory : public IMainWindowFactory {
 public:
  CDialog* CreateMainWindow(CRaradaDoApp& app, int) override { return new CommandWatchingWindow(app); }
};

// A window of the framework outside the program's run: what it tells of a
// control's command once the program has ended.
class PlainCommandWindow : public CWnd {
 public:
  bool fromControl = true;

 protected:
  BOOL OnCommand(WPARAM, LPARAM) override {
    fromControl = OvCRM::IsCommandFromControl();
    return TRUE;
  }
};

TEST_F(AppStartup, WhileTheProgramRunsAControlsCommandIsToldFromAMenusAndNoUpdateCheckRunsUnderTheWizard) {
  CommandWatchingWindow::fromControl.clear();
  CommandWatchingFactory factory;
  SetMainWindowFactory(&factory);
  EXPECT_TRUE(RunApp());
  EXPECT_EQ(CommandWatchingWindow::fromControl, (std::vector<bool>{true, false}));
  // The open wizard holds the check back; once it closed, the check asks
  // the update library (which is not there: no update, the notice).
  EXPECT_EQ(CommandWatchingWindow::checksWhileWizardOpen, 0);
  EXPECT_EQ(CommandWatchingWindow::checksAfterWizard, 1);
  EXPECT_EQ(CommandWatchingWindow::noUpdateNotices, 1);
  // Both are the program's only while it runs.
  EXPECT_EQ(CAutoUpdate::SetWizardOpenQuery(nullptr), nullptr);
  PlainCommandWindow plain;
  ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), L"plain", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  plain.SendMessage(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), reinterpret_cast<LPARAM>(plain.GetSafeHwnd()));
  EXPECT_FALSE(plain.fromControl);
  plain.DestroyWindow();
}

// The start-up log of the last run: "Application.log" below the test's
// root, as ASCII (other characters '?').
std::string StartupLogText() {
  std::string text;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sonvera::testing::TestRoot(), ec)) {
    if (entry.path().filename() != "Application.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      text.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
  }
  return text;
}

// The job queue's stage comes after the skin's: what the skin image lists
// take from the start-up by then.
class SkinImagesWatchingEngine : public TestEngine {
 public:
  SkinImagesWatchingEngine() : TestEngine(TRUE) {}
  BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) override {
    CSkinImageListMgr* images = CSkinImageListMgr::GetInstance();
    folder = std::wstring(static_cast<const wchar_t*>(images->GetSkinFolder()));
    if (images->GetImageList(kRatingButtonList, false) != nullptr) ratingIcons = images->GetImageCount(kRatingButtonList);
    return TestEngine::Start(app, readyEvent);
  }
  static constexpr int kRatingButtonList = 7;  // "RatingButton"
  std::wstring folder;
  int ratingIcons = 0;
};

TEST_F(AppStartup, TheConversionTakesTheProductsEncoderSetAndTheSkinImageListsTheChosenSkin) {
  ASSERT_TRUE(CConversionManager::SetDefaultEncoderType(5));
  SkinImagesWatchingEngine jobs;
  SetAppEngine(EAppEngine::JobQueue, &jobs);
  EXPECT_TRUE(RunApp());
  EXPECT_EQ(CConversionManager::DefaultEncoderType(), 19);
  EXPECT_TRUE(jobs.folder.ends_with(L"\\Skins\\Default\\")) << std::string(jobs.folder.begin(), jobs.folder.end());
  // The default skin's rating strip is cut into its images.
  EXPECT_GT(jobs.ratingIcons, 0);
  // The log says what ran.
  const std::string log = StartupLogText();
  EXPECT_NE(log.find("Default encoder set: 19"), std::string::npos) << log;
  EXPECT_NE(log.find("Skin image lists: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Default encoder set: not available"), std::string::npos) << log;
  EXPECT_EQ(log.find("Skin image lists: not available"), std::string::npos) << log;
}

// Once the host asked the program to end, a question is answered without
// a person: its Cancel, else its No (never a Yes nobody gave), else its
// OK; the box is not shown. Before the request it is shown as always.
TEST(AppEndRequest, QuestionsAfterTheHostsEndRequestAreAnsweredWithoutBeingShown) {
  struct CountingBox final : IAppMessageBox {
    int Show(const wchar_t*, UINT, UINT) override {
      ++shown;
      return IDYES;
    }
    int shown = 0;
  } box;
  IAppMessageBox* previous = SetAppMessageBox(&box);
  {
    CRaradaDoApp app;
    EXPECT_EQ(app.DoMessageBox(L"Einstellungen l\u00f6schen?", MB_YESNO | MB_ICONQUESTION, 64453), IDYES);
    EXPECT_EQ(box.shown, 1);
    app.OnHostEndRequest(15);
    EXPECT_EQ(app.GetEndRequestSignal(), 15);
    struct Case {
      UINT type;
      int answer;
    };
    constexpr UINT kYesAllNoAll = 12;
    for (const Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNO | MB_ICONQUESTION, IDNO},
                         Case{MB_YESNO | MB_DEFBUTTON1, IDNO}, Case{MB_YESNOCANCEL, IDCANCEL},
                         Case{MB_RETRYCANCEL, IDCANCEL}, Case{MB_ABORTRETRYIGNORE, IDCANCEL},
                         Case{kYesAllNoAll, IDNO}}) {
      SCOPED_TRACE(c.type);
      EXPECT_EQ(app.DoMessageBox(L"?", c.type, 0), c.answer);
    }
    EXPECT_EQ(box.shown, 1);
    // A later request changes nothing.
    app.OnHostEndRequest(2);
    EXPECT_EQ(app.GetEndRequestSignal(), 15);
  }
  SetAppMessageBox(previous);
}

// A Yes/No message box of the system's kind ignores its close button; one
// open when the host asks the program to end (before any main window here)
// gets its "No" clicked, and the request's window ends it in its own loop.
// Should it stay, a click on "Ja" after 5 s ends the box with the answer a
// person was never asked for.
TEST(AppEndRequest, AYesNoBoxOpenAtTheHostsEndRequestIsAnsweredNo) {
  CRaradaDoApp app;
  ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
  app.CreateEndRequestWindow();
  static CRaradaDoApp* asked = nullptr;
  asked = &app;
  const UINT_PTR request = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    asked->OnHostEndRequest(15);
  });
  const UINT_PTR yes = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND box, LPARAM) -> BOOL {
          if (HWND button = GetDlgItem(box, IDYES)) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                                                                 reinterpret_cast<LPARAM>(button));
          return TRUE;
        },
        0);
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Einstellungen l\u00f6schen?", L"sonvera", MB_YESNO | MB_ICONQUESTION), IDNO);
  KillTimer(nullptr, request);
  KillTimer(nullptr, yes);
  EXPECT_EQ(app.GetEndRequestSignal(), 15);
  app.DestroyEndRequestWindow();
  asked = nullptr;
}

}  // namespace
