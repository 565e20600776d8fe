// The animation manager's lists (pending until the next tick, dropped after
// finishing, names compared exactly) with scripted animations, and the
// window timer and helper ticking from the window manager's timers.
#include "skin/treelist/AnimationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/system/Time.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using namespace ovlibs::animation;
using ovlibs::timing::TimerEvent;

// Records what the manager does to it into a shared log.
struct FakeAnimation : IAnimation {
  // The log is borrowed and has to outlive the animation.
  FakeAnimation(std::wstring n, std::vector<std::wstring>* l) : name(std::move(n)), log(l) {}
  void Tick(const AnimationTickInfo& info) override {
    log->push_back(L"tick " + name);
    lastTick = info;
    ++ticks;
  }
  void Start() override {
    log->push_back(L"start " + name);
    ++starts;
  }
  // Not logged, so the expected logs say nothing about whether the manager stops an animation.
  void Stop() override {}
  // Scripted by the test through the flag; the animation itself never finishes, however often it
  // is stepped.
  bool IsFinished() override { return finished; }
  std::wstring GetName() override { return name; }
  // Only keeps the value. FinishByName is checked through it, with the initial 0 read as not yet
  // asked to finish.
  void SetCyclingBehavior(ECyclingBehavior c) override { cycling = c; }
  std::wstring name;
  std::vector<std::wstring>* log;
  bool finished = false;
  int ticks = 0;
  int starts = 0;
  int cycling = 0;
  AnimationTickInfo lastTick{};
};

class SkinAnimationManagerTest : public ::testing::Test {
 protected:
  // Each call makes a separate object, also for a name already in use, so tests can tell
  // animations of the same name apart by pointer.
  std::shared_ptr<FakeAnimation> Make(const std::wstring& name) {
    return std::make_shared<FakeAnimation>(name, &log);
  }
  // Drives the manager by hand without a window timer, so one call is exactly one step.
  void Tick() { manager.Tick(TimerEvent{30, 0, 30}); }
  static std::vector<std::wstring> NamesOf(const std::list<AnimationManager::AnimationPtr>& list) {
    std::vector<std::wstring> names;
    for (const auto& a : list) names.push_back(a->GetName());
    return names;
  }
  // Declared before the manager and so destroyed after it: animations still held in the manager's
  // lists keep a valid log pointer.
  std::vector<std::wstring> log;
  AnimationManager manager;
};

using Names = std::vector<std::wstring>;

TEST_F(SkinAnimationManagerTest, AddStartsAtOnceAndStepsFromTheNextTickInOrder) {
  auto a = Make(L"a"), b = Make(L"b"), c = Make(L"c");
  manager.Add(a, false);
  manager.Add(b, false);
  EXPECT_EQ(log, (Names{L"start a", L"start b"}));
  EXPECT_EQ(NamesOf(manager.PendingList()), (Names{L"a", L"b"}));
  EXPECT_TRUE(manager.RunningList().empty());
  EXPECT_FALSE(manager.Contains(a));  // pending is not running
  log.clear();
  // One tick both moves the pending animations to the running list and steps them, so neither
  // waits for a second tick.
  Tick();
  EXPECT_EQ(log, (Names{L"tick a", L"tick b"}));
  EXPECT_TRUE(manager.PendingList().empty());
  // A finished animation is dropped at the next tick; one added meanwhile
  // joins the end of the running list on that tick.
  a->finished = true;
  manager.Add(c, false);
  // Cleared after Add, since Add has already logged "start c".
  log.clear();
  Tick();
  // Before this tick a is finished but still listed, b is running and c is pending. The tick drops
  // a without stepping it, steps b, and takes in c behind b with its first step.
  EXPECT_EQ(log, (Names{L"tick b", L"tick c"}));
  EXPECT_EQ(NamesOf(manager.RunningList()), (Names{L"b", L"c"}));
  EXPECT_FALSE(manager.Contains(a));
}

TEST_F(SkinAnimationManagerTest, RemovedByNameBeforeTheTickIsNeverStepped) {
  auto a = Make(L"a");
  manager.Add(a, false);
  EXPECT_TRUE(manager.ContainsByName(L"a"));
  // The calls that go by name also reach the pending list, unlike Contains and Remove, which take
  // a pointer.
  EXPECT_TRUE(manager.RemoveByName(L"a"));
  EXPECT_FALSE(manager.ContainsByName(L"a"));
  Tick();
  EXPECT_EQ(a->ticks, 0);
  EXPECT_FALSE(manager.RemoveByName(L"a"));
}

TEST_F(SkinAnimationManagerTest, RemoveLooksAtTheRunningListOnly) {
  auto a = Make(L"a");
  manager.Add(a, false);
  // A failed Remove leaves the animation queued, and the next tick still starts stepping it.
  // RemoveByName is the call that reaches it this early.
  EXPECT_FALSE(manager.Remove(a));
  EXPECT_EQ(manager.PendingList().size(), 1u);
  Tick();
  EXPECT_TRUE(manager.Contains(a));
  EXPECT_TRUE(manager.Remove(a));
  EXPECT_FALSE(manager.Contains(a));
  Tick();
  // The single step comes from the tick before the removal.
  EXPECT_EQ(a->ticks, 1);
}

TEST_F(SkinAnimationManagerTest, ReplaceDropsTheFirstOfTheSameNameOnly) {
  struct Case {
    bool replace;
    Names runningAfter;
  };
  // With replace, the first "fade" (x1) goes and the new one is appended instead of taking its
  // place: x1, x2, other becomes x2, other, fade. Without it, the new one is appended and three of
  // the same name run side by side.
  for (const Case& c : {Case{true, {L"x2", L"other", L"fade"}}, Case{false, {L"x1", L"x2", L"other", L"fade"}}}) {
    SCOPED_TRACE(c.replace);
    // Both rounds share the fixture's manager, so the first round's animations have to go.
    manager.Clear();
    auto first = Make(L"fade"), second = Make(L"fade"), other = Make(L"other");
    manager.Add(first, false);
    manager.Add(second, false);
    manager.Add(other, false);
    Tick();
    auto third = Make(L"fade");
    manager.Add(third, c.replace);
    // The new animation is only pending after Add; this tick brings it into the running list that
    // is compared.
    Tick();
    // Label the entries by identity to see which "fade" went.
    Names running;
    for (const auto& e : manager.RunningList()) {
      running.push_back(e == first ? L"x1" : e == second ? L"x2" : e == other ? L"other" : L"fade");
    }
    EXPECT_EQ(running, c.runningAfter);
  }
}

TEST_F(SkinAnimationManagerTest, NamesAreComparedExactly) {
  manager.Add(Make(L"Fade"), false);
  Tick();
  struct Case {
    const wchar_t* name;
    bool found;
  };
  // A change of case, a prefix and a trailing blank each count as a different name.
  for (const Case& c : {Case{L"Fade", true}, Case{L"fade", false}, Case{L"Fad", false}, Case{L"Fade ", false}}) {
    EXPECT_EQ(manager.ContainsByName(c.name), c.found) << c.name;
    EXPECT_EQ(manager.FinishByName(c.name), c.found) << c.name;
  }
}

TEST_F(SkinAnimationManagerTest, FinishByNamePrefersTheRunningList) {
  auto running = Make(L"n"), pending = Make(L"n");
  manager.Add(running, false);
  Tick();
  manager.Add(pending, false);
  // Asking an animation to finish does not take it out of the list: Remove still finds it below.
  EXPECT_TRUE(manager.FinishByName(L"n"));
  EXPECT_EQ(running->cycling, CycleOnce);
  EXPECT_EQ(pending->cycling, 0);
  // Without a running one, the pending one gets it.
  EXPECT_TRUE(manager.Remove(running));
  EXPECT_TRUE(manager.FinishByName(L"n"));
  EXPECT_EQ(pending->cycling, CycleOnce);
}

TEST_F(SkinAnimationManagerTest, ClearEmptiesBothLists) {
  manager.Add(Make(L"a"), false);
  Tick();
  manager.Add(Make(L"b"), false);
  // At this point a is running and b is pending, so one call has to empty two lists.
  manager.Clear();
  EXPECT_TRUE(manager.RunningList().empty());
  EXPECT_TRUE(manager.PendingList().empty());
  EXPECT_FALSE(manager.ContainsByName(L"a"));
  EXPECT_FALSE(manager.ContainsByName(L"b"));
}

using skintest::PumpUntil;

// Takes its own clock reading inside the callback, so that the time an event reports can be
// checked against it.
struct TimerRecorder : ovlibs::timing::ITimerListener {
  void OnTimer(const TimerEvent& e) override {
    events.push_back(e);
    times.push_back(timeGetTime());
  }
  std::vector<TimerEvent> events;
  std::vector<DWORD> times;
};

TEST(SkinWindowsTimer, IsAHiddenMessageOnlyWindow) {
  ovlibs::timing::WindowsTimer timer;
  ASSERT_NE(timer.m_hWnd, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(timer.m_hWnd, title, 64);
  EXPECT_STREQ(title, L"COV_MessageWindow");
  EXPECT_FALSE(IsWindowVisible(timer.m_hWnd));
  // Message-only windows are not among the desktop's children, so the search has to name
  // HWND_MESSAGE as the parent.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"COV_MessageWindow") != nullptr, true);
  EXPECT_EQ(timer.GetInterval(), 40u);
}

TEST(SkinWindowsTimer, TicksReportTheTimeSinceStartThenSinceThePreviousTick) {
  ovlibs::timing::WindowsTimer timer;
  TimerRecorder rec;
  timer.AddListener(&rec);
  timer.SetInterval(20);
  // Start reads the clock somewhere between these two readings, so the first tick's base can only
  // be checked as a range.
  const DWORD before = timeGetTime();
  ASSERT_EQ(timer.Start(7), 7u);
  const DWORD after = timeGetTime();
  EXPECT_TRUE(timer.IsRunning());
  // Ticks arrive as window messages on this thread and need pumping; ten seconds is only the upper
  // limit.
  ASSERT_TRUE(PumpUntil([&] { return rec.events.size() >= 4; }, 10000));
  // The first tick counts from Start.
  EXPECT_GE(rec.events[0].lastTick, before);
  EXPECT_LE(rec.events[0].lastTick, after);
  for (size_t i = 0; i < rec.events.size(); ++i) {
    EXPECT_EQ(rec.events[i].interval, 20u);
    // A tick is not reported before its interval has passed.
    EXPECT_GE(rec.events[i].elapsed, 15u) << i;
    // The tick's time is taken just before the listeners are told.
    const DWORD tickTime = rec.events[i].lastTick + rec.events[i].elapsed;
    EXPECT_LE(tickTime, rec.times[i]) << i;
    // The subtraction is unsigned, so a tick time later than the reading would show up as a huge
    // difference.
    EXPECT_LE(rec.times[i] - tickTime, 5u) << i;
    // Each tick counts from the time of the previous one.
    if (i > 0) {
      EXPECT_EQ(rec.events[i].lastTick, rec.events[i - 1].lastTick + rec.events[i - 1].elapsed) << i;
    }
  }
  // Stopped, it reports success and no further ticks arrive.
  EXPECT_TRUE(timer.Stop());
  EXPECT_EQ(timer.GetTimerId(), 0u);
  const size_t count = rec.events.size();
  // The condition never holds, so this pumps for the full 150 ms, over seven intervals, in which a
  // late tick would show.
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(rec.events.size(), count);
  timer.RemoveListener(&rec);
}

TEST(SkinWindowsTimer, StopAfterTheWindowIsGoneStillSucceeds) {
  ovlibs::timing::WindowsTimer timer;
  ASSERT_NE(timer.Start(1), 0u);
  // The system drops a window's timers together with the window. Stop then has nothing left to
  // end, but must still clear the id and report success.
  ASSERT_TRUE(timer.DestroyWindow());
  EXPECT_TRUE(timer.Stop());
  EXPECT_EQ(timer.GetTimerId(), 0u);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(SkinWindowsTimer, StartWithoutAWindowGivesNoTimer) {
  ovlibs::timing::WindowsTimer timer;
  ASSERT_TRUE(timer.DestroyWindow());
  // An id of 0 means that no timer runs, here as the result of a failed start.
  EXPECT_EQ(timer.Start(1), 0u);
  EXPECT_EQ(timer.GetTimerId(), 0u);
}

TEST(SkinAnimationHelper, ThirtyMillisecondTimerStepsTheManager) {
  std::vector<std::wstring> log;
  AnimationHelper helper;
  EXPECT_EQ(helper.GetTimer()->GetInterval(), 30u);
  // The id is already set although the test never calls Start: making the helper is enough to get
  // a running timer.
  EXPECT_EQ(helper.GetTimer()->GetTimerId(), 1u);
  auto a = std::make_shared<FakeAnimation>(L"a", &log);
  helper.GetManager()->Add(a, false);
  ASSERT_TRUE(PumpUntil([&] { return a->ticks >= 3; }, 10000));
  EXPECT_EQ(a->lastTick.interval, 30u);
  // After three steps the elapsed time counts from the previous tick, so it must be close to the
  // interval, less 5 ms of slack.
  EXPECT_GE(a->lastTick.elapsed, 25u);
}

TEST(SkinAnimationHelper, AHelperMadeOnAThreadTicksOnThatThread) {
  std::vector<std::wstring> log;
  std::thread::id tickedOn;
  std::atomic<int> ticks{0};
  struct ThreadAnimation : FakeAnimation {
    using FakeAnimation::FakeAnimation;
    // Notes the thread before it raises the counter, so the id is in place once the counter is
    // seen to have grown.
    void Tick(const AnimationTickInfo& info) override {
      *where = std::this_thread::get_id();
      ++*count;
      FakeAnimation::Tick(info);
    }
    std::thread::id* where = nullptr;
    std::atomic<int>* count = nullptr;
  };
  std::thread::id worker;
  bool pumped = false;
  std::thread t([&] {
    worker = std::this_thread::get_id();
    // Made inside the thread, because a window belongs to the thread that creates it and its timer
    // messages go to that thread's queue.
    AnimationHelper helper;
    auto a = std::make_shared<ThreadAnimation>(L"t", &log);
    // Both pointers must be set before Add hands the animation over: they start as null, and Tick
    // uses them unchecked.
    a->where = &tickedOn;
    a->count = &ticks;
    helper.GetManager()->Add(a, false);
    pumped = PumpUntil([&] { return ticks >= 2; }, 10000);
  });
  // pumped, worker and tickedOn are plain variables; joining first makes the thread's writes
  // visible here.
  t.join();
  ASSERT_TRUE(pumped);
  EXPECT_EQ(tickedOn, worker);
  EXPECT_NE(tickedOn, std::this_thread::get_id());
}

TEST(SkinAnimationHelper, GetInstanceIsOneObject) {
  auto one = AnimationHelper::GetInstance();
  auto two = AnimationHelper::GetInstance();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one, two);
  EXPECT_NE(one->GetManager(), nullptr);
  // The shared helper comes with its timer already running, so callers only need to add
  // animations.
  EXPECT_TRUE(one->GetTimer()->IsRunning());
}

}  // namespace
