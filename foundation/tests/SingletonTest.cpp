/*
 * Exercises singletons that are made on first use and freed when the application closes, together
 * with the listener list that tells them and a registry of settings. GetInstance makes an object
 * and registers it with the closing list; NotifyApplicationClosing walks that list, and each
 * singleton told frees itself, after which PeekInstance gives null. Further cases cover threads
 * racing for the first instance, objects made or removed during the walk, and a factory host that
 * takes over creation and destruction. The list and the host are process-wide, so the fixture
 * resets them around each test.
 */
#include "foundation/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/DynamicRegistry.h"

namespace {

// Each test starts from a fresh closing list and leaves none behind.
class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override { CApplicationClosingListener::DestroyInstance(); }
  // The notification comes first because singletons still registered are freed through the list;
  // destroying the list before it would leave them behind for the next test.
  void TearDown() override {
    CApplicationClosingListener::NotifyApplicationClosing();
    CApplicationClosingListener::DestroyInstance();
    SetSingletonFactoryHost(nullptr);
  }
};

// Several threads may construct and destroy at once, so both counters are atomic.
std::atomic<int> g_raceMade{0};
std::atomic<int> g_raceDestroyed{0};

class RaceSingleton : public CSingleton<RaceSingleton> {
 public:
  RaceSingleton() {
    ++g_raceMade;
    // Widen the window in which both racers have made their object.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~RaceSingleton() override { ++g_raceDestroyed; }
};

TEST_F(SingletonTest, RaceCreatesOneSurvivorAndDestroysTheRest) {
  g_raceMade = 0;
  g_raceDestroyed = 0;
  constexpr int kThreads = 8;
  std::vector<RaceSingleton*> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Each thread writes its own element and the vector is read after the joins, so it needs no
      // lock.
      seen[i] = RaceSingleton::GetInstance();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (RaceSingleton* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_GE(g_raceMade.load(), 1);
  // How many objects the race makes varies from run to run, but all except one must go. If three
  // threads each made one, two are destroyed here, and the third follows at the closing
  // notification.
  EXPECT_EQ(g_raceDestroyed.load(), g_raceMade.load() - 1);
  // Only the survivor is still registered; the closing notification frees it.
  EXPECT_EQ(CApplicationClosingListener::GetInstance()->CopyListeners().size(), 1u);
  CApplicationClosingListener::NotifyApplicationClosing();
  EXPECT_EQ(g_raceDestroyed.load(), g_raceMade.load());
  EXPECT_EQ(RaceSingleton::PeekInstance(), nullptr);
}

// Points to a vector local to the running test. While it is null, destructors record nothing, so
// the test clears it before the vector goes out of scope.
std::vector<int>* g_order = nullptr;

// Each N gives a class of its own with its own instance, so one template supplies several
// independent singletons.
template <int N>
class Ordered : public CSingleton<Ordered<N>> {
 public:
  ~Ordered() override {
    if (g_order) g_order->push_back(N);
  }
};

TEST_F(SingletonTest, ClosingReleasesInRegistrationOrderAndAllowsRecreation) {
  std::vector<int> order;
  g_order = &order;
  // Made as 2, 1, 3, so that release in registration order gives a different result from release
  // by number or in reverse.
  Ordered<2>::GetInstance();
  Ordered<1>::GetInstance();
  Ordered<3>::GetInstance();
  CApplicationClosingListener::NotifyApplicationClosing();
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(Ordered<1>::PeekInstance(), nullptr);
  // After the notification the singleton is made once more and registers
  // with the list of that moment.
  Ordered<1>* again = Ordered<1>::GetInstance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Ordered<1>::GetInstance(), again);
  CApplicationClosingListener::NotifyApplicationClosing();
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 1}));
  g_order = nullptr;
}

class Late : public CSingleton<Late> {};
class Maker : public CSingleton<Maker> {
 public:
  void OnApplicationClosing() override {
    Late::GetInstance();  // made during the notification: not registered, not told
    // The base call frees this object, so it has to come last; no member may be touched after it.
    CSingleton<Maker>::OnApplicationClosing();
  }
};

TEST_F(SingletonTest, SingletonMadeDuringNotificationIsNotTold) {
  Maker::GetInstance();
  CApplicationClosingListener::NotifyApplicationClosing();
  ASSERT_NE(Late::PeekInstance(), nullptr);
  EXPECT_TRUE(CApplicationClosingListener::GetInstance()->IsEmpty());
  // Free it by hand: it never reached the list.
  Late::PeekInstance()->OnApplicationClosing();
  EXPECT_EQ(Late::PeekInstance(), nullptr);
}

// Has no default constructor, so the tag must be supplied by whoever makes it; a tag of 42 shows
// that the factory did.
class Custom : public CSingleton<Custom> {
 public:
  explicit Custom(int tag) : tag(tag) {}
  int tag;
};

// Stands for the application object, which is found to be a factory as well. Create counts
// attempts, including those that fail, and reports a failure by both a null object and FALSE.
class AppObject : public CObject, public ISingletonFactory<Custom> {
 public:
  BOOL Create(Custom*& object) override {
    ++created;
    object = fail ? nullptr : new Custom(42);
    return object != nullptr;
  }
  void Destroy(Custom*& object) override {
    ++destroyed;
    delete object;
    object = nullptr;
  }
  int created = 0, destroyed = 0;
  bool fail = false;
};

TEST_F(SingletonTest, ApplicationFactoryMakesAndDestroys) {
  AppObject app;
  SetSingletonFactoryHost(&app);
  app.fail = true;
  EXPECT_EQ(Custom::GetInstance(), nullptr);  // a failed Create: tried again next time
  app.fail = false;
  Custom* c = Custom::GetInstance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->tag, 42);
  // One failed attempt and one that succeeded: the failure was not remembered as the final answer.
  EXPECT_EQ(app.created, 2);
  CApplicationClosingListener::NotifyApplicationClosing();
  EXPECT_EQ(app.destroyed, 1);
  EXPECT_EQ(Custom::PeekInstance(), nullptr);
}

// Unlike a singleton it stays in the list after being told, and it can take another listener out
// from inside its own callback.
struct Recorder : IApplicationClosingListener {
  void OnApplicationClosing() override {
    ++told;
    if (removeOther) CApplicationClosingListener::RemoveFromCurrent(removeOther);
  }
  int told = 0;
  IApplicationClosingListener* removeOther = nullptr;
};

// A listener removed by an earlier one while the list is told is not told
// (its owner may free it once the removal returned); the walk goes on.
TEST_F(SingletonTest, ListenerRemovedByAnEarlierOneDuringTheWalkIsNotTold) {
  Recorder a, b;
  a.removeOther = &b;
  auto* list = CApplicationClosingListener::GetInstance();
  list->AddListener(&a);
  list->AddListener(&b);
  // Adding the same listener again has no effect: a is told once and stands in the list once.
  list->AddListener(&a);
  CApplicationClosingListener::NotifyApplicationClosing();
  EXPECT_EQ(a.told, 1);
  EXPECT_EQ(b.told, 0);
  EXPECT_FALSE(list->IsClosing());
  EXPECT_EQ(list->CopyListeners(), (std::vector<IApplicationClosingListener*>{&a}));
  // Both recorders are local, and the notification in TearDown would otherwise call one that no
  // longer exists.
  list->RemoveAll();
}

TEST_F(SingletonTest, ConcurrentFirstGetInstanceOfClosingListYieldsOneList) {
  std::vector<CApplicationClosingListener*> seen(8);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = CApplicationClosingListener::GetInstance();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  for (auto* l : seen) EXPECT_EQ(l, seen[0]);
}

// Writes its id on loading and the negative id on storing, so one log shows which operation ran,
// for whom and in what order.
struct Setting : CDynamicRegistryBase {
  explicit Setting(std::vector<int>* log, int id) : log(log), id(id) {}
  void Load() override { log->push_back(id); }
  void Store() override { log->push_back(-id); }
  std::vector<int>* log;
  int id;
};

TEST(DynamicRegistryTest, LoadAndStoreInConstructionOrderAndListLifecycle) {
  // Settings made elsewhere in the test program may already be registered, so counts are compared
  // with this starting value instead of 0.
  const INT_PTR before = CDynamicRegistryBase::GetRegisteredCount();
  std::vector<int> log;
  {
    Setting a(&log, 1);
    // Lives on the heap so that it can be removed between its neighbours; the later StoreAll must
    // then give -1, -3 without a gap or a stale entry.
    auto* b = new Setting(&log, 2);
    Setting c(&log, 3);
    CDynamicRegistryBase::LoadAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    delete b;
    log.clear();
    CDynamicRegistryBase::StoreAll();
    EXPECT_EQ(log, (std::vector<int>{-1, -3}));
  }
  EXPECT_EQ(CDynamicRegistryBase::GetRegisteredCount(), before);
  // The list comes with the first setting and goes with the last, which can be seen only if no
  // other setting is holding it.
  if (before == 0) {
    EXPECT_FALSE(CDynamicRegistryBase::ListExists());
    log.clear();
    CDynamicRegistryBase::LoadAll();  // no list: nothing happens
    EXPECT_TRUE(log.empty());
    Setting d(&log, 4);
    EXPECT_TRUE(CDynamicRegistryBase::ListExists());
  }
}

}  // namespace
