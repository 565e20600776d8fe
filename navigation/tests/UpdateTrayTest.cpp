// The update client in the notification area, with the shell call replaced
// by a recorder: a check of the start-up worker that finds a new version
// makes the tray icon with its balloon (the record reaches the GUI thread
// through the program's call manager); a click on the icon shows the
// balloon again unless one shows; a click on the balloon takes the icon
// away and runs the download on its own thread, which here refuses as every
// request does; the installation question after a download.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/UpdateClient.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsLibrary.h"
#include "foundation/PortionedTodo.h"
#include "foundation/ThreadSynchronizer.h"
#include "navigation/shell/SystemTray.h"
#include "navigation/shell/UpdateTray.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

struct Call {
  DWORD message;
  NOTIFYICONDATAW data;
};
std::vector<Call> g_calls;

BOOL Record(DWORD message, PNOTIFYICONDATAW data) {
  g_calls.push_back({message, *data});
  return TRUE;
}

std::vector<std::wstring> g_questions;
int AnswerYes(const wchar_t* text) {
  g_questions.emplace_back(text);
  return IDYES;
}

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

template <class Done>
bool PumpUntil(Done done, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    Sleep(5);
  }
}

std::vector<Call> CallsOf(DWORD message) {
  std::vector<Call> found;
  for (const Call& c : g_calls)
    if (c.message == message) found.push_back(c);
  return found;
}

const std::wstring kTip = L"Eine neue Version ist verf\u00fcgbar.";
const std::wstring kBalloon = L"Klicken Sie hier, um die neue Version zu laden.";

class UpdateClientTray : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                              nullptr, nullptr));
    App().m_pMainWnd = &main;
    SetGuiThreadId(GetCurrentThreadId());
    COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    previous = CSystemTray::SetNotifyIconCall(&Record);
    g_calls.clear();
    g_questions.clear();
    CAutoUpdate::SetInstallQuestion(&AnswerYes);
    InstallUpdateTray();
    g_regUPDATE_Enabled = 1;
    client = CAutoUpdate::GetInstance();
  }
  void TearDown() override {
    ASSERT_TRUE(client->WaitForDownload(10000));
    Pump();
    // The program's end: the icon goes with the tray.
    if (CSystemTray* tray = CSystemTray::PeekInstance()) tray->OnApplicationClosing();
    unsetenv("SONVERA_TEST_UPDATE_AVAILABLE");
    CAutoUpdate::SetInstallQuestion(nullptr);
    RemoveUpdateTray();
    CSystemTray::SetNotifyIconCall(previous);
    SetGuiCallManager(nullptr);
    manager->Release();
    SetGuiThreadId(0);
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    Pump();
  }
  LRESULT Send(UINT mouse) {
    CSystemTray* tray = CSystemTray::PeekInstance();
    return tray == nullptr ? 0
                           : ::SendMessageW(tray->GetSafeHwnd(), CAutoUpdate::kTrayCallbackMessage,
                                            CAutoUpdate::kTrayIconId, mouse);
  }
  CWnd main;
  COvAPCManagerGUIThread* manager = nullptr;
  CSystemTray::NotifyIconCall previous = nullptr;
  CAutoUpdate* client = nullptr;
};

TEST_F(UpdateClientTray, AStartUpCheckThatFindsAVersionShowsTheIconWithItsBalloon) {
  setenv("SONVERA_TEST_UPDATE_AVAILABLE", "1", 1);
  // The start-up worker's check: off the GUI thread.
  std::thread worker([&] { client->CheckForUpdate(); });
  worker.join();
  ASSERT_TRUE(PumpUntil([] { return !CallsOf(NIM_ADD).empty(); })) << "no icon after the check";
  const std::vector<Call> adds = CallsOf(NIM_ADD);
  ASSERT_EQ(adds.size(), 1u);
  const NOTIFYICONDATAW& d = adds[0].data;
  EXPECT_EQ(d.uID, CAutoUpdate::kTrayIconId);
  EXPECT_EQ(d.uCallbackMessage, CAutoUpdate::kTrayCallbackMessage);
  EXPECT_EQ(d.hWnd, CSystemTray::PeekInstance()->GetSafeHwnd());
  EXPECT_EQ(d.uFlags & (NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_INFO), NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_INFO);
  EXPECT_EQ(std::wstring(d.szTip), kTip);
  EXPECT_EQ(std::wstring(d.szInfo), kBalloon);
  EXPECT_EQ(std::wstring(d.szInfoTitle).rfind(L"Neue Version von ", 0), 0u) << std::wstring(d.szInfoTitle);
  EXPECT_GT(std::wstring(d.szInfoTitle).size(), std::wstring(L"Neue Version von ").size());
  EXPECT_EQ(d.uTimeout, 30000u);
  EXPECT_EQ(d.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
  EXPECT_TRUE(client->IsTrayListener());
  EXPECT_FALSE(client->IsCheckBusy());
  // The worker's find installs nothing by itself.
  EXPECT_EQ(client->GetLastResult(), OvAutoUpdate::CAutoUpdateLoader::eUpdateAvailable);
}

TEST_F(UpdateClientTray, AClickOnTheIconShowsTheBalloonAgainOnlyWhenNoneShows) {
  client->ShowTrayBalloon();
  ASSERT_EQ(CallsOf(NIM_ADD).size(), 1u);
  Send(NIN_BALLOONSHOW);
  g_calls.clear();
  // While the balloon shows, a click on the icon changes nothing.
  Send(WM_LBUTTONDOWN);
  Send(WM_LBUTTONUP);
  EXPECT_TRUE(g_calls.empty());
  // Once it timed out, the click brings it back with its text and 30 seconds.
  Send(NIN_BALLOONTIMEOUT);
  Send(WM_LBUTTONDOWN);
  Send(WM_LBUTTONUP);
  std::vector<Call> balloons;
  for (const Call& c : CallsOf(NIM_MODIFY))
    if (c.data.uFlags & NIF_INFO) balloons.push_back(c);
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(std::wstring(balloons[0].data.szInfo), kBalloon);
  EXPECT_EQ(balloons[0].data.uTimeout, 30000u);
  EXPECT_TRUE(CallsOf(NIM_ADD).empty()) << "the icon was made anew";
}

TEST_F(UpdateClientTray, AClickOnTheBalloonTakesTheIconAwayAndDownloadsOnItsOwnThread) {
  client->ShowTrayBalloon();
  Send(NIN_BALLOONSHOW);
  g_calls.clear();
  const int before = client->GetRequestCount();
  Send(NIN_BALLOONUSERCLICK);
  // The icon goes on the GUI thread; the download's request refuses.
  ASSERT_TRUE(PumpUntil([] { return !CallsOf(NIM_DELETE).empty(); }));
  ASSERT_TRUE(client->WaitForDownload(10000));
  EXPECT_EQ(client->GetRequestCount() - before, 1);
  EXPECT_EQ(client->GetLastResult(), OvAutoUpdate::CAutoUpdateLoader::eNotLoadable);
  EXPECT_TRUE(CSystemTray::PeekInstance()->IsRemoved());
  PumpUntil([] { return false; }, 100);
  // A refused download asks nothing.
  EXPECT_TRUE(g_questions.empty());
  EXPECT_FALSE(client->IsDownloadRunning());
}

TEST_F(UpdateClientTray, TheInstallQuestionNamesTheProgramAndAYesStartsNothing) {
  const int before = client->GetRequestCount();
  client->OnSynchronizedCall(CAutoUpdate::eCallAskInstall);
  ASSERT_EQ(g_questions.size(), 1u);
  EXPECT_EQ(g_questions[0].rfind(L"Software Update\n\nSoll die neue Version von ", 0), 0u);
  EXPECT_NE(g_questions[0].find(L" jetzt installiert werden?\nF\u00fcr die Aktualisierung ist ein Programm-Neustart "
                                L"notwendig."),
            std::wstring::npos);
  EXPECT_EQ(g_questions[0].find(L"%s"), std::wstring::npos);
  EXPECT_EQ(client->GetRequestCount(), before);
  EXPECT_FALSE(client->IsCheckBusy());
}

TEST_F(UpdateClientTray, TheTestAnswerSaysYesToTheCheckOnlyAndTheMenusCheckInstalls) {
  struct Recorder final : OvAutoUpdate::CUpdateConfiguration2 {
    const wchar_t* GetStatisticsFile(bool) override { return L""; }
    const wchar_t* GetProgramName() override { return L"JorvoApp"; }
    const wchar_t* GetUpdateUrl() override { return L"https://update.sonvera.example/"; }
    const wchar_t* GetLanguage() override { return L"de_DE"; }
    const wchar_t* GetProgramVersion() override { return L"1.0.0.0"; }
    void AddDownloadedFile(const wchar_t*) override {}
    void Log(const wchar_t*) override {}
  } configuration;
  struct Case {
    const char* value;  // null: not set
    int action;
    int result;
  } cases[] = {{nullptr, 3, 5}, {"0", 3, 5}, {"1", 3, 1}, {"1", 1, 5}, {"1", 2, 5}, {"1", 4, 5}};
  for (const Case& c : cases) {
    if (c.value != nullptr)
      setenv("SONVERA_TEST_UPDATE_AVAILABLE", c.value, 1);
    else
      unsetenv("SONVERA_TEST_UPDATE_AVAILABLE");
    EXPECT_EQ(OvAutoUpdate::CAutoUpdateLoader(&configuration, c.action).GetResult(), c.result)
        << (c.value ? c.value : "unset") << " action " << c.action;
  }
  // The check of the menu (on the GUI thread) goes to the installation at
  // once: check and installation requests, no icon.
  setenv("SONVERA_TEST_UPDATE_AVAILABLE", "1", 1);
  const int before = client->GetRequestCount();
  client->CheckForUpdate();
  ASSERT_TRUE(PumpUntil([&] { return client->GetRequestCount() - before == 2; }));
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(CallsOf(NIM_ADD).empty());
}

}  // namespace
