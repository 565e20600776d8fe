// The device manager: devices reported twice are settled by plug-in order,
// plug-in files get their threads in sorted order, and the whole road with
// the mass-storage plug-in: a folder that looks like a player is found,
// listed, written to and ejected.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "config/SettingsLibrary.h"
#include "media/GuiThreadCalls.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "portable/actions/DeviceActions.h"
#include "portable/devices/ThreadedPortableManager.h"

namespace fs = std::filesystem;
using namespace portable;

namespace {

// The test's own thread plays the GUI thread: posted calls wait in a queue
// until the test pumps them.
class TestGuiCalls : public IGuiThreadCalls {
 public:
  // The constructing thread's id is kept as the GUI thread's, so the object has to be built on the
  // thread that will later pump. As a member of the fixture it is.
  TestGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  // Queues the call and returns at once, whatever thread asks. The lock is needed because plug-in
  // threads may post while the test's thread is taking calls out.
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  // On the GUI thread the call runs directly. From another thread it is refused instead of waited
  // for: the test's thread may be blocked on an action just then and not pumping, so a waiting
  // sender could hang. The timeout is ignored.
  bool Send(std::function<void()> call, DWORD) override {
    if (!IsGuiThread()) return false;
    call();
    return true;
  }
  // Runs posted calls until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    // The condition is tested before the clock, so one that already holds succeeds without running
    // a call. The deadline is looked at between calls and does not interrupt one that is running.
    // With a condition that stays false this becomes a timed drain of the queue.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> call;
      {
        // The lock covers just the removal from the queue. The call itself runs after the scope
        // has closed, because it may post again and std::mutex cannot be locked twice by the same
        // thread.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_calls.empty()) {
          call = std::move(m_calls.front());
          m_calls.pop_front();
        }
      }
      if (call)
        call();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

// Counts notices from zero, so tests that wait for `finished == 1` need a fresh listener for each
// scan.
class Listener : public IPortableManagerListener {
 public:
  void OnDeviceListChanged() override { ++changes; }
  void OnScanFinished() override { ++finished; }
  int changes = 0;
  int finished = 0;
};

// A letter of 0 stands for a device without a drive letter. The new object goes straight into a
// counted pointer, which the caller owns.
CRCPtr<IPortableInfo> Identity(const wchar_t* canonical, const wchar_t* display, wchar_t letter, const wchar_t* id) {
  auto* info = new CPortableInfo;
  info->Set(canonical, display, letter, id);
  return CRCPtr<IPortableInfo>(info);
}

// Keeps the order in which the manager enumerates, so comparing the result with a list checks the
// order of the devices as well as their names.
std::vector<std::wstring> DisplayNames(CThreadedPortableManager& manager) {
  std::vector<CRCPtr<IPortable>> devices;
  manager.GetDeviceEnum(devices);
  std::vector<std::wstring> names;
  for (auto& d : devices) {
    std::wstring canonical, display;
    d->GetNames(canonical, display);
    names.push_back(display);
  }
  return names;
}

// One call of OnDeviceFound. `thread` picks from an array of two, so it has to be 0 or 1.
struct Report {
  int thread;  // index of the reporting plug-in thread
  const wchar_t* canonical;
  const wchar_t* display;
  wchar_t letter;
  const wchar_t* id;
};

// `changes` tells a replacement from a dropped report where the list alone could not. A replaced
// entry gives one listed device but 2 changes, one for adding and one for replacing; a dropped
// second report leaves the count at 1.
struct SettleCase {
  const char* what;
  std::vector<Report> reports;
  std::vector<std::wstring> listed;
  int changes;
};

// Reports are handed to the manager directly, without a scan, so the table fixes their order. For
// drive F, index 0 followed by index 1 ends with the entry of index 1; the same two reports in the
// opposite order end there too, with one change less.
TEST(ThreadedPortableManager, SettlesDevicesReportedTwice) {
  const SettleCase cases[] = {
      {"a later plug-in replaces the entry",
       {{0, L"MSC:F:", L"first", L'F', L""}, {1, L"WPD:F:", L"second", L'F', L""}},
       {L"second"},
       2},
      {"an earlier plug-in's second report is dropped",
       {{1, L"WPD:F:", L"second", L'F', L""}, {0, L"MSC:F:", L"first", L'F', L""}},
       {L"second"},
       1},
      {"the same plug-in twice",
       {{0, L"MSC:F:", L"first", L'F', L""}, {0, L"MSC:F:", L"again", L'F', L""}},
       {L"first"},
       1},
      {"an iPod keeps its entry against a Windows portable device",
       {{0, L"iPod:F:", L"pod", L'F', L""}, {1, L"WPD:F:", L"wpd", L'F', L""}},
       {L"pod"},
       1},
      {"without letters by the names after the prefix",
       {{0, L"MSC:player", L"first", 0, L"id1"}, {1, L"MTP:PLAYER", L"second", 0, L"id2"}},
       {L"second"},
       2},
      {"a device without letter and id is not listed", {{0, L"MSC:x", L"x", 0, L""}}, {}, 0},
      {"a drive that is not ready is not listed", {{0, L"MSC:G:", L"g", L'G', L""}}, {}, 0},
      {"different devices are both listed",
       {{0, L"MSC:F:", L"f", L'F', L""}, {1, L"MSC:H:", L"h", L'H', L""}},
       {L"f", L"h"},
       2},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CThreadedPortableManager manager;
    manager.SetPluginFolder(sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/noplugins"));
    // Drives are numbered from A as 0, so 'G' - 'A' is 6 and just that drive counts as not ready.
    // F (5) and H (7) pass.
    manager.SetDriveTest([](int drive) { return drive != 'G' - 'A'; });
    Listener listener;
    manager.AddListener(&listener);
    // The second argument is the plug-in's index, which decides between two reports of one device.
    // It equals the position in this array, so `r.thread` serves for both.
    CRCPtr<CPortableThread> threads[] = {CRCPtr<CPortableThread>(new CPortableThread(L"", 0)),
                                         CRCPtr<CPortableThread>(new CPortableThread(L"", 1))};
    for (const Report& r : c.reports)
      manager.OnDeviceFound(Identity(r.canonical, r.display, r.letter, r.id).Get(), threads[r.thread].Get());
    EXPECT_EQ(DisplayNames(manager), c.listed);
    EXPECT_EQ(listener.changes, c.changes);
    // The listener is declared after the manager and so is destroyed before it. Without this line
    // the manager would still hold a pointer to it during its own destruction.
    manager.RemoveListener(&listener);
  }
}

// What a device's listener heard, in order.
class DeviceEvents : public IPortableDeviceListener {
 public:
  // The fraction is cut to whole percent, not rounded: 0.999 is recorded as 99, so a "progress
  // 100" entry proves that the fraction really reached 1.
  void OnProgress(double fraction, int pending) override {
    events.push_back("progress " + std::to_string(static_cast<int>(fraction * 100)) + " " + std::to_string(pending));
  }
  void OnBusy() override { events.push_back("busy"); }
  void OnReady() override { events.push_back("ready"); }
  std::vector<std::string> events;
};

// A file that does not exist reads as an empty string. The eject test relies on this for the case
// in which udisksctl is not called and no log is written.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct EjectCase {
  const char* what;
  bool mounted;       // the drive's folder is a block device's mount point
  int udisksExit;     // what the stand-in udisksctl answers
  bool ejected;
  const char* calls;  // what udisksctl was asked, one line per call
};

// A drive player's eject goes to udisks2; a stand-in udisksctl earlier in
// PATH records its arguments, the mount table is a file of the test's.
TEST(ThreadedPortableManager, EjectsADrivesMediumThroughUdisks) {
  const EjectCase cases[] = {
      {"a mounted medium", true, 0,  true,
       "unmount --no-user-interaction -b /dev/sdz1\npower-off --no-user-interaction -b /dev/sdz1\n"},
      {"a plain folder is refused", false, 0, false, ""},
      {"a refused unmount is tried three times", true, 1, false,
       "unmount --no-user-interaction -b /dev/sdz1\nunmount --no-user-interaction -b /dev/sdz1\n"
       "unmount --no-user-interaction -b /dev/sdz1\n"},
  };
  const fs::path base = fs::path(sonvera::testing::TestRoot()) / "eject";
  const fs::path bin = base / "bin", stick = base / "media" / "STICK", log = base / "udisks.log";
  fs::create_directories(bin);
  fs::create_directories(stick);
  fs::create_directories(sonvera::win32::HostConfigDir());
  std::ofstream(fs::path(sonvera::win32::HostConfigDir()) / "drives.ini") << "[Drives]\nM=" << stick.string() << "\n";
  // Copied into a string before PATH is changed, since setenv may invalidate the pointer that
  // getenv returned. The copy is also what the end of the test puts back.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  for (const EjectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The script appends to the log, so the lines of the case before would otherwise be compared
    // again.
    fs::remove(log);
    {
      // The inner scope closes the stream before the script is used. That flushes its text, and
      // Linux refuses to execute a file that is still open for writing.
      std::ofstream script(bin / "udisksctl");
      script << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\nexit " << c.udisksExit << "\n";
    }
    // A file made by ofstream has no execute bit, and a command without one cannot be run from
    // PATH.
    fs::permissions(bin / "udisksctl", fs::perms(0755));
    const fs::path mounts = base / "mounts";
    {
      std::ofstream table(mounts);
      table << "proc /proc proc rw 0 0\n";
      // This line ties the folder that drive M leads to with a block device. Without it the table
      // still has its proc entry, but nothing names the folder as a mount point, and the eject is
      // expected to fail before udisksctl is called.
      if (c.mounted) table << "/dev/sdz1 " << stick.string() << " vfat rw 0 0\n";
    }
    setenv("SONVERA_MOUNTS_FILE", mounts.c_str(), 1);
    CThreadedPortableManager manager;
    manager.SetDriveTest([](int) { return true; });
    CRCPtr<CPortableThread> thread(new CPortableThread(L"", 0));
    manager.OnDeviceFound(Identity(L"MSC:M:", L"Stick", L'M', L"").Get(), thread.Get());
    std::vector<CRCPtr<IPortable>> devices;
    manager.GetDeviceEnum(devices);
    ASSERT_EQ(devices.size(), 1u);
    // With exit code 0 one unmount is followed by one power-off, two lines in the log. With exit
    // code 1 the unmount is repeated until three lines stand there, no power-off follows, and
    // Eject answers false.
    EXPECT_EQ(manager.Eject(devices[0].Get()), c.ejected);
    EXPECT_EQ(ReadAll(log), c.calls);
  }
  unsetenv("SONVERA_MOUNTS_FILE");
  setenv("PATH", path.c_str(), 1);
}

// Gives a test a GUI thread it can pump and a plug-in folder of its own. The GUI calls are
// registered before the test body makes a manager, and taken back before `m_gui` is destroyed.
class PluginFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGuiThreadCalls(&m_gui);
    // The counter gives each test of this fixture in the process a new folder, so plug-ins copied
    // by one are not loaded by the next.
    m_plugins = fs::path(sonvera::testing::TestRoot()) / ("plugins-" + std::to_string(++s_run));
    fs::create_directories(m_plugins);
    // Set explicitly because create_directories depends on the umask. With a umask of 002 the
    // folder would be 0775, a mode from which plug-ins are not loaded.
    fs::permissions(m_plugins, fs::perms(0755));
  }
  void TearDown() override { SetGuiThreadCalls(nullptr); }

  static inline int s_run = 0;
  TestGuiCalls m_gui;
  fs::path m_plugins;
};

TEST_F(PluginFolderTest, PluginThreadsAreNumberedInNameOrderWithoutRegardToCase) {
  fs::path source = fs::path(PORTABLE_TEST_PLUGINS) / "IOvPU_test_accepted.so";
  // In byte order "IOvPU_B" would come first.
  fs::copy_file(source, m_plugins / "IOvPU_B.so");
  fs::copy_file(source, m_plugins / "IOvPU_a.so");
  fs::copy_file(source, m_plugins / "Other_c.so");
  // The variable's name ends in the plug-in's file name without its extension, so two copies of
  // one library can report different things. The value holds canonical name, display name and
  // drive letter, parted by bars. Both copies claim drive F, which forces the manager to choose.
  setenv("TEST_DEVICES_IOvPU_a", "MSC:F:|from a|F", 1);
  setenv("TEST_DEVICES_IOvPU_B", "MSC:F:|from B|F", 1);
  {
    CThreadedPortableManager manager;
    manager.SetPluginFolder(sonvera::win32::HostToMappedPath(m_plugins.string()));
    manager.SetDriveTest([](int) { return true; });
    Listener listener;
    manager.AddListener(&listener);
    ASSERT_TRUE(manager.ScanForDevices());
    // Three libraries lie in the folder but two threads are expected: Other_c.so lacks the IOvPU_
    // prefix of the others.
    EXPECT_EQ(manager.GetThreadCount(), 2u);
    ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.finished == 1; }));
    // Whichever report came first, the plug-in with the higher index wins.
    EXPECT_EQ(DisplayNames(manager), std::vector<std::wstring>{L"from B"});
    manager.RemoveListener(&listener);
  }
  // The variables are removed after the inner block has ended the manager, so they stay set for as
  // long as its plug-ins may be running.
  unsetenv("TEST_DEVICES_IOvPU_a");
  unsetenv("TEST_DEVICES_IOvPU_B");
}

// The modes are octal permission bits, and `threads` is the number of plug-ins expected to load, 1
// or 0. Each refused case differs from the first in one respect, so a failure points at the check
// concerned.
struct TrustCase {
  const char* what;
  unsigned folderMode;
  unsigned fileMode;
  bool linkFromOpenFolder;  // the plug-in is a link to a file in a folder others can write
  size_t threads;
};

TEST_F(PluginFolderTest, LoadsPluginsOnlyWhereNoOtherUserCanWrite) {
  const TrustCase cases[] = {
      {"closed folder and file", 0755, 0755, false, 1},
      {"folder others can write", 0777, 0755, false, 0},
      {"folder the group can write", 0775, 0755, false, 0},
      {"file others can write", 0755, 0757, false, 0},
      {"file the group can write", 0755, 0775, false, 0},
      {"link to a file in an open folder", 0755, 0755, true, 0},
  };
  int n = 0;
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = m_plugins / ("case" + std::to_string(++n));
    fs::create_directories(folder);
    fs::path file = folder / "IOvPU_t.so";
    if (c.linkFromOpenFolder) {
      // The link lies in a closed folder and the library itself has a closed mode; just the folder
      // holding the library is open. The case therefore passes only if the link's target is looked
      // at, not merely the place where the link was found.
      const fs::path open = m_plugins / ("open" + std::to_string(n));
      fs::create_directories(open);
      fs::permissions(open, fs::perms(0777));
      fs::copy_file(fs::path(PORTABLE_TEST_PLUGINS) / "IOvPU_test_accepted.so", open / "IOvPU_t.so");
      fs::permissions(open / "IOvPU_t.so", fs::perms(c.fileMode));
      fs::create_symlink(open / "IOvPU_t.so", file);
    } else {
      fs::copy_file(fs::path(PORTABLE_TEST_PLUGINS) / "IOvPU_test_accepted.so", file);
      fs::permissions(file, fs::perms(c.fileMode));
    }
    // Set with chmod semantics, so the umask does not alter the mode under test. In the link case
    // this is the folder of the link, not that of the library.
    fs::permissions(folder, fs::perms(c.folderMode));
    CThreadedPortableManager manager;
    manager.SetPluginFolder(sonvera::win32::HostToMappedPath(folder.string()));
    // Loads plug-ins without asking for a device scan, so the thread count can be read at once and
    // nothing has to be pumped.
    manager.ScanPlugins();
    EXPECT_EQ(manager.GetThreadCount(), c.threads);
  }
}

// Guards `g_scans`, because the observer may be called on a plug-in's thread while the test's
// thread clears or reads the list.
std::mutex g_scanLock;
std::vector<std::string> g_scans;
// Other events are ignored, so the test can demand a list of exactly one entry.
void ObserveScan(const char* event) {
  std::lock_guard<std::mutex> hold(g_scanLock);
  if (std::string(event) == "fast" || std::string(event) == "intensive") g_scans.emplace_back(event);
}

TEST_F(PluginFolderTest, ScansAreFastUnlessTheIntensiveScanIsSet) {
  fs::copy_file(fs::path(PORTABLE_TEST_PLUGINS) / "IOvPU_test_accepted.so", m_plugins / "IOvPU_scan.so");
  char address[32];
  // The function's address travels as hexadecimal text in an environment variable. This works
  // because the plug-in is loaded into the same process. A 64-bit address takes 16 digits and the
  // closing null, well within the 32 bytes.
  std::snprintf(address, sizeof address, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&ObserveScan)));
  setenv("TEST_PLUGIN_OBSERVER", address, 1);
  const int saved = g_regPortable_UseIntensiveScan;
  for (int intensive : {0, 1}) {
    SCOPED_TRACE(intensive);
    {
      // The lock is given back before the scan starts; held any longer, it would block the
      // observer, and the scan could not finish.
      std::lock_guard<std::mutex> hold(g_scanLock);
      g_scans.clear();
    }
    g_regPortable_UseIntensiveScan = intensive;
    CThreadedPortableManager manager;
    manager.SetPluginFolder(sonvera::win32::HostToMappedPath(m_plugins.string()));
    Listener listener;
    manager.AddListener(&listener);
    manager.ScanForDevices();
    ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.finished == 1; }));
    manager.RemoveListener(&listener);
    // Declared last and therefore released first when the round ends, so the manager is destroyed
    // with the lock free and a late observer call cannot block on it.
    std::lock_guard<std::mutex> hold(g_scanLock);
    EXPECT_EQ(g_scans, std::vector<std::string>{intensive ? "intensive" : "fast"});
  }
  g_regPortable_UseIntensiveScan = saved;
  unsetenv("TEST_PLUGIN_OBSERVER");
}

TEST_F(PluginFolderTest, CapacityIsAskedOnceUntilTheAnswerCame) {
  fs::copy_file(fs::path(PORTABLE_TEST_PLUGINS) / "IOvPU_test_accepted.so", m_plugins / "IOvPU_cap.so");
  setenv("TEST_DEVICES_IOvPU_cap", "MSC:F:|cap|F", 1);
  CThreadedPortableManager manager;
  manager.SetPluginFolder(sonvera::win32::HostToMappedPath(m_plugins.string()));
  manager.SetDriveTest([](int) { return true; });
  Listener listener;
  manager.AddListener(&listener);
  manager.ScanForDevices();
  ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.finished == 1; }));
  std::vector<CRCPtr<IPortable>> devices;
  manager.GetDeviceEnum(devices);
  ASSERT_EQ(devices.size(), 1u);
  uint64_t total = 0, used = 0;
  // The first call finds no answer yet and returns false. The second does too, since nothing has
  // been pumped in between.
  EXPECT_FALSE(devices[0]->GetCapacity(&total, &used));
  EXPECT_FALSE(devices[0]->GetCapacity(&total, &used));
  // The query itself is the condition: it is repeated between posted calls until the answer has
  // arrived, and fills both numbers in the round in which it returns true.
  ASSERT_TRUE(m_gui.PumpUntil([&] { return devices[0]->GetCapacity(&total, &used); }));
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(used, 250u);
  manager.RemoveListener(&listener);
  unsetenv("TEST_DEVICES_IOvPU_cap");
}

// The road with the mass-storage plug-in the program ships.
TEST_F(PluginFolderTest, FindsListsFillsAndEjectsAFolderPlayer) {
  fs::path root = m_plugins / "player";
  fs::create_directories(root / "Music");
  std::ofstream(root / "Music" / "old.mp3", std::ios::binary) << std::string(1234, 'x');
  // A real folder beside the player. A target such as \Music\..\..\outside, if followed, would
  // climb from Music to the player, then to the plug-in folder, and arrive here. The later
  // refusals thus cannot be explained by a missing folder.
  fs::path outside = m_plugins / "outside";
  fs::create_directories(outside);
  fs::path local = m_plugins / "new song.mp3";
  std::string content;
  // The bytes run 0, 31, 62 and so on modulo 251. As 251 is prime, the pattern repeats after 251
  // bytes, which does not divide any power-of-two buffer size, so a block lost, doubled or swapped
  // in copying shows up in the comparison. 70000 bytes are 278 such rounds and 222 bytes.
  for (int i = 0; i < 70000; ++i) content += static_cast<char>(i * 31 % 251);
  std::ofstream(local, std::ios::binary) << content;
  fs::create_directories(sonvera::win32::HostConfigDir());
  std::ofstream(fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini")
      << "[Folders]\nTestplayer=" << root.string() << "\n";

  CThreadedPortableManager manager;
  manager.SetPluginFolder(sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR));
  Listener listener;
  manager.AddListener(&listener);
  ASSERT_TRUE(manager.ScanForDevices());
  ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.finished == 1; }));
  ASSERT_EQ(DisplayNames(manager), std::vector<std::wstring>{L"Testplayer"});
  std::vector<CRCPtr<IPortable>> devices;
  manager.GetDeviceEnum(devices);
  // A plain pointer, valid because `devices` keeps its reference until the test ends.
  IPortable* player = devices[0].Get();
  EXPECT_TRUE(player->IsConnected());
  std::wstring id;
  EXPECT_TRUE(player->GetDeviceId(id));

  // Queues an action and waits for its result. The local reference keeps the action alive while
  // its state is read, which lets callers pass a bare `new`; callers that need the results
  // afterwards hold a reference of their own.
  auto run = [&](CPortableDeviceActionBase* action) {
    CRCPtr<CPortableDeviceActionBase> hold(action);
    EXPECT_TRUE(player->QueueAction(action));
    // Blocks the test's thread without pumping, so the action has to finish without help from the
    // GUI thread. Notices it posts stay queued until a later PumpUntil.
    action->WaitDone(10000);
    EXPECT_TRUE(action->IsDone());
    return action->Succeeded();
  };

  CRCPtr<CPDAScanDirectory> top(new CPDAScanDirectory(L"\\"));
  ASSERT_TRUE(run(top.Get()));
  ASSERT_EQ(top->GetObjects().size(), 1u);
  EXPECT_EQ(top->GetObjects()[0].name, L"Music");
  EXPECT_TRUE(top->GetObjects()[0].IsFolder());
  EXPECT_EQ(top->GetObjects()[0].path, L"\\Music\\");

  // The target is written in lower case while the folder on disk is "Music". The file has to
  // arrive in the existing folder, so names are matched without regard to case even on a file
  // system that tells them apart.
  CRCPtr<CPDAFileTransferer> copy(
      new CPDAFileTransferer({sonvera::win32::HostToMappedPath(local.string())}, L"\\music"));
  ASSERT_TRUE(run(copy.Get()));
  EXPECT_EQ(copy->GetCopiedCount(), 1);
  EXPECT_EQ(ReadAll(root / "Music" / "new song.mp3"), content);
  // No partial file may remain beside the finished copy.
  EXPECT_FALSE(fs::exists(root / "Music" / "new song.mp3.part"));

  CRCPtr<CPDAScanDirectory> music(new CPDAScanDirectory(L"\\Music"));
  ASSERT_TRUE(run(music.Get()));
  ASSERT_EQ(music->GetObjects().size(), 2u);
  EXPECT_EQ(music->GetObjects()[0].name, L"new song.mp3");
  EXPECT_EQ(music->GetObjects()[0].size, content.size());
  EXPECT_EQ(music->GetObjects()[0].fileType, 4u);
  EXPECT_EQ(music->GetObjects()[1].name, L"old.mp3");
  EXPECT_EQ(music->GetObjects()[1].size, 1234u);

  // A folder that cannot be entered ends the copy with a report; names
  // never lead out of the player.
  for (const wchar_t* target : {L"\\Nope", L"\\..\\outside", L"\\Music\\..\\..\\outside"}) {
    CRCPtr<CPDAFileTransferer> refused(
        new CPDAFileTransferer({sonvera::win32::HostToMappedPath(local.string())}, target));
    EXPECT_FALSE(run(refused.Get()));
    // A refusal has to leave a message as well as fail, and must not count the file as copied.
    EXPECT_FALSE(refused->GetError().empty());
    EXPECT_EQ(refused->GetCopiedCount(), 0);
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(root / "Nope"));

  EXPECT_TRUE(run(new CPDACreateDirectory(L"\\Music", L"Neu")));
  EXPECT_TRUE(fs::is_directory(root / "Music" / "Neu"));
  // As a new folder's name ".." would lead upward, so it is refused just like in a copy's target.
  EXPECT_FALSE(run(new CPDACreateDirectory(L"\\Music", L"..")));

  uint64_t total = 0, used = 0;
  // The result is ignored: this call may merely start the query, and the loop after it waits for
  // the answer.
  player->GetCapacity(&total, &used);
  ASSERT_TRUE(m_gui.PumpUntil([&] { return player->GetCapacity(&total, &used); }));
  // The capacity is compared exactly because it stays fixed. The used space can change while the
  // test runs, so it is just required to be above zero.
  EXPECT_EQ(total, fs::space(root).capacity);
  EXPECT_GT(used, 0u);

  // The device's progress: busy while a copy runs, the plug-in's position
  // in the file, and ready with everything done; a listener removed hears
  // nothing more.
  DeviceEvents events;
  // The condition stays false, so this pumps for the full 300 ms. Notices left over from the
  // actions above are run before the listener is added and cannot appear among its events.
  m_gui.PumpUntil([] { return false; }, 300);  // notices of the actions before
  player->AddListener(&events);
  ASSERT_TRUE(run(new CPDAFileTransferer({sonvera::win32::HostToMappedPath(local.string())}, L"\\")));
  // The action is done when `run` returns, but its notices still wait in the queue. "ready" as the
  // last event marks the end of them.
  ASSERT_TRUE(m_gui.PumpUntil([&] { return !events.events.empty() && events.events.back() == "ready"; }));
  EXPECT_EQ(events.events.front(), "progress 0 1");
  // Searched for anywhere in the list, since the number of progress notices between start and end
  // is not fixed. "100 1" is the finished file with its action still pending, "100 0" the empty
  // queue after it.
  EXPECT_NE(std::find(events.events.begin(), events.events.end(), "busy"), events.events.end());
  EXPECT_NE(std::find(events.events.begin(), events.events.end(), "progress 100 1"), events.events.end());
  EXPECT_NE(std::find(events.events.begin(), events.events.end(), "progress 100 0"), events.events.end());
  double fraction = 0;
  EXPECT_TRUE(player->GetProgress(&fraction));
  EXPECT_DOUBLE_EQ(fraction, 1.0);
  player->RemoveListener(&events);
  events.events.clear();
  ASSERT_TRUE(run(new CPDACreateDirectory(L"\\", L"Noch einer")));
  // Nothing should arrive, so there is no event to wait for. The pump runs its whole time to give
  // a wrongly delivered notice the chance to show up.
  m_gui.PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(events.events.empty());

  // A folder player has no drive to remove.
  EXPECT_TRUE(manager.Eject(player));
  manager.RemoveListener(&listener);
}

}  // namespace

namespace {

// Before the options show the devices' sync folder: "-none-" (in any
// letters) becomes the music folder's "Orvel Portable Sync", which is then
// there; a folder the user chose stays.
TEST(ThreadedPortableManager, TheSyncFolderIsNamedAndMadeBeforeTheOptionsShowIt) {
  // A copy is taken because the setting is overwritten below, and it is written back at the end.
  const std::wstring saved = static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath);
  const fs::path music = fs::path(std::getenv("HOME")) / "Music";
  fs::create_directories(music);  // the user's music folder
  const std::wstring expected = sonvera::win32::HostToMappedPath((music / "Orvel Portable Sync").string());
  for (const wchar_t* unset : {L"-none-", L"-NONE-"}) {
    g_regSetup_GlobalSyncDirPath = unset;
    // The value is stored before the call and loaded again after it, so the check reads what was
    // saved and not just what the variable in memory holds.
    g_regSetup_GlobalSyncDirPath.Store();
    EXPECT_TRUE(CThreadedPortableManager::EnsureGlobalSyncDirectory());
    g_regSetup_GlobalSyncDirPath.Load();
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath)), expected);
    // In the second round the folder is already there from the first, so this also covers that an
    // existing folder counts as success.
    EXPECT_TRUE(fs::is_directory(music / "Orvel Portable Sync"));
  }
  g_regSetup_GlobalSyncDirPath = L"D:\\Eigener Ordner";
  g_regSetup_GlobalSyncDirPath.Store();
  // A chosen folder is a success too, and the setting must come back from the store unchanged, not
  // replaced by the default.
  EXPECT_TRUE(CThreadedPortableManager::EnsureGlobalSyncDirectory());
  g_regSetup_GlobalSyncDirPath.Load();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath)), L"D:\\Eigener Ordner");
  g_regSetup_GlobalSyncDirPath = saved.c_str();
  g_regSetup_GlobalSyncDirPath.Store();
}

}  // namespace
