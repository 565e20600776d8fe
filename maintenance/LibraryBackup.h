#pragma once
// The library as a whole: its backup into a compressed archive (".ovcdb":
// a ZIP holding the engine's backup "ORVEL.FBK" and the files of the
// database folder that the library marks as its own) and the restore of
// such an archive or of a raw engine backup (".fbk").
//
// The engine does the database's part (CDBAccessMap::BackupTo,
// RestoreDatabaseFrom); these functions put the archive together and take it
// apart.
//
// A restore extracts the archive into a new folder of its own that only this
// user can enter, takes only "ORVEL.FBK" and files below the database folder,
// and moves nothing into the database folder before the engine's restore
// has succeeded: an archive that is damaged, holds a name that leaves the
// folder or no engine backup leaves the library as it was.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/user/UserTypes.h"

class CUserInterfaceCallback;

// Engine codes of the operations (negative: failure).
constexpr HRESULT kLibraryBackupFailed = static_cast<HRESULT>(0x80000000u);
constexpr HRESULT kLibraryBackupUnknownKind = static_cast<HRESULT>(0x80000013u);

// The name of the engine backup inside an archive.
constexpr const wchar_t* kLibraryBackupEntry = L"ORVEL.FBK";

// Writes the archive to `target` (replaced only by a complete archive).
// The progress callback may be null. Returns 0, or a negative code with
// `error` telling what failed: there is either an archive or an error.
HRESULT BackupLibrary(const wchar_t* target, CUserInterfaceCallback* progress, std::wstring& error);

// Restores the library from an archive (".ovcdb") or an engine backup
// (".fbk"), by the extension without regard to case; another extension
// gives kLibraryBackupUnknownKind. On failure `error` is the text to show:
// "Restore failed! Backup:\n<path>\n<detail>". The engine writes its log
// at `logLevel` to `logPath` (may be null), as its log-in does.
HRESULT RestoreLibraryFrom(const wchar_t* backup, int logLevel, const wchar_t* logPath, std::wstring& error);

// Whether a restore request at start-up may be carried out: the path names
// an existing file with the extension ".ovcdb" or ".fbk".
bool IsRestorableBackup(const wchar_t* backup);

// The engine's automatic backups ("DBBackup\\ORVEL_<n>.FBK" beside the
// library) for a restore menu: for n = 0, 1, ... the item of backup n, when
// its file exists, has the command id firstId + n and the text "Stand vom"
// with the file's last-write time in local time; the numbers stop with the
// command id `lastId` (kLastAutoBackupCommand for the menu). The number of
// backup numbers tried.
constexpr UINT kLastAutoBackupCommand = 5075;
struct AutoBackupItem {
  UINT commandId = 0;
  std::wstring text;
  std::wstring path;
};
int ListAutoBackups(std::vector<AutoBackupItem>& items, UINT firstId, UINT lastId = kLastAutoBackupCommand);
// The same appended to a menu as its items.
int ListAutoBackups(HMENU menu, UINT firstId);

// Empties the library (the engine's reset); with `deletePlaylists` the
// program's own playlist files (".ovpl") that the library knows are deleted
// from the disk first. The scan engine keeps still and the background
// activities are suspended meanwhile; activities that do not stop fail it.
// Afterwards the library's extension table is brought in line again.
// Returns 0, or a negative code with `error`. The progress callback (may be
// null) is told what is stopped and deleted; the playlists fill its bar
// from 0 to 20, the engine's reset from 20 to 100.
HRESULT DeleteLibrary(bool deletePlaylists, std::wstring& error, CUserInterfaceCallback* progress = nullptr);

// Deletes the program's own playlist files that the library knows (the
// database handler's stored playlists); the number of files deleted. The
// k-th of n files sets the progress to k * 20 / n.
int DeleteStoredPlaylists(CUserInterfaceCallback* progress = nullptr);

// ---- the verification at start-up ----
// Starts the thread "VerifyInitDB" (suspended, then resumed): it opens the
// library with `login` (CDatabaseHandler::OpenOnStartUpThread: the first
// log-in starts the private server and verifies or repairs the library),
// keeps the result and marks the verification done; then it waits (at most
// 100 s) until WaitForLibraryVerification takes its handle, and ends. False
// when the thread could not be made (the result is then E_FAIL) or the
// thread of an earlier start is still there (also after a shut-down wait
// that ran out).
bool StartLibraryVerification(std::function<HRESULT()> login);
// At shut-down: takes the thread's handle (one exchange, so that exactly
// one side lets go of it) and waits up to `milliseconds` for the thread to
// end. True when it ended or no thread ran.
bool WaitForLibraryVerification(DWORD milliseconds = 100000);
// Whether a verification was started in this run.
bool WasLibraryVerificationStarted();
// Waits up to `milliseconds` until the verification's open is done (true
// also when none was started).
bool WaitForLibraryVerificationResult(DWORD milliseconds);
// The verification's result: S_FALSE while it runs (or none was started).
HRESULT GetLibraryVerificationResult();
