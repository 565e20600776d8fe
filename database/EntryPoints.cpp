/*
 * Offers the engine's operations as plain functions that borrow the process's access map for one
 * call, and holds the two operations that delete files. Most functions go through WithMap, which
 * runs a callback on the map and hands back its result. Deletion rests on resolved host paths:
 * RealHostPath resolves a path, then OwnDatabaseFolders or IsInsideFolder decides whether it may
 * be touched. Emptying the library deletes flagged files first and then clears the tables in one
 * transaction, within a repetition frame whose bookkeeping outlives each run.
 */
#include "database/EntryPoints.h"

#include <filesystem>
#include <new>
#include <set>
#include <system_error>

#include "database/Category.h"
#include "database/ColumnIds.h"
#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/LirumOS.h"
#include "database/Read.h"
#include "database/UsageIterator.h"
#include "database/VolumeManager.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace ovdba {

namespace {

const wchar_t kSource[] = L"Source\\EntryPoints";
constexpr LONG kDeleteFromDiskFlag = 0x1000000;

// Runs fn on the access map and passes its result through. When no map can be had, fn is not run
// and the answer is OVDB_E_OUTOFMEMORY, the code by which GetLastEngineErrorText picks its fixed
// text.
template <class Fn>
HRESULT WithMap(Fn fn) {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return fn(*map);
}

OvString WithSeparator(OvString folder) {
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  return folder;
}

// The program's own database folders: the shared one and the one of the
// user, each below the folder the configuration would choose for it.
std::vector<std::string> OwnDatabaseFolders() {
  std::vector<std::string> folders;
  // The buffer is zeroed and one element longer than the size passed on, so the text is terminated
  // in any case.
  wchar_t user[257] = {};
  DWORD size = 256;
  const OvString userName = GetUserNameW(user, &size) ? OvString(user) : OvString();
  const struct {
    int csidl;
    bool perUser;
  } bases[] = {{CSIDL_COMMON_APPDATA, false},
               {CSIDL_COMMON_DOCUMENTS, false},
               {CSIDL_APPDATA, true},
               {CSIDL_PERSONAL, true}};
  for (const auto& b : bases) {
    // Without a user name the per-user folder cannot be formed, so those two bases are left out
    // and the shared ones still count.
    if (b.perUser && userName.IsEmpty()) continue;
    wchar_t base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, b.csidl, nullptr, 0, base)) || !base[0]) continue;
    OvString folder = WithSeparator(OvString(base));
    folder += b.perUser ? OvString(L"ORVEL\\Common\\Database.") + userName : OvString(L"ORVEL\\Common\\Database");
    const std::string real = RealHostPath(folder);
    // A folder that does not exist resolves to an empty text and is dropped, so the list never
    // holds an entry that an unresolved path could equal.
    if (!real.empty()) folders.push_back(real);
  }
  return folders;
}

}  // namespace

std::string RealHostPath(const wchar_t* windowsPath) {
  if (windowsPath == nullptr || windowsPath[0] == 0) return std::string();
  std::string host;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host)) return std::string();
  // The error_code overload reports a missing path through ec instead of throwing, and the caller
  // gets an empty text.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(host, ec);
  if (ec) return std::string();
  return real.string();
}

// A plain prefix comparison, so both arguments must be resolved already; a ".." in either would
// not be noticed. The separator added to the folder keeps /data/db from matching /data/db2/x. The
// folder itself does not count as inside, since the file must be longer than the prefix.
bool IsInsideFolder(const std::string& file, const std::string& folder) {
  if (file.empty() || folder.empty()) return false;
  std::string prefix = folder;
  if (prefix.back() != '/') prefix += '/';
  return file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0;
}

// ---- forwarding entry points --------------------------------------------------------------
HRESULT OVDBLogin(int logLevel, const wchar_t* logFile, bool append) {
  // A static library keeps a registrar only when its file is linked for
  // another reason; the log-in makes sure these slots are filled.
  RegisterCategorySlots();
  RegisterLirumOSSlots();
  RegisterUsageSlots();
  return WithMap([&](CDBAccessMap& map) { return map.Login(logLevel, logFile, append); });
}

void OVDBKeepConnectionsOnSignals() { IBPP::RefuseSignalShutdown(); }

void OVDBCloseClientConnections() { IBPP::ShutdownClient(10000); }

HRESULT RestoreDatabaseFrom(const wchar_t* backupFile, int logLevel, const wchar_t* logFile, bool append) {
  // Refused before WithMap, so a bad argument never creates the map.
  if (backupFile == nullptr || backupFile[0] == 0) return OVDB_E_INVALIDARG;
  return WithMap([&](CDBAccessMap& map) {
    return map.RestoreBackup(OvOSAL::OvPath(backupFile), logLevel, logFile, append);
  });
}

HRESULT OVDBStartRAVU(int option) {
  return WithMap([&](CDBAccessMap& map) { return map.StartRAVU(option); });
}

HRESULT OVDBGetDatabaseGUID(CString& guid) {
  return WithMap([&](CDBAccessMap& map) { return map.GetDatabaseGUID(guid); });
}

void GetLastEngineErrorText(OvString& text) {
  const HRESULT r = WithMap([&](CDBAccessMap& map) { return map.GetLastError(text); });
  if (r == OVDB_E_OUTOFMEMORY) text = L"Not initialized or out of memory!";
}

void GetLastEngineErrorText(CString& text) {
  const HRESULT r = WithMap([&](CDBAccessMap& map) { return map.GetLastErrorText(text); });
  if (r == OVDB_E_OUTOFMEMORY) text = L"Not initialized or out of memory!";
}

// Goes to the volume manager directly; no access map is created or needed here.
HRESULT OVDBInvalidateDrive(const wchar_t* path) { return GetVolumeManager().InvalidateDrive(path); }

HRESULT OVDBDispatchEvents() {
  return WithMap([&](CDBAccessMap& map) -> HRESULT {
    CErrorStatus status;
    CDBAccess* access = map.GetDBAccessPtr(status);
    // Without a connection, the reason the lookup left in the status is the answer.
    if (!access) return status.GetResult();
    try {
      access->DispatchEvents();
      return 0;
    } catch (const IBPP::Exception& e) {
      // Not repeated: the next timer tick dispatches again.
      access->HandleException(e, status);
      // HandleException's decision between giving up and repeating is not used here; only the
      // result it left in the status is returned.
      return status.GetResult();
    }
  });
}

HRESULT BackupDatabaseTo(const wchar_t* backupFile) {
  if (backupFile == nullptr || *backupFile == 0) return OVDB_E_INVALIDARG;
  return WithMap([&](CDBAccessMap& map) { return map.BackupTo(OvOSAL::OvPath(backupFile)); });
}

HRESULT GetDatabaseFolder(CString& folder) {
  return WithMap([&](CDBAccessMap& map) -> HRESULT {
    OvOSAL::OvPath path;
    const HRESULT r = map.OVDBGetDatabaseFilePath(path);
    // On failure the caller's folder text is left untouched.
    if (r != 0) return r;
    folder = static_cast<const wchar_t*>(path.GetRootAndDir());
    return 0;
  });
}

HRESULT GetBackupFilePath(int number, CString& out) {
  return WithMap([&](CDBAccessMap& map) -> HRESULT {
    OvOSAL::OvPath path;
    const HRESULT r = map.OVDBGetDatabaseFilePath(path);
    if (r != 0) return r;
    try {
      // Runs before the path is composed, inside the try block, so that a client-library exception
      // becomes a level-2 log entry and OVDB_E_FAIL instead of reaching the caller.
      map.VerifyDBFolder();
      OvString file = WithSeparator(map.GetDatabaseFile().GetRootAndDir());
      // Room enough for any int: 6 characters of prefix, at most 11 for the number with its sign,
      // 4 for the extension and the terminator make 22. Number 3 gives ORVEL_3.FBK.
      wchar_t name[32];
      swprintf(name, 32, L"ORVEL_%i.FBK", number);
      file += L"DBBackup\\";
      file += name;
      out = static_cast<const wchar_t*>(file);
      return 0;
    } catch (const IBPP::Exception& e) {
      CLogEntry(2) << L"GetBackupFilePath : " << e;
      return OVDB_E_FAIL;
    }
  });
}

// ---- deleting the database files ------------------------------------------------------------
HRESULT DeleteDatabaseFilesOf(CDBAccessMap& map, const OvOSAL::OvPath& databaseFile) {
  CErrorStatus status;
  HRESULT result = 0;
  const OvString folder = WithSeparator(databaseFile.GetRootAndDir());
  const std::string real = RealHostPath(folder);
  bool own = false;
  // The folder must equal one of the program's own folders after links are resolved on both sides;
  // a subfolder or a parent does not qualify. The test for an empty path refuses a folder that
  // could not be resolved.
  for (const std::string& candidate : OwnDatabaseFolders()) own = own || (!real.empty() && real == candidate);
  if (!own) {
    CLogEntry(3) << L"DeleteLibraryFiles: \"" << folder << L"\" is not the program's database folder";
    // A refusal counts as success for the caller; only the log entry tells that nothing was
    // deleted.
    return 0;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(folder + L"*", &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Folders are skipped, "." and ".." among them, so only files directly in the database
      // folder go; a DBBackup folder below it keeps its contents.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const OvString file = folder + data.cFileName;
      if (DeleteFileW(file)) continue;
      // Read at once, because the stream and log work below may make calls that replace the
      // thread's last error.
      const DWORD error = ::GetLastError();
      std::wostringstream text;
      text << L"Could not delete: \"" << static_cast<const wchar_t*>(file) << L"\". LastError: " << error;
      CLogEntry(3) << text.str();
      status.GetMessageStream() << text.str() << L"\n";
      // With no target name and this flag, Windows removes the file at the next restart.
      if (MoveFileExW(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        // OVDB_E_DELETE_SCHEDULED is itself negative, so it is stored only while nothing worse has
        // been seen. One file scheduled, the next neither deleted nor scheduled, a third
        // scheduled: the result ends as OVDB_E_FAIL, whatever the order.
        if (result >= 0) result = OVDB_E_DELETE_SCHEDULED;
      } else {
        std::wostringstream delayed;
        delayed << L"Could not put to delayed delete: \"" << static_cast<const wchar_t*>(file) << L"\". LastError: "
                << ::GetLastError();
        CLogEntry(2) << delayed.str();
        status.GetMessageStream() << delayed.str() << L"\n";
        result = OVDB_E_FAIL;
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  if (result >= 0) return result;
  // Only failures are handed to the map, together with the messages collected for every file that
  // could not be deleted at once.
  status.SetResult(result);
  map.FillErrorStatus(status);
  return result;
}

HRESULT DeleteLibraryFiles() {
  return WithMap([&](CDBAccessMap& map) -> HRESULT {
    OvOSAL::OvPath path;
    const HRESULT result = map.OVDBGetDatabaseFilePath(path);
    // A failed path lookup is recorded in the map as well as returned, and no file is touched.
    if (result != 0) {
      CErrorStatus status;
      status.SetResult(result);
      map.FillErrorStatus(status);
      return result;
    }
    return DeleteDatabaseFilesOf(map, path);
  });
}

// ---- emptying the library -----------------------------------------------------------------
namespace {

// Step 2: files flagged for deletion from disk, inside the database folders.
HRESULT DeleteFlaggedFiles(CDBAccess& access, std::set<std::string>& done) {
  // Real paths of the folders in which deletion is permitted. The list stays empty when the
  // connection has no map or the database path is unknown, and then each flagged file fails the
  // inside test below.
  std::vector<std::string> allowed;
  if (CDBAccessMap* map = access.GetAccessMap()) {
    OvOSAL::OvPath db;
    if (map->OVDBGetDatabaseFilePath(db) == 0) {
      const std::string dbFolder = RealHostPath(db.GetRootAndDir());
      if (!dbFolder.empty()) allowed.push_back(dbFolder);
      const std::string backups = RealHostPath(map->GetBackupFolder());
      if (!backups.empty()) allowed.push_back(backups);
    }
  }
  TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd(OvString(CColumnsAndTables::CollationClause(1))));
  if (!condition) return OVDB_E_OUTOFMEMORY;
  const LONG flag = kDeleteFromDiskFlag;
  condition->Set(ovdbciFileFlags, &flag, ovdbcmpContaining);
  TOVDBPtr<CRead> read(new (std::nothrow) CRead(&access, condition.Get()));
  if (!read) return OVDB_E_OUTOFMEMORY;
  TOVDBColumnsOfInterest columns;
  for (int c : {ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciVolumeSerial, ovdbciLocation}) columns.set(c);
  HRESULT r = read->AddColumnOfInterest(columns, FALSE);
  if (r != 0) return r;
  if ((r = read->Execute(-1)) != 0) return r;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    r = read->Fetch(&row);
    // The end of the rows is a negative code too, so it must be tested before the general failure
    // check, or each complete run would end as an error.
    if (r == OVDB_E_NO_MORE_ROWS) break;
    if (r != 0) return r;
    OvOSAL::OvPath path;
    // A row whose full path cannot be built is passed over; it does not stop the operation.
    if (row->GetFullPath(path) != 0) continue;
    const OvString text = path.ToString();
    if (IsLogged(4)) CLogEntry(4) << L"ResetLibrary: flagged \"" << text << L"\"";
    const DWORD attributes = GetFileAttributesW(text);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const DWORD error = ::GetLastError();
      // A directory, or a file already gone, needs no deletion. The error value means something
      // only when the attributes could not be read; any other error, such as denied access, aborts
      // the step with an exception that reaches RunWithRetry.
      if (attributes != INVALID_FILE_ATTRIBUTES || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        continue;
      std::wostringstream message;
      message << L"Failed to find \"" << static_cast<const wchar_t*>(text) << L"\" LastError " << error;
      ThrowEngineError(L"ResetLibrary", OvString(message.str().c_str()), OVDB_E_FAIL);
    }
    // Only files of the database's own folders: a row may name any file.
    const std::string real = RealHostPath(text);
    // An unresolved path is empty, and IsInsideFolder answers false for it, so such a file is
    // kept.
    bool inside = false;
    for (const std::string& folder : allowed) inside = inside || IsInsideFolder(real, folder);
    if (!inside) {
      CLogEntry(3) << L"ResetLibrary: \"" << text << L"\" is outside the database folders; not deleted";
      continue;
    }
    if (!done.insert(real).second) continue;  // a repetition deletes nothing twice
    if (!DeleteFileW(text)) {
      std::wostringstream message;
      message << L"ResetLibrary. Failed to delete \"" << static_cast<const wchar_t*>(text)
              << L"\" LastError " << ::GetLastError();
      ThrowEngineError(L"ResetLibrary", OvString(message.str().c_str()), OVDB_E_FAIL);
    }
  }
  return 0;
}

}  // namespace

// Deleting files cannot be rolled back, so that step runs before the transaction starts and its
// state is kept outside the repeated work. Should the database part fail later, the files stay
// deleted while the rows are restored.
HRESULT DeleteAllEntriesOn(CDBAccess& access, IOVDBProgress* progress) {
  CErrorStatus status;
  std::set<std::string> deleted;
  // Set once the file step has completed; a repetition caused by the database part then goes
  // straight to the statements.
  bool filesDone = false;
  // Declared outside the work so that the release callback can let go of them after an exception.
  IBPP::Transaction tr;
  IBPP::Statement st;
  const HRESULT r = RunWithRetry(
      &access, status,
      [&]() -> HRESULT {
        if (!filesDone) {
          const HRESULT files = DeleteFlaggedFiles(access, deleted);
          if (files != 0) return files;
          filesDone = true;
        }
        tr = access.StartConsistencyTransaction();
        st = access.CreateStatement(tr, kSource);
        if (!progress) {
          st->Execute("EXECUTE PROCEDURE SP_DELETE_ALL_ENTRIES");
        } else {
          progress->SetProgress(0.0f);
          st->Execute("SELECT COUNT(*) FROM T_Files");
          int64_t total = 1;
          // Get answers true for NULL. A missing, NULL or zero count becomes 1, which keeps the
          // division for the percentage valid.
          if (!st->Fetch() || st->Get(1, total) || total < 1) total = 1;
          uint32_t batch = 1000, done = 0;
          int32_t remaining = 1;
          const DWORD start = GetTickCount();
          // Goes on while the procedure reports 1, and also until the sizes of the batches asked
          // for add up to the counted files. A NULL answer counts as 0.
          while (remaining == 1 || done < total) {
            CSqlStream sql;
            sql << L"EXECUTE PROCEDURE SP_DELETE_ALL_ENTRIES_2(" << batch << L")";
            st->Execute(sql.Utf8());
            if (st->Get(1, remaining)) remaining = 0;
            DWORD elapsed = GetTickCount() - start;
            // At least 1 ms, since a fast first batch could otherwise lead to a division by zero.
            if (elapsed <= 1) elapsed = 1;
            progress->SetProgress(static_cast<float>(done) * 100.0f / static_cast<float>(total));
            done += batch;
            // Sizes the next batch for about half a second at the average speed so far: 1000
            // entries in 250 ms give 1000 * 500 / 250 = 2000. The product is formed in 64 bits
            // because it can exceed 32. The floor below turns a computed 50 into 100 and rules out
            // an empty batch.
            batch = static_cast<uint32_t>((static_cast<uint64_t>(done) * 500u) / elapsed);
            if (batch < 100) batch = 100;
          }
        }
        // The statement is let go before its transaction ends, both here and in the release
        // callback. All batches share this one commit, so a failure part way leaves no
        // half-emptied tables.
        st.clear();
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
  if (r != 0) return r;
  if (CDBAccessMap* map = access.GetAccessMap()) map->StartRAVU(1);  // the background service is absent here
  return 0;
}

// Supplies the calling thread's connection; without one, the lookup's result is returned and
// nothing is deleted.
HRESULT ResetLibrary(IOVDBProgress* progress) {
  CErrorStatus status;
  return RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    // The operation has its own repetition frame; run it once here.
    return DeleteAllEntriesOn(access, progress);
  });
}

}  // namespace ovdba
