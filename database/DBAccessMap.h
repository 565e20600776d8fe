#pragma once
// The access map: the one engine object per process. It owns what all
// connections share (server, database file, credentials, schema design) and
// the map from thread to connection; every thread works on its own CDBAccess.
//
// Getting the calling thread's connection:
//
//   TOVDBPtr<CDBAccessMap> map;
//   if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
//   CErrorStatus status;
//   CDBAccess* access = map->GetDBAccessPtr(status);   // attached, or null
//   if (!access) return status.GetResult();
//
// or simply RunOnThreadConnection(status, work) from Errors.h.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "database/DBAccess.h"
#include "database/OVDBAccess.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/services/Services.h"

namespace sonvera::ibpp {
class PrivateServer;
}

namespace ovdba {

class CDBAccessMap;

// The slots whose work belongs to other parts of the engine. Each is filled
// by the part that implements it (at start-up, or by a static registrar in
// its source); an empty slot answers OVDB_E_NOTIMPL. The file-change hooks
// run inside the map's repetition frame and raise exceptions on failure;
// the others get the map and do their own look-up and retries.
struct COVDBAccessSlots {
  void (*localFileChange)(CDBAccess& access, const wchar_t* oldPath, const wchar_t* newPath, int mode) = nullptr;
  void (*fileChange)(CDBAccess& access, int volumeId, const wchar_t* oldPath, const wchar_t* newPath,
                     int mode) = nullptr;
  HRESULT (*createCategory)(CDBAccessMap& map, IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent,
                            IOVDBBuffer* icon, int flags) = nullptr;
  HRESULT (*createExtension)(CDBAccessMap& map, IOVDBExtension** out, const wchar_t* extension) = nullptr;
  HRESULT (*getDirectory)(CDBAccessMap& map, IOVDBDirectory** out, const wchar_t* path, int locationType,
                          DWORD serial, int unused) = nullptr;
  HRESULT (*createDir)(CDBAccessMap& map, IOVDBDirectory** out, const wchar_t* directory, int locationType,
                       const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial, const wchar_t* drive,
                       int directoryType) = nullptr;
  HRESULT (*createRead)(CDBAccessMap& map, IOVDBRead** out, IOVDBCondition* condition) = nullptr;
  HRESULT (*createWrite)(CDBAccessMap& map, IOVDBWrite** out) = nullptr;
  HRESULT (*createExtensions)(CDBAccessMap& map, IOVDBExtensions** out) = nullptr;
  HRESULT (*createDirIterator)(CDBAccessMap& map, IOVDBDirIterator** out, int flags, int mode) = nullptr;
  HRESULT (*createUsageIterator)(CDBAccessMap& map, IOVDBUsageIterator** out, IOVDBCondition* condition,
                                 const TOVDBColumnsOfInterest& columns) = nullptr;
  HRESULT (*getLirumOSLogin)(CDBAccessMap& map, IOVDBLirumOSLogin** out, const wchar_t* userName,
                             LONGLONG serviceUserNumber) = nullptr;
  HRESULT (*createLirumOSEntry)(CDBAccessMap& map, IOVDBLirumOSEntry** out, IOVDBLirumOSLogin* login, int fileId,
                                int create, const TOVDBColumnsOfInterest& columns) = nullptr;
  HRESULT (*createLirumOSIterator)(CDBAccessMap& map, IOVDBLirumOSIterator** out, IOVDBLirumOSLogin* login,
                                   int pendingOnly, const TOVDBColumnsOfInterest& columns) = nullptr;
};
COVDBAccessSlots& OVDBAccessSlots();

class CDBAccessMap : public TOVDBRefCounted<IOVDBAccess>, public IOVDBAccess_RAVU {
 public:
  // Hands out a new reference to the process's map (created first when
  // `create`); false when there is none.
  static bool GetInstance(TOVDBPtr<CDBAccessMap>& out, bool create);
  // Logs the calling thread out; releases the map when no connection is left.
  static HRESULT LogoutGlobalMap();
  // Stops the private server through the service manager alone, without a
  // database object or a lock of the map: for a process that the crash
  // guard ends, whose crashed thread may hold them. 0 once it stopped, and
  // 0 without stopping it while another process is connected to it.
  static HRESULT StopServerAfterCrash();
  // While set, the map starts no server (RestartServer answers false): the
  // crash guard's end sets it before StopServerAfterCrash, so that a thread
  // still running in the ending process does not start the server again.
  static void RefuseServerStarts(bool refuse);
  // The collation clause through the process's map (" COLLATE UTF8_FILESYS_OV"
  // for 1, empty for 0).
  static OvString GetCollation(int number);

  // The calling thread's connection, attached; none → status holds the result.
  CDBAccess* GetDBAccessPtr(CErrorStatus& status);
  // Attaches the connection (server folder, database file, credentials,
  // connect, ODS check, start-up check) under the map lock, repairing and
  // retrying on the given status record; false when it gave up.
  bool AttachConnection(CDBAccess& access, CErrorStatus& status);
  // The calling thread's connection object (created, unattached, when asked).
  CDBAccess* FindDBAccess(bool create);
  // Log set-up, banner, attachment of the calling thread.
  HRESULT Login(int logLevel, const wchar_t* logFile, bool append);
  void CheckForInit(CDBAccess& access);
  // Attachments of other running instances of the program (any user) on
  // the library, asked through an attachment of its own; -1 when the
  // server cannot be asked.
  int OtherProgramAttachments();
  // Number of connection objects in the map.
  size_t ConnectionCount();

  // The map's exception rule for server, file and login errors.
  bool HandleException(const IBPP::Exception& e, CErrorStatus& status);

  // ---- server (database server service) ----
  OvString GetServerFolder();
  HRESULT CheckServerFolder(CErrorStatus& status);
  HRESULT GetServerExecutable(OvString& path, CErrorStatus& status);
  // Lays out the server folder and installs the service; its handle or null.
  SC_HANDLE CreateService(CErrorStatus& status);
  HRESULT CheckServicePath(CErrorStatus& status);
  bool ReEnableService(CErrorStatus& status);
  bool RestartServer(CErrorStatus& status);
  bool TerminateProc(const OvString& executable);
  static HRESULT StopService(const wchar_t* serviceName);
  HRESULT ShutdownServer(CErrorStatus& status);
  bool ShutdownServerOnce(CErrorStatus& status);
  bool SwitchConnectionType(CErrorStatus& status);
  void ReportSecurityDatabase(CErrorStatus& status);
  // "" (the private server's own address is always used here: "127.0.0.1/port")
  // or "localhost" (TCP/IP to localhost/port); the IBPP server name.
  std::string GetIbppServerName();
  const wchar_t* GetServerName() const { return m_pszServerName; }
  int GetServerPort();

  // ---- database file and configuration ----
  void VerifyDBFolder();
  void VerifyDBFolder(OvString& folder, const OvString& userName);
  HRESULT CheckDirectory(const OvString& folder, bool restrictToOwner, bool applyToParent);
  bool CreateDatabaseFile(CErrorStatus& status);
  bool ConvertDBDirTo83(CErrorStatus& status);
  bool CheckRightsOnDBDir(CErrorStatus& status);
  OvString GetCharset();
  OvString GetCollation_intern(int number);
  HRESULT OVDBGetDatabaseFilePath(OvOSAL::OvPath& path);
  OvOSAL::OvPath GetDatabaseFile();
  HRESULT RegQueryValueDB(const wchar_t* valueName, OvString& value, const wchar_t* key, HKEY root);
  HRESULT RegQueryValueDB(const wchar_t* valueName, BYTE* buffer, DWORD* size, const wchar_t* key, HKEY root);
  HRESULT RegSetValueDB(const wchar_t* valueName, DWORD type, const BYTE* data, DWORD size, HKEY root);
  HRESULT RegSetValueDB(const wchar_t* valueName, const OvString& value, HKEY root);
  HRESULT RegDeleteValueDB(const wchar_t* valueName, HKEY root);

  // ---- credentials ----
  OvString GetPasssword();
  OvString GetUser();
  void ReadCredentials();
  bool ResetPassword(CErrorStatus& status);
  // 31 different characters (codes 33..126 without " ' - ?) from the
  // system's cryptographic generator, and a terminating zero.
  static bool GeneratePassword(BYTE buffer[32]);

  // ---- backup, restore, maintenance ----
  // Backs the database file up into the backup file (Windows paths) through
  // the server's service; returns once the service has finished and
  // reported success, raises its error otherwise.
  void Backup(const OvOSAL::OvPath& databaseFile, const OvOSAL::OvPath& backupFile);
  HRESULT BackupTo(const OvOSAL::OvPath& backupFile);
  // Dated: "DBBackup\ORVEL_yyyy_mm_dd_n.FBK"; else the rotation ORVEL_1..7.FBK.
  HRESULT OVDBAutoBackupFile(bool dated, const OvOSAL::OvPath& databaseFile);
  HRESULT OVDBAutoBackup(bool dated, bool allUsers);
  HRESULT RestoreBackup(const OvOSAL::OvPath& backupFile, int logLevel, const wchar_t* logFile, bool append);
  // 0/1: the background service's object (absent here: OVDB_E_FAIL), 2: stop
  // its Windows service, other: OVDB_E_INVALIDARG.
  HRESULT StartRAVU(int option);
  // The folder of the backups: the database folder + "DBBackup\".
  OvString GetBackupFolder();

  // ---- restore state (backup and restore) ----
  bool IsRestoreInProgress() const { return m_bRestoreInProgress != 0; }
  void SetRestoreInProgress(bool on) { m_bRestoreInProgress = on ? 1 : 0; }
  void ClearInitialised() { m_bInitialised = 0; }
  bool IsInitialised() const { return m_bInitialised != 0; }

  IDBDesignHook* GetDesign() { return m_pDesign.get(); }
  // Lowest accepted on-disk-structure major version (11).
  void SetRequiredODS(int major) { m_nRequiredODS = major; }
  OvOSAL::OvCriticalSection& GetLock() { return m_lock; }
  // Creates an IBPP database object for the configured server, database
  // file and credentials (createParams as IBPP reads them).
  IBPP::Database CreateDatabaseObject(const std::string& createParams = std::string());
  IBPP::Service CreateServiceObject(const std::string& user, const std::string& password);

  // ---- IOVDBAccess ----
  HRESULT Logout() override;
  HRESULT GetLastError(OvString& text) override;
  HRESULT GetLastErrorText(CStringT<wchar_t>& text) override;
  HRESULT LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode) override;
  HRESULT FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) override;
  HRESULT GetDatabaseGUID(CStringT<wchar_t>& guid) override;
  HRESULT GetDatabasePath(OvOSAL::OvPath& path) override;
  HRESULT CreateCategory(IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent, IOVDBBuffer* icon,
                         int flags) override;
  HRESULT CreateExtension(IOVDBExtension** out, const wchar_t* extension) override;
  HRESULT GetDirectory(IOVDBDirectory** out, const wchar_t* path, int locationType, DWORD serial,
                       int unused) override;
  HRESULT CreateDir(IOVDBDirectory** out, const wchar_t* directory, int locationType, const wchar_t* volumeName,
                    const wchar_t* fileSystemName, DWORD serial, const wchar_t* drive, int directoryType) override;
  HRESULT CreateRead(IOVDBRead** out, IOVDBCondition* condition) override;
  HRESULT CreateWrite(IOVDBWrite** out) override;
  HRESULT CreateExtensions(IOVDBExtensions** out) override;
  HRESULT CreateDirIterator(IOVDBDirIterator** out, int flags, int mode) override;
  int FillErrorStatus(CErrorStatus& status) override;
  HRESULT CreateUsageIterator(IOVDBUsageIterator** out, IOVDBCondition* condition,
                              const TOVDBColumnsOfInterest& columns) override;
  HRESULT GetLirumOSLogin(IOVDBLirumOSLogin** out, const wchar_t* userName, LONGLONG serviceUserNumber) override;
  HRESULT CreateLirumOSEntry(IOVDBLirumOSEntry** out, IOVDBLirumOSLogin* login, int fileId, int create,
                             const TOVDBColumnsOfInterest& columns) override;
  HRESULT CreateLirumOSIterator(IOVDBLirumOSIterator** out, IOVDBLirumOSLogin* login, int pendingOnly,
                                const TOVDBColumnsOfInterest& columns) override;

  // ---- IOVDBAccess_RAVU ----
  HRESULT ShutdownServer() override;
  HRESULT OVDBCheckDBDesign() override;
  HRESULT OVDBAutoBackup() override;
  HRESULT PostFileChangedEvent() override;

  ~CDBAccessMap() override;

 private:
  explicit CDBAccessMap(const wchar_t* instanceValueName);
  void DoLogout(size_t* connectionsLeft, HRESULT* result);
  std::wstring StartupLockPath();
  sonvera::ibpp::PrivateServer& Server();

  OvOSAL::OvCriticalSection m_lock;  // re-entrant; guards every member below
  std::map<DWORD, CDBAccess*> m_connections;  // each entry holds one reference
  std::set<DWORD> m_users;
  DWORD m_dwUserDependent = 0;
  OvString m_strUserName;
  OvString m_strCharset;
  LONG m_bRestoreInProgress = 0;
  LONG m_bInitialised = 0;
  OvOSAL::OvPath m_dbFile;
  OvString m_strServerFolder;
  const wchar_t* m_pszServerName;
  OvString m_strPassword, m_strUser;
  OvString m_strCollation[2];
  HANDLE m_hInitLock = nullptr;  // the start-up lock file, held while the map lives
  int m_nRequiredODS = 11;
  std::unique_ptr<IDBDesignHook> m_pDesign;
  const wchar_t* m_pszInstanceValueName;
  std::unique_ptr<sonvera::ibpp::PrivateServer> m_pServer;
};

}  // namespace ovdba
