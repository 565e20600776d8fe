#pragma once
// The update object: the one way the rest of the program stores what it
// knows about a media file. A caller sets any subset of the values and
// calls Execute: the file's row is found by identifier or by path (the
// directory and file rows are created when they do not exist yet), the
// values are written into T_Files, T_VisualInfo, T_StreamInfo and the
// backup and hard-link tables, and the values are reset for the next file.
// The transaction stays open across executions until Commit.
//
// A failed execution is undone before anything else happens: every
// execution runs behind a savepoint of the object's transaction, and a
// failure rolls back to it, so the executions before it stay and the
// failed one leaves nothing behind (no half-written rows, no usage
// counter added twice when the repetition frame runs it again). The
// executions before it are then committed and the repetition runs in a
// new transaction, which sees what the repairs or other transactions
// changed meanwhile.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/Directory.h"
#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "database/WriteStatement.h"
#include "database/detail/WriteSupport.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class IOVDBCondition;
namespace detail {
class CBackgroundExecution;
}

// Location kinds of SetLocation.
enum : DWORD {
  ovdbvlLocalFixedHD = 1,
  ovdbvlLocalRemoveable = 2,
  ovdbvlLocalCDROM = 3,
  ovdbvlNetworkDrive = 4,
};

// Field-change bits (C_FACFlags) of the audio identifiers.
enum : DWORD {
  facLocZerezAV = 0x1000000,
  facLocZerezAV2 = 0x2000000,
};

// Operation flags of an execution (AddOperationFlags).
enum : DWORD {
  ovdbwoRemove = 0x2,  // the execution removes the file id's row from the library
};

// File flag bits (C_FileFlags) the object sets itself or passes on.
enum : DWORD {
  ovdbffMissing = 0x8,            // the file is no longer on disk
  ovdbffBackupMark = 0x40000,     // a file given with the backup mark
  ovdbffDBBackupable = 0x1000000,
};

class IOVDBWrite : public IOVDBABase {
 public:
  // 3 when there is no started transaction.
  virtual HRESULT Commit() = 0;                                                      // 3
  virtual HRESULT Execute() = 0;                                                     // 4
  virtual HRESULT Reset() = 0;                                                       // 5
  // 0x8000000B for a condition that is not one of the engine's.
  virtual HRESULT ExecuteToAllMatchingFiles(IOVDBCondition* condition) = 0;          // 6
  // The file written by the last execution; 0x80000000 when there is none
  // (after a failed execution only an identifier the caller gave).
  virtual HRESULT GetFileID(int& id) = 0;                                            // 7
  virtual HRESULT SetFileID(int id) = 0;                                             // 8
  virtual HRESULT SetPath(const wchar_t* path) = 0;                                  // 9
  virtual HRESULT SetFileName(const wchar_t* name) = 0;                              // 10
  virtual HRESULT SetDirectory(const wchar_t* directory) = 0;                        // 11
  virtual HRESULT SetRoot(const wchar_t* root) = 0;                                  // 12
  virtual HRESULT SetVolumeSerial(DWORD serial) = 0;                                 // 13
  // Outside 1 to 4: 0x8000000B, and the execution fails with "missing location id".
  virtual HRESULT SetLocation(DWORD location) = 0;                                   // 14
  virtual HRESULT SetDirectoryType(DWORD type) = 0;                                  // 15
  virtual HRESULT SetVolumeName(const wchar_t* name) = 0;                            // 16
  virtual HRESULT SetFilesystemName(const wchar_t* name) = 0;                        // 17
  virtual HRESULT AddDirectoryFlags(DWORD flags) = 0;                                // 18
  virtual HRESULT RemoveDirectoryFlags(DWORD flags) = 0;                             // 19
  virtual HRESULT SetHardLinkBase(const wchar_t* basePath) = 0;                      // 20
  virtual HRESULT SetFilesize(LONGLONG size) = 0;                                    // 21
  // File times: Windows file times in UTC; a null pointer is refused.
  virtual HRESULT SetLastWriteTime(const LONGLONG* time) = 0;                        // 22
  virtual HRESULT SetCreationTime(const LONGLONG* time) = 0;                         // 23
  virtual HRESULT SetJpxLastWrite(const LONGLONG* time) = 0;                         // 24
  virtual HRESULT SetUserSort(int sort) = 0;                                         // 25
  // Tag texts (cut to 250 characters, the comment to 1023); null: 0x80000000.
  virtual HRESULT SetArtist(const wchar_t* text) = 0;                                // 26
  virtual HRESULT SetAlbum(const wchar_t* text) = 0;                                 // 27
  virtual HRESULT SetGenre(const wchar_t* text) = 0;                                 // 28
  virtual HRESULT SetComment(const wchar_t* text) = 0;                               // 29
  virtual HRESULT SetTitle(const wchar_t* text) = 0;                                 // 30
  virtual HRESULT SetTrackNr(int track) = 0;                                         // 31
  virtual HRESULT AddUsageCount(int increment) = 0;                                  // 32
  // Null asks for null; parts out of range: 0x8000000B.
  virtual HRESULT SetMediaCreationTime(const SYSTEMTIME* time) = 0;                  // 33
  virtual HRESULT SetUserRating(const BYTE* rating) = 0;                             // 34
  virtual HRESULT SetMetaDataSource(DWORD source) = 0;                               // 35
  virtual HRESULT SetStreamlen(LONGLONG length) = 0;                                 // 36
  // NaN or infinite values: 0x8000000B; null asks for null.
  virtual HRESULT SetTempo(const float* tempo) = 0;                                  // 37
  virtual HRESULT SetAutoLoudness(float loudness) = 0;                               // 38
  virtual HRESULT SetStreamStart(LONGLONG position) = 0;                             // 39
  virtual HRESULT SetStreamEnd(LONGLONG position) = 0;                               // 40
  virtual HRESULT SetInMarker(LONGLONG position) = 0;                                // 41
  virtual HRESULT SetOutMarker(LONGLONG position) = 0;                               // 42
  virtual HRESULT SetBitrate(float bitrate) = 0;                                     // 43
  virtual HRESULT SetBitrateType(int type) = 0;                                      // 44
  virtual HRESULT AddStreamFlags(DWORD flags) = 0;                                   // 45
  virtual HRESULT RemoveStreamFlags(DWORD flags) = 0;                                // 46
  virtual HRESULT SetSPInstrument(const wchar_t* instrument, const wchar_t* group) = 0;  // 47
  virtual HRESULT SetSPStyle(const wchar_t* style, const wchar_t* group) = 0;            // 48
  virtual HRESULT SetResolution(int horizontal, int vertical) = 0;                   // 49
  virtual HRESULT SetAspectRatio(float ratio) = 0;                                   // 50
  virtual HRESULT RemoveFileFlags(DWORD flags) = 0;                                  // 51
  virtual HRESULT AddFileFlags(DWORD flags) = 0;                                     // 52
  virtual HRESULT AddFACFlags(DWORD flags) = 0;                                      // 53
  virtual HRESULT RemoveFACFlags(DWORD flags) = 0;                                   // 54
  // The file is a backup of the original path; the original's directory is
  // looked up (and inserted) when its identifier is not given.
  virtual HRESULT SetBackupInformation(const wchar_t* originalPath, DWORD backupMark, const LONGLONG* originalTime,
                                       const int* originalDirectoryId) = 0;          // 55
  // Null takes the current time.
  virtual HRESULT SetBackupTime(const LONGLONG* time) = 0;                           // 56
  virtual HRESULT SetCurrentUser(int assign) = 0;                                    // 57
  virtual HRESULT SetUser(const wchar_t* userName) = 0;                              // 58
  virtual HRESULT SetLocZerezAV(const LONGLONG* id) = 0;                             // 59
  virtual HRESULT SetLocZerezAV2(const LONGLONG* id, DWORD scanLength, LONGLONG version) = 0;  // 60
  virtual HRESULT SetGlobalZerezAV(const LONGLONG* id) = 0;                          // 61
  virtual HRESULT SetSource(int type, const wchar_t* description) = 0;               // 62
  // Adds operation flags to the next execution (ovdbwoRemove); 0.
  virtual HRESULT AddOperationFlags(DWORD flags) = 0;                                // 63

  // A new update object on the calling thread's connection
  // (IOVDBAccess::CreateWrite).
  static HRESULT Construct(IOVDBWrite** out);
};

// Whether the library can hold a file's path: its name (with the
// extension) and its folder text (the path between its root and its name,
// separators included) take at most kMaxLocationText characters, as the
// library's columns do. The path may be of any length; a name or folder
// text over the limit is told as such, not as a path without a name.
constexpr int kMaxLocationText = 252;
enum class ELocationFit { fits, nameTooLong, folderTooLong };
ELocationFit CheckLocationFit(const OvString& path);
// "file name too long" / "folder text too long" (empty for fits).
const wchar_t* LocationFitText(ELocationFit fit);

// One change of one file's row through a write object of its own: the row
// is chosen by `fileId` (when above 0), `fill` puts the fields on (false:
// nothing is written), then the row is written and committed. False on any
// failure, a database exception included.
bool WriteFileRow(CDBAccess& access, int fileId, const std::function<bool(IOVDBWrite&)>& fill);

class CWrite : public TOVDBRefCounted<IOVDBWrite> {
 public:
  explicit CWrite(CDBAccess* access);
  ~CWrite() override;

  static HRESULT Create(CDBAccess& access, IOVDBWrite** out);

  // The caller has just found the file on disk (a scan's listing and read):
  // with its time given, the presence the execution would look up is taken
  // as found. Holds for the next execution only.
  void SetSeenOnDisk() { m_state.seenOnDisk = true; }

  HRESULT Commit() override;
  HRESULT Execute() override;
  HRESULT Reset() override;
  HRESULT ExecuteToAllMatchingFiles(IOVDBCondition* condition) override;
  HRESULT GetFileID(int& id) override;
  HRESULT SetFileID(int id) override;
  HRESULT SetPath(const wchar_t* path) override;
  HRESULT SetFileName(const wchar_t* name) override;
  HRESULT SetDirectory(const wchar_t* directory) override;
  HRESULT SetRoot(const wchar_t* root) override;
  HRESULT SetVolumeSerial(DWORD serial) override;
  HRESULT SetLocation(DWORD location) override;
  HRESULT SetDirectoryType(DWORD type) override;
  HRESULT SetVolumeName(const wchar_t* name) override;
  HRESULT SetFilesystemName(const wchar_t* name) override;
  HRESULT AddDirectoryFlags(DWORD flags) override;
  HRESULT RemoveDirectoryFlags(DWORD flags) override;
  HRESULT SetHardLinkBase(const wchar_t* basePath) override;
  HRESULT SetFilesize(LONGLONG size) override;
  HRESULT SetLastWriteTime(const LONGLONG* time) override;
  HRESULT SetCreationTime(const LONGLONG* time) override;
  HRESULT SetJpxLastWrite(const LONGLONG* time) override;
  HRESULT SetUserSort(int sort) override;
  HRESULT SetArtist(const wchar_t* text) override;
  HRESULT SetAlbum(const wchar_t* text) override;
  HRESULT SetGenre(const wchar_t* text) override;
  HRESULT SetComment(const wchar_t* text) override;
  HRESULT SetTitle(const wchar_t* text) override;
  HRESULT SetTrackNr(int track) override;
  HRESULT AddUsageCount(int increment) override;
  HRESULT SetMediaCreationTime(const SYSTEMTIME* time) override;
  HRESULT SetUserRating(const BYTE* rating) override;
  HRESULT SetMetaDataSource(DWORD source) override;
  HRESULT SetStreamlen(LONGLONG length) override;
  HRESULT SetTempo(const float* tempo) override;
  HRESULT SetAutoLoudness(float loudness) override;
  HRESULT SetStreamStart(LONGLONG position) override;
  HRESULT SetStreamEnd(LONGLONG position) override;
  HRESULT SetInMarker(LONGLONG position) override;
  HRESULT SetOutMarker(LONGLONG position) override;
  HRESULT SetBitrate(float bitrate) override;
  HRESULT SetBitrateType(int type) override;
  HRESULT AddStreamFlags(DWORD flags) override;
  HRESULT RemoveStreamFlags(DWORD flags) override;
  HRESULT SetSPInstrument(const wchar_t* instrument, const wchar_t* group) override;
  HRESULT SetSPStyle(const wchar_t* style, const wchar_t* group) override;
  HRESULT SetResolution(int horizontal, int vertical) override;
  HRESULT SetAspectRatio(float ratio) override;
  HRESULT RemoveFileFlags(DWORD flags) override;
  HRESULT AddFileFlags(DWORD flags) override;
  HRESULT AddFACFlags(DWORD flags) override;
  HRESULT RemoveFACFlags(DWORD flags) override;
  HRESULT SetBackupInformation(const wchar_t* originalPath, DWORD backupMark, const LONGLONG* originalTime,
                               const int* originalDirectoryId) override;
  HRESULT SetBackupTime(const LONGLONG* time) override;
  HRESULT SetCurrentUser(int assign) override;
  HRESULT SetUser(const wchar_t* userName) override;
  HRESULT SetLocZerezAV(const LONGLONG* id) override;
  HRESULT SetLocZerezAV2(const LONGLONG* id, DWORD scanLength, LONGLONG version) override;
  HRESULT SetGlobalZerezAV(const LONGLONG* id) override;
  HRESULT SetSource(int type, const wchar_t* description) override;
  HRESULT AddOperationFlags(DWORD flags) override;

  // Several records per round trip. QueueExecution takes the values set
  // since the last execution as the next record of ExecuteQueued and resets
  // them as an execution does; nothing is written yet. ExecuteQueued writes
  // the queued records in their order on the object's transaction: new
  // files in folders the library has go several to a statement (one EXECUTE
  // BLOCK, each record behind a handler of its own, so a failing record
  // leaves nothing and the others are written); every record a block does
  // not write (a new folder, a file the library has, a failure, values only
  // the single path writes) is executed by itself exactly as Execute does,
  // with Execute's result. One result per queued record, in their order.
  struct CQueuedResult {
    HRESULT result = 0;
    int fileID = -1;  // -1: none
  };
  HRESULT QueueExecution();
  size_t GetQueuedCount() const { return m_queued.size(); }
  // 0 when every record was written, otherwise the first failure's result.
  HRESULT ExecuteQueued(std::vector<CQueuedResult>* results);
  // The records that blocks wrote so far (the others went one by one).
  size_t GetRecordsWrittenByBlocks() const { return m_nWrittenByBlocks; }
  // Records per block (at most; 1 to kMaxRecordsPerBlock, the most one
  // statement can carry; kMaxRecordsPerBlock without a setting). A block of
  // one form has room for that many records whatever their number, so the
  // server prepares one text per form.
  static constexpr int kMaxRecordsPerBlock = 16;
  void SetRecordsPerBlock(int records);
  int GetRecordsPerBlock() const;

  // The packed form of a media creation time: year, month, day, hour,
  // minute, second, milliseconds and day of the week as decimal digits.
  // False when a part is out of range.
  static bool PackMediaCreationTime(const SYSTEMTIME& time, int64_t& packed);

  // For tests: the values as the statements see them.
  const CWriteValues& GetValues() const { return m_state.values; }
  bool HasTransaction() const { return static_cast<bool>(m_transaction); }

 private:
  // The values of one execution beside those of the statements.
  struct CState {
    CWriteValues values;
    COptional<OvString> path, root, directory, fileName, extension;
    COptional<OvString> volumeName, fileSystemName;
    COptional<uint32_t> volumeSerial;
    COptional<int32_t> location;
    COptional<int32_t> directoryType;
    COptional<int32_t> directoryFlagsSet, directoryFlagsClear;
    COptional<OvString> backupPath;
    int32_t backupDirectoryID = 0;
    int32_t backupMark = 0;
    int64_t backupOriginalTime = 0;
    COptional<int64_t> backupTime;
    bool seenOnDisk = false;
    DWORD operationFlags = 0;
  };

  // The repetition frame of one execution: transaction and statement are
  // made sure, a savepoint is set, work runs; a failure rolls back to the
  // savepoint before the exception rule decides.
  HRESULT RunExecution(const std::function<void()>& work);
  // Binds and executes a statement of the update object, prepared once per
  // text and transaction; the statement is returned for its rows.
  IBPP::Statement Run(const CSqlStream& sql);
  IBPP::Statement Run(std::wstring_view text, const CSqlParameters& params);
  void DropPrepared();
  // Before the first write of an execution that is not its last statement.
  void EnsureSavepoint();
  void EnsureTransaction();
  void UndoFailedExecution();
  void FinishExecution();

  void Execute_intern();
  // The steps before the lookup: the backup mark's flag, the location, the
  // source and its flag.
  void PrepareValues();
  void CompleteLocation();
  // The search of the file's folder and row by path (the lookup's SELECT).
  void WriteLookup(CSqlStream& sql) const;
  OvString LookupDrive() const;
  // The lookup into block variables and, for a new file in a folder the
  // library has, the file's insert, update and information rows, as parts
  // of a block (kept in `storage`). Changes the values as for a new row;
  // false (values changed) when a value is refused.
  // With `keptFolder` (a queued block's record that looks its folder up) a
  // record in the folder of the record before it takes that folder's row
  // from the block's kept columns (kKeptFolderReturns) and looks only its
  // file up; the record's last part keeps its own folder's row there.
  bool WriteLookupAndInsertParts(const CSqlStream& lookup, detail::CStreamStore& storage,
                                 std::vector<const CSqlStream*>& parts, bool keptFolder = false);
  static const wchar_t kKeptFolderReturns[];
  // Whether the queued record can go into a block at all.
  static bool BlockCanCarry(const CState& s);
  static const wchar_t kLookupBlockReturns[];
  // The variables a block adds when it looks the folder up or makes it.
  static const wchar_t kFolderBlockReturns[];
  // The folder's row under any type, by `condition` (WriteRowCondition's),
  // into FOLDER_ROW.
  static void WriteFolderRowSelect(CSqlStream& out, const CSqlStream& condition);
  // The parts of a lookup block that make the record's folder on `drive`
  // (LookupDrive()) when the lookup found none and the folder has no row of
  // any type (its row under its parent's, see
  // CDBDirectory::WriteAbsentRowInsert), in their order, to go after the
  // lookup; with clearVariables the folder's variables are reset first (a
  // block of several records). False when the insert cannot be written (the
  // single path then reports the value).
  // With rootToo a missing volume root is made too (a block's folder loop).
  bool WriteFolderMaking(detail::CStreamStore& storage, const CSqlStream& condition, const OvString& drive,
                         bool clearVariables, std::vector<const CSqlStream*>& making, bool rootToo = false);
  struct CBatchRound;
  struct CBlockRow;
  void RunBlocks(CBatchRound& round);
  // The parts of one folder of a queued block's folder loop: the folder of
  // the current record's volume at `directory`, made under its parent's row
  // when it has no row of any type. False when a block cannot make it.
  bool WriteBlockFolderParts(const OvString& directory, detail::CStreamStore& storage,
                             std::vector<const CSqlStream*>& parts);
  // The folders a queued block makes before its records: at most so many
  // (the record's own and its missing parents).
  static constexpr size_t kFolderSlots = 16;
  void CreateOrFind();
  void CheckBackupInformation();
  // The file row's insert (when pending), update, picture, stream and link
  // statements: one block when more than one.
  void WriteClosingStatements();
  // The file row's insert; without a folder identifier it takes the block
  // variable DIR_ID.
  // `whole`: with the T_Files values of the update (CanInsertWhole), and
  // the genre, artist and album identifiers returned after C_FileID.
  void WriteFileInsert(CSqlStream& insert, const int32_t* directoryID, bool whole = false) const;
  // Before a whole insert: the rows that stand for no genre, artist and
  // album, which the insert trigger's calls make when the update follows
  // (the whole insert gives it no reason to); asked for only before the
  // first whole insert of a transaction, the part is there either way.
  void WriteNoNameRows(detail::CStreamStore& storage, std::vector<const CSqlStream*>& parts) const;
  // The lookup and, for a new file in a folder the library has, the file's
  // insert and other statements as one block. Null when it could not run
  // (the plain lookup follows) or found no row.
  IBPP::Statement LookupAndInsert(const CSqlStream& lookup);
  void WriteDirFlags(const int32_t* directoryID, DWORD currentFlags);
  // The identifiers the transaction knows for the execution's genre, artist
  // and album names go into its values.
  void ApplyKnownTagIDs(CWriteValues& v) const;
  // Notes what the procedures gave for the names that had no identifier.
  void NoteTagIDs(const CWriteValues& v, IBPP::Statement& st, int firstColumn);
  void NoteTagIDs(const CWriteValues& v, const COptional<int32_t> (&ids)[3]);
  // The genre, artist and album identifiers from three columns on (absent
  // where a column is null).
  static void ReadTagIDs(IBPP::Statement& st, int firstColumn, COptional<int32_t> (&ids)[3]);
  void ForgetTagIDs();
  void MarkMissing(const OvString& path);
  int16_t CurrentUser();

  HRESULT SetText(COptional<OvString>& target, const wchar_t* text, int maxLength, DWORD fac);
  static bool IsFinite(float value);

  CDBAccess* m_pAccess;  // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;  // for the directory objects, which prepare their own texts
  detail::CPreparedStatements m_prepared;
  // The thread that runs the queued blocks, started with the first and
  // kept for the next queue.
  std::unique_ptr<detail::CBackgroundExecution> m_execution;
  // The parts of the single path's blocks (the lookup's, then the closing
  // one) and of the queued records' blocks, each store cleared before a
  // block is put together.
  detail::CStreamStore m_blockParts, m_batchParts;
  // The texts of the blocks written from those parts, used again for the
  // next record of the same kind.
  detail::CBlockTexts m_blockTexts;
  // The queued blocks' output lists, per records in the block and whether
  // it declares the folder-making variables.
  std::map<std::pair<size_t, bool>, std::wstring> m_batchReturns;
  CSqlParameters m_blockValues;  // the values of the lookup's block, its list's room kept
  // Streams of one execution written again for the next (a new stream costs
  // more than most texts written into it): the lookup, the file insert's
  // columns and values, and the volume column of the folder key.
  CSqlStream m_lookup;
  mutable CSqlStream m_insertColumns, m_insertValues;
  CSqlStream m_volumeColumn;
  CDBDirectory::CRowCache m_directoryRows;  // folder rows read on the transaction
  // The folders the lookup blocks found or made on the transaction
  // (CRowCache::Key): their identifier, flags and directory type, gone with
  // the folder rows (ForgetFolderRows). A record into one of them runs a
  // block that looks up only its file.
  struct CKnownFolder {
    int32_t id = 0;
    int32_t flags = 0;
    int32_t type = 0;
  };
  std::unordered_map<std::wstring, CKnownFolder> m_knownFolders;
  const CKnownFolder* KnownFolder();  // the record's folder, or null
  void NoteKnownFolder(IBPP::Statement& row);  // from a lookup block's row
  void ForgetFolderRows();
  // Genre, artist and album identifiers by exact name, as the procedures
  // gave them on the transaction (a rollback may take rows they made away,
  // so they go with it, and with the commit as the folder rows do).
  std::map<std::wstring, int32_t, std::less<>> m_genreIDs, m_artistIDs, m_albumIDs;  // found by a view of the name
  // Whether the statements being written may give a folder the transaction
  // knows by its identifier (KnownFolder): a queued block does so only when
  // all its records can, so that its text does not depend on which folders
  // the transaction knows.
  bool m_bKnownFolderForm = true;
  CSqlStream m_pendingInsert;     // the file row's insert, written by the closing block
  bool m_bInsertPending = false;
  bool m_bPendingWhole = false;   // the pending insert carries the update's values
  bool m_bNoNameRows = false;     // the no-name rows were asked for on the transaction
  bool m_bClosingWritten = false;   // the lookup's block inserted the file with all its rows
  bool m_bLookupFromBlock = false;  // the lookup's row came from that block (it wrote nothing)
  bool m_bFolderAbsent = false;     // and that block found no row of the folder, of any type
  bool m_bFolderInLookup = false;   // the lookup's block makes a missing folder's row
  // Folders the object's lookups found or made (CRowCache::Key), over its
  // transactions: only a hint that a lookup need not be ready to make the
  // folder's row (a folder gone meanwhile is made the longer way).
  std::unordered_set<std::wstring> m_foldersSeen;
  void NoteFolderSeen();
  void NoteFolderSeen(const std::wstring& key);
  // The execution's folder key (CRowCache::Key), made once per execution.
  const std::wstring& FolderKey();
  std::wstring m_folderKey;
  bool m_bFolderKeySet = false;
  // The new folder's row goes into the closing block, before the file's
  // insert (which takes the block variable DIR_ID).
  bool m_bFolderPending = false;
  CSqlStream m_pendingFolder;
  bool m_bSavepoint = false;     // an execution is running behind its savepoint
  bool m_bExecuted = false;      // the transaction holds executions not committed yet
  CState m_state;
  COptional<int32_t> m_lastFileID;
  std::vector<CState> m_queued;  // records waiting for ExecuteQueued
  // Whether the folders the queued records' lookups met lately were new to
  // the library (above 0) or there (0 or below): counted once per folder the
  // object had not seen, kept within +-kNewFolderScoreBound. While they are
  // mostly new, a record of a folder not seen goes to the folder-making
  // blocks at once instead of first finding its folder missing. A new
  // object starts on the side of new folders: a folder-making block that
  // finds its folders costs a little more than a lookup block, a lookup
  // block that finds none costs its whole round.
  static constexpr int kNewFolderScoreBound = 8;
  int m_nNewFolderScore = 1;
  void NoteFolderNew(bool wasNew);
  int m_nRecordsPerBlock = 0;  // 0: growing with the records written
  size_t m_nWrittenByBlocks = 0;
  bool m_bBatchProbe = false;  // a probe that finds no file fails instead of marking it missing
  // The volume of a drive letter as the records of one block asked for it:
  // they are completed one right after the other, so the first record's
  // answer stands for the others on the same letter. Only while a block is
  // put together (`active`); cleared before and after each block.
  struct CVolumeMemo {
    bool active = false;
    wchar_t letter = 0;  // 0: nothing kept
    int32_t location = 0;
    uint32_t serial = 0;
    OvString name;
    OvString fileSystem;
  };
  CVolumeMemo m_volumeMemo;
};

}  // namespace ovdba
