/*
 * Keeps the regions of one recording as a linked list ordered by start sample, where each region
 * ends at the next one's start. The list listens to the regions linked into it: a change or
 * selection of a region arrives in the list, which updates its own state and passes the event on
 * to its listeners. Insertions go through Link and removals through RemoveAt, under a mutex one
 * thread may take repeatedly. Regions are read from and written to a trailer block of the
 * recording file. A worker thread, woken by events, reads the wave data of the detail range.
 */
#include "recording/RegionMetaInfoList.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/RegistrySettings.h"
#include "foundation/OVThread.h"
#include "media/FileInfo.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Sync.h"
#include "webradio/streams/WebRadioID3v2.h"

namespace {

constexpr const wchar_t* kSection = L"RegionEditor";
constexpr LONGLONG kDefaultSampleRange = 2460000;

// SetDetailRange stores its span under the same value, so the last zoom width is what SetFile
// starts with for the next file.
LONGLONG LoadDefaultSampleRange() {
  CRegInt64 range(kSection, L"DefaultSampleRange", kDefaultSampleRange, 0);
  range.Load();
  return LONGLONG(range);
}

bool LoadAutoStop() {
  CRegBOOL autoStop(kSection, L"AutoStop", 1, 0);
  autoStop.Load();
  return int(autoStop) != 0;
}

// Holds the list's mutex for a scope; `held` tells whether it was obtained.
class MutexHold {
 public:
  // A Win32 mutex counts nested waits of its owner, so methods holding it may call others that
  // take it again. Each successful wait needs its own release. A null handle or a timeout leaves
  // `held` false.
  MutexHold(HANDLE mutex, DWORD ms) : m_hMutex(mutex) {
    held = mutex != nullptr && WaitForSingleObject(mutex, ms) == WAIT_OBJECT_0;
  }
  ~MutexHold() {
    if (held) ReleaseMutex(m_hMutex);
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;
  bool held;

 private:
  HANDLE m_hMutex;
};

}  // namespace

// ---- one region ----

CRegionMetaInfo::CRegionMetaInfo(const CRegionMetaInfo& other)
    : CWebRadioMetaInfo(other), CListenerAccu<IRegionMetaInfo>() {}

// Takes over the stored record's fields and starts with no listeners; the list hears of the region
// only once Link has registered it.
CRegionMetaInfo::CRegionMetaInfo(const CWebRadioMetaInfo& stored)
    : CWebRadioMetaInfo(stored), CListenerAccu<IRegionMetaInfo>() {}

// An unchanged state sends nothing. The flag is set before the walk, so listeners already see the
// new state; for a linked region the list is one of them and updates its first selected region
// there.
void CRegionMetaInfo::SetSelected(bool selected) {
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  CGuardedWalk walk(*this);
  for (IRegionMetaInfo* listener : walk) listener->OnRegionSelected(this, selected);
}

// For callers that wrote to the fields directly, as SetRegionStart and MergeSelected do. The list
// then counts as modified and passes the event on.
void CRegionMetaInfo::NotifyChanged() {
  CGuardedWalk walk(*this);
  for (IRegionMetaInfo* listener : walk) listener->OnRegionChanged(this);
}

// Only the tags are taken over: start positions, the skip flag and the selection stay, and no
// listener is called.
void CRegionMetaInfo::CopyTagsFrom(const CRegionMetaInfo& other) {
  album = other.album;
  title = other.title;
  author = other.author;
  year = other.year;
  genre = other.genre;
}

// The year does not count: a region with nothing but a year is untagged, and MergeSelected may
// overwrite it.
bool CRegionMetaInfo::HasTags() const { return !album.empty() || !title.empty() || !author.empty() || !genre.empty(); }

// 0 is skipped, 1 normal, 2 selected, 3 skipped and selected. This order differs from
// GetColourIndex, where skipped and selected is 1, so the two numbers must not be exchanged.
int CRegionMetaInfo::GetWaveState() const {
  if (skipFile) return m_bSelected ? 3 : 0;
  return m_bSelected ? 2 : 1;
}

// Bit 1 stands for "not skipped", bit 0 for "selected": a normal selected region gives 2 * 1 + 1 =
// 3. The result indexes the arrays filled by ReadRegionFrameColours.
int CRegionMetaInfo::GetColourIndex() const { return 2 * (skipFile ? 0 : 1) + (m_bSelected ? 1 : 0); }

// ---- the list ----

CRegionMetaInfoList::CRegionMetaInfoList()
    : m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)),
      m_hEndEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hScanEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CRegionMetaInfoList::~CRegionMetaInfoList() {
  {
    // The inner block ends the hold before the mutex handle is closed below. The scan thread is
    // stopped in here too, since it uses the events and the reader.
    MutexHold hold(m_hMutex, INFINITE);
    RemoveAll();
    StopWaveScan();
  }
  if (m_hEndEvent != nullptr) CloseHandle(m_hEndEvent);
  if (m_hScanEvent != nullptr) CloseHandle(m_hScanEvent);
  // Gives back the reference SetFile took.
  if (m_pFile != nullptr) m_pFile->Release();
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

namespace {

// LineTo leaves out the end point, so callers pass an end one pixel further. The old pen goes back
// into the DC before `pen` is destroyed, because GDI does not delete a pen that is still selected.
void FrameLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

}  // namespace

// `colour` is written only on success, so a caller can preset a default. Values are clamped to
// 0..255 (300 becomes 255), and values after the third are ignored.
bool ReadTitelEditorColour(const wchar_t* key, COLORREF& colour) {
  std::vector<int> values;
  if (!ReadSkinIntValues(L"TitelEditor", key, values) || values.size() < 3) return false;
  const auto part = [](int v) { return BYTE(std::clamp(v, 0, 255)); };
  colour = RGB(part(values[0]), part(values[1]), part(values[2]));
  return true;
}

void ReadRegionFrameColours(COLORREF* up, COLORREF* down) {
  // By colour index: 0 skipped, 1 skipped and selected, 2 normal, 3 selected.
  static const wchar_t* const kNames[4] = {L"Disabled", L"SelectedDisabled", L"Normal", L"Selected"};
  for (int k = 0; k < 4; ++k) {
    // Builds keys such as "ObjectBorderSelectedDisabledUp". A key the skin lacks leaves the
    // caller's colour in place.
    const std::wstring name = std::wstring(L"ObjectBorder") + kNames[k];
    ReadTitelEditorColour((name + L"Up").c_str(), up[k]);
    ReadTitelEditorColour((name + L"Down").c_str(), down[k]);
  }
}

CRegionFrameHandles CRegionMetaInfo::DrawFrame(CDC* dc, const RECT& rect, int width, const CRegionFrameLook& look,
                                               IRegionFrameHandles* handles) const {
  CRegionFrameHandles placed;
  const int k = GetColourIndex();
  // The frame is cut to the visible width, while `rect` keeps the true edges; comparing the two
  // below tells whether the region's start or end is in sight.
  const int l = std::max<int>(rect.left, 0);
  const int r = std::min<int>(rect.right, width);
  FrameLine(dc, l + 1, rect.top, r + 1, rect.top, look.up[k]);
  FrameLine(dc, l + 1, rect.bottom - 1, r + 1, rect.bottom - 1, look.down[k]);
  // The side lines depend on the state: with a threshold of 2, skipped regions (indexes 0 and 1)
  // get none, normal and selected ones do.
  if (k >= look.leftThreshold) FrameLine(dc, l, rect.top, l, rect.bottom, look.up[k]);
  if (k >= look.rightThreshold) FrameLine(dc, r, rect.top, r, rect.bottom, look.down[k]);
  if (handles == nullptr || !handles->ShowsHandles(k)) return placed;
  const SIZE size = handles->GetHandleSize();
  const int w = size.cx;
  const int h = size.cy;
  // Measured on the uncut rectangle, so scrolling does not change the answer. Handles 10 pixels
  // wide need a region of at least 29 pixels, as 2 * 10 + 8 = 28 still returns here.
  if (2 * w + 8 >= rect.right - rect.left) return placed;
  // A handle only where the region's start or end is in sight.
  if (rect.left == l) {
    handles->DrawHandle(dc, l + 3, rect.bottom - h - 2, k);
    // The reported rectangle reaches down to the frame's bottom, so it also covers the 2 pixels
    // left below the handle.
    placed.start = RECT{l + 3, rect.bottom - h - 2, l + 3 + w, rect.bottom};
    placed.hasStart = true;
  }
  if (rect.right == r) {
    handles->DrawHandle(dc, r - w - 2, rect.bottom - h - 2, k);
    placed.end = RECT{r - w - 2, rect.bottom - h - 2, r - 2, rect.bottom};
    placed.hasEnd = true;
  }
  return placed;
}

CRegionFrameHandles CRegionMetaInfo::DrawDetailFrame(CDC* dc, const RECT& rect, int width,
                                                     const CRegionFrameLook& look, IRegionFrameHandles* handles) {
  // Remembers the uncut rectangle of the last drawing, which may reach beyond the visible width.
  detailRect = rect;
  return DrawFrame(dc, rect, width, look, handles);
}

void CRegionMetaInfo::DrawOverviewFrame(CDC* dc, const RECT& rect, int width, const CRegionFrameLook& look) {
  overviewRect = rect;
  // Without a handles object DrawFrame places none, so its result is of no interest here.
  DrawFrame(dc, rect, width, look, nullptr);
}

// Only a true result may be followed by Unlock, and on the same thread, since a Win32 mutex
// belongs to the thread that obtained it.
bool CRegionMetaInfoList::Lock(DWORD ms) { return m_hMutex != nullptr && WaitForSingleObject(m_hMutex, ms) == WAIT_OBJECT_0; }

void CRegionMetaInfoList::Unlock() { ReleaseMutex(m_hMutex); }

void CRegionMetaInfoList::ResetInsertMode() {
  if (m_nInsertMode == 0) return;
  const int old = m_nInsertMode;
  // Cleared before the listeners are told, so a listener that asks for the mode or changes the
  // list finds it already at 0.
  m_nInsertMode = 0;
  Notify([&](IRegionMetaInfoList* l) { l->OnInsertModeChanged(old, 0); });
}

// Compares with every region, in both directions. A distance of exactly kMinDistance is still
// refused, whereas RemoveCloseRegions lets it stand.
bool CRegionMetaInfoList::CanInsertAt(const CRegionMetaInfo* region) {
  MutexHold hold(m_hMutex, INFINITE);
  for (const CRegionMetaInfo* r : m_Regions) {
    if (std::llabs(r->sampleFilePos - region->sampleFilePos) <= kMinDistance) return false;
  }
  return true;
}

// On success the list owns the region and RemoveAll will delete it. A null result means the region
// was not linked and still belongs to the caller. `force` skips only the distance check; the order
// by start is up to the caller, as nothing is sorted here.
CRegionMetaInfo* CRegionMetaInfoList::Link(Node where, CRegionMetaInfo* region, bool force) {
  if (region == nullptr) return nullptr;
  MutexHold hold(m_hMutex, INFINITE);
  if (!force && !CanInsertAt(region)) return nullptr;
  ResetInsertMode();
  region->AddListener(this);
  m_Regions.insert(where, region);
  Notify([&](IRegionMetaInfoList* l) { l->OnRegionAdded(region); });
  m_bModified = true;
  return region;
}

CRegionMetaInfo* CRegionMetaInfoList::AddHead(CRegionMetaInfo* region) { return Link(m_Regions.begin(), region, false); }

CRegionMetaInfo* CRegionMetaInfoList::AddTail(CRegionMetaInfo* region) { return Link(m_Regions.end(), region, false); }

CRegionMetaInfo* CRegionMetaInfoList::InsertBefore(Node node, CRegionMetaInfo* region, bool force) {
  return Link(node, region, force);
}

// Forced, so the new region may stand closer than kMinDistance. False when `existing` is not in
// the list; the caller then keeps `region`.
bool CRegionMetaInfoList::InsertBeforeRegion(CRegionMetaInfo* existing, CRegionMetaInfo* region) {
  MutexHold hold(m_hMutex, INFINITE);
  const Node it = std::find(m_Regions.begin(), m_Regions.end(), existing);
  if (it == m_Regions.end()) return false;
  return InsertBefore(it, region, true) != nullptr;
}

// True only when the region was linked. False also covers the case where a marker at nearly the
// same place merely took over its tags; in both cases the caller still owns `region` and must
// delete it.
bool CRegionMetaInfoList::InsertSorted(CRegionMetaInfo* region, bool updateTags) {
  if (region == nullptr) return false;
  // A byte position of 0 counts as not set and is estimated in proportion to the samples: sample
  // 250000 of 1000000 in a file of 4000000 bytes gives byte 1000000. The length check avoids a
  // division by zero.
  if (region->filePos == 0 && m_pFile != nullptr) {
    const int64_t length = GetDuration();
    if (length > 0) {
      const double size = static_cast<double>(m_pFile->GetFileSize());
      region->filePos = static_cast<int64_t>(size * static_cast<double>(region->sampleFilePos) / length);
    }
  }
  MutexHold hold(m_hMutex, INFINITE);
  if (m_Regions.empty()) return AddTail(region) != nullptr;
  const int64_t p = region->sampleFilePos;
  CRegionMetaInfo* same = nullptr;
  for (Node it = m_Regions.begin(); it != m_Regions.end(); ++it) {
    CRegionMetaInfo* r = *it;
    const Node next = std::next(it);
    CRegionMetaInfo* s = next != m_Regions.end() ? *next : nullptr;
    if (p < r->sampleFilePos) {
      // In an ordered list this is reached only when p lies before the first region. The loop then
      // runs on to the last region, and from there the new one goes to the head.
      if (s != nullptr) continue;
      return AddHead(region) != nullptr;
    }
    // A start at most kSameDistance after r is taken as r's own marker; the test further down does
    // the same for a start just before s.
    if (p - r->sampleFilePos <= kSameDistance) {
      same = r;
      break;
    }
    if (s != nullptr && p > s->sampleFilePos) continue;
    if (s != nullptr && s->sampleFilePos - p <= kSameDistance) {
      same = s;
      break;
    }
    // p lies between r and s, but the distance check still applies: a start further away than
    // kSameDistance yet within kMinDistance is refused.
    if (s != nullptr) return InsertBefore(next, region, false) != nullptr;
    return AddTail(region) != nullptr;
  }
  if (same != nullptr && updateTags) same->CopyTagsFrom(*region);
  return false;
}

// Hands the region to the caller, who deletes or keeps it. `node` must point at a region and is
// invalid afterwards. Listeners get the region while it still exists, and m_pFirstSelected is
// cleared first so that it cannot point at a removed region.
CRegionMetaInfo* CRegionMetaInfoList::RemoveAt(Node node) {
  MutexHold hold(m_hMutex, INFINITE);
  CRegionMetaInfo* region = *node;
  ResetInsertMode();
  region->RemoveListener(this);
  if (m_pFirstSelected == region) m_pFirstSelected = nullptr;
  m_Regions.erase(node);
  Notify([&](IRegionMetaInfoList* l) { l->OnRegionRemoved(region); });
  m_bModified = true;
  return region;
}

CRegionMetaInfo* CRegionMetaInfoList::RemoveHead() {
  MutexHold hold(m_hMutex, INFINITE);
  if (m_Regions.empty()) return nullptr;
  return RemoveAt(m_Regions.begin());
}

void CRegionMetaInfoList::RemoveAll() {
  MutexHold hold(m_hMutex, INFINITE);
  while (!m_Regions.empty()) delete RemoveHead();
  m_pFirstSelected = nullptr;
  // After one notice per region, a notice with null tells that the list was emptied; it comes for
  // an already empty list too.
  Notify([](IRegionMetaInfoList* l) { l->OnRegionRemoved(nullptr); });
  m_bModified = true;
}

int64_t CRegionMetaInfoList::GetDuration() const { return m_pFile != nullptr ? m_pFile->GetStreamLengthSamples() : 0; }

// Regions store no end. The last one runs to the end of the file, which is 0 without a file. `it`
// must not be the end iterator.
int64_t CRegionMetaInfoList::EndOf(std::list<CRegionMetaInfo*>::const_iterator it) const {
  const auto next = std::next(it);
  return next != m_Regions.end() ? (*next)->sampleFilePos : GetDuration();
}

void CRegionMetaInfoList::SetFile(CFileInfo* file) {
  MutexHold hold(m_hMutex, INFINITE);
  // The new reference is taken before the old one is dropped, so setting the same file again
  // cannot destroy it in between.
  if (file != nullptr) file->AddRef();
  if (m_pFile != nullptr) m_pFile->Release();
  m_pFile = file;
  m_nOverviewStart = 0;
  m_nOverviewEnd = GetDuration();
  const LONGLONG range = LoadDefaultSampleRange();
  // The detail window is centred on sample 0: a range of 2460000 gives -1230000 to 1230000, so its
  // left half lies before the recording.
  m_nDetailStart = range / -2;
  m_nDetailEnd = range / 2;
  m_nDetailSpan = m_nDetailEnd - m_nDetailStart;
  // Regions already in the list are kept. An empty list gets a single region carrying the file's
  // own tags.
  if (file == nullptr || !m_Regions.empty()) return;
  auto* region = new CRegionMetaInfo();
  if (file->HasAlbum()) region->album = static_cast<const wchar_t*>(file->GetAlbum());
  if (file->HasArtist()) region->author = static_cast<const wchar_t*>(file->GetArtist());
  if (file->HasTitle()) region->title = static_cast<const wchar_t*>(file->GetTitle());
  if (file->HasGenre()) region->genre = static_cast<const wchar_t*>(file->GetGenre());
  if (file->HasCompleteDate()) region->year = file->GetYear();
  if (!InsertSorted(region, false)) delete region;
  // Linking set the flag, but this first region is no edit that needs saving.
  m_bModified = false;
}

// The range may reach beyond the recording at both ends, as it is not limited here. A start after
// the end is pulled down to the end, which gives an empty range.
void CRegionMetaInfoList::SetDetailRange(int64_t start, int64_t end) {
  MutexHold hold(m_hMutex, INFINITE);
  start = std::min(start, end);
  m_nDetailStart = start;
  m_nDetailEnd = end;
  m_nDetailSpan = end - start;
  CRegInt64 range(kSection, L"DefaultSampleRange", kDefaultSampleRange, 0);
  range = m_nDetailSpan;
  range.Store();
  Notify([&](IRegionMetaInfoList* l) { l->OnDetailRangeChanged(start, end); });
  // Wakes the scan thread only for data not read yet. The new bounds are already set at this
  // point, because the thread takes them from the members.
  if (!GetReader().IsRangeRead(start, end)) SetEvent(m_hScanEvent);
}

void CRegionMetaInfoList::SetOverviewRange(int64_t start, int64_t end) {
  MutexHold hold(m_hMutex, INFINITE);
  m_nOverviewStart = start;
  m_nOverviewEnd = end;
  Notify([&](IRegionMetaInfoList* l) { l->OnOverviewRangeChanged(start, end); });
}

void CRegionMetaInfoList::SetPlayPosition(int64_t position) {
  MutexHold hold(m_hMutex, INFINITE);
  if (position == m_nPlayPosition) return;
  m_nPlayPosition = position;
  Notify([&](IRegionMetaInfoList* l) { l->OnPlayPositionChanged(position); });
}

int CRegionMetaInfoList::GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) {
  return GetReader().GetPeaks(from, to, min, max);
}

// Moves the window without changing its width, unless the file is shorter. With a length of 1000
// and a window of 200, position 500 gives 400 to 600, and position 950 gives 800 to 1000 because
// 1050 would pass the end. A position outside the recording changes nothing.
void CRegionMetaInfoList::EnsureVisible(int64_t position) {
  const int64_t length = GetDuration();
  if ((m_nDetailStart < position && position < m_nDetailEnd) || position < 0 || position > length) return;
  const int64_t half = (m_nDetailEnd - m_nDetailStart) / 2;
  if (position + half <= length) {
    SetDetailRange(position - half, position + half);
  } else if (length - 2 * half >= 0) {
    SetDetailRange(length - 2 * half, length);
  } else {
    SetDetailRange(0, length);
  }
}

// False when a region starts outside the recording; nothing has been removed then. Of two regions
// closer than kMinDistance a skipped one goes, the earlier one first; if neither is skipped, both
// stay.
bool CRegionMetaInfoList::RemoveCloseRegions() {
  MutexHold hold(m_hMutex, INFINITE);
  const int64_t length = GetDuration();
  for (const CRegionMetaInfo* r : m_Regions) {
    if (r->sampleFilePos < 0 || r->sampleFilePos > length) return false;
  }
  if (m_Regions.empty()) return true;
  Node previous = m_Regions.begin();
  Node current = std::next(previous);
  while (current != m_Regions.end()) {
    // Taken beforehand, since `current` may be erased below. Erasing from a std::list leaves the
    // other iterators valid.
    const Node following = std::next(current);
    if ((*current)->sampleFilePos - (*previous)->sampleFilePos < kMinDistance) {
      if ((*previous)->skipFile) {
        // Removed regions move to m_Retired instead of being deleted, so pointers to them held
        // elsewhere stay valid.
        m_Retired.emplace_back(RemoveAt(previous));
        previous = current;
      } else if ((*current)->skipFile) {
        // `previous` stays, so the next region is measured against the one that was kept.
        m_Retired.emplace_back(RemoveAt(current));
      } else {
        previous = current;
      }
    } else {
      previous = current;
    }
    current = following;
  }
  return true;
}

std::unique_ptr<CWebRadioMetaInfoList> CRegionMetaInfoList::ToWebRadioMetaInfoList() {
  auto out = std::make_unique<CWebRadioMetaInfoList>();
  MutexHold hold(m_hMutex, INFINITE);
  // Copies just the stored part of each region; the result is independent of the list and belongs
  // to the caller.
  for (const CRegionMetaInfo* region : m_Regions) out->Add(static_cast<const CWebRadioMetaInfo&>(*region));
  return out;
}

void CRegionMetaInfoList::FromWebRadioMetaInfoList(const CWebRadioMetaInfoList& list) {
  std::vector<CWebRadioMetaInfo> entries;
  {
    // Copied under the other list's lock, so that sorting and linking run without holding it.
    std::lock_guard<std::recursive_mutex> lock(list.GetLock());
    entries = list.GetEntries();
  }
  // The records come from a file: kept in start order whatever order the
  // file gives them in.
  std::stable_sort(entries.begin(), entries.end(), [](const CWebRadioMetaInfo& a, const CWebRadioMetaInfo& b) {
    return a.sampleFilePos < b.sampleFilePos;
  });
  // Adds to what the list already holds. AddTail refuses an entry within kMinDistance of a region
  // already linked, so of entries too close together the first in start order survives; the
  // refused one is deleted here.
  for (const CWebRadioMetaInfo& entry : entries) {
    auto* region = new CRegionMetaInfo(entry);
    if (AddTail(region) == nullptr) delete region;
  }
}

// True means the file could be opened, even if it holds no regions. The sharing flags allow
// reading while another program still writes to the recording.
bool CRegionMetaInfoList::ReadStored(const wchar_t* path, CWebRadioMetaInfoList& list) {
  list.RemoveAll();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CMP3WebRadioID3v2 tags;
  // A recording without a trailer has no stored regions.
  if (!tags.ReadMetaFileBlock(file, list)) list.RemoveAll();
  CloseHandle(file);
  return true;
}

// Works on an existing file only and fails while another handle has it open for writing. `error`
// gets a Windows code only for eFileError; with eNotUpdated it stays 0.
CRegionMetaInfoList::EStoreResult CRegionMetaInfoList::Store(const wchar_t* path, const CWebRadioMetaInfoList& list,
                                                             DWORD* error) {
  if (error != nullptr) *error = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = GetLastError();
    return eFileError;
  }
  CMP3WebRadioID3v2 tags;
  // An existing block is replaced, so repeated saving does not pile up blocks at the end of the
  // file.
  const bool written = tags.HasMetaFileBlock(file) ? tags.UpdateMetaFileBlock(file, list) : tags.AppendMetaFileBlock(file, list);
  CloseHandle(file);
  return written ? eStored : eNotUpdated;
}

void CRegionMetaInfoList::GetRegionStates(int* states, int n) {
  if (n <= 0) return;
  // Waits for a limited time so that a caller is not held up by long work on the list; without the
  // mutex all columns show state 0.
  MutexHold hold(m_hMutex, 400);
  if (!hold.held) {
    std::fill(states, states + n, 0);
    return;
  }
  const int64_t start = m_nDetailStart;
  const int64_t end = m_nDetailEnd;
  auto next = m_Regions.begin();
  while (next != m_Regions.end() && (*next)->sampleFilePos < start) ++next;
  int state = 0;
  // The region that began before the window covers its left edge; with none there the state is 0,
  // as for a skipped region.
  if (next != m_Regions.begin()) state = (*std::prev(next))->GetWaveState();
  for (int i = 0; i < n; ++i) {
    // Column i stands for one sample of the window: 0 to 1000 in 4 columns gives 0, 250, 500 and
    // 750. With a normal region at 0 and a skipped one at 600 the states are 1, 1, 1, 0.
    const int64_t position = start + static_cast<int64_t>(i) * (end - start) / n;
    if (next != m_Regions.end() && position >= (*next)->sampleFilePos) {
      state = (*next)->GetWaveState();
      ++next;
    }
    states[i] = state;
  }
}

// Without AutoStop playback runs to the end of the file and the result is true. With it, playback
// ends where the next skipped stretch begins, and false means that no more than kMinPlayback
// samples remain.
bool CRegionMetaInfoList::GetPlaybackRange(int64_t& start, int64_t& end) {
  MutexHold hold(m_hMutex, INFINITE);
  start = m_nPlayPosition;
  end = GetDuration();
  if (!LoadAutoStop()) return true;
  CRegionMetaInfo* region = nullptr;
  Node node = m_Regions.end();
  // With regions at 0, 100 and 200, the last one skipped, a play position of 50 ends at 200.
  // Starting inside a skipped region, the first loop passes it, so the end is the next skipped
  // region after the kept ones.
  if (FindRegionAt(m_nPlayPosition, &region, &node)) {
    while (node != m_Regions.end() && (*node)->skipFile) ++node;
    while (node != m_Regions.end() && !(*node)->skipFile) ++node;
    if (node != m_Regions.end()) end = (*node)->sampleFilePos;
  }
  return end - start > kMinPlayback;
}

void CRegionMetaInfoList::JumpToMarker(bool next, bool keep) {
  // Asked before anything below stops or restarts playback.
  const bool playing = m_pDialog != nullptr && m_pDialog->IsPlaying();
  MutexHold hold(m_hMutex, 1000);
  if (!hold.held) return;
  const int64_t play = m_nPlayPosition;
  CRegionMetaInfo* r = nullptr;
  CRegionMetaInfo* p = nullptr;
  CRegionMetaInfo* examined = nullptr;
  Node rNode = m_Regions.end();
  // Finds r, the first candidate at or after the play position, and p, the candidate before it.
  // Skipped regions are no candidates, except the last one in the list.
  for (Node it = m_Regions.begin(); it != m_Regions.end(); ++it) {
    const bool last = std::next(it) == m_Regions.end();
    if ((*it)->skipFile && !last) continue;
    if ((*it)->sampleFilePos >= play) {
      r = *it;
      rNode = it;
      p = examined;
      break;
    }
    examined = *it;
  }
  CRegionMetaInfo* target = nullptr;
  if (r != nullptr) {
    // Between markers B and C, forward goes to C and back to B. When the play position already
    // stands on r, forward must look beyond it, or the jump would stay where it is.
    if (std::llabs(r->sampleFilePos - play) > kSameDistance) {
      target = next ? r : p;
    } else if (next) {
      for (Node it = std::next(rNode); it != m_Regions.end(); ++it) {
        if (!(*it)->skipFile) {
          target = *it;
          break;
        }
      }
    } else {
      target = p;
    }
  } else {
    // All candidates lie before the play position: both directions go to the last region. The
    // target is null only for an empty list.
    target = examined;
  }
  if (target != nullptr) {
    SelectOnly(target);
    if (!keep && m_pDialog != nullptr) m_pDialog->Play(false);
    if (playing && m_pDialog != nullptr) m_pDialog->Play(true);
    return;
  }
  if (m_pDialog != nullptr) m_pDialog->Play(false);
  // No marker in that direction: the jump goes to the end or the start of the recording.
  const int64_t position = next ? GetDuration() : 0;
  if (!keep) {
    SetPlayPosition(position);
    SetDetailRange(position - m_nDetailSpan / 2, position + m_nDetailSpan / 2);
  }
  if (!next && playing && m_pDialog != nullptr) m_pDialog->Play(true);
}

// Joins each selected region to the one before it by removing its start. Of A, B and C with B and
// C selected, only A remains and reaches to C's end.
void CRegionMetaInfoList::MergeSelected() {
  MutexHold hold(m_hMutex, INFINITE);
  CRegionMetaInfo* previous = nullptr;
  for (Node it = m_Regions.begin(); it != m_Regions.end();) {
    CRegionMetaInfo* region = *it;
    const Node following = std::next(it);
    if (!region->IsSelected()) {
      previous = region;
    } else if (previous != nullptr) {
      // The joined region is skipped only if both parts were; tags of the earlier part take
      // precedence.
      if (!region->skipFile) previous->skipFile = false;
      if (region->HasTags() && !previous->HasTags()) previous->CopyTagsFrom(*region);
      delete RemoveAt(it);
    } else {
      // The first region has no predecessor, so it is extended back to the start of the recording
      // instead.
      region->sampleFilePos = 0;
      region->filePos = 0;
      region->NotifyChanged();
      previous = region;
    }
    it = following;
  }
  m_pFirstSelected = nullptr;
}

void CRegionMetaInfoList::SetRegionStart(CRegionMetaInfo* region, int64_t position, bool exact) {
  MutexHold hold(m_hMutex, INFINITE);
  const Node it = std::find(m_Regions.begin(), m_Regions.end(), region);
  if (it == m_Regions.end()) return;
  int64_t p = std::clamp<int64_t>(position, 0, std::max<int64_t>(0, GetDuration()));
  // Keeps at least one sample to each neighbour, so the order by start holds. Between neighbours
  // at 100 and 200, a wish for 250 becomes 199; with `exact` the region stays where it was.
  if (it != m_Regions.begin()) p = std::max(p, (*std::prev(it))->sampleFilePos + 1);
  if (std::next(it) != m_Regions.end()) p = std::min(p, (*std::next(it))->sampleFilePos - 1);
  if (p == region->sampleFilePos || (exact && p != position)) return;
  region->sampleFilePos = p;
  region->NotifyChanged();
}

// Picks the last region starting at or before the position, relying on the order by start to stop
// early. Position 0 finds nothing. Both output pointers may be null and are left alone on failure.
bool CRegionMetaInfoList::FindRegionAt(int64_t position, CRegionMetaInfo** region, Node* node) {
  MutexHold hold(m_hMutex, INFINITE);
  if (m_Regions.empty() || position <= 0 || position > GetDuration()) return false;
  Node found = m_Regions.end();
  for (Node it = m_Regions.begin(); it != m_Regions.end() && (*it)->sampleFilePos <= position; ++it) found = it;
  if (found == m_Regions.end()) return false;
  if (region != nullptr) *region = *found;
  if (node != nullptr) *node = found;
  return true;
}

CRegionMetaInfo* CRegionMetaInfoList::GetFirstSelected() {
  MutexHold hold(m_hMutex, INFINITE);
  // The most recently selected region comes first; the search in list order serves when that one
  // was deselected or the pointer was reset.
  if (m_pFirstSelected != nullptr) return m_pFirstSelected;
  for (CRegionMetaInfo* r : m_Regions) {
    if (r->IsSelected()) return r;
  }
  return nullptr;
}

bool CRegionMetaInfoList::IsRegionVisible(const CRegionMetaInfo* region) {
  MutexHold hold(m_hMutex, INFINITE);
  const auto it = std::find(m_Regions.begin(), m_Regions.end(), region);
  // A region not in the list is treated as reaching to the end of the file.
  const int64_t end = it != m_Regions.end() ? EndOf(it) : GetDuration();
  if (end < m_nDetailStart) return false;
  return region->sampleFilePos <= m_nDetailEnd;
}

// An index outside the list, such as -1, deselects everything.
void CRegionMetaInfoList::SelectIndex(int index, bool selected) {
  MutexHold hold(m_hMutex, INFINITE);
  int i = 0;
  for (CRegionMetaInfo* r : m_Regions) r->SetSelected(i++ == index ? selected : false);
}

void CRegionMetaInfoList::SelectOnly(CRegionMetaInfo* region) {
  MutexHold hold(m_hMutex, INFINITE);
  // Deselecting comes first and includes `region` itself, so selecting it again always sends a
  // notice. If it is not in the list, only the deselection remains.
  for (CRegionMetaInfo* r : m_Regions) {
    if (r->IsSelected()) r->SetSelected(false);
  }
  if (std::find(m_Regions.begin(), m_Regions.end(), region) != m_Regions.end()) region->SetSelected(true);
}

void CRegionMetaInfoList::SelectAll(bool selected) {
  MutexHold hold(m_hMutex, INFINITE);
  for (CRegionMetaInfo* r : m_Regions) r->SetSelected(selected);
  // The loop left the last newly selected region here; after the reset GetFirstSelected returns
  // the first in list order.
  m_pFirstSelected = nullptr;
}

void CRegionMetaInfoList::OnRegionSelected(CRegionMetaInfo* region, bool selected) {
  {
    MutexHold hold(m_hMutex, INFINITE);
    if (selected) {
      m_pFirstSelected = region;
      // Selecting moves the play position and the window only while nothing plays, so running
      // playback is not disturbed.
      if (m_pDialog == nullptr || m_pDialog->IsNothingPlaying()) {
        m_nPlayPosition = region->sampleFilePos;
        if (!IsRegionVisible(region)) {
          SetDetailRange(region->sampleFilePos - m_nDetailSpan / 2, region->sampleFilePos + m_nDetailSpan / 2);
        }
      }
    } else if (m_pFirstSelected == region) {
      m_pFirstSelected = nullptr;
    }
    Notify([&](IRegionMetaInfoList* l) { l->OnRegionSelected(region, selected); });
  }
}

void CRegionMetaInfoList::OnRegionChanged(CRegionMetaInfo* region) {
  MutexHold hold(m_hMutex, INFINITE);
  m_bModified = true;
  Notify([&](IRegionMetaInfoList* l) { l->OnRegionChanged(region); });
}

// ---- the wave scan ----

bool CRegionMetaInfoList::ShouldAbort() {
  const HANDLE events[2] = {m_hEndEvent, m_hScanEvent};
  const DWORD result = WaitForMultipleObjects(2, events, FALSE, 0);
  if (result == WAIT_OBJECT_0 || result == WAIT_OBJECT_0 + 1) {
    // The events reset themselves when a wait succeeds. Setting the signal again lets
    // WaveScanThreadProc see it after the aborted read, and then end or scan the new range.
    SetEvent(events[result - WAIT_OBJECT_0]);
    return true;
  }
  return false;
}

void CRegionMetaInfoList::OnDataRead(int64_t from, int64_t to) {
  Notify([&](IRegionMetaInfoList* l) { l->OnWaveDataRead(from, to); });
}

unsigned CRegionMetaInfoList::WaveScanThreadProc(void* parameter) {
  auto* list = static_cast<CRegionMetaInfoList*>(parameter);
  // The end event stands first because a wait reports the lowest signalled index: with both set,
  // the thread ends instead of scanning again.
  const HANDLE events[2] = {list->m_hEndEvent, list->m_hScanEvent};
  for (;;) {
    const DWORD result = WaitForMultipleObjects(2, events, FALSE, 100);
    if (result == WAIT_OBJECT_0) return 0;
    if (result == WAIT_OBJECT_0 + 1) {
      list->GetReader().Read(list->m_nDetailStart, list->m_nDetailEnd, list);
    } else if (result == WAIT_TIMEOUT) {
      MutexHold hold(list->m_hMutex, 100);
    }
  }
}

bool CRegionMetaInfoList::StartWaveScan() {
  MutexHold hold(m_hMutex, INFINITE);
  // Ends an earlier thread first, so that at most one uses the reader.
  StopWaveScan();
  if (m_pFile == nullptr) return false;
  GetReader().Open(m_pFile);
  m_pThread = COVJorvoThread::Create(&CRegionMetaInfoList::WaveScanThreadProc, this, L"RegionMetaInfoList", -1);
  if (m_pThread == nullptr) return false;
  // Starts the first scan, over the current detail range; without it the thread would idle until
  // SetDetailRange asks for unread data.
  SetEvent(m_hScanEvent);
  return true;
}

void CRegionMetaInfoList::StopWaveScan() {
  MutexHold hold(m_hMutex, INFINITE);
  if (m_pThread != nullptr) {
    SetEvent(m_hEndEvent);
    // Waits while holding the mutex. The scan loop itself waits for that mutex at most 100 ms at a
    // time, so it still gets to the end event.
    WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
    m_pThread = nullptr;
  }
  // Closed only after the thread has ended, since that thread reads through it.
  GetReader().Close();
}
