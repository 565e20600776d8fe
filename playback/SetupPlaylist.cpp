/*
 * Keeps an ordered list of reference-counted entries and, for each deck slot, the index of the
 * entry standing there. Inserting, removing, moving and sorting edit the list under m_lock, then
 * bring the slot indexes into line and tell the views. The deck methods pick the next title from
 * the repeat mode, the shuffle flag and the played marks, and ask CheckEntry whether its file is
 * present. Methods that hold m_lock call others that take it again, so the lock has to be
 * re-entrant. Because edits shift indexes, moves and sorts remember the decks' titles by entry id.
 */
#include "playback/SetupPlaylist.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <random>
#include <string>

#include "appgui/PlaylistEntry.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "playlists/PlaylistView.h"

namespace {

using Hold = OvOSAL::OvCriticalSectionLock;

constexpr UINT kTypeOtherPicture = 13;
constexpr int kMaxDraws = 4096;

// Guards g_random and the engine inside Draw15. The replaced source is called with this mutex held
// and std::mutex is not recursive, so a source must not call RandomIndex or SetRandomSource.
std::mutex g_randomLock;
std::function<int()> g_random;

// 0 .. 32767, as the runtime's rand() of the platform the lists were
// made for.
int Draw15() {
  std::lock_guard<std::mutex> hold(g_randomLock);
  if (g_random) return g_random() & 0x7FFF;
  static std::minstd_rand engine{std::random_device{}()};
  return int(engine() % 32768u);
}

using sonvera::text::Lower;

using sonvera::text::StartsWithNoCase;

// Read once in each CSetupPlaylist constructor: a new source affects playlists created afterwards,
// not existing ones.
std::atomic<std::wstring (*)()> g_temporaryFolderSource{nullptr};


}  // namespace

CSetupPlaylist::CSetupPlaylist(ISetupPlaylistOwner* owner, int id)
    : m_pOwner(owner), m_nId(id), m_pOwnRecord(std::make_unique<CFileInfo>()) {
  if (auto source = g_temporaryFolderSource.load()) m_tempFolder = source();
  m_pViews = new CPlaylistViewListenerAccu();
  m_pViews->AddRef();
}

CSetupPlaylist::~CSetupPlaylist() {
  {
    Hold hold(m_lock);
    Clear();
    ReleaseDynamicSource();
  }
  // Notifications still queued for the GUI thread hold their own reference
  // on the accumulator.
  m_pViews->Release();
}

bool CSetupPlaylist::AddView(IPlaylistView* view) { return m_pViews->AddView(view); }

bool CSetupPlaylist::RemoveView(IPlaylistView* view) { return m_pViews->RemoveView(view); }

// Answers 0 for an index outside the list; MoveEntriesTo and SortEntries likewise use 0 for a slot
// that holds no entry.
LONG CSetupPlaylist::GetEntryId(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return 0;
  return m_entries[size_t(index)]->GetSequenceNumber();
}

int CSetupPlaylist::GetSortColumn() {
  Hold hold(m_lock);
  return m_nSortColumn;
}

bool CSetupPlaylist::IsSortDescending() {
  Hold hold(m_lock);
  return m_bSortDescending != 0;
}

LONG CSetupPlaylist::AddReference() { return InterlockedIncrement(&m_nRefs); }

// The new count is kept in a local because the object no longer exists after the delete.
// ForgetCached has to run before it, while the pointer still names a live playlist.
LONG CSetupPlaylist::ReleaseReference() {
  const LONG n = InterlockedDecrement(&m_nRefs);
  if (n == 0) {
    ForgetCached(this);
    delete this;
  }
  return n;
}

void CSetupPlaylist::SetRandomSource(std::function<int()> source) {
  std::lock_guard<std::mutex> hold(g_randomLock);
  g_random = std::move(source);
}

// rand() / (32767 / n) with integer divisions. Lists longer than 32767
// entries would divide by 0: they draw over the whole list instead.
int CSetupPlaylist::RandomIndex(int n) {
  if (n <= 0) return 0;
  // Each of 0 .. n alike: dividing the draw by 32767 / n made n itself
  // nearly never drawn and sent the draws above n past the end, where they
  // all fell to the first playable entry. The draw is taken over the
  // largest multiple of n + 1 below its range (15 bits, or 30 for long
  // lists), so that every index has as many draws; a draw above it is
  // drawn again (a few times at most: a replaced source may repeat itself).
  const int64_t m = int64_t(n) + 1;
  // One draw has 15 bits, enough for up to 32768 different indexes. Beyond that two draws are
  // joined into 30 bits.
  const bool wide = m > 32768;
  const int64_t range = wide ? (int64_t(1) << 30) : 32768;
  // For n = 2, m is 3 and 32768 % 3 is 2, so limit is 32766. Draws 0 to 10921 give 0, 10922 to
  // 21843 give 1, 21844 to 32765 give 2, and the draws 32766 and 32767 are repeated.
  const int64_t limit = m >= range ? range : range - range % m;
  int64_t r = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    r = wide ? (int64_t(Draw15()) << 15) | Draw15() : Draw15();
    if (r < limit) return int(r * m / limit);
  }
  // Reached when 16 draws in a row lay above the limit. The last one is scaled over the full
  // range, which is slightly uneven but stays within 0 to n.
  return int(std::min<int64_t>(r * m / range, n));
}

// ---- records and slots -------------------------------------------------------

CFileInfo* CSetupPlaylist::RecordAt(int index) {
  // Takes no lock, and neither do the three helpers below: the caller must hold m_lock so that the
  // index and the returned record stay valid.
  if (index < 0 || index >= int(m_entries.size())) return nullptr;
  return m_entries[size_t(index)]->GetFileInfo(true);
}

bool CSetupPlaylist::IsVisualAt(int index) {
  CFileInfo* r = RecordAt(index);
  if (r == nullptr) return false;
  const int c = r->GetMediaClass();
  return c == CFileInfo::eMediaVideo || c == CFileInfo::eMediaPicture;
}

bool CSetupPlaylist::IsPictureAt(int index) {
  CFileInfo* r = RecordAt(index);
  return r != nullptr && (r->GetFileType() == CFileInfo::eTypePicture || r->GetFileType() == kTypeOtherPicture);
}

// The visual slot accepts videos and pictures. The other slots refuse only eTypePicture, so a
// video may stand there as well.
bool CSetupPlaylist::SuitsSlot(int index, int slot) {
  CFileInfo* r = RecordAt(index);
  if (r == nullptr) return false;
  if (slot == kVisualSlot) return IsVisualAt(index);
  return r->GetFileType() != CFileInfo::eTypePicture;
}

// The value -1 empties the slot, other values are clamped: with 5 entries 7 becomes 4 and -3
// becomes 0. On an empty list the clamp itself gives -1, which empties the slot too. An entry that
// does not suit the slot leaves the old index in place, without any sign to the caller.
void CSetupPlaylist::SetCurrentIndex(int index, int slot) {
  if (slot < 0 || slot >= kSlots) return;
  Hold hold(m_lock);
  if (index != -1) {
    const int count = int(m_entries.size());
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
  }
  if (index != -1 && !SuitsSlot(index, slot)) return;
  m_nDeck[slot] = index;
}

int CSetupPlaylist::GetDeckIndex(int slot) {
  if (slot < 0 || slot >= kSlots) return -1;
  Hold hold(m_lock);
  return m_nDeck[slot];
}

int CSetupPlaylist::GetCount() {
  Hold hold(m_lock);
  return int(m_entries.size());
}

// The entry comes back with a reference added under the lock, so it outlives a removal by another
// thread. The caller has to release it.
CPlaylistEntry* CSetupPlaylist::GetEntryAt(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return nullptr;
  CPlaylistEntry* e = m_entries[size_t(index)];
  e->AddRef();
  return e;
}

int CSetupPlaylist::FindEntryIndex(LONG entryId) {
  Hold hold(m_lock);
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->GetSequenceNumber() == entryId) return int(i);
  return -1;
}

CFileInfo* CSetupPlaylist::GetEntryFileInfo(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return nullptr;
  return m_entries[size_t(index)]->GetFileInfo(false);
}

OvOSAL::OvPath CSetupPlaylist::GetPath() {
  Hold hold(m_lock);
  return m_pOwnRecord->GetPath();
}

// A list that has a file name searches from its own folder; otherwise the title's folder is used,
// and without a title the result is empty.
OvOSAL::OvString CSetupPlaylist::BaseFolder(const OvOSAL::OvPath& listFile, const CFileInfo* title) {
  if (!listFile.GetFileNameAndExt().IsEmpty()) return listFile.GetRootAndDir();
  return title != nullptr ? title->GetPath().GetRootAndDir() : OvOSAL::OvString();
}

OvOSAL::OvString CSetupPlaylist::GetName() {
  Hold hold(m_lock);
  return m_sTitle;
}

void CSetupPlaylist::SetTitle(const wchar_t* title) {
  Hold hold(m_lock);
  m_sTitle = title ? title : L"";
}

int CSetupPlaylist::SetRepeatMode(int mode) {
  Hold hold(m_lock);
  m_nRepeat = mode;
  return 1;
}

int CSetupPlaylist::SetShuffle(int on) {
  Hold hold(m_lock);
  m_nShuffle = on;
  return 1;
}

int CSetupPlaylist::GetShuffle() {
  Hold hold(m_lock);
  return m_nShuffle;
}

int CSetupPlaylist::GetRepeatMode() {
  Hold hold(m_lock);
  return m_nRepeat;
}

void CSetupPlaylist::SetAudioOnly(bool on) {
  Hold hold(m_lock);
  m_bAudioOnly = on ? 1 : 0;
}

bool CSetupPlaylist::IsModified() {
  Hold hold(m_lock);
  return m_bModified != 0;
}

void CSetupPlaylist::SetModified(bool modified) {
  Hold hold(m_lock);
  m_bModified = modified ? 1 : 0;
}

// ---- inserting ---------------------------------------------------------------

int CSetupPlaylist::InsertFileAt(int index, const CFileInfo& record) {
  // The reference added here belongs to the list. EraseEntry or Clear gives it back.
  auto* entry = new CPlaylistEntry(&record, m_nId);
  entry->AddRef();
  Hold hold(m_lock);
  const int count = int(m_entries.size());
  // An index outside 0 to count appends; count itself is valid and means the end.
  if (index < 0 || index > count) index = count;
  m_entries.insert(m_entries.begin() + index, entry);
  // Set before the renumbering, which then passes over the new entry and only raises those behind
  // it. An insert at 1 into three entries turns the old positions 1 and 2 into 2 and 3.
  entry->m_nListPosition = index;
  RenumberEntries(index, int(m_entries.size()) - 1);
  // Decks at or behind the insertion move up by one and so keep their title: a deck on 2 goes to 3
  // after an insert at 1. An empty slot holds -1 and is never touched, since index is at least 0
  // here.
  for (int slot = 0; slot < kSlots; ++slot)
    if (m_nDeck[slot] >= index) SetCurrentIndex(m_nDeck[slot] + 1, slot);
  m_bModified = 1;
  m_pViews->FireEntryInserted(entry, index);
  return index;
}

bool CSetupPlaylist::InsertFiles(int position, CFileInfoArray& files, DWORD) {
  Hold hold(m_lock);
  const bool wasEmpty = m_entries.empty();
  int at = position < 0 ? int(m_entries.size()) : position;
  int added = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    CFileInfo* record = files.GetAt(i);
    if (record == nullptr) continue;
    // Continues behind the entry just inserted, so the files keep their order. Null records leave
    // no gap.
    at = InsertFileAt(at, *record) + 1;
    ++added;
  }
  // The first files put into an empty list also fill the decks: slot 0 gets the first entry, slot
  // 1 the second, or nothing if there is only one. SetCurrentIndex may still refuse an entry that
  // does not suit its slot.
  if (wasEmpty && added > 0) {
    SetCurrentIndex(0, 0);
    SetCurrentIndex(added > 1 ? 1 : -1, 1);
  }
  return added > 0;
}

// ---- checks ----------------------------------------------------------------------

int CSetupPlaylist::CheckEntry(int index, int mode) {
  // Works in three steps: look at the record under the lock, run the long check on a private copy
  // without this method's hold, then lock again and write the answer back. The entry is held by
  // reference in between, because the list may change during the check.
  media_detail::COrvelFM* check = media_detail::COrvelFM::GetPlayFileCheck();
  CPlaylistEntry* entry = nullptr;
  CFileInfo copy;
  OvOSAL::OvString base;
  {
    Hold hold(m_lock);
    CFileInfo* record = RecordAt(index);
    if (record == nullptr) return eFileMissing;
    // Files outside the file system (streams, CD tracks) count as present.
    if (!record->IsFileSystemPath()) return eFilePresent;
    // A record checked before answers from what it knows: a present file
    // without a look at the disk, a missing one as well unless it is about
    // to be played (mode 1), which looks again and may search for it.
    if (record->IsExistenceChecked()) {
      if (!record->IsMarkedMissing()) return eFilePresent;
      if (mode != 1) return eFileMissing;
    }
    const bool exists = OvOSAL::OvFileSystemItem(OvOSAL::OvPath(record->GetItemPath())).IsValid();
    entry = m_entries[size_t(index)];
    // Mode 0 ends here at the latest. IsEntryPlayable and HasUnplayedEntry, which call with the
    // lock held, therefore never reach the long check with its possible question.
    if (exists || mode != 1 || check == nullptr) {
      entry->Lock();
      record->SetExists(exists);
      entry->Unlock();
      return exists ? eFilePresent : eFileMissing;
    }
    // A missing file about to be played: the file-system manager looks for
    // it below the playlist's own folder and may ask the user.
    entry->AddRef();
    entry->Lock();
    copy.CopyFrom(record);
    entry->Unlock();
    base = BaseFolder(m_pOwnRecord->GetPath(), nullptr);
  }
  // The check runs without the playlist's lock: it may search the disk and
  // show the missing-file window while the player goes on. Off the
  // interface thread (the player clock, the loader) it asks nothing and
  // searches only below the folder.
  IGuiThreadCalls* calls = GetGuiThreadCalls();
  const bool gui = calls == nullptr || calls->IsGuiThread();
  // Kept to tell afterwards whether the check put another path into the copy.
  const OvOSAL::OvString oldPath = copy.GetPath().ToString();
  const int answer = check->CheckFileBeforePlay(&copy, gui, !gui, base);
  int result = answer;
  {
    Hold hold(m_lock);
    // The index may have shifted meanwhile, so the entry is looked up by its address. The
    // reference taken above keeps that address from being reused for another entry.
    const auto at = std::find(m_entries.begin(), m_entries.end(), entry);
    const int now = at == m_entries.end() ? -1 : int(at - m_entries.begin());
    CFileInfo* record = now >= 0 ? entry->GetFileInfo(true) : nullptr;
    if (record != nullptr && answer == media_detail::COrvelFM::ePlayUsable) {
      const bool moved = copy.GetPath().ToString().CompareNoCase(oldPath) != 0;
      copy.SetExists(true);
      entry->Lock();
      record->CopyFrom(&copy);
      entry->Unlock();
      // A file found elsewhere changes what the list refers to, so the playlist becomes modified
      // and the views redraw the row. A mere confirmation does neither.
      if (moved) {
        if (!m_bModified) SetModified(true);
        m_pViews->FireEntryChanged(entry, now, 1);
      }
      result = eFilePresent;
    } else if (record != nullptr && answer == media_detail::COrvelFM::ePlayRemoveEntry) {
      // Uses the position found just now, not the index passed in. The entry stays alive until the
      // Release below, although the list drops its reference.
      RemoveEntryAt(now, true);
      result = eEntryRemoved;
    } else if (record != nullptr && answer == media_detail::COrvelFM::ePlayNotUsable) {
      entry->Lock();
      record->SetExists(false);
      entry->Unlock();
      result = eFileMissing;
    } else if (record == nullptr && answer == media_detail::COrvelFM::ePlayUsable) {
      // The entry left the list meanwhile.
      result = eFileMissing;
    }
  }
  entry->Release();
  return result;
}

// A played mark excludes an entry only while shuffle is on. The tests that need no file access
// come first, since CheckEntry may have to look at the disk.
bool CSetupPlaylist::IsEntryPlayable(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return false;
  if (m_nShuffle && m_entries[size_t(index)]->m_nPlayed) return false;
  if (m_bAudioOnly && IsVisualAt(index)) return false;
  return CheckEntry(index, 0) == eFilePresent;
}

// Ignores the shuffle flag and skips videos and pictures, so a list made only of these counts as
// having nothing unplayed. That makes it a different question from IsEntryPlayable.
bool CSetupPlaylist::HasUnplayedEntry() {
  Hold hold(m_lock);
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (!m_entries[size_t(i)]->m_nPlayed && !IsVisualAt(i) && CheckEntry(i, 0) == eFilePresent) return true;
  return false;
}

// Videos are counted here, unlike in HasUnplayedEntry.
int CSetupPlaylist::CountNonPictureEntries() {
  Hold hold(m_lock);
  int n = 0;
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (!IsPictureAt(i)) ++n;
  return n;
}

bool CSetupPlaylist::HasMediaClass(int mediaClass) {
  Hold hold(m_lock);
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (CFileInfo* r = RecordAt(i); r != nullptr && r->GetMediaClass() == mediaClass) return true;
  return false;
}

int CSetupPlaylist::CountMediaClass(int mediaClass) {
  Hold hold(m_lock);
  int count = 0;
  for (int i = 0; i < int(m_entries.size()); ++i)
    if (CFileInfo* r = RecordAt(i); r != nullptr && r->GetMediaClass() == mediaClass) ++count;
  return count;
}

// ---- the deck logic --------------------------------------------------------------

bool CSetupPlaylist::SelectNextForDeck(int deck) {
  Hold hold(m_lock);
  const int count = int(m_entries.size());
  // The search starts from the other deck's entry, the one this deck is to follow. With
  // eRepeatEntry the candidate stays there, so both decks get the same title.
  const int start = m_nDeck[OtherDeck(deck)];
  int candidate = start;
  if (m_nRepeat != eRepeatEntry) {
    if (m_nShuffle) {
      if (CountNonPictureEntries() > 1) {
        // Once everything is played, shuffle ends here unless the whole list repeats; then the
        // marks are cleared and a new round begins. Without the clearing IsEntryPlayable would
        // refuse each marked entry.
        if (!HasUnplayedEntry()) {
          if (m_nRepeat != eRepeatAll) return false;
          ResetPlayedMarks();
        }
        // The draws are bounded: when the only unplayed title is the other
        // deck's own, no draw ever finds another, and the list is walked
        // from there instead.
        int h = start;
        int draws = 0;
        for (;;) {
          // Inside this loop h == start means that a new draw is needed. A draw that hits the
          // other deck's title or an unplayable entry comes back to this state.
          if (h == start) {
            if (++draws > kMaxDraws) {
              h = start + 1;
              while (h < count && !IsEntryPlayable(h)) ++h;
              break;
            }
            // RandomIndex includes its upper bound, so count - 1 covers the whole list.
            h = count == 1 ? 0 : RandomIndex(count - 1);
            if (h == start) continue;
          }
          if (h >= count || IsEntryPlayable(h)) break;
          h = start;
        }
        candidate = h;
      }
    } else {
      // In list order the next playable entry wins: from 2 in a list of five, with the file of 3
      // missing, the candidate is 4. An empty other deck has -1, so the walk begins at 0.
      int h = start + 1;
      while (h < count && !IsEntryPlayable(h)) ++h;
      candidate = h;
    }
  }
  // A walk past the end starts over from the top, whatever the repeat mode. Whether play may
  // really go on after the end is decided in CanPlayDeck.
  if (candidate >= count || candidate < 0) {
    int h = 0;
    while (h < count && !IsEntryPlayable(h)) ++h;
    if (h >= count) return false;
    candidate = h;
  }
  SetCurrentIndex(candidate, deck);
  return true;
}

// More than a query: when everything is played and the list repeats, it clears the played marks
// and may move the other deck to a new entry.
bool CSetupPlaylist::CanPlayDeck(int deck) {
  Hold hold(m_lock);
  const int count = int(m_entries.size());
  if (count == 0) return false;
  if (m_nRepeat == eRepeatEntry) return true;
  const int other = OtherDeck(deck);
  if (!HasUnplayedEntry()) {
    if (m_nRepeat != eRepeatAll) return false;
    ResetPlayedMarks();
    // While the other deck is still playing, its index must not be changed, so the new round is
    // not set up yet.
    if (m_pOwner != nullptr && m_pOwner->IsDeckPlaying(other)) return false;
    return SelectNextForDeck(other);
  }
  const int index = deck >= 0 && deck < kSlots ? m_nDeck[deck] : -1;
  if (index != 0) return true;
  if (m_nRepeat == eRepeatAll || m_nShuffle) return true;
  // Recognises the wrap made by SelectNextForDeck. With five entries and no repeat, this deck on 0
  // while the other stands on 4 means that the list is through. With one or two entries this
  // pattern proves nothing, so the playable test below decides.
  if (count > 2 && m_nDeck[other] == count - 1) return false;
  for (int i = 0; i < count; ++i)
    if (IsEntryPlayable(i)) return true;
  return false;
}

bool CSetupPlaylist::GetDeckEntry(CPlaylistEntry& entry, int deck) {
  int index = -1;
  {
    Hold hold(m_lock);
    if (!CanPlayDeck(deck)) return false;
    index = deck >= 0 && deck < kSlots ? m_nDeck[deck] : -1;
  }
  // Checked without the lock held here (the check may ask the user).
  const int r = CheckEntry(index, 1);
  // A removal is accepted too, because the following title has normally moved up into the same
  // index and is delivered instead. The index is tested again below, as the list may have become
  // shorter while the lock was free.
  if (r != eFilePresent && r != eEntryRemoved) return false;
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return false;
  entry.Assign(*m_entries[size_t(index)]);
  return true;
}

void CSetupPlaylist::SelectFocusedForDeck(int deck) {
  // The focused row belongs to a view: the views answer on the GUI thread.
  int position = -1;
  // Asked before the lock is taken: a GUI thread that is itself waiting for m_lock could not
  // answer.
  if (!m_pViews->QueryFocusPosition(position) || position < 0) return;
  Hold hold(m_lock);
  // Tested here because SetCurrentIndex would clamp an outdated position to the last entry instead
  // of ignoring it.
  if (position < int(m_entries.size())) SetCurrentIndex(position, deck);
}

int CSetupPlaylist::TakeSelection(int deck) {
  SelectFocusedForDeck(deck);
  return CanPlayDeck(deck) ? 1 : 0;
}

void CSetupPlaylist::MoveDeckIndex(int deck, int offset) {
  Hold hold(m_lock);
  if (deck < 0 || deck >= kSlots) return;
  const int count = int(m_entries.size());
  // Moving forward stops at the last entry, moving back wraps round. With five entries, 4 plus 1
  // stays 4, while 0 minus 1 becomes 4.
  int i = m_nDeck[deck] + offset;
  if (i >= count) i = count - 1;
  if (i < 0) i += count;
  SetCurrentIndex(i, deck);
}

int CSetupPlaylist::Step(int deck, int offset) {
  MoveDeckIndex(deck, offset);
  return CanPlayDeck(deck) ? 1 : 0;
}

// Sets the mark that shuffle and HasUnplayedEntry go by, and shows the entry as the current one in
// the views. Answers 0 if the deck holds no entry.
int CSetupPlaylist::MarkDeckPlayed(int deck) {
  Hold hold(m_lock);
  const int index = deck >= 0 && deck < kSlots ? m_nDeck[deck] : -1;
  if (index < 0 || index >= int(m_entries.size())) return 0;
  m_entries[size_t(index)]->m_nPlayed = 1;
  NotifyViews(index);
  return 1;
}

// The views mark the entry at `value` as the playing one (-1: none).
int CSetupPlaylist::NotifyViews(int value) {
  m_pViews->FireCurrentEntryChanged(value);
  return 1;
}

void CSetupPlaylist::ResetPlayedMarks() {
  Hold hold(m_lock);
  for (CPlaylistEntry* e : m_entries) {
    // The entry's own lock is taken inside the playlist's lock, as in the other methods here.
    // Taking them the other way round could deadlock.
    e->Lock();
    e->m_nPlayed = 0;
    e->Unlock();
  }
}

int CSetupPlaylist::Reset() {
  ResetPlayedMarks();
  return 1;
}

// ---- removing --------------------------------------------------------------------

void CSetupPlaylist::SetOwnsTemporaryFiles(bool owns) {
  Hold hold(m_lock);
  m_bOwnsTemporary = owns ? 1 : 0;
}

// The mark alone deletes nothing: DeleteTemporaryFile also needs the ownership flag and a
// temporary folder.
void CSetupPlaylist::MarkTemporary(LONG entryId) {
  Hold hold(m_lock);
  m_temporary.insert(entryId);
}

void CSetupPlaylist::SetTemporaryFolderSource(std::wstring (*source)()) { g_temporaryFolderSource.store(source); }

void CSetupPlaylist::SetTemporaryFolder(const wchar_t* folder) {
  Hold hold(m_lock);
  m_tempFolder = folder ? folder : L"";
}

// Only a file that the playlist made and that lies inside the temporary
// folder (whole components: "C:\Temp2\x" is not inside "C:\Temp") goes.
void CSetupPlaylist::DeleteTemporaryFile(CPlaylistEntry* entry) {
  if (!m_bOwnsTemporary || entry == nullptr) return;
  // The erase is also the test: an id that was never marked ends here. The mark is used up even if
  // a later condition keeps the file.
  if (m_temporary.erase(entry->GetSequenceNumber()) == 0) return;
  CFileInfo* record = entry->GetFileInfo(true);
  if (record == nullptr || m_tempFolder.empty()) return;
  std::wstring folder = m_tempFolder;
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
  // The length test excludes the folder itself, which would otherwise match its own prefix.
  if (path.size() <= folder.size() || !StartsWithNoCase(path, folder)) return;
  // A parent step could lead out of the folder although the text begins with it, as in
  // "C:\Temp\..\x".
  if (path.find(L"\\..\\") != std::wstring::npos) return;
  DeleteFileW(path.c_str());
}

// Expects m_lock to be held and returns the number of entries left. It does not touch the list
// positions of the others; that is up to RemoveEntriesLocked.
int CSetupPlaylist::EraseEntry(int index) {
  const int count = int(m_entries.size());
  if (index < 0 || index >= count) return count;
  CPlaylistEntry* entry = m_entries[size_t(index)];
  DeleteTemporaryFile(entry);
  m_entries.erase(m_entries.begin() + index);
  // Read before the Release, which may destroy the entry; the views are told the id afterwards.
  const LONG id = entry->GetSequenceNumber();
  m_entrySettings.erase(id);
  entry->Release();
  m_pViews->FireEntryRemoved(int(id), index, 0);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_nDeck[slot] < index) continue;
    // A deck behind the removed entry keeps its title: on 4 with 2 removed it goes to 3. A deck on
    // the removed entry steps back to the one before, so that a search from there finds the title
    // that moved up. If entry 0 went, the deck takes the new first entry, provided it suits the
    // slot.
    int n = m_nDeck[slot] - 1;
    if (n >= 0) {
      if (!SuitsSlot(n, slot)) n = -1;
    } else {
      n = SuitsSlot(0, slot) ? 0 : -1;
    }
    // Cleared first, because SetCurrentIndex keeps the old value when it refuses an index, and
    // that value now names another title.
    m_nDeck[slot] = -1;
    SetCurrentIndex(n, slot);
  }
  if (m_entries.empty()) Clear();
  return int(m_entries.size());
}

int CSetupPlaylist::RemoveEntriesById(const std::vector<LONG>& ids, bool renumber) {
  std::vector<int> removedPositions;
  {
    Hold hold(m_lock);
    RemoveEntriesLocked(ids, renumber, removedPositions);
  }
  // Two equal photos that became neighbours are asked about (outside the
  // lock: the question waits for the user).
  for (int position : removedPositions) {
    // Counted anew for each position, since the list may have changed since the removal. A
    // position past the end falls back to the last entry.
    const int n = GetCount();
    if (n == 0) break;
    CheckDuplicatePhotos(std::min(position, n - 1));
  }
  return GetCount();
}

int CSetupPlaylist::RemoveEntriesLocked(const std::vector<LONG>& ids, bool renumber, std::vector<int>& removedPositions) {
  std::vector<int> removedKeys;
  for (LONG id : ids) {
    // Looked up again for each id, as every removal shifts the indexes. Unknown or repeated ids
    // are skipped.
    const int index = FindEntryIndex(id);
    if (index < 0) continue;
    removedKeys.push_back(m_entries[size_t(index)]->m_nListPosition);
    removedPositions.push_back(index);
    EraseEntry(index);
  }
  if (m_entries.empty()) {
    Clear();
  } else if (renumber && !removedKeys.empty()) {
    std::sort(removedKeys.begin(), removedKeys.end());
    bool renumbered = false;
    for (CPlaylistEntry* e : m_entries) {
      const int k = e->m_nListPosition;
      // Counts the removed positions below this one. With 1 and 3 removed, position 4 becomes 2, 2
      // becomes 1 and 0 stays. Positions are used rather than indexes because the two differ while
      // the list is sorted by another column.
      const int below = int(std::lower_bound(removedKeys.begin(), removedKeys.end(), k) - removedKeys.begin());
      if (below == 0) continue;
      e->Lock();
      e->m_nListPosition = k - below;
      e->Unlock();
      renumbered = true;
    }
    // The views show the new numbers.
    if (renumbered) m_pViews->FirePlaylistReset(this);
  }
  // Has to follow Clear, which resets the flag: a list emptied by removing its entries still
  // counts as modified.
  m_bModified = 1;
  return int(m_entries.size());
}

int CSetupPlaylist::RemoveEntryAt(int index, bool renumber) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return 0;
  return RemoveEntriesById({m_entries[size_t(index)]->GetSequenceNumber()}, renumber);
}

void CSetupPlaylist::RemoveUncheckedEntries() {
  Hold hold(m_lock);
  // Goes backwards so that a removal does not shift the entries still to be visited.
  for (int i = int(m_entries.size()) - 1; i >= 0; --i)
    if (i < int(m_entries.size()) && !m_entries[size_t(i)]->m_nChecked)
      RemoveEntriesById({m_entries[size_t(i)]->GetSequenceNumber()}, true);
}

void CSetupPlaylist::Clear() {
  Hold hold(m_lock);
  std::vector<CPlaylistEntry*> entries;
  // The swap empties the list first, so nothing can reach an entry through it while the references
  // are given back.
  entries.swap(m_entries);
  for (CPlaylistEntry* e : entries) {
    // Must run before m_temporary is cleared, since the marks decide which files go.
    DeleteTemporaryFile(e);
    e->Release();
  }
  m_temporary.clear();
  m_entrySettings.clear();
  for (int& d : m_nDeck) d = -1;
  m_bModified = 0;
  // Clearing an empty list is silent. EraseEntry and RemoveEntriesLocked rely on this when they
  // call Clear after the last entry has gone.
  if (!entries.empty()) m_pViews->FirePlaylistReset(this);
}

// ---- moving and sorting --------------------------------------------------------

void CSetupPlaylist::RenumberEntries(int first, int last) {
  // The range includes last and is cut to the list. Entries already in place are passed over
  // without taking their lock.
  Hold hold(m_lock);
  for (int i = std::max(first, 0); i <= last && i < int(m_entries.size()); ++i) {
    CPlaylistEntry* e = m_entries[size_t(i)];
    if (e->m_nListPosition == i) continue;
    e->Lock();
    e->m_nListPosition = i;
    e->Unlock();
  }
}

void CSetupPlaylist::MoveEntriesTo(const std::vector<LONG>& ids, LONG targetId) {
  Hold hold(m_lock);
  // Moving by hand makes sense only in the list's own order; under any other sort column the call
  // does nothing.
  if (m_nSortColumn != eSortOrder) return;
  // The decks are remembered by entry id, because each move shifts indexes.
  LONG slotIds[kSlots];
  for (int slot = 0; slot < kSlots; ++slot)
    slotIds[slot] = m_nDeck[slot] >= 0 && m_nDeck[slot] < int(m_entries.size())
                        ? m_entries[size_t(m_nDeck[slot])]->GetSequenceNumber()
                        : 0;
  int target = targetId != 0 ? FindEntryIndex(targetId) : -1;
  // No target, or one that has left the list, means the end.
  if (target < 0) target = int(m_entries.size());
  bool moved = false;
  for (LONG id : ids) {
    const int s = FindEntryIndex(id);
    if (s < 0) continue;
    // Taking out an entry in front of the target moves the target down by one. In A B C D, moving
    // A before D gives d = 2 and the order B C A D.
    int d = s < target ? target - 1 : target;
    if (s != d) {
      const bool visual = IsVisualAt(s);
      // A visual entry moved up does not go in front of titles that are not visual. With a and b
      // as audio, v and w as video, moving w to the front of a b v w passes a and b and gives a b
      // w v.
      if (visual && d < s && !IsVisualAt(d)) {
        while (d < s && !IsVisualAt(d)) ++d;
      } else if (!visual && s < d && d < int(m_entries.size()) && IsVisualAt(d)) {
        // The opposite case: an audio title moved down stops at the last non-visual entry. Moving
        // a to the end of a b v w goes back over w and v and gives b a v w.
        while (s < d) {
          const bool found = !IsVisualAt(d - 1);
          --d;
          if (found) break;
        }
      }
    }
    if (s == d) continue;
    CPlaylistEntry* e = m_entries[size_t(s)];
    m_entries.erase(m_entries.begin() + s);
    m_entries.insert(m_entries.begin() + d, e);
    moved = true;
    // An entry that came from behind pushes the target up by one. Following it keeps the next
    // moved entry behind this one.
    if (d < s) ++target;
  }
  if (!moved) return;
  for (int slot = 0; slot < kSlots; ++slot)
    if (slotIds[slot] != 0)
      if (const int i = FindEntryIndex(slotIds[slot]); i >= 0) m_nDeck[slot] = i;
  RenumberEntries(0, int(m_entries.size()) - 1);
  m_bModified = 1;
  m_pViews->FirePlaylistReset(this);
}

// Reorders m_entries only: the entries' list positions and the modified flag stay as they are.
// Without a comparison, the current sort column and direction supply one.
void CSetupPlaylist::SortEntries(const IComparePlaylistEntries* comparison) {
  Hold hold(m_lock);
  std::unique_ptr<IComparePlaylistEntries> byColumn;
  if (comparison == nullptr) {
    byColumn = GetComparison(m_nSortColumn, m_bSortDescending != 0);
    comparison = byColumn.get();
  }
  LONG slotIds[kSlots];
  for (int slot = 0; slot < kSlots; ++slot)
    slotIds[slot] = m_nDeck[slot] >= 0 && m_nDeck[slot] < int(m_entries.size())
                        ? m_entries[size_t(m_nDeck[slot])]->GetSequenceNumber()
                        : 0;
  // The entries are held for the time of the sort.
  std::vector<CPlaylistEntry*> held(m_entries);
  for (CPlaylistEntry* e : held) e->AddRef();
  // A stable sort, so entries that compare equal keep their present order.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [&](CPlaylistEntry* a, CPlaylistEntry* b) { return comparison->Compare(*a, *b) < 0; });
  for (CPlaylistEntry* e : held) e->Release();
  // The decks stay on the titles they play.
  for (int slot = 0; slot < kSlots; ++slot)
    if (slotIds[slot] != 0)
      if (const int i = FindEntryIndex(slotIds[slot]); i >= 0) m_nDeck[slot] = i;
  m_pViews->FirePlaylistReset(this);
}

void CSetupPlaylist::SetSort(int column, bool descending, const IComparePlaylistEntries* comparison) {
  Hold hold(m_lock);
  // The same column and direction need no new sort unless the list was modified, as new or changed
  // entries may then be out of place.
  if (column == m_nSortColumn && (descending ? 1 : 0) == m_bSortDescending && !m_bModified) return;
  m_nSortColumn = column;
  m_bSortDescending = descending ? 1 : 0;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  SortEntries(comparison);
  ::SetCursor(previous);
}

void CSetupPlaylist::UpdatePaths(const wchar_t* oldPath, const wchar_t* newPath, int kind) {
  // Kind 2 is ignored, and so is an empty old path; the latter also makes from.back() below valid.
  if (kind == 2 || oldPath == nullptr || *oldPath == 0) return;
  const std::wstring from = oldPath;
  const std::wstring to = newPath ? newPath : L"";
  Hold hold(m_lock);
  // The playlist's own file got the new name: the title follows it.
  if (!to.empty()) {
    const OvOSAL::OvPath own = m_pOwnRecord->GetPath();
    if (!own.IsEmpty() && Lower(static_cast<const wchar_t*>(own.ToString())) == Lower(to.c_str()))
      m_sTitle = OvOSAL::OvPath(to.c_str()).GetFileName();
  }
  // The index advances only when the entry stays. After a removal the next entry already stands at
  // i.
  for (int i = 0; i < int(m_entries.size());) {
    CPlaylistEntry* entry = m_entries[size_t(i)];
    CFileInfo* record = entry->GetFileInfo(true);
    const std::wstring path = record ? std::wstring(static_cast<const wchar_t*>(record->GetPath())) : std::wstring();
    // A file's path matches only as a whole; a folder's (trailing
    // separator) also for what lies below it.
    const bool folder = from.back() == L'\\';
    // With "C:\Music\" as the old path, "C:\Music\a.mp3" matches. Without a trailing separator the
    // lengths must agree, so "C:\a.mp" does not match "C:\a.mp3".
    if (record == nullptr || !StartsWithNoCase(path, from) || (!folder && path.size() != from.size())) {
      ++i;
      continue;
    }
    // An empty new path means that the file or folder is gone, and its entries leave the list.
    if (to.empty()) {
      RemoveEntryAt(i, true);
      m_bModified = 1;
      continue;
    }
    if (Lower(to.c_str()) != Lower(from.c_str())) {
      // Replaces only the leading part: from "D:\Old\" to "D:\New\", "D:\Old\x.mp3" becomes
      // "D:\New\x.mp3". For a folder the new path must also end with a separator, since none is
      // added here.
      const std::wstring moved = path.size() == from.size() ? to : to + path.substr(from.size());
      entry->Lock();
      record->SetPathText(moved.c_str());
      entry->Unlock();
      m_bModified = 1;
      m_pViews->FireEntryChanged(entry, i, 1);
    } else {
      // Changed in place: the entry's record is read from the file again
      // when it is next asked for (the disk layer alone would drop its tags
      // and what the library added to it).
      entry->Lock();
      record->SetUpToDate(false);
      entry->Unlock();
      m_pViews->FireEntryChanged(entry, i, 1);
    }
    ++i;
  }
}

void CSetupPlaylist::OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  // The flags arrive in UpdatePaths as the kind, so a value of 2 changes nothing.
  UpdatePaths(oldPath, newPath, static_cast<int>(flags));
}
