// The attribute axes of the similarity technology and the visualisation
// cache of CKavrelPlextonImpl (its rows, their file beside the session).

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "platform/plexton/Plexton.h"
#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/detail/KavrelVisCache.h"

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvString;

namespace {

const wchar_t kCacheFileName[] = L"VisSavedCache.dat";
// One row on disk: 8 bytes of tuid and ten 4-byte floats, 8 + 10 * 4 = 48. A change of
// kKavrelAxisCount must change this number too, and files saved before no longer fit.
constexpr int kRowBytes = 48;

// One attribute axis with the string ids of its name and of its two ends. Its position in kAxes is
// also its column in CKavrelVisRow::values and in the cache file, so moving or inserting an entry
// changes the meaning of stored rows.
struct Axis {
  int id;
  UINT name;
  UINT low;
  UINT high;
  bool visual;
};
// Ascending by id.
const Axis kAxes[kKavrelAxisCount] = {
    {1010, 64655, 64839, 64839, false}, {1011, 64672, 64839, 64839, false}, {2090, 64817, 64828, 64829, true},
    {2270, 64842, 64843, 64844, true},  {2280, 64834, 64818, 64819, true},  {2700, 64849, 64830, 64831, true},
    {2730, 64852, 64820, 64821, true},  {2740, 64848, 64822, 64823, true},  {2750, 64854, 64826, 64827, true},
    {2760, 64853, 64832, 64833, true},
};

// Texts behind the string ids of kAxes; an axis added there needs its name and both end labels
// here.
const sonvera::win32::StringResource kStrings[] = {
    {64655, L"Genre/Style (1010) [v1]"},
    {64672, L"Genre/Style (1011) [v1]"},
    {64839, L"n/a"},
    {64817, L"Synthetisch-akustisch"},
    {64828, L"synthetisch"},
    {64829, L"akustisch"},
    {64842, L"Langsam-schnell"},
    {64843, L"langsam"},
    {64844, L"schnell"},
    {64834, L"Ruhig-aggressiv"},
    {64818, L"ruhig"},
    {64819, L"aggressiv"},
    {64849, L"Niedrige-hohe Klangdichte"},
    {64830, L"niedrig"},
    {64831, L"hoch"},
    {64852, L"Traurig-fr\u00f6hlich"},
    {64820, L"traurig"},
    {64821, L"fr\u00f6hlich"},
    {64848, L"Perkussivit\u00e4t"},
    {64822, L"wenig"},
    {64823, L"viel"},
    {64854, L"Dunkle-helle Klangfarbe"},
    {64826, L"dunkel"},
    {64827, L"hell"},
    {64853, L"M\u00e4nnlicher-weiblicher Gesang"},
    {64832, L"m\u00e4nnlich"},
    {64833, L"weiblich"},
};

// The strings are registered on the first call, before the first load, and call_once keeps threads
// that arrive together from doing it twice.
OvString LoadText(UINT id) {
  static std::once_flag once;
  std::call_once(once,
                 [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

OvString UnknownAxisText(int axisId) {
  OvString text;
  text.Format(L"AXIS %d - the name can't be found in the resource!", axisId);
  return text;
}

// "X:\..." or "\\server\...".
bool IsFullPath(const OvString& path) {
  // A bare "\\" is no full path, and "C:music" is refused because the backslash after the colon is
  // missing. BindVisCache relies on an accepted path holding at least one backslash.
  const wchar_t* p = path;
  if (p == nullptr) return false;
  if (p[0] == L'\\' && p[1] == L'\\') return p[2] != 0;
  return ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' && p[2] == L'\\';
}

bool LastWriteTime(const OvString& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(static_cast<const wchar_t*>(path), GetFileExInfoStandard, &data)) return false;
  time = data.ftLastWriteTime;
  return true;
}

bool FileExists(const OvString& path) {
  return ::GetFileAttributesW(static_cast<const wchar_t*>(path)) != INVALID_FILE_ATTRIBUTES;
}

// Writes the bytes lowest first, so the file does not depend on the machine's byte order: a tuid
// of 0x0102 starts with 02 01. Floats go out as their bit patterns, so GetRow brings back exactly
// the same values.
void PutRow(const CKavrelVisRow& row, unsigned char* out) {
  for (int b = 0; b < 8; ++b) out[b] = static_cast<unsigned char>(row.tuid >> (8 * b));
  for (int i = 0; i < kKavrelAxisCount; ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &row.values[i], 4);
    for (int b = 0; b < 4; ++b) out[8 + 4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
}

void GetRow(const unsigned char* in, CKavrelVisRow& row) {
  row.tuid = 0;
  for (int b = 0; b < 8; ++b) row.tuid |= static_cast<ULONGLONG>(in[b]) << (8 * b);
  for (int i = 0; i < kKavrelAxisCount; ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(in[8 + 4 * i + b]) << (8 * b);
    std::memcpy(&row.values[i], &bits, 4);
  }
}

template <class I>
void ReleaseAndClear(I*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

}  // namespace

// ---- the cache record ------------------------------------------------------------

int CKavrelVisCache::Find(ULONGLONG tuid) const {
  // Binary search over the first `count` rows, which must be in KavrelVisRowBefore order. Rows
  // past `count` are spare room and may hold old data.
  int low = 0, high = count - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const ULONGLONG at = rows[static_cast<size_t>(mid)].tuid;
    if (at == tuid) return mid;
    if (KavrelVisRowBefore(at, tuid))
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

// Makes room for `extra` more rows but leaves `count` alone. Small tables double (10 rows needed
// give 20), from 100000 on a fixed 100000 is added, and a table whose bytes would pass the 32-bit
// signed range is refused. On failure the rows and capacity stay as they were.
bool CKavrelVisCache::Grow(int extra) {
  const long long need = static_cast<long long>(count) + extra;
  if (need < capacity) return true;
  const long long wanted = need < 100000 ? 2 * need : need + 100000;
  if (wanted > 0x7FFFFFFF / kRowBytes) return false;
  try {
    // New rows are zero (value-initialised).
    rows.resize(static_cast<size_t>(wanted));
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity = static_cast<int>(wanted);
  return true;
}

// Sorts only the used rows; spare ones mixed in would push real rows past `count`. Row numbers
// kept from before are stale afterwards.
void CKavrelVisCache::Sort() {
  std::sort(rows.begin(), rows.begin() + count,
            [](const CKavrelVisRow& a, const CKavrelVisRow& b) { return KavrelVisRowBefore(a.tuid, b.tuid); });
}

// ---- the axis table --------------------------------------------------------------

int CKavrelPlextonImpl::GetAxisIndex(int axisId) {
  int low = 0, high = kKavrelAxisCount - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (kAxes[mid].id == axisId) return mid;
    if (kAxes[mid].id < axisId)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

// Walks the table: a negative id gives the first axis, a known id the one after it, and -1 ends
// the walk. The two axes that are not visual stand first, so a visual walk begun with a negative
// id starts at 2090 and runs to 2760 without a gap.
int CKavrelPlextonImpl::NextKavrelAxis(int axisId, bool visualOnly) {
  if (axisId < 0) {
    if (!visualOnly) return kAxes[0].id;
    for (const Axis& axis : kAxes)
      if (axis.visual) return axis.id;
    return -1;
  }
  const int index = GetAxisIndex(axisId);
  if (index < 0 || index + 1 >= kKavrelAxisCount) return -1;
  const Axis& next = kAxes[index + 1];
  if (visualOnly && !next.visual) return -1;
  return next.id;
}

// An unknown id still fills `name` with a text that can be shown; the return value tells the two
// cases apart.
bool CKavrelPlextonImpl::GetKavrelAxisName(int axisId, OvString& name) {
  const int index = GetAxisIndex(axisId);
  if (index < 0) {
    name = UnknownAxisText(axisId);
    return false;
  }
  name = LoadText(kAxes[index].name);
  return true;
}

bool CKavrelPlextonImpl::GetKavrelAxisLabels(int axisId, OvString& low, OvString& high) {
  const int index = GetAxisIndex(axisId);
  if (index < 0) {
    low = UnknownAxisText(axisId);
    high = low;
    return false;
  }
  low = LoadText(kAxes[index].low);
  high = LoadText(kAxes[index].high);
  return true;
}

// ---- values ----------------------------------------------------------------------

float CKavrelPlextonImpl::GetKavrelAxisValue(int axisId, ULONGLONG tuid) {
  // EnsureVisCache takes the same lock again below, which works because a critical section can be
  // entered again by the thread that owns it.
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady()) return -1.0f;
  // Waiting removals go first, so that a removed track is not answered from its old row.
  FlushPendingRemovals();
  if (!EnsureVisCache()) return -1.0f;
  CKavrelVisCache& cache = *m_pVisCache;
  // Asking for several axes of one track in a row searches for it once. A miss is not trusted the
  // next time, since the track may have been added meanwhile.
  if (tuid != cache.lastTuid || cache.lastRow < 0) {
    cache.lastTuid = tuid;
    cache.lastRow = cache.Find(tuid);
  }
  if (cache.lastRow < 0) return -1.0f;
  if (axisId != cache.lastAxisId) {
    cache.lastAxisId = axisId;
    cache.lastAxisIndex = GetAxisIndex(axisId);
  }
  if (cache.lastAxisIndex < 0) return -1.0f;
  return cache.rows[static_cast<size_t>(cache.lastRow)].values[cache.lastAxisIndex];
}

// Only queues the track; the next EnsureVisCache gives it a row and asks for its values. A track
// queued twice is kept once.
void CKavrelPlextonImpl::AddPendingAddition(ULONGLONG tuid) {
  if (std::find(m_pendingAdditions.begin(), m_pendingAdditions.end(), tuid) == m_pendingAdditions.end())
    m_pendingAdditions.push_back(tuid);
}

// Adds a row for each track of the list that has none yet, then sorts. An empty list counts as
// failure. When GetAt fails midway the rows added so far stay, but the result is false and the
// table is not marked as changed.
bool CKavrelPlextonImpl::AppendVisRows(IPlextonTrackList* list) {
  CKavrelVisCache& cache = *m_pVisCache;
  LONG listCount = 0;
  if (list->GetCount(&listCount) != S_OK || listCount <= 0) return false;
  // Room for the whole list is made up front, so no row moves in memory while the loop holds a
  // reference to one.
  if (!cache.Grow(static_cast<int>(listCount))) return false;
  const int kept = cache.count;
  int added = 0;
  bool complete = true;
  for (LONG i = 0; i < listCount; ++i) {
    ULONGLONG tuid = 0;
    if (list->GetAt(i, &tuid) != S_OK) {
      complete = false;
      break;
    }
    // A track analysed again keeps its one row (its values are asked
    // again below).
    cache.count = kept;
    // The new rows are not sorted yet, so `count` is set back and the search sees only the earlier
    // ones. With 3 kept rows and 2 added, Find runs over 3 and `count` then returns to 5.
    const bool known = cache.Find(tuid) >= 0;
    cache.count = kept + added;
    if (known) continue;
    CKavrelVisRow& row = cache.rows[static_cast<size_t>(kept + added)];
    // The slot may still hold a row that was removed or dropped earlier, so it is cleared before
    // use.
    row = CKavrelVisRow{};
    row.tuid = tuid;
    ++added;
  }
  cache.count = kept + added;
  cache.Sort();
  cache.ClearLookups();
  if (complete) cache.dirty = true;
  return complete;
}

// Writes one axis into its column. Tracks the list does not mention keep the value they had; a
// track without a row makes the whole fill fail.
bool CKavrelPlextonImpl::FillVisAxis(IPlextonAttributeValues* values, int index) {
  CKavrelVisCache& cache = *m_pVisCache;
  LONG count = 0;
  if (values->GetCount(&count) != S_OK) return false;
  for (LONG i = 0; i < count; ++i) {
    ULONGLONG tuid = 0;
    float value = 0;
    if (values->GetAt(i, &tuid, &value) != S_OK) return false;
    const int row = cache.Find(tuid);
    if (row < 0) return false;
    cache.rows[static_cast<size_t>(row)].values[index] = value;
  }
  return true;
}

// Brings the cache up to date: from the file when one is marked for loading, otherwise from all
// tracks of the session, and then with the queued additions. A valid cache with nothing queued
// returns at once. Without a session the state stays as it is.
bool CKavrelPlextonImpl::EnsureVisCache() {
  OvCriticalSectionLock hold(m_lock);
  if (m_pSession == nullptr) return m_bCacheValid;
  IPlextonTrackList* list = nullptr;
  bool full = false;
  if (!m_bCacheValid) {
    if (LoadVisCacheFile()) {
      m_bCacheValid = true;
    } else {
      if (m_pSession->GetTracks(&list) < 0 || list == nullptr) return false;
      full = true;
    }
  }
  if (!m_pendingAdditions.empty()) {
    if (list == nullptr && m_pRoot != nullptr && (m_pRoot->CreateTrackList(&list) < 0)) list = nullptr;
    if (list != nullptr) {
      for (ULONGLONG tuid : m_pendingAdditions) {
        BOOL found = FALSE;
        // The interface takes the tuid in two halves: 0x100000002 goes in as low 2 and high 1. The
        // Contains test keeps a track from entering the list twice, which AppendVisRows would not
        // notice because it compares only with earlier rows.
        if (list->Contains(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32), &found) == S_OK && !found) {
          list->Add(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32));
          // The list now holds more than the session gave, so the values must be asked for by this
          // list and not for all tracks at once.
          full = false;
        }
      }
    }
    m_pendingAdditions.clear();
  }
  if (list != nullptr) {
    if (AppendVisRows(list)) {
      m_bCacheValid = true;
      IPlextonAttributeProvider* provider = nullptr;
      if (m_pSession->GetAttributeProvider(&provider) >= 0 && provider != nullptr) {
        // Every track is asked for at once when the list was the session's.
        if (full) ReleaseAndClear(list);
        // An axis without an attribute or values is passed over and its column stays as it was;
        // only a failing FillVisAxis stops the loop.
        for (int index = 0; index < kKavrelAxisCount; ++index) {
          IPlextonAttribute* attribute = nullptr;
          IPlextonAttributeValues* values = nullptr;
          bool filled = true;
          if (provider->GetAttribute(kAxes[index].id, &attribute) >= 0 && attribute != nullptr &&
              attribute->GetValues(list, &values) >= 0 && values != nullptr)
            filled = FillVisAxis(values, index);
          ReleaseAndClear(values);
          ReleaseAndClear(attribute);
          if (!filled) {
            // A partly filled table would give wrong values, so it is emptied and the next call
            // starts again from the session's tracks.
            m_bCacheValid = false;
            m_pVisCache->count = 0;
            m_pVisCache->ClearLookups();
            break;
          }
        }
        provider->Release();
      }
    }
    ReleaseAndClear(list);
  }
  return m_bCacheValid;
}

// ---- removal, binding, the file --------------------------------------------------

void CKavrelPlextonImpl::RemoveVisCacheRow(ULONGLONG tuid) {
  OvCriticalSectionLock hold(m_lock);
  CKavrelVisCache& cache = *m_pVisCache;
  // Removing a row moves all later ones down by one. Of rows A, B, C, taking out B moves C from 2
  // to 1, while a remembered A stays right; so the lookup is dropped only when its track is the
  // removed one or comes after it.
  if (!KavrelVisRowBefore(cache.lastTuid, tuid)) {
    cache.lastRow = -1;
    cache.lastTuid = 0;
  }
  const int row = cache.Find(tuid);
  if (row < 0) return;
  std::copy(cache.rows.begin() + row + 1, cache.rows.begin() + cache.count, cache.rows.begin() + row);
  --cache.count;
  cache.dirty = true;
}

// Empties the cache and withdraws a waiting load. The path and session time stay bound and the
// rows keep their memory for the next fill.
void CKavrelPlextonImpl::ResetVisCache() {
  OvCriticalSectionLock hold(m_lock);
  CKavrelVisCache& cache = *m_pVisCache;
  cache.count = 0;
  cache.ClearLookups();
  cache.loadPending = false;
  cache.dirty = false;
  cache.expectedRows = 0;
  m_bCacheValid = false;
}

void CKavrelPlextonImpl::BindVisCache(const OvString& sessionPath) {
  OvCriticalSectionLock hold(m_lock);
  CKavrelVisCache& cache = *m_pVisCache;
  cache.path = sessionPath;
  FILETIME time{};
  // The cache file lies in the session's folder: "C:\Music\a.dat" gives
  // "C:\Music\VisSavedCache.dat". If a test fails the path is emptied, which turns off both
  // loading and saving.
  if (IsFullPath(sessionPath) && FileExists(sessionPath) && LastWriteTime(sessionPath, time)) {
    cache.sessionTime = time;
    const int slash = cache.path.ReverseFind(L'\\');
    cache.path = cache.path.Left(slash + 1) + kCacheFileName;
  } else {
    cache.path.Empty();
  }
}

// Reads nothing yet; the file is opened when EnsureVisCache first needs the rows. A mark already
// set keeps its expected row count, and `enable` false does not take it back.
void CKavrelPlextonImpl::MarkVisCacheForLoad(bool enable, int expectedRows) {
  OvCriticalSectionLock hold(m_lock);
  CKavrelVisCache& cache = *m_pVisCache;
  if (cache.path.IsEmpty() || cache.loadPending || !enable || !FileExists(cache.path)) return;
  cache.expectedRows = expectedRows;
  cache.loadPending = true;
}

bool CKavrelPlextonImpl::LoadVisCacheFile() {
  CKavrelVisCache& cache = *m_pVisCache;
  if (!cache.loadPending) return false;
  // The mark is used up before the file is opened, so a bad file is tried once and the session's
  // tracks are used from then on.
  cache.loadPending = false;
  cache.count = 0;
  cache.ClearLookups();
  HANDLE file = ::CreateFileW(static_cast<const wchar_t*>(cache.path), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  LARGE_INTEGER size{};
  // The file must be whole rows, one per expected track and a trailer: 3 tracks make 4 * 48 = 192
  // bytes. A file with only a trailer is refused.
  if (::GetFileSizeEx(file, &size) && size.QuadPart % kRowBytes == 0 && size.QuadPart / kRowBytes > 1 &&
      size.QuadPart / kRowBytes == static_cast<LONGLONG>(cache.expectedRows) + 1 &&
      size.QuadPart < 0x7FFFFFFF) {
    const int n = static_cast<int>(size.QuadPart / kRowBytes);
    std::vector<unsigned char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (cache.Grow(n) && ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
        read == bytes.size()) {
      // The trailer's tuid field holds the session file's last write time. Another time means the
      // session was written after this table, so its rows may not match.
      CKavrelVisRow trailer;
      GetRow(bytes.data() + static_cast<size_t>(n - 1) * kRowBytes, trailer);
      const ULONGLONG expected = (static_cast<ULONGLONG>(cache.sessionTime.dwHighDateTime) << 32) |
                                 cache.sessionTime.dwLowDateTime;
      ok = trailer.tuid == expected;
      // Rows out of order would break every lookup: such a file is
      // damaged and not used.
      for (int i = 0; ok && i < n - 1; ++i) {
        GetRow(bytes.data() + static_cast<size_t>(i) * kRowBytes, cache.rows[static_cast<size_t>(i)]);
        if (i > 0 && !KavrelVisRowBefore(cache.rows[static_cast<size_t>(i - 1)].tuid,
                                          cache.rows[static_cast<size_t>(i)].tuid))
          ok = false;
      }
      // Until here `count` is 0, so a file refused halfway leaves an empty cache, not a partial
      // one.
      if (ok) cache.count = n - 1;
    }
  }
  ::CloseHandle(file);
  // Marked as changed though the rows are as saved: when the session file is written again its
  // time changes, and SaveVisCache must store the table with the new time for it to load once
  // more.
  if (ok) cache.dirty = true;
  return ok;
}

// Call this after the session file has been written, since its write time goes into the trailer.
// The mark is cleared first, so a failed save is not tried again until the rows change.
void CKavrelPlextonImpl::SaveVisCache(const OvString& sessionPath) {
  OvCriticalSectionLock hold(m_lock);
  CKavrelVisCache& cache = *m_pVisCache;
  if (!cache.dirty) return;
  cache.dirty = false;
  if (cache.count == 0 || !IsFullPath(cache.path)) return;
  HANDLE file = ::CreateFileW(static_cast<const wchar_t*>(cache.path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::vector<unsigned char> bytes(static_cast<size_t>(cache.count) * kRowBytes);
  for (int i = 0; i < cache.count; ++i)
    PutRow(cache.rows[static_cast<size_t>(i)], bytes.data() + static_cast<size_t>(i) * kRowBytes);
  DWORD written = 0;
  bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  FILETIME time{};
  // Without the session's time there can be no trailer, and the file is deleted like one that was
  // cut short. The delete comes after CloseHandle because the handle shares no access.
  if (ok) ok = LastWriteTime(sessionPath, time);
  if (ok) {
    CKavrelVisRow trailer;
    trailer.tuid = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    unsigned char row[kRowBytes];
    PutRow(trailer, row);
    written = 0;
    ok = ::WriteFile(file, row, kRowBytes, &written, nullptr) && written == static_cast<DWORD>(kRowBytes);
  }
  ::CloseHandle(file);
  // A half-written table is never left to be loaded.
  if (!ok) ::DeleteFileW(static_cast<const wchar_t*>(cache.path));
}

const OvString& CKavrelPlextonImpl::GetVisCachePath() const { return m_pVisCache->path; }

// Counts the rows held now and does not fill the cache, so it can be 0 before the first value is
// asked for.
int CKavrelPlextonImpl::GetVisCacheRowCount() const { return m_pVisCache->count; }
