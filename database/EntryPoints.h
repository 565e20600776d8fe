#pragma once
// The engine's plain entry points: the rest of the program reaches the
// process's access map through them without holding it. Each forwarding
// entry point takes the map (creating it when needed), calls the operation
// and releases the map again; the operation's result is returned.
//
// Two are destructive and deliberately narrow:
// - ResetLibrary empties the library. Library files flagged
//   0x1000000 are deleted from disk first, but only those whose real path
//   lies inside the resolved database folder or its backup folder; a file
//   elsewhere stays, whatever its row says. A repetition of the operation
//   never repeats a deletion.
// - DeleteLibraryFiles deletes the files of the database folder, and
//   only when that folder, resolved, is exactly one of the program's own
//   database folders.

#include <string>

#include "database/OVDBABase.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;

// Progress receiver of long engine operations (implemented outside the
// engine).
class IOVDBProgress : public IOVDBABase {
 public:
  virtual void SetProgress(float percent) = 0;  // 3
};

HRESULT OVDBLogin(int logLevel, const wchar_t* logFile, bool append);
// For a program that ends on SIGINT and SIGTERM through its own shut-down:
// the database client does not shut the library's connections down by
// itself when such a signal comes, so the shut-down still finds them usable
// (it closes them). Called once before the first log-in.
void OVDBKeepConnectionsOnSignals();
// For a program that ends and leaves the server running for other
// instances: the database client closes every connection the process still
// has (threads that did not log out included) and ends its own threads, so
// none of them runs while the process exits.
void OVDBCloseClientConnections();
// Writes the engine's backup (a Firebird backup) of the library database
// to `backupFile`; negative on failure.
HRESULT BackupDatabaseTo(const wchar_t* backupFile);
HRESULT RestoreDatabaseFrom(const wchar_t* backupFile, int logLevel, const wchar_t* logFile, bool append);
// 0/1 the background service (absent here), 2 stop it.
HRESULT OVDBStartRAVU(int option);
HRESULT OVDBGetDatabaseGUID(CString& guid);
void GetLastEngineErrorText(OvOSAL::OvString& text);
void GetLastEngineErrorText(CString& text);
HRESULT OVDBInvalidateDrive(const wchar_t* path);
// Delivers the pending server events of the calling thread's connection.
HRESULT OVDBDispatchEvents();
// Root and folder of the database file, with a trailing separator.
HRESULT GetDatabaseFolder(CString& folder);
// <database folder>DBBackup\ORVEL_<n>.FBK
HRESULT GetBackupFilePath(int number, CString& path);
// 0; 0x80000034 when a file is only scheduled for deletion at restart;
// 0x80000000 when one could be neither deleted nor scheduled.
HRESULT DeleteLibraryFiles();
HRESULT ResetLibrary(IOVDBProgress* progress = nullptr);

// The deletion of DeleteLibraryFiles for a given database file path.
HRESULT DeleteDatabaseFilesOf(CDBAccessMap& map, const OvOSAL::OvPath& databaseFile);

// The same on a given connection (its map gives the database folders; a
// connection without map deletes no file from disk).
HRESULT DeleteAllEntriesOn(CDBAccess& access, IOVDBProgress* progress);

// The real host path of a Windows path (symbolic links and "." resolved),
// or empty when the path does not exist or cannot be mapped.
std::string RealHostPath(const wchar_t* windowsPath);
// True when the real host path `file` lies below the real folder `folder`
// (compared exactly, component by component).
bool IsInsideFolder(const std::string& file, const std::string& folder);

}  // namespace ovdba
