/*
 * Keeps the current, next and previous title of two playback decks and builds the entry the player
 * needs for a deck. Deck calls such as Step and OnTitleStarted change the slots under m_lock, then
 * request an update that runs on the GUI thread; there UpdateFromGUI reads the list and works out
 * the selection and the neighbouring titles again. Moving on fills one deck from the other deck's
 * slots, so both decks' neighbours must be kept current. GetEntry can make a player thread wait
 * for the GUI thread, which is why it gives up the lock while waiting.
 */
#include "mainwindow/GUIPlaylist.h"

#include <chrono>
#include <condition_variable>

#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/GuiThreadCalls.h"

namespace {

// Stands in while no services are installed: ids resolve to no record, a file counts as available
// when it exists, and without a main object nothing is playing and deck 0 is active.
class CDefaultServices : public IGUIPlaylistServices {
 public:
  CFileInfo* LoadFileInfoById(int) override { return nullptr; }
  void RefreshFileInfo(CFileInfo&) override {}
  bool EnsureFileAvailable(CFileInfo& record, bool) override { return record.Exists(); }
  bool IsNothingPlaying() override {
    return !CJorvoMain::IsCreated() || CJorvoMain::GetInstance()->IsNothingPlaying();
  }
  int GetActiveDeck() override {
    if (!CJorvoMain::IsCreated()) return 0;
    IJorvoPlayback* playback = CJorvoMain::GetInstance()->GetPlayback();
    return playback ? playback->GetActiveDeck() : 0;
  }
};

CDefaultServices g_defaultServices;
// Atomic because the player thread and the GUI thread both read it. The pointer is borrowed, so
// installed services must outlive their use here.
std::atomic<IGUIPlaylistServices*> g_services{nullptr};
std::atomic<DWORD> g_roundMs{2000};
std::atomic<int> g_maxRounds{30};
// A check that has not started by this round counts as unavailable.
constexpr int kStartRounds = 7;

// The GUI thread's check of GetEntry and the player thread's wait for it.
// Shared by both, so that a check that completes after the waiter gave up
// writes into memory that still exists.
struct CAvailabilityCheck {
  std::mutex lock;
  std::condition_variable done;
  int word = 1;  // 1 not started, 0 running, then the check's answer (1 or 0)
  bool completed = false;
  CFileInfo* record = nullptr;  // the copy the check works on (one reference)
  ~CAvailabilityCheck() {
    if (record) record->Release();
  }
};

}  // namespace

void SetGUIPlaylistServices(IGUIPlaylistServices* services) { g_services.store(services); }
// Does not return null: setting null services brings the defaults back, so callers use the result
// unchecked.
IGUIPlaylistServices* GetGUIPlaylistServices() {
  IGUIPlaylistServices* services = g_services.load();
  return services ? services : &g_defaultServices;
}

// ---- CGUIPlaylist ----------------------------------------------------------------

CGUIPlaylist::CGUIPlaylist()
    : m_random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

// Gives back one reference per history entry, so a title started three times is released three
// times here, besides its references in the played set and the slots.
CGUIPlaylist::~CGUIPlaylist() {
  for (CMVJorvoItem* item : m_history) item->Release();
  for (CMVJorvoItem* item : m_played) item->Release();
  for (CTitleSlot& slot : m_slots) ClearSlot(slot);
  ClearSlot(m_selection);
  if (m_pPlaying) m_pPlaying->Release();
}

LONG CGUIPlaylist::AddRef() { return ++m_nRefs; }

LONG CGUIPlaylist::Release() {
  // The count is kept in a local because the object no longer exists after the delete.
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CGUIPlaylist::SetWaitRounds(DWORD roundMs, int maxRounds) {
  g_roundMs.store(roundMs);
  // The total may not fall below the start limit: a request for 3 rounds becomes 7, otherwise the
  // wait would end before the start limit could apply.
  g_maxRounds.store(maxRounds < kStartRounds ? kStartRounds : maxRounds);
}

void CGUIPlaylist::SeedShuffle(unsigned seed) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_random.seed(seed);
}

int CGUIPlaylist::DrawRandom(int n) {
  // Uniform over the n items; the scaled rand() of old overflowed with a
  // large RAND_MAX and could name one item past the end.
  if (n <= 0) return 0;
  // The distribution needs its lower bound not above its upper one, hence the early return for an
  // empty range. The generator is shared state, so callers hold m_lock.
  std::uniform_int_distribution<int> draw(0, n - 1);
  return draw(m_random);
}

bool CGUIPlaylist::IsDatabaseItem(CMVJorvoItem*) { return false; }

// Fills a slot from a list item; null empties it. A database item with a nonzero id stores just
// the id, and GetEntry loads the record when it is needed. Other items get their own copy of the
// record, so the slot does not depend on later changes to the item's record.
void CGUIPlaylist::AssignSlot(CTitleSlot& slot, CMVJorvoItem* item) {
  // Taken before ClearSlot, since the slot may hold the last reference to this very item.
  if (item) item->AddRef();
  ClearSlot(slot);
  if (!item) return;
  slot.item = item;
  int id = 0;
  if (IsDatabaseItem(item) && item->GetFileId(&id) && id != 0) {
    slot.fileId = id;
  } else if (CFileInfo* record = item->GetFileInfo()) {
    slot.record = new CFileInfo(*record);
    slot.record->AddRef();
  }
}

// Shares the record by reference instead of copying it, so a record refreshed through one slot is
// also seen through the other. The references are taken before the target is cleared, because both
// slots may hold the same objects.
void CGUIPlaylist::CopySlot(CTitleSlot& to, const CTitleSlot& from) {
  if (&to == &from) return;
  if (from.record) from.record->AddRef();
  if (from.item) from.item->AddRef();
  ClearSlot(to);
  to.record = from.record;
  to.item = from.item;
  to.fileId = from.fileId;
}

void CGUIPlaylist::ClearSlot(CTitleSlot& slot) {
  if (slot.record) slot.record->Release();
  if (slot.item) slot.item->Release();
  slot = CTitleSlot();
}

bool CGUIPlaylist::OnGUIThread() {
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  return gui && gui->IsGuiThread();
}

void CGUIPlaylist::RequestGUIUpdate(int task) {
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (!gui) return;  // no GUI thread to show anything yet
  // On the GUI thread the update runs inside this call, often while the caller holds m_lock; that
  // works because the mutex is recursive. From another thread the slots change later, when the
  // posted call runs.
  if (gui->IsGuiThread()) {
    UpdateFromGUI(task);
    return;
  }
  // The reference goes with the call: released after it ran, and also
  // when the call is dropped unrun (the manager went first).
  AddRef();
  std::shared_ptr<CGUIPlaylist> keep(this, [](CGUIPlaylist* self) { self->Release(); });
  gui->Post([keep, task] { keep->UpdateFromGUI(task); });
}

int CGUIPlaylist::SetRepeatMode(int mode) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_nRepeat = mode;
  }
  RequestGUIUpdate(0);
  return mode;
}

int CGUIPlaylist::SetShuffle(int on) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Stored as 0 or 1, while the caller gets its own value back unchanged.
    m_bShuffle = on ? 1 : 0;
  }
  RequestGUIUpdate(0);
  return on;
}

int CGUIPlaylist::TakeNextOfOtherDeck(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // For deck 0 the source index is kSlotNext + 1, the next title of deck 1; for deck 1 it is
  // kSlotNext + 0.
  CopySlot(m_slots[kSlotCurrent + deck], m_slots[kSlotNext + 1 - deck]);
  RequestGUIUpdate(0);
  // Read after the request: on the GUI thread a shuffle update may already have filled a current
  // slot that the copy left empty.
  return m_slots[kSlotCurrent + deck].item != nullptr;
}

int CGUIPlaylist::HasTitle(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_slots[kSlotCurrent + deck].item != nullptr;
}

int CGUIPlaylist::TakeSelection(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  CopySlot(m_slots[kSlotCurrent + deck], m_selection);
  // The list's mark moves to the selection only when this deck is the active one; for the other
  // deck just the slots are refreshed.
  RequestGUIUpdate(GetGUIPlaylistServices()->GetActiveDeck() == deck ? kMarkSelection : 0);
  return m_slots[kSlotCurrent + deck].item != nullptr;
}

// Direction 1 moves on to the other deck's next title. Direction -2 goes back: the other deck's
// current title becomes this deck's next, its previous one becomes current, and the history
// position drops by one. Other directions change nothing. The direction is returned in each case,
// so it does not tell whether a title was found.
int CGUIPlaylist::Step(int deck, int direction) {
  if (deck != 0 && deck != 1) return direction;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const int other = 1 - deck;
  if (direction == 1) {
    CopySlot(m_slots[kSlotCurrent + deck], m_slots[kSlotNext + other]);
  } else if (direction == -2) {
    CopySlot(m_slots[kSlotNext + deck], m_slots[kSlotCurrent + other]);
    CopySlot(m_slots[kSlotCurrent + deck], m_slots[kSlotPrevious + other]);
    --m_nHistoryPos;
  } else {
    return direction;
  }
  RequestGUIUpdate(0);
  return direction;
}

int CGUIPlaylist::OnTitleStarted(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  CMVJorvoItem* item = m_slots[kSlotCurrent + deck].item;
  if (!item) return 0;
  // The set holds one reference per distinct item, so a repeated title adds none here, while the
  // history takes one for each start.
  if (m_played.insert(item).second) item->AddRef();
  item->AddRef();
  m_history.push_back(item);
  const int last = static_cast<int>(m_history.size()) - 1;
  // The position follows the end only if it was at the end before this start. With three entries
  // and position 2, a step back gives 1; the next start appends index 3, and as 1 is below 2 the
  // position stays at 1.
  if (m_nHistoryPos == -1 || m_nHistoryPos >= last - 1) m_nHistoryPos = last;
  // Taken before the old playing item is released, as the same title may be starting again.
  item->AddRef();
  if (m_pPlaying) m_pPlaying->Release();
  m_pPlaying = item;
  RequestGUIUpdate(kMarkPlaying);
  return 1;
}

int CGUIPlaylist::OnStopped() {
  // One deck may stop while the other still sounds; the playing item is then kept and 0 returned.
  if (!GetGUIPlaylistServices()->IsNothingPlaying()) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pPlaying) m_pPlaying->Release();
    m_pPlaying = nullptr;
  }
  RequestGUIUpdate(kMarkSelection);
  return 1;
}

// Forgets what was played, which makes all titles eligible for shuffle again. A deck without a
// title gets the selection; filled decks, the playing item and the neighbour slots stay. No GUI
// update is requested.
int CGUIPlaylist::Reset() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (CMVJorvoItem* item : m_history) item->Release();
  m_history.clear();
  for (CMVJorvoItem* item : m_played) item->Release();
  m_played.clear();
  m_nHistoryPos = -1;
  for (int deck = 0; deck < 2; ++deck)
    if (!m_slots[kSlotCurrent + deck].item) CopySlot(m_slots[kSlotCurrent + deck], m_selection);
  return 1;
}

int CGUIPlaylist::GetListId() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_nListId;
}

void CGUIPlaylist::SetSelection(CMVJorvoItem* item) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  AssignSlot(m_selection, item);
}

// Returns 1 with the entry filled, or 0 with it untouched. Off the GUI thread a failed
// availability check is tried once more on the GUI thread, and this call waits for the answer.
// Such a caller must not already hold m_lock: the unlock below gives up one level only, and GUI
// updates would stay blocked.
int CGUIPlaylist::GetEntry(CPlaylistEntry& entry, int deck) {
  if (deck != 0 && deck != 1) return 0;
  IGUIPlaylistServices* services = GetGUIPlaylistServices();
  std::unique_lock<std::recursive_mutex> hold(m_lock);
  CTitleSlot& slot = m_slots[kSlotCurrent + deck];
  if (!slot.item) return 0;
  // The slot takes over the loaded record's reference and releases it when it is cleared. A later
  // call finds the record in place and does not load it again.
  if (!slot.record && slot.fileId != 0) slot.record = services->LoadFileInfoById(slot.fileId);
  if (!slot.record) return 0;
  if (!slot.record->CheckUpToDate()) services->RefreshFileInfo(*slot.record);

  const bool guiThread = OnGUIThread();
  bool available = services->EnsureFileAvailable(*slot.record, !guiThread);
  if (!available && !guiThread) {
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (!gui) return 0;
    auto check = std::make_shared<CAvailabilityCheck>();
    // The check gets its own copy, because the slot's record may be replaced or released while the
    // lock is open.
    check->record = new CFileInfo(*slot.record);
    check->record->AddRef();
    CMVJorvoItem* asked = slot.item;
    // Keeps the item alive during the wait, so that its address cannot be reused by another item
    // and the comparison afterwards stays meaningful.
    asked->AddRef();
    // The check is posted without the object's lock held: the GUI thread
    // may need the lock for its own update meanwhile.
    if (!gui->Post([check] {
          {
            std::lock_guard<std::mutex> state(check->lock);
            // Tells the waiter that the check has begun, so the shorter start limit no longer ends
            // the wait.
            check->word = 0;
          }
          // Runs without the state lock, so the waiter can wake after each round and look at the
          // word.
          const bool ok = GetGUIPlaylistServices()->EnsureFileAvailable(*check->record, false);
          std::lock_guard<std::mutex> state(check->lock);
          check->word = ok ? 1 : 0;
          check->completed = true;
          check->done.notify_all();
        })) {
      asked->Release();
      return 0;
    }
    hold.unlock();
    bool ok = false;
    {
      std::unique_lock<std::mutex> state(check->lock);
      const auto round = std::chrono::milliseconds(g_roundMs.load());
      const int maxRounds = g_maxRounds.load();
      for (int n = 1; !check->completed; ++n) {
        // The predicate keeps a spurious wake-up from counting as a round. With the default 2000
        // ms, a check that has not started is given up after 7 rounds, about 14 s, and a running
        // one after 30 rounds, about 60 s.
        check->done.wait_for(state, round, [&] { return check->completed; });
        if (check->completed) break;
        // Not taken up by the GUI thread in time, or (bounded, so that a
        // player thread holding the player lock cannot hang) not finished.
        if ((n >= kStartRounds && check->word == 1) || n >= maxRounds) break;
      }
      // The word alone is not enough, since 1 also stands for a check that has not started.
      ok = check->completed && check->word == 1;
    }
    hold.lock();
    // The slot may have moved on meanwhile; the checked copy belongs to the
    // item that was asked for.
    CTitleSlot& now = m_slots[kSlotCurrent + deck];
    const bool same = now.item == asked;
    asked->Release();
    if (!ok || !same) return 0;
    // The slot needs its own reference, as the shared check object releases its one when it is
    // destroyed. Storing the checked copy also keeps what the check changed in the record.
    check->record->AddRef();
    if (now.record) now.record->Release();
    now.record = check->record;
    available = true;
  }
  if (!available) return 0;
  CPlaylistEntry built(m_slots[kSlotCurrent + deck].record);
  entry = built;
  return 1;
}

// Indexes 0 to 5 name the deck slots and 6 the selection; others give null. The pointer comes
// without a reference, so it is good only while the slot still holds the item.
CMVJorvoItem* CGUIPlaylist::GetSlotItem(int slot) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (slot >= 0 && slot < 6) return m_slots[slot].item;
  return slot == 6 ? m_selection.item : nullptr;
}

CMVJorvoItem* CGUIPlaylist::GetPlayingItem() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_pPlaying;
}

int CGUIPlaylist::GetHistoryPosition() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_nHistoryPos;
}

int CGUIPlaylist::GetHistorySize() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return static_cast<int>(m_history.size());
}

bool CGUIPlaylist::IsPlayed(CMVJorvoItem* item) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_played.count(item) != 0;
}

int CGUIPlaylist::GetRepeatMode() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_nRepeat;
}

bool CGUIPlaylist::GetShuffle() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_bShuffle != 0;
}

// ---- CListboxPlaylist ------------------------------------------------------------

CListboxPlaylist::~CListboxPlaylist() {
  if (m_pList) m_pList->Release();
}

void CListboxPlaylist::SetListbox(IGUIPlaylistList* list) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The new list is referenced before the old one is released, so setting the same list again is
    // harmless.
    if (list) list->AddRef();
    if (m_pList) m_pList->Release();
    m_pList = list;
    m_nListId = list ? list->GetListId() : 0;
  }
  RequestGUIUpdate(0);
}

bool CListboxPlaylist::IsDeckCurrent(CMVJorvoItem* item) {
  return item == m_slots[kSlotCurrent].item || item == m_slots[kSlotCurrent + 1].item;
}

// Draws a random unplayed title and makes it both next and previous for both decks, so going back
// in shuffle also leads to a drawn title. If three attempts find none, those slots are emptied.
void CListboxPlaylist::UpdateShuffle(IGUIPlaylistList& list) {
  int n = list.GetItemCount();
  CMVJorvoItem* candidate = nullptr;
  for (int attempt = 0; attempt < 3 && !candidate; ++attempt) {
    const int r = DrawRandom(n);
    int counted = 0;
    bool takeNext = false;
    CMVJorvoItem* item = list.GetFirstItem();
    if (item && list.HasView() && (list.GetItemState(item) & 1) == 0) item = list.GetNextVisibleItem(item);
    for (; item; item = list.GetNextVisibleItem(item)) {
      if (m_played.count(item)) continue;
      // The draw counts unplayed items only. With 10 items of which 6 are played, a draw of 7 runs
      // off the end after counting 4; the next attempt then draws from 0 to 3.
      if (takeNext || counted == r) {
        if (!IsDeckCurrent(item)) {
          candidate = item;
          break;
        }
        takeNext = true;  // a deck holds it: the next unplayed one instead
      }
      ++counted;
    }
    if (candidate) break;
    if (counted > 0) {
      n = counted;
    } else if (m_nRepeat == 1) {
      // Everything has been played and repeat is on: the played set is emptied, and its old size
      // becomes the range of the next draw.
      n = static_cast<int>(m_played.size());
      for (CMVJorvoItem* played : m_played) played->Release();
      m_played.clear();
    }
  }
  for (int deck = 0; deck < 2; ++deck) {
    AssignSlot(m_slots[kSlotNext + deck], candidate);
    AssignSlot(m_slots[kSlotPrevious + deck], candidate);
    if (!m_slots[kSlotCurrent + deck].item) AssignSlot(m_slots[kSlotCurrent + deck], candidate);
  }
}

// Finds the list neighbours of the deck's current title. The caller holds m_lock.
void CListboxPlaylist::UpdateSequential(IGUIPlaylistList& list, int deck) {
  CMVJorvoItem* current = m_slots[kSlotCurrent + deck].item;
  // The first of the next `kLookAhead` items whose file exists, else the
  // last one looked at; null past the end of the list.
  auto search = [&](CMVJorvoItem* from, CMVJorvoItem* (IGUIPlaylistList::*step)(CMVJorvoItem*),
                    bool acceptStateBit) -> CMVJorvoItem* {
    CMVJorvoItem* item = from;
    for (int n = 1; item && n <= kLookAhead; ++n) {
      if ((acceptStateBit && (list.GetItemState(item) & 1)) || list.FileExists(item) || n == kLookAhead)
        return item;
      item = (list.*step)(item);
    }
    return nullptr;
  };
  // A current title that the view does not show has no neighbours to look up, so the slots keep
  // the titles found earlier.
  if (current && (!list.HasView() || (list.GetItemState(current) & 1))) {
    AssignSlot(m_slots[kSlotNext + deck],
               search(list.GetNextVisibleItem(current), &IGUIPlaylistList::GetNextVisibleItem, false));
    AssignSlot(m_slots[kSlotPrevious + deck],
               search(list.GetPrevVisibleItem(current), &IGUIPlaylistList::GetPrevVisibleItem, false));
  }
  // Repeat wraps around the ends. In a list A, B, C with C current, the search past C gives null,
  // so next starts again from A; previous of A starts from the last visible item. Slots already
  // filled are left alone.
  if (m_nRepeat == 1) {
    if (!m_slots[kSlotNext + deck].item)
      AssignSlot(m_slots[kSlotNext + deck], search(list.GetFirstItem(), &IGUIPlaylistList::GetNextItem, false));
    if (!m_slots[kSlotPrevious + deck].item) {
      CMVJorvoItem* last = list.GetLastVisibleItem();
      AssignSlot(m_slots[kSlotPrevious + deck],
                 list.HasView() ? search(last, &IGUIPlaylistList::GetPrevItem, true) : last);
    }
  }
}

// Runs on the GUI thread, directly or through a posted call, and holds m_lock throughout, so deck
// calls from the player wait until the slots are consistent. Without a list nothing changes.
void CListboxPlaylist::UpdateFromGUI(int task) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_pList) return;
  IGUIPlaylistList& list = *m_pList;
  // The selection falls back from the current item to the first selected one, the tree's selection
  // and finally the first item, so it is empty only when all four give null.
  CMVJorvoItem* selection = list.GetCurrentItem();
  if (!selection) selection = list.GetFirstSelectedItem();
  if (!selection) selection = list.GetTreeSelectedItem();
  if (!selection) selection = list.GetFirstItem();
  AssignSlot(m_selection, selection);

  if (m_bShuffle) {
    UpdateShuffle(list);
  } else {
    UpdateSequential(list, 0);
    UpdateSequential(list, 1);
  }
  // If both mark bits are set, the selection wins over the playing item. This comes last because
  // the selection must already be updated.
  if ((task & (kMarkSelection | kMarkPlaying)) && list.IsPlayerView())
    list.SetMarkedItem((task & kMarkSelection) ? m_selection.item : m_pPlaying);
}
