/*
 * Checks how the target manager picks the one target that renders a frame and passes it to the
 * others, and how the engine's change flags reach the refresh listeners. Targets join the
 * manager's list when built and leave it when destroyed, so tests steer it through object
 * lifetimes. The manager is a single shared instance, so a leftover target would take part in
 * later tests. The listener test follows the flags from AddFlags through FinishFrame and a window
 * message to NotifyAll.
 */
#include "video/VideoTargets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

using namespace std::chrono_literals;

// Points at the running fixture's log and is null between tests, so a logging target may render
// only while a fixture is set up.
std::vector<std::string>* g_log = nullptr;

class CLoggingTarget : public CVideoTarget {
 public:
  CLoggingTarget(std::string name, int active, int priority) : m_name(std::move(name)), m_active(active), m_priority(priority) {}
  int IsActive() override { return m_active; }
  int GetPriority() override { return m_priority; }
  // The result tells the manager whether there is a frame to pass on; 0 means no copies follow.
  int RenderFrame(CVideoEngine*) override {
    g_log->push_back(m_name + " renders");
    return m_makesFrame;
  }
  // The cast holds only while the targets that get copies are logging targets too. The slow target
  // further down makes no frame, so its plain neighbour never gets here.
  void PassFrameTo(IVideoTarget* other) override {
    g_log->push_back(m_name + " copies to " + static_cast<CLoggingTarget*>(other)->m_name);
  }
  HWND GetWindowHandle() override { return m_window; }

  std::string m_name;
  int m_active;
  int m_priority;
  int m_makesFrame = 1;
  HWND m_window = nullptr;
};

class VideoTargets : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log;
};

TEST_F(VideoTargets, TheBestActiveTargetRendersAndTheOthersGetCopies) {
  struct SCase {
    const char* name;
    std::vector<std::tuple<const char*, int, int>> targets;  // name, active, priority
    std::vector<std::string> expected;
  };
  const SCase cases[] = {
      {"a later target wins a tie", {{"A", 1, 0}, {"B", 1, 0}}, {"B renders", "B copies to A"}},
      {"the higher priority wins", {{"A", 1, 2}, {"B", 1, 1}, {"C", 1, 0}}, {"A renders", "A copies to B", "A copies to C"}},
      {"priority -1 never composes", {{"A", 1, -1}}, {}},
      {"inactive targets neither render nor get copies", {{"A", 0, 5}, {"B", 1, 0}, {"C", 0, 0}}, {"B renders"}},
      {"a negative one still gets a copy", {{"A", 1, -1}, {"B", 1, 0}}, {"B renders", "B copies to A"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // Lives for one case only, so its targets are off the list before the next case builds its
    // own. Building order matters, as equal priorities are settled by it.
    std::vector<std::unique_ptr<CLoggingTarget>> targets;
    for (const auto& [name, active, priority] : c.targets)
      targets.push_back(std::make_unique<CLoggingTarget>(name, active, priority));
    CVideoTargetManager::GetInstance()->Render(nullptr);
    EXPECT_EQ(log, c.expected);
  }
  EXPECT_EQ(CVideoTargetManager::GetInstance()->GetTargetCount(), 0) << "every target left with its end";
}

TEST_F(VideoTargets, NoCopiesWhenThePrimaryMadeNoFrame) {
  CLoggingTarget a("A", 1, 0), b("B", 1, 0);
  b.m_makesFrame = 0;
  CVideoTargetManager::GetInstance()->Render(nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"B renders"});
}

TEST_F(VideoTargets, ThePrimaryWindowIsTheActiveOneOfHighestPriorityWithAWindow) {
  CLoggingTarget a("A", 1, 3), b("B", 1, 1), c("C", 0, 9);
  // Made-up handles, used here only to tell the windows apart. A ranks highest among the active
  // but has no window, and C has window and rank but is inactive, which leaves B.
  b.m_window = reinterpret_cast<HWND>(static_cast<intptr_t>(0xB));
  c.m_window = reinterpret_cast<HWND>(static_cast<intptr_t>(0xC));
  EXPECT_EQ(CVideoTargetManager::GetInstance()->GetPrimaryWindow(), b.m_window);
  EXPECT_EQ(CVideoTargetManager::GetInstance()->HasActiveTarget(), 1);
}

// A target that goes while another holds the manager longer than its lock
// time-out (a frame that takes more than 10 s) must still leave the list:
// the engine thread would render into it afterwards.
TEST_F(VideoTargets, ATargetLeavesTheListEvenWhenTheManagerIsBusyPastItsTimeOut) {
  class CSlowTarget : public CVideoTarget {
   public:
    int IsActive() override { return 1; }
    int GetPriority() override { return 0; }
    int RenderFrame(CVideoEngine*) override {
      // Raised inside RenderFrame, so once the test thread sees it, the manager is known to be
      // busy with this frame. It is atomic because two threads use it.
      rendering = true;
      // Half a second more than the 10 s time-out, so the delete below has to run into it.
      std::this_thread::sleep_for(10500ms);
      return 0;
    }
    std::atomic<bool> rendering{false};
  } slow;
  // On the heap, so that the test picks the moment it goes.
  auto* leaving = new CVideoTarget();
  ASSERT_EQ(CVideoTargetManager::GetInstance()->GetTargetCount(), 2);
  std::thread engine([] { CVideoTargetManager::GetInstance()->Render(nullptr); });
  while (!slow.rendering) std::this_thread::sleep_for(1ms);
  delete leaving;
  // The thread must end before slow does, since Render is still working with it.
  engine.join();
  EXPECT_EQ(CVideoTargetManager::GetInstance()->GetTargetCount(), 1);
}

// Signs on with the listener accumulator as it is built and keeps each word it is handed, so both
// the count and the content of the calls can be checked.
class CCountingListener : public CVideoRefreshListener {
 public:
  void OnVideoRefresh(int flags) override { words.push_back(flags); }
  std::vector<int> words;
};

// The engine's change word reaches the main window as one 1345 per frame,
// and the application hands it to every listener.
TEST_F(VideoTargets, TheChangeWordOfAFrameReachesTheListenersAsOneMessage) {
  class CHost : public IVideoEngineHost {
   public:
    int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
    void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
    int GetFixedRatioMode() override { return 0; }
    void SetFixedRatioMode(int) override {}
    void SetEngine(CVideoEngine*) override {}
    HWND GetMainWindow() override { return window; }
    int IsPlaybackHeld() override { return 0; }
    int HasActivePlaySlot() override { return 0; }
    int AlwaysShowVisualizer() override { return 0; }
    HWND window = nullptr;
  } host;
  // A tiny window that is never shown; it only gives the posted message a queue to land in.
  host.window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host.window, nullptr);
  SetVideoEngineHost(&host);
  // Has to be installed before the listeners are built in the inner scope, which in turn ends
  // before the accumulator is checked for being empty.
  CVideoRefreshListenerAccu accu;
  SetVideoRefreshListenerAccu(&accu);
  {
    CCountingListener first, second;
    CVideoEngine engine;
    engine.FinishFrame();  // nothing changed: nothing posted
    engine.AddFlags(1);
    // The flags add up to one word, 1 | 2 = 3, and the next FinishFrame posts it. The one after
    // that finds nothing changed and posts nothing.
    engine.AddFlags(2);
    engine.FinishFrame();
    engine.FinishFrame();
    MSG msg;
    int messages = 0;
    while (PeekMessageW(&msg, host.window, 0, 0, PM_REMOVE)) {
      if (msg.message != kMsgVideoRefresh) continue;
      ++messages;
      EXPECT_EQ(msg.lParam, 0);
      // Does the application's part by hand: wParam carries the change word.
      accu.NotifyAll(static_cast<int>(msg.wParam));
    }
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(first.words, std::vector<int>{3});
    EXPECT_EQ(second.words, std::vector<int>{3});
  }
  EXPECT_TRUE(accu.IsEmpty()) << "listeners leave with their end";
  // The accumulator and the host are locals, so the global pointers to them are cleared before
  // they go.
  SetVideoRefreshListenerAccu(nullptr);
  SetVideoEngineHost(nullptr);
  DestroyWindow(host.window);
}

}  // namespace
