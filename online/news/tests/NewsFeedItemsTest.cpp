// The news items and their synchroniser: a feed served on loopback becomes
// items; read and deleted states survive a rebuild and a new program run;
// validity periods, order and the request's flags.
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "config/IniFile.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using newsfeedtest::FeedServer;

// Keeps the calls in the order they came, so a test can check how often the listener was told as
// well as what each call said.
struct Recorder : COV_NewsFeedCollectionSynchronizerListener {
  struct Call {
    int count;
    bool flag;
    bool hasNew;
  };
  std::vector<Call> calls;
  void OnSynchronized(void*, int count, bool flag, bool hasNew) override { calls.push_back({count, flag, hasNew}); }
};

// Writes the items in the order of the ids given, so the tests can predict the list order. No
// validity attributes are written, yet the tests expect such items to be listed.
std::string Feed(const std::vector<int>& ids) {
  std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<newsfeed>\n";
  for (int id : ids)
    feed += "<item id=\"" + std::to_string(id) + "\" kind=\"3\" title=\"Nachricht " + std::to_string(id) +
            "\" url=\"https://example.org/" + std::to_string(id) + "\">Text " + std::to_string(id) + "</item>\n";
  return feed + "</newsfeed>\n";
}

// Sets just the address and the states and leaves the other settings at their defaults. The states
// stay the caller's object, and a null pointer is passed on as it is, which one test uses to see
// Init refuse it.
TNewsFeedConfig Config(const std::wstring& url, NewsFeedItemStates* states) {
  TNewsFeedConfig config;
  config.feedUrl = url;
  config.itemStates = states;
  return config;
}

// Runs one update over the built-in component and waits for its worker.
void Update(COV_NewsFeedCollectionSynchronizer& sync, COV_NewsFeedItemsCollection& collection) {
  // A failed ASSERT leaves this helper but not the test that called it, so the test's next checks
  // still run.
  ASSERT_TRUE(sync.Request(&collection, false));
  // The cast gives null when a factory has put in another component. The FakeFeed tests therefore
  // call Request directly and have nothing to wait for.
  auto* component = dynamic_cast<COvHttpNewsComponent*>(sync.BackEnd()->Component());
  ASSERT_NE(component, nullptr);
  // The callers read the collection and the recorder without a lock right after this, so the
  // worker must be done by then.
  component->Wait();
}

// Lists the ids by position, so comparing the result checks the order of the items as well as
// which ones are there.
std::vector<int> Ids(const COV_NewsFeedItemsCollection& collection) {
  std::vector<int> ids;
  for (int i = 0; i < collection.GetCount(); ++i) ids.push_back(collection.GetAt(i)->GetId());
  return ids;
}

TEST(NewsFeedSynchronizer, AServedFeedBecomesItemsWithItsTexts) {
  FeedServer server("sync-items");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<newsfeed>\n"
             "<item id=\"5\" kind=\"3\" title=\"Angebot &amp; mehr\" url=\"https://example.org/a\">"
             "Drei f\xc3\xbcr zwei</item>\n"
             "<item id=\"6\" kind=\"1\" title=\"Tipp\">Mischen</item>\n"
             "</newsfeed>\n");
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  Recorder recorder;
  sync.AddListener(&recorder);
  ASSERT_TRUE(sync.Init(Config(server.Url("feed.xml"), &states), &collection));
  Update(sync, collection);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].count, 2);
  EXPECT_TRUE(recorder.calls[0].flag);
  EXPECT_TRUE(recorder.calls[0].hasNew);
  ASSERT_EQ(collection.GetCount(), 2);
  INewsFeedItem* offer = collection.FindById(5);
  ASSERT_NE(offer, nullptr);
  // The parser has to undo the entity: the feed holds &amp; and the item a plain ampersand.
  EXPECT_EQ(offer->GetTitle(), L"Angebot & mehr");
  // The feed's two UTF-8 bytes C3 BC must arrive as the single wide character U+00FC.
  EXPECT_EQ(offer->GetText(), L"Drei f\u00fcr zwei");
  EXPECT_EQ(offer->GetLink(), L"https://example.org/a");
  // The feed's kind attribute comes back as the category, while GetNewCount below counts by
  // message kind. For this offer the two numbers are 3 and 1, for the tip 1 and 2, the same pairs
  // as in the kinds table of the FakeFeed test further down.
  EXPECT_EQ(offer->GetCategory(), 3);
  // The offer has an address and gets action kind 1; the tip has none and gets 0.
  EXPECT_EQ(offer->GetActionKind(), 1);
  EXPECT_EQ(offer->GetPresentation(), 1);
  INewsFeedItem* tip = collection.FindById(6);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetCategory(), 1);
  EXPECT_EQ(tip->GetActionKind(), 0);
  // Counted by message kind: the offer is kind 1, the tip kind 2.
  EXPECT_EQ(sync.GetNewCount(1), 1);
  EXPECT_EQ(sync.GetNewCount(2), 1);
  EXPECT_EQ(sync.GetNewCount(3), 0);
}

TEST(NewsFeedSynchronizer, ReadAndDeletedStatesSurviveARebuildAndANewRun) {
  FeedServer server("sync-states");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", Feed({1, 2, 3}));
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  Recorder recorder;
  const std::string ini = sonvera::testing::TestRoot() + "/newsfeed-sync-states.ini";
  // Clears what an earlier run may have left, so the entries read back below come from this run. A
  // missing file is no error here.
  std::remove(ini.c_str());
  {
    // This scope stands for the first program run. Its synchroniser and its ini file object are
    // gone before the file is read back and the second run starts.
    COV_NewsFeedCollectionSynchronizer sync;
    sync.AddListener(&recorder);
    ASSERT_TRUE(sync.Init(Config(server.Url("feed.xml"), &states), &collection));
    Update(sync, collection);
    ASSERT_EQ(Ids(collection), (std::vector<int>{1, 2, 3}));
    // These marks sit on items that the next update replaces. Without SaveStates before it and
    // RestoreStates after it they would go with the old items.
    collection.FindById(1)->SetRead(true);
    collection.FindById(2)->SetDeleted(true);
    // The owner snapshots the states before the next update and gives them
    // back after it: the rebuild makes new items, the states stay.
    ASSERT_TRUE(sync.SaveStates(&collection));
    Update(sync, collection);
    ASSERT_TRUE(sync.RestoreStates(&collection));
    ASSERT_EQ(Ids(collection), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(collection.FindById(1)->IsRead());
    // Read and deleted are separate marks: item 1 has just the first, item 2 was given just the
    // second, item 3 neither.
    EXPECT_FALSE(collection.FindById(1)->IsDeleted());
    EXPECT_TRUE(collection.FindById(2)->IsDeleted());
    EXPECT_FALSE(collection.FindById(3)->IsRead());
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_FALSE(recorder.calls[1].hasNew) << "the same ids again bring nothing new";
    // Across runs: the states are stored as the section the main window keeps.
    ASSERT_TRUE(sync.SaveStates(&collection));
    COVIniFile file(sonvera::win32::HostToMappedPath(ini).c_str());
    ASSERT_TRUE(newsfeed::SaveState(file, sync.SavedStates(), 0));
  }
  bool ok = false;
  // The entries are numbered from zero: Item_0 belongs to item 1, which was read and has state 1,
  // and Item_1 to item 2, which was deleted and has state 2.
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_1", &ok), "2,2");
  EXPECT_TRUE(ok);
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_0", &ok), "1,1");

  // The next run: a fresh synchroniser over the stored states, one more id.
  server.Put("feed.xml", Feed({4, 3, 2, 1}));
  COVIniFile file(sonvera::win32::HostToMappedPath(ini).c_str());
  NewsFeedItemStates stored;
  int lastUpdate = 0;
  // The stored states are loaded before Init is given them. This run calls no SaveStates, so what
  // RestoreStates brings back can have come only through the file.
  newsfeed::LoadState(file, &stored, &lastUpdate);
  COV_NewsFeedItemsCollection next;
  COV_NewsFeedCollectionSynchronizer sync;
  Recorder second;
  sync.AddListener(&second);
  ASSERT_TRUE(sync.Init(Config(server.Url("feed.xml"), &stored), &next));
  Update(sync, next);
  ASSERT_TRUE(sync.RestoreStates(&next));
  ASSERT_EQ(next.GetCount(), 4);
  EXPECT_TRUE(next.FindById(1)->IsRead());
  EXPECT_TRUE(next.FindById(2)->IsDeleted());
  EXPECT_FALSE(next.FindById(3)->IsRead());
  EXPECT_FALSE(next.FindById(4)->IsRead());
  ASSERT_EQ(second.calls.size(), 1u);
  // Id 4 was not in the first run's feed, so the flag is expected although states for earlier ids
  // were loaded.
  EXPECT_TRUE(second.calls[0].hasNew);
}

TEST(NewsFeedSynchronizer, AFailedFetchKeepsTheItemsAndReportsNothing) {
  FeedServer server("sync-failed");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", Feed({7}));
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  Recorder recorder;
  sync.AddListener(&recorder);
  ASSERT_TRUE(sync.Init(Config(server.Url("feed.xml"), &states), &collection));
  Update(sync, collection);
  ASSERT_EQ(collection.GetCount(), 1);
  // The server still answers with success, so the failure lies in the content: a page without a
  // newsfeed is no feed.
  server.Put("feed.xml", "<html>no feed</html>");
  Update(sync, collection);
  EXPECT_EQ(Ids(collection), (std::vector<int>{7}));
  // The listener is called after the failed update too, but with count 0 and a false flag. A
  // listener must look at the flag before it takes a call as a new list.
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].count, 0);
  EXPECT_FALSE(recorder.calls[1].flag);
}

TEST(NewsFeedSynchronizer, WithACarrierTheComponentsThreadLeavesTheCollectionAlone) {
  FeedServer server("sync-carrier");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", Feed({1}));
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  Recorder recorder;
  sync.AddListener(&recorder);
  ASSERT_TRUE(sync.Init(Config(server.Url("feed.xml"), &states), &collection));
  // Still without a carrier: this update changes the collection by itself and gives the first
  // recorded call. The carrier is set after it, so both ways are seen on one synchroniser.
  Update(sync, collection);
  ASSERT_EQ(Ids(collection), (std::vector<int>{1}));
  std::vector<std::pair<int, int>> carried;
  std::thread::id carrierThread;
  // Runs on the component's thread and writes to the test's locals without a lock. That works
  // because Update waits for the worker before the test reads them.
  sync.SetCarrier([&](int count, int flags) {
    carried.emplace_back(count, flags);
    carrierThread = std::this_thread::get_id();
  });
  server.Put("feed.xml", Feed({2, 3}));
  Update(sync, collection);
  // Noted on the component's thread only: the collection and the listener
  // are untouched until the owner applies it on its own thread.
  ASSERT_EQ(carried.size(), 1u);
  // A thread id that was never set would differ as well, so it is the size check above that proves
  // the carrier ran.
  EXPECT_NE(carrierThread, std::this_thread::get_id());
  EXPECT_EQ(Ids(collection), (std::vector<int>{1}));
  EXPECT_EQ(recorder.calls.size(), 1u);
  // The owner hands back the very count and flags that were carried, now on its own thread. This
  // call rebuilds the list from 1 to 2, 3 and tells the listener for the second time.
  EXPECT_EQ(sync.Apply(carried[0].first, carried[0].second), S_OK);
  EXPECT_EQ(Ids(collection), (std::vector<int>{2, 3}));
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_TRUE(recorder.calls[1].hasNew);
}

TEST(NewsFeedSynchronizer, AnEndlessReplyNeitherHoldsTheFetchNorTheExit) {
  FeedServer server("sync-trickle");
  ASSERT_TRUE(server.ok());
  // The fetch itself gives up at its limit.
  std::string body;
  auto started = std::chrono::steady_clock::now();
  // The server sends a blank every 0.2 s, about a minute in all. A timeout that starts anew with
  // each piece would not fire, so the limit of 1 has to cover the whole reply. The bound of 5
  // seconds leaves room for a slow machine and is still far below that minute.
  EXPECT_FALSE(newsfeed::FetchFeed(server.Url("trickle.xml"), &body, newsfeed::kMaxFeedBytes, nullptr, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Going away while the component reads: the worker stops at the reply's
  // next piece and is joined; nobody is told.
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  Recorder recorder;
  // Held by pointer so that the test can choose the moment of destruction while the worker is
  // still reading.
  auto sync = std::make_unique<COV_NewsFeedCollectionSynchronizer>();
  sync->AddListener(&recorder);
  ASSERT_TRUE(sync->Init(Config(server.Url("trickle.xml"), &states), &collection));
  ASSERT_TRUE(sync->Request(&collection, false));
  // Gives the worker time to connect and get into the reply. Without the pause the test might
  // destroy the synchroniser before there is a read to break off.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  started = std::chrono::steady_clock::now();
  // Destroyed on another thread so that a destructor that hangs shows up as a failed check after 5
  // seconds instead of blocking the test at this point.
  auto gone = std::async(std::launch::async, [&sync] { sync.reset(); });
  EXPECT_EQ(gone.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The lambda uses sync by reference, so it must be finished before the locals go away, even when
  // the check above has failed.
  gone.wait();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(NewsFeedSynchronizer, NoAddressNoUpdate) {
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  Recorder recorder;
  sync.AddListener(&recorder);
  EXPECT_FALSE(sync.Init(Config(L"", nullptr), &collection)) << "the item states are required";
  // The refused Init does no harm to the object: the same synchroniser can be set up again with
  // proper states.
  ASSERT_TRUE(sync.Init(Config(L"", &states), &collection));
  EXPECT_EQ(sync.BackEnd()->Request(L"", 0, 0), E_INVALIDARG);
  // The synchroniser returns true for an empty address although its back end refuses the same
  // address with E_INVALIDARG. The result of Request therefore does not tell whether an update
  // ran; the silent recorder and the empty collection do.
  EXPECT_TRUE(sync.Request(&collection, false));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(collection.GetCount(), 0);
}

// ---- over a component of the test's own ----

struct FakeComponent : IOvZomra_NewsFeed {
  // The synchroniser gets its component from the factory and the test holds no pointer to it.
  // These statics are the link: the fixture points them at its own members, through which messages
  // go in and the request's values come out.
  static std::vector<TOvNewsMessage>* messages;
  static std::wstring* address;
  static int* mode;
  static int* flags;
  // Set by BeginUpdate and used by RunUpdate without a null check, so the calls must come in that
  // order.
  IOvZomraCB_NewsFeedListener* listener = nullptr;
  size_t cursor = 0;
  HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener* l, const wchar_t* a, int m) override {
    listener = l;
    *address = a;
    *mode = m;
    return S_OK;
  }
  HRESULT SetUpdateFlags(int f) override {
    *flags = f;
    return S_OK;
  }
  HRESULT RunUpdate(int64_t*) override {
    // Tells the listener within the call, on the caller's thread. Request has thus done its work
    // when it returns, and the tests can look at the collection at once.
    return listener->OnNewsAvailable(static_cast<int>(messages->size()), 1);
  }
  // Moves the cursor just past the message it gave. With two messages GetFirstMessage gives index
  // 0, GetNextMessage index 1, and the next call fails because 2 is not below 2. A failed read
  // leaves the cursor where it was.
  HRESULT Read(size_t i, TOvNewsMessage* m) {
    if (i >= messages->size()) return E_FAIL;
    *m = (*messages)[i];
    cursor = i + 1;
    return S_OK;
  }
  HRESULT GetFirstMessage(TOvNewsMessage* m) override { return Read(0, m); }
  HRESULT GetNextMessage(TOvNewsMessage* m) override { return Read(cursor, m); }
  HRESULT ShowMessageWindow(TZomraNewsPopup*) override { return E_NOTIMPL; }
};
// The definitions of the static members; they are null until SetUp fills them.
std::vector<TOvNewsMessage>* FakeComponent::messages;
std::wstring* FakeComponent::address;
int* FakeComponent::mode;
int* FakeComponent::flags;

// Puts FakeComponent in place of the built-in component for the length of one test. SetUp runs
// before the test body, so the factory is there before any synchroniser of the test is made.
class FakeFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeComponent::messages = &messages;
    FakeComponent::address = &address;
    FakeComponent::mode = &mode;
    FakeComponent::flags = &flags;
    SetOnlineComponentFactory([] { return std::make_unique<FakeComponent>(); });
  }
  // Without this, later tests would get a FakeComponent whose statics point into a destroyed
  // fixture, and Update would not find the built-in component it waits for.
  void TearDown() override { SetOnlineComponentFactory(nullptr); }
  // Starts from a cleared message and sets no validity. A test that wants the item listed must
  // fill start and end itself, since a message without an end is not listed.
  static TOvNewsMessage Message(int id) {
    TOvNewsMessage m;
    ClearMessage(&m);
    m.id = id;
    m.kind = 1;
    m.presentation = 1;
    return m;
  }
  std::vector<TOvNewsMessage> messages;
  std::wstring address;
  // No case expects -1, so a value that was never passed on fails the comparison.
  int mode = -1, flags = -1;
};

// The tests set the clock to this fixed second, so the cases one second before or after it cannot
// drift while they run.
constexpr int64_t kNow = 1800000000;
constexpr int64_t kTicksOf1970 = 116444736000000000LL;
// Turns seconds since 1970 into file time, which counts steps of 100 ns from 1601. One second is
// 10000000 steps, so Ticks(1) is 116444736010000000.
int64_t Ticks(int64_t t) { return kTicksOf1970 + t * 10000000LL; }

TEST_F(FakeFeed, OnlyMessagesWhoseValidityHasBegunAndNotEndedBecomeItems) {
  // Mode 2 is an absolute file time, mode 1 a base with a number of days, mode 0 nothing. Base 1
  // counts from the reference date: days -1 to 1 enclose now, days 1 to 2 do not. For an end, base
  // 2 counts from the message's own start: a start at kNow - 1 with 0 days ends in that same
  // second and is past at kNow.
  struct Case {
    const char* what;
    int startMode, startBase, startDays;
    int64_t startTime;
    int endMode, endBase, endDays;
    int64_t endTime;
    bool listed;
  } const cases[] = {
      {"absolute, now inside", 2, 0, 0, kNow - 10, 2, 0, 0, kNow + 10, true},
      {"absolute start in the future", 2, 0, 0, kNow + 1, 2, 0, 0, kNow + 100, false},
      {"absolute end passed", 2, 0, 0, kNow - 100, 2, 0, 0, kNow - 1, false},
      {"the end second itself is inside", 2, 0, 0, kNow - 100, 2, 0, 0, kNow, true},
      {"no end is never listed", 2, 0, 0, kNow - 100, 0, 0, 0, 0, false},
      {"relative start base 2 is no start", 1, 2, 5, 0, 2, 0, 0, kNow + 10, true},
      {"end base 2, 0 days: only the start second", 2, 0, 0, kNow, 1, 2, 0, 0, true},
      {"end base 2, 0 days, a second later", 2, 0, 0, kNow - 1, 1, 2, 0, 0, false},
      {"relative to the reference date", 1, 1, -1, 0, 1, 1, 1, 0, true},
      {"relative start tomorrow", 1, 1, 1, 0, 1, 1, 2, 0, false},
      {"relative end yesterday", 1, 1, -3, 0, 1, 1, -1, 0, false},
  };
  // Each case has its own states, collection and synchroniser, so no item or state of one case can
  // decide the next.
  for (const Case& c : cases) {
    messages.clear();
    TOvNewsMessage m = Message(1);
    m.startMode = c.startMode;
    // Just the form that the mode names is filled in: a file time for mode 2, a base and days for
    // the others.
    if (c.startMode == 2)
      m.start.fileTime = Ticks(c.startTime);
    else
      m.start.relative = {c.startBase, c.startDays};
    m.endMode = c.endMode;
    if (c.endMode == 2)
      m.end.fileTime = Ticks(c.endTime);
    else
      m.end.relative = {c.endBase, c.endDays};
    messages.push_back(m);
    NewsFeedItemStates states;
    COV_NewsFeedItemsCollection collection;
    COV_NewsFeedCollectionSynchronizer sync;
    // Set before Init, because the reference date is expected to be the clock's time once Init has
    // run. The cases with base 1 are counted from it, so the check below guards them all.
    sync.SetClock([] { return kNow; });
    ASSERT_TRUE(sync.Init(Config(L"http://127.0.0.1/feed", &states), &collection));
    ASSERT_EQ(sync.ReferenceDate(), kNow);
    ASSERT_TRUE(sync.Request(&collection, false));
    EXPECT_EQ(collection.GetCount(), c.listed ? 1 : 0) << c.what;
  }
}

TEST(NewsFeedSynchronizer, AValidityBeginsAtItsStartAndEndsAfterItsEndSecond) {
  COV_NewsFeedCollectionSynchronizer sync;
  sync.SetClock([] { return kNow; });
  // Both ends belong to the validity: a start equal to now has begun, an end equal to now is not
  // past. A message that starts and ends in the same second is therefore valid for that one
  // second.
  EXPECT_TRUE(sync.HasBegun(kNow));
  EXPECT_TRUE(sync.HasBegun(kNow - 1));
  EXPECT_FALSE(sync.HasBegun(kNow + 1));
  EXPECT_FALSE(sync.IsPast(kNow));
  EXPECT_FALSE(sync.IsPast(kNow + 1));
  EXPECT_TRUE(sync.IsPast(kNow - 1));
}

TEST(NewsFeedCollection, TheInterfacesOperationsReachTheSharedList) {
  COV_NewsFeedItemsCollection owner;
  INewsFeedItemsCollection* items = &owner;
  INewsFeedItem* found = nullptr;
  EXPECT_FALSE(items->First(&found));
  EXPECT_FALSE(items->Add(nullptr));
  // The test hands the item over with Add and does not delete it; the pointer is kept just to
  // compare it with what the list returns.
  auto* first = new COV_NewsFeedItem();
  first->SetId(7);
  first->SetCategory(2);
  ASSERT_TRUE(items->Add(first));
  auto* second = new COV_NewsFeedItem();
  second->SetId(9);
  second->SetCategory(2);
  ASSERT_TRUE(items->Add(second));
  // A copy shares the list: what the interface changes, the copy sees.
  COV_NewsFeedItemsCollection copy = owner;
  EXPECT_EQ(items->GetCount(), 2);
  // Both the index equal to the count and a negative one give null, so a caller can test the
  // pointer instead of the range.
  EXPECT_EQ(items->GetAt(2), nullptr);
  EXPECT_EQ(items->GetAt(-1), nullptr);
  EXPECT_EQ(items->FindById(9), second);
  ASSERT_TRUE(items->First(&found));
  EXPECT_EQ(found, first);
  // The same variable goes in holding the first item and comes out holding the second. After the
  // last item the call returns false.
  ASSERT_TRUE(items->Next(&found));
  EXPECT_EQ(found, second);
  EXPECT_FALSE(items->Next(&found));
  // Marks one item per call: the first is read now, and the copy still finds the second unread.
  ASSERT_TRUE(items->MarkFirstUnreadOfCategory(2));
  EXPECT_TRUE(first->IsRead());
  EXPECT_EQ(copy.FindFirstUnreadOfCategory(2), second);
  items->RemoveAll();
  EXPECT_EQ(copy.GetCount(), 0);
}

// The synchroniser's listeners: each told once however often it joined,
// none after it left, and one that leaves while it is told is not told
// again while the others still are.
TEST_F(FakeFeed, ListenersAreToldOnceAndNotAfterTheyLeft) {
  NewsFeedItemStates states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  ASSERT_TRUE(sync.Init(Config(L"http://127.0.0.1/feed", &states), &collection));
  // Removes itself in the middle of the round. It stands between two other listeners, so a loop
  // that loses its place when the list shrinks would miss the one after it.
  struct Leaver : COV_NewsFeedCollectionSynchronizerListener {
    COV_NewsFeedCollectionSynchronizer* from = nullptr;
    int told = 0;
    void OnSynchronized(void*, int, bool, bool) override {
      ++told;
      from->RemoveListener(this);
    }
  } leaver;
  leaver.from = &sync;
  Recorder twice, other;
  sync.AddListener(&twice);
  sync.AddListener(&twice);
  sync.AddListener(&leaver);
  sync.AddListener(nullptr);
  sync.AddListener(&other);
  sync.Apply(0, 0);  // no messages: the listeners hear of none
  EXPECT_EQ(twice.calls.size(), 1u);
  EXPECT_EQ(other.calls.size(), 1u);
  EXPECT_EQ(leaver.told, 1);
  // One removal is enough although the listener was added twice.
  sync.RemoveListener(&twice);
  sync.Apply(0, 0);
  EXPECT_EQ(twice.calls.size(), 1u);
  EXPECT_EQ(other.calls.size(), 2u);
  EXPECT_EQ(leaver.told, 1);
}

TEST_F(FakeFeed, TheRequestCarriesModeAndFlagsFromTheConfiguration) {
  // The table follows from four rules. Option bit 0x1000 gives mode 1. The flags are the sum of 1
  // for an automatic request, 2 when bit 0x2000 is not set, and 4 when bit 0x8000 is set. So
  // 0x8044 asked by the user gives 2 + 4 = 6, and 0xB044 gives mode 1 and flags 4.
  struct Case {
    unsigned optionFlags;
    bool userAsked;
    int mode, flags;
  } const cases[] = {
      {0x0044, false, 0, 3},  // automatic: 1, no request flag 2 set: 2
      {0x0044, true, 0, 2},
      {0x1044, false, 1, 3},
      {0x2044, false, 0, 1},
      {0x8044, true, 0, 6},
      {0xB044, true, 1, 4},
  };
  for (const auto& c : cases) {
    NewsFeedItemStates states;
    COV_NewsFeedItemsCollection collection;
    COV_NewsFeedCollectionSynchronizer sync;
    TNewsFeedConfig config = Config(L"http://127.0.0.1/news", &states);
    config.optionFlags = c.optionFlags;
    ASSERT_TRUE(sync.Init(config, &collection));
    ASSERT_TRUE(sync.Request(&collection, c.userAsked));
    EXPECT_EQ(address, L"http://127.0.0.1/news");
    EXPECT_EQ(mode, c.mode) << std::hex << c.optionFlags;
    EXPECT_EQ(flags, c.flags) << std::hex << c.optionFlags << " " << c.userAsked;
  }
}

TEST_F(FakeFeed, TextsAreTakenUpToTheirFieldsAndKindsBecomeCategories) {
  TOvNewsMessage m = Message(9);
  m.startMode = 2;
  m.start.fileTime = Ticks(kNow - 1);
  m.endMode = 1;
  // One day after the message's own start, so the end is kNow - 1 + 86400 and now lies inside.
  m.end.relative = {2, 1};
  // A title without its terminator stops at its field.
  for (wchar_t& c : m.title) c = L'T';
  std::wcscpy(m.caption, L"Kurz");
  const std::wstring longText = L"Lang und l\u00e4nger";
  m.longText = longText.c_str();
  // The text is longer than the length given, so the item may take just the first four characters,
  // "Lang".
  m.longTextLength = 4;
  // This action kind and the presentation below are values the item does not take over; both are
  // expected to come out as 0.
  m.actionKind = 7;
  m.presentation = 9;
  // Message kinds 1, 2 and 3 become categories 3, 1 and 2. Kind 4 stands for a kind without a
  // category and gives 0.
  struct {
    int kind, category;
  } const kinds[] = {{1, 3}, {2, 1}, {3, 2}, {4, 0}};
  for (const auto& k : kinds) {
    m.kind = k.kind;
    // The vector holds a copy, so it is filled again after the kind was changed; the assignment
    // also drops the message of the round before.
    messages = {m};
    NewsFeedItemStates states;
    COV_NewsFeedItemsCollection collection;
    COV_NewsFeedCollectionSynchronizer sync;
    sync.SetClock([] { return kNow; });
    ASSERT_TRUE(sync.Init(Config(L"http://127.0.0.1/feed", &states), &collection));
    ASSERT_TRUE(sync.Request(&collection, false));
    ASSERT_EQ(collection.GetCount(), 1);
    const INewsFeedItem* item = collection.GetAt(0);
    EXPECT_EQ(item->GetCategory(), k.category) << k.kind;
    EXPECT_EQ(item->GetTitle(), std::wstring(256, L'T'));
    EXPECT_EQ(item->GetCaption(), L"Kurz");
    EXPECT_EQ(item->GetLongText(), L"Lang");
    EXPECT_EQ(item->GetActionKind(), 0);
    EXPECT_EQ(item->GetPresentation(), 0);
    EXPECT_EQ(item->GetEndTime(), kNow - 1 + 86400);
  }
}

TEST(NewsFeedCollection, SortOrdersByStartThenCategoryOrByTitle) {
  COV_NewsFeedItemsCollection collection;
  struct {
    int id;
    int64_t start;
    int category;
    const wchar_t* title;
  } const items[] = {{1, 100, 1, L"b"}, {2, 300, 2, L"a"}, {3, 100, 3, L"c"}, {4, 200, 1, L"B"}};
  for (const auto& i : items) {
    auto* item = new COV_NewsFeedItem;
    item->SetId(i.id);
    item->SetStartTime(i.start);
    item->SetCategory(i.category);
    item->SetTitle(i.title);
    collection.Add(item);
  }
  EXPECT_FALSE(collection.Add(nullptr));
  collection.Sort(3);
  // Newest start first: 300, 200, then the two with 100, where category 3 comes before category 1.
  EXPECT_EQ(Ids(collection), (std::vector<int>{2, 4, 3, 1}));
  collection.Sort(2);
  // By title with capitals before small letters: "B", "a", "b", "c".
  EXPECT_EQ(Ids(collection), (std::vector<int>{4, 2, 1, 3}));
  collection.GetAt(0)->SetRead(true);
  // The argument is no category here: three items are unread over all categories, but just one of
  // them is in category 1.
  EXPECT_EQ(collection.CountUnread(1), 3);
  // Item 4 comes first in the list and is in category 1 too, but it was just marked read, so the
  // search goes on to item 1.
  EXPECT_EQ(collection.FindFirstUnreadOfCategory(1)->GetId(), 1);
  EXPECT_TRUE(collection.MarkFirstUnreadOfCategory(1));
  EXPECT_FALSE(collection.MarkFirstUnreadOfCategory(1));
  EXPECT_EQ(collection.GetAt(5), nullptr);
  EXPECT_EQ(collection.FindById(42), nullptr);
}

TEST(NewsFeedCollection, TheInstallDateIsTheReferenceMidnight) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  // Months count from zero in std::tm, so 2 is March.
  tm.tm_mon = 2;
  tm.tm_mday = 14;
  // Lets mktime find out whether summer time applies on that day, so the expected midnight is
  // right in whatever time zone the test runs.
  tm.tm_isdst = -1;
  const int64_t midnight = static_cast<int64_t>(std::mktime(&tm));
  EXPECT_EQ(newsfeed::ReferenceDateOf(L"3/14/2026", 5), midnight);
  // The text must be month/day/year. An empty text, dots, a zero month or day and a missing year
  // each give back the fallback, here 5.
  for (const wchar_t* text : {L"", L"14.3.2026", L"0/14/2026", L"3/0/2026", L"3/14"})
    EXPECT_EQ(newsfeed::ReferenceDateOf(text, 5), 5) << text;
}

}  // namespace
