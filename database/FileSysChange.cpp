/*
 * Carries deletions, moves, copies and rewrites in the file system over into the library's tables.
 * There are two routes: one gets a volume identifier with its paths, the other works out the
 * source volume from a local path. Both pick the operation from the two paths and the mode, then
 * meet in shared methods that work on a file identifier or a folder tree. Failures are raised
 * inside the class and come out as results at the free functions. Folder copies and moves list the
 * affected rows first and then commit folder by folder.
 */
#include "database/FileSysChange.h"
#include "database/detail/EngineSlots.h"

#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/Directory.h"
#include "database/EngineLog.h"
#include "database/FileInfo.h"
#include "database/Read.h"
#include "database/VolumeManager.h"
#include "database/Write.h"
#include "database/detail/WriteSupport.h"
#include "foundation/OvFileSystemItem.h"

namespace ovdba {

using OvOSAL::OvFileSystemItem;

namespace {

constexpr const wchar_t* kSource = L"Source\\FileSysChange";

[[noreturn]] void Fail(const wchar_t* context, const OvString& message, HRESULT result) {
  ThrowEngineError(context, message, result);
}

OvString Formatted(const wchar_t* format, const OvString& a) {
  OvString text;
  text.Format(format, static_cast<const wchar_t*>(a));
  return text;
}

bool IsEmptyPath(const wchar_t* path) { return path == nullptr || *path == 0; }

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

// The directory text of a path given with a volume identifier.
OvString DirectoryOf(const OvPath& path) { return detail::NormaliseDirectoryText(path.GetDir()); }

// The directory text of a local folder path (through its path description,
// so that a mapped share's folder is part of it).
OvString LocalDirectoryOf(const CDBFileInfo& folder) { return detail::NormaliseDirectoryText(folder.GetDirectory()); }

// The condition brings its own leading blank, hence none after WHERE. When no volume row matches,
// the subselect yields NULL and a comparison with it selects nothing.
void WriteVolumeSelect(CSqlStream& sql, const CDBFileInfo& info) {
  sql << L"(SELECT C_VolumeID FROM T_Volume WHERE";
  info.WriteVolumeCondition(sql);
  sql << L")";
}

// Checked ahead of any SQL, so the error names the caller's context instead of the one
// WriteVolumeCondition would give.
void CheckLocation(const CDBFileInfo& info, const wchar_t* context) {
  if (info.GetLocation() < ovdbLocationFixed || info.GetLocation() > ovdbLocationNetwork)
    Fail(context, L"unexpected Locationtype!", OVDB_E_INVALIDARG);
}

// ---- the access map's slots ---------------------------------------------------
void LocalFileChangeSlot(CDBAccess& access, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  CFileSysChange(&access).LocalFileChange(oldPath, newPath, mode);
}

void FileChangeSlot(CDBAccess& access, int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  CFileSysChange(&access).FileChange(volumeId, oldPath, newPath, mode);
}

}  // namespace

// Fills only empty slots, so a slot set earlier is kept and repeated calls change nothing.
void RegisterFileChangeSlots() {
  COVDBAccessSlots& slots = OVDBAccessSlots();
  if (!slots.localFileChange) slots.localFileChange = &LocalFileChangeSlot;
  if (!slots.fileChange) slots.fileChange = &FileChangeSlot;
}


// ---- entry points -------------------------------------------------------------------
HRESULT FileChangeOn(CDBAccess& access, int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  CErrorStatus status;
  // CFileSysChange reports failure by raising, so 0 is reached only when the whole change ran
  // through. A repeated attempt starts again from the first step with a new object.
  return RunWithRetry(&access, status, [&]() -> HRESULT {
    CFileSysChange(&access).FileChange(volumeId, oldPath, newPath, mode);
    return 0;
  });
}

HRESULT LocalFileChangeOn(CDBAccess& access, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  CErrorStatus status;
  return RunWithRetry(&access, status, [&]() -> HRESULT {
    CFileSysChange(&access).LocalFileChange(oldPath, newPath, mode);
    return 0;
  });
}

HRESULT FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  // The slots must be in place before the access map is asked, because the map reaches the code
  // here through them.
  RegisterFileChangeSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->FileChange(volumeId, oldPath, newPath, mode);
}

HRESULT LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  RegisterFileChangeSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->LocalFileChange(oldPath, newPath, mode);
}

// ---- CFileSysChange -----------------------------------------------------------------
CFileSysChange::CFileSysChange(CDBAccess* access) : m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
}

CFileSysChange::~CFileSysChange() {
  if (m_pAccess) m_pAccess->Release();
}

// Chooses the operation for a path on a known volume. An empty old path does nothing, an empty new
// path means removal, and equal paths mean no change. A folder can only go to a folder, while a
// file may go to a file or a folder.
void CFileSysChange::FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  if (IsEmptyPath(oldPath)) return;
  const OvPath oldP(oldPath);
  const bool newEmpty = IsEmptyPath(newPath);
  OvPath newP(newEmpty ? L"" : newPath);
  // Compared without regard to case, so a rename that only changes letter case counts as the same
  // path.
  const bool same = !newEmpty && OvString(oldPath).CompareNoCase(newPath) == 0;
  if (oldP.IsDirectory()) {
    if (newEmpty) return RemoveDir(volumeId, oldP);
    if (same) return;
    if (!newP.IsDirectory())
      Fail(L"CFileSysChange::FileChange", L"howto move a dir into a single file?", OVDB_E_INVALIDARG);
    if (mode == ovdbfcMove)
      MoveDir(volumeId, oldP, newP);
    else
      CopyDir(volumeId, oldP, newP);
    return;
  }
  if (newEmpty) return RemoveFile(volumeId, oldP);
  if (same) return;
  // A file sent to a folder keeps its name: "\a\x.mp3" to "\b\" becomes "\b\x.mp3".
  if (newP.IsDirectory()) newP.SetFileNameAndExt(oldP.GetFileNameAndExt());
  CopyOrMoveFile(volumeId, oldP, newP, mode);
}

// Makes the same choices as FileChange, with one difference: a file reported with equal paths has
// been rewritten in place, so its stored date is refreshed. The volume is not given and is derived
// from the path later.
void CFileSysChange::LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode) {
  if (IsEmptyPath(oldPath)) return;
  const OvPath oldP(oldPath);
  const bool newEmpty = IsEmptyPath(newPath);
  OvPath newP(newEmpty ? L"" : newPath);
  const bool same = !newEmpty && OvString(oldPath).CompareNoCase(newPath) == 0;
  if (oldP.IsDirectory()) {
    if (newEmpty) return RemoveLocalDir(oldP);
    if (same) return;
    if (!newP.IsDirectory())
      Fail(L"CFileSysChange::LocalFileChange", L"howto move a dir into a single file?", OVDB_E_INVALIDARG);
    if (mode == ovdbfcMove)
      MoveLocalDir(oldP, newP);
    else
      CopyLocalDir(oldP, newP);
    return;
  }
  if (newEmpty) return RemoveLocalFile(oldP);
  if (same) return RefreshFileDate(oldP);
  if (newP.IsDirectory()) newP.SetFileNameAndExt(oldP.GetFileNameAndExt());
  CopyOrMoveLocalFile(oldP, newP, mode);
}

// ---- files ------------------------------------------------------------------------------
int CFileSysChange::VolumeFileID(IBPP::Statement& st, int volumeId, const OvPath& path) {
  // Returns the identifier, 0 when no such file is stored, or -1 when the row has no readable
  // identifier. Callers must tell the last two apart.
  CSqlStream sql;
  sql << L"SELECT C_FileID FROM T_Files WHERE C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE "
         L"C_Filename=";
  WriteSqlParam(sql, path.GetFileNameAndExt());
  sql << L") AND C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=";
  WriteSqlParam(sql, DirectoryOf(path));
  sql << L" AND C_RefVolumeID=";
  WriteSqlParam(sql, static_cast<int32_t>(volumeId));
  sql << L")";
  detail::LogStatement(4, L"CFileSysChange::GetFileID: ", sql);
  ExecuteSql(st, sql);
  if (!st->Fetch()) return 0;
  int32_t id = 0;
  if (detail::GetInt32(st, 1, id)) return -1;
  return id;
}

// The local counterpart of VolumeFileID, done through a CRead with a path condition. It returns 0
// for a file not in the library and raises for every other failure, so callers need no test for
// negative values.
int CFileSysChange::LocalFileID(const OvPath& path, const wchar_t* context) {
  CDBFileInfo info(path, true);
  CheckLocation(info, L"CopyOrMoveFileEntry::GetFileID");
  TOVDBPtr<IOVDBCondition> condition(new CLocalFileCnd(info));
  TOVDBPtr<CRead> read(new CRead(m_pAccess, condition));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  HRESULT r = read->AddColumnOfInterest(columns, FALSE);
  if (r == 0) r = read->Execute(0);
  if (r < 0) Fail(context, L"GetFileID failed!", r);
  TOVDBPtr<IOVDBDataSet> row;
  r = read->Fetch(&row);
  // Tested before the general failure check, so that an unknown file is not reported as an error.
  if (r == OVDB_E_NO_MORE_ROWS) return 0;
  int id = 0;
  if (r < 0 || row->GetFileID(id) < 0) Fail(context, L"GetFileID failed!", OVDB_E_FAIL);
  return id;
}

// Unlike the local route, a file missing from the library is an error here. The lookup has its own
// read transaction, which is over before CopyOrMoveFileEntry opens one for writing.
void CFileSysChange::CopyOrMoveFile(int volumeId, const OvPath& oldPath, const OvPath& newPath, int mode) {
  const wchar_t* context = L"CFileSysChange::CopyOrMoveFile";
  int id = 0;
  {
    IBPP::Transaction tr = m_pAccess->StartReadNoWaitTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    id = VolumeFileID(st, volumeId, oldPath);
    if (id == 0) Fail(context, L"fetch fail", OVDB_E_FAIL);
    if (id < 0) Fail(context, L"could not get file id!", OVDB_E_FAIL);
    st.clear();
    tr->Commit();
  }
  CopyOrMoveFileEntry(id, newPath, mode);
}

void CFileSysChange::CopyOrMoveLocalFile(const OvPath& oldPath, const OvPath& newPath, int mode) {
  const int id = LocalFileID(oldPath, L"CopyOrMoveFile");
  if (id == 0) return;  // not in the library: nothing to follow
  CopyOrMoveFileEntry(id, newPath, mode);
}

// Both routes end here. The target folder, the file name and the change to T_Files share one write
// transaction, so they are stored together. The target's volume comes from newPath alone, never
// from the volume identifier the caller began with.
void CFileSysChange::CopyOrMoveFileEntry(int fileId, const OvPath& newPath, int mode) {
  IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
  IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
  CDBDirectory target(m_pAccess);
  target.InitFromPath(newPath, st);
  int directoryId = -1;
  // Without a folder identifier there is nothing to attach the file to, so the method leaves
  // before any row of T_Files is touched.
  if (target.GetDirectoryID_insert(directoryId, st) < 0 || directoryId < 0) return;
  DWORD directoryFlags = 0;
  if (target.GetDirectoryFlags(directoryFlags) < 0) return;

  CSqlStream name;
  name << L"EXECUTE PROCEDURE SP_GET_FILENAMEID(";
  WriteSqlParam(name, newPath.GetFileNameAndExt());
  name << L")";
  detail::LogStatement(4, L"CopyOrMoveFileEntry : ", name);
  ExecuteSql(st, name);
  int32_t nameId = 0;
  // EXECUTE PROCEDURE delivers its output with the execution itself, so the column is read without
  // a Fetch.
  if (detail::GetInt32(st, 1, nameId)) Fail(L"CopyOrMoveFileEntry", L"no file name id!", OVDB_E_FAIL);

  if (mode == ovdbfcMove) {
    // An entry already at the target is replaced by the moved one.
    CSqlStream replaced;
    replaced << L"DELETE FROM T_Files WHERE C_RefDirectoryID=";
    WriteSqlParam(replaced, static_cast<int32_t>(directoryId));
    replaced << L" AND C_RefFilenameID=";
    WriteSqlParam(replaced, nameId);
    // Leaves out the moved file itself, which may already sit at the target. Moving file 7 to a
    // place held by file 9 deletes 9 and keeps 7.
    replaced << L" AND C_FileID<>";
    WriteSqlParam(replaced, static_cast<int32_t>(fileId));
    detail::LogStatement(4, L"CopyOrMoveFileEntry : ", replaced);
    ExecuteSql(st, replaced);
    // The two lowest file flags follow the target folder's.
    CSqlStream move;
    move << L"UPDATE T_Files SET C_RefFileNameID=";
    WriteSqlParam(move, nameId);
    move << L", C_RefDirectoryID=";
    WriteSqlParam(move, static_cast<int32_t>(directoryId));
    // And-ing with -4 clears bits 0 and 1, and the folder's two bits are then put in. File flags
    // 19 with folder bits 2 become 16 and then 18; the higher bits are kept.
    move << L", C_FileFlags=bin_or(bin_and(C_FileFlags,-4),";
    WriteSqlParam(move, static_cast<int32_t>(directoryFlags & 3));
    move << L") WHERE C_FileID=";
    WriteSqlParam(move, static_cast<int32_t>(fileId));
    detail::LogStatement(4, L"CopyOrMoveFileEntry : ", move);
    ExecuteSql(st, move);
  } else {
    CSqlStream copy;
    // The source row stays. The procedure gets the source file, the target folder and the name
    // identifier, and nothing already at the target is deleted from here.
    copy << L"EXECUTE PROCEDURE SP_COPY_ENTRY(";
    WriteSqlParam(copy, static_cast<int32_t>(fileId));
    copy << L",";
    WriteSqlParam(copy, static_cast<int32_t>(directoryId));
    copy << L",";
    WriteSqlParam(copy, nameId);
    copy << L");";
    detail::LogStatement(4, L"CopyOrMoveFileEntry : ", copy);
    ExecuteSql(st, copy);
  }
  st.clear();
  tr->Commit();
}

// The backup records that name the file go first, then the file row. One transaction covers both,
// so neither is removed without the other.
void CFileSysChange::RemoveFileEntry(int fileId) {
  IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
  IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
  for (const wchar_t* text : {L"DELETE FROM T_BackupInfo WHERE C_BackupFile=", L"DELETE FROM T_Files WHERE C_FileID="}) {
    CSqlStream sql;
    sql << text;
    WriteSqlParam(sql, static_cast<int32_t>(fileId));
    detail::LogStatement(4, L"CFileSysChange::RemoveFile: ", sql);
    ExecuteSql(st, sql);
  }
  st.clear();
  tr->Commit();
}

// A file the library does not know is simply ignored, since the wanted state is already reached.
// Only an unreadable identifier is raised.
void CFileSysChange::RemoveFile(int volumeId, const OvPath& path) {
  int id = 0;
  {
    IBPP::Transaction tr = m_pAccess->StartReadNoWaitTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    id = VolumeFileID(st, volumeId, path);
    st.clear();
    tr->Commit();
  }
  if (id == 0) return;
  if (id < 0) Fail(L"CFileSysChange::RemoveFile", L"could not get file id!", OVDB_E_FAIL);
  RemoveFileEntry(id);
}

void CFileSysChange::RemoveLocalFile(const OvPath& path) {
  const int id = LocalFileID(path, L"CopyOrMoveFileEntry::GetFileID");
  if (id == 0) return;
  RemoveFileEntry(id);
}

// Compares the write time on disk with the stored one and writes only when they differ. Reasons to
// do nothing, such as a vanished file, an unsuitable location or no library entry, end the method
// quietly; failures of the query or of the write are raised.
void CFileSysChange::RefreshFileDate(const OvPath& path) {
  OvFileSystemItem item(path);
  if (!item.IsValid()) return;
  const int64_t current = FileTimeValue(item.GetLastWriteTime());
  CDBFileInfo info(path, true);
  if (info.GetLocation() < ovdbLocationFixed || info.GetLocation() > ovdbLocationNetwork) return;
  TOVDBPtr<IOVDBCondition> condition(new CLocalFileCnd(info));
  TOVDBPtr<CRead> read(new CRead(m_pAccess, condition));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciLastWriteTime);
  const wchar_t* context = L"CFileSysChange::LocalFileChange";
  HRESULT r = read->AddColumnOfInterest(columns, FALSE);
  if (r == 0) r = read->Execute(0);
  if (r < 0) Fail(context, L"refresh of file date failed", r);
  TOVDBPtr<IOVDBDataSet> row;
  if (read->Fetch(&row) != 0) return;
  int id = 0;
  if (row->GetFileID(id) < 0) return;
  LONGLONG stored = 0;
  // A stored time that cannot be read does not count as equal, so such a row gets the current time
  // written.
  if (row->GetLastWriteTime(stored) == 0 && stored == current) return;
  TOVDBPtr<IOVDBWrite> write;
  r = CWrite::Create(*m_pAccess, &write);
  if (r == 0) r = write->SetFileID(id);
  // The setter takes a LONGLONG pointer, and int64_t may be a different type of the same size,
  // whose address would not convert.
  const LONGLONG time = current;
  if (r == 0) r = write->SetLastWriteTime(&time);
  if (r == 0) r = write->Execute();
  if (r == 0) r = write->Commit();
  if (r < 0) Fail(context, L"refresh of file date failed", r);
}

// ---- folder trees ---------------------------------------------------------------------
void CFileSysChange::RemoveTree(const OvString& directory, const std::function<void(CSqlStream&)>& volume) {
  auto tree = [&](CSqlStream& sql) {
    sql << L"SELECT C_DirectoryID FROM T_Directory WHERE ";
    detail::WriteSubtreeCondition(sql, L"C_Directory", directory);
    sql << L" AND C_RefVolumeID=";
    volume(sql);
  };
  // One transaction: the entries and the folder rows go together.
  IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
  IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
  // The order matters: backup records are found through the file rows, and file rows through the
  // folder rows. Deleting folders or files earlier would leave these subselects with nothing to
  // find.
  CSqlStream backups;
  backups << L"DELETE FROM T_BackupInfo WHERE C_BackupFile IN (SELECT C_FileID FROM T_Files WHERE C_RefDirectoryID IN (";
  tree(backups);
  backups << L"))";
  detail::LogStatement(4, L"CFileSysChange::RemoveDir: ", backups);
  ExecuteSql(st, backups);
  CSqlStream files;
  files << L"DELETE FROM T_Files WHERE C_RefDirectoryID IN (";
  tree(files);
  files << L")";
  detail::LogStatement(4, L"CFileSysChange::RemoveDir: ", files);
  ExecuteSql(st, files);
  // Folders that backup records still name stay.
  CSqlStream folders;
  folders << L"DELETE FROM T_Directory WHERE ";
  detail::WriteSubtreeCondition(folders, L"C_Directory", directory);
  folders << L" AND C_RefVolumeID=";
  volume(folders);
  folders << L" AND NOT EXISTS (SELECT C_DirectoryID FROM T_Backupinfo WHERE "
             L"T_Backupinfo.C_DirectoryID=T_Directory.C_DirectoryID)";
  detail::LogStatement(4, L"CFileSysChange::RemoveDir: ", folders);
  ExecuteSql(st, folders);
  st.clear();
  tr->Commit();
}

void CFileSysChange::RemoveDir(int volumeId, const OvPath& path) {
  RemoveTree(DirectoryOf(path), [volumeId](CSqlStream& sql) { WriteSqlParam(sql, static_cast<int32_t>(volumeId)); });
}

void CFileSysChange::RemoveLocalDir(const OvPath& path) {
  CDBFileInfo info(path, false);
  CheckLocation(info, L"CFileSysChange::RemoveLocalDir");
  // The callback holds the path description by reference, which is enough because RemoveTree uses
  // it only until it returns.
  RemoveTree(LocalDirectoryOf(info), [&info](CSqlStream& sql) { WriteVolumeSelect(sql, info); });
}

// Finds the volume row by location and serial, or by share root for a network place. Copying or
// moving a tree needs a real identifier, so an unknown volume is raised rather than returned as 0.
int CFileSysChange::LocalVolumeID(const OvPath& path, const wchar_t* context) {
  CDBFileInfo info(path, false);
  CheckLocation(info, context);
  IBPP::Transaction tr = m_pAccess->StartReadTransaction();
  IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
  CSqlStream sql;
  sql << L"SELECT C_VolumeID FROM T_Volume WHERE";
  info.WriteVolumeCondition(sql);
  const OvString prefix = OvString(context) + L": ";
  detail::LogStatement(4, prefix, sql);
  ExecuteSql(st, sql);
  if (!st->Fetch()) Fail(context, L"wrong volume ID", OVDB_E_INVALIDARG);
  int32_t id = 0;
  if (detail::GetInt32(st, 1, id)) Fail(context, L"could not get source volume ID", OVDB_E_FAIL);
  st.clear();
  tr->Commit();
  return id;
}

void CFileSysChange::CopyDir(int volumeId, const OvPath& oldPath, const OvPath& newPath) {
  CopyTree(volumeId, DirectoryOf(oldPath), newPath);
}

void CFileSysChange::CopyLocalDir(const OvPath& oldPath, const OvPath& newPath) {
  const int volume = LocalVolumeID(oldPath, L"CFileSysChange::CopyLocalDir");
  // The directory text comes from the path description, so for a mapped drive it includes the
  // folder of the share that the letter stands for.
  CopyTree(volume, LocalDirectoryOf(CDBFileInfo(oldPath, false)), newPath);
}

// Copies the folder rows of a tree to a new place. The source rows are all collected before the
// first copy is made, so folders created inside the same tree are not picked up and copied again.
void CFileSysChange::CopyTree(int volumeId, const OvString& oldDirectory, const OvPath& newPath) {
  const wchar_t* context = L"CFileSysChange::CopyLocalDir";
  struct CRow {
    int id;
    OvString directory;
    COptional<int64_t> created;
  };
  std::vector<CRow> rows;
  {
    IBPP::Transaction tr = m_pAccess->StartReadTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"SELECT C_DirectoryID,C_Directory,C_DirectoryType,C_FolderCreationTm FROM T_Directory WHERE "
           L"C_RefVolumeID=";
    WriteSqlParam(sql, static_cast<int32_t>(volumeId));
    sql << L" AND ";
    detail::WriteSubtreeCondition(sql, L"C_Directory", oldDirectory);
    // A parent's text is the beginning of its children's, so this order handles each parent before
    // the folders in it.
    sql << L" ORDER BY C_Directory";
    detail::LogStatement(4, L"CFileSysChange::CopyDir: ", sql);
    ExecuteSql(st, sql);
    while (st->Fetch()) {
      CRow row;
      int32_t id = 0, type = 0;
      if (detail::GetInt32(st, 1, id) || detail::GetText(st, 2, row.directory) || detail::GetInt32(st, 3, type))
        continue;
      // Only folders of type 0 are copied; rows with an unreadable identifier, text or type were
      // dropped just above.
      if (type != 0) continue;
      row.id = id;
      int64_t created = 0;
      // An unreadable creation time stays unset, and the copy is then made without one.
      if (!detail::GetInt64(st, 4, created)) row.created = created;
      rows.push_back(row);
    }
    st.clear();
    tr->Commit();
  }
  OvString target = newPath.ToString();
  OvPath::VerifyTrailingBackSlash(target);
  for (const CRow& row : rows) {
    // The cut below relies on the row beginning with the old directory. Any other row would yield
    // a meaningless target path, so it stops the copy.
    if (row.directory.GetLength() < oldDirectory.GetLength() ||
        row.directory.Left(oldDirectory.GetLength()).CompareNoCase(oldDirectory) != 0) {
      OvString message;
      message.Format(L"Error while trying to make relative path from \"%s\" expected subdir of \"%s\"",
                     static_cast<const wchar_t*>(row.directory), static_cast<const wchar_t*>(target));
      Fail(context, message, OVDB_E_FAIL);
    }
    // With old directory "\Music\" and target "D:\Save\", row "\Music\Pop\" leaves "Pop\" and is
    // copied to "D:\Save\Pop\". The top folder leaves nothing and becomes the target itself.
    const OvString below = row.directory.Mid(oldDirectory.GetLength());
    // Each folder is committed on its own, so a failure later in the loop leaves the folders
    // before it copied.
    IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    CDBDirectory copy(m_pAccess);
    copy.InitFromPath(target + below, st);
    // Set before the identifier is asked for, since that call may insert the row.
    if (row.created.IsSet()) copy.SetFolderCreationTime(row.created.Get());
    int newId = -1;
    if (copy.GetDirectoryID_insert(newId, st) < 0 || newId < 0)
      Fail(context, L"NewDir.GetDirectoryID_insert failed", OVDB_E_FAIL);
    CSqlStream sql;
    sql << L"EXECUTE PROCEDURE SP_COPY_DIRECTORY2(";
    WriteSqlParam(sql, static_cast<int32_t>(row.id));
    sql << L",";
    WriteSqlParam(sql, static_cast<int32_t>(newId));
    sql << L")";
    detail::LogStatement(4, L"CFileSysChange::CopyLocalDir: ", sql);
    ExecuteSql(st, sql);
    st.clear();
    tr->Commit();
  }
}

void CFileSysChange::MoveDir(int volumeId, const OvPath& oldPath, const OvPath& newPath) {
  const wchar_t* context = L"CFileSysChange::MoveDir";
  // Both paths are checked before any transaction starts, so a wrong path leaves the tables
  // unchanged.
  if (!oldPath.HasDirectory()) Fail(context, Formatted(L"wrong old path: %s", oldPath.ToString()), OVDB_E_INVALIDARG);
  if (!newPath.HasDirectory()) Fail(context, Formatted(L"wrong new path: %s", newPath.ToString()), OVDB_E_INVALIDARG);
  MoveTree(volumeId, DirectoryOf(oldPath), newPath);
}

void CFileSysChange::MoveLocalDir(const OvPath& oldPath, const OvPath& newPath) {
  const wchar_t* context = L"CFileSysChange::MoveLocalDir";
  if (!oldPath.HasDirectory()) Fail(context, Formatted(L"wrong old path: %s", oldPath.ToString()), OVDB_E_INVALIDARG);
  if (!newPath.HasDirectory()) Fail(context, Formatted(L"wrong new path: %s", newPath.ToString()), OVDB_E_INVALIDARG);
  const int volume = LocalVolumeID(oldPath, context);
  MoveTree(volume, LocalDirectoryOf(CDBFileInfo(oldPath, false)), newPath);
}

// Moves a tree by rewriting the text, parent and volume of its folder rows. The rows keep their
// identifiers, so files and backup records that refer to them follow without being changed. The
// volume identifier describes the source only; the target volume is taken from newPath.
void CFileSysChange::MoveTree(int volumeId, const OvString& oldDirectory, const OvPath& newPath) {
  const wchar_t* log = L"CFileSysChange::MoveDir: ";
  // The target folder and its parents exist first.
  {
    IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    CDBDirectory target(m_pAccess);
    target.InitFromPath(newPath, st);
    if (target.GetStatus() < 0) Fail(L"CFileSysChange::MoveDir", L"no target directory!", target.GetStatus());
    // Committed before the loop, whose lookups need the target's rows. The top folder of the tree
    // then finds this very row at its new place and absorbs it in the merge below.
    target.CommitOn(st);
    st.clear();
    tr->Commit();
  }
  const CDBFileInfo newInfo(newPath, false);
  const OvString newDirectory = LocalDirectoryOf(newInfo);

  struct CRow {
    int id;
    OvString directory;
    DWORD location;
  };
  std::vector<CRow> rows;
  {
    IBPP::Transaction tr = m_pAccess->StartReadTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    CSqlStream sql;
    // C_Location comes from the source's volume row and is kept with each folder to decide later
    // whether a flag must be cleared.
    sql << L"SELECT C_DirectoryID,C_Directory,C_Location FROM T_Volume LEFT JOIN t_directory ON C_RefVolumeID = "
           L"C_VolumeID WHERE C_VolumeID=";
    WriteSqlParam(sql, static_cast<int32_t>(volumeId));
    sql << L" AND ";
    detail::WriteSubtreeCondition(sql, L"C_Directory", oldDirectory);
    // Parents must come first: when a child is moved, the search for its new parent finds the
    // parent's row only if that has already been given its new text.
    sql << L" ORDER BY C_Directory";
    detail::LogStatement(4, log, sql);
    ExecuteSql(st, sql);
    while (st->Fetch()) {
      CRow row;
      int32_t id = 0, location = 0;
      if (detail::GetInt32(st, 1, id) || detail::GetText(st, 2, row.directory) || detail::GetInt32(st, 3, location))
        continue;
      row.id = id;
      row.location = static_cast<DWORD>(location);
      rows.push_back(row);
    }
    st.clear();
    tr->Commit();
  }

  for (const CRow& row : rows) {
    // Swaps the leading part: with "\Music\" moving to "\Audio\", the row "\Music\Pop\" becomes
    // "\Audio\Pop\".
    const OvString newText = newDirectory + row.directory.Mid(oldDirectory.GetLength());
    // Moving from elsewhere onto a fixed disk drops the system bit.
    const bool clearFlag = row.location != ovdbLocationFixed && newInfo.GetLocation() == ovdbLocationFixed;
    const int32_t r = row.id;
    IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    // All statements of one folder share st, so a fetched value must be copied out before the next
    // call of run.
    auto run = [&](CSqlStream& sql) {
      detail::LogStatement(4, log, sql);
      ExecuteSql(st, sql);
    };

    // A row that the target already has is merged into the moved one.
    CSqlStream find;
    find << L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=";
    WriteSqlParam(find, newText);
    find << L" AND C_RefVolumeID=";
    WriteVolumeSelect(find, newInfo);
    // Keeps the moved row from being taken for its own rival when its text and volume do not
    // change.
    find << L" AND C_DirectoryID<>";
    WriteSqlParam(find, r);
    run(find);
    int32_t existing = 0;
    const bool targetExists = st->Fetch() && !detail::GetInt32(st, 1, existing);
    if (targetExists) {
      // Target entries the move would duplicate go; the others join the row.
      CSqlStream duplicates;
      // The moved folder's entries win. If the target row holds names 5 and 6 and the moved row 6
      // and 7, the target's 6 is deleted, and after the next step the moved row holds 5, 6 and 7.
      duplicates << L"DELETE FROM T_Files WHERE C_RefDirectoryID=";
      WriteSqlParam(duplicates, existing);
      duplicates << L" AND C_RefFilenameID IN (SELECT C_RefFilenameID FROM T_Files WHERE C_RefDirectoryID=";
      WriteSqlParam(duplicates, r);
      duplicates << L")";
      run(duplicates);
      // Files, backup records and child folders are all turned to the moved row before the old
      // target row is dropped, so none of them is left naming a deleted folder.
      for (const wchar_t* text : {L"UPDATE T_Files SET C_RefDirectoryID=? WHERE C_RefDirectoryID=?",
                                  L"UPDATE T_BackupInfo SET C_DirectoryID=? WHERE C_DirectoryID=?",
                                  L"UPDATE T_Directory SET C_RefParentDirID=? WHERE C_RefParentDirID=?"}) {
        CSqlStream repoint;
        repoint << text;
        // The parameters are bound by position: first the new value, the moved row, then the one
        // searched for, the old target row.
        repoint.Params().Add(r);
        repoint.Params().Add(existing);
        run(repoint);
      }
      CSqlStream drop;
      drop << L"DELETE FROM T_Directory WHERE C_DirectoryID=";
      WriteSqlParam(drop, existing);
      run(drop);
    }
    if (clearFlag) {
      CSqlStream flags;
      // And-ing with -2 clears bit 0 alone, so 19 becomes 18. Running after the merge, it also
      // reaches the files that came over from the target row.
      flags << L"UPDATE T_Files SET C_FileFlags=bin_and(C_FileFlags,-2) WHERE C_RefDirectoryID=";
      WriteSqlParam(flags, r);
      flags << L";";
      run(flags);
    }
    // The parent of the moved folder in its new place.
    COptional<int32_t> parent;
    // A folder with no parent text leaves the parent unset, as does a parent that is not stored;
    // the update then writes the unset value in place of the old parent.
    const OvString parentText = detail::ParentDirectoryText(newText);
    if (!parentText.IsEmpty()) {
      CSqlStream up;
      up << L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=";
      WriteSqlParam(up, parentText);
      up << L" AND C_RefVolumeID=";
      WriteVolumeSelect(up, newInfo);
      run(up);
      int32_t id = 0;
      if (st->Fetch() && !detail::GetInt32(st, 1, id)) parent = id;
    }
    CSqlStream move;
    // Comes last because until the merge is done another row may hold the same text on the same
    // volume.
    move << L"UPDATE T_Directory SET C_Directory=";
    WriteSqlParam(move, newText);
    move << L", C_RefParentDirID=";
    WriteOptional(move, parent);
    if (clearFlag) move << L", C_DirectoryFlags=bin_and(C_DirectoryFlags,-2)";
    move << L", C_RefVolumeID=";
    WriteVolumeSelect(move, newInfo);
    move << L" WHERE C_DirectoryID=";
    WriteSqlParam(move, r);
    run(move);
    st.clear();
    tr->Commit();
  }
}

// ---- file identifier by path ------------------------------------------------------------
int GetFileIDOfPath(CDBAccess& access, const CDBFileInfo& file, bool insert, IBPP::Transaction* transaction) {
  const wchar_t* context = L"CDBDirInfo::GetDirID";
  IBPP::Transaction tr;
  // A null pointer and an empty transaction handle both count as no transaction given. An owned
  // one is opened for writing only when a missing file may be added.
  const bool owned = !(transaction && *transaction);
  if (owned)
    tr = insert ? access.StartWriteTransaction() : access.StartReadTransaction();
  else
    tr = *transaction;
  if (!tr->Started()) tr->Start();
  int32_t id = 0;
  bool found = false;
  {
    // The inner block ends the statement's life before the transaction is committed further down.
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"SELECT C_FileID FROM T_Files WHERE C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE "
           L"C_Filename=";
    WriteSqlParam(sql, file.GetFileName());
    sql << L") AND C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=";
    WriteSqlParam(sql, detail::NormaliseDirectoryText(file.GetDirectory()));
    sql << L" AND C_RefVolumeID=";
    WriteVolumeSelect(sql, file);
    sql << L")";
    detail::LogStatement(4, L"CDBFileInfo::GetFileID ", sql);
    ExecuteSql(st, sql);
    if (st->Fetch()) {
      if (detail::GetInt32(st, 1, id)) Fail(context, L"get failed", OVDB_E_FAIL);
      found = true;
    }
  }
  // Returns 0 for an unknown file when adding is not wanted. A borrowed transaction is left
  // running for its owner.
  if (found || !insert) {
    if (owned) tr->Commit();
    return found ? id : 0;
  }
  TOVDBPtr<IOVDBWrite> write;
  if (CWrite::Create(access, &write) != 0) Fail(context, L"could not construct IOVDBWrite", OVDB_E_FAIL);
  // The file is added through a write object on the same connection, using the full path. The new
  // identifier is taken before Commit, and a failure at any step is raised.
  write->SetPath(file.GetPath());
  HRESULT r = write->Execute();
  if (r < 0) Fail(context, L"IOVDBWrite::execute failed", r);
  int newId = 0;
  r = write->GetFileID(newId);
  if (r < 0) Fail(context, L"IOVDBWrite::GetFileID failed", r);
  r = write->Commit();
  if (r < 0) Fail(context, L"IOVDBWrite::execute failed", r);
  // The caller's transaction sees the new row from now on.
  tr->Commit();
  // A borrowed transaction is handed back running, but it is a new one: whatever the caller had
  // done in it before this call is now committed and can no longer be rolled back.
  if (!owned) tr->Start();
  return newId;
}

}  // namespace ovdba
