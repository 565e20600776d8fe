#include "foundation/ListenerAccu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

struct IPing : COV_Listener {
  virtual bool OnPing(int value) = 0;
};

struct Pinger : IPing {
  explicit Pinger(bool answer = true) : answer(answer) {}
  bool OnPing(int value) override {
    calls.push_back(value);
    if (onPing) onPing();
    return answer;
  }
  bool answer;
  std::vector<int> calls;
  std::function<void()> onPing;
};

struct NotAPinger : COV_Listener {};

class PingAccu : public COV_ListenerAccuT<IPing> {
 public:
  static constexpr DWORD kPing = 0x1;
  static constexpr DWORD kPong = 0x20;
  void FirePing(int v) {
    FireVoid(kPing, [v](IPing* l) { l->OnPing(v); });
  }
  void FirePong(int v) {
    FireVoid(kPong, [v](IPing* l) { l->OnPing(v); });
  }
  bool FireAll(int v) {
    return FireAllAgree(kPing, [v](IPing* l) { return l->OnPing(v); });
  }
  bool FireAny(int v) {
    return FireAnyClaims(kPing, [v](IPing* l) { return l->OnPing(v); });
  }
  bool FireFirst(int v) {
    return FireFirstClaims(kPing, [v](IPing* l) { return l->OnPing(v); });
  }
};

TEST(ListenerAccuTest, AddKeepsOrderIgnoresNullAndDuplicates) {
  CListenerAccu<int> accu;
  int a = 0, b = 0;
  EXPECT_TRUE(accu.IsEmpty());
  accu.AddListener(&a);
  accu.AddListener(nullptr);
  accu.AddListener(&b);
  accu.AddListener(&a);
  EXPECT_EQ(accu.CopyListeners(), (std::vector<int*>{&a, &b}));
  accu.RemoveListener(&a);
  accu.RemoveListener(&a);
  EXPECT_EQ(accu.CopyListeners(), (std::vector<int*>{&b}));
  accu.RemoveAll();
  EXPECT_TRUE(accu.IsEmpty());
}

TEST(ListenerAccuTest, CopyFromReplacesAndSelfCopyIsHarmless) {
  CListenerAccu<int> from, to;
  int a = 0, b = 0, c = 0;
  from.AddListener(&a);
  from.AddListener(&b);
  to.AddListener(&c);
  to.CopyFrom(from);
  EXPECT_EQ(to.CopyListeners(), (std::vector<int*>{&a, &b}));
  to.CopyFrom(to);
  EXPECT_EQ(to.CopyListeners(), (std::vector<int*>{&a, &b}));
}

TEST(ListenerAccuTest, GuardedWalkBlocksRegistrationFromOtherThreads) {
  CListenerAccu<int> accu;
  int a = 0, b = 0;
  accu.AddListener(&a);
  std::atomic<bool> added{false};
  std::thread other;
  {
    CListenerAccu<int>::CGuardedWalk walk(accu);
    other = std::thread([&] {
      accu.AddListener(&b);
      added = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added.load());
    // Nested emptiness test on the walking thread does not deadlock.
    EXPECT_FALSE(accu.IsEmpty());
    int seen = 0;
    for (int* l : walk) {
      EXPECT_EQ(l, &a);
      ++seen;
    }
    EXPECT_EQ(seen, 1);
  }
  other.join();
  EXPECT_TRUE(added.load());
  EXPECT_EQ(accu.CopyListeners().size(), 2u);
}

// An emptiness test from another thread waits for the walk and does not
// hold anything the end of the walk needs.
TEST(ListenerAccuTest, EmptinessTestFromAnotherThreadDuringWalkDoesNotDeadlock) {
  CListenerAccu<int> accu;
  int a = 0;
  accu.AddListener(&a);
  std::atomic<bool> done{false};
  std::thread other;
  {
    CListenerAccu<int>::CGuardedWalk walk(accu);
    other = std::thread([&] {
      EXPECT_FALSE(accu.IsEmpty());
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let it block inside IsEmpty
    EXPECT_FALSE(done.load());
  }
  other.join();
  EXPECT_TRUE(done.load());
}

TEST(ListenerAccuTest, MaskSelectsNotificationsAndSurvivesRemoval) {
  PingAccu accu;
  Pinger masked, all;
  EXPECT_TRUE(accu.AddListener(&masked, PingAccu::kPong));
  EXPECT_TRUE(accu.AddListener(&all, 0));
  EXPECT_FALSE(accu.AddListener(nullptr, 0));
  accu.AddListener(&all, 0);
  EXPECT_EQ(accu.CopyListeners().size(), 2u);
  accu.FirePing(1);
  accu.FirePong(2);
  EXPECT_EQ(masked.calls, (std::vector<int>{2}));
  EXPECT_EQ(all.calls, (std::vector<int>{1, 2}));

  // The mask entry stays after removal: plain re-adding keeps 0x20 ...
  accu.RemoveListenerMasked(&masked);
  EXPECT_EQ(accu.GetListenerMask(&masked), PingAccu::kPong);
  accu.AddListener(static_cast<COV_Listener*>(&masked));
  accu.FirePing(3);
  EXPECT_EQ(masked.calls, (std::vector<int>{2}));
  // ... while re-adding with mask 0 overwrites it and receives everything.
  accu.RemoveListenerMasked(&masked);
  accu.AddListener(&masked, 0);
  accu.FirePing(4);
  EXPECT_EQ(masked.calls, (std::vector<int>{2, 4}));
}

TEST(ListenerAccuTest, ReentrantNotificationIsDroppedOtherBitDelivered) {
  PingAccu accu;
  Pinger first, second;
  int depth = 0;
  first.onPing = [&] {
    if (depth++ == 0) {
      accu.FirePing(99);  // same notification: dropped for everyone
      accu.FirePong(7);   // another bit: delivered
    }
  };
  accu.AddListener(&first, 0);
  accu.AddListener(&second, 0);
  accu.FirePing(1);
  EXPECT_EQ(first.calls, (std::vector<int>{1, 7}));
  EXPECT_EQ(second.calls, (std::vector<int>{7, 1}));
  EXPECT_EQ(accu.GetBusyWord(), 0u);
}

TEST(ListenerAccuTest, ResultPolicies) {
  struct Case {
    std::vector<bool> answers;
    bool all, any, first;
    size_t allCalls, firstCalls;
  };
  const Case cases[] = {
      {{true, false, true}, false, true, true, 2, 1},
      {{false, false}, false, false, false, 1, 2},
      {{true, true}, true, true, true, 2, 1},
      {{}, true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<Pinger> pingers;
    pingers.reserve(c.answers.size());
    for (bool a : c.answers) pingers.emplace_back(a);
    PingAccu accu;
    NotAPinger other;
    accu.AddListener(&other, 0);  // fails the cast: skipped
    if (pingers.empty()) accu.RemoveAll();
    for (auto& p : pingers) accu.AddListener(&p, 0);
    auto countCalls = [&] {
      size_t n = 0;
      for (auto& p : pingers) n += p.calls.size(), p.calls.clear();
      return n;
    };
    EXPECT_EQ(accu.FireAll(0), c.all);
    EXPECT_EQ(countCalls(), c.allCalls);
    EXPECT_EQ(accu.FireAny(0), c.any);
    EXPECT_EQ(countCalls(), pingers.size());
    EXPECT_EQ(accu.FireFirst(0), c.first);
    EXPECT_EQ(countCalls(), c.firstCalls);
  }
}

TEST(ListenerAccuTest, ListenerMayLeaveWhileBeingTold) {
  PingAccu accu;
  Pinger a, b;
  a.onPing = [&] { accu.RemoveListener(&a); };
  accu.AddListener(&a, 0);
  accu.AddListener(&b, 0);
  accu.FirePing(1);
  EXPECT_EQ(b.calls, (std::vector<int>{1}));
  accu.FirePing(2);
  EXPECT_EQ(a.calls, (std::vector<int>{1}));
}

// What a listener does to the list while it is being told, and how the walk
// goes on. The rule for every walk: a listener removed before the walk
// reaches it is not called; a listener added during the walk (also one that
// left and came back) is not called in that walk; nobody is called twice.
enum class Deed { None, LeaveSelf, RemoveNext, RemovePrevious, LeaveSelfAndNext, RemoveAll, AddNew, LeaveAndComeBack,
                  RemoveNextAndReAdd, CopyFromOther };

enum class WalkKind { Guarded, CallListeners, FanOut, ForEach, ForEachWhile };

struct WalkFixture {
  PingAccu accu;
  CListenerAccu<COV_Listener> other;  // the source of CopyFrom: listeners 3 and 4
  Pinger pingers[5];                  // 0..3 registered, 4 waits outside
  std::vector<int> heard;
  std::vector<int> listDuringWalk;

  WalkFixture() {
    for (int i = 0; i < 5; ++i) pingers[i].onPing = [this, i] { heard.push_back(i); };
    for (int i = 0; i < 4; ++i) accu.AddListener(&pingers[i], 0);
    other.AddListener(&pingers[3]);
    other.AddListener(&pingers[4]);
  }
  int IdOf(COV_Listener* l) {
    for (int i = 0; i < 5; ++i)
      if (l == &pingers[i]) return i;
    return -1;
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (COV_Listener* l : accu.CopyListeners()) ids.push_back(IdOf(l));
    return ids;
  }
  void Do(Deed deed, int actor) {
    COV_Listener* self = &pingers[actor];
    switch (deed) {
      case Deed::None: break;
      case Deed::LeaveSelf: accu.RemoveListener(self); break;
      case Deed::RemoveNext: accu.RemoveListener(&pingers[actor + 1]); break;
      case Deed::RemovePrevious: accu.RemoveListener(&pingers[actor - 1]); break;
      case Deed::LeaveSelfAndNext:
        accu.RemoveListener(self);
        accu.RemoveListener(&pingers[actor + 1]);
        break;
      case Deed::RemoveAll: accu.RemoveAll(); break;
      case Deed::AddNew: accu.AddListener(&pingers[4], 0); break;
      case Deed::LeaveAndComeBack:
        accu.RemoveListener(self);
        accu.AddListener(self, 0);
        break;
      case Deed::RemoveNextAndReAdd:
        accu.RemoveListener(&pingers[actor + 1]);
        accu.AddListener(&pingers[actor + 1], 0);
        break;
      case Deed::CopyFromOther: accu.CopyFrom(other); break;
    }
    listDuringWalk = Ids();
  }
  void Walk(WalkKind kind) {
    switch (kind) {
      case WalkKind::Guarded: {
        CListenerAccu<COV_Listener>::CGuardedWalk walk(accu);
        for (COV_Listener* l : walk) dynamic_cast<IPing*>(l)->OnPing(0);
        break;
      }
      case WalkKind::CallListeners: accu.CallListeners([](COV_Listener* l) { dynamic_cast<IPing*>(l)->OnPing(0); }); break;
      case WalkKind::FanOut: accu.FirePing(0); break;
      case WalkKind::ForEach:
        accu.ForEachListener([](COV_Listener* l) { dynamic_cast<IPing*>(l)->OnPing(0); });
        break;
      case WalkKind::ForEachWhile:
        EXPECT_TRUE(accu.ForEachListenerWhile([](COV_Listener* l) { return dynamic_cast<IPing*>(l)->OnPing(0); }));
        break;
    }
  }
};

TEST(ListenerAccuTest, EveryWalkSurvivesListenersChangingTheListWhileTold) {
  struct Case {
    const char* name;
    int actor;
    Deed deed;
    std::vector<int> heard;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"leaves itself", 1, Deed::LeaveSelf, {0, 1, 2, 3}, {0, 2, 3}},
      {"first leaves itself", 0, Deed::LeaveSelf, {0, 1, 2, 3}, {1, 2, 3}},
      {"last leaves itself", 3, Deed::LeaveSelf, {0, 1, 2, 3}, {0, 1, 2}},
      {"removes the next", 1, Deed::RemoveNext, {0, 1, 3}, {0, 1, 3}},
      {"removes the previous", 2, Deed::RemovePrevious, {0, 1, 2, 3}, {0, 2, 3}},
      {"leaves with the next", 1, Deed::LeaveSelfAndNext, {0, 1, 3}, {0, 3}},
      {"empties the list", 1, Deed::RemoveAll, {0, 1}, {}},
      {"adds a new one", 1, Deed::AddNew, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
      {"leaves and comes back", 1, Deed::LeaveAndComeBack, {0, 1, 2, 3}, {0, 2, 3, 1}},
      {"removes the next and adds it again", 1, Deed::RemoveNextAndReAdd, {0, 1, 3}, {0, 1, 3, 2}},
      {"copies another list", 1, Deed::CopyFromOther, {0, 1}, {3, 4}},
  };
  const std::pair<WalkKind, const char*> kinds[] = {{WalkKind::Guarded, "guarded walk"},
                                                    {WalkKind::CallListeners, "CallListeners"},
                                                    {WalkKind::FanOut, "fan-out"},
                                                    {WalkKind::ForEach, "ForEachListener"},
                                                    {WalkKind::ForEachWhile, "ForEachListenerWhile"}};
  for (const auto& [kind, kindName] : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kindName) + ": " + c.name);
      WalkFixture f;
      bool done = false;
      f.pingers[c.actor].onPing = [&f, &c, &done] {
        f.heard.push_back(c.actor);
        if (!done) {
          done = true;
          f.Do(c.deed, c.actor);
        }
      };
      f.Walk(kind);
      EXPECT_EQ(f.heard, c.heard);
      EXPECT_EQ(f.listDuringWalk, c.after);
      EXPECT_EQ(f.Ids(), c.after);
      EXPECT_EQ(f.accu.GetListenerCount(), c.after.size());
      EXPECT_EQ(f.accu.IsEmpty(), c.after.empty());
      // The next walk calls exactly the list as it was left, in its order.
      f.heard.clear();
      f.Walk(kind);
      EXPECT_EQ(f.heard, c.after);
    }
  }
}

// A walk started inside another walk on the same thread: a listener that
// leaves in the inner walk is not called by the outer one when it gets there.
TEST(ListenerAccuTest, NestedWalksOnOneThreadSeeALeaverGone) {
  PingAccu accu;
  Pinger p[3];
  std::vector<std::pair<int, int>> heard;  // (walk, listener)
  for (int i = 0; i < 3; ++i) {
    p[i].onPing = [&, i] {
      const int walk = p[i].calls.back();
      heard.emplace_back(walk, i);
      if (walk == 1 && i == 0) {
        CListenerAccu<COV_Listener>::CGuardedWalk inner(accu);
        for (COV_Listener* l : inner) dynamic_cast<IPing*>(l)->OnPing(2);
      }
      if (walk == 2 && i == 1) accu.RemoveListener(&p[1]);
    };
    accu.AddListener(&p[i], 0);
  }
  accu.FirePing(1);
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}}));
  EXPECT_EQ(accu.CopyListeners(), (std::vector<COV_Listener*>{&p[0], &p[2]}));
}

// The fan-out does not hold the list lock while it calls: a listener that
// another thread removes while an earlier one is being told is not called
// once the removal has returned (its owner may free it then).
TEST(ListenerAccuTest, FanOutDoesNotCallAListenerRemovedMeanwhileByAnotherThread) {
  for (const bool fanOut : {true, false}) {
    SCOPED_TRACE(fanOut ? "fan-out" : "ForEachListener");
    PingAccu accu;
    Pinger first, second, third;
    std::mutex m;
    std::condition_variable cv;
    bool removeNow = false, removed = false;
    first.onPing = [&] {
      {
        std::lock_guard<std::mutex> lock(m);
        removeNow = true;
      }
      cv.notify_all();
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return removed; });
    };
    accu.AddListener(&first, 0);
    accu.AddListener(&second, 0);
    accu.AddListener(&third, 0);
    std::thread remover([&] {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return removeNow; });
      lock.unlock();
      accu.RemoveListener(&second);
      lock.lock();
      removed = true;
      cv.notify_all();
    });
    if (fanOut)
      accu.FirePing(5);
    else
      accu.ForEachListener([](COV_Listener* l) { dynamic_cast<IPing*>(l)->OnPing(5); });
    remover.join();
    EXPECT_EQ(first.calls, (std::vector<int>{5}));
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(third.calls, (std::vector<int>{5}));
    EXPECT_EQ(accu.CopyListeners(), (std::vector<COV_Listener*>{&first, &third}));
  }
}

// ForEachListener holds no lock while a listener is told: a listener that
// waits for another thread which registers and removes listeners does not
// deadlock the walk (a guarded walk would).
TEST(ListenerAccuTest, ForEachListenerLetsAListenerWaitForAnotherThreadThatChangesTheList) {
  CListenerAccu<Pinger> accu;
  Pinger waiter, other, late;
  waiter.onPing = [&] {
    std::thread changer([&] {
      accu.RemoveListener(&other);
      accu.AddListener(&late);
    });
    changer.join();
  };
  accu.AddListener(&waiter);
  accu.AddListener(&other);
  accu.ForEachListener([](Pinger* p) { p->OnPing(1); });
  EXPECT_EQ(waiter.calls, (std::vector<int>{1}));
  EXPECT_TRUE(other.calls.empty());
  EXPECT_TRUE(late.calls.empty());
  EXPECT_EQ(accu.CopyListeners(), (std::vector<Pinger*>{&waiter, &late}));
}

// ForEachListenerWhile stops at the first listener that answers false.
TEST(ListenerAccuTest, ForEachListenerWhileStopsAtTheFirstRefusal) {
  CListenerAccu<Pinger> accu;
  Pinger yes(true), no(false), after(true);
  accu.AddListener(&yes);
  accu.AddListener(&no);
  accu.AddListener(&after);
  EXPECT_FALSE(accu.ForEachListenerWhile([](Pinger* p) { return p->OnPing(7); }));
  EXPECT_EQ(yes.calls, (std::vector<int>{7}));
  EXPECT_EQ(no.calls, (std::vector<int>{7}));
  EXPECT_TRUE(after.calls.empty());
  accu.RemoveListener(&no);
  EXPECT_TRUE(accu.ForEachListenerWhile([](Pinger* p) { return p->OnPing(8); }));
  EXPECT_EQ(after.calls, (std::vector<int>{8}));
}

// A listener that destroys the list it is told through (a dialog closed by
// its listener): the walk ends there, and neither it nor the fan-out touches
// the destroyed list afterwards. The list lives in storage that is filled
// with a pattern once it is destroyed, so a walk that read it again would
// find a garbage slot or change count.
TEST(ListenerAccuTest, AListenerMayDestroyTheListDuringAStepWalk) {
  for (const bool fanOut : {true, false}) {
    SCOPED_TRACE(fanOut ? "fan-out" : "ForEachListener");
    alignas(PingAccu) unsigned char storage[sizeof(PingAccu)];
    auto* accu = new (storage) PingAccu;
    Pinger first, second, third;
    second.onPing = [&] {
      accu->~PingAccu();
      std::fill(std::begin(storage), std::end(storage), static_cast<unsigned char>(0xFF));
    };
    accu->AddListener(&first, 0);
    accu->AddListener(&second, 0);
    accu->AddListener(&third, 0);
    if (fanOut)
      accu->FirePing(3);
    else
      accu->ForEachListener([](COV_Listener* l) { dynamic_cast<IPing*>(l)->OnPing(3); });
    EXPECT_EQ(first.calls, (std::vector<int>{3}));
    EXPECT_EQ(second.calls, (std::vector<int>{3}));
    EXPECT_TRUE(third.calls.empty());
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char b) { return b == 0xFF; }))
        << "the walk wrote to the destroyed list";
  }
}

// Several threads walk one list while its listeners leave and come back
// during their calls: guarded walks and CallListeners on three threads,
// ForEachListener on a fourth, the fan-out on the owning thread (its busy
// word is that thread's). No walk
// calls a listener twice; a walk that holds the list lock calls exactly the
// listeners registered when it began, in their order (only its own
// listeners can change the list meanwhile); at the end every listener is in
// the list once.
thread_local std::vector<const COV_Listener*> t_seenInWalk;
thread_local int t_doubleCalls = 0;

TEST(ListenerAccuTest, ListenersLeavingAndComingBackWhileSeveralThreadsWalk) {
  struct Hopper : IPing {
    PingAccu* accu = nullptr;
    std::atomic<int> calls{0};
    bool OnPing(int) override {
      if (std::find(t_seenInWalk.begin(), t_seenInWalk.end(), static_cast<const COV_Listener*>(this)) != t_seenInWalk.end()) ++t_doubleCalls;
      t_seenInWalk.push_back(static_cast<const COV_Listener*>(this));
      ++calls;
      accu->RemoveListener(this);
      accu->AddListener(this, 0);
      return true;
    }
  };
  PingAccu accu;
  constexpr int kListeners = 8, kThreads = 5, kWalks = 400, kForEachThread = 4;
  Hopper hoppers[kListeners];
  for (Hopper& h : hoppers) {
    h.accu = &accu;
    accu.AddListener(&h, 0);
  }
  std::atomic<int> doubleCalls{0}, strangers{0}, walks{0}, wrongWalks{0};
  std::atomic<bool> go{false};
  auto isHopper = [&](COV_Listener* l) {
    return std::any_of(std::begin(hoppers), std::end(hoppers), [l](Hopper& h) { return l == &h; });
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::vector<COV_Listener*> atStart;
      bool started = false;
      auto tell = [&](COV_Listener* l) {
        if (!started) {
          // The walk holds the list lock, and no listener has been told yet.
          atStart = accu.CopyListeners();
          started = true;
        }
        if (!isHopper(l)) {
          ++strangers;
          return;
        }
        dynamic_cast<IPing*>(l)->OnPing(0);
      };
      for (int w = 0; w < kWalks; ++w) {
        t_seenInWalk.clear();
        atStart.clear();
        started = false;
        if (t == 0) {
          accu.FirePing(w);
        } else if (t == kForEachThread) {
          accu.ForEachListener([&](COV_Listener* l) {
            if (isHopper(l))
              dynamic_cast<IPing*>(l)->OnPing(w);
            else
              ++strangers;
          });
        } else if (w % 2 == 0) {
          CListenerAccu<COV_Listener>::CGuardedWalk walk(accu);
          for (COV_Listener* l : walk) tell(l);
        } else {
          accu.CallListeners(tell);
        }
        if (t != 0 && t != kForEachThread &&
            !std::equal(t_seenInWalk.begin(), t_seenInWalk.end(), atStart.begin(), atStart.end()))
          ++wrongWalks;
        ++walks;
      }
      doubleCalls += t_doubleCalls;
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(walks.load(), kThreads * kWalks);
  EXPECT_EQ(doubleCalls.load(), 0);
  EXPECT_EQ(wrongWalks.load(), 0);
  EXPECT_EQ(strangers.load(), 0);
  std::vector<COV_Listener*> left = accu.CopyListeners();
  EXPECT_EQ(left.size(), size_t(kListeners));
  for (Hopper& h : hoppers) {
    EXPECT_EQ(std::count(left.begin(), left.end(), static_cast<COV_Listener*>(&h)), 1);
    EXPECT_GT(h.calls.load(), 0);
  }
}

}  // namespace
