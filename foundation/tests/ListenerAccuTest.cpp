#include "foundation/ListenerAccu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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

}  // namespace
