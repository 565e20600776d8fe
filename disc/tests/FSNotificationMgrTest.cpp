// The folder-change manager: listeners hear of a change below a watched
// folder on the worker thread, once per signalled wait, again after the
// handle is re-armed; a folder is watched once whatever the case of its
// path; a refused folder leaves the item as it was; the manager ends at once
// while nothing changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "disc/FSNotificationMgr.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/ChangeNotification.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

// Watches scratch folders through CFSNotificationMgr and changes files in them, while a recorder
// counts the calls that come in on the manager's own thread. A test therefore waits on the
// recorder's condition variable instead of reading the count right after a change. A watch is
// added before the change it should catch, and listeners are removed before they go out of scope.
// Starting from an emptied folder keeps files of an earlier run out.
std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/fsn-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

OvOSAL::OvString Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host).c_str(); }

class CRecorder : public IFSNotificationMgr {
 public:
  void OnFSNotification(CFSNotificationItem* item) override {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_calls;
    m_lastPath = item->m_strPath;
    m_lastThread = std::this_thread::get_id();
    m_changed.notify_all();
  }
  // Waits (bounded) until at least `calls` notifications came.
  bool WaitFor(int calls) {
    std::unique_lock<std::mutex> hold(m_lock);
    // The count runs from the recorder's start, so a notification that came before the wait
    // satisfies it at once. After 10 seconds without enough calls it returns false.
    return m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return m_calls >= calls; });
  }
  int Calls() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_calls = 0;
  OvOSAL::OvString m_lastPath;
  std::thread::id m_lastThread;
};

CFSNotificationItem Item(const OvOSAL::OvString& path) {
  CFSNotificationItem item;
  item.m_strPath = path;
  item.m_dwNotifyFilter = 0x11F;
  item.m_bWatchSubtree = TRUE;
  return item;
}

}  // namespace

TEST(FSNotificationMgr, ListenersHearOfChangesBelowAWatchedFolder) {
  const std::string dir = Scratch("listen");
  fs::create_directories(dir + "/deep/er");
  CFSNotificationMgr manager;
  CRecorder first, second;
  manager.AddListener(&first);
  manager.AddListener(&second);
  manager.AddListener(&first);  // ignored
  CFSNotificationItem item = Item(Win(dir));
  ASSERT_TRUE(manager.Watch(&item));
  EXPECT_NE(nullptr, item.m_hChange);
  std::ofstream(dir + "/deep/er/a.mp3") << "x";
  ASSERT_TRUE(first.WaitFor(1));
  ASSERT_TRUE(second.WaitFor(1));
  // The item names the watched folder, not the file two levels below it that changed.
  EXPECT_EQ(Win(dir).Compare(first.m_lastPath), 0);
  EXPECT_TRUE(std::this_thread::get_id() != first.m_lastThread) << "listeners run on the worker thread";
  // Re-armed: a later change is heard again.
  const int before = first.Calls();
  // Creating and writing a file can signal more than once, so the wait is for one call beyond the
  // count so far, not for a fixed number.
  std::ofstream(dir + "/b.mp3") << "y";
  EXPECT_TRUE(first.WaitFor(before + 1));
  // The recorders were made after the manager and so are destroyed before it. Left in its list,
  // they would be dead objects when the worker thread calls them.
  manager.RemoveListener(&first);
  manager.RemoveListener(&second);
}

TEST(FSNotificationMgr, AFolderIsWatchedOnce) {
  const std::string dir = Scratch("once");
  CFSNotificationMgr manager;
  CFSNotificationItem a = Item(Win(dir));
  ASSERT_TRUE(manager.Watch(&a));
  OvOSAL::OvString other = Win(dir);
  other.MakeUpper();
  CFSNotificationItem b = Item(other);
  EXPECT_FALSE(manager.Watch(&b));
  EXPECT_EQ(nullptr, b.m_hChange);
  CFSNotificationItem missing = Item(Win(dir + "/missing"));
  EXPECT_FALSE(manager.Watch(&missing));
  EXPECT_EQ(nullptr, missing.m_hChange);
  // Neither the second spelling nor the missing folder takes up a place.
  EXPECT_EQ(1, manager.GetWatchedCount());
}

TEST(FSNotificationMgr, AtMostSixtyTwoFolders) {
  const std::string dir = Scratch("many");
  CFSNotificationMgr manager;
  int watched = 0;
  for (int i = 0; i < 64; ++i) {
    fs::create_directories(dir + "/" + std::to_string(i));
    CFSNotificationItem item = Item(Win(dir + "/" + std::to_string(i)));
    item.m_bWatchSubtree = FALSE;
    // Folders 0 to 61 are accepted and 62 and 63 refused, so /61 below is the last one in the
    // wait.
    if (manager.Watch(&item)) ++watched;
  }
  EXPECT_EQ(CFSNotificationMgr::kMaxWatchedFolders, watched);
  // The last folder of the wait still reports.
  CRecorder recorder;
  manager.AddListener(&recorder);
  std::ofstream(dir + "/61/z") << "z";
  EXPECT_TRUE(recorder.WaitFor(1));
  EXPECT_EQ(Win(dir + "/61").Compare(recorder.m_lastPath), 0);
  manager.RemoveListener(&recorder);
}

TEST(FSNotificationMgr, EndsAtOnceWhileNothingChanges) {
  const std::string dir = Scratch("end");
  const auto start = std::chrono::steady_clock::now();
  {
    CFSNotificationMgr manager;
    CFSNotificationItem item = Item(Win(dir));
    ASSERT_TRUE(manager.Watch(&item));
  }
  // The inner block ends the manager, so the time measured covers its destructor, which has to
  // finish although no change ever wakes the worker.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
