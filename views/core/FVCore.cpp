/*
 * Sorts, counts and incrementally updates the media files of a filtered list. RequestUpdate
 * throttles and submits a CUpdateJob; its Run has CollectChanges fill a change map, where AddItem,
 * RemoveItem and UpdateItem adjust counts and filter values at once and FinishChanges sorts and
 * settles moved items. OnJobDone then hands the map to ApplyUpdate, which brings the view in line,
 * copies fresh values into the existing items and drops the references the map held. Sorting goes
 * through one comparison per column number, built on string ranks. Running totals change while a
 * job works; the shown totals are copied from them when a job completes.
 */
#include "views/core/FVCore.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/win32/Windows.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/FVFileItem.h"

namespace {

// Every file-view core of the process, for the throttle timer (GUI thread).
std::vector<CFVCore*>& Cores() {
  static std::vector<CFVCore*> cores;
  return cores;
}

// A thread timer carries no core pointer, so every core is offered the id and OnTimer picks out
// its own. The loop runs over a copy because a core created or destroyed meanwhile changes the
// registered vector.
void CALLBACK ThrottleTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  const std::vector<CFVCore*> cores = Cores();
  for (CFVCore* core : cores) core->OnTimer(id);
}

// Joins the two FILETIME halves into one comparable number. A time that cannot be converted gives
// 0 and so is never later than a valid one.
std::uint64_t ToNumber(const SYSTEMTIME& time) {
  FILETIME file{};
  if (!SystemTimeToFileTime(&time, &file)) return 0;
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// The static_cast here and in the comparisons relies on every item of a CFVCore being a
// CFVFileItem.
TFTFVString* GenreOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetGenre(); }
TFTFVString* ArtistOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetArtist(); }
TFTFVString* AlbumOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetAlbum(); }

// ---- comparisons: negative, zero or positive, ascending ----

int Cmp(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int CmpF(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
// Texts compare by their rank number, not by their characters. A null text or one with a negative
// rank gets the largest int, so it sorts behind ranked texts: rank 5 against null gives -1. Two
// such texts count as equal.
int Rank(const TFTFVString* text) { return text != nullptr && text->m_nRank >= 0 ? text->m_nRank : 0x7FFFFFFF; }
int CmpText(const TFTFVString* a, const TFTFVString* b) { return Cmp(Rank(a), Rank(b)); }
bool Empty(const TFTFVString* text) { return text == nullptr || text->IsEmpty(); }

// A value present on one side only: `missingFirst` puts the item without it first.
template <class T>
int CmpOptional(bool hasA, T a, bool hasB, T b, bool missingFirst) {
  // With missingFirst, a present and b missing gives 1 * 1 = 1, so a goes behind b; without it the
  // result is 1 * -1 = -1 and a goes first. This is the ascending order; a reversed sort moves the
  // missing values to the other end.
  if (hasA != hasB) return (hasA ? 1 : -1) * (missingFirst ? 1 : -1);
  if (!hasA) return 0;
  return a < b ? -1 : (a > b ? 1 : 0);
}

using Item = CFVFileItem;

// A file without a title takes its place among the titles by its file name.
int ByTitle(const Item& a, const Item& b) {
  const TFTFVString* ta = Empty(a.GetTitle()) ? a.GetFileNameText() : a.GetTitle();
  const TFTFVString* tb = Empty(b.GetTitle()) ? b.GetFileNameText() : b.GetTitle();
  return CmpText(ta, tb);
}

// Files without an album are grouped by their directory instead. Within a group numbered tracks
// come first, in number order, and the rest follow by file name. Two files with the same track
// number compare as equal; the file name is not consulted then.
int ByAlbum(const Item& a, const Item& b) {
  const TFTFVString* ka = Empty(a.GetAlbum()) ? a.GetDirectory() : a.GetAlbum();
  const TFTFVString* kb = Empty(b.GetAlbum()) ? b.GetDirectory() : b.GetAlbum();
  if (int c = CmpText(ka, kb)) return c;
  BYTE ta = 0;
  BYTE tb = 0;
  const bool hasA = a.GetTrackNumber(ta);
  const bool hasB = b.GetTrackNumber(tb);
  if (hasA != hasB) return hasA ? -1 : 1;
  if (hasA) return Cmp(ta, tb);
  return CmpText(a.GetFileNameText(), b.GetFileNameText());
}

// Artist, then album, then track: each comparison falls through to the next finer one only on a
// tie, and ByGenre puts the genre in front of this chain.
int ByArtist(const Item& a, const Item& b) {
  if (int c = CmpText(a.GetArtist(), b.GetArtist())) return c;
  return ByAlbum(a, b);
}

int ByGenre(const Item& a, const Item& b) {
  if (int c = CmpText(a.GetGenre(), b.GetGenre())) return c;
  return ByArtist(a, b);
}

int ByTrack(const Item& a, const Item& b) {
  BYTE ta = 0;
  BYTE tb = 0;
  const bool hasA = a.GetTrackNumber(ta);
  const bool hasB = b.GetTrackNumber(tb);
  if (hasA != hasB) return hasA ? -1 : 1;
  if (hasA) return Cmp(ta, tb);
  return CmpText(a.GetFileNameText(), b.GetFileNameText());
}

// Items without a volume come first. Volume roots are compared as text, ignoring case, while
// directories and file names use their ranks.
int ByPath(const Item& a, const Item& b) {
  const CFVolumeInfo* va = a.GetVolume();
  const CFVolumeInfo* vb = b.GetVolume();
  if ((va == nullptr) != (vb == nullptr)) return va == nullptr ? -1 : 1;
  if (va != nullptr) {
    if (int c = va->GetRootText().CompareNoCase(vb->GetRootText())) return c < 0 ? -1 : 1;
  }
  if (int c = CmpText(a.GetDirectory(), b.GetDirectory())) return c;
  return CmpText(a.GetFileNameText(), b.GetFileNameText());
}

int ByType(const Item& a, const Item& b) {
  const TFTFVString* na = a.GetFileNameText();
  const TFTFVString* nb = b.GetFileNameText();
  if (na == nullptr || nb == nullptr) {
    // Two different items without file names are ordered by address, so swapping the arguments
    // also swaps the sign and the sort keeps a consistent order.
    if (na == nullptr && nb == nullptr) return Cmp(reinterpret_cast<std::intptr_t>(&a), reinterpret_cast<std::intptr_t>(&b));
    return na == nullptr ? -1 : 1;
  }
  // The type is what follows the last dot of the lower-case name: "a.tar.gz" sorts under "gz". A
  // name without a dot has an empty type and sorts before all others.
  const wchar_t* da = std::wcsrchr(na->GetLowerText(), L'.');
  const wchar_t* db = std::wcsrchr(nb->GetLowerText(), L'.');
  const int c = std::wcscmp(da != nullptr ? da + 1 : L"", db != nullptr ? db + 1 : L"");
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The arguments of the first comparison are swapped to get descending similarity, which is why
// ReversesComparison leaves column 39 alone. On equal similarity, items with a title id go first,
// then those without the 0x04 flag, then the title decides.
int BySimilarity(const Item& a, const Item& b) {
  if (int c = CmpF(b.GetSimilarity(), a.GetSimilarity())) return c;  // higher first
  std::uint64_t ia = 0;
  std::uint64_t ib = 0;
  const bool hasA = a.GetTitleId(ia);
  const bool hasB = b.GetTitleId(ib);
  if (hasA != hasB) return hasA ? -1 : 1;
  const bool markA = (a.GetFlags1() & 0x04) != 0;
  const bool markB = (b.GetFlags1() & 0x04) != 0;
  if (markA != markB) return markA ? 1 : -1;
  return ByTitle(a, b);
}

int ByRating(const Item& a, const Item& b) {
  BYTE ra = 0;
  BYTE rb = 0;
  const bool hasA = a.GetRating(ra);
  const bool hasB = b.GetRating(rb);
  return CmpOptional(hasA, ra, hasB, rb, true);
}

// The columns handled here and in GetColumnComparator must stay the same set. A column known only
// there would treat all items as equal; one known only here would never be sorted by.
int Compare(int column, const Item& a, const Item& b) {
  switch (column) {
    case 0: return ByArtist(a, b);
    case 1: return ByTitle(a, b);
    case 2: {
      std::uint64_t la = 0, lb = 0;
      const bool ha = a.GetLength(la), hb = b.GetLength(lb);
      return CmpOptional(ha, la, hb, lb, false);
    }
    case 3: return ByAlbum(a, b);
    case 4: {
      short ya = 0, yb = 0;
      const bool ha = a.GetYear(ya), hb = b.GetYear(yb);
      return CmpOptional(ha, ya, hb, yb, true);
    }
    case 6: return ByGenre(a, b);
    case 8: return ByPath(a, b);
    case 9: return CmpText(a.GetCommentText(), b.GetCommentText());
    case 10: {
      std::uint64_t sa = 0, sb = 0;
      const bool ha = a.GetFileSize(sa), hb = b.GetFileSize(sb);
      return CmpOptional(ha, sa, hb, sb, false);
    }
    case 11: return a.GetModified() < b.GetModified() ? -1 : (a.GetModified() > b.GetModified() ? 1 : 0);
    case 12: return ByType(a, b);
    case 16: return CmpOptional(a.HasBitRate(), a.GetBitRate(), b.HasBitRate(), b.GetBitRate(), true);
    case 19: return CmpOptional(a.HasTempo(), a.GetTempo(), b.HasTempo(), b.GetTempo(), true);
    case 22: return Cmp(a.GetPlayCount(), b.GetPlayCount());
    case 23: return CmpOptional(a.HasLoudness(), a.GetLoudness(), b.HasLoudness(), b.GetLoudness(), false);
    case 28: return ByTrack(a, b);
    case 35: return ByRating(a, b);
    case 36:
      if (int c = CmpText(a.GetOwner(), b.GetOwner())) return c;
      return ByGenre(a, b);
    case 37: return a.GetAdded() < b.GetAdded() ? -1 : (a.GetAdded() > b.GetAdded() ? 1 : 0);
    case 38: {
      std::uint64_t pa = 0, pb = 0;
      const bool ha = a.GetLastPlayed(pa), hb = b.GetLastPlayed(pb);
      return CmpOptional(ha, pa, hb, pb, true);
    }
    case 39: return BySimilarity(a, b);
    case 47: {
      const bool fa = (a.GetFlags3() & CFVFileItem::eFavourite) != 0;
      const bool fb = (b.GetFlags3() & CFVFileItem::eFavourite) != 0;
      // Favourites come last in ascending order, so a reversed sort brings them to the top; the
      // rating orders each of the two groups.
      if (fa != fb) return fa ? 1 : -1;
      return ByRating(a, b);
    }
    default: return 0;
  }
}

// Turns a column number into a plain function with the Comparator signature, so the sort needs no
// extra argument for the column.
template <int Column>
bool Less(CFTFVItem* a, CFTFVItem* b) {
  return Compare(Column, *static_cast<Item*>(a), *static_cast<Item*>(b)) < 0;
}

}  // namespace

// ---- sort state ----

CFVSortingState::CFVSortingState(int column, bool reverse)
    : CFTFVSortingState(column, reverse), m_strReferenceDescription(L"Es wurde noch kein Titel ausgewählt.") {}

// A state of the base type counts as having reference 0, so it equals a CFVSortingState without a
// reference but differs from one that names a title.
bool CFVSortingState::IsEqual(const CFTFVSortingState* other) const {
  if (!CFTFVSortingState::IsEqual(other)) return false;
  auto* typed = dynamic_cast<const CFVSortingState*>(other);
  return (typed != nullptr ? typed->m_nReferenceTitleId : 0) == m_nReferenceTitleId;
}

// The reference must be copied along with column and direction; otherwise the clone would compare
// unequal to its source whenever a title is set.
CFTFVSortingState* CFVSortingState::Clone() const {
  auto* clone = new CFVSortingState(m_nColumn, m_bReverse);
  clone->m_nReferenceTitleId = m_nReferenceTitleId;
  clone->m_strReferenceDescription = m_strReferenceDescription;
  return clone;
}

void CFVSortingState::SetReference(CFVFileItem* item) {
  std::uint64_t id = 0;
  // A null item or one without a title id puts the state back to its initial values, id 0 and the
  // default description.
  if (item == nullptr || !item->GetTitleId(id)) {
    m_nReferenceTitleId = 0;
    m_strReferenceDescription = L"Es wurde noch kein Titel ausgewählt.";
    return;
  }
  m_nReferenceTitleId = id;
  const TFTFVString* artist = item->GetArtist();
  if (artist != nullptr && !artist->IsEmpty())
    m_strReferenceDescription.Format(L"%ls / %ls", item->GetName(), artist->GetText());
  else
    m_strReferenceDescription = item->GetName();
}

// ---- update job ----

CFVCore::CUpdateJob::CUpdateJob(CFVCore* core, const SYSTEMTIME& since)
    : CAsyncJob(core), m_since(since), m_newest(since) {}

// The map holds references as plain pointers, so what is left in it has to be released by hand.
// ApplyUpdate clears the map after taking care of these references, which leaves nothing to do
// here.
CFVCore::CUpdateJob::~CUpdateJob() {
  // A map that was never applied (its core went first) still owns the
  // new data of changed items and the removed items; added items belong
  // to the core's item vector.
  for (auto& entry : m_changes) {
    CFVItemChange& change = entry.second;
    // Skips added items and the second entry of a moved item, the one keyed by the fresh item. A
    // moved item stands in the map twice, and this way its fresh data is released once.
    if (entry.first != change.m_pExisting) continue;
    if (change.m_pNew != nullptr)
      change.m_pNew->Release();
    else
      change.m_pExisting->Release();
  }
}

// Runs on the worker. The result is non-zero when an item moved, and ApplyUpdate uses it to decide
// whether items must be inserted into the view.
void CFVCore::CUpdateJob::Run() {
  auto* core = static_cast<CFVCore*>(m_pCore);
  m_nResult = core->CollectChanges(m_changes, this);
}

// m_newest starts as the job's start time and only moves forward, so a run that finds no changes
// leaves the core's update time where it was.
void CFVCore::CUpdateJob::NoteChangeTime(const SYSTEMTIME& time) {
  if (ToNumber(time) > ToNumber(m_newest)) m_newest = time;
}

// ---- the core ----

CFVCore::CFVCore() {
  // Updates ask for changes since this time, so the first one covers what changed after the core
  // was created.
  GetLocalTime(&m_lastUpdateTime);
  Cores().push_back(this);
  // Resource ids with the texts they stand for.
  m_pGenreFilter = new CStringFilterDefinition(59490, 64733, &GenreOf, GetEmptyString(), L"Genre",
                                               L"-Genre nicht bekannt-", L"Alle (%u Genres)");
  m_pArtistFilter = new CStringFilterDefinition(33452, 64734, &ArtistOf, GetEmptyString(), L"Künstler",
                                                L"-Künstler nicht bekannt-", L"Alle (%u Künstler)");
  m_pAlbumFilter = new CStringFilterDefinition(59488, 64735, &AlbumOf, GetEmptyString(), L"Album",
                                               L"-Album nicht bekannt-", L"Alle (%u Alben)");
  AddFilterDefinition(m_pGenreFilter);
  AddFilterDefinition(m_pArtistFilter);
  AddFilterDefinition(m_pAlbumFilter);
  // Gives up the creating references. The three members are plain pointers from here on and rely
  // on the definitions staying registered with the core.
  m_pGenreFilter->Release();
  m_pArtistFilter->Release();
  m_pAlbumFilter->Release();
  wchar_t user[257] = {0};
  // The size is in characters and includes the terminator. If the call fails, the empty name is
  // interned.
  DWORD size = 257;
  if (!GetUserNameW(user, &size)) user[0] = 0;
  m_pCurrentUser = m_stringPool.Intern(user);
}

// The worker has to stop first, since a running job uses the volumes and the items. Leaving the
// list of cores keeps ThrottleTimerProc from calling a destroyed core.
CFVCore::~CFVCore() {
  // Runs read the volumes and the process list's timer state below.
  StopWorker();
  if (m_nTimerId != 0) KillTimer(nullptr, m_nTimerId);
  auto& cores = Cores();
  cores.erase(std::remove(cores.begin(), cores.end(), this), cores.end());
  if (m_pPendingUpdate != nullptr) m_pPendingUpdate->Release();
  for (auto& volume : m_volumes) volume.second->Release();
}

CFTFVCore::Comparator CFVCore::GetColumnComparator(int column) {
  switch (column) {
    case 0: return &Less<0>;
    case 1: return &Less<1>;
    case 2: return &Less<2>;
    case 3: return &Less<3>;
    case 4: return &Less<4>;
    case 6: return &Less<6>;
    case 8: return &Less<8>;
    case 9: return &Less<9>;
    case 10: return &Less<10>;
    case 11: return &Less<11>;
    case 12: return &Less<12>;
    case 16: return &Less<16>;
    case 19: return &Less<19>;
    case 22: return &Less<22>;
    case 23: return &Less<23>;
    case 28: return &Less<28>;
    case 35: return &Less<35>;
    case 36: return &Less<36>;
    case 37: return &Less<37>;
    case 38: return &Less<38>;
    case 39: return &Less<39>;
    case 47: return &Less<47>;
    default: return nullptr;
  }
}

CFTFVCore::Comparator CFVCore::GetComparator() {
  return m_pCurrentOrder != nullptr ? GetColumnComparator(m_pCurrentOrder->m_nColumn) : nullptr;
}

// Loudness and similarity ignore the direction flag; see ApplySortState.
bool CFVCore::ReversesComparison() const {
  if (m_pCurrentOrder == nullptr) return false;
  const int column = m_pCurrentOrder->m_nColumn;
  return column != 23 && column != 39 && m_pCurrentOrder->m_bReverse;
}

// Equal means that neither item sorts before the other. Without a comparator all positions count
// as the same, so UpdateItem never reports a move then.
bool CFVCore::SameSortPosition(CFTFVItem* a, CFTFVItem* b) {
  Comparator compare = GetComparator();
  return compare == nullptr || (!compare(a, b) && !compare(b, a));
}

void CFVCore::ApplySortState(CFTFVSortingState* state) {
  if (state == nullptr) return;
  // The similarity order is read afresh each time, and loudness has one
  // order for both directions: neither may be turned round by reversing.
  if (m_pCurrentOrder != nullptr && m_pCurrentOrder->m_nColumn == state->m_nColumn &&
      (state->m_nColumn == 39 || state->m_nColumn == 23)) {
    // AddRef comes before Release because the new state may be the very object that is already
    // current.
    state->AddRef();
    if (m_pCurrentOrder != nullptr) m_pCurrentOrder->Release();
    m_pCurrentOrder = state;
    // Marks all items as unsorted, so that SortItems orders the whole vector and not just items
    // appended since the last sort.
    m_nUnsortedCount = static_cast<int>(m_items.size());
    SortItems();
    return;
  }
  CFTFVCore::ApplySortState(state);
}

// Empties the list and leaves just the items with the reference title id in it. Nothing happens
// when extra is 0, the state has another type or there is no view.
void CFVCore::PrepareSort(CFTFVSortingState* state, int extra) {
  auto* typed = dynamic_cast<CFVSortingState*>(state);
  if (extra == 0 || typed == nullptr || m_pContentView == nullptr) return;
  m_pContentView->BeginUpdate(2, this);
  m_pContentView->RemoveAllItems(1);
  for (CFTFVItem* item : m_items) {
    std::uint64_t id = 0;
    // The id is compared only when the item has one, so an item without an id does not match a
    // state whose reference is still 0.
    if (static_cast<CFVFileItem*>(item)->GetTitleId(id) && id == typed->m_nReferenceTitleId)
      m_pContentView->InsertItem(item, nullptr, nullptr);
  }
  m_pContentView->EndUpdate(2, this);
}

void CFVCore::SortByColumn(int column) {
  CFTFVCore::SortByColumn(column);
  NotifyFilterStateChanged();
}

// Only visible files add to the totals, so the visibility must be settled before this call. An
// unknown size or length adds nothing.
void CFVCore::CountItem(CFTFVItem* item) {
  CFTFVCore::CountItem(item);
  if (!item->IsVisible()) return;
  auto* file = static_cast<CFVFileItem*>(item);
  std::uint64_t value = 0;
  if (file->GetFileSize(value)) m_nSizeTotal += value;
  if (file->GetLength(value)) m_nLengthTotal += value;
}

// Must see the same visibility, size and length that CountItem saw. The totals are unsigned, so
// subtracting more than was added would wrap to a huge number.
void CFVCore::UncountItem(CFTFVItem* item) {
  CFTFVCore::UncountItem(item);
  if (!item->IsVisible()) return;
  auto* file = static_cast<CFVFileItem*>(item);
  std::uint64_t value = 0;
  if (file->GetFileSize(value)) m_nSizeTotal -= value;
  if (file->GetLength(value)) m_nLengthTotal -= value;
}

void CFVCore::ResetCounts() {
  CFTFVCore::ResetCounts();
  m_nSizeTotal = 0;
  m_nLengthTotal = 0;
}

void CFVCore::CopyTotals() {
  m_nShownSizeTotal = m_nSizeTotal;
  m_nShownLengthTotal = m_nLengthTotal;
}

void CFVCore::OnFilterDone(CFilterChange* job) {
  // The shown totals are refreshed before the base class finishes the job, so whatever that sets
  // off already reads the new figures.
  CopyTotals();
  CFTFVCore::OnFilterDone(job);
}

int CFVCore::OnSortDone(bool ensureVisible, CAsyncJob* job) {
  CopyTotals();
  return CFTFVCore::OnSortDone(ensureVisible, job);
}

// ---- update cycle ----

void CFVCore::RequestUpdate() {
  const DWORD now = GetTickCount();
  // Subtracting as DWORD keeps the result right when the tick count wraps, after about 49.7 days.
  const std::int64_t elapsed = static_cast<std::int64_t>(static_cast<DWORD>(now - m_dwLastUpdateStart));
  // This is the time since the last update ended. Example: started at 1000, took 10 ms, now 1015
  // gives elapsed 15, since 5 and load 0.67. With a gap of 20 and a maximum load of 0.2 the
  // request is put off for 15 ms.
  const std::int64_t since = elapsed - static_cast<std::int64_t>(m_dwLastUpdateDuration);
  const double load = elapsed > 0 ? static_cast<double>(m_dwLastUpdateDuration) / static_cast<double>(elapsed) : 1e9;
  if (since < m_nMinimumGap && load > m_fMaximumLoad) {
    // A timer that is already set stands for all requests made while waiting, so a burst of them
    // leads to one update.
    if (m_nTimerId == 0) {
      const std::int64_t wait = std::max<std::int64_t>(1, m_nMinimumGap - since);
      m_nTimerId = SetTimer(nullptr, 0, static_cast<UINT>(wait), &ThrottleTimerProc);
    }
    return;
  }
  // SetTimer repeats until it is killed, so it is stopped here, whether the timer or a direct
  // request led to this point.
  if (m_nTimerId != 0) {
    KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
  }
  m_dwLastUpdateStart = now;
  auto* job = new CUpdateJob(this, m_lastUpdateTime);
  SubmitUpdateJob(job);
  job->Release();
  // The job has its own copy of the time, so this affects later requests only: they start from the
  // beginning of the second.
  m_lastUpdateTime.wMilliseconds = 0;
}

void CFVCore::OnTimer(UINT_PTR id) {
  // An idle core has timer id 0, hence the extra test for 0.
  if (id != 0 && id == m_nTimerId) RequestUpdate();
}

// There is one pending slot, and a newer update job replaces the one waiting there. The slot takes
// its own reference, so the caller still releases its own. Other kinds of job are not kept.
bool CFVCore::SubmitUpdateJob(CAsyncJob* job) {
  const bool started = SubmitJob(job);
  if (!started && job != nullptr && job->GetKind() == CAsyncJob::eUpdate) {
    job->AddRef();
    if (m_pPendingUpdate != nullptr) m_pPendingUpdate->Release();
    m_pPendingUpdate = job;
  }
  return started;
}

void CFVCore::OnJobDone(CAsyncJob* job) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  if (job == nullptr || job->m_bHandled) return;
  // A job that is no longer the running one is dropped, except for a sort whose order is still the
  // requested one: that is submitted again.
  if (job != m_pRunningJob) {
    if (job->GetKind() == CAsyncJob::eSort &&
        CFTFVSortingState::AreEqual(static_cast<CSortJob*>(job)->m_pSortState, m_pRequestedSort))
      SubmitUpdateJob(job);
    return;
  }
  if (job->GetKind() == CAsyncJob::eUpdate) ApplyUpdate(static_cast<CUpdateJob*>(job));
  CFTFVCore::OnJobDone(job);
  if (m_pRunningJob == nullptr && m_pPendingUpdate != nullptr) {
    CAsyncJob* next = m_pPendingUpdate;
    // The slot is emptied before submitting because SubmitUpdateJob may put the same job back,
    // with a reference of its own. The Release below then drops only the old slot's reference.
    m_pPendingUpdate = nullptr;
    SubmitUpdateJob(next);
    next->Release();
  }
}

int CFVCore::CollectChanges(CFVChangeMap&, CUpdateJob*) { return 0; }

void CFVCore::IndexItem(CFVFileItem* item) {
  m_items.push_back(item);
  // The item filter result is set here as well as in AddItem, so that IndexItem also works when
  // called on its own. It counts the item, so the visibility must be up to date.
  item->SetPassesItemFilter(MatchesItemFilter(item));
  ++m_nUnsortedCount;
  CountItem(item);
}

void CFVCore::UnindexItem(CFVFileItem* item) { UncountItem(item); }

int CFVCore::AddItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  map[item] = CFVItemChange{item, nullptr, false};
  for (CFTFVFilterDefinition* filter : m_activeFilters) filter->AddItemValue(item);
  item->SetPassesItemFilter(MatchesItemFilter(item));
  // Filter values and visibility come before IndexItem, which adds the item to the totals only if
  // it is visible.
  item->UpdateVisibility(mask);
  IndexItem(item);
  return 1;
}

int CFVCore::RemoveItem(CFVFileItem* item, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  // Uncounting comes first, while the item's visibility is still the one it was counted with. The
  // item stays in m_items until ResolveMovedItems and alive until ApplyUpdate, as the view may
  // still show it.
  UnindexItem(item);
  map[item] = CFVItemChange{nullptr, item, true};
  item->WithdrawCounts(mask);
  for (CFTFVFilterDefinition* filter : m_activeFilters) filter->RemoveItemValue(item);
  return 1;
}

// The existing object outlives the change: the view and the item vector keep it, and ApplyUpdate
// later copies the fresh values into it. Until then it holds its old values, which is why counts
// and filter values are exchanged here using both objects.
bool CFVCore::UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  const bool moved = !SameSortPosition(existing, fresh);
  if (moved) {
    m_items.push_back(fresh);
    ++m_nUnsortedCount;
    map[fresh] = CFVItemChange{fresh, existing, true};
  }
  map[existing] = CFVItemChange{fresh, existing, moved};
  UncountItem(existing);
  existing->WithdrawCounts(mask);
  for (CFTFVFilterDefinition* filter : m_activeFilters) filter->UpdateItemValue(existing, fresh);
  fresh->SetPassesItemFilter(MatchesItemFilter(fresh));
  fresh->UpdateVisibility(mask);
  CountItem(fresh);
  return moved;
}

// Needs the sorted vector. Example: B changes so that it belongs behind C; after sorting, the
// items are A, B, C, B' with B' the fresh one. The old B is dropped and B' is replaced by B, which
// leaves A, C, B. Removed items carry the moved flag too, so they drop out the same way.
void CFVCore::ResolveMovedItems(CFVChangeMap& map) {
  std::vector<CFTFVItem*> kept;
  kept.reserve(m_items.size());
  for (CFTFVItem* item : m_items) {
    auto found = map.find(item);
    if (found == map.end()) {
      kept.push_back(item);
      continue;
    }
    CFVItemChange& change = found->second;
    if (change.m_pExisting == item && change.m_bMoved) continue;  // its old place, or removed
    if (change.m_pNew == item && change.m_pExisting != nullptr) {
      kept.push_back(change.m_pExisting);  // the existing item at its new place
      map.erase(found);
      continue;
    }
    kept.push_back(item);
  }
  m_items.swap(kept);
}

void CFVCore::FinishChanges(CFVChangeMap& map, CUpdateJob* job, bool anyMoved, bool anyRemoved, int added) {
  SortItems();
  if (anyMoved || anyRemoved) ResolveMovedItems(map);
  job->m_nNewItems = added;
  for (CFTFVFilterDefinition* filter : m_activeFilters) filter->SortValues();
}

void CFVCore::InsertChangedItems(CFVChangeMap& map) {
  // From the last item to the first, so the item that follows is in the list.
  for (size_t n = m_items.size(); n-- > 0;) {
    CFTFVItem* item = m_items[n];
    auto found = map.find(item);
    if (found == map.end()) continue;
    const CFVItemChange& change = found->second;
    const bool added = change.m_pNew == item && change.m_pExisting == nullptr;
    const bool moved = change.m_bMoved && change.m_pExisting == item;
    if (!added && !moved) continue;
    CFTFVItem* following = n + 1 < m_items.size() ? m_items[n + 1] : nullptr;
    m_pContentView->InsertItem(item, nullptr, following);
    m_pContentView->ShowItem(item, item->IsVisible());
  }
}

// Runs under the lock that OnJobDone holds. Without a view the items are still updated and
// released; only the list calls are left out.
void CFVCore::ApplyUpdate(CUpdateJob* job) {
  IFTFVContentView* view = m_pContentView;
  if (view != nullptr) view->BeginUpdate(1, this);
  for (auto& entry : job->m_changes) {
    CFVItemChange& change = entry.second;
    if (change.m_pNew != nullptr && change.m_pExisting != nullptr) {
      if (entry.first != change.m_pExisting) continue;  // the second entry of a move
      if (view != nullptr) view->ReplaceItem(change.m_pExisting, change.m_pNew);
      change.m_pExisting->CopyValues(*change.m_pNew);
      if (view != nullptr) {
        // A moved item is taken out of the list here and put back at its new place by
        // InsertChangedItems.
        if (change.m_bMoved)
          view->RemoveItem(change.m_pExisting, true);
        else
          view->ShowItem(change.m_pExisting, change.m_pExisting->IsVisible());
      }
      change.m_pNew->Release();
      change.m_pNew = nullptr;
    } else if (change.m_pExisting != nullptr) {
      if (view != nullptr) view->RemoveItem(change.m_pExisting, false);
      change.m_pExisting->Release();
      // The cleared pointer also keeps InsertChangedItems from taking the removed entry for a
      // moved one.
      change.m_pExisting = nullptr;
    }
  }
  if (view != nullptr && (job->m_nNewItems > 0 || job->m_nResult != 0)) InsertChangedItems(job->m_changes);
  // Emptying the map tells the job's destructor that nothing is left to release.
  job->m_changes.clear();
  // A cancelled run may not have read everything, so the time stays and the next update covers the
  // same period again.
  if (!job->IsCancelled()) m_lastUpdateTime = job->m_newest;
  for (CFTFVFilterDefinition* filter : m_activeFilters) filter->Synchronize(this);
  if (view != nullptr) view->EndUpdate(1, this);
  // Measured from the request to the end of applying, so it includes any wait for the worker.
  // RequestUpdate bases its load figure on it.
  m_dwLastUpdateDuration = GetTickCount() - m_dwLastUpdateStart;
  m_nShownVisibleCount = m_nVisibleCount;
  CopyTotals();
  NotifyCoreEvent(1);
}
