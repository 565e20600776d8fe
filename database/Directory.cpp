/*
 * Reads, creates, changes and deletes rows of T_Directory and walks sets of them for the
 * IOVDBDirectory and IOVDBDirIterator interfaces. A CDBDirectory is one folder held as plain data
 * plus pending changes: the setters record a change, and Commit writes what is pending in one
 * write transaction. Data enters through FillFromRow, from a selected row, or through Init, which
 * looks the folder up and, if it has no row, takes flags from the nearest folder above and from
 * the disk. Parents are looked up and written by recursion and share the child's prepared
 * statements and row cache, so code that writes rows must also correct the cache.
 */
#include "database/Directory.h"
#include "database/detail/EngineSlots.h"

#include <cwchar>
#include <new>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/FileInfo.h"
#include "database/VolumeManager.h"
#include "database/detail/WriteSupport.h"
#include "foundation/OvFileSystemItem.h"

namespace ovdba {

using OvOSAL::OvFileSystemItem;

namespace {

constexpr const wchar_t* kSource = L"Source\\Directory";
// The order is a contract with FillFromRow, which reads these columns by position, 1 to 13. A
// column inserted in the middle shifts the numbers of those after it.
constexpr const wchar_t* kSelectList =
    L"D.C_Directory,C_Drive,C_VolumeName,C_VolumeSerial,C_FilesystemName,C_Location,D.C_DirectoryType,"
    L"D.C_DirectoryFlags,D.C_DirectoryID,D.C_RefVolumeID,D.C_FolderCreationTm,D.C_RefDirUserID,C_User";
// The left joins keep a folder row that has no owner; C_User is then null, which FillFromRow
// accepts. Missing volume columns make FillFromRow throw instead.
constexpr const wchar_t* kFromPart =
    L" FROM T_Directory D LEFT JOIN T_Volume ON D.C_RefVolumeID=T_Volume.C_VolumeID LEFT JOIN T_User ON "
    L"D.C_RefDirUSerID=T_User.C_UserID";

// Longest directory text accepted, in characters: 252 passes, 253 does not. Init throws on a
// longer one, WriteAbsentRowInsert returns false.
constexpr int kMaxDirectoryText = 252;

// Relies on the location values being ordered, with the network value outside the range. The
// answer decides how a volume is identified: local ones by serial number, network ones by their
// drive text.
bool IsLocalLocation(DWORD location) { return location >= ovdbLocationFixed && location <= ovdbLocationCD; }

// Leaves by exception, so callers need no return after it and may rely on the checked condition
// from there on.
[[noreturn]] void Fail(const wchar_t* context, const OvString& message, HRESULT result) {
  ThrowEngineError(context, message, result);
}

OvString Formatted(const wchar_t* format, const OvString& value) {
  OvString text;
  // The format must hold exactly one wide %s. The cast passes a plain pointer, because an object
  // cannot go through a variable argument list as text.
  text.Format(format, static_cast<const wchar_t*>(value));
  return text;
}

// Appends a name to the list of other owners unless it is there already.
void AppendOwner(CString* others, const OvString& name) {
  // The list may be null: CheckSubtreeUsers accepts callers that want only the yes or no answer.
  if (others == nullptr || name.IsEmpty()) return;
  if (others->Find(static_cast<const wchar_t*>(name)) >= 0) return;
  if (!others->IsEmpty()) *others += L", ";
  *others += static_cast<const wchar_t*>(name);
}

// Hands out a new object with one reference.
template <class T>
void HandOut(TOVDBPtr<T>& object, IOVDBDirectory** out) {
  *out = object.Detach();
}

// ---- the access map's slots ------------------------------------------------
HRESULT GetDirectoryOnMap(CDBAccessMap& map, IOVDBDirectory** out, const wchar_t* path, int locationType,
                          DWORD serial, int) {
  // Cleared first, so a failed connection leaves the caller a null pointer. A null out is not
  // refused here but by GetDirectoryByText further down.
  if (out) *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CDBDirectory::GetDirectory(*access, out, path, locationType, serial);
}

// Same pattern as GetDirectoryOnMap: fetch the map's connection, return its status if there is
// none, and leave checking the arguments to the CDBDirectory method.
HRESULT CreateDirOnMap(CDBAccessMap& map, IOVDBDirectory** out, const wchar_t* directory, int locationType,
                       const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial, const wchar_t* drive,
                       int directoryType) {
  if (out) *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CDBDirectory::CreateDir(*access, out, directory, locationType, volumeName, fileSystemName, serial, drive,
                                 directoryType);
}

// Hands back an iterator that has not run yet. The caller must call Execute before Fetch, which
// otherwise returns OVDB_E_NOT_EXECUTED.
HRESULT CreateDirIteratorOnMap(CDBAccessMap& map, IOVDBDirIterator** out, int flags, int mode) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  CDBDirIterator* iterator = new (std::nothrow) CDBDirIterator(access, flags, mode);
  if (!iterator) return OVDB_E_OUTOFMEMORY;
  // This reference belongs to the caller, who has to release it.
  iterator->AddRef();
  *out = iterator;
  return 0;
}

}  // namespace

// The slots let the access map reach this code through function pointers, so entry points that go
// through the map call this first. Only empty slots are filled: a repeated call changes nothing,
// and a slot set earlier keeps its function.
void RegisterDirectorySlots() {
  COVDBAccessSlots& slots = OVDBAccessSlots();
  if (!slots.getDirectory) slots.getDirectory = &GetDirectoryOnMap;
  if (!slots.createDir) slots.createDir = &CreateDirOnMap;
  if (!slots.createDirIterator) slots.createDirIterator = &CreateDirIteratorOnMap;
}

namespace {


}  // namespace

// ---- CDBDirectory ------------------------------------------------------------
const wchar_t* CDBDirectory::SelectList() { return kSelectList; }
// Belongs with SelectList: the column list uses the alias D and the joined tables that are
// introduced here.
const wchar_t* CDBDirectory::FromPart() { return kFromPart; }

// The status starts as a failure, so an object that FillFromRow, Start or Init has not filled yet
// refuses Commit, Remove and the getters that test it. The reference taken here keeps the
// connection object alive as long as this one; a null connection is tolerated.
CDBDirectory::CDBDirectory(CDBAccess* access) : m_status(OVDB_E_FAIL), m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
}

CDBDirectory::~CDBDirectory() {
  if (m_pAccess) m_pAccess->Release();
}

// Takes the statement's current row, which must come from kSelectList. The detail getters answer
// true when a column has no value: columns 1 to 6 are then an error, the later ones have a
// fallback. Pending changes are not touched, and the status becomes 0 only at the end, so a throw
// leaves the old one.
void CDBDirectory::FillFromRow(IBPP::Statement& row) {
  const wchar_t* context = L"CDBDirectory::CDBDirectory";
  CData& d = m_data;
  int64_t number = 0;
  if (detail::GetText(row, 1, d.directory)) Fail(context, L"no dir!", OVDB_E_INVALIDARG);
  if (detail::GetText(row, 2, d.drive)) Fail(context, L"no drive!", OVDB_E_INVALIDARG);
  if (detail::GetText(row, 3, d.volumeName)) Fail(context, L"no volumename!", OVDB_E_INVALIDARG);
  if (detail::GetInt64(row, 4, number)) Fail(context, L"no volume nr!", OVDB_E_INVALIDARG);
  // Serials are written as signed 32-bit numbers and cast back here, which keeps the bits:
  // 0xFFFFFFFE is stored as -2 and comes back as 0xFFFFFFFE.
  d.serial = static_cast<DWORD>(number);
  if (detail::GetText(row, 5, d.fileSystemName)) Fail(context, L"no FS name!", OVDB_E_INVALIDARG);
  if (detail::GetInt64(row, 6, number)) Fail(context, L"no valid location!", OVDB_E_INVALIDARG);
  d.location = static_cast<DWORD>(number);
  // A null type leaves directoryType as it was, unlike the columns below, which get a fixed value.
  if (!detail::GetInt64(row, 7, number)) d.directoryType = static_cast<DWORD>(number);
  d.flags = detail::GetInt64(row, 8, number) ? 0 : static_cast<DWORD>(number);
  // -1 marks an unknown id. ParentOfNewRow refuses a parent with a negative id, and
  // WriteVolumeOfObject looks the volume up by its properties when volumeID is negative.
  d.directoryID = detail::GetInt64(row, 9, number) ? -1 : static_cast<int>(number);
  d.volumeID = detail::GetInt64(row, 10, number) ? -1 : static_cast<int>(number);
  if (detail::GetInt64(row, 11, number))
    d.folderCreationTime.Reset();
  else
    d.folderCreationTime = number;
  // Three cases come out of this: no owner (ownerKnown false, so IsOwnUserEntry fails), the
  // current user, or somebody else. Without a connection an owner counts as somebody else.
  d.ownerKnown = false;
  d.ownUser = false;
  if (!detail::GetInt64(row, 12, number)) {
    d.ownerKnown = true;
    d.ownUser = m_pAccess && number == m_pAccess->GetUserID_local(nullptr, nullptr);
  }
  OvString user;
  if (detail::GetText(row, 13, user))
    d.userName.Reset();
  else
    d.userName = user;
  d.inLibrary = true;
  m_status = 0;
}

// Makes the object a folder without a row, with status 0, before anything is looked up. It clears
// the flag masks but leaves pendingUser, its name, the new creation time and recursiveAssign
// alone, which is why WriteAbsentRowInsert still has to test for pending changes after calling it.
void CDBDirectory::Start(const OvString& directory, DWORD directoryType, const OvString& drive,
                         const OvString& volumeName, const OvString& fileSystemName, DWORD serial, DWORD location) {
  CData& d = m_data;
  d.inLibrary = false;
  d.flags = 0;
  d.setMask = 0;
  d.clearMask = 0;
  d.directoryID = -1;
  d.volumeID = -1;
  d.inheritedExclusion = false;
  d.folderCreationTime.Reset();
  d.ownerKnown = false;
  d.ownUser = false;
  d.userName.Reset();
  d.directory = directory;
  d.directoryType = directoryType;
  d.drive = drive;
  d.volumeName = volumeName;
  d.fileSystemName = fileSystemName;
  d.serial = serial;
  d.location = location;
  m_status = 0;
}

// Looks in the row cache, then in the set of folders known to be absent, then in the database, and
// only then climbs to the parent. The result is told by inLibrary and m_status: a folder without a
// row is no error, an invalid location sets the status, and a text that is too long throws.
void CDBDirectory::Init(const OvString& directory, DWORD directoryType, const OvString& drive,
                        const OvString& volumeName, const OvString& fileSystemName, DWORD serial, DWORD location,
                        IBPP::Statement& statement) {
  CData& d = m_data;
  Start(directory, directoryType, drive, volumeName, fileSystemName, serial, location);
  if (directory.GetLength() > kMaxDirectoryText)
    Fail(L"CDBDirectory::Init", Formatted(L"path-Component too long: %s", directory), OVDB_E_INVALIDARG);

  CSqlStream sql;
  sql << L"SELECT " << kSelectList << kFromPart << L" WHERE ";
  if (!WriteRowCondition(sql, directory, serial, location, drive)) {
    CLogEntry(3) << L"CDBDirectory::Init invalid volume location : " << location;
    m_status = OVDB_E_INVALIDARG;
    return;
  }
  // The hint is good for one call. It is cleared here so that the next Init asks the database
  // again, and the parent object made below does not get it.
  const bool knownAbsent = m_bKnownAbsent;
  m_bKnownAbsent = false;
  m_bParentInLibrary = false;
  // Without a cache the key stays empty and is not used.
  const std::wstring key = m_pRows ? CRowCache::Key(directory, location, serial, drive) : std::wstring();
  if (m_pRows) {
    auto it = m_pRows->m_rows.find(key);
    if (it != m_pRows->m_rows.end()) {
      // What FillFromRow gave the same row before (pending changes stay).
      const CData& row = it->second;
      d.directory = row.directory;
      d.drive = row.drive;
      d.volumeName = row.volumeName;
      d.serial = row.serial;
      d.fileSystemName = row.fileSystemName;
      d.location = row.location;
      d.directoryType = row.directoryType;
      d.flags = row.flags;
      d.directoryID = row.directoryID;
      d.volumeID = row.volumeID;
      d.folderCreationTime = row.folderCreationTime;
      d.ownerKnown = row.ownerKnown;
      d.ownUser = row.ownUser;
      d.userName = row.userName;
      // The status is already 0 from Start, so a cache hit leaves the object as valid as a fetched
      // row does.
      d.inLibrary = true;
      return;
    }
  }
  // A folder found missing before on the transaction is not asked again.
  if (!knownAbsent && !(m_pRows && m_pRows->m_absent.count(key) != 0)) {
    detail::LogStatement(4, L"CDBDirectory::Init : ", sql);
    // Execute may run a prepared statement instead of the one passed in, so the row has to be read
    // from the returned statement.
    IBPP::Statement found = Execute(statement, sql);
    if (found->Fetch()) {
      FillFromRow(found);
      // The copy carries this object's pending changes too. That does no harm, because a hit takes
      // over the row's fields one by one.
      if (m_pRows) m_pRows->m_rows[key] = m_data;
      return;
    }
    // Later lookups of the same folder skip the query. Whoever inserts the row must erase this key
    // again, as CommitOn does.
    if (m_pRows) m_pRows->m_absent.insert(key);
  }
  // Ends the recursion: the root is one character long and has no parent, so it keeps flags 0 and
  // status 0 from Start.
  if (directory.GetLength() < 2) return;  // the volume's root folder

  // Not in the library: the nearest folder above says what this one inherits.
  CDBDirectory parent(m_pAccess);
  parent.m_pPrepared = m_pPrepared;
  parent.m_pRows = m_pRows;
  parent.Init(detail::ParentDirectoryText(directory), directoryType, drive, volumeName, fileSystemName, serial,
              location, statement);
  // A parent that failed makes the child fail as well.
  m_status = parent.m_status;
  m_bParentInLibrary = parent.m_data.inLibrary;
  // Remembered apart from the flags, because it forbids writing the folder: CheckNewRow and
  // CommitOn throw OVDB_E_PARENT_EXCLUDED when it is set.
  d.inheritedExclusion = (parent.m_data.flags & ovdbdfExcluded) != 0;
  d.flags = parent.m_data.flags & ovdbdfInherited;
  // Has to come after the flags are assigned, since it adds its bits to them.
  LookOnDisk();
}

// Used for folders that have no row. Network folders are left as they are, and so is a path that
// the disk does not know.
void CDBDirectory::LookOnDisk() {
  CData& d = m_data;
  if (!IsLocalLocation(d.location)) return;

  OvString onDisk = d.drive + d.directory;
  OvFileSystemItem item{OvPath(onDisk)};
  if (!item.IsValid()) return;
  // A folder of region entries (type bit 2) is the full path of the
  // recording they belong to: a file on the disk.
  if (!item.IsDirectory() && d.location != ovdbLocationRemovable) {
    // The recording's path stays acceptable and keeps its type; type 3 passes here just as type 2
    // does.
    if ((d.directoryType & 2) != 0) return;
    // A file stands where a folder without that bit was expected. Commit then returns this status
    // and writes nothing.
    m_status = OVDB_E_FAIL;
    return;
  }
  // Hidden and system folders are marked like the file system marks them.
  if (item.IsHidden()) {
    // The bit goes into both fields: flags shows it to readers at once, and setMask makes the next
    // CommitOn write it. The mask is needed because CommitOn replaces flags with what the insert
    // procedure gave the new row.
    d.flags |= ovdbdfHidden;
    d.setMask |= ovdbdfHidden;
  }
  if (item.IsSystem()) {
    d.flags |= ovdbdfSystem;
    d.setMask |= ovdbdfSystem;
  }
  // What the disk says wins over the type passed in, so the real folders above a recording are not
  // written with the recording's type.
  if (item.IsDirectory()) d.directoryType = 0;
}

// Appends the condition for one folder on one volume. For an unknown location it returns false
// before writing anything, so the stream is unchanged in that case.
bool CDBDirectory::WriteRowCondition(CSqlStream& sql, const OvString& directory, DWORD serial, DWORD location,
                                     const OvString& drive) {
  if (!IsLocalLocation(location) && location != ovdbLocationNetwork) return false;
  sql << L"D.C_Directory=";
  WriteSqlParam(sql, directory, ESqlValueKind::directory);
  // The volume is compared once, beside the index key.
  sql << L" AND ";
  // The helper's text has to end where a volume id is expected, because the subselect follows it
  // directly.
  detail::WriteDirectoryKeyCondition(sql, L"D.", directory);
  sql << L"(SELECT C_VolumeID FROM T_Volume WHERE ";
  // A local volume keeps its serial when its drive letter changes, so the letter is not compared.
  // A network folder has only its share text to go by.
  if (IsLocalLocation(location)) {
    sql << L"C_VolumeSerial=";
    WriteSqlParam(sql, static_cast<int32_t>(serial), ESqlValueKind::volumeSerial);
  } else {
    sql << L"C_Drive=";
    WriteSqlParam(sql, drive, ESqlValueKind::drive);
  }
  sql << L" AND C_Location = ";
  WriteSqlParam(sql, static_cast<int32_t>(location), ESqlValueKind::location);
  sql << L")";
  return true;
}

// Splits a full path into the parts Init needs. Failures of the volume manager are reported
// through m_status, so a caller has to check the status after the call. A null path is treated as
// an empty one.
void CDBDirectory::InitFromPath(const wchar_t* fullPath, IBPP::Statement& statement) {
  const OvString text(fullPath ? fullPath : L"");
  OvPath path(text);
  OvString directory = path.GetDir();
  OvString drive;
  OvString volumeName, fileSystemName;
  DWORD serial = 0;
  DWORD location = ovdbLocationNone;
  if (path.IsUNC()) {
    location = ovdbLocationNetwork;
    drive = path.GetRoot();
    OvPath::VerifyTrailingBackSlash(drive);
  } else {
    CVolumeManager& volumes = GetVolumeManager();
    if (!volumes.GetVolumeInformation(text, &volumeName, &serial, nullptr, nullptr, &fileSystemName)) {
      m_status = OVDB_E_FAIL;
      return;
    }
    location = volumes.GetLocation(text);
    if (location == ovdbLocationNetwork) {
      // A drive letter can be mapped to a share. Both the drive and the directory are replaced by
      // their UNC parts, so the folder is found again under another letter or by its UNC path.
      if (!volumes.GetUNCParts(text, drive, directory)) {
        m_status = OVDB_E_FAIL;
        return;
      }
      OvPath::VerifyTrailingBackSlash(drive);
    } else {
      drive = path.GetRoot();
      drive.TrimRight(L"\\/");
    }
  }
  // Type 0 is passed, so Init accepts no file in the folder's place, except on removable volumes,
  // where LookOnDisk does not make that test.
  Init(detail::NormaliseDirectoryText(directory), 0, drive, volumeName, fileSystemName, serial, location,
       statement);
}

std::wstring CDBDirectory::CRowCache::Key(const OvString& directory, DWORD location, DWORD serial,
                                          const OvString& drive) {
  // Written in place: the key is made for every record the update object
  // writes, and the numbers' wide-string conversions went through swprintf.
  const auto appendNumber = [](std::wstring& to, DWORD value) {
    // Enough room: the largest DWORD, 4294967295, has ten digits.
    wchar_t digits[12];
    size_t count = 0;
    do {
      // Digits come out last first, so 120 is stored as 0, 2, 1 and read backwards afterwards. The
      // loop tests at its end, so that 0 still yields one digit.
      digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) to += digits[--count];
  };
  const wchar_t* const folder = static_cast<const wchar_t*>(directory);
  const bool local = IsLocalLocation(location);
  const wchar_t* const volume = local ? nullptr : static_cast<const wchar_t*>(drive);
  std::wstring key;
  // The 24 covers two separators and two numbers of up to ten digits, 22 characters in all, so the
  // string need not grow while it is built.
  key.reserve(std::wcslen(folder) + 24 + (volume ? std::wcslen(volume) : 0));
  key += folder;
  key += L'|';
  appendNumber(key, location);
  key += L'|';
  if (local)
    appendNumber(key, serial);
  else
    key += volume;
  return key;
}

// Returns the statement that holds the result. Without prepared statements that is the one passed
// in; with them it may be another one, run on the same database and transaction, so callers must
// not read from the argument.
IBPP::Statement CDBDirectory::Execute(IBPP::Statement& statement, const CSqlStream& sql) {
  if (m_pPrepared == nullptr) {
    ExecuteSql(statement, sql);
    return statement;
  }
  return m_pPrepared->Run(statement->DatabasePtr(), statement->TransactionPtr(), sql);
}

// Like Execute, for statements that give at most one row. The flag row tells whether one came, so
// no Fetch follows.
IBPP::Statement CDBDirectory::ExecuteOneRow(IBPP::Statement& statement, const CSqlStream& sql, bool& row) {
  if (m_pPrepared == nullptr) {
    row = ExecuteSqlOneRow(statement, sql);
    return statement;
  }
  return m_pPrepared->RunOneRow(statement->DatabasePtr(), statement->TransactionPtr(), sql, row);
}

// The column names carry no alias, so this fits statements on T_Directory alone, as in RemoveOn.
// An object without a volume id finds its volume by location, serial and drive.
void CDBDirectory::WriteVolumeOfObject(CSqlStream& sql) const {
  if (m_data.volumeID >= 0) {
    sql << L"C_RefVolumeID=";
    WriteSqlParam(sql, static_cast<int32_t>(m_data.volumeID));
    return;
  }
  sql << L"C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE";
  CDBFileInfo::WriteVolumeCondition(sql, m_data.location, m_data.serial, m_data.drive);
  sql << L")";
}

// Checks what a new row needs and throws on the first violation. It looks only at the object's own
// data, so WriteAbsentRowInsert can call it without a database.
void CDBDirectory::CheckNewRow() const {
  const wchar_t* context = L"CDBDirectory::Commit";
  const CData& d = m_data;
  if (d.inheritedExclusion) Fail(context, L"parent directory is excluded from DB!", OVDB_E_PARENT_EXCLUDED);
  if (IsLocalLocation(d.location)) {
    if (d.drive.GetLength() != 2 || d.drive[1] != L':') Fail(context, L"wrong drive!", OVDB_E_INVALIDARG);
  } else if (d.location == ovdbLocationNetwork) {
    int separators = 0;
    for (int i = 0; i < d.drive.GetLength(); ++i)
      if (d.drive[i] == L'\\') ++separators;
    const bool ok = d.drive.GetLength() >= 6 && d.drive[0] == L'\\' && d.drive[1] == L'\\' && separators == 4 &&
                    !d.directory.IsEmpty() && d.directory[d.directory.GetLength() - 1] == L'\\';
    if (!ok) Fail(context, Formatted(L"wrong network drive! : %s", d.drive), OVDB_E_INVALIDARG);
  } else {
    Fail(context, L"wrong location!", OVDB_E_INVALIDARG);
  }
  // The root passes, as its single backslash is both the first and the last character.
  if (d.directory.IsEmpty() || d.directory[0] != L'\\' || d.directory[d.directory.GetLength() - 1] != L'\\')
    Fail(context, Formatted(L"wrong directory string! : %s", d.directory), OVDB_E_INVALIDARG);
}

// Gives the parent's id for a row about to be inserted. An unset id with known true means the
// root, which has no parent. The flag known turns false only if the parent has no row and
// writeMissing forbids making one.
COptional<int32_t> CDBDirectory::ParentOfNewRow(IBPP::Statement& statement, bool writeMissing, bool& known) {
  const CData& d = m_data;
  COptional<int32_t> parentID;
  known = true;
  if (d.directory.GetLength() <= 1) return parentID;
  // Missing parents are written first, each before its child.
  CDBDirectory parent(m_pAccess);
  parent.m_pPrepared = m_pPrepared;
  parent.m_pRows = m_pRows;
  parent.Init(detail::ParentDirectoryText(d.directory), d.directoryType, d.drive, d.volumeName, d.fileSystemName,
              d.serial, d.location, statement);
  if (parent.m_status >= 0 && !parent.m_data.inLibrary) {
    if (!writeMissing) {
      known = false;
      return parentID;
    }
    parent.CommitOn(statement);
  }
  // Stops the insert if no parent id could be had, so the child is not written as if it were a
  // root.
  if (parent.m_status < 0 || parent.m_data.directoryID < 0)
    Fail(L"CDBDirectory::Commit", L"no parent id!", OVDB_E_INVALIDARG);
  parentID = parent.m_data.directoryID;
  return parentID;
}

// The arguments stand in the order of the procedure's parameters. The surrounding block has to
// declare DIR_ID, which receives the id, and to add the semicolon. If parentVariable is given, it
// names a block variable that holds the parent's id, and parentID is ignored.
void CDBDirectory::WriteRowCall(CSqlStream& call, const COptional<int32_t>& parentID,
                                const wchar_t* parentVariable) const {
  const CData& d = m_data;
  call << L"EXECUTE PROCEDURE SP_GET_DIRID(";
  WriteSqlParam(call, d.directory, ESqlValueKind::directory);
  call << L",";
  WriteSqlParam(call, static_cast<int32_t>(d.directoryType), ESqlValueKind::directoryType);
  call << L",";
  WriteSqlParam(call, d.volumeName, ESqlValueKind::volumeName);
  call << L",";
  WriteSqlParam(call, static_cast<int32_t>(d.serial), ESqlValueKind::volumeSerial);
  call << L",";
  WriteSqlParam(call, d.fileSystemName, ESqlValueKind::fileSystemName);
  call << L",";
  WriteSqlParam(call, static_cast<int32_t>(d.location), ESqlValueKind::location);
  call << L",";
  WriteSqlParam(call, d.drive, ESqlValueKind::drive);
  call << L",";
  if (parentVariable)
    call << L":" << parentVariable;
  else
    WriteOptional(call, parentID);
  call << L") RETURNING_VALUES :DIR_ID";
}

// Writes an insert into a larger block without asking the database first: the block itself looks
// for the parent and skips the insert if it is missing or excluded. The block must declare
// PARENT_ROW, PARENT_FLAGS, DIR_ID, DIR_FLAGS and NEW_DIR. On false nothing has been added to sql,
// and the folder has to be written another way; the object's data has been reset by Start in
// either case.
bool CDBDirectory::WriteAbsentRowInsert(CSqlStream& sql, const OvString& directory, DWORD directoryType,
                                        const OvString& drive, const OvString& volumeName,
                                        const OvString& fileSystemName, DWORD serial, DWORD location,
                                        bool rootToo) {
  Start(directory, directoryType, drive, volumeName, fileSystemName, serial, location);
  // A volume's root has no parent to take the values from.
  const bool root = directory.GetLength() == 1 && directory[0] == L'\\';
  if (directory.GetLength() > kMaxDirectoryText || (directory.GetLength() < 2 && !(rootToo && root))) return false;
  CSqlStream parent;
  if (!WriteRowCondition(parent, detail::ParentDirectoryText(directory), serial, location, drive)) return false;
  LookOnDisk();
  const CData& d = m_data;
  // A change like this needs an UPDATE after the insert, which the block does not contain. A
  // hidden folder ends up here too, because LookOnDisk puts its bit into setMask.
  if (m_status < 0 || d.setMask != 0 || d.clearMask != 0 || d.newFolderCreationTime.IsSet() ||
      d.pendingUser != TPendingUser::none)
    return false;
  try {
    CheckNewRow();
  } catch (const IBPP::Exception&) {
    return false;  // CommitOn reports it
  }
  // COALESCE makes an empty flags column count as 0, so such a parent does not block the insert.
  sql << L"SELECT FIRST 1 D.C_DirectoryID,D.C_DirectoryFlags FROM T_Directory D WHERE " << parent.TextView()
      << L" INTO :PARENT_ROW,:PARENT_FLAGS;\n  IF ((PARENT_ROW IS NOT NULL AND BIN_AND(COALESCE(PARENT_FLAGS, 0), "
      << static_cast<int32_t>(ovdbdfExcluded) << L") = 0)";
  // Parameters are matched by position, so they are appended in the order their marks appear in
  // the text: the parent's first, then the root value, then the procedure's arguments.
  sql.Params().Append(parent.Params());
  if (rootToo) {
    // The root has no parent row: PARENT_ROW stays null for the procedure.
    sql << L" OR ";
    // The condition reads 1 = 1 for the root and 0 = 1 otherwise. As the value is a parameter, the
    // statement text is the same for both.
    WriteSqlParam(sql, static_cast<int32_t>(root ? 1 : 0));
    sql << L" = 1";
  }
  sql << L") THEN BEGIN\n  ";
  WriteRowCall(sql, COptional<int32_t>(), L"PARENT_ROW");
  // BEGIN stays open after NEW_DIR = 1, so the caller can add statements for the new folder and
  // must write the END.
  sql << L";\n  SELECT C_DirectoryFlags FROM T_Directory WHERE C_DirectoryID=:DIR_ID INTO :DIR_FLAGS;\n  NEW_DIR = 1;";
  // Once the block has run the folder may have a row, so it must not be taken for absent any
  // longer.
  if (m_pRows) m_pRows->m_absent.erase(CRowCache::Key(d.directory, d.location, d.serial, d.drive));
  return true;
}

// Gives the bare insert call if that call is all there is to write, so the caller can put it into
// a statement of its own. False means that the folder has to go through CommitOn.
bool CDBDirectory::WriteRowInsert(CSqlStream& call, IBPP::Statement& statement,
                                  const std::function<void()>& beforeParentWrite) {
  // Missing parents may be written only if the caller supplied the callback; an empty one forbids
  // it.
  const bool writeParents = !m_bParentInLibrary && beforeParentWrite;
  if (!(CommitIsOneStatement() || (writeParents && !m_data.inLibrary && PendingIsRowOnly())) ||
      m_data.inheritedExclusion)
    return false;
  CheckNewRow();
  // Must run before ParentOfNewRow, which can execute inserts at once, ahead of the call that is
  // only being composed here.
  if (writeParents) beforeParentWrite();
  bool parentKnown = false;
  const COptional<int32_t> parentID = ParentOfNewRow(statement, writeParents, parentKnown);
  if (!parentKnown) return false;
  WriteRowCall(call, parentID);
  if (m_pRows) m_pRows->m_absent.erase(CRowCache::Key(m_data.directory, m_data.location, m_data.serial, m_data.drive));
  return true;
}

// Inserts the row if there is none, then writes the pending changes with one UPDATE, then assigns
// the subtree. The later steps need the id that the insert sets. It neither commits the
// transaction nor restores the object: the caller does the first, and Commit puts its saved copy
// back when an attempt fails.
void CDBDirectory::CommitOn(IBPP::Statement& statement) {
  const wchar_t* context = L"CDBDirectory::Commit";
  CData& d = m_data;
  if (d.inheritedExclusion) Fail(context, L"parent directory is excluded from DB!", OVDB_E_PARENT_EXCLUDED);

  if (!d.inLibrary) {
    CheckNewRow();
    bool parentKnown = false;
    const COptional<int32_t> parentID = ParentOfNewRow(statement, true, parentKnown);

    // The procedure and what it gave the new row (its flags and its volume)
    // in one block: one round trip for a new folder.
    CSqlStream call;
    WriteRowCall(call, parentID);
    CSqlStream row;
    row << L"SELECT C_DirectoryFlags,C_RefVolumeID FROM T_Directory WHERE C_DirectoryID=:DIR_ID "
           L"INTO :DIR_FLAGS,:VOLUME_ID";
    CSqlStream sql;
    detail::WriteExecuteBlock({&call, &row}, L"DIR_ID INTEGER, DIR_FLAGS INTEGER, VOLUME_ID INTEGER", sql);
    detail::LogStatement(4, L"CDBDirIterator::Execute_intern: ", sql);
    // The block suspends once: its row comes with its execution.
    bool madeRow = false;
    IBPP::Statement made = ExecuteOneRow(statement, sql, madeRow);
    int32_t id = 0;
    // The columns come in the order declared for the block: id, flags, volume.
    if (!madeRow || detail::GetInt32(made, 1, id)) Fail(context, L"could not insert dir!", OVDB_E_FAIL);
    d.directoryID = id;
    d.inLibrary = true;
    if (m_pRows) m_pRows->m_absent.erase(CRowCache::Key(d.directory, d.location, d.serial, d.drive));
    int32_t value = 0;
    // The row's flags replace those worked out by Init. The bits found on the disk are still in
    // setMask and come back with the UPDATE below.
    if (!detail::GetInt32(made, 2, value)) d.flags = static_cast<DWORD>(value);
    if (!detail::GetInt32(made, 3, value)) d.volumeID = value;
  }

  CSqlStream items;
  // Doubles as the sign that nothing is pending: if it is still true after all the items, no
  // UPDATE is sent.
  bool first = true;
  if (d.setMask != 0 || d.clearMask != 0) {
    WriteListSeparator(items, first);
    items << L"C_DirectoryFlags=";
    const int32_t set = static_cast<int32_t>(d.setMask);
    const int32_t keep = static_cast<int32_t>(~d.clearMask);
    // Set first, then clear, so a bit in both masks ends up cleared. With flags 1, set 6 and clear
    // 4 the result is 7 without 4, which is 3.
    if (d.setMask != 0 && d.clearMask != 0) {
      items << L"bin_and(bin_or(C_DirectoryFlags,";
      WriteSqlParam(items, set);
      items << L"),";
      WriteSqlParam(items, keep);
      items << L")";
    } else if (d.clearMask != 0) {
      items << L"bin_and(C_DirectoryFlags,";
      WriteSqlParam(items, keep);
      items << L")";
    } else {
      items << L"bin_or(C_DirectoryFlags,";
      WriteSqlParam(items, set);
      items << L")";
    }
  }
  if (d.newFolderCreationTime.IsSet()) {
    WriteListSeparator(items, first);
    items << L"C_FolderCreationTm=";
    WriteSqlParam(items, d.newFolderCreationTime.Get());
  }
  COptional<int32_t> recursiveUser;
  switch (d.pendingUser) {
    case TPendingUser::byName:
      WriteListSeparator(items, first);
      // A pending name that is unset removes the owner.
      if (d.pendingUserName.IsSet()) {
        items << L"C_RefDirUserID=(SELECT result FROM SP_GET_USERID(";
        WriteSqlParam(items, d.pendingUserName.Get());
        items << L"))";
      } else {
        items << L"C_RefDirUserID=null";
      }
      break;
    case TPendingUser::current: {
      // The id is read within the caller's transaction. It is kept in recursiveUser for the
      // subtree step; for nobody that stays unset.
      const int16_t user = detail::CurrentUserIdIn(*m_pAccess, statement->TransactionPtr());
      WriteListSeparator(items, first);
      items << L"C_RefDirUserID=";
      WriteSqlParam(items, user);
      recursiveUser = static_cast<int32_t>(user);
      break;
    }
    case TPendingUser::nobody:
      WriteListSeparator(items, first);
      items << L"C_RefDirUserID=null";
      break;
    case TPendingUser::none:
      break;
  }
  if (!first) {
    CSqlStream sql;
    sql << L"UPDATE T_Directory SET " << items.Text() << L" WHERE C_DirectoryID=";
    // The values of the SET list go in before the id, following the order of the text.
    sql.Params().Append(items.Params());
    WriteSqlParam(sql, static_cast<int32_t>(d.directoryID));
    detail::LogStatement(4, L"CDBDirIterator::Execute_intern: ", sql);
    if (m_pRows) m_pRows->Clear();  // the row changes (and the inherited values below it)
    Execute(statement, sql);
    // Repeats in memory what the UPDATE did to the row, with the same order of setting and
    // clearing.
    d.flags = (d.flags | d.setMask) & ~d.clearMask;
    if (d.newFolderCreationTime.IsSet()) d.folderCreationTime = d.newFolderCreationTime.Get();
    // An owner given by name is resolved inside the database, so ownerKnown and ownUser keep their
    // old values in that case.
    if (d.pendingUser == TPendingUser::current || d.pendingUser == TPendingUser::nobody) {
      d.ownerKnown = d.pendingUser == TPendingUser::current;
      d.ownUser = d.ownerKnown;
    }
  }
  if ((d.pendingUser == TPendingUser::current || d.pendingUser == TPendingUser::nobody) && d.recursiveAssign) {
    CSqlStream sql;
    sql << L"EXECUTE PROCEDURE SP_RECURSIVE_ASSIGN_TO_USER(";
    WriteSqlParam(sql, static_cast<int32_t>(d.directoryID));
    sql << L",";
    WriteOptional(sql, recursiveUser);
    sql << L")";
    detail::LogStatement(4, L"CDBDirIterator::Execute_intern: ", sql);
    if (m_pRows) m_pRows->Clear();  // the users of the whole subtree change
    Execute(statement, sql);
  }
  // Written: what is pending now is what comes after. A pending name stays
  // and is written again by later commits.
  d.setMask = 0;
  d.clearMask = 0;
  d.newFolderCreationTime.Reset();
  if (d.pendingUser != TPendingUser::byName) d.pendingUser = TPendingUser::none;
  d.recursiveAssign = false;
}

// Deletes the folder, the folders below it and their file entries, all on the caller's
// transaction. Files go first, because they refer to the folders by id.
void CDBDirectory::RemoveOn(IBPP::Transaction& transaction) {
  IBPP::Statement st = m_pAccess->CreateStatement(transaction, kSource);
  // Both statements need the same condition, but each stream collects its own parameters, so it is
  // written once for each.
  auto tree = [this](CSqlStream& sql) {
    detail::WriteSubtreeCondition(sql, L"C_Directory", m_data.directory);
    sql << L" AND ";
    WriteVolumeOfObject(sql);
  };
  CSqlStream files;
  files << L"DELETE FROM T_Files WHERE C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE ";
  tree(files);
  files << L")";
  detail::LogStatement(4, L"CDBDirectory::Remove: ", files);
  ExecuteSql(st, files);
  // Folders that backup records still name stay (their key protects them).
  CSqlStream folders;
  folders << L"DELETE FROM T_Directory WHERE ";
  tree(folders);
  folders << L" AND NOT EXISTS (SELECT 1 FROM T_BackupInfo WHERE T_BackupInfo.C_DirectoryID=T_Directory.C_DirectoryID)";
  detail::LogStatement(4, L"CDBDirectory::Remove: ", folders);
  ExecuteSql(st, folders);
  // From here on the object counts as new. When Commit excludes a folder, this is what makes
  // CommitOn write its row again with the flag.
  m_data.inLibrary = false;
  m_data.directoryID = 0;
}

// ---- creation ------------------------------------------------------------------
HRESULT CDBDirectory::ConstructDir(CDBAccess& access, IOVDBDirectory** out, int directoryId) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  return RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"SELECT " << kSelectList << kFromPart << L" WHERE C_DirectoryID=";
    WriteSqlParam(sql, static_cast<int32_t>(directoryId));
    detail::LogStatement(4, L"IOVDBDirectory::ConstructDir ", sql);
    ExecuteSql(st, sql);
    if (!st->Fetch()) return OVDB_E_FAIL;
    TOVDBPtr<CDBDirectory> dir(new (std::nothrow) CDBDirectory(&access));
    if (!dir) return OVDB_E_OUTOFMEMORY;
    dir->FillFromRow(st);
    st.clear();
    tr->Commit();
    // Handed out after the commit, so a commit that throws leaves the caller's pointer null and
    // the object is released here.
    HandOut(dir, out);
    return 0;
  });
}

// Finds an existing row and, unlike CreateDir, gives no object for a folder without one but
// returns OVDB_E_DIR_NOT_IN_LIBRARY. For a local volume the drive is ignored, for a share the
// serial is.
HRESULT CDBDirectory::GetDirectoryByText(CDBAccess& access, IOVDBDirectory** out, const OvString& directory,
                                         DWORD locationType, DWORD serial, const OvString& drive) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  // GetDirectory casts an int to this type, so a negative value arrives as a very large one and is
  // refused here too.
  if (locationType < ovdbLocationFixed || locationType > ovdbLocationNetwork) return OVDB_E_INVALIDARG;
  CErrorStatus status;
  return RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"SELECT " << kSelectList << kFromPart << L" WHERE C_Location=";
    WriteSqlParam(sql, static_cast<int32_t>(locationType));
    sql << L" AND D.C_Directory=";
    WriteSqlParam(sql, directory);
    if (locationType == ovdbLocationNetwork) {
      // The missing closing backslash is added to a copy, since the stored network drives end with
      // one.
      OvString root(drive);
      OvPath::VerifyTrailingBackSlash(root);
      sql << L" AND C_Drive=";
      WriteSqlParam(sql, root);
    } else {
      sql << L" AND C_VolumeSerial=";
      WriteSqlParam(sql, static_cast<int32_t>(serial));
    }
    detail::LogStatement(4, L"CDBAccessMap::GetDirectory ", sql);
    ExecuteSql(st, sql);
    if (!st->Fetch()) return OVDB_E_DIR_NOT_IN_LIBRARY;
    TOVDBPtr<CDBDirectory> dir(new (std::nothrow) CDBDirectory(&access));
    if (!dir) return OVDB_E_OUTOFMEMORY;
    dir->FillFromRow(st);
    st.clear();
    tr->Commit();
    HandOut(dir, out);
    return 0;
  });
}

HRESULT CDBDirectory::GetDirectory(CDBAccess& access, IOVDBDirectory** out, const wchar_t* path, int locationType,
                                   DWORD serial) {
  if (out) *out = nullptr;
  OvString text(path ? path : L"");
  OvPath::VerifyTrailingPathSeparator(text);
  OvPath folder(text);
  OvString root = folder.GetRoot();
  return GetDirectoryByText(access, out, detail::NormaliseDirectoryText(folder.GetDir()),
                            static_cast<DWORD>(locationType), serial, root);
}

// Writes nothing to the database: it gives an object for the folder whether or not a row exists,
// and Commit on that object makes the row. The object is handed out even if Init left a failure in
// its status, so the caller has to look at what the getters return.
HRESULT CDBDirectory::CreateDir(CDBAccess& access, IOVDBDirectory** out, const wchar_t* directory, int locationType,
                                const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial,
                                const wchar_t* drive, int directoryType) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  if (locationType < static_cast<int>(ovdbLocationFixed) || locationType > static_cast<int>(ovdbLocationNetwork)) {
    CLogEntry(3) << L"CDBAccessMap::CreateDir invalid volume location : " << locationType;
    return OVDB_E_INVALIDARG;
  }
  OvString driveText(drive ? drive : L"");
  if (IsLocalLocation(static_cast<DWORD>(locationType))) driveText.TrimRight(L"\\/");
  const OvString directoryText = detail::NormaliseDirectoryText(directory ? directory : L"");
  // Made once, outside the retried part. A further attempt calls Init again, and Start resets what
  // the failed one had filled in.
  TOVDBPtr<CDBDirectory> dir(new (std::nothrow) CDBDirectory(&access));
  if (!dir) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  const HRESULT r = RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    dir->Init(directoryText, static_cast<DWORD>(directoryType), driveText, volumeName ? volumeName : L"",
              fileSystemName ? fileSystemName : L"", serial, static_cast<DWORD>(locationType), st);
    st.clear();
    tr->Commit();
    return 0;
  });
  if (r < 0) return r;
  HandOut(dir, out);
  return 0;
}

// Like CreateDir, but works from a full path and returns a failed status instead of handing out
// the object.
HRESULT CDBDirectory::Construct(CDBAccess& access, IOVDBDirectory** out, const wchar_t* fullPath) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBDirectory> dir(new (std::nothrow) CDBDirectory(&access));
  if (!dir) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  const HRESULT r = RunWithRetry(&access, status, [&]() -> HRESULT {
    IBPP::Transaction tr = access.StartReadTransaction();
    IBPP::Statement st = access.CreateStatement(tr, kSource);
    dir->InitFromPath(fullPath, st);
    st.clear();
    tr->Commit();
    return 0;
  });
  if (r < 0) return r;
  if (dir->GetStatus() < 0) return dir->GetStatus();
  HandOut(dir, out);
  return 0;
}

HRESULT IOVDBDirectory::ConstructDir(IOVDBDirectory** out, int directoryId) {
  if (out) *out = nullptr;
  RegisterDirectorySlots();
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return CDBDirectory::ConstructDir(*access, out, directoryId);
}

// Goes through the access map and its slots, while the overload with an id uses the thread's
// connection directly. The last argument is passed along, and GetDirectoryOnMap ignores it.
HRESULT IOVDBDirectory::ConstructDir(IOVDBDirectory** out, const wchar_t* path, int locationType, DWORD serial,
                                     int unused) {
  if (out) *out = nullptr;
  RegisterDirectorySlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->GetDirectory(out, path, locationType, serial, unused);
}

HRESULT IOVDBDirectory::Construct(IOVDBDirectory** out, const wchar_t* fullPath) {
  if (out) *out = nullptr;
  RegisterDirectorySlots();
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return CDBDirectory::Construct(*access, out, fullPath);
}

// ---- IOVDBVolume ------------------------------------------------------------------
HRESULT CDBDirectory::GetLocation(DWORD& location) {
  // The simple getters fill in the value even when the object has failed, so the result has to be
  // checked before the value is used.
  location = m_data.location;
  return m_status;
}
HRESULT CDBDirectory::GetVolumeSerial(DWORD& serial) {
  serial = m_data.serial;
  return m_status;
}
HRESULT CDBDirectory::GetVolumeName(CString& name) {
  name = static_cast<const wchar_t*>(m_data.volumeName);
  return m_status;
}
HRESULT CDBDirectory::GetFileSystemName(CString& name) {
  name = static_cast<const wchar_t*>(m_data.fileSystemName);
  return m_status;
}
// Works out the volume's root at the time of the call from location, serial and stored drive. The
// GetDrive overloads and GetPath change the caller's argument only if this returns 0.
HRESULT CDBDirectory::CurrentRoot(OvString& root) {
  if (m_status < 0) return m_status;
  return CurrentVolumeRoot(m_data.location, m_data.serial, m_data.drive, root);
}
HRESULT CDBDirectory::GetDrive(OvPath& root) {
  OvString text;
  const HRESULT r = CurrentRoot(text);
  if (r == 0) root = text;
  return r;
}
HRESULT CDBDirectory::GetDrive(CString& root) {
  OvString text;
  const HRESULT r = CurrentRoot(text);
  if (r == 0) root = static_cast<const wchar_t*>(text);
  return r;
}
HRESULT CDBDirectory::GetDrive(OvString& root) {
  OvString text;
  const HRESULT r = CurrentRoot(text);
  if (r == 0) root = text;
  return r;
}
HRESULT CDBDirectory::GetUNCPath(CString& unc) {
  if (m_status < 0) return m_status;
  if (m_data.location != ovdbLocationNetwork) return OVDB_E_NOT_ON_NETWORK;
  // This is the share's root, without the folder.
  unc = static_cast<const wchar_t*>(m_data.drive);
  return m_status;
}
HRESULT CDBDirectory::GetVolumeID(int& id) {
  id = m_data.volumeID;
  return m_status;
}

// ---- IOVDBDirectory ----------------------------------------------------------------
HRESULT CDBDirectory::GetDirectory(OvString& directory) {
  directory = m_data.directory;
  return m_status;
}
HRESULT CDBDirectory::GetDirectory(CString& directory) {
  directory = static_cast<const wchar_t*>(m_data.directory);
  return m_status;
}
HRESULT CDBDirectory::GetPath(OvPath& path) {
  OvString root;
  const HRESULT r = CurrentRoot(root);
  if (r != 0) return r;
  root.TrimRight(L"\\/");
  path = root + m_data.directory;
  return 0;
}
HRESULT CDBDirectory::GetPath(CString& path) {
  OvPath full;
  const HRESULT r = GetPath(full);
  if (r == 0) path = static_cast<const wchar_t*>(full.ToString());
  return r;
}
HRESULT CDBDirectory::GetDirectoryType(DWORD& type) {
  type = m_data.directoryType;
  return m_status;
}
HRESULT CDBDirectory::GetDirectoryFlags(DWORD& flags) {
  flags = m_data.flags;
  return m_status;
}
HRESULT CDBDirectory::GetDirectoryID(int& id) {
  id = m_data.directoryID;
  return m_status;
}
HRESULT CDBDirectory::IsInDatabase(BOOL& inDatabase) {
  inDatabase = m_data.inLibrary ? TRUE : FALSE;
  return m_status;
}
HRESULT CDBDirectory::GetFolderCreationTime(LONGLONG& time) {
  if (m_status < 0) return m_status;
  // The argument stays unchanged if the row has no time. A time that was set but not committed is
  // not returned here either.
  if (m_data.folderCreationTime.IsAbsent()) return OVDB_E_FAIL;
  time = m_data.folderCreationTime.Get();
  return 0;
}
// Recorded apart from the current time, which changes when CommitOn has written it.
HRESULT CDBDirectory::SetFolderCreationTime(LONGLONG time) {
  m_data.newFolderCreationTime = static_cast<int64_t>(time);
  return 0;
}
// Null asks for the owner to be removed. An owner given by name applies to this folder alone, so a
// recursive request made earlier is dropped.
void CDBDirectory::SetUser(const wchar_t* userName) {
  m_data.pendingUser = TPendingUser::byName;
  if (userName)
    m_data.pendingUserName = OvString(userName);
  else
    m_data.pendingUserName.Reset();
  m_data.recursiveAssign = false;
}
// Replaces a pending name. With recursive set, CommitOn also runs the procedure for the subtree,
// with the current user or with no user.
HRESULT CDBDirectory::AssignToCurrentUser(BOOL assign, BOOL recursive) {
  m_data.pendingUser = assign ? TPendingUser::current : TPendingUser::nobody;
  m_data.pendingUserName.Reset();
  m_data.recursiveAssign = recursive != FALSE;
  return 0;
}
HRESULT CDBDirectory::IsOwnUserEntry(BOOL& own) {
  if (m_status < 0) return m_status;
  // A folder without an owner is reported as a failure, so that it is not mistaken for somebody
  // else's.
  if (!m_data.ownerKnown) return OVDB_E_FAIL;
  own = m_data.ownUser ? TRUE : FALSE;
  return 0;
}
HRESULT CDBDirectory::GetUser(CString& user) {
  if (m_status < 0) return m_status;
  if (m_data.userName.IsAbsent()) return OVDB_E_FAIL;
  user = static_cast<const wchar_t*>(m_data.userName.Get());
  return 0;
}
// Collects bits for the next commit; GetDirectoryFlags does not show them before that. If the same
// bit is also passed to RemoveDirectoryFlags, the removal wins whatever the order of the calls.
HRESULT CDBDirectory::AddDirectoryFlags(DWORD flags) {
  m_data.setMask |= flags;
  return 0;
}
HRESULT CDBDirectory::RemoveDirectoryFlags(DWORD flags) {
  m_data.clearMask |= flags;
  return 0;
}

// Writes all pending changes in one transaction that is started anew for each attempt. A failed
// attempt must leave no trace in the object, or the next one would take the row for present and
// skip the insert.
HRESULT CDBDirectory::Commit() {
  if (m_status < 0) return m_status;
  if (!m_pAccess) return OVDB_E_FAIL;
  const CData before = m_data;
  CErrorStatus status;
  const HRESULT r = RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
        // Excluding a folder first removes its files and subfolders from the library. CommitOn
        // then writes the folder itself, in the same transaction, so both happen or neither does.
        if (m_data.setMask & ovdbdfExcluded) RemoveOn(tr);
        IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
        CommitOn(st);
        st.clear();
        tr->Commit();
        return 0;
      },
      // The failed attempt's transaction is rolled back when dropped; the
      // object goes back to what it was before it.
      [&]() { m_data = before; });
  // The failure sticks: later calls to Commit and Remove return it at once.
  if (r < 0) m_status = r;
  return r;
}

// Restores the object after a failed attempt as Commit does, but leaves m_status alone, so the
// object can still be used after a failure.
HRESULT CDBDirectory::Remove() {
  if (m_status < 0) return m_status;
  if (!m_pAccess) return OVDB_E_FAIL;
  const CData before = m_data;
  CErrorStatus status;
  return RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
        RemoveOn(tr);
        tr->Commit();
        return 0;
      },
      [&]() { m_data = before; });
}

// Works on the caller's statement, so the new row lasts only if the caller's transaction commits.
// There is no retry here, and exceptions reach the caller. For a missing row CommitOn also writes
// the other pending changes.
HRESULT CDBDirectory::GetDirectoryID_insert(int& id, IBPP::Statement& statement) {
  if (m_status >= 0 && !m_data.inLibrary) CommitOn(statement);
  id = m_data.directoryID;
  return m_status;
}

// Gathers owners from three places: the folder itself, the folders below it, and the files
// directly in this folder. The result is 0 as soon as one owner was found and OVDB_E_FAIL if there
// is none; allOwn turns false at the first foreign owner.
HRESULT CDBDirectory::CheckSubtreeUsers(BOOL& allOwn, CString* others) {
  if (!m_data.inLibrary) return OVDB_E_FAIL;
  HRESULT result = OVDB_E_FAIL;
  allOwn = TRUE;
  if (m_data.ownerKnown) {
    result = 0;
    if (!m_data.ownUser) {
      allOwn = FALSE;
      if (m_data.userName.IsSet()) AppendOwner(others, m_data.userName.Get());
    }
  }
  {
    // The block ends the iterator's life, and with it its transaction, before the query for the
    // files starts another one.
    TOVDBPtr<CDBDirIterator> subtree(new (std::nothrow) CDBDirIterator(m_pAccess, *this));
    if (!subtree) return OVDB_E_OUTOFMEMORY;
    const HRESULT r = subtree->Execute();
    if (r < 0) return r;
    for (;;) {
      TOVDBPtr<IOVDBDirectory> row;
      const HRESULT f = subtree->Fetch(&row);
      if (f == OVDB_E_NO_MORE_ROWS) break;
      if (f < 0) return f;
      int id = -1;
      row->GetDirectoryID(id);
      // The subtree contains the folder itself, which was counted above.
      if (id == m_data.directoryID) continue;
      BOOL own = FALSE;
      // Folders without an owner fail this call and have no say in the answer.
      if (row->IsOwnUserEntry(own) == 0) {
        result = 0;
        if (!own) {
          allOwn = FALSE;
          CString name;
          if (row->GetUser(name) == 0) AppendOwner(others, OvString(static_cast<const wchar_t*>(name)));
        }
      }
    }
  }
  CErrorStatus status;
  // A repeated attempt does not distort the outcome: allOwn and result change in one direction
  // only, and AppendOwner leaves out names already listed.
  const HRESULT r = RunWithRetry(m_pAccess, status, [&]() -> HRESULT {
    const int16_t self = m_pAccess->GetUserID_local(nullptr, nullptr);
    IBPP::Transaction tr = m_pAccess->StartReadNoWaitTransaction();
    IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
    CSqlStream sql;
    sql << L"SELECT DISTINCT C_UserID,C_User FROM T_Files LEFT JOIN T_User ON C_RefUserID=C_UserID WHERE  "
           L"C_refUserID IS NOT NULL AND C_RefDirectoryID=";
    WriteSqlParam(sql, static_cast<int32_t>(m_data.directoryID));
    detail::LogStatement(4, L"CDBDirectory::CheckSubtreeUsers ", sql);
    ExecuteSql(st, sql);
    while (st->Fetch()) {
      int32_t user = 0;
      if (detail::GetInt32(st, 1, user)) continue;
      result = 0;
      if (user != self) {
        allOwn = FALSE;
        OvString name;
        if (!detail::GetText(st, 2, name)) AppendOwner(others, name);
      }
    }
    st.clear();
    tr->Commit();
    return 0;
  });
  return r < 0 ? r : result;
}

// ---- CDBDirIterator ----------------------------------------------------------------
CDBDirIterator::CDBDirIterator(CDBAccess* access, int flags, int mode) : m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
  m_sql << L"SELECT " << kSelectList << kFromPart << L" WHERE ";
  const int32_t bits = flags;
  // Example with bits 6: flags 2 match the any mode but not the all mode, flags 7 match both, and
  // flags 1 match only the none mode.
  switch (mode) {
    case ovdbdiAnyFlag:
      m_sql << L"bin_and(C_DirectoryFlags,";
      WriteSqlParam(m_sql, bits);
      m_sql << L")!=0";
      break;
    case ovdbdiAllFlags:
      m_sql << L"bin_and(C_DirectoryFlags,";
      WriteSqlParam(m_sql, bits);
      m_sql << L")=";
      WriteSqlParam(m_sql, bits);
      break;
    case ovdbdiNoneFlags:
      m_sql << L"bin_and(C_DirectoryFlags,";
      WriteSqlParam(m_sql, bits);
      m_sql << L")=0";
      break;
    default:
      // Without a condition the statement cannot be executed.
      CLogEntry(3) << L"IOVDBDirIterator::GetDirsWithFlags: invalid arg";
      break;
  }
}

// Selects the folder and everything below it on the same volume. The text and the volume id are
// taken now, so the directory object need not outlive this call.
CDBDirIterator::CDBDirIterator(CDBAccess* access, const CDBDirectory& directory) : m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
  m_sql << L"SELECT " << kSelectList << kFromPart << L" WHERE ";
  detail::WriteSubtreeCondition(m_sql, L"D.C_Directory", directory.GetDirectoryText());
  m_sql << L" AND D.C_RefVolumeID=";
  int volume = -1;
  // The getter is not declared const but only reads, so the cast changes nothing in the directory.
  const_cast<CDBDirectory&>(directory).GetVolumeID(volume);
  WriteSqlParam(m_sql, static_cast<int32_t>(volume));
}

CDBDirIterator::~CDBDirIterator() {
  // Statement and transaction go before the connection they were made on is released.
  ReleaseIBPPPtr(m_transaction, m_statement, L"CDBDirIterator", m_pAccess, false);
  if (m_pAccess) m_pAccess->Release();
}

// May be called again to start over: the old transaction is ended, the objects are reused and the
// end mark is cleared. After a failed attempt both are dropped, so the next one builds new ones.
HRESULT CDBDirIterator::Execute() {
  if (!m_pAccess) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        if (m_transaction) {
          if (m_transaction->Started()) m_transaction->Commit();
        } else {
          try {
            // The concurrency level gives the walk a fixed view of the data: rows committed by
            // others meanwhile do not appear in it.
            m_transaction =
                IBPP::TransactionFactory(m_pAccess->GetDatabase(), IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
          } catch (const std::bad_alloc&) {
          }
          // Covers both a null result and the allocation failure swallowed above, so either one
          // becomes the engine's own error.
          if (!m_transaction) OVDB_THROW_OUT_OF_MEMORY(kSource);
        }
        m_transaction->Start();
        if (!m_statement) m_statement = m_pAccess->CreateStatement(m_transaction, kSource);
        m_bAtEnd = false;
        detail::LogStatement(4, L"CDBDirIterator::Execute_intern: ", m_sql);
        ExecuteSql(m_statement, m_sql);
        return 0;
      },
      [&]() { ReleaseIBPPPtr(m_transaction, m_statement, L"CDBDirIterator", m_pAccess, false); });
}

// Gives the next row as a new object that the caller has to release. There is no retry, because a
// new run would start again at the first row.
HRESULT CDBDirIterator::Fetch(IOVDBDirectory** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  if (!m_statement) return OVDB_E_NOT_EXECUTED;
  // Once the end has been reached the statement is not asked again; only Execute clears the mark.
  if (m_bAtEnd) return OVDB_E_NO_MORE_ROWS;
  try {
    if (!m_statement->Fetch()) {
      m_bAtEnd = true;
      return OVDB_E_NO_MORE_ROWS;
    }
    TOVDBPtr<CDBDirectory> dir(new (std::nothrow) CDBDirectory(m_pAccess));
    if (!dir) return OVDB_E_OUTOFMEMORY;
    dir->FillFromRow(m_statement);
    *out = dir.Detach();
    return 0;
  } catch (const IBPP::Exception& e) {
    CErrorStatus status;
    m_pAccess->HandleException(e, status);
    CLogEntry(3) << L"CDBDirIterator::Fetch" << e;
    // An exception must not come back as success, because the caller would then use the null
    // pointer as a row.
    status.EnsureFailure();
    return status.GetResult();
  }
}

// The folder must already have a row; otherwise the lookup's error, such as
// OVDB_E_DIR_NOT_IN_LIBRARY, is returned and no iterator is made.
HRESULT CDBDirIterator::ConstructForPath(CDBAccess& access, IOVDBDirIterator** out, const wchar_t* path) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CDBFileInfo info(path ? path : L"", false);
  TOVDBPtr<IOVDBDirectory> dir;
  const HRESULT r = CDBDirectory::GetDirectoryByText(access, &dir, detail::NormaliseDirectoryText(info.GetDirectory()),
                                                    info.GetLocation(), info.GetVolumeSerial(), info.GetDrive());
  if (r < 0) return r;
  // The iterator's constructor needs the concrete class, while the lookup hands out the interface.
  CDBDirectory* own = dynamic_cast<CDBDirectory*>(dir.Get());
  if (!own) return OVDB_E_OUTOFMEMORY;
  CDBDirIterator* iterator = new (std::nothrow) CDBDirIterator(&access, *own);
  if (!iterator) return OVDB_E_OUTOFMEMORY;
  iterator->AddRef();
  *out = iterator;
  return 0;
}

HRESULT IOVDBDirIterator::GetDirsWithFlags(IOVDBDirIterator** out, int flags, int mode) {
  if (out) *out = nullptr;
  RegisterDirectorySlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->CreateDirIterator(out, flags, mode);
}

// Uses the thread's connection directly and not the access map, so the slots are not needed here.
HRESULT IOVDBDirIterator::ConstructForPath(IOVDBDirIterator** out, const wchar_t* path) {
  if (out) *out = nullptr;
  HRESULT result = 0;
  CDBAccess* access = detail::ThreadConnection(result);
  if (!access) return result;
  return CDBDirIterator::ConstructForPath(*access, out, path);
}

}  // namespace ovdba
