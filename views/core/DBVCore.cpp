#include "views/core/DBVCore.h"

#include <chrono>
#include <cmath>
#include <new>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/DeletedFiles.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Volume.h"
#include "foundation/ThreadPool.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVFilter.h"
#include "views/core/FTFVStringPool.h"

using namespace ovdba;

namespace {

constexpr DWORD kFileFlagsHidden = 0x01 | 0x02;  // files the views never show
constexpr HRESULT kVolumeNotMounted = static_cast<HRESULT>(0x80000014);

using Clock = std::chrono::steady_clock;
float Milliseconds(Clock::time_point since) {
  return std::chrono::duration<float, std::milli>(Clock::now() - since).count();
}

// The smallest prime not below `n` (the string pool's search: no divisor
// from 2 up to the integer part of the square root, plus one).
size_t PrimeNotBelow(size_t n) {
  for (size_t candidate = n < 2 ? 2 : n;; ++candidate) {
    bool prime = true;
    const size_t limit = static_cast<size_t>(std::sqrt(static_cast<double>(candidate))) + 1;
    for (size_t d = 2; d <= limit && d < candidate; ++d)
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    if (prime) return candidate;
  }
}

void ColumnsOfTheItems(TOVDBColumnsOfInterest& columns) {
  std::bitset<83> fields;
  CFVCore::GetQueryFields(fields);
  for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
    if (fields.test(i)) columns.set(i);
  for (int column : {ovdbciFileID, ovdbciRefVolumeID, ovdbciFileFlags, ovdbciLastDBWriteTime})
    columns.set(static_cast<size_t>(column));
}

// A read of the condition with the items' columns, executed; null when a
// step fails. The rows are counted before the columns are chosen: the count
// then joins only the tables the condition needs, not every table a column
// of the items comes from.
TOVDBPtr<CRead> ExecuteRead(CDBAccess* access, IOVDBCondition* condition, DWORD* count) {
  TOVDBPtr<CRead> read(new (std::nothrow) CRead(access, condition));
  if (!read) return {};
  if (count != nullptr && read->Count(*count) < 0) return {};
  TOVDBColumnsOfInterest columns;
  ColumnsOfTheItems(columns);
  if (read->AddColumnOfInterest(columns, FALSE) < 0) return {};
  if (read->Execute(0) < 0) return {};
  return read;
}

}  // namespace

// ---- volume information ----

CDBVVolumeInfo::CDBVVolumeInfo(LONG volumeId, DWORD location, int driveType)
    : m_nVolumeId(volumeId), m_dwLocation(location), m_nDriveType(driveType) {}

CDBVVolumeInfo::~CDBVVolumeInfo() {
  if (m_pFileViewVolume != nullptr) m_pFileViewVolume->Release();
}

LONG CDBVVolumeInfo::AddRef() { return InterlockedIncrement(&m_nRefCount); }

LONG CDBVVolumeInfo::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return count;
}

CFVolumeInfo* CDBVVolumeInfo::GetFileViewVolume() {
  if (m_pFileViewVolume == nullptr) {
    m_pFileViewVolume = new CFVolumeInfo(m_nVolumeId, static_cast<int>(m_dwLocation), m_strRoot);
    m_pFileViewVolume->SetLocked(m_bOffline);
  }
  return m_pFileViewVolume;
}

CDBVFileItem::CDBVFileItem(int fileId, CDBVVolumeInfo* volume)
    : CFVFileItem(volume != nullptr ? volume->GetFileViewVolume() : nullptr) {
  SetFileId(fileId);
}

// ---- the core ----

// Brings a change notice of the engine's thread to the GUI thread.
class CDBVCore::CChangeCall : public COvAPCInvokationOpt<COvAPCInvokation::EInvokationFlagsX> {
 public:
  CChangeCall(COvAPCManagerBase* manager, CDBVCore* core)
      : COvAPCInvokationOpt(manager, static_cast<CFTFVCore*>(core), COvAPCInvokation::AllowNested), m_pCore(core) {}
  void Execute() override {
    m_pCore->RequestUpdate();
    Finish();
  }

 private:
  CDBVCore* m_pCore;
};

CDBVCore::CDBVCore(CDBAccess* connection, COVDBChangeListenerAccu* relay) : m_pConnection(connection) {
  if (m_pConnection != nullptr) m_pConnection->AddRef();
  if (relay != nullptr) {
    m_pRelay = relay;
    m_pRelay->AddRef();
    m_pRelay->AddListener(this);
  } else {
    // The process-wide relay watches the library on the connection of the
    // thread that makes it: the worker makes it with the first fill.
    m_bJoinRelay = true;
  }
}

CDBVCore::~CDBVCore() {
  // No change notice may reach the core from here on; a worker still on
  // its way to the relay finds the core closed.
  COVDBChangeListenerAccu* relay = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_relayLock);
    m_bRelayClosed = true;
    relay = m_pRelay;
    m_pRelay = nullptr;
  }
  if (relay != nullptr) {
    relay->RemoveListener(this);
    relay->Release();
  }
  StopWorker();
  COvAPCManagerGUIThread::Instance()->RemoveInvokations(static_cast<CFTFVCore*>(this));
  if (m_pProgress != nullptr) {
    if (m_pProgressManager != nullptr) m_pProgressManager->RemoveElement(m_pProgress);
    m_pProgress->Release();
  }
  for (auto& entry : m_volumeCache) entry.second->Release();
  m_volumeCache.clear();
  m_itemMap.clear();
  if (m_pConnection != nullptr) m_pConnection->Release();
}

void CDBVCore::OnDatabaseChanged() {
  COvAPCManagerGUIThread* manager = COvAPCManagerGUIThread::Instance();
  if (manager->GetThreadId() == GetCurrentThreadId()) {
    RequestUpdate();
    return;
  }
  // The throttle's timer and the job slots belong to the GUI thread.
  auto* call = new CChangeCall(manager, this);
  manager->PostInvokation(call);
}

CDBAccess* CDBVCore::GetConnection() {
  if (m_pConnection != nullptr) return m_pConnection;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return nullptr;
  CErrorStatus status;
  return map->GetDBAccessPtr(status);
}

bool CDBVCore::BuildCondition(IOVDBCondition** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  // Files in folders of type 0 on fixed, removable, CD and network volumes
  // (location kind 3), of the audio media type.
  TOVDBPtr<IOVDBCondition> location(new (std::nothrow) CLocationCnd(0, 3));
  TOVDBPtr<IOVDBCondition> mediatype(new (std::nothrow) CMediatypeCondition(1));
  if (!location || !mediatype) return false;
  TOVDBPtr<IOVDBCondition> both(new (std::nothrow) CCombinedCondition(location, mediatype, ovdbopAnd));
  if (!both) return false;
  *out = both.Detach();
  return true;
}

COVDBChangeListenerAccu* CDBVCore::GetRelay() {
  std::lock_guard<std::mutex> hold(m_relayLock);
  return m_pRelay;
}

void CDBVCore::JoinProcessRelay() {
  {
    std::lock_guard<std::mutex> hold(m_relayLock);
    if (!m_bJoinRelay || m_bRelayClosed) return;
    m_bJoinRelay = false;
  }
  // Made outside the lock: the relay's watch talks to the server. Its
  // watch is on this thread's connection, so this thread dispatches it.
  COVDBChangeListenerAccu* relay = COVDBChangeListenerAccu::GetInstance();
  if (relay == nullptr) return;
  relay->StartDispatching(GetWorkerThread());
  std::lock_guard<std::mutex> hold(m_relayLock);
  if (m_bRelayClosed) return;
  relay->AddRef();
  relay->AddListener(this);
  m_pRelay = relay;
}

void CDBVCore::SetProgress(float percent) {
  if (m_pProgress != nullptr) m_pProgress->SetPercentage(percent);
}

void CDBVCore::LoadItems(CFTFVSortingState*) { FillFromDatabase(nullptr); }

int CDBVCore::FillFromDatabase(CFVChangeMap* map) {
  if (m_bFilled) return 0;
  if (m_pProgressManager != nullptr && m_pProgress == nullptr) m_pProgressManager->AddElement(m_pProgress, nullptr);
  struct EndProgress {
    CDBVCore* core;
    ~EndProgress() {
      if (core->m_pProgress == nullptr) return;
      if (core->m_pProgressManager != nullptr) core->m_pProgressManager->RemoveElement(core->m_pProgress);
      core->m_pProgress->Release();
      core->m_pProgress = nullptr;
    }
  } end{this};

  // A fill that cannot read leaves the core unfilled: the next update
  // tries again, instead of following the changes of a view that never
  // got the files from before them.
  CDBAccess* access = GetConnection();
  if (access != nullptr) JoinProcessRelay();
  TOVDBPtr<IOVDBCondition> condition;
  if (access == nullptr || !BuildViewCondition(&condition)) {
    CLogEntry(2) << L"CDBVCore: the library's files cannot be read (no connection or no condition)";
    return 0;
  }
  DWORD count = 0;
  TOVDBPtr<CRead> read;
  try {
    read = ExecuteRead(access, condition, &count);
  } catch (const IBPP::Exception& e) {
    CLogEntry(2) << L"CDBVCore: reading the library's files failed\n" << e;
    return 0;
  } catch (...) {
    CLogEntry(2) << L"CDBVCore: reading the library's files failed";
    return 0;
  }
  if (!read) {
    CLogEntry(2) << L"CDBVCore: reading the library's files failed ("
                 << static_cast<const wchar_t*>(access->GetLastErrorText()) << L")";
    return 0;
  }
  m_bFilled = true;
  m_items.reserve(m_items.size() + count + 20);
  m_itemMap.reserve(PrimeNotBelow(static_cast<size_t>(static_cast<double>(count) * 1.2)));
  SetProgress(5);

  std::uint32_t added = 0;
  const CFTFVFilterMask mask = BuildFilterMask(-1);
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0) break;
    if (CDBVFileItem* item = CreateItem(row)) {
      if (map != nullptr) {
        AddItem(item, mask, *map);
      } else {
        item->SetPassesItemFilter(MatchesItemFilter(item));
        item->UpdateVisibility(mask);
        IndexItem(item);
      }
      ++added;
      if (added % 200 == 0 && count > 0) SetProgress(5.0f + 90.0f * static_cast<float>(added) / count);
    }
  }
  // The standard columns take their values at the next filter attach.
  SetProgress(92);
  const auto start = Clock::now();
  SortItems();
  m_fSortMilliseconds = Milliseconds(start);
  return static_cast<int>(added);
}

CDBVVolumeInfo* CDBVCore::GetVolumeInfo(LONG volumeId) {
  auto found = m_volumeCache.find(volumeId);
  if (found != m_volumeCache.end()) return found->second;
  CDBAccess* access = GetConnection();
  if (access == nullptr) return nullptr;
  TOVDBPtr<IOVDBVolume> row;
  if (CDBVolume::Construct(*access, &row, volumeId) < 0 || !row) return nullptr;
  DWORD location = 0;
  if (row->GetLocation(location) < 0) return nullptr;
  int driveType = 0;
  switch (location) {
    case 1: driveType = CDBVVolumeInfo::eFixed; break;
    case 2: driveType = CDBVVolumeInfo::eRemovable; break;
    case 3: driveType = CDBVVolumeInfo::eCdRom; break;
    case 4: driveType = CDBVVolumeInfo::eNetwork; break;
    default: return nullptr;
  }
  auto* info = new CDBVVolumeInfo(volumeId, location, driveType);
  auto fail = [info]() -> CDBVVolumeInfo* {
    info->Release();
    return nullptr;
  };
  CString text;
  if (row->GetVolumeName(text) >= 0) info->m_strVolumeName = text;
  if (row->GetFileSystemName(text) >= 0) info->m_strFileSystem = text;
  if (location == 4) {
    if (row->GetUNCPath(text) < 0) return fail();
    info->m_strRoot = text;
  } else {
    if (row->GetVolumeSerial(info->m_dwSerial) < 0) return fail();
    const HRESULT drive = row->GetDrive(text);
    if (drive == kVolumeNotMounted) {
      info->m_bOffline = true;
    } else if (drive < 0) {
      return fail();
    } else {
      info->m_strRoot = text;
    }
  }
  m_volumeCache.emplace(volumeId, info);
  // The base's reading finds the volume of a row here.
  CFVolumeInfo* shown = info->GetFileViewVolume();
  auto previous = m_volumes.find(static_cast<int>(volumeId));
  if (previous != m_volumes.end()) previous->second->Release();
  shown->AddRef();
  m_volumes[static_cast<int>(volumeId)] = shown;
  return info;
}

CDBVFileItem* CDBVCore::CreateItem(IOVDBDataSet* row) {
  int fileId = 0;
  int volumeId = 0;
  if (row == nullptr || row->GetFileID(fileId) < 0 || row->GetVolumeID(volumeId) < 0) return nullptr;
  CDBVVolumeInfo* volume = GetVolumeInfo(volumeId);
  if (volume == nullptr) return nullptr;
  auto* item = new CDBVFileItem(fileId, volume);
  if (!FillItem(item, row)) {
    item->Release();
    return nullptr;
  }
  int source = 0;
  if (row->GetSource(source, nullptr) >= 0) item->SetSourceCode(source);
  return item;
}

bool CDBVCore::FillItem(CFVFileItem* item, IOVDBDataSet* row) {
  DWORD flags = 0;
  if (row == nullptr || row->GetFileFlags(flags) < 0 || (flags & kFileFlagsHidden) != 0) return false;
  return CFVCore::FillItem(item, row);
}

bool CDBVCore::MatchesItemFilter(CFTFVItem* item) {
  if (m_bOwnFilesOnly.load() && (static_cast<CFVFileItem*>(item)->GetFlags3() & CFVFileItem::eOtherUser) != 0) return false;
  return CFVCore::MatchesItemFilter(item);
}

int CDBVCore::Refilter(int firstChanged, CFTFVCoreFilter* filter) {
  // The base keeps the items' own test when the core filter is the same.
  if (m_bRecheckOwners.exchange(false))
    for (CFTFVItem* item : m_items) item->SetPassesItemFilter(MatchesItemFilter(item));
  return CFVCore::Refilter(firstChanged, filter);
}

void CDBVCore::IndexItem(CFVFileItem* item) {
  CFVCore::IndexItem(item);
  int id = 0;
  if (item->GetId(id)) m_itemMap[id] = static_cast<CDBVFileItem*>(item);
}

void CDBVCore::UnindexItem(CFVFileItem* item) {
  CFVCore::UnindexItem(item);
  int id = 0;
  if (!item->GetId(id)) return;
  auto found = m_itemMap.find(id);
  if (found != m_itemMap.end() && found->second == item) m_itemMap.erase(found);
}

bool CDBVCore::UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask, CFVChangeMap& map) {
  const bool moved = CFVCore::UpdateItem(fresh, existing, mask, map);
  // The existing item stays the one the list holds (it takes over the new
  // values when the update is applied), wherever it moves to: the map keeps
  // naming it, never the new data, which is released then.
  int id = 0;
  if (existing->GetId(id)) m_itemMap[id] = static_cast<CDBVFileItem*>(existing);
  return moved;
}

void CDBVCore::RehashIfNeeded() {
  if (m_itemMap.bucket_count() >= m_itemMap.size()) return;
  m_itemMap.rehash(PrimeNotBelow(static_cast<size_t>(static_cast<double>(m_itemMap.size()) * 1.5)));
}

int CDBVCore::CollectChanges(CFVChangeMap& map, CUpdateJob* job) {
  const auto start = Clock::now();
  const CFTFVFilterMask mask = BuildFilterMask(-1);
  if (!m_bFilled && m_nLoadState != 0) {
    // The fill failed when the list was attached: it is made now, and its
    // items reach the list as this update's new ones. The read took the
    // library as it is now, so no changes are read after it.
    const int filled = FillFromDatabase(&map);
    if (m_bFilled) FinishChanges(map, job, false, false, filled);
    m_fUpdateMilliseconds = Milliseconds(start);
    return 0;
  }
  FillFromDatabase(nullptr);
  CDBAccess* access = GetConnection();
  if (access == nullptr) return 0;
  // Row stamps arrive in whole seconds: the second of the last update is
  // read again (its rows come back as unchanged updates).
  SYSTEMTIME since = job->m_since;
  since.wMilliseconds = 0;

  // Everything of the database comes first, so that a failure leaves the
  // view as it is.
  std::vector<int> deletedIds;
  TOVDBPtr<CRead> read;
  try {
    TOVDBPtr<IOVDBDeletedFiles> deleted;
    if (CDeletedFiles::Construct(*access, &deleted) < 0 || !deleted) return 0;
    if (deleted->Execute(&since) < 0) return 0;
    int id = 0;
    while (deleted->Fetch(id, nullptr, nullptr) == 0) deletedIds.push_back(id);

    TOVDBPtr<IOVDBCondition> base;
    if (!BuildViewCondition(&base)) return 0;
    auto* written = new (std::nothrow) CColumnCnd();
    if (written == nullptr) return 0;
    TOVDBPtr<IOVDBCondition> writtenCondition(written);
    written->Set(ovdbciLastDBWriteTime, &since, ovdbcmpGreaterEqual, ovdbtresExact);
    TOVDBPtr<IOVDBCondition> condition(new (std::nothrow) CCombinedCondition(base, writtenCondition, ovdbopAnd));
    if (!condition) return 0;
    read = ExecuteRead(access, condition, nullptr);
  } catch (...) {
    return 0;
  }
  if (!read) return 0;

  bool moved = false;
  bool removed = false;
  int added = 0;
  for (int id : deletedIds) {
    auto found = m_itemMap.find(id);
    if (found == m_itemMap.end()) continue;
    RemoveItem(found->second, mask, map);
    removed = true;
  }
  for (;;) {
    if (job->IsCancelled()) break;
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0) break;
    SYSTEMTIME time{};
    if (row->GetLastDBWriteTime(time) >= 0) job->NoteChangeTime(time);
    CDBVFileItem* fresh = CreateItem(row);
    int id = 0;
    if (fresh != nullptr && fresh->GetId(id)) {
      auto found = m_itemMap.find(id);
      if (found != m_itemMap.end()) {
        moved = UpdateItem(fresh, found->second, mask, map) || moved;
      } else {
        AddItem(fresh, mask, map);
        ++added;
      }
      continue;
    }
    if (fresh != nullptr) fresh->Release();
    // A row the view no longer shows takes its item out.
    if (row->GetFileID(id) < 0) continue;
    auto found = m_itemMap.find(id);
    if (found == m_itemMap.end()) continue;
    RemoveItem(found->second, mask, map);
    removed = true;
  }
  const auto sortStart = Clock::now();
  FinishChanges(map, job, moved, removed, added);
  m_fSortMilliseconds = Milliseconds(sortStart);
  RehashIfNeeded();
  m_fUpdateMilliseconds = Milliseconds(start);
  return moved ? 1 : 0;
}

// ---- GUI thread ----

void CDBVCore::SetOwnFilesOnly(bool on) {
  if (m_bOwnFilesOnly.exchange(on) == on || !m_bFilled) return;
  m_bRecheckOwners = true;
  auto* job = new CFulltextJob(this, m_strFullText, m_pRequestedFilter, nullptr);
  SubmitJob(job);
  job->Release();
}

CDBVFileItem* CDBVCore::FindItem(int fileId) const {
  auto found = m_itemMap.find(fileId);
  return found != m_itemMap.end() ? found->second : nullptr;
}

CDBVFileItem* CDBVCore::SelectFileID(int fileId, bool remember) {
  if (m_pContentView != nullptr) {
    for (CFTFVItem* item = m_pContentView->NextItem(nullptr); item != nullptr; item = m_pContentView->NextItem(item)) {
      auto* file = dynamic_cast<CDBVFileItem*>(item);
      int id = 0;
      if (file == nullptr || !file->GetId(id) || id != fileId) continue;
      RevealItem(file);
      return file;
    }
  }
  if (remember) {
    m_nPendingSelectionId = fileId;
    m_bPendingSelection = true;
    RequestUpdate();
  }
  return nullptr;
}

void CDBVCore::TakePendingSelection() {
  if (m_bPendingSelection && SelectFileID(m_nPendingSelectionId, false) != nullptr) m_bPendingSelection = false;
}

void CDBVCore::OnContentViewAttached(CContentViewAttachJob* job) {
  CFVCore::OnContentViewAttached(job);
  TakePendingSelection();
  m_nShownVisibleCount = m_nVisibleCount;
  m_nShownSizeTotal = m_nSizeTotal;
  m_nShownLengthTotal = m_nLengthTotal;
  NotifyCoreEvent(0);
}

void CDBVCore::ApplyUpdate(CUpdateJob* job) {
  CFVCore::ApplyUpdate(job);
  TakePendingSelection();
}
