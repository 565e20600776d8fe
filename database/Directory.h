#pragma once
// A folder of the library: one row of T_Directory with its volume (T_Volume)
// and optionally its owner (T_User). CDBDirectory reads such a row, creates
// it together with every missing parent folder, changes its flags, folder
// creation time and owner, and removes a folder tree from the library.
// CDBDirIterator walks directory rows: those with given flag bits, or the
// subtree of a folder.
//
// A directory object is a snapshot of its row plus pending changes: nothing
// reaches the database before Commit or GetDirectoryID_insert. All values
// reach the statements as bound parameters.

#include <cstdint>

#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "database/Volume.h"
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;
namespace detail {
class CPreparedStatements;
}

// Directory flag bits (C_DirectoryFlags).
enum : DWORD {
  ovdbdfSystem = 0x1,     // the folder has the system attribute
  ovdbdfHidden = 0x2,     // the folder is hidden
  ovdbdfExcluded = 0x20,  // the folder and its tree are excluded from the library
  ovdbdfInherited = 0x3F  // the bits a new folder takes from its parent
};

// Modes of the flag iterator.
enum : int {
  ovdbdiAnyFlag = 0,    // at least one of the bits
  ovdbdiAllFlags = 1,   // all of the bits
  ovdbdiNoneFlags = 2,  // none of the bits
};

class IOVDBDirectory : public IOVDBVolume {
 public:
  virtual HRESULT GetDirectory(OvString& directory) = 0;                       // 11
  virtual HRESULT GetDirectory(CString& directory) = 0;                        // 12
  virtual HRESULT GetDrive(OvString& root) = 0;                                // 13
  using IOVDBVolume::GetDrive;
  virtual HRESULT GetPath(OvPath& path) = 0;                                   // 14
  virtual HRESULT GetPath(CString& path) = 0;                                  // 15
  virtual HRESULT GetDirectoryType(DWORD& type) = 0;                           // 16
  virtual HRESULT GetDirectoryFlags(DWORD& flags) = 0;                         // 17
  virtual HRESULT GetDirectoryID(int& id) = 0;                                 // 18
  virtual HRESULT IsInDatabase(BOOL& inDatabase) = 0;                          // 19
  // 0x80000000 when the time is unknown.
  virtual HRESULT GetFolderCreationTime(LONGLONG& time) = 0;                   // 20
  virtual HRESULT SetFolderCreationTime(LONGLONG time) = 0;                    // 21
  // The owner by name at the next commit; null unassigns.
  virtual void SetUser(const wchar_t* userName) = 0;                           // 22
  // The connection's own user (assign) or nobody; recursive: the subtree too.
  virtual HRESULT AssignToCurrentUser(BOOL assign, BOOL recursive) = 0;        // 23
  // 0x80000000 when the owner is unknown.
  virtual HRESULT IsOwnUserEntry(BOOL& own) = 0;                               // 24
  // 0x80000000 when the row has no owner name.
  virtual HRESULT GetUser(CString& user) = 0;                                  // 25
  // allOwn: every folder of the subtree and every file of this folder that
  // has an owner belongs to the connection's user; others: the other
  // owners' names, ", " between them.
  virtual HRESULT CheckSubtreeUsers(BOOL& allOwn, CString* others) = 0;        // 26
  virtual HRESULT AddDirectoryFlags(DWORD flags) = 0;                          // 27
  virtual HRESULT RemoveDirectoryFlags(DWORD flags) = 0;                       // 28
  virtual HRESULT Commit() = 0;                                                // 29
  virtual HRESULT Remove() = 0;                                                // 30
  virtual HRESULT GetStatus() = 0;                                             // 31
  // The identifier, inserting the row (and missing parents) first on the
  // given statement when it is not in the library yet.
  virtual HRESULT GetDirectoryID_insert(int& id, IBPP::Statement& statement) = 0;  // 32

  // By identifier (0x80000000 when there is no such row).
  static HRESULT ConstructDir(IOVDBDirectory** out, int directoryId);
  // By path, location type and serial (IOVDBAccess::GetDirectory).
  static HRESULT ConstructDir(IOVDBDirectory** out, const wchar_t* path, int locationType, DWORD serial,
                              int unused);
  // For a path (its folder part): the volume comes from the volume manager;
  // the object is not in the library when the row does not exist yet.
  static HRESULT Construct(IOVDBDirectory** out, const wchar_t* fullPath);
};

class IOVDBDirIterator : public IOVDBABase {
 public:
  virtual HRESULT Execute() = 0;                        // 3
  // 0x80000030 before Execute, 0x80000031 after the last row.
  virtual HRESULT Fetch(IOVDBDirectory** out) = 0;      // 4

  // Rows whose flags match the bits in the mode (ovdbdi*).
  static HRESULT GetDirsWithFlags(IOVDBDirIterator** out, int flags, int mode);
  // The folder of the path and every folder below it on its volume.
  static HRESULT ConstructForPath(IOVDBDirIterator** out, const wchar_t* path);
};

class CDBDirectory : public TOVDBRefCounted<IOVDBDirectory> {
 public:
  // An empty object (status 0x80000000) on the connection; filled by Init
  // or FillFromRow.
  explicit CDBDirectory(CDBAccess* access);
  ~CDBDirectory() override;

  // ---- creation on a given connection (repetition frame inside) ----
  static HRESULT ConstructDir(CDBAccess& access, IOVDBDirectory** out, int directoryId);
  // directoryPath: a path whose folder part names the directory.
  static HRESULT GetDirectory(CDBAccess& access, IOVDBDirectory** out, const wchar_t* path, int locationType,
                              DWORD serial);
  // The directory given by its stored texts (directory text, drive text as
  // stored in C_Drive).
  static HRESULT GetDirectoryByText(CDBAccess& access, IOVDBDirectory** out, const OvString& directory,
                                    DWORD locationType, DWORD serial, const OvString& drive);
  static HRESULT CreateDir(CDBAccess& access, IOVDBDirectory** out, const wchar_t* directory, int locationType,
                           const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial,
                           const wchar_t* drive, int directoryType);
  static HRESULT Construct(CDBAccess& access, IOVDBDirectory** out, const wchar_t* fullPath);

  // ---- engine-internal operations (raise exceptions) ----
  // Takes the folder part of the path apart and initialises the object on
  // the statement (directory type 0). Sets the status on volume failures.
  void InitFromPath(const wchar_t* fullPath, IBPP::Statement& statement);
  // Reads the row of the folder, or (when it does not exist) the values its
  // parents give it; never writes.
  void Init(const OvString& directory, DWORD directoryType, const OvString& drive, const OvString& volumeName,
            const OvString& fileSystemName, DWORD serial, DWORD location, IBPP::Statement& statement);
  // The next Init does not read the folder's own row: the caller has just
  // found on the same transaction that no row matches WriteRowCondition.
  void SetKnownAbsent() { m_bKnownAbsent = true; }
  // The WHERE condition (table alias D) of the folder's row that Init reads;
  // false for a location Init does not read (its status is then
  // OVDB_E_INVALIDARG).
  static bool WriteRowCondition(CSqlStream& sql, const OvString& directory, DWORD serial, DWORD location,
                                const OvString& drive);
  // Init and CommitOn (and the parents they visit) execute their
  // statements through these, prepared once per text, instead of preparing
  // each on the given statement; for callers that run many of them on one
  // transaction (the update object). Not owned.
  // With `rows`, the rows Init reads are kept there and read again from
  // there; rows this object writes are dropped from it.
  class CRowCache;
  void UsePrepared(detail::CPreparedStatements* prepared, CRowCache* rows = nullptr) {
    m_pPrepared = prepared;
    m_pRows = rows;
  }
  // Fills the object from a row of the directory select list.
  void FillFromRow(IBPP::Statement& row);
  // Inserts the row (parents first) when needed, then writes the pending
  // changes, on the statement's transaction.
  void CommitOn(IBPP::Statement& statement);
  // After Init of a folder the library does not have: CommitOn would write
  // one statement only (its parent is there, nothing else is pending).
  bool CommitIsOneStatement() const { return !m_data.inLibrary && m_bParentInLibrary && PendingIsRowOnly(); }
  // For a caller that writes the new row inside a block of its own: the
  // procedure call that makes it, into the block variable DIR_ID, with the
  // checks of CommitOn; false (nothing written) when CommitOn must do more
  // than that one statement. With `beforeParentWrite`, parents the library
  // does not have are written first (as CommitOn writes them, each on its
  // own), after that is called; the row itself still goes into the call.
  bool WriteRowInsert(CSqlStream& call, IBPP::Statement& statement,
                      const std::function<void()>& beforeParentWrite = {});
  // For a caller whose own block has just found no row of the folder, of
  // any type: the statements that make the row in that block when its
  // parent has a row that is not excluded, as Init and CommitOn would make
  // it — the parent's row read into PARENT_ROW and PARENT_FLAGS, the
  // procedure's identifier into DIR_ID, the new row's flags into DIR_FLAGS
  // and NEW_DIR set to 1. Nothing is read; the folder is looked at on the
  // disk as Init looks at it. False (nothing written) when CommitOn would
  // write more than the procedure's call (a hidden or system folder), the
  // folder has no parent or Init or CommitOn would refuse it. With
  // `rootToo` the volume's root is made too, without a parent (its text
  // the same as every other folder's: whether it is the root is a value).
  bool WriteAbsentRowInsert(CSqlStream& sql, const OvString& directory, DWORD directoryType, const OvString& drive,
                            const OvString& volumeName, const OvString& fileSystemName, DWORD serial,
                            DWORD location, bool rootToo = false);
  // Removes the folder tree's files and folder rows on the transaction.
  void RemoveOn(IBPP::Transaction& transaction);

  // The select list and FROM part of a directory row.
  static const wchar_t* SelectList();
  static const wchar_t* FromPart();

  // ---- IOVDBVolume ----
  HRESULT GetLocation(DWORD& location) override;
  HRESULT GetVolumeSerial(DWORD& serial) override;
  HRESULT GetVolumeName(CString& name) override;
  HRESULT GetFileSystemName(CString& name) override;
  HRESULT GetDrive(OvPath& root) override;
  HRESULT GetDrive(CString& root) override;
  HRESULT GetUNCPath(CString& unc) override;
  HRESULT GetVolumeID(int& id) override;

  // ---- IOVDBDirectory ----
  HRESULT GetDirectory(OvString& directory) override;
  HRESULT GetDirectory(CString& directory) override;
  HRESULT GetDrive(OvString& root) override;
  HRESULT GetPath(OvPath& path) override;
  HRESULT GetPath(CString& path) override;
  HRESULT GetDirectoryType(DWORD& type) override;
  HRESULT GetDirectoryFlags(DWORD& flags) override;
  HRESULT GetDirectoryID(int& id) override;
  HRESULT IsInDatabase(BOOL& inDatabase) override;
  HRESULT GetFolderCreationTime(LONGLONG& time) override;
  HRESULT SetFolderCreationTime(LONGLONG time) override;
  void SetUser(const wchar_t* userName) override;
  HRESULT AssignToCurrentUser(BOOL assign, BOOL recursive) override;
  HRESULT IsOwnUserEntry(BOOL& own) override;
  HRESULT GetUser(CString& user) override;
  HRESULT CheckSubtreeUsers(BOOL& allOwn, CString* others) override;
  HRESULT AddDirectoryFlags(DWORD flags) override;
  HRESULT RemoveDirectoryFlags(DWORD flags) override;
  HRESULT Commit() override;
  HRESULT Remove() override;
  HRESULT GetStatus() override { return m_status; }
  HRESULT GetDirectoryID_insert(int& id, IBPP::Statement& statement) override;

  CDBAccess* GetConnection() const { return m_pAccess; }
  const OvString& GetDirectoryText() const { return m_data.directory; }
  const OvString& GetDriveText() const { return m_data.drive; }
  bool HasInheritedExclusion() const { return m_data.inheritedExclusion; }
  DWORD GetSetMask() const { return m_data.setMask; }

 private:
  enum class TPendingUser { none, byName, current, nobody };

  // Everything an attempt may change, so that a repeated attempt starts
  // from the state before the failed one.
  struct CData {
    bool inLibrary = false;
    OvString directory;
    OvString drive;
    OvString volumeName;
    OvString fileSystemName;
    DWORD serial = 0;
    DWORD location = 0;
    DWORD directoryType = 0;
    DWORD flags = 0;
    int directoryID = -1;
    int volumeID = -1;
    COptional<int64_t> folderCreationTime;
    COptional<int64_t> newFolderCreationTime;
    DWORD setMask = 0;
    DWORD clearMask = 0;
    bool inheritedExclusion = false;
    bool ownerKnown = false;
    bool ownUser = false;
    COptional<OvString> userName;
    TPendingUser pendingUser = TPendingUser::none;
    COptional<OvString> pendingUserName;
    bool recursiveAssign = false;
  };

  HRESULT CurrentRoot(OvString& root);
  // Nothing is pending beside the row itself (no flags, time or user).
  bool PendingIsRowOnly() const {
    return m_data.setMask == 0 && m_data.clearMask == 0 && m_data.newFolderCreationTime.IsAbsent() &&
           m_data.pendingUser == TPendingUser::none;
  }
  // The pieces of CommitOn for a new row: its checks, its parent's
  // identifier (written first when missing and `writeMissing`; else `known`
  // false) and the procedure call.
  void CheckNewRow() const;
  COptional<int32_t> ParentOfNewRow(IBPP::Statement& statement, bool writeMissing, bool& known);
  // The parent's identifier is the block variable `parentVariable` when given.
  void WriteRowCall(CSqlStream& call, const COptional<int32_t>& parentID,
                    const wchar_t* parentVariable = nullptr) const;
  // Init's first part: the object set to the values given, not in the library.
  void Start(const OvString& directory, DWORD directoryType, const OvString& drive, const OvString& volumeName,
             const OvString& fileSystemName, DWORD serial, DWORD location);
  // Init's last part for a folder the library does not have: its hidden and
  // system flags and directory type as the disk shows them.
  void LookOnDisk();
  void WriteVolumeOfObject(CSqlStream& sql) const;
  // Executes on the statement, or through the prepared statements when
  // given; the statement to read the rows from.
  IBPP::Statement Execute(IBPP::Statement& statement, const CSqlStream& sql);
  // The same for a statement of at most one row, its row fetched with the
  // execution; `row` tells whether there was one.
  IBPP::Statement ExecuteOneRow(IBPP::Statement& statement, const CSqlStream& sql, bool& row);

  HRESULT m_status;
  CData m_data;
  CDBAccess* m_pAccess;  // counted
  detail::CPreparedStatements* m_pPrepared = nullptr;
  CRowCache* m_pRows = nullptr;
  bool m_bKnownAbsent = false;
  bool m_bParentInLibrary = false;  // Init found the parent's row
};

// Folder rows read on one transaction, by directory text and volume. Valid
// while the transaction sees no other change of them than through the
// directory objects that use it; cleared with the transaction's end.
// Folders found missing on the transaction are kept too, until a directory
// object that uses the cache writes their row.
class CDBDirectory::CRowCache {
 public:
  void Clear() {
    m_rows.clear();
    m_absent.clear();
  }
  // A caller's own statement found no row of the folder (by the condition
  // of WriteRowCondition) on the transaction.
  void NoteAbsent(const OvString& directory, DWORD location, DWORD serial, const OvString& drive) {
    m_absent.insert(Key(directory, location, serial, drive));
  }
  // The text that stands for the folder of a volume in the cache.
  static std::wstring Key(const OvString& directory, DWORD location, DWORD serial, const OvString& drive);
  // A caller's own statement wrote the folder's row.
  void Forget(const OvString& directory, DWORD location, DWORD serial, const OvString& drive) {
    m_absent.erase(Key(directory, location, serial, drive));
  }

 private:
  friend class CDBDirectory;
  std::unordered_map<std::wstring, CData> m_rows;
  std::unordered_set<std::wstring> m_absent;
};

class CDBDirIterator : public TOVDBRefCounted<IOVDBDirIterator> {
 public:
  // The flag iterator; an invalid mode leaves the statement without
  // condition, so that executing it fails.
  CDBDirIterator(CDBAccess* access, int flags, int mode);
  // The subtree iterator of a directory (the directory included).
  CDBDirIterator(CDBAccess* access, const CDBDirectory& directory);
  ~CDBDirIterator() override;

  static HRESULT ConstructForPath(CDBAccess& access, IOVDBDirIterator** out, const wchar_t* path);

  HRESULT Execute() override;
  HRESULT Fetch(IOVDBDirectory** out) override;

  const CSqlStream& GetStatementText() const { return m_sql; }

 private:
  CDBAccess* m_pAccess;  // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;
  CSqlStream m_sql;
  bool m_bAtEnd = false;
};

}  // namespace ovdba
