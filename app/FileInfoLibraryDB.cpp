/*
 * Brings the library's database in line with media records whose files were rewritten or moved.
 * Storing and renaming both take the object's lock before they ask for a connection, so one of
 * them at a time works on the database. A record without a positive id counts as outside the
 * library: both report success and leave the database alone. A missing connection or a refused
 * database step comes back as false.
 */
#include "app/FileInfoLibraryDB.h"

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "database/FileSysChange.h"
#include "database/Write.h"
#include "media/FileInfo.h"

using namespace ovdba;

CFileInfoLibraryDB::CFileInfoLibraryDB(ConnectionSource connection) : m_connection(std::move(connection)) {}

// The answer of a given source is final: if it is null, the library map is not tried.
CDBAccess* CFileInfoLibraryDB::Connection() {
  if (m_connection) return m_connection();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return nullptr;
  CErrorStatus status;
  return map->GetDBAccessPtr(status);
}

bool CFileInfoLibraryDB::EnsureOpen() { return Connection() != nullptr; }

bool CFileInfoLibraryDB::FlushFileInfo(CFileInfo& record) {
  (void)record;
  return false;
}

bool CFileInfoLibraryDB::StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) {
  (void)prompt;
  (void)messages;
  // Only a record of the library has a row to follow it; a file outside
  // the library is not taken into it by a tag write.
  if (record.GetFileID() <= 0) return true;
  std::lock_guard<std::mutex> hold(m_lock);
  CDBAccess* access = Connection();
  if (access == nullptr) return false;
  IOVDBWrite* raw = nullptr;
  if (CWrite::Create(*access, &raw) != 0 || raw == nullptr) return false;
  // Attach puts the raw pointer under the smart pointer, so each return below lets the update
  // object go.
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  write->SetFileID(record.GetFileID());
  write->SetPath(static_cast<const wchar_t*>(record.GetPath()));
  CContentInfo& content = record;
  write->SetTitle(static_cast<const wchar_t*>(content.GetTitle()));
  write->SetArtist(static_cast<const wchar_t*>(content.GetArtist()));
  write->SetAlbum(static_cast<const wchar_t*>(content.GetAlbum()));
  write->SetGenre(static_cast<const wchar_t*>(content.GetGenre()));
  write->SetComment(static_cast<const wchar_t*>(content.GetComment()));
  // Number and size are handed over only if the record has them, so a default is not written as if
  // it were real.
  if (content.HasTrackNumber()) write->SetTrackNr(content.GetTrackNumber());
  if (record.HasFileSize()) write->SetFilesize(static_cast<LONGLONG>(record.GetFileSize()));
  return write->Execute() == 0 && write->Commit() == 0;
}

bool CFileInfoLibraryDB::RenameFile(CFileInfo& record, const wchar_t* oldPath) {
  if (record.GetFileID() <= 0 || oldPath == nullptr) return true;
  std::lock_guard<std::mutex> hold(m_lock);
  CDBAccess* access = Connection();
  if (access == nullptr) return false;
  int32_t volumeId = 0;
  try {
    IBPP::Transaction tr = access->StartReadTransaction();
    IBPP::Statement st = access->CreateStatement(tr, L"CFileInfoLibraryDB::RenameFile");
    CSqlStream sql;
    sql << L"SELECT D.C_RefVolumeID FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID "
           L"WHERE F.C_FileID=";
    WriteSqlParam(sql, static_cast<int32_t>(record.GetFileID()));
    ExecuteSql(st, sql);
    // IBPP's Get returns true for a null column, so a row without a volume counts as not found.
    const bool found = st->Fetch() && !st->Get(1, volumeId);
    // The read transaction ends before the file change starts on the same connection.
    tr->Commit();
    if (!found) return false;
  } catch (...) {
    return false;
  }
  return FileChangeOn(*access, volumeId, oldPath, static_cast<const wchar_t*>(record.GetPath()), ovdbfcMove) == 0;
}

namespace {
CFileInfoLibraryDB* g_library = nullptr;
}  // namespace

void InstallFileInfoLibrary() {
  if (g_library != nullptr) return;
  g_library = new CFileInfoLibraryDB();
  SetFileInfoLibrary(g_library);
}

void RemoveFileInfoLibrary() {
  // A library that someone else registered meanwhile stays. Ours is deregistered before the
  // delete, so no record reaches a dead object.
  if (GetFileInfoLibrary() == g_library) SetFileInfoLibrary(nullptr);
  delete g_library;
  g_library = nullptr;
}
