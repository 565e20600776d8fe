// The main window's drive, medium, portable-device and AutoPlay messages,
// headless on the default skin, with the drives' answers and the user's
// choice in the external-media dialog given by the test: which listeners,
// views and dialogs hear of each event, in which order.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "appgui/SkinImages.h"
#include "database/VolumeManager.h"
#include "disc/DriveManager.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "media/FileInfo.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/SkinnedControls.h"
#include "views/lists/ExplorerListbox.h"

namespace {
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);
using mwtest::Pump;
CRaradaDoApp& App() { return mwtest::App("devices"); }

std::vector<std::wstring> g_log;

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

// An explorer list that records what it is told instead of reading folders.
class RecordingExplorer : public CExplorerListBox {
 public:
  void OnDeviceChange(const wchar_t* drivePath, bool arrived) override {
    g_log.push_back(L"explorer " + Text(drivePath) + (arrived ? L" in" : L" out"));
  }
  bool NavigateToText(const wchar_t* text, COV_OVTLCViewItem*) override {
    g_log.push_back(L"navigate " + Text(text));
    return true;
  }
};

class RecordingDesktopTree : public CWnd, public IDriveChangeView {
 public:
  void OnDriveChange(const wchar_t* root, int kind) override {
    g_log.push_back(L"tree " + Text(root) + L" " + std::to_wstring(kind));
  }
};

class RecordingListeners : public IListenerDevice, public IListenerAudioCD, public IListenerPortable {
 public:
  void MediaChanged(int drive, bool arrived) override {
    g_log.push_back(L"device " + std::to_wstring(drive) + (arrived ? L" ready" : L" empty"));
  }
  void OnAudioCD(int drive) override { g_log.push_back(L"audiocd " + std::to_wstring(drive)); }
  void OnPortableChanged(int drive, const wchar_t* id, int removed) override {
    g_log.push_back(L"portable " + std::to_wstring(drive) + L" '" + Text(id) + L"' " + std::to_wstring(removed));
  }
};

// The concrete window whose current page shows the recording explorer and
// whose desktop tree is the recording one.
class DevicesWindow : public CJorvoGUI_Sonvera {
 public:
  CContentView* GetCurrentContentView() override { return explorerShown ? explorer.get() : nullptr; }
  CWnd* GetView(int id) override {
    if (id == 2957) return &tree;
    return CJorvoGUI_Sonvera::GetView(id);
  }
  // Made once the window set up the skin the list's pictures come from.
  std::unique_ptr<RecordingExplorer> explorer;
  RecordingDesktopTree tree;
  bool explorerShown = true;
};

constexpr int kStick = 4;  // E:
constexpr int kCd = 3;     // D:

class MainWindowDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    // The drive count as it is now counts as seen.
    App().HasDriveCountChanged();
    g_log.clear();
    CMainWindowDeviceServices& s = MainWindowDeviceServices();
    s.isDriveReady = [this](int drive) { return ready.count(drive) != 0; };
    s.driveType = [](int drive) -> UINT { return drive == kCd ? DRIVE_CDROM : drive == kStick ? DRIVE_REMOVABLE : DRIVE_FIXED; };
    s.isForeground = [this] { return foreground; };
    s.trackCount = [this](int) { return tracks; };
    s.readTrackInfo = [this](int, int) { return firstTrackReadable; };
    s.trackFileInfo = [](int, int index, CFileInfo& record) {
      record.SetFileType(index == 1 ? 1 : 2);  // the second track is a data track
      return true;
    };
    s.askExternalMedia = [this] {
      g_log.push_back(L"ask");
      if (whileAsking) whileAsking();
      return answer;
    };
    s.canMakeCurrent = [this](int) { return canMakeCurrent; };
    MainWindowDeviceListeners().AddListener(&listeners);
    MainWindowAudioCDListeners().AddListener(&listeners);
    MainWindowPortableListeners().AddListener(&listeners);
    window = std::make_unique<DevicesWindow>();
    ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    // The list's column pictures are not what these tests look at.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    window->explorer = std::make_unique<RecordingExplorer>();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    g_log.clear();
  }
  void TearDown() override {
    MainWindowDeviceListeners().RemoveListener(&listeners);
    MainWindowAudioCDListeners().RemoveListener(&listeners);
    MainWindowPortableListeners().RemoveListener(&listeners);
    if (window && window->GetSafeHwnd() != nullptr) window->DestroyWindow();
    if (window) window->explorer.reset();
    window.reset();
    Pump();
    ResetMainWindowDeviceServices();
    std::filesystem::remove(sonvera::win32::HostConfigDir() + "/drives.ini");
  }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(window->GetSafeHwnd(), message, wParam, lParam);
  }

  std::unique_ptr<DevicesWindow> window;
  RecordingListeners listeners;
  std::set<int> ready;
  bool foreground = true;
  int tracks = 0;
  bool firstTrackReadable = true;
  int answer = 2;
  bool canMakeCurrent = true;
  std::function<void()> whileAsking;
};

using Log = std::vector<std::wstring>;

}  // namespace

TEST_F(MainWindowDevicesTest, AStickArrivingTellsTheExplorerTheDesktopTreeAndThePortableListeners) {
  ready = {kStick};
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgDriveChange, kStick, 1));
  // No device event: a drive that is no CD drive goes to the portable listeners.
  EXPECT_EQ(g_log, (Log{L"explorer E:\\ in", L"tree E:\\ 1", L"portable 4 '' 0"}));
}

TEST_F(MainWindowDevicesTest, AStickPulledIsAMediumChangeWhileTheDriveLettersStay) {
  window->explorer->SetCurrentPathText(L"E:\\Musik\\");
  canMakeCurrent = false;
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgDriveChange, kStick, 0));
  // The explorer showed a folder on it: it goes to the drive list.
  EXPECT_EQ(g_log, (Log{L"device 4 empty", L"tree E:\\ 0", L"navigate DRIVELIST\\"}));
}

TEST_F(MainWindowDevicesTest, AStickPulledWithItsDriveLetterTellsThePortableListenersItWentAway) {
  // The number of drive letters changed since the last look.
  std::filesystem::create_directories(sonvera::win32::HostConfigDir());
  std::ofstream(sonvera::win32::HostConfigDir() + "/drives.ini") << "[Drives]\nR="
                                                                  << std::filesystem::absolute(sonvera::testing::TestRoot()).string()
                                                                  << "\n";
  window->explorer->SetCurrentPathText(L"C:\\");
  for (bool makeable : {false, true}) {
    g_log.clear();
    canMakeCurrent = makeable;
    EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgDriveChange, kStick, 0));
    const std::wstring removed = makeable ? L"0" : L"1";
    EXPECT_EQ(g_log, (Log{L"explorer E:\\ out", L"tree E:\\ 0", L"portable 4 '' " + removed})) << makeable;
    std::ofstream(sonvera::win32::HostConfigDir() + "/drives.ini") << "[Drives]\n";
  }
}

// drives.ini points M: at another folder of the same disk; the volume
// broadcasts of a reassigned letter (removal, then arrival) reach the
// window, whose drive handling makes the library read the letter again.
TEST_F(MainWindowDevicesTest, AReassignedLetterIsReadAgainByTheLibrary) {
  const std::string root = std::filesystem::absolute(sonvera::testing::TestRoot()).string();
  const std::string first = root + "/reassigned-first", second = root + "/reassigned-second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  const std::string ini = sonvera::win32::HostConfigDir() + "/drives.ini";
  std::filesystem::create_directories(sonvera::win32::HostConfigDir());
  const auto mapM = [&](const std::string& folder) {
    std::ofstream(ini + ".new") << "[Drives]\nM=" << folder << "\n";
    std::filesystem::rename(ini + ".new", ini);
  };
  const auto serialOfM = [] {
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformationW(L"M:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    return serial;
  };
  mapM(first);
  ovdba::CVolumeManager& library = ovdba::GetVolumeManager();
  library.InvalidateDrive(L"M:\\");
  const DWORD before = serialOfM();
  DWORD serial = 0;
  ASSERT_TRUE(library.GetVolumeInformation(L"M:\\Musik\\a.mp3", nullptr, &serial, nullptr, nullptr, nullptr));
  ASSERT_EQ(serial, before);
  mapM(second);
  const DWORD after = serialOfM();
  ASSERT_NE(after, before);

  const int kM = 'M' - 'A';
  MSG posted{};
  while (::PeekMessageW(&posted, window->GetSafeHwnd(), 1278, 1278, PM_REMOVE)) {
  }
  for (WPARAM event : {static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE), static_cast<WPARAM>(DBT_DEVICEARRIVAL)}) {
    DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << kM, 0};
    EXPECT_EQ(TRUE, Send(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume)));
  }
  // The drive manager posts its drive messages (1278), handled here.
  std::vector<std::pair<LONG_PTR, LPARAM>> drives;
  while (::PeekMessageW(&posted, window->GetSafeHwnd(), 1278, 1278, PM_REMOVE)) {
    drives.emplace_back(static_cast<LONG_PTR>(posted.wParam), posted.lParam);
    ::DispatchMessageW(&posted);
  }
  // Removal, then arrival; the drive manager's own look at the letters may
  // add an arrival for M: before or after them (a letter drives.ini did not
  // have when the window opened, or had with another folder).
  const auto removal = std::find(drives.begin(), drives.end(), std::pair<LONG_PTR, LPARAM>{kM, 0});
  ASSERT_NE(removal, drives.end()) << "no removal of M:";
  EXPECT_NE(std::find(removal, drives.end(), std::pair<LONG_PTR, LPARAM>{kM, 1}), drives.end())
      << "no arrival of M: after its removal";
  for (const auto& drive : drives) EXPECT_EQ(drive.first, kM);
  ASSERT_TRUE(library.GetVolumeInformation(L"M:\\Musik\\a.mp3", nullptr, &serial, nullptr, nullptr, nullptr));
  EXPECT_EQ(serial, after);
  EXPECT_EQ(library.GetLocation(L"M:\\Musik\\a.mp3"), 1u);
  OvOSAL::OvString found;
  ASSERT_EQ(library.GetDriveRootBySerial(after, 1, found), 0);
  EXPECT_STREQ(found, L"M:\\");
  EXPECT_EQ(library.GetDriveRootBySerial(before, 1, found), static_cast<HRESULT>(0x80000014));
}

TEST_F(MainWindowDevicesTest, DrivesOutsideTheLettersAreIgnored) {
  for (LONG_PTR drive : {-1L, 26L, 100L}) {
    EXPECT_EQ(0, Send(CRaradaDoDlg::kMsgDriveChange, static_cast<WPARAM>(drive), 2)) << drive;
    EXPECT_EQ(0, Send(CRaradaDoDlg::kMsgMediumChange, static_cast<WPARAM>(drive), 1)) << drive;
  }
  EXPECT_EQ(g_log, Log{});
}

TEST_F(MainWindowDevicesTest, AnAudioCdInFrontAsksAndEachAnswerDoesItsPart) {
  ready = {kCd};
  tracks = 3;
  struct Case {
    int answer;
    Log log;
  };
  const Case cases[] = {
      {1, {L"device 3 ready", L"ask", L"audiocd 3"}},
      {2, {L"device 3 ready", L"ask"}},
      {3, {L"device 3 ready", L"ask"}},
      {0, {L"device 3 ready", L"ask"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    answer = c.answer;
    EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgDriveChange, kCd, 1)) << c.answer;
    EXPECT_EQ(g_log, c.log) << c.answer;
  }
}

TEST_F(MainWindowDevicesTest, AnAudioCdBehindAnotherProgramOnlyTellsTheDeviceListeners) {
  ready = {kCd};
  tracks = 3;
  foreground = false;
  EXPECT_EQ(0, Send(CRaradaDoDlg::kMsgDriveChange, kCd, 1));
  EXPECT_EQ(g_log, (Log{L"device 3 ready"}));
  // Without tracks there is nothing to ask about either.
  g_log.clear();
  foreground = true;
  tracks = 0;
  EXPECT_EQ(0, Send(CRaradaDoDlg::kMsgMediumChange, kCd, 1));
  EXPECT_EQ(g_log, (Log{L"device 3 ready"}));
}

TEST_F(MainWindowDevicesTest, ADiscWhoseFirstTrackCannotBeReadIsShownInTheExplorer) {
  ready = {kCd};
  tracks = 2;
  firstTrackReadable = false;
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgMediumChange, kCd, 1));
  EXPECT_EQ(g_log, (Log{L"device 3 ready", L"navigate D:\\"}));
}

TEST_F(MainWindowDevicesTest, AnEmptiedCdDriveMovesTheExplorerOffItsFolder) {
  window->explorer->SetCurrentPathText(L"d:\\Album\\");
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgDriveChange, kCd, 0));
  EXPECT_EQ(g_log, (Log{L"device 3 empty", L"tree D:\\ 0", L"navigate DRIVELIST\\"}));
  // Another folder stays; without an explorer list the answer is 0.
  g_log.clear();
  window->explorer->SetCurrentPathText(L"C:\\Musik\\");
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgMediumChange, kCd, 0));
  window->explorerShown = false;
  EXPECT_EQ(0, Send(CRaradaDoDlg::kMsgMediumChange, kCd, 0));
  EXPECT_EQ(g_log, (Log{L"device 3 empty", L"tree D:\\ 0", L"device 3 empty", L"tree D:\\ 0"}));
}

TEST_F(MainWindowDevicesTest, AMediumChangeDuringTheQuestionIsHandledAfterIt) {
  ready = {kCd};
  tracks = 1;
  answer = 1;
  // While the question is open (its dialog loop runs), the stick's drive
  // changes: the window is busy and answers 0 at once...
  LRESULT nested = -1;
  whileAsking = [&] {
    whileAsking = nullptr;
    nested = Send(CRaradaDoDlg::kMsgMediumChange, kStick, 0);
  };
  EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgMediumChange, kCd, 1));
  EXPECT_EQ(0, nested);
  EXPECT_EQ(g_log, (Log{L"device 3 ready", L"ask", L"audiocd 3"}));
  // ...and handles it once the first one ended.
  Pump();
  EXPECT_EQ(g_log, (Log{L"device 3 ready", L"ask", L"audiocd 3", L"device 4 empty", L"tree E:\\ 0"}));
}

TEST_F(MainWindowDevicesTest, PortableDevicesReachTheListenersExceptVolumeDevices) {
  struct Case {
    const wchar_t* id;
    LPARAM kind;
    Log log;
  };
  const Case cases[] = {
      {L"\\\\?\\usb#vid_0781&pid_5567#player", 1, {L"portable -1 '\\\\?\\usb#vid_0781&pid_5567#player' 0"}},
      {L"\\\\?\\usb#vid_0781&pid_5567#player", 0, {L"portable -1 '\\\\?\\usb#vid_0781&pid_5567#player' 1"}},
      {L"\\\\?\\SWD#WPDBUSENUM#_??_USBSTOR#UMB#disk", 1, {}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    const size_t length = std::wcslen(c.id);
    auto* heap = new wchar_t[length + 1];
    std::wmemcpy(heap, c.id, length + 1);
    EXPECT_EQ(1, Send(CRaradaDoDlg::kMsgPortableDevice, reinterpret_cast<WPARAM>(heap), c.kind));
    EXPECT_EQ(g_log, c.log) << c.kind;
  }
}

TEST_F(MainWindowDevicesTest, AutoPlayRequests) {
  const LRESULT fail = static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  // A device event posts the portable-device message with its own copy.
  std::wstring id = L"WPD-Player-7";
  EXPECT_EQ(fail, Send(CRaradaDoDlg::kMsgAutoPlay, reinterpret_cast<WPARAM>(id.data()),
                       reinterpret_cast<LPARAM>(L"deviceremoval")));
  id = L"overwritten";
  Pump();
  EXPECT_EQ(g_log, (Log{L"portable -1 'WPD-Player-7' 1"}));
  // A picture card with a drive letter: the drive is looked at again and
  // message 1278 (drive, 0) follows; the explorer is not opened.
  MSG stale;
  while (::PeekMessageW(&stale, window->GetSafeHwnd(), 1278, 1278, PM_REMOVE)) {
  }
  EXPECT_EQ(fail, Send(CRaradaDoDlg::kMsgAutoPlay, 0x80, reinterpret_cast<LPARAM>(L"F:\\DCIM\\")));
  // (The drive manager's look may also tell of a letter an earlier test of
  // this process mapped or unmapped.)
  MSG posted{};
  bool lookedAtF = false;
  while (!lookedAtF && ::PeekMessageW(&posted, window->GetSafeHwnd(), 1278, 1278, PM_REMOVE))
    lookedAtF = posted.wParam == 5u && posted.lParam == 0;
  EXPECT_TRUE(lookedAtF) << "no message 1278 (5, 0) for F:";
  // A network path is no drive; nothing without content flags.
  EXPECT_EQ(fail, Send(CRaradaDoDlg::kMsgAutoPlay, 0x80, reinterpret_cast<LPARAM>(L"\\\\server\\share\\")));
  EXPECT_EQ(fail, Send(CRaradaDoDlg::kMsgAutoPlay, 0, reinterpret_cast<LPARAM>(L"F:\\")));
  EXPECT_FALSE(::PeekMessageW(&posted, window->GetSafeHwnd(), 1278, 1278, PM_REMOVE))
      << "drive " << static_cast<LONG_PTR>(posted.wParam) << " kind " << posted.lParam;
}

namespace {
// A "User32.dll" that has the two functions (this system's has neither):
// they record what the window asks.
struct RegisteredFilter {
  HANDLE recipient = nullptr;
  std::vector<unsigned char> filter;
  DWORD flags = 99;
  int calls = 0;
};
RegisteredFilter g_registered;
std::vector<void*> g_unregistered;
int g_handle = 0;

void* FakeRegister(HANDLE recipient, void* filter, DWORD flags) {
  ++g_registered.calls;
  g_registered.recipient = recipient;
  const auto* bytes = static_cast<const unsigned char*>(filter);
  g_registered.filter.assign(bytes, bytes + *static_cast<const DWORD*>(filter));
  g_registered.flags = flags;
  return &g_handle;
}
BOOL FakeUnregister(void* handle) {
  g_unregistered.push_back(handle);
  return TRUE;
}
}  // namespace

TEST_F(MainWindowDevicesTest, TheWindowRegistersForPortableDeviceInterfacesWhenUser32HasTheFunction) {
  // Without the functions the window made in SetUp registered nothing.
  EXPECT_EQ(nullptr, CRaradaDoDlg::GetDeviceInterfaceNotification());
  CRaradaDoDlg::UnregisterDeviceInterfaceNotification();
  static const sonvera::win32::BuiltinExport kExports[] = {
      {"RegisterDeviceNotificationA", reinterpret_cast<FARPROC>(&FakeRegister)},
      {"UnregisterDeviceNotification", reinterpret_cast<FARPROC>(&FakeUnregister)},
  };
  sonvera::win32::RegisterBuiltinModule(L"user32.dll", kExports, 2);
  auto second = std::make_unique<DevicesWindow>();
  ASSERT_TRUE(second->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  ASSERT_EQ(1, g_registered.calls);
  EXPECT_EQ(second->GetSafeHwnd(), g_registered.recipient);
  EXPECT_EQ(0u, g_registered.flags);
  // Size 32, device type 5, reserved 0, {6AC27878-A6FA-4155-BA85-F98F491D4F33}, an empty name.
  const std::vector<unsigned char> expected = {32,   0,    0,    0,    5,    0,    0,    0,    0,    0,    0,
                                               0,    0x78, 0x78, 0xC2, 0x6A, 0xFA, 0xA6, 0x55, 0x41, 0xBA, 0x85,
                                               0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33, 0,    0,    0,    0};
  EXPECT_EQ(expected, g_registered.filter);
  EXPECT_EQ(&g_handle, CRaradaDoDlg::GetDeviceInterfaceNotification());
  // The exit's unregistration gives that handle back, once.
  CRaradaDoDlg::UnregisterDeviceInterfaceNotification();
  CRaradaDoDlg::UnregisterDeviceInterfaceNotification();
  EXPECT_EQ(std::vector<void*>{&g_handle}, g_unregistered);
  EXPECT_EQ(nullptr, CRaradaDoDlg::GetDeviceInterfaceNotification());
  second->DestroyWindow();
  if (second) second->explorer.reset();
  Pump();
}

TEST_F(MainWindowDevicesTest, TheNavigatorsDriveManagerIsTheWindowsCdDrivesAndDeviceList) {
  IDeviceDriveManager* drives = GetMainWindowDriveSeam();
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(1, drives->GetOpticalDriveCount());
  CString root;
  ASSERT_TRUE(drives->GetOpticalDrive(0, root));
  EXPECT_EQ(std::wstring(L"D:\\"), static_cast<const wchar_t*>(root));
  EXPECT_FALSE(drives->GetOpticalDrive(1, root));
  tracks = 2;
  EXPECT_TRUE(drives->HasMoreThanOneTrack(kCd));
  EXPECT_FALSE(drives->Eject(L"D:\\"));
  // A listener the navigator adds hears the window's medium changes; once
  // removed it hears nothing.
  RecordingListeners navigator;
  drives->AddDeviceListener(&navigator);
  MainWindowDeviceListeners().RemoveListener(&listeners);
  ready = {kCd};
  foreground = false;
  Send(CRaradaDoDlg::kMsgMediumChange, kCd, 1);
  drives->RemoveDeviceListener(&navigator);
  Send(CRaradaDoDlg::kMsgMediumChange, kCd, 1);
  EXPECT_EQ(g_log, (Log{L"device 3 ready"}));
}
