#include "database/Write.h"
#include "database/detail/EngineSlots.h"

#include <cmath>
#include <cwctype>
#include <iterator>
#include <new>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/Directory.h"
#include "database/EngineLog.h"
#include "database/FileInfo.h"
#include "database/VolumeManager.h"
#include "database/detail/BackgroundExecution.h"
#include "database/detail/WriteSupport.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/process/Threads.h"

namespace ovdba {

using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;

namespace {

constexpr const wchar_t* kSource = L"Source\\WriteStatement";
constexpr const char* kRollbackToSavepoint = "ROLLBACK TO SAVEPOINT OVDB_WRITE";
constexpr const wchar_t* kSavepointW = L"SAVEPOINT OVDB_WRITE";

constexpr int kMaxTagText = 250;
constexpr int kMaxComment = 1023;
constexpr int kMaxExtension = 255;

[[noreturn]] void Fail(const wchar_t* context, const OvString& message, HRESULT result) {
  ThrowEngineError(context, message, result);
}

template <class T>
void OrInto(COptional<T>& target, T bits) {
  target = target.IsSet() ? static_cast<T>(target.Get() | bits) : bits;
}

// The columns and joins that tell whether a file's picture and stream rows
// exist, for the rows the record touches.
void WriteTouchedRowColumns(CSqlStream& sql, const CWriteValues& v) {
  if (v.visualTouched) sql << L",T_VisualInfo.C_RefFileID";
  if (v.streamTouched) sql << L",T_StreamInfo.C_RefFileID";
}
void WriteTouchedRowJoins(CSqlStream& sql, const CWriteValues& v) {
  if (v.visualTouched) sql << L" LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID";
  if (v.streamTouched) sql << L" LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID";
}

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

// Whether FindFirstFileW takes `name` as a plain name, found as the path
// resolves: no wildcard (`*`, `?` and the DOS forms `<`, `>`, `"`), no
// character that it refuses or that no name holds raw (`:`, `|`, control
// characters), and no trailing dot or space, which make it a pattern or are
// trimmed. For such a name a look-up of the path's attributes finds exactly
// what FindFirstFileW finds, without a handle and the sorted listing.
bool IsPlainFileName(const OvString& name) {
  const int length = name.GetLength();
  if (length == 0) return false;
  const wchar_t last = name[length - 1];
  if (last == L'.' || last == L' ') return false;
  for (int i = 0; i < length; ++i) {
    const wchar_t c = name[i];
    if (c < 32 || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'"' || c == L':' || c == L'|' ||
        c == L'\\' || c == L'/')
      return false;
  }
  return true;
}

HRESULT CreateWriteOnMap(CDBAccessMap& map, IOVDBWrite** out) {
  if (out) *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CWrite::Create(*access, out);
}

}  // namespace

ELocationFit CheckLocationFit(const OvString& path) {
  const int separator = path.ReverseFindOneOf(L"\\/");
  const int nameLength = path.GetLength() - separator - 1;
  if (nameLength > kMaxLocationText) return ELocationFit::nameTooLong;
  if (separator < 0) return ELocationFit::fits;
  // The root as the split takes it: a drive's "X:", a share's
  // "\\server\share" (found without the local split's length limits).
  int rootLength = 0;
  if (path.GetLength() >= 2 && path[1] == L':') {
    rootLength = 2;
  } else {
    OvPath split(path);
    if (split.IsUNC()) rootLength = split.GetRoot().GetLength();
  }
  const int folderLength = separator + 1 - rootLength;
  return folderLength > kMaxLocationText ? ELocationFit::folderTooLong : ELocationFit::fits;
}

const wchar_t* LocationFitText(ELocationFit fit) {
  switch (fit) {
    case ELocationFit::nameTooLong: return L"file name too long";
    case ELocationFit::folderTooLong: return L"folder text too long";
    case ELocationFit::fits: break;
  }
  return L"";
}

void RegisterWriteSlots() {
  if (!OVDBAccessSlots().createWrite) OVDBAccessSlots().createWrite = &CreateWriteOnMap;
}


// The variables of the lookup's block; the batch block adds FAILED.
const wchar_t CWrite::kLookupBlockReturns[] =
    L"DIR_ID INTEGER, DIR_FLAGS INTEGER, FOUND_FILE INTEGER, STORED BIGINT, VISUAL_ROW INTEGER, "
    L"STREAM_ROW INTEGER, FILE_ID INTEGER, GENRE_ID INTEGER, ARTIST_ID INTEGER, ALBUM_ID INTEGER";
const wchar_t CWrite::kFolderBlockReturns[] =
    L", FOLDER_ROW INTEGER, PARENT_ROW INTEGER, PARENT_FLAGS INTEGER, NEW_DIR INTEGER";

// Texts up to 1 024 characters are kept (a longer folder's text is never
// equal to the kept one's first 1 024 and is looked up).
const wchar_t CWrite::kKeptFolderReturns[] =
    L", LAST_DIR VARCHAR(1024) CHARACTER SET UTF8, LAST_DIR_TYPE INTEGER, LAST_VOLUME VARCHAR(1024) CHARACTER SET "
    L"UTF8, LAST_DIR_FLAGS INTEGER, LAST_DIR_ID INTEGER";

void CWrite::WriteFolderRowSelect(CSqlStream& out, const CSqlStream& condition) {
  out << L"SELECT FIRST 1 D.C_DirectoryID FROM T_Directory D WHERE " << condition.TextView() << L" INTO :FOLDER_ROW";
  out.Params().Append(condition.Params());
}

bool CWrite::WriteFolderMaking(detail::CStreamStore& storage, const CSqlStream& condition, const OvString& drive,
                               bool clearVariables, std::vector<const CSqlStream*>& making, bool rootToo) {
  const CState& s = m_state;
  CSqlStream& make = storage.Next();
  CDBDirectory folder(m_pAccess);
  try {
    if (!folder.WriteAbsentRowInsert(make, s.directory.Get(), static_cast<DWORD>(s.directoryType.Get()), drive,
                                     s.volumeName.Get(), s.fileSystemName.Get(), s.volumeSerial.Get(),
                                     static_cast<DWORD>(s.location.Get()), rootToo))
      return false;
  } catch (const IBPP::Exception&) {
    return false;
  }
  if (clearVariables) {
    // Before the condition: a record whose folder is there keeps none of
    // the record before it (its NEW_DIR tells what its own part did).
    CSqlStream& clear = storage.Next();
    clear << L"FOLDER_ROW = NULL; PARENT_ROW = NULL; PARENT_FLAGS = NULL; NEW_DIR = NULL";
    making.push_back(&clear);
  }
  CSqlStream& ifNoFolder = storage.Next();
  ifNoFolder << L"IF (DIR_ID IS NULL) THEN BEGIN";
  making.push_back(&ifNoFolder);
  CSqlStream& folderRow = storage.Next();
  WriteFolderRowSelect(folderRow, condition);
  CSqlStream& ifNoRow = storage.Next();
  ifNoRow << L"IF (FOLDER_ROW IS NULL) THEN BEGIN";
  CSqlStream& end = storage.Next();
  end << L"END";
  making.insert(making.end(), {&folderRow, &ifNoRow, &make, &end, &end, &end});
  return true;
}

// The column of the single path's lookup block after those: a folder row of
// any directory type when the lookup found none.
constexpr int kColumnFolderRow = 11;
// Then the parent's row, its flags, and whether the block made the folder.
constexpr int kColumnParentRow = 12;
constexpr int kColumnNewFolder = 14;

// ---- construction --------------------------------------------------------------
CWrite::CWrite(CDBAccess* access) : m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
  m_volumeColumn << L"C_VolumeID";
}

CWrite::~CWrite() {
  m_execution.reset();  // its thread ends before the statements and transaction it ran on
  // What the completed executions wrote is kept; a failed one was undone.
  DropPrepared();
  ReleaseIBPPPtr(m_transaction, m_statement, L"CWrite", m_pAccess, true);
  if (m_pAccess) m_pAccess->Release();
}

HRESULT CWrite::Create(CDBAccess& access, IOVDBWrite** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CWrite* write = new (std::nothrow) CWrite(&access);
  if (!write) return OVDB_E_OUTOFMEMORY;
  write->AddRef();
  *out = write;
  return 0;
}

HRESULT IOVDBWrite::Construct(IOVDBWrite** out) {
  if (out) *out = nullptr;
  RegisterWriteSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->CreateWrite(out);
}

// ---- the execution frame ----------------------------------------------------------
void CWrite::EnsureTransaction() {
  if (!m_transaction) {
    try {
      m_transaction =
          IBPP::TransactionFactory(m_pAccess->GetDatabase(), IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    } catch (const std::bad_alloc&) {
    }
    if (!m_transaction) OVDB_THROW_OUT_OF_MEMORY(kSource);
  }
  if (!m_transaction->Started()) m_transaction->Start();
  if (!m_statement) {
    m_statement = ovdba::CreateStatement(m_pAccess->GetDatabase(), m_transaction);
    if (!m_statement) OVDB_THROW_OUT_OF_MEMORY(kSource);
  }
}

IBPP::Statement CWrite::Run(const CSqlStream& sql) { return Run(sql.TextView(), sql.Params()); }

IBPP::Statement CWrite::Run(std::wstring_view text, const CSqlParameters& params) {
  // The statements of the update object: prepared once per text on the
  // object's transaction, then only bound and executed again. Everything
  // but a SELECT may write: the execution's savepoint comes first.
  if (text.compare(0, 6, L"SELECT") != 0) EnsureSavepoint();
  return m_prepared.Run(m_pAccess->GetDatabase(), m_transaction, text, params);
}

void CWrite::EnsureSavepoint() {
  if (m_bSavepoint) return;
  m_prepared.Run(m_pAccess->GetDatabase(), m_transaction, kSavepointW, CSqlParameters());
  m_bSavepoint = true;
}

void CWrite::DropPrepared() {
  // The statements go before the transaction they were made on; the rows
  // read on it go with it.
  m_prepared.Clear();
  ForgetFolderRows();
  ForgetTagIDs();
}

HRESULT CWrite::RunExecution(const std::function<void()>& work) {
  if (!m_pAccess) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        EnsureTransaction();
        // The savepoint comes with the execution's first write that is not
        // its last statement (EnsureSavepoint): a single statement, such as
        // the closing block, takes effect whole or not at all by itself.
        m_bSavepoint = false;
        work();
        // Not released: the next execution's SAVEPOINT of the same name
        // replaces it, the commit ends it.
        m_bSavepoint = false;
        m_bExecuted = true;
        return 0;
      },
      [&]() { UndoFailedExecution(); });
}

void CWrite::UndoFailedExecution() {
  if (!m_transaction) {
    DropPrepared();
    m_statement.clear();
    m_bSavepoint = false;
    return;
  }
  bool clean = !m_bSavepoint;  // nothing of the failed execution was written yet
  if (m_bSavepoint && m_transaction->Started()) {
    try {
      IBPP::Statement undo = IBPP::StatementFactory(m_pAccess->GetDatabase(), m_transaction);
      undo->ExecuteImmediate(kRollbackToSavepoint);
      clean = true;
    } catch (const IBPP::Exception& e) {
      CLogEntry(2) << L"CWrite: could not roll back the failed execution :\n" << e;
    } catch (const std::bad_alloc&) {
    }
  }
  m_bSavepoint = false;
  DropPrepared();
  m_statement.clear();
  if (clean) {
    // The executions before the failed one are complete: they are kept.
    try {
      if (m_transaction->Started()) m_transaction->Commit();
    } catch (const IBPP::Exception& e) {
      CLogEntry(2) << L"CWrite: the executions before the failure were lost :\n" << e;
      RollbackQuietly(m_transaction);
    }
  } else {
    if (m_bExecuted) CLogEntry(2) << L"CWrite: the executions before the failure were lost";
    RollbackQuietly(m_transaction);
  }
  m_bExecuted = false;
  m_transaction.clear();
}

void CWrite::FinishExecution() {
  m_lastFileID = m_state.values.fileID;
  m_state = CState();
}

HRESULT CWrite::Execute() {
  // Every attempt starts from the values as the caller gave them.
  const CState given = m_state;
  if ((given.operationFlags & ovdbwoRemove) != 0) {
    // The row of the file id leaves the library with its backup entry (the
    // rows that refer to it follow the library's own rules).
    if (!given.values.fileID.IsSet() || given.values.fileID.Get() <= 0) {
      FinishExecution();
      return OVDB_E_INVALIDARG;
    }
    const int32_t id = given.values.fileID.Get();
    const HRESULT r = RunExecution([&]() {
      for (const wchar_t* text :
           {L"DELETE FROM T_BackupInfo WHERE C_BackupFile=", L"DELETE FROM T_Files WHERE C_FileID="}) {
        CSqlStream sql;
        sql << text;
        WriteSqlParam(sql, id);
        detail::LogStatement(4, L"CWrite::Execute (remove): ", sql);
        Run(sql);
      }
    });
    FinishExecution();
    return r;
  }
  const HRESULT r = RunExecution([&]() {
    m_state = given;
    Execute_intern();
  });
  // A failed execution was undone: a file it created is not there.
  if (r < 0) m_state.values.fileID = given.values.fileID;
  FinishExecution();
  return r;
}

HRESULT CWrite::Reset() {
  FinishExecution();
  m_lastFileID.Reset();
  return 0;
}

HRESULT CWrite::Commit() {
  if (!m_transaction || !m_transaction->Started()) return 3;
  CErrorStatus status;
  const HRESULT r = RunWithRetry(m_pAccess, status, [&]() -> HRESULT {
    m_transaction->Commit();
    m_bExecuted = false;
    ForgetFolderRows();  // the next transaction sees what others wrote meanwhile
    ForgetTagIDs();
    return 0;
  });
  return r;
}

HRESULT CWrite::ExecuteToAllMatchingFiles(IOVDBCondition* condition) {
  CBaseCondition* own = AsEngineCondition(condition);
  if (!own) {
    FinishExecution();
    return OVDB_E_INVALIDARG;
  }
  own->Prepare(m_pAccess);
  const CState given = m_state;
  const HRESULT r = RunExecution([&]() {
    m_state = given;
    CSqlStream sql;
    WriteBulkUpdate(m_state.values, *own, sql);
    detail::LogStatement(4, L"CWrite::ExecuteToAllMatchingFiles_intern ", sql);
    Run(sql);
  });
  FinishExecution();
  return r;
}

HRESULT CWrite::GetFileID(int& id) {
  if (m_lastFileID.IsAbsent()) return OVDB_E_FAIL;
  id = m_lastFileID.Get();
  return 0;
}

int16_t CWrite::CurrentUser() {
  // Looked up in the object's own transaction: its rows refer to the user.
  // The lookup may insert the user's row.
  EnsureSavepoint();
  return detail::CurrentUserIdIn(*m_pAccess, m_transaction);
}

// ---- one execution ----------------------------------------------------------------
void CWrite::Execute_intern() {
  CState& s = m_state;
  CWriteValues& v = s.values;
  PrepareValues();
  m_bInsertPending = false;
  m_bPendingWhole = false;
  m_bClosingWritten = false;
  m_bFolderPending = false;
  // Links and backups run procedures that may write folder rows: what was
  // read before them (a folder found missing too) is not kept past them.
  const bool foldersWritten = s.backupPath.IsSet() || s.backupTime.IsSet() || v.hardLinkBase.IsSet();
  if (foldersWritten) ForgetFolderRows();
  CreateOrFind();
  CheckBackupInformation();
  WriteClosingStatements();
  if (foldersWritten) ForgetFolderRows();
}

void CWrite::PrepareValues() {
  CState& s = m_state;
  CWriteValues& v = s.values;
  m_bFolderKeySet = false;  // the folder's key is made again for this record's values
  if (s.backupMark != 0) OrInto(v.fileFlagsSet, static_cast<int32_t>(ovdbffBackupMark));
  if (v.fileID.IsAbsent()) CompleteLocation();

  // The source and its file flag go together.
  if (v.sourceType.IsSet()) {
    int32_t bit = 0;
    switch (v.sourceType.Get()) {
      case 101: bit = 0x10000; break;
      case 102: bit = 0x200000; break;
      case 106: bit = 0x400000; break;
      case 201: bit = 0x80000; break;
      default: break;
    }
    if (bit != 0) OrInto(v.fileFlagsSet, bit);
  } else if (v.fileFlagsSet.IsSet()) {
    const int32_t flags = v.fileFlagsSet.Get();
    const struct {
      int32_t bit;
      int32_t type;
    } sources[] = {{0x10000, 101}, {0x80000, 201}, {0x200000, 102}, {0x400000, 106}};
    for (const auto& source : sources) {
      if (flags & source.bit) {
        v.sourceType = source.type;
        v.sourceDesc = OvString();
        break;
      }
    }
  }
}

void CWrite::WriteClosingStatements() {
  CWriteValues& v = m_state.values;
  if (m_bClosingWritten) return;  // the lookup's block wrote the new file whole
  // The lookup's block is done: its streams are used again.
  detail::CStreamStore& storage = m_blockParts;
  storage.Clear();
  CSqlStream& update = storage.Next();
  CSqlStream& visual = storage.Next();
  CSqlStream& stream = storage.Next();
  CSqlStream& link = storage.Next();
  std::vector<const CSqlStream*> statements;
  detail::CStreamStore& noName = storage;
  const bool whole = m_bInsertPending && m_bPendingWhole;
  const bool folder = m_bInsertPending && m_bFolderPending;
  if (folder) statements.push_back(&m_pendingFolder);
  if (whole) WriteNoNameRows(noName, statements);
  if (m_bInsertPending) statements.push_back(&m_pendingInsert);
  ApplyKnownTagIDs(v);
  if (!whole && WriteFilesUpdate(v, update, [this]() { return CurrentUser(); })) statements.push_back(&update);
  if (WriteVisualInfoStatement(v, visual)) statements.push_back(&visual);
  if (WriteStreamInfoStatement(v, stream)) statements.push_back(&stream);
  if (WriteHardLinkStatement(v, link)) statements.push_back(&link);
  if (statements.empty()) return;
  const IBPP::Database database = m_pAccess->GetDatabase();
  if (statements.size() == 1 && !m_bInsertPending) {
    // One statement: it takes effect whole or not at all by itself.
    detail::LogStatement(4, L"CWrite :  ", *statements.front());
    m_prepared.Run(database, m_transaction, *statements.front());
    return;
  }
  // The file's statements in one round trip, as one statement.
  CSqlStream& block = storage.Next();
  std::wstring returns = whole ? L"FILE_ID INTEGER, GENRE_ID INTEGER, ARTIST_ID INTEGER, ALBUM_ID INTEGER"
                               : (m_bInsertPending ? L"FILE_ID INTEGER" : L"");
  if (folder) returns += L", DIR_ID INTEGER";  // the new folder's, for the insert
  m_blockTexts.Write(statements, returns.empty() ? nullptr : returns.c_str(), block, true,
                     detail::ValueSharing::equalValues);
  detail::LogStatement(4, L"CWrite :  ", block);
  if (!m_bInsertPending) {
    m_prepared.Run(database, m_transaction, block);
    return;
  }
  // The block's one row comes with its execution.
  bool row = false;
  IBPP::Statement done = m_prepared.RunOneRow(database, m_transaction, block, row);
  m_bInsertPending = false;
  v.fileIDInBlock = false;
  int32_t fileID = 0;
  if (!row || detail::GetInt32(done, 1, fileID)) {
    CLogEntry(3) << L"CWrite::CreateOrFind no FileID: " << detail::Describe(m_pendingInsert);
    v.fileID.Reset();
    Fail(L"CWrite::CreateOrFind", L"no FileID after insertion!", OVDB_E_INVALIDARG);
  }
  v.fileID = fileID;
  if (whole) {
    NoteTagIDs(v, done, 2);
    m_bNoNameRows = true;
  }
}

void CWrite::CompleteLocation() {
  const wchar_t* context = L"CWrite::Execute_intern";
  CState& s = m_state;
  CWriteValues& v = s.values;
  OvString path;
  if (s.root.IsAbsent() || s.directory.IsAbsent() || s.fileName.IsAbsent()) {
    if (s.path.IsAbsent() || s.path.Get().IsEmpty()) Fail(context, L"no valid path!", OVDB_E_INVALIDARG);
    path = s.path.Get();
    // The local split empties a path whose parts are over its limits: such
    // a path is told by what is too long, not as one without a name.
    const ELocationFit fit = CheckLocationFit(path);
    if (fit != ELocationFit::fits) Fail(context, OvString(LocationFitText(fit)) + L": " + path, OVDB_E_INVALIDARG);
    OvPath split(path);
    OvString root = split.GetRoot();
    if (split.IsUNC()) OvPath::VerifyTrailingBackSlash(root);
    s.root = root;
    s.directory = split.GetDir();
    s.fileName = split.GetFileNameAndExt();
    s.extension = split.GetExt();
  } else {
    OvPath name(s.fileName.Get());
    s.extension = name.GetExt();
    OvString root = s.root.Get();
    OvPath::VerifyTrailingBackSlash(root);
    OvString directory = s.directory.Get();
    directory.TrimLeft(L"\\/");
    path = root + directory;
    OvPath::VerifyTrailingBackSlash(path);
    path += s.fileName.Get();
    const ELocationFit fit = s.fileName.Get().GetLength() > kMaxLocationText ? ELocationFit::nameTooLong
                             : s.directory.Get().GetLength() > kMaxLocationText ? ELocationFit::folderTooLong
                                                                                    : ELocationFit::fits;
    if (fit != ELocationFit::fits) Fail(context, OvString(LocationFitText(fit)) + L": " + path, OVDB_E_INVALIDARG);
  }
  OvString extension = s.extension.Get();
  extension.TrimLeft(L'.');
  if (extension.GetLength() > kMaxExtension) extension = extension.Left(kMaxExtension);
  s.extension = extension;
  if (extension.IsEmpty()) Fail(L"CWrite::Execute_intern - no extension: ", path, OVDB_E_INVALIDARG);

  const bool incomplete = s.volumeName.IsAbsent() || s.fileSystemName.IsAbsent() || s.location.IsAbsent() ||
                          s.volumeSerial.IsAbsent() || v.lastWriteTime.IsAbsent() || s.directoryType.IsAbsent();
  const bool probe = incomplete && (s.directoryType.IsAbsent() || s.directoryType.Get() == 0) &&
                     !(s.location.IsSet() && (s.location.Get() < 1 || s.location.Get() > 3));
  if (probe) {
    WIN32_FIND_DATAW found{};
    // The scan gives the time it read: then only the file's presence
    // counts, which its attributes tell as well as a search handle, and
    // which a scan that has just read the file already knows.
    const bool attributesOnly = v.lastWriteTime.IsSet() && IsPlainFileName(s.fileName.Get());
    HANDLE find = INVALID_HANDLE_VALUE;
    bool present = false;
    if (attributesOnly) {
      present = s.seenOnDisk || GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    } else {
      find = FindFirstFileW(path, &found);
      present = find != INVALID_HANDLE_VALUE;
    }
    if (!present) {
      const DWORD error = GetLastError();
      // A record of a block: the single path probes again and marks it.
      if (m_bBatchProbe) Fail(context, L"file not found", OVDB_E_FAIL);
      CLogEntry(4) << L"CWrite::Execute_intern could not find file: " << path;
      if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && s.directoryType.IsSet() &&
          s.location.IsSet())
        MarkMissing(path);
    } else {
      if (v.lastWriteTime.IsAbsent()) v.lastWriteTime = FileTimeValue(found.ftLastWriteTime);
      s.directoryType = 0;
      const OvString& root = s.root.Get();
      if (OvPath(root).IsUNC() || root.Left(2) == L"\\\\") {
        s.location = static_cast<int32_t>(ovdbvlNetworkDrive);
        s.volumeSerial = 0u;
        s.volumeName = OvString();
        s.fileSystemName = OvString();
      } else {
        OvString driveRoot;
        const wchar_t letter = root.IsEmpty() ? L'?' : static_cast<wchar_t>(towupper(root[0]));
        driveRoot.Format(L"%c:\\", root.IsEmpty() ? L'?' : root[0]);
        wchar_t name[261] = {}, fileSystem[261] = {};
        DWORD serial = 0;
        CVolumeMemo& memo = m_volumeMemo;
        if (memo.active && memo.letter != 0 && memo.letter == letter) {
          s.location = memo.location;
          s.volumeSerial = memo.serial;
          s.volumeName = memo.name;
          s.fileSystemName = memo.fileSystem;
        } else if (!GetVolumeInformationW(driveRoot, name, 260, &serial, nullptr, nullptr, fileSystem, 260)) {
          CLogEntry(3) << L"CWrite::Execute_intern could not get volume info for: " << driveRoot;
        } else {
          s.location = static_cast<int32_t>(GetVolumeManager().GetLocation(driveRoot));
          s.volumeSerial = static_cast<uint32_t>(serial);
          s.volumeName = OvString(name);
          s.fileSystemName = OvString(fileSystem);
          if (memo.active && letter >= L'A' && letter <= L'Z') {
            memo.letter = letter;
            memo.location = s.location.Get();
            memo.serial = s.volumeSerial.Get();
            memo.name = s.volumeName.Get();
            memo.fileSystem = s.fileSystemName.Get();
          }
        }
      }
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
  }

  if (s.location.IsSet() && s.location.Get() == static_cast<int32_t>(ovdbvlNetworkDrive) &&
      s.root.Get().Left(2) != L"\\\\") {
    // A mapped network drive: the library keeps the share's UNC form.
    OvString uncRoot;
    OvString directory = s.directory.Get();
    if (!GetVolumeManager().GetUNCParts(path, uncRoot, directory))
      Fail(context, L"could not get UNC path for drive", OVDB_E_INVALIDARG);
    OvPath::VerifyTrailingBackSlash(uncRoot);
    s.root = uncRoot;
    s.directory = directory;
  }

  if (s.volumeName.IsAbsent()) Fail(context, L"missing volume name", OVDB_E_INVALIDARG);
  if (s.fileSystemName.IsAbsent()) Fail(context, L"missing filesystem name", OVDB_E_INVALIDARG);
  if (s.location.IsAbsent() || s.location.Get() == 0) Fail(context, L"missing location id", OVDB_E_INVALIDARG);
  if (s.volumeSerial.IsAbsent()) Fail(context, L"missing volume nr", OVDB_E_INVALIDARG);
  if (s.directoryType.IsAbsent()) Fail(context, L"missing directory type", OVDB_E_INVALIDARG);
  s.directory = detail::NormaliseDirectoryText(s.directory.Get());
}

void CWrite::MarkMissing(const OvString& path) {
  // A fact of its own, not part of this update: it is written and kept
  // even when the update fails afterwards.
  CDBFileInfo file(path, true);
  if (file.GetLocation() < ovdbLocationFixed || file.GetLocation() > ovdbLocationNetwork) return;
  CLocalFileCnd condition(file);
  CSqlStream sql;
  sql << L"UPDATE T_Files SET C_FileFlags=bin_or(C_FileFlags,8) WHERE ";
  condition.WriteCondition(nullptr, sql, nullptr);
  detail::LogStatement(4, L"CWrite::Execute_intern ", sql);
  m_pAccess->ExecuteInWriteTransaction(sql.Text(), sql.Params());
}

OvString CWrite::LookupDrive() const {
  OvString drive = m_state.root.Get();
  if (static_cast<DWORD>(m_state.location.Get()) == ovdbvlNetworkDrive)
    OvPath::VerifyTrailingBackSlash(drive);
  else
    drive.TrimRight(L"\\/");
  return drive;
}

void CWrite::WriteLookup(CSqlStream& sql) const {
  const CState& s = m_state;
  const CWriteValues& v = s.values;
  const DWORD location = static_cast<DWORD>(s.location.Get());
  const OvString drive = LookupDrive();
  sql << L"SELECT C_DirectoryID,C_DirectoryFlags,C_FileID,C_LastWriteTime";
  WriteTouchedRowColumns(sql, v);
  sql << L" FROM T_Volume left JOIN T_Directory on (C_VolumeID=C_RefVolumeID+0 AND C_Directory=";
  WriteOptional(sql, s.directory, ESqlValueKind::directory);
  sql << L" AND ";
  detail::WriteDirectoryKeyCondition(sql, L"", s.directory.Get(), m_volumeColumn);
  sql << L") left JOIN t_files ON (C_RefDirectoryID=C_DirectoryID AND C_RefFilenameID=(SELECT C_FileNameID FROM "
         L"T_Filename WHERE C_Filename=";
  WriteOptional(sql, s.fileName, ESqlValueKind::fileName);
  sql << L"))";
  WriteTouchedRowJoins(sql, v);
  sql << L" WHERE C_DirectoryType=";
  WriteOptional(sql, s.directoryType, ESqlValueKind::directoryType);
  sql << L" AND ";
  CDBFileInfo::WriteVolumeCondition(sql, location, s.volumeSerial.Get(), drive);
}

void CWrite::CreateOrFind() {
  CState& s = m_state;
  CWriteValues& v = s.values;
  v.visualRowExists = false;
  v.streamRowExists = false;
  v.rowNewOrChanged = false;
  const wchar_t* log = L"CWrite::CreateOrFind  ";

  if (v.fileID.IsSet()) {
    if (v.lastWriteTime.IsSet() || v.visualTouched || v.streamTouched) {
      CSqlStream sql;
      sql << L"SELECT C_LastWriteTime";
      WriteTouchedRowColumns(sql, v);
      sql << L" FROM T_Files";
      WriteTouchedRowJoins(sql, v);
      sql << L" WHERE C_FileID=";
      WriteSqlParam(sql, v.fileID.Get());
      detail::LogStatement(4, log, sql);
      IBPP::Statement st = Run(sql);
      if (st->Fetch()) {
        int64_t stored = 0;
        const bool storedNull = detail::GetInt64(st, 1, stored);
        v.rowNewOrChanged = v.lastWriteTime.IsSet() && (storedNull || stored != v.lastWriteTime.Get());
        int column = 2;
        if (v.visualTouched) v.visualRowExists = !st->IsNull(column++);
        if (v.streamTouched) v.streamRowExists = !st->IsNull(column++);
      }
    }
    if (s.directoryFlagsSet.IsSet() || s.directoryFlagsClear.IsSet()) WriteDirFlags(nullptr, 0);
    return;
  }

  const DWORD location = static_cast<DWORD>(s.location.Get());
  const OvString drive = LookupDrive();
  // A new file in a folder the library has: the lookup and all of the
  // file's statements in one block, when nothing has to happen in between.
  IBPP::Statement found;
  const bool speculate = s.directoryFlagsSet.IsAbsent() && s.directoryFlagsClear.IsAbsent() &&
                         s.backupPath.IsAbsent() && s.backupTime.IsAbsent() && v.hardLinkBase.IsAbsent();
  // The block of a folder read before on the transaction needs no lookup
  // of the folder, nor its text.
  CSqlStream& sql = m_lookup;
  sql.Reset();
  const bool lookupNeeded = !speculate || !KnownFolder();
  if (lookupNeeded) {
    WriteLookup(sql);
    detail::LogStatement(4, log, sql);
  }
  bool row = false;
  m_bLookupFromBlock = false;
  m_bFolderAbsent = false;
  if (speculate) {
    found = LookupAndInsert(sql);
    if (m_bClosingWritten) return;
    row = static_cast<bool>(found);
  }
  if (!found) {
    if (!lookupNeeded) {
      WriteLookup(sql);
      detail::LogStatement(4, log, sql);
    }
    found = Run(sql);
    row = found->Fetch();
  }

  bool directoryFound = false;
  int32_t directoryID = 0;
  if (row) {
    directoryFound = !detail::GetInt32(found, 1, directoryID);
    if (directoryFound) NoteFolderSeen();
    int32_t flags = 0;
    if (detail::GetInt32(found, 2, flags)) flags = 0;
    if (flags & ovdbdfExcluded)
      Fail(L"CDBDirectory::Commit", L"parent directory is excluded from DB!", OVDB_E_PARENT_EXCLUDED);
    int32_t fileID = 0;
    const bool fileFound = !detail::GetInt32(found, 3, fileID);
    int64_t stored = 0;
    if (fileFound && !detail::GetInt64(found, 4, stored) && v.lastWriteTime.IsSet()) {
      v.rowNewOrChanged = stored != v.lastWriteTime.Get();
      if (stored > v.lastWriteTime.Get()) CLogEntry(4) << L"OVDBA tries to write on older date than still in DB\n";
    }
    // The block has both columns always; the select only those touched.
    int column = 5;
    if (v.visualTouched) v.visualRowExists = !found->IsNull(m_bLookupFromBlock ? 5 : column++);
    if (v.streamTouched) v.streamRowExists = !found->IsNull(m_bLookupFromBlock ? 6 : column++);
    if (m_bLookupFromBlock)
      m_bFolderAbsent = m_bFolderAbsent && !directoryFound && found->IsNull(kColumnFolderRow);
    if (directoryFound) WriteDirFlags(&directoryID, static_cast<DWORD>(flags));
    if (fileFound) {
      v.fileID = fileID;
      return;
    }
  }

  if (!directoryFound) {
    // The directory object may write a row of the folder of another type.
    m_knownFolders.clear();
    CDBDirectory directory(m_pAccess);
    directory.UsePrepared(&m_prepared, &m_directoryRows);
    // The lookup's block has just asked for the folder's row as Init would.
    if (row && m_bLookupFromBlock && m_bFolderAbsent) directory.SetKnownAbsent();
    directory.Init(s.directory.Get(), static_cast<DWORD>(s.directoryType.Get()), drive, s.volumeName.Get(),
                   s.fileSystemName.Get(), s.volumeSerial.Get(), location, m_statement);
    if (s.directoryFlagsSet.IsSet()) directory.AddDirectoryFlags(static_cast<DWORD>(s.directoryFlagsSet.Get()));
    if (s.directoryFlagsClear.IsSet())
      directory.RemoveDirectoryFlags(static_cast<DWORD>(s.directoryFlagsClear.Get()));
    // A folder whose row is one statement and a file whose statements wait
    // for the closing block: both in that block, which takes effect whole.
    const bool folderInBlock = s.backupPath.IsAbsent() && s.backupTime.IsAbsent() && v.hardLinkBase.IsAbsent();
    if (directory.GetStatus() >= 0) {
      m_pendingFolder = CSqlStream();
      // Missing parents are written before it, behind the savepoint.
      if (folderInBlock && directory.WriteRowInsert(m_pendingFolder, m_statement, [this] { EnsureSavepoint(); })) {
        m_bFolderPending = true;
      } else {
        EnsureSavepoint();
        directory.CommitOn(m_statement);
      }
    }
    int id = -1;
    if (directory.GetStatus() < 0 ||
        (!m_bFolderPending && (directory.GetDirectoryID(id) < 0 || id < 0)))
      Fail(L"CWrite::CreateOrFind", L"could not insert dir!", OVDB_E_INVALIDARG);
    directoryID = id;
    // The folder is there now (made, or found under another type): the
    // queued records of it look it up without being ready to make it.
    NoteFolderSeen();
  }

  CSqlStream insert;
  v.rowNewOrChanged = true;
  if (s.backupPath.IsAbsent() && s.backupTime.IsAbsent()) {
    // Nothing needs the identifier before the file's other statements: the
    // insert opens the block that writes them (WriteClosingStatements),
    // with the update's values when they are the same as an insert's.
    ApplyKnownTagIDs(v);
    m_bPendingWhole = CanInsertWhole(v);
    WriteFileInsert(insert, m_bFolderPending ? nullptr : &directoryID, m_bPendingWhole);
    insert << (m_bPendingWhole ? L" INTO :FILE_ID,:GENRE_ID,:ARTIST_ID,:ALBUM_ID" : L" INTO :FILE_ID");
    m_pendingInsert = std::move(insert);
    m_bInsertPending = true;
    v.fileIDInBlock = true;
    return;
  }
  WriteFileInsert(insert, &directoryID);
  if (IsLogged(4)) CLogEntry(4) << L"CWrite::CreateOrFind(" << GetCurrentThreadId() << L") : " << detail::Describe(insert);
  IBPP::Statement inserted = Run(insert);
  int32_t fileID = 0;
  if (detail::GetInt32(inserted, 1, fileID)) {
    CLogEntry(3) << L"CWrite::CreateOrFind no FileID: " << detail::Describe(sql);
    v.fileID.Reset();
    Fail(L"CWrite::CreateOrFind", L"no FileID after insertion!", OVDB_E_INVALIDARG);
  }
  v.fileID = fileID;
  v.rowNewOrChanged = true;
}

void CWrite::WriteFileInsert(CSqlStream& insert, const int32_t* directoryID, bool whole) const {
  const CState& s = m_state;
  CSqlStream& columns = m_insertColumns;
  CSqlStream& values = m_insertValues;
  columns.Reset();
  values.Reset();
  if (whole) WriteWholeInsertItems(s.values, columns, values);
  insert << L"INSERT INTO T_Files( C_FileID,C_RefFilenameID,C_RefDirectoryID,C_LastWriteTime,C_FACFlags,C_FileFlags"
         << columns.TextView()
         << L") VALUES((SELECT GEN_ID( G_PrimFileID, 1) FROM RDB$DATABASE),(SELECT result FROM SP_GET_FILENAMEID2(";
  WriteSqlParam(insert, s.fileName.Get(), ESqlValueKind::fileName);
  insert << L")),";
  if (directoryID)
    WriteSqlParam(insert, *directoryID);
  else
    insert << L":DIR_ID";  // the lookup's result inside the block
  insert << L",";
  WriteOptional(insert, s.values.lastWriteTime);
  if (!whole) {
    insert << L",0,null) RETURNING C_FileID";
    return;
  }
  // A new row's field-change flags are written whole.
  insert << L",";
  WriteSqlParam(insert, static_cast<int32_t>(s.values.facFlagsSet & ~s.values.facFlagsClear),
                ESqlValueKind::fieldFlags);
  insert << L",null" << values.TextView() << L") RETURNING C_FileID,C_RefGenreID,C_RefArtistID,C_RefAlbumID";
  insert.Params().Append(values.Params());
}

void CWrite::WriteNoNameRows(detail::CStreamStore& storage, std::vector<const CSqlStream*>& parts) const {
  // Asked for by a value, not by the part's presence: the block's text is
  // the same before and after the rows were asked for on the transaction,
  // one text for the server to prepare instead of two.
  CSqlStream& sql = storage.Next();
  sql << L"IF (";
  WriteSqlParam(sql, static_cast<int32_t>(m_bNoNameRows ? 0 : 1));
  sql << L" = 1) THEN SELECT (SELECT result FROM SP_GET_GENREID(NULL)),(SELECT result FROM SP_GET_ARTISTID(NULL)),"
         L"(SELECT result FROM SP_GET_ALBUMID(NULL)) FROM RDB$DATABASE INTO :GENRE_ID,:ARTIST_ID,:ALBUM_ID";
  parts.push_back(&sql);
}

bool CWrite::WriteLookupAndInsertParts(const CSqlStream& lookup, detail::CStreamStore& storage,
                                       std::vector<const CSqlStream*>& parts, bool keptFolder) {
  CWriteValues& v = m_state.values;
  OvString volume;  // the kept folder's volume key, where the record looks it up
  // What the kept folder's row is known by: the folder's text, its type and
  // the volume's key, each with its block variable (the texts are kept up
  // to their declared length).
  struct CKeptBy {
    const wchar_t* variable;
    bool text;
  };
  static constexpr CKeptBy kKeptBy[] = {{L"LAST_DIR", true}, {L"LAST_DIR_TYPE", false}, {L"LAST_VOLUME", true}};
  const auto keptByValue = [&](CSqlStream& out, size_t which) {
    if (which == 0)
      WriteOptional(out, m_state.directory, ESqlValueKind::directory);
    else if (which == 1)
      WriteOptional(out, m_state.directoryType, ESqlValueKind::directoryType);
    else
      WriteSqlParam(out, volume, ESqlValueKind::volumeKey);
  };
  // The file's statements as for a new row.
  v.rowNewOrChanged = true;
  v.visualRowExists = false;
  v.streamRowExists = false;
  v.fileIDInBlock = true;
  try {
    // The file in the folder of DIR_ID.
    const auto fileInFolder = [&]() {
      CSqlStream& file = storage.Next();
      file << L"SELECT FIRST 1 C_FileID,C_LastWriteTime";
      WriteTouchedRowColumns(file, v);
      file << L" FROM t_files";
      WriteTouchedRowJoins(file, v);
      file << L" WHERE C_RefDirectoryID=:DIR_ID AND C_RefFilenameID=(SELECT C_FileNameID FROM T_Filename WHERE "
              L"C_Filename=";
      WriteOptional(file, m_state.fileName, keptFolder ? ESqlValueKind::fileName : ESqlValueKind::none);
      file << L") INTO :FOUND_FILE,:STORED";
      if (v.visualTouched) file << L",:VISUAL_ROW";
      if (v.streamTouched) file << L",:STREAM_ROW";
      parts.push_back(&file);
    };
    if (const CKnownFolder* known = KnownFolder()) {
      // The folder's row as the transaction read it: only the file is
      // looked up in it.
      CSqlStream& folder = storage.Next();
      folder << L"DIR_ID = ";
      WriteSqlParam(folder, known->id);
      parts.push_back(&folder);
      CSqlStream& flags = storage.Next();
      flags << L"DIR_FLAGS = ";
      WriteSqlParam(flags, known->flags);
      parts.push_back(&flags);
      fileInFolder();
    } else {
      if (keptFolder) {
        // The folder the record before looked up (the same text, type and
        // volume, the volume as one text of everything its condition may
        // use): its row as the block kept it, and only the file looked up
        // in it; else the whole lookup.
        const CState& s = m_state;
        volume = OvString(std::to_wstring(s.location.Get()).c_str()) + L"|" +
                 OvString(std::to_wstring(s.volumeSerial.Get()).c_str()) + L"|" + LookupDrive();
        CSqlStream& kept = storage.Next();
        kept << L"DIR_ID = IIF(";
        for (size_t which = 0; which < std::size(kKeptBy); ++which) {
          if (which > 0) kept << L" AND ";
          keptByValue(kept, which);
          kept << L" = " << kKeptBy[which].variable;
        }
        kept << L", LAST_DIR_ID, NULL); DIR_FLAGS = IIF(DIR_ID IS NULL, NULL, LAST_DIR_FLAGS)";
        parts.push_back(&kept);
        CSqlStream& then = storage.Next();
        then << L"IF (DIR_ID IS NOT NULL) THEN BEGIN";
        parts.push_back(&then);
        fileInFolder();
        CSqlStream& otherwise = storage.Next();
        otherwise << L"END ELSE BEGIN";
        parts.push_back(&otherwise);
      }
      CSqlStream& into = storage.Next();
      into << L"SELECT FIRST 1 " << lookup.TextView().substr(7) << L" INTO :DIR_ID,:DIR_FLAGS,:FOUND_FILE,:STORED";
      if (v.visualTouched) into << L",:VISUAL_ROW";
      if (v.streamTouched) into << L",:STREAM_ROW";
      into.Params().Append(lookup.Params());
      parts.push_back(&into);
      if (keptFolder) {
        CSqlStream& end = storage.Next();
        end << L"END";
        parts.push_back(&end);
      }
    }
    // Written only into a folder that is there and not excluded, for a file
    // that is not.
    CSqlStream& condition = storage.Next();
    condition << L"IF (DIR_ID IS NOT NULL AND FOUND_FILE IS NULL AND BIN_AND(COALESCE(DIR_FLAGS, 0), "
              << static_cast<int32_t>(ovdbdfExcluded) << L") = 0) THEN BEGIN";
    parts.push_back(&condition);
    ApplyKnownTagIDs(v);
    const bool whole = CanInsertWhole(v);
    if (whole) WriteNoNameRows(storage, parts);
    CSqlStream& insert = storage.Next();
    WriteFileInsert(insert, nullptr, whole);
    insert << (whole ? L" INTO :FILE_ID,:GENRE_ID,:ARTIST_ID,:ALBUM_ID" : L" INTO :FILE_ID");
    parts.push_back(&insert);
    CSqlStream& update = storage.Next();
    if (!whole && WriteFilesUpdate(v, update, [this]() { return CurrentUser(); })) {
      // The identifiers the procedures give come back with the block's row.
      update << L" RETURNING C_RefGenreID,C_RefArtistID,C_RefAlbumID INTO :GENRE_ID,:ARTIST_ID,:ALBUM_ID";
      parts.push_back(&update);
    }
    CSqlStream& visual = storage.Next();
    if (WriteVisualInfoStatement(v, visual)) parts.push_back(&visual);
    CSqlStream& stream = storage.Next();
    if (WriteStreamInfoStatement(v, stream)) parts.push_back(&stream);
  } catch (const IBPP::Exception&) {
    return false;
  }
  CSqlStream& close = storage.Next();
  close << L"END";
  parts.push_back(&close);
  if (!volume.IsEmpty()) {
    // The record's folder row for the records after it, once its statements
    // have run (still inside the block of its error handler: a record that
    // fails keeps nothing).
    CSqlStream& keep = storage.Next();
    for (size_t which = 0; which < std::size(kKeptBy); ++which) {
      const CKeptBy& by = kKeptBy[which];
      keep << by.variable << L" = IIF(DIR_ID IS NULL, " << by.variable << (by.text ? L", LEFT(" : L", ");
      keptByValue(keep, which);
      keep << (by.text ? L", 1024)); " : L"); ");
    }
    keep << L"LAST_DIR_FLAGS = IIF(DIR_ID IS NULL, LAST_DIR_FLAGS, DIR_FLAGS); LAST_DIR_ID = COALESCE(DIR_ID, LAST_DIR_ID)";
    parts.push_back(&keep);
  }
  return true;
}

IBPP::Statement CWrite::LookupAndInsert(const CSqlStream& lookup) {
  CWriteValues& v = m_state.values;
  const CWriteValues given = v;
  detail::CStreamStore& storage = m_blockParts;
  storage.Clear();
  std::vector<const CSqlStream*> parts;
  if (!WriteLookupAndInsertParts(lookup, storage, parts)) {
    // A value the statements refuse: the plain path reports it in its place.
    v = given;
    return IBPP::Statement();
  }
  // Without the folder: whether it has a row of another type, as the
  // directory object's Init would read it, so that Init need not ask again.
  // Without any row of it, when its parent has one, the folder's row is
  // made here, before the file's statements, which then write into it.
  m_bFolderInLookup = false;
  const bool known = KnownFolder() != nullptr;
  if (!known) {
    const CState& s = m_state;
    const OvString drive = LookupDrive();
    CSqlStream& condition = storage.Next();
    if (CDBDirectory::WriteRowCondition(condition, s.directory.Get(), s.volumeSerial.Get(),
                                        static_cast<DWORD>(s.location.Get()), drive)) {
      m_bFolderAbsent = true;
      // A folder seen before is most likely there: its lookup stays small.
      const bool seen = m_foldersSeen.count(FolderKey()) != 0;
      std::vector<const CSqlStream*> making;
      m_bFolderInLookup = !seen && WriteFolderMaking(storage, condition, drive, false, making);
      if (m_bFolderInLookup) {
        // After the lookup (the first part), before the file's statements.
        parts.insert(parts.begin() + 1, making.begin(), making.end());
      } else {
        CSqlStream& folderRow = storage.Next();
        folderRow << L"IF (DIR_ID IS NULL) THEN ";
        WriteFolderRowSelect(folderRow, condition);
        parts.push_back(&folderRow);
      }
    }
  }
  // The folder's own columns only where the block looks the folder up.
  static const std::wstring withFolder = std::wstring(kLookupBlockReturns) + kFolderBlockReturns;
  const wchar_t* const returns = known ? kLookupBlockReturns : withFolder.c_str();
  // One record's block names its folder, file name and volume several
  // times: each such value is one parameter (the queued records' blocks
  // share only by the values' kinds, ValueSharing::keyed: coincidences
  // across records would give a text per pattern). The kept text is
  // executed as it is, without a copy.
  CSqlParameters& values = m_blockValues;
  values.Clear();
  const std::wstring_view block = m_blockTexts.WriteView(parts, returns, values, true, detail::ValueSharing::equalValues);
  detail::LogStatement(4, L"CWrite::CreateOrFind  ", block, values);
  // The block suspends once at its end: its row comes with its execution.
  bool fetched = false;
  IBPP::Statement done = m_prepared.RunOneRow(m_pAccess->GetDatabase(), m_transaction, block, values, fetched);
  if (fetched && m_bFolderInLookup) {
    // The folder rows the block made or found missing, for the directory
    // objects of the rest of the transaction.
    const CState& s = m_state;
    const DWORD location = static_cast<DWORD>(s.location.Get());
    if (!done->IsNull(kColumnNewFolder)) {
      m_directoryRows.Forget(s.directory.Get(), location, s.volumeSerial.Get(), LookupDrive());
    } else if (done->IsNull(1) && done->IsNull(kColumnFolderRow) && done->IsNull(kColumnParentRow)) {
      m_directoryRows.NoteAbsent(detail::ParentDirectoryText(s.directory.Get()), location, s.volumeSerial.Get(),
                                 LookupDrive());
    }
  }
  if (fetched) NoteKnownFolder(done);
  int32_t fileID = 0;
  if (fetched && !detail::GetInt32(done, 7, fileID)) {
    NoteFolderSeen();
    NoteTagIDs(v, done, 8);
    if (CanInsertWhole(v)) m_bNoNameRows = true;
    v.fileIDInBlock = false;
    v.fileID = fileID;
    m_bClosingWritten = true;
    return done;
  }
  // Nothing was written: the lookup's row decides as the plain select's
  // would (a row of nulls where the select has none).
  v = given;
  if (!fetched) return IBPP::Statement();
  m_bLookupFromBlock = true;
  return done;
}

namespace {
std::wstring NameKey(const OvString& name) { return std::wstring(static_cast<const wchar_t*>(name), name.GetLength()); }

using TKnownIDs = std::map<std::wstring, int32_t, std::less<>>;

void ApplyKnown(const TKnownIDs& known, const COptional<OvString>& name, COptional<int32_t>& id) {
  id.Reset();
  if (name.IsAbsent()) return;
  const OvString& text = name.Get();
  auto it = known.find(std::wstring_view(static_cast<const wchar_t*>(text), text.GetLength()));
  if (it != known.end()) id = it->second;
}

void Note(TKnownIDs& known, const COptional<OvString>& name, const COptional<int32_t>& id,
          const COptional<int32_t>& found) {
  if (name.IsAbsent() || id.IsSet() || found.IsAbsent()) return;
  known[NameKey(name.Get())] = found.Get();
}
}  // namespace

const std::wstring& CWrite::FolderKey() {
  if (!m_bFolderKeySet) {
    const CState& s = m_state;
    m_folderKey = CDBDirectory::CRowCache::Key(s.directory.Get(), static_cast<DWORD>(s.location.Get()),
                                               s.volumeSerial.Get(), LookupDrive());
    m_bFolderKeySet = true;
  }
  return m_folderKey;
}

void CWrite::NoteFolderSeen() {
  const CState& s = m_state;
  if (s.directory.IsAbsent() || s.location.IsAbsent() || s.volumeSerial.IsAbsent()) return;
  NoteFolderSeen(FolderKey());
}

void CWrite::NoteFolderSeen(const std::wstring& key) {
  if (m_foldersSeen.count(key) != 0) return;
  if (m_foldersSeen.size() >= 20000) m_foldersSeen.clear();  // a hint only: kept small
  m_foldersSeen.insert(key);
}

const CWrite::CKnownFolder* CWrite::KnownFolder() {
  const CState& s = m_state;
  if (!m_bKnownFolderForm || m_knownFolders.empty() || s.directory.IsAbsent() || s.location.IsAbsent() ||
      s.volumeSerial.IsAbsent() || s.directoryType.IsAbsent())
    return nullptr;
  const auto it = m_knownFolders.find(FolderKey());
  return it != m_knownFolders.end() && it->second.type == s.directoryType.Get() ? &it->second : nullptr;
}

void CWrite::NoteKnownFolder(IBPP::Statement& row) {
  const CState& s = m_state;
  int32_t id = 0;
  if (s.directory.IsAbsent() || s.location.IsAbsent() || s.volumeSerial.IsAbsent() || s.directoryType.IsAbsent() ||
      detail::GetInt32(row, 1, id))
    return;
  int32_t flags = 0;
  if (detail::GetInt32(row, 2, flags)) flags = 0;  // read as no flags
  if (m_knownFolders.size() >= 20000) m_knownFolders.clear();
  m_knownFolders[FolderKey()] = CKnownFolder{id, flags, s.directoryType.Get()};
}

void CWrite::ForgetFolderRows() {
  m_directoryRows.Clear();
  m_knownFolders.clear();
}

void CWrite::ApplyKnownTagIDs(CWriteValues& v) const {
  ApplyKnown(m_genreIDs, v.genre, v.genreID);
  ApplyKnown(m_artistIDs, v.artist, v.artistID);
  ApplyKnown(m_albumIDs, v.album, v.albumID);
}

void CWrite::ReadTagIDs(IBPP::Statement& st, int firstColumn, COptional<int32_t> (&ids)[3]) {
  for (int i = 0; i < 3; ++i) {
    int32_t value = 0;
    ids[i].Reset();
    if (!detail::GetInt32(st, firstColumn + i, value)) ids[i] = value;
  }
}

void CWrite::NoteTagIDs(const CWriteValues& v, IBPP::Statement& st, int firstColumn) {
  COptional<int32_t> ids[3];
  ReadTagIDs(st, firstColumn, ids);
  NoteTagIDs(v, ids);
}

void CWrite::NoteTagIDs(const CWriteValues& v, const COptional<int32_t> (&ids)[3]) {
  Note(m_genreIDs, v.genre, v.genreID, ids[0]);
  Note(m_artistIDs, v.artist, v.artistID, ids[1]);
  Note(m_albumIDs, v.album, v.albumID, ids[2]);
}

void CWrite::ForgetTagIDs() {
  m_bNoNameRows = false;
  m_genreIDs.clear();
  m_artistIDs.clear();
  m_albumIDs.clear();
}

void CWrite::WriteDirFlags(const int32_t* directoryID, DWORD currentFlags) {
  const CState& s = m_state;
  const bool set = s.directoryFlagsSet.IsSet();
  const bool clear = s.directoryFlagsClear.IsSet();
  if (directoryID) {
    const DWORD toSet = set ? static_cast<DWORD>(s.directoryFlagsSet.Get()) : 0;
    const DWORD toClear = clear ? static_cast<DWORD>(s.directoryFlagsClear.Get()) : 0;
    const bool needed = (set && (currentFlags & toSet) != toSet) || (clear && (currentFlags & toClear) != 0);
    if (!needed) return;
  } else if (!set && !clear) {
    return;
  }
  // Clearing first, then setting, in one expression.
  CSqlStream sql;
  sql << L"UPDATE T_Directory SET C_DirectoryFlags=";
  if (set) sql << L"bin_or(";
  if (clear) {
    sql << L"bin_and(C_DirectoryFlags,";
    WriteSqlParam(sql, static_cast<int32_t>(~static_cast<uint32_t>(s.directoryFlagsClear.Get())));
    sql << L")";
  } else {
    sql << L"C_DirectoryFlags";
  }
  if (set) {
    sql << L",";
    WriteSqlParam(sql, s.directoryFlagsSet.Get());
    sql << L")";
  }
  if (directoryID) {
    sql << L" WHERE C_DirectoryID=";
    WriteSqlParam(sql, *directoryID);
  } else {
    sql << L" WHERE C_DirectoryID=(SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=";
    WriteSqlParam(sql, s.values.fileID.Get());
    sql << L")";
  }
  detail::LogStatement(4, L"CWrite::WriteDirFlags  ", sql);
  ForgetFolderRows();
  Run(sql);
}

void CWrite::CheckBackupInformation() {
  CState& s = m_state;
  CWriteValues& v = s.values;
  if (v.fileID.IsAbsent()) return;
  const wchar_t* log = L"CWrite::CheckBackupInformation ";
  if (s.backupPath.IsSet()) {
    OvPath original(s.backupPath.Get());
    COptional<int64_t> originalWrite;
    OvFileSystemItem item(original);
    if (item.IsValid()) originalWrite = FileTimeValue(item.GetLastWriteTime());
    CSqlStream sql;
    sql << L"execute procedure SP_SET_BACKUP_OF(";
    WriteSqlParam(sql, v.fileID.Get());
    sql << L",";
    WriteSqlParam(sql, original.GetFileNameAndExt());
    sql << L",";
    WriteSqlParam(sql, s.backupDirectoryID);
    sql << L",";
    WriteOptional(sql, originalWrite);
    sql << L",";
    WriteSqlParam(sql, s.backupOriginalTime);
    sql << L")";
    detail::LogStatement(4, log, sql);
    Run(sql);
    s.backupPath.Reset();
    if (v.visualTouched || v.streamTouched) {
      CSqlStream rows;
      rows << L"SELECT T_StreamInfo.C_RefFileID,T_VisualInfo.C_RefFileID FROM T_Files LEFT JOIN T_StreamInfo ON "
              L"T_StreamInfo.C_RefFileID=C_FileID LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID WHERE "
              L"C_FileID=";
      WriteSqlParam(rows, v.fileID.Get());
      IBPP::Statement st = Run(rows);
      if (st->Fetch()) {
        v.streamRowExists = !st->IsNull(1);
        v.visualRowExists = !st->IsNull(2);
      }
    }
  }
  if (s.backupTime.IsSet()) {
    CSqlStream find;
    find << L"SELECT C_RefFileID FROM T_BackupInfo WHERE C_RefFileID=";
    WriteSqlParam(find, v.fileID.Get());
    IBPP::Statement st = Run(find);
    const bool exists = st->Fetch();
    CSqlStream sql;
    if (exists) {
      sql << L"UPDATE T_BackupInfo SET C_BackupTime=";
      WriteSqlParam(sql, s.backupTime.Get());
      sql << L" WHERE C_RefFileID=";
      WriteSqlParam(sql, v.fileID.Get());
    } else {
      sql << L"INSERT INTO T_BackupInfo (C_RefFileID,C_BackupTime,C_FilenameID,C_DirectoryID) VALUES(";
      WriteSqlParam(sql, v.fileID.Get());
      sql << L",";
      WriteSqlParam(sql, s.backupTime.Get());
      sql << L",(SELECT C_RefFilenameID FROM T_Files WHERE C_FileID=";
      WriteSqlParam(sql, v.fileID.Get());
      sql << L"),(SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=";
      WriteSqlParam(sql, v.fileID.Get());
      sql << L"))";
    }
    detail::LogStatement(4, log, sql);
    Run(sql);
  }
}

// ---- setters ------------------------------------------------------------------------
bool CWrite::IsFinite(float value) { return std::isfinite(value); }

HRESULT CWrite::SetText(COptional<OvString>& target, const wchar_t* text, int maxLength, DWORD fac) {
  if (text == nullptr) return OVDB_E_FAIL;
  OvString value(text);
  if (value.GetLength() > maxLength) value = value.Left(maxLength);
  target = value;
  m_state.values.facFlagsSet |= fac;
  return 0;
}

HRESULT CWrite::SetFileID(int id) {
  m_state.values.fileID = static_cast<int32_t>(id);
  return 0;
}
HRESULT CWrite::SetPath(const wchar_t* path) {
  if (path)
    m_state.path = OvString(path);
  else
    m_state.path.Reset();
  return 0;
}
HRESULT CWrite::SetFileName(const wchar_t* name) {
  if (name)
    m_state.fileName = OvString(name);
  else
    m_state.fileName.Reset();
  return 0;
}
HRESULT CWrite::SetDirectory(const wchar_t* directory) {
  if (directory)
    m_state.directory = OvString(directory);
  else
    m_state.directory.Reset();
  return 0;
}
HRESULT CWrite::SetRoot(const wchar_t* root) {
  if (root)
    m_state.root = OvString(root);
  else
    m_state.root.Reset();
  return 0;
}
HRESULT CWrite::SetVolumeSerial(DWORD serial) {
  m_state.volumeSerial = static_cast<uint32_t>(serial);
  return 0;
}
HRESULT CWrite::SetLocation(DWORD location) {
  if (location < ovdbvlLocalFixedHD || location > ovdbvlNetworkDrive) {
    m_state.location = 0;
    return OVDB_E_INVALIDARG;
  }
  m_state.location = static_cast<int32_t>(location);
  return 0;
}
HRESULT CWrite::SetDirectoryType(DWORD type) {
  m_state.directoryType = static_cast<int32_t>(type);
  return 0;
}
HRESULT CWrite::SetVolumeName(const wchar_t* name) {
  m_state.volumeName = OvString(name ? name : L"");
  return 0;
}
HRESULT CWrite::SetFilesystemName(const wchar_t* name) {
  m_state.fileSystemName = OvString(name ? name : L"");
  return 0;
}
HRESULT CWrite::AddDirectoryFlags(DWORD flags) {
  m_state.directoryFlagsSet = static_cast<int32_t>(flags);
  return 0;
}
HRESULT CWrite::RemoveDirectoryFlags(DWORD flags) {
  m_state.directoryFlagsClear = static_cast<int32_t>(flags);
  return 0;
}
HRESULT CWrite::SetHardLinkBase(const wchar_t* basePath) {
  if (basePath)
    m_state.values.hardLinkBase = OvString(basePath);
  else
    m_state.values.hardLinkBase.Reset();
  return 0;
}
HRESULT CWrite::SetFilesize(LONGLONG size) {
  m_state.values.fileSize = static_cast<int64_t>(size);
  m_state.values.facFlagsSet |= 0x8000;
  return 0;
}
HRESULT CWrite::SetLastWriteTime(const LONGLONG* time) {
  if (!time) return OVDB_E_INVALIDARG;
  m_state.values.lastWriteTime = static_cast<int64_t>(*time);
  return 0;
}
HRESULT CWrite::SetCreationTime(const LONGLONG* time) {
  if (!time) return OVDB_E_INVALIDARG;
  m_state.values.creationTime = static_cast<int64_t>(*time);
  m_state.values.facFlagsSet |= 0x10000;
  return 0;
}
HRESULT CWrite::SetJpxLastWrite(const LONGLONG* time) {
  if (!time) return OVDB_E_INVALIDARG;
  m_state.values.jpxLastWrite = static_cast<int64_t>(*time);
  m_state.values.visualTouched = true;
  return 0;
}
HRESULT CWrite::SetUserSort(int sort) {
  m_state.values.userSort = static_cast<int32_t>(sort);
  return 0;
}
HRESULT CWrite::SetArtist(const wchar_t* text) { return SetText(m_state.values.artist, text, kMaxTagText, 0x4); }
HRESULT CWrite::SetAlbum(const wchar_t* text) { return SetText(m_state.values.album, text, kMaxTagText, 0x8); }
HRESULT CWrite::SetGenre(const wchar_t* text) { return SetText(m_state.values.genre, text, kMaxTagText, 0x2); }
HRESULT CWrite::SetTitle(const wchar_t* text) { return SetText(m_state.values.title, text, kMaxTagText, 0x1); }
HRESULT CWrite::SetComment(const wchar_t* text) {
  if (text == nullptr) {
    m_state.values.comment.Reset();
    m_state.values.facFlagsSet &= ~0x10u;
    return OVDB_E_FAIL;
  }
  return SetText(m_state.values.comment, text, kMaxComment, 0x10);
}
HRESULT CWrite::SetTrackNr(int track) {
  m_state.values.trackNr = static_cast<uint16_t>(track);
  m_state.values.facFlagsSet |= 0x20000;
  return 0;
}
HRESULT CWrite::AddUsageCount(int increment) {
  m_state.values.usageIncrement = static_cast<int32_t>(increment);
  return 0;
}

bool CWrite::PackMediaCreationTime(const SYSTEMTIME& t, int64_t& packed) {
  if (t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
      t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999 || t.wDayOfWeek > 6)
    return false;
  int64_t value = t.wYear;
  value = value * 100 + t.wMonth;
  value = value * 100 + t.wDay;
  value = value * 100 + t.wHour;
  value = value * 100 + t.wMinute;
  value = value * 100 + t.wSecond;
  value = value * 1000 + t.wMilliseconds;
  value = value * 10 + t.wDayOfWeek;
  packed = value;
  return true;
}

HRESULT CWrite::SetMediaCreationTime(const SYSTEMTIME* time) {
  CWriteValues& v = m_state.values;
  if (time == nullptr) {
    v.mediaCreationTime.Reset();
    v.mediaCreationTimeNull = true;
    v.facFlagsSet |= 0x20;
    return 0;
  }
  int64_t packed = 0;
  if (!PackMediaCreationTime(*time, packed)) return OVDB_E_INVALIDARG;
  v.mediaCreationTime = packed;
  v.mediaCreationTimeNull = false;
  v.facFlagsSet |= 0x20;
  return 0;
}
HRESULT CWrite::SetUserRating(const BYTE* rating) {
  CWriteValues& v = m_state.values;
  if (rating == nullptr) {
    v.userRating.Reset();
    v.userRatingNull = true;
  } else {
    v.userRating = static_cast<int16_t>(*rating);
    v.userRatingNull = false;
  }
  return 0;
}
HRESULT CWrite::SetMetaDataSource(DWORD source) {
  m_state.values.metaDataSource = static_cast<int32_t>(source);
  return 0;
}
HRESULT CWrite::SetStreamlen(LONGLONG length) {
  m_state.values.streamlen = static_cast<int64_t>(length);
  m_state.values.facFlagsSet |= 0x40;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetTempo(const float* tempo) {
  CWriteValues& v = m_state.values;
  if (tempo && !IsFinite(*tempo)) {
    CLogEntry(4) << L"CWrite::SetTempo NaN";
    return OVDB_E_INVALIDARG;
  }
  if (tempo) {
    v.tempo = *tempo;
    v.tempoNull = false;
  } else {
    v.tempo.Reset();
    v.tempoNull = true;
  }
  v.facFlagsSet |= 0x200;
  v.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetAutoLoudness(float loudness) {
  if (!IsFinite(loudness)) {
    CLogEntry(4) << L"CWrite::SetAutoLoudness NaN";
    return OVDB_E_INVALIDARG;
  }
  m_state.values.loudness = loudness;
  m_state.values.facFlagsSet |= 0x200000;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetStreamStart(LONGLONG position) {
  m_state.values.streamStart = static_cast<int64_t>(position);
  m_state.values.facFlagsSet |= 0x400;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetStreamEnd(LONGLONG position) {
  m_state.values.streamEnd = static_cast<int64_t>(position);
  m_state.values.facFlagsSet |= 0x800;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetInMarker(LONGLONG position) {
  m_state.values.inMarker = static_cast<int64_t>(position);
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetOutMarker(LONGLONG position) {
  m_state.values.outMarker = static_cast<int64_t>(position);
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetBitrate(float bitrate) {
  if (!IsFinite(bitrate)) {
    CLogEntry(4) << L"CWrite::SetBitrate NaN";
    return OVDB_E_INVALIDARG;
  }
  m_state.values.bitrate = bitrate;
  m_state.values.facFlagsSet |= 0x80;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetBitrateType(int type) {
  m_state.values.bitrateType = static_cast<int32_t>(type);
  m_state.values.facFlagsSet |= 0x100;
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::AddStreamFlags(DWORD flags) {
  OrInto(m_state.values.streamFlagsSet, static_cast<int32_t>(flags));
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::RemoveStreamFlags(DWORD flags) {
  OrInto(m_state.values.streamFlagsClear, static_cast<int32_t>(flags));
  m_state.values.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetSPInstrument(const wchar_t* instrument, const wchar_t* group) {
  if (instrument == nullptr) return OVDB_E_FAIL;
  m_state.values.instrument = OvString(instrument);
  if (group)
    m_state.values.instrumentGroup = OvString(group);
  else
    m_state.values.instrumentGroup.Reset();
  m_state.values.facFlagsSet |= 0x400000;
  return 0;
}
HRESULT CWrite::SetSPStyle(const wchar_t* style, const wchar_t* group) {
  if (style == nullptr) return OVDB_E_FAIL;
  m_state.values.style = OvString(style);
  if (group)
    m_state.values.styleGroup = OvString(group);
  else
    m_state.values.styleGroup.Reset();
  m_state.values.facFlagsSet |= 0x800000;
  return 0;
}
HRESULT CWrite::SetResolution(int horizontal, int vertical) {
  m_state.values.hRes = static_cast<int32_t>(horizontal);
  m_state.values.vRes = static_cast<int32_t>(vertical);
  m_state.values.facFlagsSet |= 0x1000 | 0x2000;
  m_state.values.visualTouched = true;
  return 0;
}
HRESULT CWrite::SetAspectRatio(float ratio) {
  if (!IsFinite(ratio)) {
    CLogEntry(4) << L"CWrite::SetAspectRatio NaN";
    return OVDB_E_INVALIDARG;
  }
  m_state.values.aspectRatio = ratio;
  m_state.values.facFlagsSet |= 0x4000;
  m_state.values.visualTouched = true;
  return 0;
}
HRESULT CWrite::RemoveFileFlags(DWORD flags) {
  OrInto(m_state.values.fileFlagsClear, static_cast<int32_t>(flags));
  return 0;
}
HRESULT CWrite::AddFileFlags(DWORD flags) {
  OrInto(m_state.values.fileFlagsSet, static_cast<int32_t>(flags));
  return 0;
}
HRESULT CWrite::AddFACFlags(DWORD flags) {
  m_state.values.facFlagsSet |= flags;
  return 0;
}
HRESULT CWrite::RemoveFACFlags(DWORD flags) {
  m_state.values.facFlagsClear |= flags;
  return 0;
}

HRESULT CWrite::SetBackupInformation(const wchar_t* originalPath, DWORD backupMark, const LONGLONG* originalTime,
                                     const int* originalDirectoryId) {
  if (originalPath == nullptr) return OVDB_E_FAIL;
  CState& s = m_state;
  s.backupPath = OvString(originalPath);
  s.backupMark = static_cast<int32_t>(backupMark);
  if (backupMark != 0)
    s.backupOriginalTime = 0;
  else if (originalTime)
    s.backupOriginalTime = static_cast<int64_t>(*originalTime);
  else
    s.backupOriginalTime = detail::CurrentFileTimeUtc();
  if (originalDirectoryId) {
    s.backupDirectoryID = static_cast<int32_t>(*originalDirectoryId);
    return 0;
  }
  // The original's folder, inserted into the library when it is not there.
  HRESULT status = 0;
  int id = 0;
  const OvString path(originalPath);
  const HRESULT r = RunExecution([&]() {
    EnsureSavepoint();
    m_knownFolders.clear();  // the directory object may write folder rows
    CDBDirectory directory(m_pAccess);
    directory.InitFromPath(path, m_statement);
    status = directory.GetDirectoryID_insert(id, m_statement);
  });
  if (r < 0) return r;
  if (status >= 0) s.backupDirectoryID = static_cast<int32_t>(id);
  return status;
}

HRESULT CWrite::SetBackupTime(const LONGLONG* time) {
  m_state.backupTime = time ? static_cast<int64_t>(*time) : detail::CurrentFileTimeUtc();
  return 0;
}
HRESULT CWrite::SetCurrentUser(int assign) {
  m_state.values.userBySwitch = true;
  m_state.values.currentUserSwitch = assign;
  m_state.values.userName.Reset();
  return 0;
}
HRESULT CWrite::SetUser(const wchar_t* userName) {
  CWriteValues& v = m_state.values;
  if (userName) {
    v.userBySwitch = false;
    v.userName = OvString(userName);
  } else {
    // Nobody: the same as the switch turned off.
    v.userBySwitch = true;
    v.currentUserSwitch = 0;
    v.userName.Reset();
  }
  return 0;
}
HRESULT CWrite::SetLocZerezAV(const LONGLONG* id) {
  CWriteValues& v = m_state.values;
  if (id) {
    v.locZerezAV = static_cast<int64_t>(*id);
    v.locZerezAVNull = false;
    v.facFlagsSet |= facLocZerezAV;
  } else {
    v.locZerezAV.Reset();
    v.locZerezAVNull = true;
    v.facFlagsClear |= facLocZerezAV;
  }
  return 0;
}
HRESULT CWrite::SetLocZerezAV2(const LONGLONG* id, DWORD scanLength, LONGLONG version) {
  CWriteValues& v = m_state.values;
  if (id) {
    v.locZerezAV2 = static_cast<int64_t>(*id);
    v.zerezAV2ScanLen = static_cast<uint32_t>(scanLength);
    v.zerezAV2Version = static_cast<int64_t>(version);
    v.locZerezAV2Null = false;
    v.facFlagsSet |= facLocZerezAV2;
  } else {
    v.locZerezAV2.Reset();
    v.zerezAV2ScanLen.Reset();
    v.zerezAV2Version.Reset();
    v.locZerezAV2Null = true;
    v.facFlagsClear |= facLocZerezAV2;
  }
  v.streamTouched = true;
  return 0;
}
HRESULT CWrite::SetGlobalZerezAV(const LONGLONG* id) {
  CWriteValues& v = m_state.values;
  if (id) {
    v.globalZerezAV = static_cast<int64_t>(*id);
    v.globalZerezAVNull = false;
  } else {
    v.globalZerezAV.Reset();
    v.globalZerezAVNull = true;
  }
  v.streamTouched = true;
  return 0;
}
HRESULT CWrite::AddOperationFlags(DWORD flags) {
  m_state.operationFlags |= flags;
  return 0;
}

HRESULT CWrite::SetSource(int type, const wchar_t* description) {
  m_state.values.sourceType = static_cast<int32_t>(type);
  m_state.values.sourceDesc = OvString(description ? description : L"");
  return 0;
}

bool WriteFileRow(CDBAccess& access, int fileId, const std::function<bool(IOVDBWrite&)>& fill) {
  try {
    IOVDBWrite* raw = nullptr;
    if (CWrite::Create(access, &raw) != 0 || raw == nullptr) return false;
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    if (fileId > 0 && write->SetFileID(fileId) != 0) return false;
    if (!fill(*write.Get()) || write->Execute() != 0) return false;
    return write->Commit() == 0;
  } catch (const IBPP::Exception&) {
    return false;
  }
}

}  // namespace ovdba
