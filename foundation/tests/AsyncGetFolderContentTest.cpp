#include "foundation/AsyncGetFolderContent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Threads.h"

namespace {

// The GUI thread's call manager: queues calls, the test thread runs them.
struct FakeGuiManager : COvAPCManagerBase {
  std::mutex mutex;
  std::deque<COvAPCInvokation*> queue;
  bool Wait(COvAPCInvokation*, DWORD) override { return false; }
  bool IsShuttingDown() override { return false; }
  bool Post(COvAPCInvokation* call) override {
    // The queue holds a reference of its own on each call, given back by Pump after the run or by
    // Withdraw when the call is dropped.
    call->AddRef();
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(call);
    return true;
  }
  // Drops the queued calls that carry this user data and returns how many. A call that Pump has
  // already popped is no longer in the queue, so it is not counted and still runs.
  int Withdraw(void* userData) override {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->GetUserData() == userData) {
        (*it)->Release();
        it = queue.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  void Pump() {
    for (;;) {
      COvAPCInvokation* call;
      {
        // The lock covers only the pop. Were it held during Run, a call that posts or withdraws
        // would lock the same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return;
        call = queue.front();
        queue.pop_front();
      }
      Run(call);
      call->Release();
    }
  }
};

struct Scan : CAsyncGetFolderContent {
  ULONGLONG size = 0;
  DWORD folders = 0, files = 0;
  int reports = 0;
  bool final = false;
  DWORD guiThread = 0;
  void OnFolderContent(DWORD low, DWORD high, DWORD f, DWORD n, BOOL fin) override {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4,294,967,296.
    size = (static_cast<ULONGLONG>(high) << 32) | low;
    folders = f;
    files = n;
    ++reports;
    final = fin != FALSE;
    guiThread = GetCurrentThreadId();
  }
};

void WriteFile(const std::filesystem::path& p, size_t bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

TEST(CAsyncGetFolderContentTest, TotalsTreeAndReportsOnTheGuiThread) {
  const std::filesystem::path root = std::filesystem::path(sonvera::testing::TestRoot()) / "scan";
  WriteFile(root / "a.bin", 100);
  WriteFile(root / "sub" / "b.bin", 1000);
  WriteFile(root / "sub" / "deeper" / "c.bin", 7);
  std::filesystem::create_directories(root / "empty");
  const std::wstring folder = sonvera::win32::HostToMappedPath(root.string());

  FakeGuiManager gui;
  gui.AddRef();
  SetGuiCallManager(&gui);
  {
    Scan scan;
    ASSERT_TRUE(scan.Start(folder.c_str()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!scan.final && std::chrono::steady_clock::now() < deadline) {
      gui.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(scan.final);
    // 100 + 1000 + 7 bytes. The three folders are sub, sub/deeper and empty: the root itself is
    // not counted.
    EXPECT_EQ(scan.size, 1107u);
    EXPECT_EQ(scan.folders, 3u);
    EXPECT_EQ(scan.files, 3u);
    EXPECT_EQ(scan.guiThread, GetCurrentThreadId());
    scan.Stop();
    EXPECT_FALSE(scan.IsRunning());
    // A second scan of the same folder counts afresh.
    scan.final = false;
    ASSERT_TRUE(scan.Start(folder.c_str()));
    while (!scan.final && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20)) {
      gui.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(scan.final);
    EXPECT_EQ(scan.size, 1107u);
    // Stopping a scan at once still ends with a final report, of what was counted.
    scan.final = false;
    ASSERT_TRUE(scan.Start(folder.c_str()));
    scan.Stop();
    // The final report may still be queued when Stop returns, so one more Pump delivers it. How
    // far the scan got is a matter of timing, hence only an upper bound for the size.
    gui.Pump();
    EXPECT_TRUE(scan.final);
    EXPECT_LE(scan.size, 1107u);
  }
  SetGuiCallManager(nullptr);
}

TEST(CAsyncGetFolderContentTest, WithoutGuiNothingIsReportedAndMissingFolderEndsEmpty) {
  SetGuiCallManager(nullptr);
  Scan scan;
  // Start succeeds even though the folder does not exist.
  ASSERT_TRUE(scan.Start(L"Z:\\no\\such\\folder\\here"));
  scan.Stop();
  EXPECT_EQ(scan.reports, 0);
  EXPECT_FALSE(scan.IsRunning());
}

}  // namespace
