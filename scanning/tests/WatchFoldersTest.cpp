// Watch folders on a private Firebird server: a folder started with
// "watch" gets the library's watched mark and joins the watch; a file that
// sox made and that is copied into it (or into a sub-folder) reaches the
// library without a further start; a later run's start-up walk reads what
// arrived while nothing watched.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>

#include "database/FileChangeWatcher.h"
#include "database/tests/WriteTestSupport.h"
#include "disc/FSNotificationMgr.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/DelayedInit.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/WatchFolderDlg.h"
#include "scanning/WatchFolders.h"
#include "app/RegistryHandler.h"
#include "app/UpdateClient.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"

#include <atomic>
#include <functional>

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

bool HaveTools() {
  for (const char* tool : {"sox", "isql-fb"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/watchfolders-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A short tone made by sox outside the library's drives.
std::string Tone(const std::string& dir, const std::string& name, const char* frequency) {
  const std::string path = dir + "/" + name;
  const auto r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.5", "sine", frequency});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return path;
}

int64_t RowsOf(const std::string& fileName) {
  return Count("SELECT COUNT(*) FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE "
               "n.C_Filename = '" + fileName + "'");
}

// Waits (bounded) until the library holds a row of the file.
bool WaitForRow(const std::string& fileName, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (RowsOf(fileName) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return RowsOf(fileName) > 0;
}

class Scope {
 public:
  explicit Scope(const std::string& jobsFile) : m_library(Library::Get().access) {
    SetFileInfoLibrary(&m_library);
    CMediaScanEngine2::SetWorkerCountForTesting(2);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(Mapped(jobsFile).c_str());
    CWatchFolderMonitor& monitor = CWatchFolderMonitor::GetInstance();
    monitor.SetNotificationManager(&m_notifications);
    monitor.SetConnection(Library::Get().access);
  }
  ~Scope() {
    CWatchFolderMonitor& monitor = CWatchFolderMonitor::GetInstance();
    monitor.Stop();
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
    monitor.SetNotificationManager(nullptr);
    monitor.SetConnection(nullptr);
    SetFileInfoLibrary(nullptr);
  }
  CMediaScanEngine2* Engine() {
    CMediaScanEngine2* engine = nullptr;
    EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    if (engine) engine->Release();
    return engine;
  }
  CFSNotificationMgr& Notifications() { return m_notifications; }

 private:
  CLibraryFileInfo m_library;
  CFSNotificationMgr m_notifications;
};

}  // namespace

TEST(WatchFolders, AFileCopiedIntoAWatchedFolderReachesTheLibrary) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string scratch = Scratch("copy");
  MakeFolder('D', "Beobachtet/Alt");
  fs::copy_file(Tone(scratch, "vorher.wav", "330"), HostPath('D', "Beobachtet/Alt/vorher.wav"));
  MakeFolder('D', "Daneben");
  {
    Scope scope(scratch + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    SLibraryScanChoice choice;
    choice.folder = L"D:\\Beobachtet";
    choice.includeSubfolders = true;
    choice.watch = true;
    ASSERT_TRUE(QueueLibraryFolderScan(choice));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    EXPECT_EQ(1, RowsOf("vorher.wav"));
    EXPECT_EQ(0x10000, Count("SELECT C_DirectoryFlags FROM T_Directory WHERE C_Directory='\\Beobachtet\\'") & 0x10003);
    EXPECT_TRUE(CWatchFolderMonitor::GetInstance().IsWatched(L"d:\\beobachtet\\"));
    EXPECT_EQ(1, scope.Notifications().GetWatchedCount());

    // Copied in, directly and into a sub-folder: no user action follows.
    const long walks = CWatchFolderMonitor::GetInstance().GetQueuedWalks();
    fs::copy_file(Tone(scratch, "neu.wav", "440"), HostPath('D', "Beobachtet/neu.wav"));
    EXPECT_TRUE(WaitForRow("neu.wav", std::chrono::seconds(60)));
    fs::copy_file(Tone(scratch, "tiefer.wav", "550"), HostPath('D', "Beobachtet/Alt/tiefer.wav"));
    EXPECT_TRUE(WaitForRow("tiefer.wav", std::chrono::seconds(60)));
    EXPECT_GT(CWatchFolderMonitor::GetInstance().GetQueuedWalks(), walks);
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    EXPECT_EQ(1, RowsOf("vorher.wav")) << "the walk stores each file once";
    EXPECT_EQ(1, RowsOf("neu.wav"));

    // A folder that is not watched stays out until someone scans it; a
    // folder unwatched is no longer acted on.
    CWatchFolderMonitor::GetInstance().Unwatch(L"D:\\Beobachtet\\");
    fs::copy_file(Tone(scratch, "daneben.wav", "660"), HostPath('D', "Daneben/daneben.wav"));
    fs::copy_file(Tone(scratch, "spaeter.wav", "770"), HostPath('D', "Beobachtet/spaeter.wav"));
  }
  EXPECT_EQ(0, RowsOf("daneben.wav"));
  EXPECT_EQ(0, RowsOf("spaeter.wav"));

  // The next run: the start-up walk of the watched folders reads what came
  // while nothing watched, and the folder is watched again.
  {
    Scope scope(scratch + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(1, CWatchFolderMonitor::GetInstance().Start(true));
    EXPECT_TRUE(WaitForRow("spaeter.wav", std::chrono::seconds(60)));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    EXPECT_EQ(0, RowsOf("daneben.wav"));
    EXPECT_TRUE(CWatchFolderMonitor::GetInstance().IsWatched(L"D:\\Beobachtet"));
    fs::copy_file(Tone(scratch, "zuletzt.wav", "880"), HostPath('D', "Beobachtet/zuletzt.wav"));
    EXPECT_TRUE(WaitForRow("zuletzt.wav", std::chrono::seconds(60)));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));

    // Unwatching in the library takes the mark away; the next start
    // watches nothing.
    ASSERT_EQ(0, CWatchFolderMonitor::GetInstance().MarkWatched(L"D:\\Beobachtet", false));
    EXPECT_EQ(0, Count("SELECT C_DirectoryFlags FROM T_Directory WHERE C_Directory='\\Beobachtet\\'") & 0x10000);
  }
  {
    Scope scope(scratch + "/UnfinishedScanJobs2.ini");
    EXPECT_EQ(0, CWatchFolderMonitor::GetInstance().Start(true));
  }
}

TEST(WatchFolders, TheDelayedStartupWorkWalksTheWatchedFoldersOnce) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string scratch = Scratch("delayed");
  MakeFolder('D', "Verzoegert");
  fs::copy_file(Tone(scratch, "angekommen.wav", "300"), HostPath('D', "Verzoegert/angekommen.wav"));
  Scope scope(scratch + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_EQ(0, CWatchFolderMonitor::GetInstance().MarkWatched(L"D:\\Verzoegert\\", true));

  // Closing within the delay: the run ends at once and does nothing.
  const long runs = CDelayedInitialization::GetCompletedRuns();
  ASSERT_TRUE(CDelayedInitialization::Start(60000));
  EXPECT_TRUE(CDelayedInitialization::IsRunning());
  EXPECT_FALSE(CDelayedInitialization::Start(0)) << "one run at a time";
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(CDelayedInitialization::WaitForDelayedInit(30000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
  EXPECT_EQ(runs, CDelayedInitialization::GetCompletedRuns());
  EXPECT_FALSE(CWatchFolderMonitor::GetInstance().IsWatched(L"D:\\Verzoegert"));
  EXPECT_EQ(0, RowsOf("angekommen.wav"));

  // A run to its end: the library is opened, the folder watched and walked.
  ASSERT_TRUE(CDelayedInitialization::Start(50));
  EXPECT_TRUE(WaitForRow("angekommen.wav", std::chrono::seconds(60)));
  EXPECT_TRUE(CDelayedInitialization::WaitForDelayedInit(30000));
  EXPECT_EQ(runs + 1, CDelayedInitialization::GetCompletedRuns());
  EXPECT_TRUE(CWatchFolderMonitor::GetInstance().IsWatched(L"D:\\Verzoegert"));
  fs::copy_file(Tone(scratch, "danach.wav", "350"), HostPath('D', "Verzoegert/danach.wav"));
  EXPECT_TRUE(WaitForRow("danach.wav", std::chrono::seconds(60)));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_EQ(0, CWatchFolderMonitor::GetInstance().MarkWatched(L"D:\\Verzoegert\\", false));
}

namespace {

std::atomic<int> g_delayedChecks{0};
std::atomic<bool> g_delayedUnanalysed{true};
bool DelayedAnalysisCheck(std::vector<int>& ids) {
  ++g_delayedChecks;
  if (g_delayedUnanalysed) ids.push_back(1);
  return true;
}

void PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The GUI thread's call window of the test process, made once. What earlier
// cases left queued for the GUI thread (the GUI step of a delayed start
// that ran while no window took calls) runs here, with no hooks installed,
// so that it counts for none of this case's hooks.
bool GuiCallWindow() {
  static const bool made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  CDelayedInitialization::ClearHooks();
  PumpUntil([] { return COvAPCManagerGUIThread::Instance()->GetQueueLength() == 0; }, std::chrono::seconds(10));
  return made;
}

std::string HostOf(const OvOSAL::OvString& windowsPath) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(windowsPath), sonvera::win32::MapPurpose::Existing, host);
  return host;
}

}  // namespace

// The first start: the demo content's folder is read into the library with
// the import options, the file types are registered once, both marks land in
// the user's program ini (judged by configparser), the statistics record the
// session; a library that still needs its analysis gets it queued on the GUI
// thread. The next start takes no demo content again and asks for the update
// check instead.
TEST(WatchFolders, TheDelayedStartupWorkTakesTheFirstStartAndStartsThePendingAnalysis) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  ASSERT_TRUE(GuiCallWindow());
  const std::string scratch = Scratch("firststart");
  MakeFolder('D', "Demo/MP3s");
  fs::copy_file(Tone(scratch, "demo-titel.wav", "500"), HostPath('D', "Demo/MP3s/demo-titel.wav"));
  Scope scope(scratch + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CDelayedInitialization::SetDemoContentFolderForTesting(L"D:\\Demo\\MP3s");
  {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    ini.WriteInt(L"FirstStart", L"ScanDemoContent", 0);
    ini.WriteInt(L"FirstStart", L"RegisteredFiletypesPerUser", 0);
    ASSERT_TRUE(ini.Save());
  }
  const std::string userIni = HostOf(OvConfigurationManager::GetInstance()->GetUserProgramIni().ToString());
  ASSERT_FALSE(userIni.empty());
  CMediaScanEngine2::SetLibraryAnalysisCheck(&DelayedAnalysisCheck);
  CMediaScanEngine2::SetScanAfterImport(false);
  g_delayedUnanalysed = true;
  g_delayedChecks = 0;
  // The program's registration and update check.
  static std::atomic<int> registrations{0};
  registrations = 0;
  SDelayedInitHooks hooks;
  hooks.registerFileTypes = [] {
    ++registrations;
    CRegistryHandler().RegisterSelectedFileTypes();
  };
  hooks.askUpdateCheck = &CAutoUpdate::AskCheckOncePerRun;
  CDelayedInitialization::SetHooks(hooks);

  const long runs = CDelayedInitialization::GetCompletedRuns();
  ASSERT_TRUE(CDelayedInitialization::Start(50));
  PumpUntil([&] { return CDelayedInitialization::GetCompletedRuns() > runs && RowsOf("demo-titel.wav") > 0; },
            std::chrono::seconds(60));
  EXPECT_TRUE(CDelayedInitialization::WaitForDelayedInit(30000));
  SDelayedInitFindings first = CDelayedInitialization::GetLastFindings();
  EXPECT_TRUE(first.firstStart);
  EXPECT_EQ(std::wstring(first.demoFolder), L"D:\\Demo\\MP3s");
  EXPECT_TRUE(first.analysisPending);
  EXPECT_TRUE(first.fileTypesRegistered);
  EXPECT_EQ(registrations.load(), 1);
  EXPECT_FALSE(first.updateCheckAsked);
  // The GUI step read the demo content and queued the library check, which
  // asked the installed check once more.
  EXPECT_EQ(1, RowsOf("demo-titel.wav"));
  PumpUntil([] { return g_delayedChecks.load() >= 2; }, std::chrono::seconds(30));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  EXPECT_GE(g_delayedChecks.load(), 2);
  EXPECT_EQ("1", sonvera::testing::IniValue(userIni, "FirstStart", "ScanDemoContent"));
  EXPECT_EQ("1", sonvera::testing::IniValue(userIni, "FirstStart", "RegisteredFiletypesPerUser"));
  const std::string statistics = HostOf(OvConfigurationManager::GetInstance()->GetCommonFilePath(L"crm.ini", 0).ToString());
  EXPECT_NE("<missing>", sonvera::testing::IniValue(statistics, "SESSIONS", "StartSession")) << statistics;

  // The next start: nothing of the first start again; the update check is
  // asked (its library does not exist here: the request fails as one that
  // cannot load); a library without pending analysis starts none.
  g_delayedUnanalysed = false;
  CMediaScanEngine2::SetScanAfterImport(true);
  const int requests = CAutoUpdate::IsEnabled() ? CAutoUpdate::GetInstance()->GetRequestCount() : 0;
  const int checks = g_delayedChecks.load();
  ASSERT_TRUE(CDelayedInitialization::Start(50));
  PumpUntil([&] { return CDelayedInitialization::GetCompletedRuns() > runs + 1; }, std::chrono::seconds(60));
  EXPECT_TRUE(CDelayedInitialization::WaitForDelayedInit(30000));
  const SDelayedInitFindings second = CDelayedInitialization::GetLastFindings();
  EXPECT_FALSE(second.firstStart);
  EXPECT_TRUE(second.demoFolder.IsEmpty());
  EXPECT_FALSE(second.analysisPending);
  EXPECT_FALSE(second.fileTypesRegistered);
  EXPECT_EQ(registrations.load(), 1);
  EXPECT_EQ(second.updateCheckAsked, CAutoUpdate::IsEnabled());
  if (CAutoUpdate::IsEnabled()) { EXPECT_EQ(CAutoUpdate::GetInstance()->GetRequestCount(), requests + 1); }
  // Its GUI step queues nothing: the check was asked once, by the worker.
  PumpUntil([] { return false; }, std::chrono::seconds(1));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  EXPECT_EQ(g_delayedChecks.load(), checks + 1);
  // Pending, but left to the question after imports: the GUI step starts nothing.
  first.demoFolder.Empty();
  EXPECT_EQ(0, CDelayedInitialization::RunGuiStep(first));
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  CDelayedInitialization::SetDemoContentFolderForTesting(nullptr);
  CDelayedInitialization::ClearHooks();
}

namespace {

int64_t WatchFlagOf(const std::string& directory) {
  return Count("SELECT COALESCE(MAX(C_DirectoryFlags), 0) FROM T_Directory WHERE C_Directory='" + directory + "'") &
         0x10000;
}

}  // namespace

TEST(WatchFolders, TheListAddsOnlyUncoveredFoldersOnFixedDisksAndOkAppliesTheChanges) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string scratch = Scratch("list");
  for (const char* folder : {"Liste/Musik/Rock", "Liste/Andere", "Liste/Eltern/Kind"}) MakeFolder('D', folder);
  MakeFolder('E', "Scheibe");
  fs::copy_file(Tone(scratch, "andere.wav", "420"), HostPath('D', "Liste/Andere/andere.wav"));
  Scope scope(scratch + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  CWatchFolderMonitor& monitor = CWatchFolderMonitor::GetInstance();
  ASSERT_EQ(0, monitor.MarkWatched(L"D:\\Liste\\Musik", true));
  ASSERT_EQ(0, monitor.MarkWatched(L"D:\\Liste\\Eltern\\Kind", true));

  CWatchFolderList list;
  list.Fill();
  ASSERT_EQ(2u, list.GetItems().size());
  OvOSAL::OvString covering;
  EXPECT_EQ(CWatchFolderList::eCovered, list.Add(L"D:\\Liste\\Musik\\Rock", &covering));
  EXPECT_EQ(std::wstring(L"D:\\Liste\\Musik\\"), std::wstring(covering));
  EXPECT_EQ(CWatchFolderList::eCovered, list.Add(L"d:\\liste\\musik\\"));
  EXPECT_EQ(CWatchFolderList::eNotFixedDisk, list.Add(L"E:\\Scheibe"));
  // The parent of a listed folder is accepted.
  EXPECT_EQ(CWatchFolderList::eAdded, list.Add(L"D:\\Liste\\Eltern"));
  EXPECT_EQ(3u, list.GetItems().size());

  // Cancel: the list changed, the library did not.
  list.Remove(0);
  EXPECT_EQ(0x10000, WatchFlagOf("\\Liste\\Musik\\"));

  // OK without changes: nothing watched or unwatched, no walk.
  {
    CWatchFolderList same;
    same.Fill();
    const long walks = monitor.GetQueuedWalks();
    int watched = -1, unwatched = -1;
    same.Apply(&watched, &unwatched);
    EXPECT_EQ(0, watched);
    EXPECT_EQ(0, unwatched);
    EXPECT_EQ(walks, monitor.GetQueuedWalks());
  }

  // OK after removing "Musik", adding "Andere" and the parent "Eltern":
  // "Musik" is unwatched, "Andere" and "Eltern" are watched and walked, and
  // "Kind" (inside the new "Eltern") stays watched.
  CWatchFolderList edited;
  edited.Fill();
  for (size_t i = 0; i < edited.GetItems().size(); ++i)
    if (edited.GetItems()[i].GetPath().CompareNoCase(L"D:\\Liste\\Musik\\") == 0) edited.Remove(i);
  ASSERT_EQ(CWatchFolderList::eAdded, edited.Add(L"D:\\Liste\\Andere"));
  ASSERT_EQ(CWatchFolderList::eAdded, edited.Add(L"D:\\Liste\\Eltern"));
  int watched = -1, unwatched = -1;
  edited.Apply(&watched, &unwatched);
  EXPECT_EQ(2, watched);
  EXPECT_EQ(1, unwatched);
  EXPECT_EQ(0, WatchFlagOf("\\Liste\\Musik\\"));
  EXPECT_EQ(0x10000, WatchFlagOf("\\Liste\\Andere\\"));
  EXPECT_EQ(0x10000, WatchFlagOf("\\Liste\\Eltern\\"));
  EXPECT_EQ(0x10000, WatchFlagOf("\\Liste\\Eltern\\Kind\\"));
  EXPECT_TRUE(WaitForRow("andere.wav", std::chrono::seconds(60))) << "a newly watched folder is walked";
  EXPECT_FALSE(monitor.IsWatched(L"D:\\Liste\\Musik"));
  EXPECT_TRUE(monitor.IsWatched(L"D:\\Liste\\Andere"));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  for (const wchar_t* folder : {L"D:\\Liste\\Andere", L"D:\\Liste\\Eltern", L"D:\\Liste\\Eltern\\Kind"})
    ASSERT_EQ(0, monitor.MarkWatched(folder, false));
}

namespace {

std::atomic<int> g_libraryNotices{0};
LRESULT CALLBACK NoticeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CDelayedInitialization::kMsgLibraryChanged) {
    ++g_libraryNotices;
    CDelayedInitialization::OnLibraryChanged();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Stands for the main window: the library change watcher's notice queues
// the new-files check, as the main window does.
HWND NoticeWindow() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &NoticeWindowProc;
    wc.lpszClassName = L"DelayedInitNoticeSink";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, L"DelayedInitNoticeSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

}  // namespace

// The rest of the delayed start-up work: the per-user settings left over
// from a switched-off multi-user support are measured and, asked on the GUI
// thread and answered yes, deleted (the common ini, judged by configparser,
// forgets them); the portable-device search starts; every CD drive is
// refreshed on the GUI thread; the backup service, absent here, does not
// count as started; the GUI step makes the library change watcher, whose
// notice (the server's file-changed event) queues a new-files check that
// brings back a job left in the unfinished-jobs file: its folder's file
// reaches the library.
TEST(WatchFolders, TheDelayedStartupWorkAsksAboutOldSettingsRefreshesDrivesAndWatchesTheLibrary) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  ASSERT_TRUE(GuiCallWindow());
  const std::string scratch = Scratch("laterwork");
  MakeFolder('D', "Gemeldet");
  fs::copy_file(Tone(scratch, "gemeldet.wav", "640"), HostPath('D', "Gemeldet/gemeldet.wav"));
  const std::string jobsFile = scratch + "/UnfinishedScanJobs2.ini";
  Scope scope(jobsFile);
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));

  // Settings of a user from the time of per-user settings, 123 bytes.
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  ASSERT_FALSE(config->UsesUserProfiles()) << "the tests run with shared settings";
  OvOSAL::OvString oldWindows = config->GetCommonConfigDir().ToString();
  if (oldWindows.IsEmpty() || oldWindows[oldWindows.GetLength() - 1] != L'\\') oldWindows += L"\\";
  oldWindows += L"FruehererBenutzer\\";
  std::string commonHost = HostOf(config->GetCommonConfigDir().ToString());
  ASSERT_FALSE(commonHost.empty());
  const std::string oldHost = commonHost + "/FruehererBenutzer";
  fs::create_directories(oldHost + "/tiefer");
  { std::ofstream(oldHost + "/eins.ini") << std::string(100, 'x'); }
  { std::ofstream(oldHost + "/tiefer/zwei.ini") << std::string(23, 'y'); }
  // The folder of the user's own program ini is listed too: it is in use.
  const OvOSAL::OvString inUse = config->GetUserProgramIni().GetRootAndDir();
  {
    COVIniFile ini = config->OpenCommonProgramIni();
    ini.WriteString(L"UserDirectories", L"frueher", oldWindows);
    ini.WriteString(L"UserDirectories", L"jetzt", inUse);
    ASSERT_TRUE(ini.Save());
  }
  const std::string commonIni = HostOf(config->GetCommonProgramIni().ToString());

  const HWND window = NoticeWindow();
  ASSERT_NE(window, nullptr);
  struct Seen {
    std::vector<std::wstring> refreshed;
    std::vector<ULONGLONG> asked;
    int portableStarts = 0;
    int associationChecks = 0;
    bool offGuiThread = false;
  };
  auto seen = std::make_shared<Seen>();
  const DWORD guiThread = GetCurrentThreadId();
  SDelayedInitHooks hooks;
  hooks.startPortableDevices = [seen] {
    ++seen->portableStarts;
    return true;
  };
  hooks.cdDrives = [] { return std::vector<std::wstring>{L"X:\\", L"Y:\\"}; };
  hooks.refreshDrive = [seen, guiThread](const std::wstring& root) {
    if (GetCurrentThreadId() != guiThread) seen->offGuiThread = true;
    seen->refreshed.push_back(root);
  };
  hooks.askRemoveUserSettings = [seen, guiThread](ULONGLONG bytes) {
    if (GetCurrentThreadId() != guiThread) seen->offGuiThread = true;
    seen->asked.push_back(bytes);
    return true;
  };
  hooks.silentStart = [] { return false; };
  // The check finds nothing to ask about: the next question may come.
  hooks.checkAssociations = [seen, guiThread] {
    if (GetCurrentThreadId() != guiThread) seen->offGuiThread = true;
    ++seen->associationChecks;
    return 0;
  };
  hooks.mainWindow = [window] { return window; };
  hooks.makeChangeWatcher = [](HWND target, UINT message, ovdba::IOVDBFileWatcher** out) {
    return ovdba::CFileChangeWatcher::Construct(*Library::Get().access, target, message, out);
  };
  CDelayedInitialization::SetHooks(hooks);
  CDelayedInitialization::ReleaseChangeWatcher();

  const long runs = CDelayedInitialization::GetCompletedRuns();
  ASSERT_TRUE(CDelayedInitialization::Start(50));
  PumpUntil([&] { return CDelayedInitialization::HasChangeWatcher() && seen->refreshed.size() >= 2; },
            std::chrono::seconds(60));
  EXPECT_TRUE(CDelayedInitialization::WaitForDelayedInit(30000));
  ASSERT_EQ(runs + 1, CDelayedInitialization::GetCompletedRuns());
  const SDelayedInitFindings found = CDelayedInitialization::GetLastFindings();
  EXPECT_EQ(found.obsoleteUserSettings, 123u);
  EXPECT_TRUE(found.portableSearchStarted);
  EXPECT_EQ(1, seen->portableStarts);
  EXPECT_FALSE(found.backupServiceStarted) << "the backup service is not installed here";
  EXPECT_EQ(found.refreshedDrives, (std::vector<std::wstring>{L"X:\\", L"Y:\\"}));
  EXPECT_EQ(seen->refreshed, (std::vector<std::wstring>{L"X:\\", L"Y:\\"}));
  ASSERT_TRUE(CDelayedInitialization::HasChangeWatcher());
  EXPECT_EQ(seen->asked, (std::vector<ULONGLONG>{123u}));
  EXPECT_EQ(1, seen->associationChecks);
  EXPECT_FALSE(seen->offGuiThread);
  EXPECT_FALSE(fs::exists(oldHost)) << "the answer yes deletes the old settings";
  // The folder of the user's program ini is in use: never counted, never deleted.
  EXPECT_TRUE(fs::exists(HostOf(config->GetUserProgramIni().ToString()))) << "the settings in use went";
  FlushIniCache(true);
  EXPECT_EQ("<missing>", sonvera::testing::IniValue(commonIni, "UserDirectories", "frueher"));
  EXPECT_NE("<missing>", sonvera::testing::IniValue(commonIni, "UserDirectories", "jetzt"));

  // The server's file-changed event: the watcher's notice reaches the
  // window, the new-files check restores the job left for the folder.
  { std::ofstream(jobsFile) << "[Common]\nNumberOfEntries=1\n[Msg_0]\nType=1\nFlags=0\nOptions=9\nPath=D:\\Gemeldet\n"; }
  FlushIniCache(true);
  EXPECT_EQ(0, RowsOf("gemeldet.wav"));
  g_libraryNotices = 0;
  Exec("EXECUTE PROCEDURE SP_POST_FILE_CHANGED");
  PumpUntil([&] {
    Library::Get().access->GetDatabase()->DispatchEvents();
    return g_libraryNotices.load() > 0 && RowsOf("gemeldet.wav") > 0;
  }, std::chrono::seconds(60));
  EXPECT_GE(g_libraryNotices.load(), 1);
  EXPECT_EQ(1, RowsOf("gemeldet.wav"));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));

  // A silent start asks nothing and keeps the settings.
  fs::create_directories(oldHost);
  { std::ofstream(oldHost + "/drei.ini") << std::string(7, 'z'); }
  {
    COVIniFile ini = config->OpenCommonProgramIni();
    ini.WriteString(L"UserDirectories", L"frueher", oldWindows);
    ASSERT_TRUE(ini.Save());
  }
  hooks.silentStart = [] { return true; };
  CDelayedInitialization::SetHooks(hooks);
  SDelayedInitFindings silent;
  silent.obsoleteUserSettings = 7;
  EXPECT_EQ(0, CDelayedInitialization::RunGuiStep(silent));
  EXPECT_EQ(1u, seen->asked.size());
  EXPECT_EQ(1, seen->associationChecks) << "a silent start checked the associations";
  EXPECT_TRUE(fs::exists(oldHost + "/drei.ini"));

  // A start whose association check put its restore question asks nothing
  // else: the settings stay.
  hooks.silentStart = [] { return false; };
  hooks.checkAssociations = [seen] {
    ++seen->associationChecks;
    return 1;
  };
  CDelayedInitialization::SetHooks(hooks);
  EXPECT_EQ(0, CDelayedInitialization::RunGuiStep(silent));
  EXPECT_EQ(2, seen->associationChecks);
  EXPECT_EQ(1u, seen->asked.size()) << "a second question followed the restore question";
  EXPECT_TRUE(fs::exists(oldHost + "/drei.ini"));

  CDelayedInitialization::ReleaseChangeWatcher();
  EXPECT_FALSE(CDelayedInitialization::HasChangeWatcher());
  CDelayedInitialization::ClearHooks();
  {
    COVIniFile ini = config->OpenCommonProgramIni();
    ini.WriteString(L"UserDirectories", L"frueher", nullptr);
    ini.WriteString(L"UserDirectories", L"jetzt", nullptr);
    ini.Save();
  }
  fs::remove_all(oldHost);
  DestroyWindow(window);
}
