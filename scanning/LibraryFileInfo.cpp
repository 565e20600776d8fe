#include "scanning/LibraryFileInfo.h"

#include "media/LibraryRowRecord.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "database/Category.h"
#include "database/ColumnsAndTables.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/detail/WriteSupport.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "scanning/OrvelFM.h"

using namespace ovdba;

namespace {

thread_local OvOSAL::OvString t_lastFailure;

// A database failure of one of the library's operations: logged with the
// server's text and kept as the calling thread's last failure.
void DatabaseFailure(const wchar_t* operation, const IBPP::Exception& e) {
  CLogEntry(2) << operation << L": " << e;
  t_lastFailure = OvOSAL::OvString(operation) + L": " + FromUtf8(e.ErrorMessage());
}

// A write the database layer answered with a failure code (it logs the
// server's text itself): kept as the calling thread's last failure.
bool WriteFailure(const wchar_t* operation, HRESULT code) {
  OvOSAL::OvString text;
  text.Format(L"%s: the library's write failed (0x%08X)", operation, static_cast<unsigned>(code));
  CLogEntry(2) << text;
  t_lastFailure = text;
  return false;
}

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

OvOSAL::OvString CLibraryFileInfo::TakeLastFailure() {
  OvOSAL::OvString text = t_lastFailure;
  t_lastFailure.Empty();
  return text;
}

std::unique_ptr<CLibraryFileInfo> CLibraryFileInfo::CreateForThreads() {
  auto library = std::make_unique<CLibraryFileInfo>(nullptr);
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

namespace {

// The columns a record is read with.
TOVDBColumnsOfInterest RecordColumns() {
  TOVDBColumnsOfInterest columns;
  for (int column : {ovdbciFileID, ovdbciFilesize, ovdbciLastWriteTime, ovdbciCreationTime, ovdbciTitle, ovdbciArtist,
                     ovdbciAlbum, ovdbciGenre, ovdbciComment, ovdbciTrackNr, ovdbciUsageCounter, ovdbciUserRating,
                     ovdbciStreamlen, ovdbciBitrate, ovdbciBitrateType, ovdbciFileFlags, ovdbciFACFlags,
                     ovdbciMediaCreationTm, ovdbciTempo, ovdbciFilename})
    columns.set(static_cast<size_t>(column));
  return columns;
}

// The library's row of the file at `path`, read with `columns`; `read`
// keeps the query the row belongs to.
bool FetchFileRow(CDBAccess* connection, const wchar_t* path, const TOVDBColumnsOfInterest& columns,
                  TOVDBPtr<CRead>& read, TOVDBPtr<IOVDBDataSet>& row) {
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructFile(&raw, path) != 0 || raw == nullptr) return false;
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  read = TOVDBPtr<CRead>(new (std::nothrow) CRead(connection, condition));
  if (!read) return false;
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return false;
  return read->Fetch(&row) == 0 && row;
}

// The groups of the filled-field mask whose values a record read here does
// not carry (stream start and end, picture size and aspect, loudness,
// instrument, style): a row's mask claims them for the record only through
// these values, so they are taken out and a type that needs them reads its
// file again.
constexpr DWORD kGroupsNotRead = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x200000 | 0x400000 | 0x800000;
// The groups of the texts, the date and the tempo.
constexpr DWORD kTitleGroup = 0x1, kGenreGroup = 0x2, kArtistGroup = 0x4, kAlbumGroup = 0x8, kCommentGroup = 0x10,
                kDateGroup = 0x20, kTempoGroup = 0x200;

// The stars of a library rating byte: 1 to 51 one star, ... 205 to 255
// five; 0 none.
int StarsOfRating(BYTE rating) { return (rating + 50) / 51; }

// The record of one row for `path`; false without a file id or without the
// row's filled-field mask (without it the record could not tell whether it
// holds what a read of its file gives).
bool FillFromRow(IOVDBDataSet& row, const wchar_t* path, CFileInfo& record) {
  int id = 0;
  if (row.GetFileID(id) != 0) return false;
  DWORD filled = 0;
  if (row.GetFACFlags(filled) != 0) return false;
  record.Clear();
  record.SetPathText(path);
  COrvelFM::GetInstance()->UpdateFileType(record);
  record.SetName(record.GetPath().GetFileNameAndExt());
  record.SetFileID(id);
  LONGLONG value = 0;
  if (row.GetFilesize(value) == 0) record.SetFileSize(static_cast<ULONGLONG>(value));
  if (row.GetLastWriteTime(value) == 0) record.SetModified(ToFileTime(value));
  if (row.GetCreationTime(value) == 0 && value != 0) record.SetCreated(ToFileTime(value));
  CString text;
  if (row.GetTitle(text) == 0) record.SetTitle(Text(text));
  if (row.GetArtist(text) == 0) record.SetArtist(Text(text));
  if (row.GetAlbum(text) == 0) record.SetAlbum(Text(text));
  if (row.GetGenre(text) == 0) record.SetGenre(Text(text));
  if (row.GetComment(text) == 0) record.SetComment(Text(text));
  int16_t track = 0;
  if (row.GetTrackNr(track) == 0 && track > 0) record.SetTrackNumber(track);
  int plays = 0;
  if (row.GetUsageCounter(plays) == 0) record.SetPlayCount(plays);
  BYTE rating = 0;
  if (row.GetUserRating(rating) == 0 && rating != 0) record.GetRating().SetStars(StarsOfRating(rating));
  if (row.GetStreamlen(value) == 0) record.SetStreamLength(value);
  float bitrate = 0;
  if (row.GetBitrate(bitrate) == 0 && bitrate > 0) record.SetBitrate(bitrate);
  int bitrateType = 0;
  if (row.GetBitrateType(bitrateType) == 0) record.SetBitrateType(bitrateType);
  SYSTEMTIME date{};
  if (row.GetMediaCreationTime(date) == 0) record.SetDate(date);
  float tempo = 0;
  if (row.GetTempo(tempo) == 0 && tempo > 0) record.SetTempo(tempo);
  filled &= ~kGroupsNotRead;
  // Last, as the setters above may touch it: the groups of fields the
  // read that stored the row filled.
  record.SetFilledFieldMask(filled);
  record.SetExists(true);
  return true;
}

// The folder a thread read ahead (PrefetchFolder): its records by lower-case
// file name. The library's paths compare without regard to case.
struct CFolderCache {
  bool active = false;
  OvOSAL::OvString folder;  // lower case, with a trailing separator
  std::map<OvOSAL::OvString, CFileInfo> records;
};
thread_local CFolderCache t_folder;

OvOSAL::OvString FolderKey(const wchar_t* folder) {
  OvOSAL::OvString key(folder);
  key.MakeLower();
  if (key.GetLength() == 0 || key[key.GetLength() - 1] != L'\\') key += L"\\";
  return key;
}

}  // namespace

bool CLibraryFileInfo::PrefetchFolder(const wchar_t* folder) {
  ClearFolderCache();
  if (folder == nullptr || *folder == 0) return false;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    IOVDBCondition* raw = nullptr;
    if (IOVDBCondition::ConstructDirectory(&raw, folder) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBCondition> condition;
    condition.Attach(raw);
    TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection.Get(), condition));
    if (!read) return false;
    // One query per folder of a scan: no transaction of its own to start
    // and commit each time (the rows are those committed when it runs).
    read->SetReadCommitted(true);
    if (read->AddColumnOfInterest(RecordColumns(), FALSE) < 0 || read->Execute(0) < 0) return false;
    CFolderCache cache;
    cache.folder = FolderKey(folder);
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      OvOSAL::OvString name;
      if (row->GetFilename(name) != 0 || name.IsEmpty()) continue;
      OvOSAL::OvString path(folder);
      if (path.GetLength() == 0 || path[path.GetLength() - 1] != L'\\') path += L"\\";
      path += name;
      CFileInfo record;
      if (!FillFromRow(*row.Get(), path, record)) continue;
      name.MakeLower();
      cache.records.emplace(name, record);
    }
    cache.active = true;
    t_folder = std::move(cache);
    return true;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::PrefetchFolder", e);
    return false;
  }
}

namespace {

// The records of a folder tree (ReadFolderTree), by the folder's path text
// as the walk spells it (exact, with its trailing separator), then by
// lower-case file name. Folder reads take their folder's records out.
class CLibraryTreeRecords : public CFolderTreeRecords {
 public:
  std::mutex lock;
  OvOSAL::OvString root;  // the tree's folder, with a trailing separator
  std::map<OvOSAL::OvString, std::map<OvOSAL::OvString, CFileInfo>> folders;
};

OvOSAL::OvString WithSeparator(const wchar_t* folder) {
  OvOSAL::OvString text(folder);
  if (text.GetLength() == 0 || text[text.GetLength() - 1] != L'\\') text += L"\\";
  return text;
}

}  // namespace

std::shared_ptr<CFolderTreeRecords> CLibraryFileInfo::ReadFolderTree(const wchar_t* folder) {
  if (folder == nullptr || *folder == 0) return nullptr;
  const CDBFileInfo place(folder, false);
  // Network folders (their volume goes by its drive text) are read folder
  // by folder.
  if (place.GetLocation() < ovdbLocationFixed || place.GetLocation() > ovdbLocationCD) return nullptr;
  auto tree = std::make_shared<CLibraryTreeRecords>();
  tree->root = WithSeparator(folder);
  // The folder part of the root as the library stores it ("\Musik\"): the
  // rows whose folder text starts with it exactly are the root's folders
  // as the walk spells them (a folder spelled otherwise is read by itself).
  const OvOSAL::OvString rootDirectory = WithSeparator(place.GetDirectory());
  if (tree->root.GetLength() < rootDirectory.GetLength() ||
      tree->root.Right(rootDirectory.GetLength()) != rootDirectory)
    return nullptr;
  const OvOSAL::OvString drivePart = tree->root.Left(tree->root.GetLength() - rootDirectory.GetLength());
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return nullptr;
  try {
    // The tree's folder rows on the root's volume with their files, in one
    // query that starts from the folder rows.
    IOVDBCondition* raw = nullptr;
    if (IOVDBCondition::ConstructDirectoryTree(&raw, folder) != 0 || raw == nullptr) return nullptr;
    TOVDBPtr<IOVDBCondition> condition;
    condition.Attach(raw);
    TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection.Get(), condition));
    if (!read) return nullptr;
    read->SetReadCommitted(true);
    TOVDBColumnsOfInterest columns = RecordColumns();
    columns.set(static_cast<size_t>(ovdbciDirectory));
    if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return nullptr;
    size_t count = 0;
    for (;;) {
      TOVDBPtr<IOVDBDataSet> row;
      if (read->Fetch(&row) != 0 || !row) break;
      // A tree too large to hold: its folders are read one by one.
      if (++count > kTreeRecordLimit) return nullptr;
      OvOSAL::OvString name, directory;
      if (row->GetFilename(name) != 0 || name.IsEmpty() || row->GetDirectory(directory) != 0) continue;
      directory = WithSeparator(directory);
      // Only the folders spelled as the walk spells them.
      if (directory.Left(rootDirectory.GetLength()) != rootDirectory) continue;
      const OvOSAL::OvString path = drivePart + directory;
      CFileInfo record;
      if (!FillFromRow(*row.Get(), path + name, record)) continue;
      name.MakeLower();
      tree->folders[path].emplace(name, std::move(record));
    }
    return tree;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::ReadFolderTree", e);
    return nullptr;
  }
}

bool CLibraryFileInfo::BeginFolderReadFrom(CFolderTreeRecords* records, const wchar_t* folder) {
  auto* tree = dynamic_cast<CLibraryTreeRecords*>(records);
  if (tree == nullptr || folder == nullptr || *folder == 0) return PrefetchFolder(folder);
  const OvOSAL::OvString key = WithSeparator(folder);
  if (key.Left(tree->root.GetLength()) != tree->root) return PrefetchFolder(folder);
  ClearFolderCache();
  CFolderCache cache;
  cache.folder = FolderKey(folder);
  {
    std::lock_guard<std::mutex> hold(tree->lock);
    auto found = tree->folders.find(key);
    if (found != tree->folders.end()) {
      cache.records = std::move(found->second);
      tree->folders.erase(found);
    }
  }
  cache.active = true;
  t_folder = std::move(cache);
  return true;
}

void CLibraryFileInfo::SetFolderKnownEmpty(const wchar_t* folder) {
  ClearFolderCache();
  if (folder == nullptr || *folder == 0) return;
  t_folder.folder = FolderKey(folder);
  t_folder.active = true;
}

bool CLibraryFileInfo::HasFilesBelow(const wchar_t* folder, bool& known) {
  known = false;
  if (folder == nullptr || *folder == 0) return false;
  OvOSAL::OvString text(folder);
  if (text[text.GetLength() - 1] != L'\\') text += L"\\";
  const OvOSAL::OvString directory = OvOSAL::OvPath(text).GetDir();
  if (directory.IsEmpty()) return false;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    // From the folder rows whose text starts with the folder's, compared as
    // the library compares paths, to their files: the folder rows are far
    // fewer than the file rows.
    IBPP::Transaction tr = connection->StartReadTransaction();
    IBPP::Statement st = connection->CreateStatement(tr, L"CLibraryFileInfo::HasFilesBelow");
    CSqlStream sql;
    sql << L"SELECT FIRST 1 F.C_FileID FROM T_Directory D JOIN T_Files F ON F.C_RefDirectoryID=D.C_DirectoryID "
           L"WHERE ";
    ovdba::detail::WriteSubtreeCondition(sql, L"D.C_Directory", directory);
    ExecuteSql(st, sql);
    const bool found = st->Fetch();
    tr->Commit();
    known = true;
    return found;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::HasFilesBelow", e);
    return false;
  }
}

void CLibraryFileInfo::ClearFolderCache() {
  t_folder.active = false;
  t_folder.folder.Empty();
  t_folder.records.clear();
}

bool CLibraryFileInfo::ReadFileInfo(const wchar_t* path, CFileInfo& record) {
  if (path == nullptr || *path == 0) return false;
  if (t_folder.active) {
    // A file of the folder read ahead is answered from it, present or not.
    OvOSAL::OvString lower(path);
    lower.MakeLower();
    const int slash = lower.ReverseFind(L'\\');
    if (slash >= 0 && lower.Left(slash + 1) == t_folder.folder) {
      auto found = t_folder.records.find(lower.Mid(slash + 1));
      if (found == t_folder.records.end()) return false;
      record = found->second;
      return true;
    }
  }
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    TOVDBPtr<CRead> read;
    TOVDBPtr<IOVDBDataSet> row;
    if (!FetchFileRow(connection.Get(), path, RecordColumns(), read, row)) return false;
    return FillFromRow(*row.Get(), path, record);
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::ReadFileInfo", e);
    // The engine reports its failures through its exception (and its log);
    // the lookup then falls back to the disk.
    return false;
  }
}

std::vector<OvOSAL::OvString> CLibraryFileInfo::ReadCategories(const wchar_t* path) {
  std::vector<OvOSAL::OvString> names;
  if (path == nullptr || *path == 0) return names;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return names;
  try {
    // The category list goes by the row's file identifier only.
    TOVDBColumnsOfInterest columns;
    columns.set(static_cast<size_t>(ovdbciFileID));
    TOVDBPtr<CRead> read;
    TOVDBPtr<IOVDBDataSet> row;
    if (!FetchFileRow(connection.Get(), path, columns, read, row)) return names;
    IOVDBCategoryList* rawList = nullptr;
    if (row->GetCategoryList(&rawList) != 0 || rawList == nullptr) return names;
    TOVDBPtr<IOVDBCategoryList> list;
    list.Attach(rawList);
    for (;;) {
      IOVDBCategory* rawCategory = nullptr;
      if (list->Next(&rawCategory) != 0 || rawCategory == nullptr) break;
      TOVDBPtr<IOVDBCategory> category;
      category.Attach(rawCategory);
      const wchar_t* name = category->GetName();
      if (name != nullptr && *name != 0) names.emplace_back(name);
    }
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::ReadCategories", e);
    names.clear();
  }
  return names;
}

bool CLibraryFileInfo::WriteScanned(IOVDBWrite& write, CFileInfo& record, int& id) {
  if (!SetScannedValues(write, record)) return false;
  if (const HRESULT r = write.Execute(); r != 0) return WriteFailure(L"CLibraryFileInfo::WriteScanned", r);
  return write.GetFileID(id) == 0;
}

namespace {

// The record's date and tempo; a date or tempo the read filled without
// finding one is stored as none.
void StoreDateAndTempo(IOVDBWrite& write, const CFileInfo& record, DWORD filled) {
  const bool dateStored = record.HasDate() && write.SetMediaCreationTime(&record.GetDate()) == 0;
  if (!dateStored && (filled & kDateGroup) != 0) write.SetMediaCreationTime(nullptr);
  if (record.HasTempo() && record.GetTempo() > 0) {
    const float tempo = record.GetTempo();
    write.SetTempo(&tempo);
  } else if ((filled & kTempoGroup) != 0) {
    write.SetTempo(nullptr);
  }
}

}  // namespace

bool CLibraryFileInfo::IsKeptInLibrary(const CFileInfo& record) {
  const UINT type = record.GetFileType();
  switch (type) {
    case 0: case 1: case 14: case 15: case 22: case 25: case 28: case 33: case 35:
      return false;
    default:
      if (type >= 39) return false;
      break;
  }
  const OvOSAL::OvPath& path = record.GetPath();
  if (path.IsURL()) return false;
  UINT driveType = DRIVE_REMOTE;
  if (!path.IsUNC()) {
    // A drive found of a kept kind is not asked again on this thread (the
    // scan stores its files one after the other); any other answer is
    // asked again.
    thread_local int keptDrive = -1;
    thread_local UINT keptType = DRIVE_UNKNOWN;
    const int drive = path.GetDriveNumber();
    if (!COrvelFM::IsLetterDrive(drive)) return false;
    if (drive == keptDrive) {
      driveType = keptType;
    } else {
      const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
      driveType = GetDriveTypeW(root);
      if (driveType >= DRIVE_REMOVABLE && driveType <= DRIVE_CDROM) {
        keptDrive = drive;
        keptType = driveType;
      }
    }
  }
  return driveType >= DRIVE_REMOVABLE && driveType <= DRIVE_CDROM;
}

bool CLibraryFileInfo::TakesScanned(const CFileInfo& record) {
  // What the library does not keep, and a file of size 0, get no row.
  return IsKeptInLibrary(record) && record.GetFileSize() != 0;
}

bool CLibraryFileInfo::SetScannedValues(IOVDBWrite& write, CFileInfo& record) {
  if (!TakesScanned(record)) return false;
  const OvOSAL::OvString path = record.GetPath().ToString();
  if (write.SetPath(path) != 0) return false;
  write.SetFilesize(static_cast<LONGLONG>(record.GetFileSize()));
  const LONGLONG modified = ToValue(record.GetModified());
  write.SetLastWriteTime(&modified);
  const LONGLONG created = ToValue(record.GetCreated());
  if (created != 0) write.SetCreationTime(&created);
  // A record the scan has just read from disk is not looked for again.
  if (record.IsExistenceChecked() && !record.IsMarkedMissing())
    if (auto* own = dynamic_cast<CWrite*>(&write)) own->SetSeenOnDisk();
  // A text the read filled is stored even when empty: the row then says
  // that the file has none (a re-read file may have lost one).
  const DWORD filled = record.GetFilledFieldMask();
  auto text = [&](const OvOSAL::OvString& value, DWORD group, HRESULT (IOVDBWrite::*set)(const wchar_t*)) {
    if (!value.IsEmpty() || (filled & group) != 0) (write.*set)(value);
  };
  text(record.GetTitle(), kTitleGroup, &IOVDBWrite::SetTitle);
  text(record.GetArtist(), kArtistGroup, &IOVDBWrite::SetArtist);
  text(record.GetAlbum(), kAlbumGroup, &IOVDBWrite::SetAlbum);
  text(record.GetGenre(), kGenreGroup, &IOVDBWrite::SetGenre);
  text(record.GetComment(), kCommentGroup, &IOVDBWrite::SetComment);
  if (record.GetTrackNumber() > 0) write.SetTrackNr(record.GetTrackNumber());
  StoreDateAndTempo(write, record, filled);
  if (record.GetStreamLength() > 0) write.SetStreamlen(record.GetStreamLength());
  if (record.GetBitrate() > 0) {
    write.SetBitrate(record.GetBitrate());
    write.SetBitrateType(record.GetBitrateType());
  }
  // The groups of fields the read filled, so that the record read back
  // from the row counts as complete for its type.
  if (record.GetFilledFieldMask() != 0) write.AddFACFlags(record.GetFilledFieldMask());
  return true;
}

bool CLibraryFileInfo::StoreScannedFileInfo(CFileInfo& record, CFileInfoStoreBatch* given, int storeMode) {
  (void)storeMode;
  // Only a batch of this library's kind joins the store.
  auto* batch = dynamic_cast<CLibraryStoreBatch*>(given);
  if (given != nullptr && batch == nullptr) return false;
  try {
    if (batch != nullptr) {
      if (batch->m_pWrite == nullptr) {
        // A library of per-thread connections: the batch writes on its
        // writer thread's own connection, so that the caller's connection
        // is never used by two threads. A library on one given connection
        // writes on it (its users share it).
        TOVDBPtr<CDBAccess> connection;
        if (m_pAccess == nullptr && m_bThreadConnections) connection.Attach(batch->WriterConnection());
        if (!connection) connection.Attach(Connection());
        if (!connection) return false;
        if (CWrite::Create(*connection.Get(), &batch->m_pWrite) != 0 || batch->m_pWrite == nullptr) return false;
        if (batch->m_pAccess != nullptr) batch->m_pAccess->Release();
        batch->m_pAccess = connection.Get();
        batch->m_pAccess->AddRef();
        batch->StartWriter();
      }
      if (batch->IsQueued()) {
        // Only its values are taken now; its round sets them on the update
        // object.
        if (dynamic_cast<CWrite*>(batch->m_pWrite) == nullptr || !TakesScanned(record)) return false;
        if (batch->m_round != nullptr) ++batch->m_nQueuedDuringRounds;
        batch->m_pending.emplace_back();
        batch->Keep(record, true);
        if (batch->m_nPending++ == 0) batch->m_ullFirstPending = GetTickCount64();
        batch->m_bStored = true;
        return true;
      }
      // A direct store writes on the update object: the round goes first.
      batch->FinishRound();
      int id = 0;
      batch->NoteAttachment();
      if (!WriteScanned(*batch->m_pWrite, record, id)) return false;
      record.SetFileID(id);
      batch->Keep(record, false);
      if (batch->m_nPending++ == 0) batch->m_ullFirstPending = GetTickCount64();
      batch->m_bStored = true;
      return true;
    }
    TOVDBPtr<CDBAccess> connection;
    connection.Attach(Connection());
    if (!connection) return false;
    IOVDBWrite* raw = nullptr;
    if (CWrite::Create(*connection.Get(), &raw) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    int id = 0;
    if (!WriteScanned(*write.Get(), record, id)) return false;
    if (const HRESULT r = write->Commit(); r != 0) return WriteFailure(L"CLibraryFileInfo::StoreScannedFileInfo", r);
    record.SetFileID(id);
    return true;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::StoreScannedFileInfo", e);
    return false;
  }
}

// The batch's writer thread: runs one job at a time on a connection of its
// own (the thread's connection of the access map, logged out when the
// thread ends).
class CLibraryStoreBatch::CWriter {
 public:
  CWriter() : m_thread([this] { Run(); }) {}
  ~CWriter() {
    if (m_pAccess != nullptr) m_pAccess->Release();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  CWriter(const CWriter&) = delete;
  CWriter& operator=(const CWriter&) = delete;

  // Runs `job` on the thread; the job before must have been waited for.
  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_job = std::move(job);
      m_bBusy = true;
    }
    m_wake.notify_all();
  }
  // Whether the job posted last has run.
  bool IsDone() {
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_bBusy;
  }
  // Waits until the job posted last has run.
  void Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [&] { return !m_bBusy; });
  }
  // The thread's connection, attached (a reference the caller releases);
  // null when it has none.
  CDBAccess* Connection() {
    if (m_pAccess == nullptr) {
      Post([this] {
        TOVDBPtr<CDBAccessMap> map;
        if (!CDBAccessMap::GetInstance(map, false) || !map) return;
        m_bLoggedIn = true;
        CErrorStatus status;
        CDBAccess* access = map->GetDBAccessPtr(status);
        if (access != nullptr) access->AddRef();
        m_pAccess = access;
      });
      Wait();
    }
    if (m_pAccess != nullptr) m_pAccess->AddRef();
    return m_pAccess;
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [&] { return m_bStop || m_job != nullptr; });
        if (m_job == nullptr) break;
        job = std::move(m_job);
        m_job = nullptr;
      }
      try {
        job();
      } catch (...) {
        // A job reports its own failures; nothing may end the thread.
      }
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bBusy = false;
      }
      m_done.notify_all();
    }
    if (m_bLoggedIn) CDBAccessMap::LogoutGlobalMap();
  }

  std::mutex m_lock;
  std::condition_variable m_wake, m_done;
  std::function<void()> m_job;
  bool m_bBusy = false, m_bStop = false;
  bool m_bLoggedIn = false;           // the thread has a connection in the access map
  CDBAccess* m_pAccess = nullptr;     // counted
  std::thread m_thread;
};

// The queued records handed over together: copies of their values, their
// completions, and what the writer thread answered.
struct CLibraryStoreBatch::CRound {
  std::vector<CFileInfo> records;
  std::vector<std::function<void(bool, int)>> done;
  std::vector<CWrite::CQueuedResult> results;  // none when the round trip failed
  bool ok = false;
  bool commit = false;     // the round commits the transaction after its records
  bool committed = false;  // and its commit worked
  bool lost = false;          // the connection was lost when the records were written
  bool lostAtCommit = false;  // or when the commit returned
  OvOSAL::OvString failure;  // the writer's last failure text
};

namespace {
std::mutex g_roundHookLock;
std::function<void()> g_roundHook;
}  // namespace

void CLibraryStoreBatch::SetRoundHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(g_roundHookLock);
  g_roundHook = std::move(hook);
}

CLibraryStoreBatch::CLibraryStoreBatch() = default;

CLibraryStoreBatch::~CLibraryStoreBatch() {
  Commit();
  if (m_pWrite != nullptr) m_pWrite->Release();
  m_pWrite = nullptr;
  if (m_pAccess != nullptr) m_pAccess->Release();
  m_pAccess = nullptr;
  m_writer.reset();
}

void CLibraryStoreBatch::StartWriter() {
  if (!m_writer) m_writer = std::make_unique<CWriter>();
}

CDBAccess* CLibraryStoreBatch::WriterConnection() {
  StartWriter();
  return m_writer->Connection();
}

void CLibraryStoreBatch::OnWritten(std::function<void(bool, int)> done) {
  if (!m_pending.empty()) m_pending.back() = std::move(done);
}

void CLibraryStoreBatch::Keep(const CFileInfo& record, bool queued) { m_kept.push_back(CKept{record, queued, {}, false}); }

void CLibraryStoreBatch::NoteAttachment() {
  if (m_pAccess == nullptr) return;
  for (const CKept& kept : m_kept)
    if (!kept.queued) return;  // a record of the transaction is written: its attachment is noted
  // Nothing is written into a transaction yet: a connection without an
  // attachment attaches first, so that only a loss from here on counts.
  if (!m_pAccess->IsAttached()) {
    CErrorStatus status;
    RunWithRetry(m_pAccess, status, []() -> HRESULT { return 0; });
  }
  m_nAttachment = m_pAccess->GetAttachmentNumber();
}

bool CLibraryStoreBatch::ConnectionLost() const {
  return m_pAccess != nullptr && (!m_pAccess->IsAttached() || m_pAccess->GetAttachmentNumber() != m_nAttachment);
}

bool CLibraryStoreBatch::StartRound(bool commit) {
  if (m_pending.empty() && !commit) return false;
  auto round = std::make_unique<CRound>();
  round->commit = commit;
  // The first queued records, at most kRoundRecords: the queued kept
  // records are those of the completions, in their order. A commit takes
  // the records written before and these into its transaction; the
  // records left queued wait for the next.
  const size_t count = std::min(m_pending.size(), kRoundRecords);
  round->done.assign(std::make_move_iterator(m_pending.begin()),
                     std::make_move_iterator(m_pending.begin() + static_cast<std::ptrdiff_t>(count)));
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
  round->records.reserve(count);
  for (CKept& kept : m_kept) {
    if (kept.queued) {
      if (round->records.size() == count) break;
      round->records.push_back(kept.record);
    }
    if (commit) kept.inCommit = true;
  }
  if (commit) {
    m_nPending = static_cast<int>(m_pending.size());
    m_ullFirstPending = m_pending.empty() ? 0 : GetTickCount64();
  }
  auto* queuing = dynamic_cast<CWrite*>(m_pWrite);
  CRound* r = round.get();
  m_round = std::move(round);
  if (queuing == nullptr) return true;  // nothing written: every record fails
  if (!r->records.empty()) NoteAttachment();
  auto write = [this, queuing, r] {
    {
      std::function<void()> hook;
      {
        std::lock_guard<std::mutex> hold(g_roundHookLock);
        hook = g_roundHook;
      }
      if (hook) hook();
    }
    r->ok = true;
    // A transaction whose attachment went is written again at its commit
    // (Rewrite), with these records: they are not written into another.
    const bool lostBefore = ConnectionLost();
    if (!r->records.empty() && lostBefore) {
      r->ok = false;
      r->lost = true;
    } else if (!r->records.empty()) {
      try {
        // The records whose values the update object took, by their place.
        std::vector<size_t> taken;
        for (size_t i = 0; i < r->records.size(); ++i) {
          if (!CLibraryFileInfo::SetScannedValues(*queuing, r->records[i]) || queuing->QueueExecution() != 0) {
            queuing->Reset();
            continue;
          }
          taken.push_back(i);
        }
        std::vector<CWrite::CQueuedResult> results;
        const HRESULT executed = queuing->ExecuteQueued(&results);
        r->ok = executed == 0 && taken.size() == r->records.size();
        r->results.assign(r->records.size(), CWrite::CQueuedResult{executed != 0 ? executed : OVDB_E_FAIL, -1});
        for (size_t j = 0; j < taken.size() && j < results.size(); ++j) r->results[taken[j]] = results[j];
      } catch (const IBPP::Exception& e) {
        DatabaseFailure(L"CLibraryStoreBatch::Flush", e);
        r->ok = false;
        r->results.clear();
      } catch (const std::exception& e) {
        t_lastFailure = OvOSAL::OvString(L"CLibraryStoreBatch::Flush: ") + FromUtf8(e.what());
        r->ok = false;
        r->results.clear();
      }
      // The attachment is the batch's alone while the round runs (its
      // owner waits for the round before it writes or attaches anew).
      r->lost = ConnectionLost();
    }
    if (r->commit && (lostBefore || r->lost)) {
      r->lostAtCommit = true;
    } else if (r->commit) {
      try {
        r->committed = queuing->Commit() == 0;
        r->lostAtCommit = ConnectionLost();
      } catch (const IBPP::Exception& e) {
        DatabaseFailure(L"CLibraryStoreBatch::Commit", e);
      } catch (const std::exception& e) {
        t_lastFailure = OvOSAL::OvString(L"CLibraryStoreBatch::Commit: ") + FromUtf8(e.what());
      }
    }
    r->failure = CLibraryFileInfo::TakeLastFailure();
  };
  if (m_writer) {
    m_writer->Post(std::move(write));
  } else {
    write();
  }
  return true;
}

bool CLibraryStoreBatch::IsRoundDone() const { return !m_round || !m_writer || m_writer->IsDone(); }

bool CLibraryStoreBatch::FinishRound() {
  if (!m_round) return true;
  if (m_writer) m_writer->Wait();
  const std::unique_ptr<CRound> round = std::move(m_round);
  // The writer's failure is this thread's (the completions read it).
  if (!round->failure.IsEmpty()) t_lastFailure = round->failure;
  std::vector<std::function<void(bool, int)>>& pending = round->done;
  const std::vector<CWrite::CQueuedResult>& results = round->results;
  bool ok = round->ok;
  // The kept records of the round, in its order (those queued since come
  // after them).
  std::vector<size_t> queued;
  for (size_t k = 0; k < m_kept.size() && queued.size() < pending.size(); ++k)
    if (m_kept[k].queued) queued.push_back(k);
  // Failures while the connection was lost are the lost transaction's:
  // Commit writes those records again with the others.
  const bool lost = round->lost;
  std::vector<bool> refused(m_kept.size(), false);
  for (size_t i = 0; i < pending.size(); ++i) {
    // A record without an answer (the round trip failed) was not written.
    const bool written = i < results.size() && results[i].result == 0 && results[i].fileID >= 0;
    if (i < queued.size()) m_kept[queued[i]].queued = false;
    if (!written) ok = false;
    if (!written && lost && i < queued.size()) {
      m_kept[queued[i]].done = std::move(pending[i]);
      continue;
    }
    if (!written) {
      if (i < results.size()) WriteFailure(L"CLibraryStoreBatch::Flush", results[i].result);
      if (i < queued.size()) refused[queued[i]] = true;
      // Not written, so not waiting for the commit either (a committed
      // round's records are counted no more).
      if (!round->commit && m_nPending > 0) --m_nPending;
    }
    if (pending[i]) pending[i](written, written ? results[i].fileID : -1);
  }
  size_t to = 0;
  for (size_t k = 0; k < m_kept.size(); ++k)
    if (!refused[k]) {
      if (to != k) m_kept[to] = std::move(m_kept[k]);
      ++to;
    }
  m_kept.resize(to);
  if (!round->commit) return ok;
  // The committed transaction's records lead the kept ones; those queued
  // since wait for the next.
  std::vector<CKept> later;
  for (size_t k = 0; k < m_kept.size(); ++k)
    if (!m_kept[k].inCommit) {
      later.assign(std::make_move_iterator(m_kept.begin() + static_cast<std::ptrdiff_t>(k)),
                   std::make_move_iterator(m_kept.end()));
      m_kept.resize(k);
      break;
    }
  bool committed = round->committed;
  if (committed && !round->lostAtCommit)
    m_kept.clear();
  else if (!m_kept.empty())
    committed = Rewrite();
  for (CKept& kept : later) m_kept.push_back(std::move(kept));
  return committed;
}

bool CLibraryStoreBatch::Flush() {
  bool ok = FinishRound();
  while (StartRound(false)) ok = FinishRound() && ok;
  return ok;
}

void CLibraryStoreBatch::FlushInBackground() {
  if (!m_writer) {
    Flush();
    return;
  }
  // The round in flight goes on: these records join the next one, unless
  // the queue is full.
  if (!IsRoundDone() && m_pending.size() < kMostQueued) return;
  FinishRound();
  StartRound(false);
}

bool CLibraryStoreBatch::CommitInBackground() {
  if (!m_writer) {
    Commit();
    return true;
  }
  if (!IsRoundDone() && m_pending.size() < kMostQueued) return false;
  FinishRound();
  if ((m_nPending == 0 && m_kept.empty()) || m_pWrite == nullptr) return false;
  return StartRound(true);
}

bool CLibraryStoreBatch::Commit() {
  // A commit handed over before that failed fails this one too.
  const bool committing = m_round != nullptr && m_round->commit;
  const bool before = FinishRound() || !committing;
  if ((m_nPending == 0 && m_kept.empty() && m_pending.empty()) || m_pWrite == nullptr) return before;
  // The queue beyond one round first, then its last round with the commit.
  while (m_pending.size() > kRoundRecords && StartRound(false)) FinishRound();
  StartRound(true);
  return FinishRound() && before;
}

bool CLibraryStoreBatch::Rewrite() {
  CLogEntry(2) << L"CLibraryStoreBatch::Commit: the transaction of " << static_cast<int>(m_kept.size())
               << L" record(s) was lost, they are written again";
  for (int attempt = 0; attempt < kRewriteTries && !m_kept.empty() && m_pAccess != nullptr; ++attempt) {
    if (attempt > 0) Sleep(kRewriteWaitMs * static_cast<DWORD>(attempt));
    // A new update object: the folders and tags the old one knows may be
    // rows of the lost transaction.
    if (m_pWrite != nullptr) m_pWrite->Release();
    m_pWrite = nullptr;
    if (CWrite::Create(*m_pAccess, &m_pWrite) != 0 || m_pWrite == nullptr) {
      m_pWrite = nullptr;
      continue;
    }
    bool broke = false;
    bool started = false;  // a record of this try was written
    try {
      for (size_t k = 0; k < m_kept.size();) {
        int id = 0;
        CFileInfo& record = m_kept[k].record;
        if (CLibraryFileInfo::WriteScanned(*m_pWrite, record, id)) {
          record.SetFileID(id);
          // The first write may attach anew; a later one that had to means
          // that this try's transaction went as well.
          if (!started) {
            started = true;
            m_nAttachment = m_pAccess->GetAttachmentNumber();
          } else if (ConnectionLost()) {
            broke = true;
            break;
          }
          ++k;
          continue;
        }
        if (!m_pAccess->IsAttached() || (started && ConnectionLost())) {
          broke = true;
          break;
        }
        // Refused by the library on a working connection: not tried again.
        m_notWritten.push_back(CNotWritten{record.GetPath().ToString(), true});
        m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(k));
      }
      if (broke || !started) continue;
      if (m_pWrite->Commit() == 0 && !ConnectionLost()) {
        CLogEntry(3) << L"CLibraryStoreBatch::Commit: " << static_cast<int>(m_kept.size())
                     << L" record(s) written again and committed";
        std::vector<CKept> kept;
        kept.swap(m_kept);
        for (CKept& k : kept)
          if (k.done) k.done(true, k.record.GetFileID());
        return true;
      }
    } catch (const IBPP::Exception& e) {
      DatabaseFailure(L"CLibraryStoreBatch::Commit", e);
    }
  }
  if (m_kept.empty()) return m_notWritten.empty();
  CLogEntry(2) << L"CLibraryStoreBatch::Commit: " << static_cast<int>(m_kept.size())
               << L" record(s) could not be written again: the library's connection stays lost";
  for (const CKept& kept : m_kept) m_notWritten.push_back(CNotWritten{kept.record.GetPath().ToString(), false});
  m_kept.clear();
  return false;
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
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::FlushFileInfo", e);
    return false;
  }
}

bool CLibraryFileInfo::ReadFileInfoById(int fileId, CFileInfo& record) {
  if (fileId <= 0) return false;
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    IOVDBCondition* raw = nullptr;
    if (IOVDBCondition::ConstructNumberColumn(&raw, ovdbciFileID, fileId, ovdbcmpEqual) != 0 || raw == nullptr)
      return false;
    TOVDBPtr<IOVDBCondition> condition;
    condition.Attach(raw);
    TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection.Get(), condition));
    if (!read) return false;
    TOVDBColumnsOfInterest columns;
    for (int column : {ovdbciFileID, ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciFilesize,
                       ovdbciLastWriteTime, ovdbciTitle, ovdbciArtist, ovdbciAlbum, ovdbciStreamlen, ovdbciFileFlags,
                       ovdbciStreamFlags, ovdbciAutoLoudness})
      columns.set(static_cast<size_t>(column));
    if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return false;
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) return false;
    if (!FillFileInfoFromLibraryRow(*row.Get(), record, 0)) return false;
    float loudness = 0;
    if (row->GetAutoLoudness(loudness) == 0) record.SetLoudness(loudness);
    return true;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::ReadFileInfoById", e);
    return false;
  }
}

bool CLibraryFileInfo::StoreLoudness(int fileId, float loudness) {
  if (fileId <= 0) return false;
  std::lock_guard<std::mutex> hold(m_writeLock);
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  return WriteFileRow(*connection.Get(), fileId, [&](IOVDBWrite& write) { return write.SetAutoLoudness(loudness) == 0; });
}

bool CLibraryFileInfo::ClearAnalysisMark(int fileId) {
  if (fileId <= 0) return false;
  std::lock_guard<std::mutex> hold(m_writeLock);
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  return WriteFileRow(*connection.Get(), fileId, [](IOVDBWrite& write) { return write.RemoveStreamFlags(3) == 0; });
}

bool CLibraryFileInfo::StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) {
  (void)prompt;
  (void)messages;
  // Only a record of the library has a row to follow it; a file outside
  // the library is not taken into it by a tag write.
  if (record.GetFileID() <= 0) return true;
  std::lock_guard<std::mutex> hold(m_writeLock);
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  try {
    IOVDBWrite* raw = nullptr;
    if (CWrite::Create(*connection.Get(), &raw) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    write->SetFileID(record.GetFileID());
    write->SetPath(static_cast<const wchar_t*>(record.GetPath()));
    CContentInfo& content = record;
    write->SetTitle(content.GetTitle());
    write->SetArtist(content.GetArtist());
    write->SetAlbum(content.GetAlbum());
    write->SetGenre(content.GetGenre());
    write->SetComment(content.GetComment());
    if (content.HasTrackNumber()) write->SetTrackNr(content.GetTrackNumber());
    StoreDateAndTempo(*write.Get(), record, record.GetFilledFieldMask() | kDateGroup);
    if (record.HasFileSize()) write->SetFilesize(static_cast<LONGLONG>(record.GetFileSize()));
    // The file's time after the write: the row stands for the file as it
    // is now, and a later scan does not take it for changed. A row whose
    // time changes gets the filled-field mask as a whole.
    const LONGLONG modified = ToValue(record.GetModified());
    if (modified != 0) write->SetLastWriteTime(&modified);
    write->AddFACFlags(record.GetFilledFieldMask());
    return write->Execute() == 0 && write->Commit() == 0;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::StoreFileInfo", e);
    return false;
  }
}

bool CLibraryFileInfo::RenameFile(CFileInfo& record, const wchar_t* oldPath) {
  if (record.GetFileID() <= 0 || oldPath == nullptr) return true;
  std::lock_guard<std::mutex> hold(m_writeLock);
  TOVDBPtr<CDBAccess> connection;
  connection.Attach(Connection());
  if (!connection) return false;
  int32_t volumeId = 0;
  try {
    IBPP::Transaction tr = connection->StartReadTransaction();
    IBPP::Statement st = connection->CreateStatement(tr, L"CLibraryFileInfo::RenameFile");
    CSqlStream sql;
    sql << L"SELECT D.C_RefVolumeID FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID "
           L"WHERE F.C_FileID=";
    WriteSqlParam(sql, static_cast<int32_t>(record.GetFileID()));
    ExecuteSql(st, sql);
    const bool found = st->Fetch() && !st->Get(1, volumeId);
    tr->Commit();
    if (!found) return false;
    return FileChangeOn(*connection.Get(), volumeId, oldPath, static_cast<const wchar_t*>(record.GetPath()), ovdbfcMove) == 0;
  } catch (const IBPP::Exception& e) {
    DatabaseFailure(L"CLibraryFileInfo::RenameFile", e);
    return false;
  }
}

namespace {
std::unique_ptr<CLibraryFileInfo> g_program;
}  // namespace

void InstallFileInfoLibrary() {
  if (g_program != nullptr) return;
  g_program = CLibraryFileInfo::CreateForThreads();
  SetFileInfoLibrary(g_program.get());
}

std::vector<OvOSAL::OvString> ProgramLibraryCategories(const OvOSAL::OvString& path) {
  if (g_program == nullptr) return {};
  return g_program->ReadCategories(static_cast<const wchar_t*>(path));
}

void RemoveFileInfoLibrary() {
  if (GetFileInfoLibrary() == g_program.get()) SetFileInfoLibrary(nullptr);
  g_program.reset();
}
