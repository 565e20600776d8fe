// The playlist object of on-screen lists: its deck slots under sequential,
// shuffled and repeated play, the history, and GetEntry from a player
// thread while the GUI thread is busy.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "mainwindow/GUIPlaylist.h"
#include "media/FileInfo.h"
#include "media/GuiThreadCalls.h"

namespace {

// The test's own thread is the GUI thread; posted calls wait for Pump.
class CTestGuiThread : public IGuiThreadCalls {
 public:
  CTestGuiThread() : m_id(std::this_thread::get_id()) { SetGuiThreadCalls(this); }
  ~CTestGuiThread() override {
    SetGuiThreadCalls(nullptr);
    Pump();
  }
  bool IsGuiThread() override { return std::this_thread::get_id() == m_id; }
  // Throws the queued calls away unrun (a manager that goes first).
  void Drop() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      dropped.swap(m_queue);
    }
  }
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(std::move(call));
    m_posted.notify_all();
    return true;
  }
  bool Send(std::function<void()> call, DWORD) override {
    if (IsGuiThread()) {
      call();
      return true;
    }
    return false;
  }
  int Pump() {
    int ran = 0;
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_queue.empty()) return ran;
        call = std::move(m_queue.front());
        m_queue.pop_front();
      }
      call();
      ++ran;
    }
  }
  // Waits (bounded) until something was posted.
  bool WaitPosted(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_posted.wait_for(hold, limit, [&] { return !m_queue.empty(); });
  }

 private:
  std::thread::id m_id;
  std::mutex m_lock;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_queue;
};

// Availability by path: reachable without asking, reachable only when the
// user may be asked (the GUI thread's check), or not at all. The GUI
// thread's check can be held back until the test lets it go.
class CTestServices : public IGUIPlaylistServices {
 public:
  enum Kind { kReachable, kAfterAsking, kUnreachable };
  CTestServices() { SetGUIPlaylistServices(this); }
  ~CTestServices() override { SetGUIPlaylistServices(nullptr); }
  CFileInfo* LoadFileInfoById(int) override { return nullptr; }
  void RefreshFileInfo(CFileInfo&) override {}
  bool EnsureFileAvailable(CFileInfo& record, bool notGuiThread) override {
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
    Kind kind;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      kind = m_kinds.count(path) ? m_kinds[path] : kReachable;
      if (!notGuiThread) ++m_asked;
    }
    if (!notGuiThread && m_holdCheck) m_release.get_future().wait();
    if (kind == kReachable) return true;
    return kind == kAfterAsking && !notGuiThread;
  }
  bool IsNothingPlaying() override { return m_nothingPlaying; }
  int GetActiveDeck() override { return 0; }

  void Set(const wchar_t* path, Kind kind) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_kinds[path] = kind;
  }
  int Asked() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_asked;
  }
  bool m_nothingPlaying = true;
  bool m_holdCheck = false;
  std::promise<void> m_release;

 private:
  std::mutex m_lock;
  std::map<std::wstring, Kind> m_kinds;
  int m_asked = 0;
};

// A flat list of items (no tree rows), each with an exists flag.
class CTestList : public IGUIPlaylistList {
 public:
  explicit CTestList(int count, bool withView = false) : m_withView(withView) {
    for (int n = 0; n < count; ++n) {
      auto* record = new CFileInfo();
      record->AddRef();
      record->SetPathText((L"/music/t" + std::to_wstring(n) + L".mp3").c_str());
      record->SetUpToDate(true);
      m_items.push_back(new CMVJorvoItem(record));
      record->Release();
      m_exists.push_back(true);
      m_state.push_back(1);
    }
  }
  ~CTestList() override {
    for (CMVJorvoItem* item : m_items) item->Release();
  }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override { return --m_refs; }
  int GetListId() override { return 2972; }
  CMVJorvoItem* GetCurrentItem() override { return m_current < 0 ? nullptr : m_items[m_current]; }
  CMVJorvoItem* GetFirstSelectedItem() override { return nullptr; }
  CMVJorvoItem* GetTreeSelectedItem() override { return nullptr; }
  CMVJorvoItem* GetFirstItem() override { return m_items.empty() ? nullptr : m_items[0]; }
  CMVJorvoItem* GetNextVisibleItem(CMVJorvoItem* item) override { return At(IndexOf(item) + 1); }
  CMVJorvoItem* GetPrevVisibleItem(CMVJorvoItem* item) override { return At(IndexOf(item) - 1); }
  CMVJorvoItem* GetNextItem(CMVJorvoItem* item) override { return At(IndexOf(item) + 1); }
  CMVJorvoItem* GetPrevItem(CMVJorvoItem* item) override { return At(IndexOf(item) - 1); }
  CMVJorvoItem* GetLastVisibleItem() override { return m_items.empty() ? nullptr : m_items.back(); }
  int GetItemCount() override { return static_cast<int>(m_items.size()); }
  bool HasView() override { return m_withView; }
  DWORD GetItemState(CMVJorvoItem* item) override { return m_state[IndexOf(item)]; }
  bool FileExists(CMVJorvoItem* item) override { return m_exists[IndexOf(item)]; }
  bool IsPlayerView() override { return true; }
  void SetMarkedItem(CMVJorvoItem* item) override { m_marked = item; }

  int IndexOf(CMVJorvoItem* item) const {
    for (size_t n = 0; n < m_items.size(); ++n)
      if (m_items[n] == item) return static_cast<int>(n);
    return -100;
  }
  CMVJorvoItem* At(int n) const {
    return n >= 0 && n < static_cast<int>(m_items.size()) ? m_items[n] : nullptr;
  }

  std::vector<CMVJorvoItem*> m_items;
  std::vector<bool> m_exists;
  std::vector<DWORD> m_state;
  int m_current = -1;
  bool m_withView;
  CMVJorvoItem* m_marked = nullptr;
  LONG m_refs = 0;
};

// The index of a slot's item in the list, -1 for an empty slot.
int SlotIndex(CGUIPlaylist& playlist, CTestList& list, int slot) {
  CMVJorvoItem* item = playlist.GetSlotItem(slot);
  return item ? list.IndexOf(item) : -1;
}

// Makes the list's item `index` deck `deck`'s current title.
void Select(CListboxPlaylist& playlist, CTestList& list, int index, int deck) {
  list.m_current = index;
  playlist.UpdateFromGUI(0);
  playlist.TakeSelection(deck);
}

// Starts list items on deck 1 one after the other (they enter the played set).
void PlayOnDeck1(CListboxPlaylist& playlist, CTestList& list, const std::vector<int>& indexes) {
  for (int index : indexes) {
    Select(playlist, list, index, 1);
    playlist.OnTitleStarted(1);
  }
}

struct Owned {
  CListboxPlaylist* p = new CListboxPlaylist();
  ~Owned() { p->Release(); }
  CListboxPlaylist* operator->() const { return p; }
  CListboxPlaylist& operator*() const { return *p; }
};

}  // namespace

// ---- slots -------------------------------------------------------------------------

TEST(GUIPlaylist, SequentialSlotsAsACaseTable) {
  struct Case {
    const char* what;
    int count;
    std::vector<int> missing;  // items whose file does not exist
    int current;               // deck 0's current title
    int repeat;
    int next, previous;        // deck 0's next and previous, -1 for none
    int next1, previous1;      // deck 1 (without a current title)
  } cases[] = {
      {"middle of the list", 4, {}, 1, 0, 2, 0, -1, -1},
      {"missing files are skipped", 5, {2, 3}, 1, 0, 4, 0, -1, -1},
      {"missing before as well", 5, {0, 2}, 1, 0, 3, -1, -1, -1},
      {"end of the list without repeat", 4, {}, 3, 0, -1, 2, -1, -1},
      {"end of the list with repeat", 4, {}, 3, 1, 0, 2, 0, 3},
      {"start of the list with repeat", 4, {}, 0, 1, 1, 3, 0, 3},
      {"repeat skips a missing first title", 4, {0}, 3, 1, 1, 2, 1, 3},
      {"never more than 20 ahead", 30, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
       0, 0, 20, -1, -1, -1},
      {"an existing title within 20", 30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 0, 0, 19,
       -1, -1, -1},
  };
  CTestGuiThread gui;
  CTestServices services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTestList list(c.count);
    for (int n : c.missing) list.m_exists[n] = false;
    Owned playlist;
    playlist->SetRepeatMode(c.repeat);
    playlist->SetListbox(&list);
    Select(*playlist, list, c.current, 0);
    EXPECT_EQ(SlotIndex(*playlist, list, 0), c.current);
    EXPECT_EQ(SlotIndex(*playlist, list, 2), c.next);
    EXPECT_EQ(SlotIndex(*playlist, list, 4), c.previous);
    EXPECT_EQ(SlotIndex(*playlist, list, 1), -1);
    EXPECT_EQ(SlotIndex(*playlist, list, 3), c.next1);
    EXPECT_EQ(SlotIndex(*playlist, list, 5), c.previous1);
    playlist->SetListbox(nullptr);
    EXPECT_EQ(list.m_refs, 0);
  }
}

TEST(GUIPlaylist, DecksFollowEachOtherThroughTheSlots) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(5);
  Owned playlist;
  playlist->SetListbox(&list);
  Select(*playlist, list, 1, 0);
  // Deck 1 takes deck 0's next title, then deck 0 takes deck 1's next.
  EXPECT_EQ(playlist->TakeNextOfOtherDeck(1), 1);
  EXPECT_EQ(SlotIndex(*playlist, list, 1), 2);
  EXPECT_EQ(SlotIndex(*playlist, list, 3), 3);
  EXPECT_EQ(playlist->Step(0, 1), 1);
  EXPECT_EQ(SlotIndex(*playlist, list, 0), 3);
  // Back: deck 0's next becomes deck 1's current, its current deck 1's previous.
  playlist->OnTitleStarted(0);
  EXPECT_EQ(playlist->Step(0, -2), -2);
  EXPECT_EQ(SlotIndex(*playlist, list, 0), 1);
  EXPECT_EQ(playlist->GetHistoryPosition(), -1);
  // Other directions change nothing and are answered.
  EXPECT_EQ(playlist->Step(0, 5), 5);
  EXPECT_EQ(SlotIndex(*playlist, list, 0), 1);
}

TEST(GUIPlaylist, ShuffleSlotsAsACaseTable) {
  struct Case {
    const char* what;
    int count;
    std::vector<int> played;  // started on deck 1 in this order (the last stays its current title)
    int deck0;                // deck 0's current title, -1 for none
    int repeat;
    int candidate;            // the one possible candidate; -1 none, -2 any unplayed title
  } cases[] = {
      {"all played, no repeat: no candidate", 4, {0, 1, 2, 3}, -1, 0, -1},
      {"one unplayed title", 4, {0, 1, 3}, -1, 0, 2},
      {"the only unplayed title is deck 0's", 4, {0, 2, 3}, 1, 0, -1},
      {"deck 0 holds one of two unplayed titles", 5, {0, 1, 4}, 2, 0, 3},
      {"nothing played yet", 6, {}, -1, 0, -2},
  };
  CTestGuiThread gui;
  CTestServices services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned seed = 1; seed <= 40; ++seed) {
      CTestList list(c.count);
      Owned playlist;
      playlist->SeedShuffle(seed);
      playlist->SetRepeatMode(c.repeat);
      playlist->SetListbox(&list);
      PlayOnDeck1(*playlist, list, c.played);
      if (c.deck0 >= 0) Select(*playlist, list, c.deck0, 0);
      list.m_current = -1;
      playlist->SetShuffle(1);
      for (int slot : {2, 3, 4, 5}) {
        const int got = SlotIndex(*playlist, list, slot);
        if (c.candidate == -2) {
          ASSERT_GE(got, 0);
          EXPECT_FALSE(playlist->IsPlayed(list.m_items[got]));
        } else {
          ASSERT_EQ(got, c.candidate) << "seed " << seed << " slot " << slot;
        }
      }
    }
  }
}

TEST(GUIPlaylist, ShuffleWithRepeatStartsAgainWhenAllWerePlayed) {
  CTestGuiThread gui;
  CTestServices services;
  std::set<int> proposed;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    CTestList list(4);
    Owned playlist;
    playlist->SeedShuffle(seed);
    playlist->SetRepeatMode(1);
    playlist->SetListbox(&list);
    PlayOnDeck1(*playlist, list, {0, 1, 2, 3});
    list.m_current = -1;
    playlist->SetShuffle(1);
    // The played set was emptied and drawn from again; deck 1's current
    // title (3) is never proposed.
    for (int n = 0; n < 3; ++n) EXPECT_FALSE(playlist->IsPlayed(list.m_items[n]));
    const int next = SlotIndex(*playlist, list, 2);
    EXPECT_NE(next, 3);
    EXPECT_EQ(SlotIndex(*playlist, list, 3), next);
    if (next >= 0) proposed.insert(next);
  }
  EXPECT_EQ(proposed, (std::set<int>{0, 1, 2}));
}

TEST(GUIPlaylist, ShuffleDrawsEveryTitleAndNeverPastTheEnd) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(7);
  Owned playlist;
  playlist->SetListbox(&list);
  playlist->SetShuffle(1);
  playlist->SeedShuffle(12345);
  std::map<int, int> seen;
  int none = 0;
  for (int n = 0; n < 700; ++n) {
    playlist->UpdateFromGUI(0);
    const int next = SlotIndex(*playlist, list, 2);
    // Three draws that all name deck 0's own title, when it is the last
    // unplayed one, find nothing (rare); anything else is a title.
    if (next < 0) ++none;
    else ++seen[next];
  }
  EXPECT_LT(none, 10);
  // Deck 0's current title (filled by the first draw) is never proposed.
  const int current = SlotIndex(*playlist, list, 0);
  EXPECT_EQ(seen.count(current), 0u);
  EXPECT_EQ(seen.size(), 6u);
  for (auto& [index, times] : seen) EXPECT_GT(times, 40) << index;
}

TEST(GUIPlaylist, TreeRowsWithoutStateBitAreSkipped) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(3, true);
  list.m_state[0] = 0;  // a header row
  Owned playlist;
  playlist->SetListbox(&list);
  playlist->SetShuffle(1);
  for (int n = 0; n < 50; ++n) {
    playlist->UpdateFromGUI(0);
    EXPECT_NE(SlotIndex(*playlist, list, 2), 0);
  }
  // Sequential play does not search from a current row without the bit.
  Owned sequential;
  sequential->SetListbox(&list);
  Select(*sequential, list, 0, 1);
  EXPECT_EQ(SlotIndex(*sequential, list, 1), 0);
  EXPECT_EQ(SlotIndex(*sequential, list, 3), -1);
  Select(*sequential, list, 1, 1);
  EXPECT_EQ(SlotIndex(*sequential, list, 3), 2);
}

// ---- history, playing item, marking -----------------------------------------------

TEST(GUIPlaylist, HistoryPlayingItemAndStop) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(4);
  Owned playlist;
  playlist->SetListbox(&list);
  EXPECT_EQ(playlist->OnTitleStarted(0), 0);  // nothing on deck 0 yet
  EXPECT_EQ(playlist->GetHistorySize(), 0);
  Select(*playlist, list, 2, 0);
  playlist->OnTitleStarted(0);
  EXPECT_EQ(playlist->GetHistoryPosition(), 0);
  EXPECT_EQ(playlist->GetPlayingItem(), list.m_items[2]);
  EXPECT_EQ(list.m_marked, list.m_items[2]);
  Select(*playlist, list, 3, 1);
  playlist->OnTitleStarted(1);
  EXPECT_EQ(playlist->GetHistoryPosition(), 1);
  EXPECT_EQ(playlist->GetHistorySize(), 2);

  // While a deck still plays the playing item stays.
  services.m_nothingPlaying = false;
  EXPECT_EQ(playlist->OnStopped(), 0);
  EXPECT_EQ(playlist->GetPlayingItem(), list.m_items[3]);
  services.m_nothingPlaying = true;
  list.m_current = 1;
  EXPECT_EQ(playlist->OnStopped(), 1);
  EXPECT_EQ(playlist->GetPlayingItem(), nullptr);
  EXPECT_EQ(list.m_marked, list.m_items[1]);  // the selection is marked

  playlist->Reset();
  EXPECT_EQ(playlist->GetHistorySize(), 0);
  EXPECT_EQ(playlist->GetHistoryPosition(), -1);
  EXPECT_FALSE(playlist->IsPlayed(list.m_items[2]));
  EXPECT_TRUE(playlist->IsKind(1));
  EXPECT_FALSE(playlist->IsKind(2));
  EXPECT_EQ(playlist->GetListId(), 2972);
}

TEST(GUIPlaylist, UpdatesFromAnotherThreadRunOnTheGuiThread) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(4);
  CListboxPlaylist* playlist = new CListboxPlaylist();
  playlist->SetListbox(&list);
  Select(*playlist, list, 0, 0);
  std::thread player([&] { playlist->SetRepeatMode(1); });
  player.join();
  // The posted update holds a reference: the owner may let go first.
  playlist->Release();
  EXPECT_EQ(list.m_refs, 1);
  EXPECT_EQ(gui.Pump(), 1);
  EXPECT_EQ(list.m_refs, 0);  // the update ran, then the object went
}

TEST(GUIPlaylist, AnUpdateDroppedUnrunLetsTheObjectGo) {
  CTestList list(2);
  {
    CTestGuiThread gui;
    CTestServices services;
    CListboxPlaylist* playlist = new CListboxPlaylist();
    playlist->SetListbox(&list);
    std::thread player([&] { playlist->SetShuffle(1); });
    player.join();
    playlist->Release();
    EXPECT_EQ(list.m_refs, 1);  // the queued update holds the object
    // Dropping the update unrun releases the object, which lets go of its list.
    gui.Drop();
    EXPECT_EQ(list.m_refs, 0);
  }
}

// ---- GetEntry -----------------------------------------------------------------------

TEST(GUIPlaylist, GetEntryGivesReachableTitlesAtOnce) {
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(3);
  Owned playlist;
  playlist->SetListbox(&list);
  CPlaylistEntry entry;
  EXPECT_EQ(playlist->GetEntry(entry, 1), 0);  // deck 1 has no title
  Select(*playlist, list, 1, 0);
  services.Set(L"/music/t2.mp3", CTestServices::kUnreachable);
  int answer = -1;
  std::thread player([&] { answer = playlist->GetEntry(entry, 0); });
  player.join();
  EXPECT_EQ(answer, 1);
  ASSERT_NE(entry.GetFileInfo(true), nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(entry.GetFileInfo(true)->GetPath().ToString()), L"/music/t1.mp3");
  EXPECT_EQ(services.Asked(), 0);
}

TEST(GUIPlaylist, GetEntryLetsTheGuiThreadAskForAnUnreachableTitle) {
  CGUIPlaylist::SetWaitRounds(50, 30);
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(3);
  Owned playlist;
  playlist->SetListbox(&list);
  Select(*playlist, list, 1, 0);
  services.Set(L"/music/t1.mp3", CTestServices::kAfterAsking);
  CPlaylistEntry entry;
  auto answer = std::async(std::launch::async, [&] { return playlist->GetEntry(entry, 0); });
  ASSERT_TRUE(gui.WaitPosted(std::chrono::seconds(10)));
  // While the player thread waits the object's lock is free: the GUI
  // thread can run its own update first.
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(gui.Pump(), 1);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), 1);
  EXPECT_EQ(services.Asked(), 1);
  ASSERT_NE(entry.GetFileInfo(true), nullptr);
  CGUIPlaylist::SetWaitRounds(2000, 30);
}

TEST(GUIPlaylist, GetEntryGivesUpWhenTheGuiThreadIsBusy) {
  CGUIPlaylist::SetWaitRounds(20, 30);
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(3);
  Owned playlist;
  playlist->SetListbox(&list);
  Select(*playlist, list, 2, 1);
  services.Set(L"/music/t2.mp3", CTestServices::kAfterAsking);
  CPlaylistEntry entry;
  // The GUI thread never takes the check up: seven rounds, then 0.
  const auto start = std::chrono::steady_clock::now();
  auto answer = std::async(std::launch::async, [&] { return playlist->GetEntry(entry, 1); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.get(), 0);
  EXPECT_GE(took, std::chrono::milliseconds(7 * 20 - 5));
  EXPECT_EQ(entry.GetFileInfo(true), nullptr);
  // The late check still runs safely on the GUI thread.
  EXPECT_EQ(gui.Pump(), 1);
  EXPECT_EQ(services.Asked(), 1);
  CGUIPlaylist::SetWaitRounds(2000, 30);
}

TEST(GUIPlaylist, GetEntryDoesNotWaitWithoutLimitForAStartedCheck) {
  CGUIPlaylist::SetWaitRounds(20, 10);
  CTestGuiThread gui;
  CTestServices services;
  CTestList list(3);
  Owned playlist;
  playlist->SetListbox(&list);
  Select(*playlist, list, 0, 0);
  services.Set(L"/music/t0.mp3", CTestServices::kAfterAsking);
  services.m_holdCheck = true;
  CPlaylistEntry entry;
  auto answer = std::async(std::launch::async, [&] { return playlist->GetEntry(entry, 0); });
  ASSERT_TRUE(gui.WaitPosted(std::chrono::seconds(10)));
  // The GUI thread starts the check and hangs in it (a dialog nobody
  // answers); the player thread gives up after its rounds.
  std::thread guiWork([&] { gui.Pump(); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(answer.get(), 0);
  services.m_release.set_value();
  guiWork.join();
  CGUIPlaylist::SetWaitRounds(2000, 30);
}
