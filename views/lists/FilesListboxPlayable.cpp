/*
 * Feeds a two-deck player from the rows of a file list. Each deck slot holds a playlist entry of
 * its own, and the row belonging to it is looked up again by path whenever it is needed. The
 * recursive deck lock guards the slots, the repeat and shuffle state and the changes to the rows.
 * Operations assign a slot under that lock, then leave it before they ask the player or notify.
 * Marking and scrolling go through RequestGUI, which runs them at once on a GUI thread and
 * otherwise gathers them as bits for one call.
 */
#include "views/lists/FilesListboxPlayable.h"

#include <chrono>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/PlaylistEntry.h"
#include "foundation/PortionedTodo.h"
#include "media/FileInfo.h"
#include "views/lists/FTFVItem.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FilesListboxServices.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

OvOSAL::OvString PathOf(CFileInfo* record) {
  return record != nullptr ? OvOSAL::OvString(record->GetPath().ToString()) : OvOSAL::OvString();
}

}  // namespace

// The clock seeds the generator, so the shuffle order differs between runs; SeedShuffle makes it
// repeatable.
CFilesListboxPlayable::CFilesListboxPlayable()
    : m_random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

CFilesListboxPlayable::~CFilesListboxPlayable() {
  Lock hold(m_deckLock);
  m_decks[0].reset();
  m_decks[1].reset();
}

// ---- items -----------------------------------------------------------------------------------

bool CFilesListboxPlayable::IsPlayableItem(CMVJorvoItem* item) {
  if (item == nullptr || item->IsParentEntry() || item->IsFolder()) return false;
  if (dynamic_cast<CMVHiddenFilesFolder*>(item) != nullptr) return false;
  // File-view items load their record on demand; other items need one.
  if (auto* viewItem = dynamic_cast<CFVFileItem*>(item)) return (viewItem->GetFlags2() & CFVFileItem::eIsFolder) == 0;
  return item->HasRecord() || dynamic_cast<CFTFVItem*>(item) != nullptr;
}

// The search starts beside the given item and never returns that item itself. Null means the edge
// of the list was reached; wrapping around is left to Walk.
CMVJorvoItem* CFilesListboxPlayable::NextPlayable(CMVJorvoItem* item, bool backward) {
  COV_OVTLCViewItem* i = item;
  while (true) {
    i = backward ? GetPrevItem(i) : GetNextItem(i);
    if (i == nullptr) return nullptr;
    auto* candidate = dynamic_cast<CMVJorvoItem*>(i);
    if (IsPlayableItem(candidate)) return candidate;
  }
}

CMVJorvoItem* CFilesListboxPlayable::FirstPlayableItem() {
  Lock hold(m_deckLock);
  auto* first = dynamic_cast<CMVJorvoItem*>(GetChildItem(nullptr));
  if (first == nullptr || IsPlayableItem(first)) return first;
  return NextPlayable(first, false);
}

CMVJorvoItem* CFilesListboxPlayable::LastPlayableItem() {
  Lock hold(m_deckLock);
  COV_OVTLCViewItem* last = nullptr;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) last = i;
  auto* item = dynamic_cast<CMVJorvoItem*>(last);
  if (item == nullptr || IsPlayableItem(item)) return item;
  return NextPlayable(item, true);
}

// Counts every row the iteration reaches, including those that cannot be played.
int CFilesListboxPlayable::ItemCount() {
  int count = 0;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) ++count;
  return count;
}

// Negative steps walk backward, and zero steps give null, not the starting item. Only repeat-all
// wraps at an edge: with playable rows A, B, C, one step from C gives A, and -2 from A goes over C
// to B. In the other modes the same walks give null, which the callers use to empty the deck.
CMVJorvoItem* CFilesListboxPlayable::Walk(CMVJorvoItem* from, int steps) {
  if (from == nullptr || steps == 0) return nullptr;
  const bool backward = steps < 0;
  int left = backward ? -steps : steps;
  CMVJorvoItem* item = from;
  while (left-- > 0) {
    CMVJorvoItem* next = NextPlayable(item, backward);
    if (next == nullptr) {
      if (m_nRepeat != eRepeatAll) return nullptr;
      next = backward ? LastPlayableItem() : FirstPlayableItem();
      if (next == nullptr) return nullptr;
    }
    item = next;
  }
  return item;
}

// ---- deck entries ----------------------------------------------------------------------------

CMVJorvoItem* CFilesListboxPlayable::GetDeckItem(int deck) {
  // Looking the row up by path means no row pointer is kept in the slot, so a deleted row cannot
  // leave a dangling one behind. Null covers an invalid deck, an empty slot, an empty path and a
  // file no longer in the list.
  if (!IsValidDeck(deck)) return nullptr;
  Lock hold(m_deckLock);
  CPlaylistEntry* entry = m_decks[deck].get();
  if (entry == nullptr) return nullptr;
  const OvOSAL::OvString path = PathOf(entry->GetFileInfo(true));
  if (path.IsEmpty()) return nullptr;
  return FindItem(path);
}

// Takes the deck lock itself; callers that already hold it rely on the mutex being recursive. A
// null record empties the slot. The returned record is counted and the caller must release it,
// which lets it be used after the lock is gone even if another thread replaces the entry. The deck
// number must have been checked before.
CFileInfo* CFilesListboxPlayable::AssignLocked(int deck, CMVJorvoItem* item) {
  Lock hold(m_deckLock);
  CFileInfo* record = TakeRecord(item, true);
  m_decks[deck].reset(record != nullptr ? new CPlaylistEntry(record) : nullptr);
  return record;
}

void CFilesListboxPlayable::NotifyEntry(int deck, CFileInfo* record) {
  // Asks the player: never under the deck lock (the player calls in
  // holding its own lock and then takes the deck lock).
  IFilesListboxServices& services = GetFilesListboxServices();
  // An emptied slot only asks for the mark to be cleared if nothing plays. A filled slot moves the
  // mark only when its deck is active, the player works on this list and the deck plays exactly
  // this file, so preparing the idle deck leaves the mark where it is.
  if (record == nullptr) {
    OnPlaybackChanged();
  } else if (services.GetActiveDeck() == deck && services.GetPlayerPlaylistId() == GetPlaylistId() &&
             services.IsDeckPlaying(deck, *record)) {
    OnDeckStarted(deck);
  }
}

void CFilesListboxPlayable::SetDeckEntry(int deck, CMVJorvoItem* item, bool notify) {
  if (!IsValidDeck(deck)) return;
  CFileInfo* record = AssignLocked(deck, item);
  if (notify) NotifyEntry(deck, record);
  if (record != nullptr) record->Release();
}

bool CFilesListboxPlayable::HasEntry(int deck) {
  if (!IsValidDeck(deck)) return false;
  Lock hold(m_deckLock);
  return m_decks[deck] != nullptr;
}

// The entry is copied under the lock, so the caller can go on using it after the slot changes.
// When 0 is returned, the caller's entry is untouched.
int CFilesListboxPlayable::GetEntry(CPlaylistEntry& entry, int deck) {
  if (!IsValidDeck(deck)) return 0;
  Lock hold(m_deckLock);
  if (m_decks[deck] == nullptr) return 0;
  entry = *m_decks[deck];
  return 1;
}

// ---- the player's walks ----------------------------------------------------------------------

int CFilesListboxPlayable::DrawShuffleSteps() {
  Lock hold(m_deckLock);
  // One less than the row count is the longest draw. With five playable rows the draw is 1 to 4;
  // under repeat-all, three steps from the fourth row pass the fifth and the first and end on the
  // second. A list of one row or none gives 0, which Walk answers with null.
  const int n = ItemCount() - 1;
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(1, n)(m_random);
}

void CFilesListboxPlayable::SeedShuffle(unsigned seed) {
  Lock hold(m_deckLock);
  m_random.seed(seed);
}

// Fills the deck with the title that follows the one on the other deck, so the two decks can take
// turns. If the other deck has no row in the list, this deck keeps what it holds. The result says
// whether the deck has an entry afterwards, not whether it changed.
bool CFilesListboxPlayable::SelectNext(int deck) {
  if (!IsValidDeck(deck)) return false;
  CFileInfo* moved = nullptr;
  bool notify = false;
  bool has = false;
  {
    Lock hold(m_deckLock);
    if (CMVJorvoItem* other = GetDeckItem(1 - deck)) {
      if (m_nRepeat == eRepeatTitle) {
        // Repeat-title puts the other deck's title here as well. No row change needs showing, so
        // the counted record is released at once and nothing is notified.
        if (CFileInfo* record = AssignLocked(deck, other)) record->Release();
      } else {
        const int steps = m_nShuffle != 0 ? DrawShuffleSteps() : 1;
        moved = AssignLocked(deck, Walk(other, steps));
        notify = true;
      }
    }
    has = m_decks[deck] != nullptr;
  }
  if (notify) {
    NotifyEntry(deck, moved);
    if (moved != nullptr) RequestGUI(eScrollDeck0 + static_cast<DWORD>(deck));
  }
  if (moved != nullptr) moved->Release();
  return has;
}

// Steps from the deck's own title, unlike SelectNext, which starts from the other deck. A walk
// that finds nothing empties the deck.
void CFilesListboxPlayable::Move(int deck, int steps) {
  if (!IsValidDeck(deck)) return;
  CFileInfo* record = nullptr;
  {
    Lock hold(m_deckLock);
    record = AssignLocked(deck, Walk(GetDeckItem(deck), steps));
  }
  NotifyEntry(deck, record);
  if (record != nullptr) {
    RequestGUI(eScrollDeck0 + static_cast<DWORD>(deck));
    record->Release();
  }
}

void CFilesListboxPlayable::TakeFocusItem(int deck) {
  if (!IsValidDeck(deck)) return;
  CFileInfo* record = nullptr;
  {
    Lock hold(m_deckLock);
    // Without a window or rows the deck keeps its entry, whereas a focused row that cannot be
    // played empties it.
    if (GetSafeHwnd() == nullptr || GetChildItem(nullptr) == nullptr) return;
    auto* focus = dynamic_cast<CMVJorvoItem*>(CJorvoBaseListbox::GetCurrentItem());
    record = AssignLocked(deck, IsPlayableItem(focus) ? focus : nullptr);
  }
  NotifyEntry(deck, record);
  if (record != nullptr) record->Release();
}

int CFilesListboxPlayable::SetRepeatMode(int mode) {
  // The player is asked before the deck lock is taken, to keep the lock order described at
  // NotifyEntry. With no active deck (-1), deck 0 counts as current and deck 1 as the other.
  const int active = GetFilesListboxServices().GetActiveDeck();
  const int other = active == 1 ? 0 : 1;
  const int current = active == 1 ? 1 : 0;
  bool notifyOther = false;
  CFileInfo* otherRecord = nullptr;
  {
    Lock hold(m_deckLock);
    m_nRepeat = mode;
    switch (mode) {
      case eRepeatOff: {
        CMVJorvoItem* playing = GetDeckItem(current);
        // While the last title plays, the other deck may already hold a title reached by wrapping
        // around. It is emptied so that playback ends with the list; at any earlier title the
        // prepared entry stays valid.
        if (playing != nullptr && playing == LastPlayableItem()) {
          otherRecord = AssignLocked(other, nullptr);
          notifyOther = true;
        }
        break;
      }
      case eRepeatTitle:
        otherRecord = AssignLocked(other, GetDeckItem(current));
        notifyOther = true;
        break;
      default: break;
    }
  }
  if (notifyOther) NotifyEntry(other, otherRecord);
  if (otherRecord != nullptr) otherRecord->Release();
  // Runs after the lock is released, since SelectNext notifies too. If deck 0 holds the last title
  // and deck 1 is empty, deck 1 now gets the first playable title when shuffle is off.
  if (mode == eRepeatAll)
    for (int deck = 0; deck < 2; ++deck)
      if (!HasEntry(deck)) SelectNext(deck);
  return mode;
}

int CFilesListboxPlayable::SetShuffle(int on) {
  Lock hold(m_deckLock);
  m_nShuffle = on != 0 ? 1 : 0;
  return m_nShuffle;
}

int CFilesListboxPlayable::GetRepeatMode() {
  Lock hold(m_deckLock);
  return m_nRepeat;
}

bool CFilesListboxPlayable::GetShuffle() {
  Lock hold(m_deckLock);
  return m_nShuffle != 0;
}

int CFilesListboxPlayable::GetStartedDeck() {
  Lock hold(m_deckLock);
  return m_nStartedDeck;
}

void CFilesListboxPlayable::OnDeckStarted(int deck) {
  {
    Lock hold(m_deckLock);
    m_nStartedDeck = deck;
  }
  // Only the request is passed on; the GUI side reads the deck number back when it runs.
  RequestGUI(eMarkStartedDeck);
}

void CFilesListboxPlayable::OnPlaybackChanged() { RequestGUI(eClearMarkWhenStopped); }

void CFilesListboxPlayable::ResetPlayed() {
  Lock hold(m_deckLock);
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (auto* item = dynamic_cast<CMVJorvoItem*>(i)) item->SetPlayState(0);
}

bool CFilesListboxPlayable::ContainsMediaClass(int mediaClass) {
  Lock hold(m_deckLock);
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    // A file-view item knows its media class without loading its record.
    if (auto* viewItem = dynamic_cast<CFVFileItem*>(i)) {
      if (viewItem->GetMediaClass() == mediaClass) return true;
      continue;
    }
    CFileInfo* record = TakeRecord(dynamic_cast<CMVJorvoItem*>(i), true);
    if (record == nullptr) continue;
    const bool match = record->GetMediaClass() == mediaClass;
    record->Release();
    if (match) return true;
  }
  return false;
}

int CFilesListboxPlayable::GetPlaylistId() { return GetControlId(); }

void CFilesListboxPlayable::SyncWithPlayer() {
  IFilesListboxServices& services = GetFilesListboxServices();
  CFileInfo playing;
  const int active = services.GetActiveDeck();
  // When the player is on this list, the active deck takes over the playing file, and is left
  // empty if that file has no row here. Otherwise deck 0 is prepared with the first playable
  // title. Both assignments skip the notification because the matching one follows directly.
  if (services.GetPlayerPlaylistId() == GetPlaylistId() && active >= 0 && services.GetPlayingFile(playing)) {
    const OvOSAL::OvString path = PathOf(&playing);
    if (!path.IsEmpty()) {
      SetDeckEntry(active, FindItem(path), false);
      OnDeckStarted(active);
      return;
    }
  }
  SetDeckEntry(0, FirstPlayableItem(), false);
  OnPlaybackChanged();
}

// ---- changes of the items ------------------------------------------------------------------

BOOL CFilesListboxPlayable::AddItem(COV_OVTLCViewItem* item) {
  // This and the following overrides hold the deck lock while the base changes or reorders rows,
  // so a walk on a player thread never meets half-changed links. A new operation that alters the
  // rows needs the same lock.
  Lock hold(m_deckLock);
  return CFilesListbox::AddItem(item);
}

BOOL CFilesListboxPlayable::InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) {
  Lock hold(m_deckLock);
  return CFilesListbox::InsertItemAt(item, parent, index);
}

BOOL CFilesListboxPlayable::InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) {
  Lock hold(m_deckLock);
  return CFilesListbox::InsertItem(item, parent, before);
}

BOOL CFilesListboxPlayable::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  Lock hold(m_deckLock);
  return CFilesListbox::DeleteItem(item, unlinkOnly);
}

BOOL CFilesListboxPlayable::DeleteItemAndObject(COV_OVTLCViewItem* item) {
  Lock hold(m_deckLock);
  return CFilesListbox::DeleteItemAndObject(item);
}

BOOL CFilesListboxPlayable::DeleteAllItems() {
  Lock hold(m_deckLock);
  return CFilesListbox::DeleteAllItems();
}

BOOL CFilesListboxPlayable::DetachAllItems() {
  Lock hold(m_deckLock);
  return CFilesListbox::DetachAllItems();
}

BOOL CFilesListboxPlayable::DeleteChildren(COV_OVTLCViewItem* item) {
  Lock hold(m_deckLock);
  return CFilesListbox::DeleteChildren(item);
}

void CFilesListboxPlayable::SortChildren(COV_OVTLCViewItem* parent) {
  Lock hold(m_deckLock);
  CFilesListbox::SortChildren(parent);
}

void CFilesListboxPlayable::SetSortColumn(int kind, bool reverse) {
  Lock hold(m_deckLock);
  CFilesListbox::SetSortColumn(kind, reverse);
}

// ---- the GUI side ----------------------------------------------------------------------------

void CFilesListboxPlayable::RequestGUI(DWORD argument) {
  // Requests are gathered: while one call is on its way to the GUI thread,
  // further requests ride along with it instead of queueing calls of their
  // own. A player thread never waits for the GUI thread here.
  const DWORD self = GetCurrentThreadId();
  const DWORD main = GetMainThreadId(), gui = GetGuiCallThreadId();
  // A thread id of 0 means that thread is not known and must not match.
  if ((main != 0 && self == main) || (gui != 0 && self == gui)) {
    RunGUIRequest(argument);
    return;
  }
  // The argument is a bit number, so it must stay below 32. A nonzero old mask means a call is
  // already under way and will pick up the new bit.
  if (m_pendingGui.fetch_or(1u << argument) != 0) return;
  // Without a call manager nothing can be shown; the next request tries again.
  if (!InvokeInGUIThread(eRunPending)) m_pendingGui.store(0);
}

void CFilesListboxPlayable::OnSynchronize(DWORD argument) {
  if (argument != eRunPending) return;
  // The mask is taken and cleared before the work, so a request arriving meanwhile finds it empty
  // and starts a new call instead of being lost.
  const DWORD pending = m_pendingGui.exchange(0);
  // The order is fixed, not that of arrival: a start and a stop gathered together first set the
  // mark, then clear it if nothing plays.
  for (DWORD request : {eMarkStartedDeck, eClearMarkWhenStopped, eClearMark, eScrollDeck0, eScrollDeck1})
    if ((pending & (1u << request)) != 0) RunGUIRequest(request);
}

void CFilesListboxPlayable::RunGUIRequest(DWORD argument) {
  CJorvoOVTLCView* view = GetJorvoView();
  IFilesListboxServices& services = GetFilesListboxServices();
  switch (argument) {
    case eScrollDeck0:
    case eScrollDeck1:
      // The walk's result comes into sight.
      if (CMVJorvoItem* item = GetDeckItem(static_cast<int>(argument - eScrollDeck0))) EnsureItemVisible(item);
      break;
    case eMarkStartedDeck: {
      const int deck = GetStartedDeck();
      // The player may have changed decks since the request was made, so the mark is set only if
      // the started deck is still the active one.
      if (view != nullptr && IsValidDeck(deck) && deck == services.GetActiveDeck()) view->SetMarkedItem(GetDeckItem(deck));
      break;
    }
    case eClearMarkWhenStopped:
      // Asked again at this point, because a title may have started since the request.
      if (view != nullptr && services.IsNothingPlaying()) view->SetMarkedItem(nullptr);
      break;
    case eClearMark:
      if (view != nullptr) view->SetMarkedItem(nullptr);
      break;
    default: break;
  }
}
