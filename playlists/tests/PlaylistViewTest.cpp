/*
 * Checks playlist entries, the holders that guard them and the notifications that tell views about
 * changes. A reader marks an entry as in use, and a writer then works on a copy that takes the
 * entry's place in the container's slot. Notifications fired on the test's thread, which plays the
 * GUI thread, reach the views at once; those from a worker are queued in a fake call manager until
 * the test pumps it. That makes the moment of delivery exact, so the tests can change entries and
 * views between post and delivery.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "platform/win32/process/Threads.h"
#include "playlists/PlaylistView.h"
#include "playlists/tests/PlaylistTestUtil.h"

using pltest::W;

namespace {

// The GUI thread's call manager: queues posted calls until the test pumps
// them on its own thread.
struct QueueingGuiManager : COvAPCManagerBase {
  // Guards the queue, which workers fill while the test thread counts, withdraws or runs the
  // calls.
  std::mutex mutex;
  std::deque<COvAPCInvokation*> queue;
  bool Wait(COvAPCInvokation*, DWORD) override { return false; }
  bool IsShuttingDown() override { return false; }
  // The queue holds a reference to each call; Pump gives it back after running the call, Withdraw
  // when it removes one.
  bool Post(COvAPCInvokation* call) override {
    call->AddRef();
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(call);
    return true;
  }
  // Removes the waiting calls that carry this user data without running them, and returns how many
  // there were.
  int Withdraw(void* userData) override {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->GetUserData() == userData) {
        (*it)->Release();
        // erase returns the next element, so the iterator is moved on by hand only when nothing
        // was removed.
        it = queue.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  size_t Queued() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
  }
  // Runs calls in posting order until the queue is empty, including those posted meanwhile. The
  // lock covers only the taking of a call: one that posts again while running would otherwise
  // block on the mutex its own thread holds.
  void Pump() {
    for (;;) {
      COvAPCInvokation* call;
      {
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

CFileInfo Record(const wchar_t* path) {
  CFileInfo record;
  record.SetPath(OvOSAL::OvPath(path));
  return record;
}

std::wstring PathOf(CPlaylistEntry* entry) { return W(entry->GetFileInfo(true)->GetPath().ToString()); }

// ---- the entry ----

TEST(PlaylistEntry, NewEntriesAndCopies) {
  CFileInfo record = Record(L"C:\\a.mp3");
  // as_const passes a const pointer; given one, the entry keeps a clone of the record. Entries on
  // the stack like these must not be counted up and released, since a Release down to 0 deletes
  // the entry.
  CPlaylistEntry first(&std::as_const(record), 7);
  CPlaylistEntry second(&std::as_const(record), 7);
  EXPECT_EQ(first.GetRefCount(), 0);
  EXPECT_EQ(first.GetInUseCount(), 0);
  EXPECT_EQ(first.m_nListPosition, -1);
  EXPECT_EQ(first.m_nChecked, 1);
  EXPECT_EQ(first.m_nPlayed, 0);
  EXPECT_EQ(first.m_nOwnerTag, 7);
  // Each new entry gets its own sequence number, even for the same record and owner.
  EXPECT_NE(first.GetSequenceNumber(), second.GetSequenceNumber());

  // The entry holds a clone: later changes of the record do not reach it.
  record.SetPath(OvOSAL::OvPath(L"C:\\changed.mp3"));
  EXPECT_EQ(PathOf(&first), L"C:\\a.mp3");
  EXPECT_NE(first.GetFileInfo(true), &record);

  first.m_nListPosition = 4;
  // A clone is the same entry in another object: it keeps the sequence number and the list
  // position but has its own record and a count of 0.
  CPlaylistEntry* copy = first.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSequenceNumber(), first.GetSequenceNumber());
  EXPECT_EQ(copy->GetRefCount(), 0);
  EXPECT_EQ(copy->m_nListPosition, 4);
  EXPECT_NE(copy->GetFileInfo(true), first.GetFileInfo(true));
  EXPECT_EQ(PathOf(copy), L"C:\\a.mp3");
  copy->AddRef();
  copy->Release();  // deleted at 0 (AddressSanitizer builds see a leak otherwise)

  CPlaylistEntry assigned(&std::as_const(record), 0);
  const LONG own = assigned.GetSequenceNumber();
  // Unlike Clone, Assign copies the contents into an entry that keeps its own identity: the owner
  // tag changes from 0 to 7, the sequence number stays.
  assigned.Assign(first);
  EXPECT_EQ(assigned.GetSequenceNumber(), own);
  EXPECT_EQ(assigned.m_nOwnerTag, 7);
  EXPECT_EQ(PathOf(&assigned), L"C:\\a.mp3");
}

TEST(PlaylistEntry, TempoIsTheRecordsOnlyWhenValid) {
  CFileInfo record = Record(L"C:\\t.mp3");
  // A record without a tempo gives the default of 120.
  EXPECT_EQ(CPlaylistEntry(&std::as_const(record), 0).GetTempo(), 120.0);
  record.SetTempo(98.5f);
  // 98.5 is exact as a float, so the comparison as double can be strict.
  EXPECT_DOUBLE_EQ(CPlaylistEntry(&std::as_const(record), 0).GetTempo(), 98.5);
}

// ---- holders ----

TEST(PlaylistEntryHolders, WriterChangesInPlaceWhenNobodyReads) {
  CFileInfo record = Record(L"C:\\w.mp3");
  CPlaylistEntry* slot = new CPlaylistEntry(&std::as_const(record), 0);
  slot->AddRef();  // the container's reference
  CPlaylistEntry* before = slot;
  {
    // Takes the slot by reference, because it may have to put another entry there. With no use
    // counted, it hands out the entry itself.
    CPlaylistEntryWriteHolder writer(slot);
    writer->m_nChecked = 0;
    EXPECT_EQ(writer.Get(), before);
  }
  EXPECT_EQ(slot, before);
  EXPECT_EQ(slot->m_nChecked, 0);
  EXPECT_EQ(slot->GetRefCount(), 1);
  slot->Release();
}

TEST(PlaylistEntryHolders, WriterWorksOnACopyWhileAReaderHoldsTheEntry) {
  CFileInfo record = Record(L"C:\\r.mp3");
  CPlaylistEntry* slot = new CPlaylistEntry(&std::as_const(record), 0);
  slot->AddRef();
  CPlaylistEntry* original = slot;
  // A use holder adds both a use and a reference: the counts go to 1 and to 2, the container's
  // reference being the other one.
  CPlaylistEntryUseHolder reader(slot);
  EXPECT_EQ(original->GetInUseCount(), 1);
  EXPECT_EQ(original->GetRefCount(), 2);
  {
    CPlaylistEntryWriteHolder writer(slot);
    writer->m_nListPosition = 12;
    EXPECT_NE(writer.Get(), original);
  }
  ASSERT_NE(slot, original);
  // The copy keeps the sequence number, so the entry can still be recognised although its address
  // has changed.
  EXPECT_EQ(slot->GetSequenceNumber(), original->GetSequenceNumber());
  EXPECT_EQ(slot->m_nListPosition, 12);
  EXPECT_EQ(slot->GetRefCount(), 1);  // the container's
  // The reader still sees the state from before the write; its holder keeps the replaced entry
  // alive.
  EXPECT_EQ(original->m_nListPosition, -1);
  EXPECT_EQ(original->GetRefCount(), 1);  // only the reader's is left
  // Copying a holder counts as a further use of the same entry.
  CPlaylistEntryUseHolder second(reader);
  EXPECT_EQ(original->GetInUseCount(), 2);
  // Assignment gives back the use of the old entry and takes one of the new: the original drops
  // from 2 to 1, the slot's entry rises to 1.
  second = slot;
  EXPECT_EQ(original->GetInUseCount(), 1);
  EXPECT_EQ(slot->GetInUseCount(), 1);
  // The use is given back by hand before the container's reference goes, as the holder itself
  // lives until the end of the test.
  second.ReleaseInUse();
  slot->Release();
}

// ---- notifications ----

struct RecordingView : IPlaylistView {
  struct Removal {
    int sequence, hint, selectNext;
    DWORD thread;
  };
  std::vector<Removal> removals;
  std::vector<std::wstring> inserted;
  std::vector<int> states;
  int focus = 0;
  bool focusCounts = false;
  void OnEntryRemoved(int sequence, int hint, int selectNext) override {
    // The thread is noted too, to prove where a notification from a worker is delivered.
    removals.push_back({sequence, hint, selectNext, GetCurrentThreadId()});
  }
  void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int) override {
    // The entry has to be in use during the call, so no writer can change it under the view.
    EXPECT_GT(entry->GetInUseCount(), 0);
    // Path and list position are taken at the time of the call, so the text shows the state that
    // was delivered.
    inserted.push_back(PathOf(entry.Get()) + L"|" + std::to_wstring(entry->m_nListPosition));
  }
  void OnPlayStateChanged(int value) override { states.push_back(value); }
  bool GetFocusPosition(int& position) override {
    position = focus;
    return focusCounts;
  }
};

// Installs the queueing manager before the accumulator is made, with one reference to the latter
// held by the test.
class PlaylistViewNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    m_gui.AddRef();
    SetGuiCallManager(&m_gui);
    m_accu = new CPlaylistViewListenerAccu();
    m_accu->AddRef();
  }
  void TearDown() override {
    // Calls still waiting are run first, while the accumulator and the manager are both there;
    // only then is the reference dropped and the manager taken away.
    m_gui.Pump();
    m_accu->Release();
    SetGuiCallManager(nullptr);
  }
  // Returns after the work is done, so all its posts are queued by then and none is delivered yet.
  // The test thread is blocked in join meanwhile, so the work must not wait for the GUI thread.
  template <class F>
  void OnWorker(F work) {
    std::thread worker(work);
    worker.join();
  }
  QueueingGuiManager m_gui;
  CPlaylistViewListenerAccu* m_accu = nullptr;
};

TEST_F(PlaylistViewNotifications, WorkerWithoutListenersPostsNothing) {
  OnWorker([&] { m_accu->FireEntryRemoved(5, 1, 0); });
  EXPECT_EQ(m_gui.Queued(), 0u);
  // AddRef returns the new count: the reference from SetUp and this one make 2. A higher number
  // would mean that a post had kept one.
  EXPECT_EQ(m_accu->AddRef(), 2);  // only the test's reference: none left behind by a post
  m_accu->Release();
}

TEST_F(PlaylistViewNotifications, RemovalFromAWorkerArrivesOnTheGuiThreadInOrder) {
  RecordingView view;
  EXPECT_TRUE(m_accu->AddView(&view));
  // A null view is refused and does not end up in the list.
  EXPECT_FALSE(m_accu->AddView(nullptr));
  OnWorker([&] {
    m_accu->FireEntryRemoved(41, 3, 1);
    m_accu->FireEntryRemoved(42, 4, 0);
    m_accu->FirePlayStateChanged(9);
  });
  // Nothing may arrive before the pump, even though the worker has already finished.
  EXPECT_TRUE(view.removals.empty());
  m_accu->FirePlayStateChanged(1);  // on the GUI thread: at once, before the queued ones
  m_gui.Pump();
  ASSERT_EQ(view.removals.size(), 2u);
  EXPECT_EQ(view.removals[0].sequence, 41);
  EXPECT_EQ(view.removals[0].hint, 3);
  EXPECT_EQ(view.removals[0].selectNext, 1);
  EXPECT_EQ(view.removals[1].sequence, 42);
  // Delivered on the thread that pumps, not on the one that fired.
  EXPECT_EQ(view.removals[0].thread, GetCurrentThreadId());
  // The direct call with 1 overtook the 9 fired earlier by the worker; order holds only among the
  // queued ones.
  EXPECT_EQ(view.states, (std::vector<int>{1, 9}));
  EXPECT_TRUE(m_accu->RemoveView(&view));
}

// A post whose call cannot be posted while the call of a later post has
// already run: that call takes the queue's front, which is the failed
// post's notification. It is delivered once and freed once, and the later
// one is delivered too.
TEST_F(PlaylistViewNotifications, FailedPostAfterALaterCallRanFreesNothingTwice) {
  // Replaces the posting step. The first post fires another one from inside and then reports
  // failure; the nested post reaches this method again as number 2 and runs its call on the spot.
  struct RacingAccu : CPlaylistViewListenerAccu {
    int posts = 0;
    bool InvokeInGUIThread(DWORD, int) override {
      if (++posts == 1) {
        // Meanwhile another post is made and its call runs at once.
        FirePlayStateChanged(2);
        return false;
      }
      // Plays the posted call by hand, delivery first and completion after it. The queue's front
      // is still the first notification, so this delivers the value 1.
      OnSynchronize(0);
      OnSynchronized(true);
      return true;
    }
  };
  auto* accu = new RacingAccu();
  accu->AddRef();
  RecordingView view;
  accu->AddView(&view);
  bool posted = true;
  // Runs on a worker, since on the GUI thread the nested state change would be delivered directly
  // and not posted.
  OnWorker([&] { posted = accu->PostNotification([] {
                   auto* first = new CAsyncNotification(CAsyncNotification::ePlayState);
                   first->m_nThird = 1;
                   return first;
                 }()); });
  EXPECT_FALSE(posted);
  EXPECT_EQ(view.states, (std::vector<int>{1, 2}));
  // One reference from the test and this one; the two releases below give both back, and the last
  // deletes the object.
  EXPECT_EQ(accu->AddRef(), 2);  // every post's reference was given back
  accu->Release();
  accu->Release();
}

TEST_F(PlaylistViewNotifications, PendingNotificationKeepsItsEntryUnchanged) {
  RecordingView view;
  m_accu->AddView(&view);
  CFileInfo record = Record(L"C:\\pending.mp3");
  CPlaylistEntry* slot = new CPlaylistEntry(&std::as_const(record), 0);
  slot->AddRef();
  CPlaylistEntry* original = slot;
  OnWorker([&] { m_accu->FireEntryInserted(slot, 0); });
  // The waiting notification holds a use of the entry, just as a reader would.
  EXPECT_EQ(original->GetInUseCount(), 1);
  {
    // Because of that use, the writer works on a copy and the slot gets a new entry.
    CPlaylistEntryWriteHolder writer(slot);
    writer->m_nListPosition = 99;
  }
  EXPECT_NE(slot, original);
  m_gui.Pump();
  // The view hears of the entry as it was when the insertion was fired, with position -1, while
  // the slot already says 99.
  EXPECT_EQ(view.inserted, std::vector<std::wstring>{L"C:\\pending.mp3|-1"});
  EXPECT_EQ(slot->m_nListPosition, 99);
  slot->Release();
}

TEST_F(PlaylistViewNotifications, ListenersAreCalledOutsideTheListLock) {
  RecordingView later;
  struct Joining : IPlaylistView {
    CPlaylistViewListenerAccu* accu;
    IPlaylistView* other;
    bool addedMeanwhile = false;
    std::thread adder;
    bool started = false;
    void OnPlayStateChanged(int) override {
      // Acts on the first call only; the second state change must not start another thread while
      // adder is in use.
      if (started) return;
      started = true;
      // Another thread changes the list during the call; with the list
      // locked for the walk it could not until the walk is over (it is
      // joined after the walk, so a locked list fails the test, not hangs it).
      auto added = std::make_shared<std::promise<void>>();
      std::future<void> done = added->get_future();
      // The thread shares ownership of the promise, so it stays valid even if the wait below gives
      // up and this method returns first.
      adder = std::thread([this, added] {
        accu->AddView(other);
        added->set_value();
      });
      addedMeanwhile = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
  } joining;
  joining.accu = m_accu;
  joining.other = &later;
  m_accu->AddView(&joining);
  m_accu->FirePlayStateChanged(2);
  joining.adder.join();
  EXPECT_TRUE(joining.addedMeanwhile);
  m_accu->FirePlayStateChanged(3);
  // The view was added during the first walk, which did not call it; it hears the second change
  // only.
  EXPECT_EQ(later.states, std::vector<int>{3});
}

// A view that another view removes while a notification is being delivered
// is not called by that notification (its owner may free it as soon as the
// removal returns); the views after it are. Both ways of delivery: at once
// on the GUI thread, and queued from a worker.
TEST_F(PlaylistViewNotifications, AViewRemovedByAnEarlierOneDuringANotificationIsNotCalled) {
  // Notes the notification first and then removes the victim, which stands right after it in the
  // list and has not been called yet.
  struct Remover : RecordingView {
    CPlaylistViewListenerAccu* accu = nullptr;
    IPlaylistView* victim = nullptr;
    void OnPlayStateChanged(int value) override {
      RecordingView::OnPlayStateChanged(value);
      accu->RemoveView(victim);
    }
    void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) override {
      RecordingView::OnEntryInserted(entry, position);
      accu->RemoveView(victim);
    }
  };
  CFileInfo record = Record(L"C:\inserted.mp3");
  CPlaylistEntry* entry = new CPlaylistEntry(&std::as_const(record), 0);
  entry->AddRef();
  // Four rounds, each way of delivery with each kind of notification. The entry is shared by all
  // of them under the single reference taken above.
  for (const bool fromWorker : {false, true}) {
    for (const bool insertion : {false, true}) {
      SCOPED_TRACE(std::string(fromWorker ? "queued from a worker" : "on the GUI thread") +
                   (insertion ? ", insertion" : ", play state"));
      // New views in each round, so the counts start at 0.
      Remover first;
      RecordingView victim, last;
      first.accu = m_accu;
      first.victim = &victim;
      m_accu->AddView(&first);
      m_accu->AddView(&victim);
      m_accu->AddView(&last);
      auto fire = [&] {
        if (insertion)
          m_accu->FireEntryInserted(entry, 0);
        else
          m_accu->FirePlayStateChanged(4);
      };
      if (fromWorker) {
        OnWorker(fire);
        // The removal happens here, during delivery: when the worker fired, the victim was still
        // in the list.
        m_gui.Pump();
      } else {
        fire();
      }
      const size_t firstHeard = insertion ? first.inserted.size() : first.states.size();
      const size_t victimHeard = insertion ? victim.inserted.size() : victim.states.size();
      const size_t lastHeard = insertion ? last.inserted.size() : last.states.size();
      EXPECT_EQ(firstHeard, 1u);
      EXPECT_EQ(victimHeard, 0u);
      EXPECT_EQ(lastHeard, 1u);
      // The views are about to go out of scope, so they must leave the list first. The victim has
      // already been removed by the first view.
      m_accu->RemoveView(&first);
      m_accu->RemoveView(&last);
    }
  }
  entry->Release();
}

TEST_F(PlaylistViewNotifications, FocusPositionTakesTheFirstAndLaterCountingAnswers) {
  RecordingView a, b, c;
  a.focus = 5;  // taken although it does not count
  b.focus = 8;  // does not count: ignored
  c.focus = 11;
  c.focusCounts = false;
  m_accu->AddView(&a);
  int position = -1;
  // A single view is enough for an answer, even if it says that its position does not count.
  EXPECT_TRUE(m_accu->QueryFocusPosition(position));
  EXPECT_EQ(position, 5);
  m_accu->AddView(&b);
  m_accu->AddView(&c);
  // The first answer, 5, is kept: neither 8 nor 11 counts yet.
  EXPECT_TRUE(m_accu->QueryFocusPosition(position));
  EXPECT_EQ(position, 5);
  c.focusCounts = true;
  EXPECT_TRUE(m_accu->QueryFocusPosition(position));
  // Now the third view's answer counts and replaces the 5 from the first.
  EXPECT_EQ(position, 11);
  bool answered = true;
  OnWorker([&] { answered = m_accu->QueryFocusPosition(position); });
  // Away from the GUI thread the query gives no answer, although three views are registered.
  EXPECT_FALSE(answered);
}

}  // namespace
