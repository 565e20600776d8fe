// Backup, restore and the maintenance pass of the access map. Backups and
// restores run in the server (gbak through its service manager); a call
// reports success only after the service has finished and said so.

#include <cwchar>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/NamedObject.h"
#include "platform/com/ComApi.h"
#include "platform/com/Unknown.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace ovdba {

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvPath;

namespace {

constexpr const wchar_t* kSource = L"Source\\DBAccess";

// The maker's background service (not part of this system).
const CLSID kRavuClass = {0x74C8F249, 0xCBEA, 0x4EC5, {0x9D, 0x82, 0x33, 0x13, 0xE0, 0xA3, 0x29, 0x7C}};
const IID kRavuInterface = {0x114B4F52, 0xC164, 0x41CA, {0x86, 0xFB, 0xA1, 0x07, 0x66, 0xB8, 0xAF, 0x2B}};

std::string HostPath(const OvString& windowsPath) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(windowsPath), sonvera::win32::MapPurpose::Create,
                                     host))
    ThrowEngineError(L"CDBAccessMap::Backup", OvString(L"path cannot be mapped: ") + windowsPath, OVDB_E_FAIL);
  return host;
}

bool IsFile(const wchar_t* path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Written within about 29.8 days (high 32 bits of the file times at most 6000 apart).
bool IsRecent(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<DWORD>(now.dwHighDateTime - data.ftLastWriteTime.dwHighDateTime) <= 6000;
}

OvString RotatingName(const OvString& folder, int n) {
  wchar_t name[32];
  std::swprintf(name, 32, L"ORVEL_%i.FBK", n);
  return folder + name;
}

// The server's restore gives text blobs back without their trailing zero
// bytes, so the stored versions of the schema objects ("VERSION(n)" in 80
// bytes) come back as 10 or 11 bytes and read as no version at all: the
// restored library would be verified as if it held none of its objects, and
// that rework of a filled library fails ("object INDEX ... is in use").
// Writes the versions back in their full length.
void RestoreSchemaVersions(IBPP::Database db) {
  struct Kind {
    const char* rows;  // table (or ''), name, version text
    const char* kind;
  } const kinds[] = {
      {"SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(80) CHARACTER SET "
       "OCTETS) FROM RDB$RELATION_FIELDS",
       "COLUMN"},
      {"SELECT '', TRIM(RDB$INDEX_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(80) CHARACTER SET OCTETS) FROM RDB$INDICES",
       "INDEX"},
      {"SELECT '', TRIM(RDB$PROCEDURE_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(80) CHARACTER SET OCTETS) FROM "
       "RDB$PROCEDURES",
       "PROCEDURE"},
      {"SELECT '', TRIM(RDB$TRIGGER_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(80) CHARACTER SET OCTETS) FROM RDB$TRIGGERS",
       "TRIGGER"},
  };
  IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(db, tr);
  std::vector<std::string> comments;
  for (const Kind& kind : kinds) {
    st->Execute(std::string(kind.rows) + " WHERE RDB$DESCRIPTION STARTING WITH 'VERSION(' AND "
                                         "OCTET_LENGTH(RDB$DESCRIPTION) < " +
                std::to_string(CNamedObjectVersioned::kVersionBlobSize));
    while (st->Fetch()) {
      std::string table, name, text;
      st->Get(1, table);
      st->Get(2, name);
      st->Get(3, text);
      const int version = CNamedObjectVersioned::ParseVersion(text + std::string(16, '\0'));
      if (version <= 0) continue;
      std::string object = "\"" + name + "\"";
      if (!table.empty()) object = "\"" + table + "\"." + object;
      comments.push_back(std::string("COMMENT ON ") + kind.kind + " " + object + " IS " +
                         CNamedObjectVersioned::VersionLiteral(version));
    }
  }
  for (const std::string& comment : comments) st->ExecuteImmediate(comment);
  st.clear();
  tr->Commit();
  CLogEntry(4) << L"Schema versions written back: " << static_cast<int>(comments.size());
}

}  // namespace

OvString CDBAccessMap::GetBackupFolder() {
  OvString folder = GetDatabaseFile().GetRootAndDir();
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  return folder + L"DBBackup\\";
}

void CDBAccessMap::Backup(const OvPath& databaseFile, const OvPath& backupFile) {
  CLogEntry(4) << L"CDBAccessMap::Backup : " << databaseFile.ToString() << L" to " << backupFile.ToString();
  OvString folder = backupFile.GetRootAndDir();
  const HRESULT hr = CheckDirectory(folder, true, false);
  if (hr < 0) ThrowEngineError(L"CDBAccessMap::Backup", L"CheckDirectory failed ", hr);
  IBPP::Service service = CreateServiceObject(ToUtf8(GetUser()), ToUtf8(GetPasssword()));
  service->Connect();
  service->StartBackup(HostPath(databaseFile.ToString()), HostPath(backupFile.ToString()), IBPP::brVerbose);
  const char* line = service->WaitMsg();
  CLogEntry(4) << L"Backup returned : " << (line ? line : "");
  // Only a service that ran to its end without an error has made a backup.
  if (line) service->Wait();
  service->Disconnect();
}

HRESULT CDBAccessMap::BackupTo(const OvPath& backupFile) {
  CErrorStatus status;
  const HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess&) -> HRESULT {
    OvPath file = GetDatabaseFile();
    CLogEntry(4) << L"CDBAccessMap::BackupTo : " << file.ToString();
    const DWORD a = GetFileAttributesW(file.ToString());
    if (a == INVALID_FILE_ATTRIBUTES) {
      CLogEntry(3) << L"CDBAccessMap::BackupTo DB-files coes not exist";
      return OVDB_E_FAIL;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
      CLogEntry(3) << L"CDBAccessMap::BackupTo DB-files-path is directory";
      return OVDB_E_FAIL;
    }
    Backup(file, backupFile);
    return 0;
  });
  if (hr < 0 && status.GetResult() < 0)
    CLogEntry(2) << L"CDBAccessMap::CDBAccessMap::BackupTo could not handle : " << status.GetMessages();
  return hr;
}

HRESULT CDBAccessMap::OVDBAutoBackupFile(bool dated, const OvPath& databaseFile) {
  CDBAccess* access = FindDBAccess(true);
  if (!access) return OVDB_E_OUTOFMEMORY;
  TOVDBPtr<CDBAccess> hold(access);
  CErrorStatus status;
  for (;;) {
    try {
      OvString folder = databaseFile.GetRootAndDir();
      if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
      folder += L"DBBackup\\";
      if (dated) {
        SYSTEMTIME t{};
        GetSystemTime(&t);
        OvString target;
        for (int n = 0; n < 100 && target.IsEmpty(); ++n) {
          wchar_t name[64];
          std::swprintf(name, 64, L"DBBackup\\ORVEL_%04i_%02i_%02i_%i.FBK", t.wYear, t.wMonth, t.wDay, n);
          OvString candidate = folder + name;
          if (GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES) target = candidate;
        }
        if (target.IsEmpty())
          ThrowEngineError(L"CDBAccessMap::OVDBAutoBackupFile", L"Could not find free file", OVDB_E_FAIL);
        Backup(databaseFile, OvPath(target));
      } else {
        const OvString seventh = RotatingName(folder, 7);
        if (!IsFile(seventh) || !IsRecent(seventh)) {
          if (!MoveFileExW(RotatingName(folder, 6), seventh, MOVEFILE_REPLACE_EXISTING))
            CheckDirectory(folder, true, false);
        }
        OvString target;
        const OvString sixth = RotatingName(folder, 6);
        if (!IsFile(sixth) || !IsRecent(sixth)) target = sixth;
        for (int n = 5; n >= 1; --n) {
          const OvString source = RotatingName(folder, n);
          if (!target.IsEmpty()) MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING);
          target = source;
        }
        Backup(databaseFile, OvPath(RotatingName(folder, 1)));
      }
      return 0;
    } catch (const IBPP::Exception& e) {
      if (access->HandleException(e, status) && status.MayRetry()) continue;
      CLogEntry(2) << L"CDBAccessMap::OVDBAutoBackupFile could not handle : " << e;
      status.EnsureFailure();
      return status.GetResult();
    }
  }
}

HRESULT CDBAccessMap::OVDBAutoBackup(bool dated, bool allUsers) {
  CLogEntry(4) << L"CDBAccessMap::OVDBAutoBackup : " << dated << L" , " << allUsers;
  if (allUsers && m_dwUserDependent) {
    HRESULT result = 0;
    HKEY users = HKEY_USERS;
    for (DWORD i = 0;; ++i) {
      wchar_t name[1025] = {};
      DWORD length = 1024;
      if (RegEnumKeyExW(users, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      OvString folder;
      const OvString valueName = OvString(name) + L"\\DBLocation";
      if (RegQueryValueDB(valueName, folder, nullptr, HKEY_LOCAL_MACHINE) != 0) {
        CLogEntry(3) << L"CDBAccessMap::OVDBAutoBackup : Could not read DBDir from user " << name;
        continue;
      }
      if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
      const OvString file = folder + L"orvel.fdb";
      if (IsFile(file) && OVDBAutoBackupFile(dated, OvPath(file)) < 0) result = OVDB_E_FAIL;
    }
    return result;
  }
  OvPath file;
  try {
    file = GetDatabaseFile();
  } catch (const IBPP::Exception& e) {
    CLogEntry(2) << L"CDBAccessMap::OVDBAutoBackup : GetDBFile excepts : " << e;
    return OVDB_E_FAIL;
  }
  return OVDBAutoBackupFile(dated, file) < 0 ? OVDB_E_FAIL : 0;
}

HRESULT CDBAccessMap::OVDBAutoBackup() { return OVDBAutoBackup(false, false); }

HRESULT CDBAccessMap::StartRAVU(int option) {
  switch (option) {
    case 0:
    case 1: {
      // The background service is a local COM server of its maker; it is
      // not part of this system, so creating it fails as it does on a
      // machine where it is not installed.
      IUnknown* ravu = nullptr;
      if (FAILED(CoCreateInstance(kRavuClass, nullptr, CLSCTX_LOCAL_SERVER, kRavuInterface,
                                  reinterpret_cast<void**>(&ravu))) ||
          !ravu)
        return OVDB_E_FAIL;
      ravu->Release();
      return 0;
    }
    case 2:
      return StopService(L"Ravu");
    default:
      CLogEntry(3) << L"CDBAccessMap::StartRAVU invalid option: " << option;
      return OVDB_E_INVALIDARG;
  }
}

HRESULT CDBAccessMap::RestoreBackup(const OvPath& backupFile, int logLevel, const wchar_t* logFile, bool append) {
  CDBAccess::Login(logLevel, logFile, append);
  if (IsLogged(4)) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    CLogEntry(4) << L"\n************************************************\n";
    CLogEntry(4) << L"CDBAccessMap::RestoreBackup " << backupFile.ToString();
    CLogEntry(4) << L"Date: " << t.wYear << L"/" << t.wMonth << L"/" << t.wDay << L" " << t.wHour << L":"
                 << t.wMinute;
  }
  OvCriticalSectionLock lock(m_lock);
  CErrorStatus status;
  StopService(L"Ravu");
  Logout();
  CLogEntry(4) << L"Going top get GetDBFile Path";
  OvPath dbFile;
  HRESULT hr = OVDBGetDatabaseFilePath(dbFile);
  if (hr != 0) return hr;
  const OvString database = dbFile.ToString();
  OvString folder = dbFile.GetRootAndDir();
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  const OvString temp = folder + L"TmpRest.fdb";
  CDBAccess* attached = nullptr;

  auto rollBack = [&]() {
    CLogEntry(4) << L"Going to roll back.";
    m_bRestoreInProgress = 0;
    bool moved = false;
    for (int attempt = 1; attempt <= 100 && !moved; ++attempt) {
      if (MoveFileExW(temp, database, MOVEFILE_REPLACE_EXISTING)) {
        moved = true;
        break;
      }
      const DWORD e = ::GetLastError();
      CLogEntry(3) << L"CDBAccessMap::BackupTo could not copy backup to db-file. Last error: " << e;
      status.GetMessageStream() << L"CDBAccessMap::BackupTo could not copy backup to db-file. Last error: " << e;
      if (e == ERROR_FILE_NOT_FOUND) break;
      if (e == ERROR_SHARING_VIOLATION) {
        status.SetResult(OVDB_E_FILE_LOCKED);
        if (attempt == 51) ShutdownServer(status);
      } else {
        status.SetResult(OVDB_E_FAIL);
      }
      Sleep(100);
    }
    if (!moved) MoveFileExW(temp, database, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
    status.EnsureFailure();
    if (!attached) {
      if (CDBAccess* access = FindDBAccess(true)) access->SetLastErrorText(status.GetMessages());
    }
    return status.GetResult();
  };

  // The database file goes aside; the restore makes a new one in its place.
  bool aside = false;
  for (int attempt = 1; attempt <= 10 && !aside; ++attempt) {
    if (MoveFileExW(database, temp, MOVEFILE_REPLACE_EXISTING)) {
      aside = true;
      break;
    }
    const DWORD e = ::GetLastError();
    Sleep(1000);
    CLogEntry(3) << L"CDBAccessMap::BackupTo could not copy db-file top temp file. Last error: " << e;
    status.GetMessageStream() << L"CDBAccessMap::BackupTo could not copy db-file top temp file. Last error: " << e;
    if (e == ERROR_SHARING_VIOLATION) {
      status.SetResult(OVDB_E_FILE_LOCKED);
      if (attempt == 6) ShutdownServer(status);
    } else {
      status.SetResult(OVDB_E_FAIL);
    }
  }
  if (!aside) {
    CLogEntry(2) << L"CDBAccessMap::BackupTo (no DB) could not handle : " << status.GetMessages();
    return rollBack();
  }
  CLogEntry(4) << L"done";
  status.SetResult(0);
  m_bRestoreInProgress = 1;

  for (;;) {
    try {
      CLogEntry(4) << L"Going to restore with service";
      IBPP::Service service = CreateServiceObject(ToUtf8(GetUser()), ToUtf8(GetPasssword()));
      service->Connect();
      service->StartRestore(HostPath(backupFile.ToString()), HostPath(database), 0, IBPP::BRF(0));
      const char* line = service->WaitMsg();
      if (line) service->Wait();  // success only once the service has finished
      service->Disconnect();
      try {
        IBPP::Database restored = CreateDatabaseObject();
        restored->Connect();
        RestoreSchemaVersions(restored);
        restored->Disconnect();
      } catch (const IBPP::Exception& e) {
        // Not fatal: the verification then rebuilds what it takes for missing.
        CLogEntry(3) << L"CDBAccessMap::RestoreBackup could not write the schema versions back : " << e;
      }
      m_bRestoreInProgress = 0;
      m_bInitialised = 0;
      CLogEntry(4) << L"Done.\nGoin to open restored DB ... ";
      attached = GetDBAccessPtr(status);
      if (!attached) {
        status.SetResult(OVDB_E_FAIL);
        status.GetMessageStream() << L"DBRestore could not get DB-object\n";
        if (!status.MayRetry()) return rollBack();
        continue;
      }
      if (GetFileAttributesW(temp) != INVALID_FILE_ATTRIBUTES) DeleteFileW(temp);
      StartRAVU(1);
      CLogEntry(4) << L"Restore completely succeeded!";
      return 0;
    } catch (const IBPP::Exception& e) {
      CDBAccess* access = FindDBAccess(false);
      if (access && access->IsAttached()) {
        if (!access->HandleException(e, status)) {
          CLogEntry(2) << L"CDBAccessMap::BackupTo could not handle : " << e;
          return rollBack();
        }
      } else if (!HandleException(e, status)) {
        CLogEntry(2) << L"CDBAccessMap::BackupTo (no DB) could not handle : " << e;
        status.AppendException(e);
        status.EnsureFailure();
        return rollBack();
      }
      if (!status.MayRetry()) return rollBack();
      // A restore that failed half-way may have left a partial file behind.
      if (GetFileAttributesW(database) != INVALID_FILE_ATTRIBUTES) DeleteFileW(database);
    }
  }
}

// ---- maintenance pass -----------------------------------------------------------------------
namespace {

// Runs one step under the exception rule with a status record of its own.
HRESULT RunStep(CDBAccess& access, const std::function<void()>& step) {
  CErrorStatus status;
  for (;;) {
    try {
      step();
      return 0;
    } catch (const IBPP::Exception& e) {
      if (access.HandleException(e, status) && status.MayRetry()) continue;
      status.EnsureFailure();
      return status.GetResult();
    }
  }
}

}  // namespace

HRESULT CDBAccessMap::OVDBCheckDBDesign() {
  CErrorStatus status;
  HRESULT passResult = 0;
  HRESULT hr = RunOnThreadConnection(status, [&](CDBAccess& access) -> HRESULT {
    DWORD useLocalhost = 0;
    DWORD size = sizeof useLocalhost;
    if (RegQueryValueDB(L"UseLocalhost", reinterpret_cast<BYTE*>(&useLocalhost), &size, nullptr,
                        HKEY_LOCAL_MACHINE) == 0 &&
        useLocalhost != 0) {
      CLogEntry(4) << L"OVDBCheckDBDesign resets RegKey for use of localhost to 0.";
      useLocalhost = 0;
      RegSetValueDB(L"UseLocalhost", REG_DWORD, reinterpret_cast<const BYTE*>(&useLocalhost), sizeof useLocalhost,
                    HKEY_LOCAL_MACHINE);
    }
    OvString value;
    if (RegQueryValueDB(L"Charset", value, nullptr, HKEY_LOCAL_MACHINE) != 0) {
      OvString text;
      text.Format(L"WIN%i", static_cast<int>(GetACP()));
      RegSetValueDB(L"Charset", text, HKEY_LOCAL_MACHINE);
      CLogEntry(4) << L"OVDBCheckDBDesign set charset-value in registry ( for old Firebird1.5-based progs) to " << text;
    }
    if (RegQueryValueDB(L"Collation 1", value, nullptr, HKEY_LOCAL_MACHINE) != 0) {
      OvString text;
      text.Format(L"OV_WIN%i_NC", static_cast<int>(GetACP()));
      RegSetValueDB(L"Collation 1", text, HKEY_LOCAL_MACHINE);
      CLogEntry(4) << L"OVDBCheckDBDesign set \"Collation 1\"-value in registry ( for old Firebird1.5-based progs) to "
                   << text;
    }

    auto record = [&](HRESULT step) {
      if (step < 0) {
        CLogEntry(2) << L"RavuFixDefaultOnUsageCount failed: " << step;
        passResult = step;
      }
    };
    // The usage counter gets its default 0 and loses its nulls. Firebird 3
    // refuses writes to the system tables, so the default is set with DDL;
    // the not-null flag cannot be added to an existing column there and
    // stays with the schema's own upgrade.
    record(RunStep(access, [&] {
      IBPP::Transaction tr = access.StartReadTransaction();
      IBPP::Statement st = access.CreateStatement(tr, kSource);
      st->Execute(
          "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='T_FILES' AND "
          "RDB$FIELD_NAME='C_USAGECOUNTER' AND RDB$NULL_FLAG IS NULL;");
      int32_t count = 0;
      if (!st->Fetch() || st->Get(1, count) || count != 1) return;
      st.clear();
      tr->Commit();
      IBPP::Transaction fix = access.StartConsistencyTransaction();
      IBPP::Statement up = access.CreateStatement(fix, kSource);
      up->Execute("Update T_Files SET C_USAGECOUNTER=0 WHERE C_USAGECOUNTER IS NULL");
      fix->CommitRetain();
      up->Execute("ALTER TABLE T_FILES ALTER C_USAGECOUNTER SET DEFAULT 0");
      up.clear();
      fix->Commit();
    }));
    // The unique-volume repair needs the schema's constraint list.
    record(RunStep(access, [&] {
      IDBDesignHook* design = access.GetDesign();
      IBPP::Transaction tr = access.StartWriteTransaction();
      if (design) design->UpdateNullEnabledUniques(access, tr, false);
      tr->Commit();
      access.ExecuteInWriteTransaction(L"EXECUTE PROCEDURE SP_FILL_UNIQUE_VOLUME_COLUMN");
    }));
    record(RunStep(access, [&] {
      access.ExecuteInWriteTransaction(
          L"EXECUTE BLOCK AS DECLARE VARIABLE FID INTEGER; DECLARE VARIABLE NID INTEGER; DECLARE VARIABLE EID "
          L"INTEGER; BEGIN FOR SELECT F.C_FileID, F.C_RefFilenameID FROM T_Extension E JOIN T_Files F ON "
          L"E.C_ExtensionID=F.C_RefExtensionID JOIN T_Filename N ON F.C_RefFilenameID=N.C_FilenameID WHERE "
          L"E.C_Extension='' INTO :FID, :NID DO BEGIN EXECUTE PROCEDURE SP_GET_EXTENSIONID2(:NID) RETURNING_VALUES "
          L":EID; UPDATE T_Files SET C_RefExtensionID=:EID WHERE C_FileID=:FID; END END");
    }));
    CErrorStatus rights;
    CheckRightsOnDBDir(rights);
    return 0;
  });
  return hr < 0 ? hr : passResult;
}

}  // namespace ovdba
