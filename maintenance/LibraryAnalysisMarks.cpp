// The record writes of the handler that other parts of the program name
// directly: pointing an update object at a record, storing the computed
// auto loudness, and the marks that keep a title out of the similarity
// analysis or put it back in (stream flag 0x4 excluded, 0x1 and 0x2 the
// analysis results, filled-field bit 0x20000000 queued).

#include <string>

#include "config/CRMCounterTable.h"
#include "database/ColumnIds.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "scanning/MediaScanEngine.h"

using namespace ovdba;
using OvOSAL::OvString;

namespace {

constexpr DWORD kStreamAnalysed = 0x1;
// Both result bits together: 0x1 | 0x2. An exclusion clears the pair, while the tests for an
// analysed title look at 0x1 alone.
constexpr DWORD kStreamResults = 0x3;
constexpr DWORD kStreamExcluded = 0x4;
constexpr DWORD kFacQueued = 0x20000000u;
// The scan engine's job that analyses one file.
constexpr DWORD kAnalysisJob = 72;

// Each id becomes a position in the set, so a negative id must not be passed: the cast would turn
// it into a huge index.
TOVDBColumnsOfInterest ColumnsOf(std::initializer_list<int> ids) {
  TOVDBColumnsOfInterest columns;
  for (int id : ids) columns.set(static_cast<size_t>(id));
  return columns;
}

// Without the program's analysis object: nothing to lock or queue; the
// scan engine still analyses an included file.
class CNoAnalysisMarksHost : public CDatabaseHandler::IAnalysisMarksHost {
 public:
  void* Lock() override { return nullptr; }
  void Unlock(void*) override {}
  void QueueForAnalysis(CFileInfo&) override {}
  bool QueueAnalysisJob(const wchar_t* path, CMediaScanEngineCallback* callback) override {
    return CDatabaseHandler::QueueScanAnalysisJob(path, callback);
  }
};

CNoAnalysisMarksHost g_programHost;
// Never null: it starts at the built-in host and SetAnalysisMarksHost falls back to that one, so
// callers use it unchecked.
CDatabaseHandler::IAnalysisMarksHost* g_analysisHost = &g_programHost;

// The analysis lock held for one run.
class CAnalysisLock {
 public:
  // The constructor and the destructor each read g_analysisHost, so the host must not be exchanged
  // while such a lock lives; otherwise one host's lock would be handed to another host's Unlock.
  CAnalysisLock() : m_lock(g_analysisHost->Lock()) {}
  ~CAnalysisLock() { g_analysisHost->Unlock(m_lock); }
  CAnalysisLock(const CAnalysisLock&) = delete;
  CAnalysisLock& operator=(const CAnalysisLock&) = delete;

 private:
  void* m_lock;
};

}  // namespace

bool CDatabaseHandler::QueueScanAnalysisJob(const wchar_t* path, CMediaScanEngineCallback* callback) {
  CMediaScanEngine2* engine = nullptr;
  // The path is tested first, so a null path returns before an engine reference is taken that
  // would need releasing.
  if (path == nullptr || !CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return false;
  const bool queued = engine->AddPathJob(path, kAnalysisJob, 0, callback);
  engine->Release();
  return queued;
}

// Null puts the built-in host back. The caller keeps ownership of the host it passes and must keep
// it alive until it is replaced.
CDatabaseHandler::IAnalysisMarksHost* CDatabaseHandler::SetAnalysisMarksHost(IAnalysisMarksHost* host) {
  IAnalysisMarksHost* old = g_analysisHost;
  g_analysisHost = host != nullptr ? host : &g_programHost;
  return old;
}

// No CAnalysisLock is held around this call; the program's host takes its own lock inside
// Optimize.
bool CDatabaseHandler::OptimizeAnalysis() { return g_analysisHost->Optimize(); }

void CDatabaseHandler::StopAnalysisWork() { g_analysisHost->RequestStop(); }

// Addresses the record by its id if it has one, otherwise by path together with volume, location
// and, on network drives, the UNC root. Nothing is executed here.
bool CDatabaseHandler::SelectRecord(const CFileInfo& record, IOVDBWrite& write) {
  if (record.HasFileID()) {
    write.SetFileID(record.GetFileID());
  } else {
    write.SetPath(static_cast<const wchar_t*>(record.GetItemPath()));
    write.SetVolumeName(static_cast<const wchar_t*>(record.GetVolumeName()));
    write.SetVolumeSerial(record.GetSerialNumber());
    write.SetDirectoryType(record.IsRegion() ? 2 : 0);
    const int location = LocationTypeOfDriveType(record.GetDriveType());
    if (location != kLocationNone) write.SetLocation(static_cast<DWORD>(location));
    if (location == kLocationNetwork) write.SetRoot(static_cast<const wchar_t*>(record.GetUncPath()));
  }
  const FILETIME& modified = record.GetModified();
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32. High
  // 1 and low 5 give 4294967301. Zero counts as no known time and is not passed on.
  const LONGLONG written =
      static_cast<LONGLONG>((static_cast<ULONGLONG>(modified.dwHighDateTime) << 32) | modified.dwLowDateTime);
  if (written != 0) write.SetLastWriteTime(&written);
  return true;
}

bool CDatabaseHandler::FindRow(const CFileInfo& record, TOVDBPtr<IOVDBDataSet>& row,
                               const TOVDBColumnsOfInterest& columns) {
  if (ReadRecord(record, row, columns) && row) return true;
  // A record that knows no more than its path (the lists hand such ones
  // over): its row by its id, else by the path alone.
  if (record.HasFileID()) return ReadRecordById(record.GetFileID(), row, columns) && row;
  CFileInfo byPath;
  // Folders are not looked up by path alone, so for them the first read decides.
  if (record.IsFolder() || !LoadFileInfoByPath(static_cast<const wchar_t*>(record.GetItemPath()), byPath) ||
      !byPath.HasFileID())
    return false;
  return ReadRecordById(byPath.GetFileID(), row, columns) && row;
}

// With an id only the loudness value is written; without one the whole record is stored. A record
// without loudness writes nothing and returns false.
bool CDatabaseHandler::StoreAutoLoudness(CFileInfo& record) {
  if (!record.HasLoudness()) return false;
  if (record.HasFileID()) return StoreLoudness(record.GetFileID(), record.GetLoudness());
  return StoreFileInfo(record, false, nullptr);
}

// State 0 means not read yet, so the row is fetched once and the state is kept in the record for
// later calls. Only states 2 and 3 yield a key; otherwise songKey stays 0 and the result is false.
bool CDatabaseHandler::GetKavrelAnalysis(CFileInfo& record, ULONGLONG& songKey) {
  songKey = 0;
  if (record.GetAnalysisState() == 0) {
    TOVDBPtr<IOVDBDataSet> row;
    if (!FindRow(record, row, ColumnsOf({ovdbciFileID, ovdbciStreamFlags, ovdbciFACFlags}))) {
      // Remembers the miss, so the next call does not search again until the state is reset to 0.
      record.SetAnalysisState(1);
    } else {
      int fileId = 0;
      if (!record.HasFileID() && row->GetFileID(fileId) == 0) record.SetFileID(fileId);
      DWORD facFlags = 0;
      if (row->GetFACFlags(facFlags) == 0) FillAnalysisStateOf(record, *row, facFlags);
    }
  }
  const int state = record.GetAnalysisState();
  if ((state != 2 && state != 3) || !record.HasFileID()) return false;
  // The key is the file id plus one, so id 0 gives key 1 and key 0 stays free for "none".
  // QueueKeyOfAnalysedRecord must use the same rule.
  songKey = static_cast<ULONGLONG>(static_cast<unsigned>(record.GetFileID())) + 1;
  return true;
}

bool CDatabaseHandler::LookupKavrelAnalysis(const CFileInfo& record, ULONGLONG& songKey) {
  CFileInfo copy(record);
  // A state without an id could never give a key, so it is dropped to force the row lookup that
  // also supplies the id.
  if (!copy.HasFileID()) copy.SetAnalysisState(0);
  return GetKavrelAnalysis(copy, songKey);
}

// Executes the marks but leaves the commit to the caller, who can pass the same write object for
// many records. It is created on first need and stays null if no record required a write.
bool CDatabaseHandler::SetAnalysisExcluded(CFileInfo& record, bool exclude, TOVDBPtr<IOVDBWrite>& write,
                                           CMediaScanEngineCallback* jobCallback) {
  bool analysed = false;
  bool inLibrary = false;
  int fileId = -1;
  const int state = record.GetAnalysisState();
  // A known id and state spare the database read; otherwise the row decides.
  if (record.HasFileID() && state != 0) {
    if (state == 5 && exclude) return true;
    analysed = state == 2 || state == 3;
    inLibrary = true;
    fileId = record.GetFileID();
  } else {
    TOVDBPtr<IOVDBDataSet> row;
    if (FindRow(record, row, ColumnsOf({ovdbciFileID, ovdbciStreamFlags})) && row->GetFileID(fileId) == 0) {
      inLibrary = true;
      DWORD streamFlags = 0;
      row->GetStreamFlags(streamFlags);
      if ((streamFlags & kStreamExcluded) != 0 && exclude) {
        record.SetAnalysisState(5);
        return true;
      }
      analysed = (streamFlags & kStreamAnalysed) != 0;
      if (!record.HasFileID()) record.SetFileID(fileId);
    }
  }
  bool written = true;
  if (inLibrary) {
    if (!write && (IOVDBWrite::Construct(&write) != 0 || !write)) return false;
    // Clears what the previous record of the same run left in the shared write object.
    write->Reset();
    if (exclude) {
      ++g_crmKAVREL_Ban_Off;
      if (analysed) g_analysisHost->QueueForAnalysis(record);
      write->AddStreamFlags(kStreamExcluded);
      // Stream flags 0x3 thus become 0x4: the results go with the exclusion, and a later inclusion
      // queues the title anew.
      write->RemoveStreamFlags(kStreamResults);
    } else {
      ++g_crmKAVREL_Ban_On;
      write->RemoveStreamFlags(kStreamExcluded);
      write->AddFACFlags(kFacQueued);
    }
    write->SetFileID(fileId);
    written = write->Execute() >= 0;
    if (written) record.SetAnalysisState(exclude ? 5 : 4);
  }
  // The job is queued even for a file the library does not hold, and its outcome does not affect
  // the return value.
  if (!exclude) {
    const OvString path = record.GetItemPath();
    if (!path.IsEmpty()) g_analysisHost->QueueAnalysisJob(static_cast<const wchar_t*>(path), jobCallback);
  }
  return written;
}

namespace {

bool MarkAll(CDatabaseHandler& handler, const CFileInfoArray& records, bool exclude,
             CMediaScanEngineCallback* callback) {
  // Declared before the write object, so the lock is released last, after the commit and the
  // write's release.
  CAnalysisLock lock;
  TOVDBPtr<IOVDBWrite> write;
  // The call stands left of "&& all", so one failed record lowers the result but the remaining
  // ones are still marked. Null entries are skipped.
  bool all = true;
  for (int i = 0; i < records.GetCount(); ++i)
    if (CFileInfo* record = records.GetAt(i))
      all = handler.SetAnalysisExcluded(*record, exclude, write, callback) && all;
  if (write && write->Commit() < 0) {
    CLogEntry(2) << L"CDatabaseHandler: the analysis marks could not be committed";
    all = false;
  }
  return all;
}

}  // namespace

bool CDatabaseHandler::IncludeInAnalysis(const CFileInfoArray& records, CMediaScanEngineCallback* jobCallback) {
  return MarkAll(*this, records, false, jobCallback);
}

bool CDatabaseHandler::IncludeFileInAnalysis(CFileInfo& record, CMediaScanEngineCallback* jobCallback) {
  CAnalysisLock lock;
  TOVDBPtr<IOVDBWrite> write;
  bool done = SetAnalysisExcluded(record, false, write, jobCallback);
  // The write is still null when the file has no row; then there is nothing to commit.
  if (write && write->Commit() < 0) done = false;
  return done;
}

bool CDatabaseHandler::ExcludeFromAnalysis(const CFileInfoArray& records, CMediaScanEngineCallback* jobCallback) {
  return MarkAll(*this, records, true, jobCallback);
}

bool CDatabaseHandler::QueueKeyOfAnalysedRecord(int fileId) {
  if (fileId < 0) return false;
  TOVDBPtr<IOVDBDataSet> row;
  if (!ReadRecordById(fileId, row, ColumnsOf({ovdbciFileID, ovdbciStreamFlags})) || !row) return false;
  DWORD streamFlags = 0;
  // Unreadable flags count as not analysed, so no key is queued for them.
  if (row->GetStreamFlags(streamFlags) != 0 || (streamFlags & kStreamAnalysed) == 0) return false;
  g_analysisHost->QueueKey(static_cast<ULONGLONG>(static_cast<unsigned>(fileId)) + 1);
  return true;
}
