#include "scanning/LibraryFileInfo.h"

#include <new>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "media/FileInfo.h"
#include "scanning/OrvelFM.h"

using namespace ovdba;

namespace {

FILETIME ToFileTime(LONGLONG value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32);
  return time;
}

LONGLONG ToValue(const FILETIME& time) {
  return static_cast<LONGLONG>(ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

const wchar_t* Text(const CString& text) { return static_cast<const wchar_t*>(text); }

}  // namespace

CLibraryFileInfo::CLibraryFileInfo(CDBAccess* connection) : m_pAccess(connection) {
  if (m_pAccess != nullptr) m_pAccess->AddRef();
}

CLibraryFileInfo::~CLibraryFileInfo() {
  if (m_pAccess != nullptr) m_pAccess->Release();
}

CLibraryFileInfo* CLibraryFileInfo::CreateForThreads() {
  auto* library = new CLibraryFileInfo(nullptr);
  library->m_bThreadConnections = true;
  return library;
}

CDBAccess* CLibraryFileInfo::Connection() {
  if (m_pAccess != nullptr) {
    m_pAccess->AddRef();
    return m_pAccess;
  }
  if (!m_bThreadConnections) return nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return nullptr;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  if (access != nullptr) access->AddRef();
  return access;
}

bool CLibraryFileInfo::IsOpen() {
  if (m_pAccess != nullptr) return true;
  if (!m_bThreadConnections) return false;
  TOVDBPtr<CDBAccessMap> map;
  return CDBAccessMap::GetInstance(map, false) && map;
}

bool CLibraryFileInfo::EnsureOpen() {
  CDBAccess* access = Connection();
  if (access == nullptr) return false;
  access->Release();
  return true;
}

bool CLibraryFileInfo::ReadFileInfo(const wchar_t* path, CFileInfo& record) {
  if (path == nullptr || *path == 0) return false;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    IOVDBCondition* raw = nullptr;
    if (IOVDBCondition::ConstructFile(&raw, path) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBCondition> condition;
    condition.Attach(raw);
    TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection.Get(), condition));
    if (!read) return false;
    TOVDBColumnsOfInterest columns;
    for (int column : {ovdbciFileID, ovdbciFilesize, ovdbciLastWriteTime, ovdbciCreationTime, ovdbciTitle,
                       ovdbciArtist, ovdbciAlbum, ovdbciGenre, ovdbciComment, ovdbciTrackNr, ovdbciUsageCounter,
                       ovdbciUserRating, ovdbciStreamlen, ovdbciBitrate, ovdbciBitrateType, ovdbciFileFlags})
      columns.set(static_cast<size_t>(column));
    if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return false;
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) return false;
    int id = 0;
    if (row->GetFileID(id) != 0) return false;
    record.Clear();
    record.SetPathText(path);
    COrvelFM::GetInstance()->UpdateFileType(record);
    record.SetName(record.GetPath().GetFileNameAndExt());
    record.SetFileID(id);
    LONGLONG value = 0;
    if (row->GetFilesize(value) == 0) record.SetFileSize(static_cast<ULONGLONG>(value));
    if (row->GetLastWriteTime(value) == 0) record.SetModified(ToFileTime(value));
    if (row->GetCreationTime(value) == 0 && value != 0) record.SetCreated(ToFileTime(value));
    CString text;
    if (row->GetTitle(text) == 0) record.SetTitle(Text(text));
    if (row->GetArtist(text) == 0) record.SetArtist(Text(text));
    if (row->GetAlbum(text) == 0) record.SetAlbum(Text(text));
    if (row->GetGenre(text) == 0) record.SetGenre(Text(text));
    if (row->GetComment(text) == 0) record.SetComment(Text(text));
    int16_t track = 0;
    if (row->GetTrackNr(track) == 0 && track > 0) record.SetTrackNumber(track);
    int plays = 0;
    if (row->GetUsageCounter(plays) == 0) record.SetPlayCount(plays);
    BYTE rating = 0;
    if (row->GetUserRating(rating) == 0 && rating != 0) record.GetRating().SetStars(rating / 51);
    if (row->GetStreamlen(value) == 0) record.SetStreamLength(value);
    float bitrate = 0;
    if (row->GetBitrate(bitrate) == 0 && bitrate > 0) record.SetBitrate(bitrate);
    int bitrateType = 0;
    if (row->GetBitrateType(bitrateType) == 0) record.SetBitrateType(bitrateType);
    record.SetExists(true);
    return true;
  } catch (const IBPP::Exception&) {
    // The engine reports its failures through its exception (and its log);
    // the lookup then falls back to the disk.
    return false;
  }
}

bool CLibraryFileInfo::StoreScannedFileInfo(CFileInfo& record, void* directory, int storeMode) {
  (void)directory;
  (void)storeMode;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    IOVDBWrite* raw = nullptr;
    if (CWrite::Create(*connection.Get(), &raw) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const OvOSAL::OvString path = record.GetPath().ToString();
    if (write->SetPath(path) != 0) return false;
    write->SetFilesize(static_cast<LONGLONG>(record.GetFileSize()));
    const LONGLONG modified = ToValue(record.GetModified());
    write->SetLastWriteTime(&modified);
    const LONGLONG created = ToValue(record.GetCreated());
    if (created != 0) write->SetCreationTime(&created);
    if (!record.GetTitle().IsEmpty()) write->SetTitle(record.GetTitle());
    if (!record.GetArtist().IsEmpty()) write->SetArtist(record.GetArtist());
    if (!record.GetAlbum().IsEmpty()) write->SetAlbum(record.GetAlbum());
    if (!record.GetGenre().IsEmpty()) write->SetGenre(record.GetGenre());
    if (!record.GetComment().IsEmpty()) write->SetComment(record.GetComment());
    if (record.GetTrackNumber() > 0) write->SetTrackNr(record.GetTrackNumber());
    if (record.GetStreamLength() > 0) write->SetStreamlen(record.GetStreamLength());
    if (record.GetBitrate() > 0) {
      write->SetBitrate(record.GetBitrate());
      write->SetBitrateType(record.GetBitrateType());
    }
    if (write->Execute() != 0) return false;
    int id = 0;
    if (write->GetFileID(id) != 0 || write->Commit() != 0) return false;
    record.SetFileID(id);
    return true;
  } catch (const IBPP::Exception&) {
    return false;
  }
}

bool CLibraryFileInfo::FlushFileInfo(CFileInfo& record) {
  const int pending = record.GetPendingPlayCount();
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  if (pending == 0) return true;
  try {
    IOVDBWrite* raw = nullptr;
    if (CWrite::Create(*connection.Get(), &raw) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    if (record.HasFileID()) {
      if (write->SetFileID(record.GetFileID()) != 0) return false;
    } else if (write->SetPath(record.GetPath().ToString()) != 0) {
      return false;
    }
    write->AddUsageCount(pending);
    if (write->Execute() != 0 || write->Commit() != 0) return false;
    int id = 0;
    if (!record.HasFileID() && write->GetFileID(id) == 0) record.SetFileID(id);
    record.SetPlayCount(record.GetStoredPlayCount() + pending);
    record.SetPendingPlayCount(0);
    return true;
  } catch (const IBPP::Exception&) {
    return false;
  }
}
