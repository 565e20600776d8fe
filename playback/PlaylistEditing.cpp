// The player playlist's sort orders, its per-entry settings blocks, the
// folder list made from its titles and the smaller removal forms.

#include <memory>
#include <string>

#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "platform/win32/nls/Locale.h"
#include "playback/PlaylistEntryID.h"
#include "playback/PlaylistEntrySettings.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistView.h"

namespace {

using Hold = OvOSAL::OvCriticalSectionLock;
using Comparison = CSetupPlaylist::IComparePlaylistEntries;

constexpr UINT kTypeFolderList = 8;
constexpr UINT kTypeFolder = 25;
// The bit in a record's flags word that goes with a block in m_entrySettings: SetEntrySettings
// sets it, ClearEntrySettings takes it away, and GetEntrySettings returns null without it.
constexpr DWORD kOwnSettingsFlag = 0x08;

// Case-insensitive in every script, in the linguistic order the library's
// lists sort by ("Ärzte" next to "Arzt", not after "Zappa").
int CompareText(const OvOSAL::OvString& a, const OvOSAL::OvString& b) {
  // lstrcmpiW compares by the user's locale and promises only the sign of its result, so the sign
  // is brought to -1, 0 or 1.
  const int r = lstrcmpiW(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares instead of subtracting, so large sample counts can't overflow and close tempos aren't
// rounded to equal. Both arguments must have the same type.
template <typename T>
int Ascending(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareOrderKeys(const CPlaylistEntry& a, const CPlaylistEntry& b) {
  // The position is the one stored in the entry, so the answer doesn't depend on where the entry
  // stands in the vector at that moment.
  return Ascending(a.m_nListPosition, b.m_nListPosition);
}

// A column's order with flag 0; the direction swaps the operands, so the
// tie-breaks turn round as well.
class CColumnComparison : public Comparison {
 public:
  explicit CColumnComparison(bool descending) : m_bDescending(descending) {}
  int Compare(CPlaylistEntry& a, CPlaylistEntry& b) const final {
    // Descending reverses the column's own direction, whatever that is: by length, false puts the
    // longest first and true the shortest. Two titles of one artist and album at positions 3 and 7
    // come as 3, 7, or as 7, 3 when descending.
    return m_bDescending ? Order(b, a) : Order(a, b);
  }

 protected:
  // Entries without a record keep their list order among themselves and
  // against the others.
  int Order(CPlaylistEntry& a, CPlaylistEntry& b) const {
    CFileInfo* ra = a.GetFileInfo(true);
    CFileInfo* rb = b.GetFileInfo(true);
    // Records takes references, so a missing record has to be dealt with before the call.
    if (ra == nullptr || rb == nullptr) return CompareOrderKeys(a, b);
    return Records(a, *ra, b, *rb);
  }
  // Compares two entries that both have a record, in the column's undirected order: negative puts
  // a first. Compare has already applied the direction, so an override must not turn the result
  // itself.
  virtual int Records(const CPlaylistEntry& a, const CFileInfo& ra, const CPlaylistEntry& b,
                      const CFileInfo& rb) const = 0;

 private:
  bool m_bDescending;
};

}  // namespace

// Artist A to Z, then album, then the list order.
class CompareByArtist final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry& a, const CFileInfo& ra, const CPlaylistEntry& b,
              const CFileInfo& rb) const override {
    int c = CompareText(ra.GetArtist(), rb.GetArtist());
    if (c == 0) c = CompareText(ra.GetAlbum(), rb.GetAlbum());
    return c != 0 ? c : CompareOrderKeys(a, b);
  }
};

// The display name A to Z; equal names keep their order.
class CompareByName final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry& a, const CFileInfo&, const CPlaylistEntry& b, const CFileInfo&) const override {
    return CompareText(a.GetName(), b.GetName());
  }
};

// The play length in samples, the longest first.
class CompareByLength final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry&, const CFileInfo& ra, const CPlaylistEntry&, const CFileInfo& rb) const override {
    // Negating is enough to turn the order, as Ascending returns just -1, 0 or 1: 441000 against
    // 220500 samples gives 1, turned to -1, and the longer title comes first.
    return -Ascending(ra.GetPlayLengthSamples(), rb.GetPlayLengthSamples());
  }
};

// Album A to Z, then the list order.
class CompareByAlbum final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry& a, const CFileInfo& ra, const CPlaylistEntry& b,
              const CFileInfo& rb) const override {
    const int c = CompareText(ra.GetAlbum(), rb.GetAlbum());
    return c != 0 ? c : CompareOrderKeys(a, b);
  }
};

// Genre A to Z, then artist, album and the list order.
class CompareByGenre final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry& a, const CFileInfo& ra, const CPlaylistEntry& b,
              const CFileInfo& rb) const override {
    int c = CompareText(ra.GetGenre(), rb.GetGenre());
    if (c == 0) c = CompareText(ra.GetArtist(), rb.GetArtist());
    if (c == 0) c = CompareText(ra.GetAlbum(), rb.GetAlbum());
    return c != 0 ? c : CompareOrderKeys(a, b);
  }
};

// The tempo, the fastest first; a record without one counts as 120 BPM.
class CompareByTempo final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry&, const CFileInfo& ra, const CPlaylistEntry&, const CFileInfo& rb) const override {
    const double x = ra.HasTempo() ? ra.GetTempo() : 120.0, y = rb.HasTempo() ? rb.GetTempo() : 120.0;
    return -Ascending(x, y);
  }
};

// Unrated entries first, then the rating from low to high.
class CompareByRating final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry&, const CFileInfo& ra, const CPlaylistEntry&, const CFileInfo& rb) const override {
    const bool x = ra.GetRating().IsValid(), y = rb.GetRating().IsValid();
    // Validity decides before the rating byte is read, so an unrated title comes before even the
    // lowest rating and two unrated ones are equal. Descending puts the unrated ones last.
    if (x != y) return x ? 1 : -1;
    return x ? Ascending(ra.GetRating().GetRatingByte(), rb.GetRating().GetRatingByte()) : 0;
  }
};

// The list's own order.
class CompareByOrder final : public CColumnComparison {
 public:
  using CColumnComparison::CColumnComparison;
  int Records(const CPlaylistEntry& a, const CFileInfo&, const CPlaylistEntry& b, const CFileInfo&) const override {
    return CompareOrderKeys(a, b);
  }
};

// Hands the caller a new comparison object. An unknown column falls back to the list's own order,
// so the result is not null.
std::unique_ptr<CSetupPlaylist::IComparePlaylistEntries> CSetupPlaylist::GetComparison(int column, bool descending) {
  switch (column) {
    case eSortArtist:
      return std::make_unique<CompareByArtist>(descending);
    case eSortName:
      return std::make_unique<CompareByName>(descending);
    case eSortLength:
      return std::make_unique<CompareByLength>(descending);
    case eSortAlbum:
      return std::make_unique<CompareByAlbum>(descending);
    case eSortGenre:
      return std::make_unique<CompareByGenre>(descending);
    case eSortTempo:
      return std::make_unique<CompareByTempo>(descending);
    case eSortRating:
      return std::make_unique<CompareByRating>(descending);
    default:
      return std::make_unique<CompareByOrder>(descending);
  }
}

// ---- moving dragged rows --------------------------------------------------------------------

void CSetupPlaylist::MoveEntriesTo(const CPlaylistEntryID* items, size_t count, LONG targetId) {
  // Rows dragged from another playlist carry that list's ID and are dropped here. The rest keep
  // the order of the array; a null array gives an empty selection.
  std::vector<LONG> ids;
  for (size_t i = 0; items != nullptr && i < count; ++i)
    if (items[i].GetPlaylistId() == m_nId) ids.push_back(items[i].GetEntryId());
  MoveEntriesTo(ids, targetId);
}

// ---- removing -------------------------------------------------------------------------------

int CSetupPlaylist::RemoveEntryAtAndMark(int index) {
  Hold hold(m_lock);
  const int count = RemoveEntryAt(index, true);
  m_bModified = 1;
  return count;
}

void CSetupPlaylist::RemoveAllEntries() {
  Hold hold(m_lock);
  // An already empty list returns here, so the views get no reset.
  if (m_entries.empty()) return;
  std::vector<CPlaylistEntry*> entries;
  // The list is emptied before the first release, so code reached from the loop finds no entries
  // instead of pointers already released. The vector's references move to the local one, which
  // gives each back once.
  entries.swap(m_entries);
  for (CPlaylistEntry* e : entries) {
    DeleteTemporaryFile(e);
    e->Release();
  }
  m_temporary.clear();
  m_entrySettings.clear();
  // -1 stands for no entry on that deck; the old indexes would point into a list that is gone.
  for (int& d : m_nDeck) d = -1;
  m_pViews->FirePlaylistReset(this);
}

// ---- per-entry settings ---------------------------------------------------------------------

bool CSetupPlaylist::SetEntrySettings(int index, const CPlaylistEntrySettings& source) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return false;
  CPlaylistEntry* entry = m_entries[size_t(index)];
  // The key is the entry's sequence number, not its index, so the block stays with its entry when
  // rows move. The block is a new constant copy: a reader still holding the former one is not
  // disturbed.
  m_entrySettings[entry->GetSequenceNumber()] = std::make_shared<const CPlaylistEntrySettings>(source);
  if (CFileInfo* record = entry->GetFileInfo(true)) {
    entry->Lock();
    record->SetFlagsWord(record->GetFlagsWord() | kOwnSettingsFlag);
    entry->Unlock();
  }
  m_bModified = 1;
  return true;
}

void CSetupPlaylist::ClearEntrySettings(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return;
  CPlaylistEntry* entry = m_entries[size_t(index)];
  m_entrySettings.erase(entry->GetSequenceNumber());
  CFileInfo* record = entry->GetFileInfo(true);
  // The block is gone by now in any case; if the record has no flag to clear, the list is not
  // marked as modified.
  if (record == nullptr || (record->GetFlagsWord() & kOwnSettingsFlag) == 0) return;
  entry->Lock();
  record->SetFlagsWord(record->GetFlagsWord() & ~kOwnSettingsFlag);
  entry->Unlock();
  m_bModified = 1;
}

// Needs both the record's flag and a stored block, and returns null when either is missing. The
// shared pointer keeps the block alive after the lock is released, even if SetEntrySettings
// replaces it meanwhile.
std::shared_ptr<const CPlaylistEntrySettings> CSetupPlaylist::GetEntrySettings(int index) {
  Hold hold(m_lock);
  if (index < 0 || index >= int(m_entries.size())) return nullptr;
  CPlaylistEntry* entry = m_entries[size_t(index)];
  CFileInfo* record = entry->GetFileInfo(true);
  if (record == nullptr || (record->GetFlagsWord() & kOwnSettingsFlag) == 0) return nullptr;
  const auto found = m_entrySettings.find(entry->GetSequenceNumber());
  return found != m_entrySettings.end() ? found->second : nullptr;
}

// ---- the folder list ------------------------------------------------------------------------

void CSetupPlaylist::BuildFolderList(CSetupPlaylist& target) {
  // Building into itself would clear the very entries that are to be read.
  if (&target == this) return;
  {
    Hold hold(target.m_lock);
    target.Clear();
    *target.m_pOwnRecord = *m_pOwnRecord;
    if (target.m_pOwnRecord->GetAlbum().IsEmpty()) target.m_pOwnRecord->SetAlbum(L"Neue Playliste");
    // Set after the record is copied, since the copy brings the source list's type with it.
    target.m_pOwnRecord->SetFileType(kTypeFolderList);
    target.m_bNamed = 1;
  }
  // The target's lock was given up above, so it isn't held while waiting for this one. From here
  // on this list's lock is the outer one and the target's is taken inside it.
  Hold hold(m_lock);
  for (CPlaylistEntry* entry : m_entries) {
    CFileInfo* record = entry->GetFileInfo(true);
    if (record == nullptr) continue;
    const OvOSAL::OvString folder = record->GetPath().GetRootAndDir();
    const LONGLONG samples = record->GetStreamLengthSamples();
    Hold targetHold(target.m_lock);
    CPlaylistEntry* found = nullptr;
    for (CPlaylistEntry* f : target.m_entries) {
      CFileInfo* fr = f->GetFileInfo(true);
      // Each title is matched against the folders found so far, ignoring case, so titles in
      // C:\Music and c:\music add to one folder entry.
      if (fr != nullptr && fr->GetPath().GetRootAndDir().CompareNoCase(folder) == 0) {
        found = f;
        break;
      }
    }
    if (found != nullptr) {
      CFileInfo* fr = found->GetFileInfo(true);
      // Samples at 44.1 kHz back to 100-ns units.
      const LONGLONG total = (fr->GetStreamLengthSamples() + samples) * 100000 / 441;
      // The out marker moves with the length so that it stays at the end of the sum. As an
      // example, 44100 and 88200 samples make 132300, times 100000 / 441 is 30000000 units, or
      // three seconds. Multiplying first keeps the fraction that dividing first would drop.
      found->Lock();
      fr->SetStreamLength(total);
      fr->SetOutMarker(total);
      found->Unlock();
      continue;
    }
    CFileInfo folderRecord;
    folderRecord.SetFileType(kTypeFolder);
    folderRecord.SetPathText(static_cast<const wchar_t*>(folder));
    folderRecord.SetName(static_cast<const wchar_t*>(OvOSAL::OvPath(folder).GetDirLastComponent()));
    folderRecord.SetStreamLength(record->GetStreamLength());
    folderRecord.SetOutMarker(record->GetStreamLength());
    auto* folderEntry = new CPlaylistEntry(static_cast<const CFileInfo*>(&folderRecord), target.m_nId);
    // This is the reference the target's vector holds, the one RemoveAllEntries gives back.
    folderEntry->AddRef();
    const int count = int(target.m_entries.size());
    int position = count == 0 ? 0 : target.FindInsertPositionByName(folderEntry->GetName(), 0, count);
    // A search result outside the list becomes an append: with three entries, -1 or 4 turns into
    // 3.
    if (position < 0 || position > count) position = count;
    target.m_entries.insert(target.m_entries.begin() + position, folderEntry);
    // The entry goes straight into the vector, so numbering and deck indexes are carried along
    // here. Inserting at 2 into five entries renumbers 2 to 5 and moves a deck from 2 to 3; a deck
    // at 1 stays, and so does -1, as position is not negative.
    target.RenumberEntries(position, int(target.m_entries.size()) - 1);
    for (int& d : target.m_nDeck)
      if (d >= position) ++d;
  }
  Hold targetHold(target.m_lock);
  // One reset after the loop tells the views of all folders together, instead of one message per
  // insertion.
  target.m_pViews->FirePlaylistReset(&target);
}

bool CSetupPlaylist::HasPath(const CFileInfo& record) {
  Hold hold(m_lock);
  const OvOSAL::OvPath& own = m_pOwnRecord->GetPath();
  // A list without a path matches nothing, not even a record whose path is empty too. Case is
  // ignored.
  return !own.IsEmpty() && own.ToString().CompareNoCase(static_cast<const wchar_t*>(record.GetPath())) == 0;
}
