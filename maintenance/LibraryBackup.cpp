/*
 * Packs the library's database and its marked files into one archive, restores from such an
 * archive or a raw engine backup, empties the library, and runs a log-in on a start-up thread.
 * Backup and reset both hold a CQuietLibrary for their whole run, so scanning and background work
 * cannot change files under them. Results travel as HRESULTs, negative for failure, together with
 * an error text that is built where the step failed. The start-up check is shared between threads
 * through one reference-counted run object, two mutexes and a condition variable. Where both
 * mutexes are needed, g_verificationLock is taken before g_doneLock; keep that order, or two
 * threads can block each other.
 */
#include "maintenance/LibraryBackup.h"

#include "foundation/TextCase.h"
#include "maintenance/DatabaseHandler.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EngineLog.h"
#include "database/EntryPoints.h"
#include "database/Read.h"
#include "database/Write.h"
#include "foundation/BkgActivityController.h"
#include "media/FileInfo.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/win32/Windows.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/ziparchive/ZipArchive.h"
#include "config/CRMCounterTable.h"
#include "scanning/MediaScanEngine.h"

namespace fs = std::filesystem;

namespace {

// Files the library keeps in its database folder and wants in its backups.
constexpr DWORD kLibraryFileFlag = ovdba::ovdbffDBBackupable;

// The format must take two %ls and one %lld in that order, because the arguments are passed on
// unchecked. A message with a single path passes L"" for the other string. The 64 extra characters
// leave room for the number and the terminator.
std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b, long long number) {
  std::vector<wchar_t> text(a.size() + b.size() + std::wcslen(format) + 64);
  std::swprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), number);
  return text.data();
}


// The extension in lower case without its dot: "D:\Save\Lib.OVCDB" gives "ovcdb". A dot in a
// folder name does not count, so "D:\a.b\file" gives an empty string, as does a name that ends in
// a dot.
std::wstring ExtensionOf(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t separator = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) return std::wstring();
  return sonvera::text::Lower(path.substr(dot + 1));
}

// Strips slashes of both kinds before adding one, so "C:\Db//" becomes "C:\Db\". An empty folder
// becomes a lone backslash, which DatabaseFolder recognises by its length of 1.
std::wstring WithBackslash(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder + L'\\';
}

std::wstring EngineErrorText() {
  CString text;
  ovdba::GetLastEngineErrorText(text);
  return static_cast<const wchar_t*>(text);
}

// Takes over the exception: Delete() frees it, so a catch block may call this once and must not
// touch the pointer afterwards.
std::wstring ZipErrorText(CException* error) {
  wchar_t text[512] = {};
  error->GetErrorMessage(text, 512);
  error->Delete();
  return text;
}

bool HostPathOf(const std::wstring& windowsPath, std::string& host) {
  return sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host);
}

// The database folder with one trailing backslash; false when unknown.
bool DatabaseFolder(std::wstring& folder, HRESULT& code) {
  CString text;
  code = ovdba::GetDatabaseFolder(text);
  if (code < 0) return false;
  folder = WithBackslash(static_cast<const wchar_t*>(text));
  // Positive success codes are flattened to 0. With an empty folder the function therefore returns
  // false while code is 0, and callers have to put a failure code of their own in its place.
  code = 0;
  return folder.size() > 1;
}

// ---- backup -------------------------------------------------------------------------------

// The scan engine keeps still and the background activities are suspended
// for the whole backup.
class CQuietLibrary {
 public:
  // The scan lock is a member and is taken before Suspend. On the way out the destructor's body
  // resumes the activities first, and the lock is released after it.
  CQuietLibrary() : m_scanLock(CMediaScanEngine2::GetGlobalLock()) {
    CBkgActivityController* controller = CBkgActivityController::GetInstance();
    // Remembers that Suspend was called, not that it succeeded: the destructor has to balance the
    // call with Resume even when the activities did not stop. Without a controller both flags stay
    // false, and callers treat that as not stopped.
    m_suspended = controller != nullptr;
    m_stopped = controller != nullptr && controller->Suspend(FALSE);
  }
  ~CQuietLibrary() {
    if (m_suspended)
      if (CBkgActivityController* controller = CBkgActivityController::PeekInstance()) controller->Resume();
  }
  bool Stopped() const { return m_stopped; }

 private:
  std::lock_guard<std::recursive_mutex> m_scanLock;
  bool m_suspended = false;
  bool m_stopped = false;
};

// Without a callback nobody can cancel, so the work goes on.
bool GoOn(CUserInterfaceCallback* progress) { return progress == nullptr || progress->GoOn(); }

// The library's own files inside the database folder (by their row's path
// and, followed through links, by where they really are).
HRESULT MarkedFilesOf(const std::wstring& folder, CUserInterfaceCallback* progress, std::vector<std::wstring>& files,
                      std::wstring& error) {
  using namespace ovdba;
  IOVDBCondition* rawCondition = nullptr;
  HRESULT r = IOVDBCondition::ConstructNumberColumn(&rawCondition, ovdbciFileFlags,
                                                    static_cast<LONG>(kLibraryFileFlag), ovdbcmpContaining);
  // A null pointer counts as failure even with a success code; the return then supplies a negative
  // code, so the caller cannot mistake it for an empty list.
  if (r < 0 || rawCondition == nullptr) {
    error = L"Unexpected : the library's files could not be listed! " + EngineErrorText();
    return r < 0 ? r : kLibraryBackupFailed;
  }
  TOVDBPtr<IOVDBCondition> condition;
  // Attach hands the raw pointer to the smart pointer, so the early returns below need no release
  // of their own.
  condition.Attach(rawCondition);
  IOVDBRead* rawRead = nullptr;
  r = IOVDBRead::Construct(condition.Get(), &rawRead);
  if (r < 0 || rawRead == nullptr) {
    error = L"Unexpected : the library's files could not be listed! " + EngineErrorText();
    return r < 0 ? r : kLibraryBackupFailed;
  }
  TOVDBPtr<IOVDBRead> read;
  read.Attach(rawRead);
  TOVDBColumnsOfInterest columns;
  // The path is all that is read from a row, so just the columns that make up a file's name and
  // place are requested.
  for (int c : {ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciVolumeSerial, ovdbciLocation}) columns.set(c);
  if ((r = read->AddColumnOfInterest(columns, FALSE)) < 0 || (r = read->Execute(-1)) < 0) {
    error = L"Unexpected : the library's files could not be listed! " + EngineErrorText();
    return r;
  }
  // Resolved once before the loop; each row's real path is compared with it.
  const std::string realFolder = ovdba::RealHostPath(folder.c_str());
  const std::wstring lowerFolder = sonvera::text::Lower(folder);
  int position = 0;
  // A cancel ends the loop with a partial list and still returns 0. BackupLibrary asks GoOn again
  // before it writes an archive from that list.
  while (GoOn(progress)) {
    TOVDBPtr<IOVDBDataSet> row;
    r = read->Fetch(&row);
    // The normal end of the rows is tested ahead of the failure check, so that it is not reported
    // as an error.
    if (r == OVDB_E_NO_MORE_ROWS) break;
    if (r < 0) {
      error = L"Unexpected : the library's files could not be listed! " + EngineErrorText();
      return r;
    }
    CString path;
    if (row->GetFullPath(path) < 0) continue;
    const std::wstring file = static_cast<const wchar_t*>(path);
    // The folder ends in a backslash, so "C:\Db2\x" does not pass for a file of "C:\Db\". A path
    // no longer than the folder itself names no file in it and is skipped.
    if (file.size() <= folder.size() || sonvera::text::Lower(file.substr(0, folder.size())) != lowerFolder) continue;
    // A row may point anywhere; only what really lies in the folder goes in.
    if (!ovdba::IsInsideFolder(ovdba::RealHostPath(file.c_str()), realFolder)) continue;
    // The folder's own spelling, so that the entry is named relative to it.
    files.push_back(folder + file.substr(folder.size()));
    if (progress != nullptr) {
      progress->ShowText(file.c_str());
      // The number of rows is not known here, so the bar runs from 1 to 99, drops to 0 and starts
      // again.
      progress->SetPosition(position = (position + 1) % 100);
    }
  }
  return 0;
}

}  // namespace

HRESULT BackupLibrary(const wchar_t* target, CUserInterfaceCallback* progress, std::wstring& error) {
  error.clear();
  // Checked before the library is brought to a halt, so a call without a target disturbs nothing.
  if (target == nullptr || target[0] == 0) {
    error = L"No file was given for the backup.";
    return kLibraryBackupFailed;
  }
  CQuietLibrary quiet;
  if (!quiet.Stopped()) {
    error = L"The background activities did not stop; no backup was made.";
    return kLibraryBackupFailed;
  }
  std::wstring folder;
  HRESULT result = 0;
  if (!DatabaseFolder(folder, result)) {
    error = L"The database folder is unknown! " + EngineErrorText();
    return result < 0 ? result : kLibraryBackupFailed;
  }
  // Both helper files lie in the database folder. That lets SetRootPath below reduce the engine
  // backup's name to the bare entry name that a restore looks for.
  const std::wstring engineBackup = folder + kLibraryBackupEntry;
  const std::wstring working = folder + L"Temp.ovcbk";
  if (progress != nullptr) progress->ShowText(engineBackup.c_str());
  result = ovdba::BackupDatabaseTo(engineBackup.c_str());
  // A success code alone is not relied on: the backup must exist and be a file, or there is
  // nothing to pack.
  const DWORD backupAttributes = GetFileAttributesW(engineBackup.c_str());
  if (result >= 0 && (backupAttributes == INVALID_FILE_ATTRIBUTES || (backupAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
    error = Format(L"Could not open %ls for reading! Last Error: %ls%lld", engineBackup, L"", GetLastError());
    result = kLibraryBackupFailed;
  } else if (result < 0) {
    error = L"The engine's backup failed! " + EngineErrorText();
  }
  std::vector<std::wstring> files;
  if (result >= 0) {
    files.push_back(engineBackup);
    result = MarkedFilesOf(folder, progress, files, error);
  }
  // The last point at which a cancel is honoured; packing and moving run through once started.
  if (result >= 0 && !GoOn(progress)) {
    error = L"The backup was cancelled; no archive was written.";
    result = kLibraryBackupFailed;
  }
  if (result >= 0) {
    if (progress != nullptr) progress->ShowText(working.c_str());
    // Removes what an interrupted earlier run may have left under the same name.
    DeleteFileW(working.c_str());
    CZipArchive archive;
    try {
      archive.Open(working.c_str(), CZipArchive::zipCreate);
      // Has to come before the files are added: entry names are stored relative to this root,
      // which is how the restore puts the files back in their places.
      archive.SetRootPath(folder.c_str());
      int position = 0;
      for (const std::wstring& file : files) {
        archive.AddNewFile(file.c_str(), CZipArchive::levelDefault, true);
        if (progress != nullptr) progress->SetPosition(position = (position + 1) % 100);
      }
      archive.Close();
    } catch (CException* e) {
      error = L"Creating the archive " + working + L" failed! " + ZipErrorText(e);
      // The archive must be closed before DeleteFileW below, since Windows does not delete a file
      // that is still held open without delete sharing.
      if (!archive.IsClosed()) archive.Close(1);
      result = kLibraryBackupFailed;
    }
    if (result >= 0) {
      // The first step that touches the target, so an earlier failure leaves a previous backup
      // there intact. MOVEFILE_COPY_ALLOWED lets the target be on another volume, and
      // MOVEFILE_WRITE_THROUGH delays the return until the file is on the disk.
      if (!MoveFileExW(working.c_str(), target,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        error = Format(L"Could not move %ls to %ls! Last Error: %lld", working, target, GetLastError());
        result = kLibraryBackupFailed;
      }
    }
    // After a successful move there is nothing left to delete; after a failure this removes the
    // incomplete or unmoved archive.
    DeleteFileW(working.c_str());
  }
  // The engine backup never stays behind.
  if (GetFileAttributesW(engineBackup.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(engineBackup.c_str());
  if (result < 0) ovdba::CLogEntry(2) << L"BackupLibrary: " << error;
  return result < 0 ? result : 0;
}

// ---- restore ------------------------------------------------------------------------------
namespace {

// A new folder below the temporary folder that only this user can enter.
bool MakePrivateFolder(std::string& host, std::wstring& windowsPath) {
  wchar_t temp[MAX_PATH + 1] = {};
  std::string base;
  if (GetTempPathW(MAX_PATH, temp) == 0 || !HostPathOf(temp, base)) base = fs::temp_directory_path().string();
  std::string pattern = (fs::path(base) / "OVRestore.XXXXXX").string();
  // mkdtemp replaces the six X in place and creates the folder with access for its owner alone, so
  // pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  host = pattern;
  windowsPath = sonvera::win32::HostToMappedPath(host);
  return !windowsPath.empty();
}

// The entries the archive may hold: the engine backup and files below the
// database folder, never the database file itself (the restore makes it).
bool AcceptableEntry(CZipArchive& archive, int index, const std::wstring& databaseFileName, bool& isBackup) {
  if (archive.IsEntryNameUnsafe(index) || archive.IsEntryLink(index)) return false;
  // The name is brought to one form before it is compared: "/ORVEL.FBK" becomes "ORVEL.FBK".
  std::wstring name = archive.GetEntryName(index);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  while (!name.empty() && name.front() == L'\\') name.erase(0, 1);
  if (name.empty()) return false;
  // The whole name is compared, so "sub\ORVEL.FBK" is an ordinary file and does not count as the
  // engine backup.
  isBackup = sonvera::text::Lower(name) == sonvera::text::Lower(kLibraryBackupEntry);
  // The first part of the path decides: an entry named like the database file is refused at the
  // top level, and so is everything below a folder of that name.
  const std::wstring first = name.substr(0, name.find(L'\\'));
  return databaseFileName.empty() || sonvera::text::Lower(first) != sonvera::text::Lower(databaseFileName);
}

// Moves every file of the work folder to the same place below the database
// folder.
bool MoveIntoDatabaseFolder(const std::string& work, const std::string& database, std::wstring& failed) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    // Folders are passed over; those that hold files are created at the destination by
    // create_directories, which reports no error for a folder that already exists.
    if (!it->is_regular_file(ec)) continue;
    const fs::path target = fs::path(database) / fs::relative(it->path(), work, ec);
    fs::create_directories(target.parent_path(), ec);
    if (!ec) fs::rename(it->path(), target, ec);
    // One error code runs through the steps for a file. The first file that cannot be moved ends
    // the loop and is named in failed; files moved before it stay moved.
    if (!ec) continue;
    failed = sonvera::win32::HostToMappedPath(it->path().string());
    return false;
  }
  return !ec;
}

}  // namespace

bool IsRestorableBackup(const wchar_t* backup) {
  if (backup == nullptr || backup[0] == 0) return false;
  const std::wstring extension = ExtensionOf(backup);
  if (extension != L"ovcdb" && extension != L"fbk") return false;
  const DWORD attributes = GetFileAttributesW(backup);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HRESULT RestoreLibraryFrom(const wchar_t* backup, int logLevel, const wchar_t* logPath, std::wstring& error) {
  error.clear();
  // A null path becomes an empty one, has no extension and ends as kLibraryBackupUnknownKind.
  const std::wstring path = backup != nullptr ? backup : L"";
  const std::wstring extension = ExtensionOf(path);
  std::wstring detail;
  HRESULT result = 0;
  if (extension == L"fbk") {
    detail = L"Going to restore fbk";
    result = ovdba::RestoreDatabaseFrom(path.c_str(), logLevel, logPath, true);
    if (result < 0) detail += L"\n" + EngineErrorText();
  } else if (extension == L"ovcdb") {
    std::wstring folder;
    std::string workHost, databaseHost;
    std::wstring work;
    std::wstring databaseFileName;
    {
      // The block gives up its reference to the map as soon as the database file's name is known,
      // before any restore begins.
      ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
      OvOSAL::OvPath databaseFile;
      if (ovdba::CDBAccessMap::GetInstance(map, true) && map->OVDBGetDatabaseFilePath(databaseFile) == 0) {
        const std::wstring file = static_cast<const wchar_t*>(databaseFile.ToString());
        // Also right for a path without a separator: npos + 1 wraps to 0, and the whole string is
        // the name.
        databaseFileName = file.substr(file.find_last_of(L"\\/") + 1);
      }
    }
    if (!DatabaseFolder(folder, result) || !HostPathOf(folder, databaseHost)) {
      detail = L"The database folder is unknown! " + EngineErrorText();
      // The folder query may have succeeded and the path mapping failed, which leaves result at 0;
      // without this line the failure would be returned as success.
      if (result >= 0) result = ovdba::OVDB_E_CREATE_DBFOLDER;
    } else if (!MakePrivateFolder(workHost, work)) {
      detail = Format(L"No work folder for %ls%ls! Last error: %lld", path, L"", errno);
      result = -1;
    } else {
      work = WithBackslash(work);
      bool hasBackup = false;
      CZipArchive archive;
      try {
        archive.Open(path.c_str(), CZipArchive::zipOpenReadOnly);
        const int count = archive.GetCount();
        // A full pass over the names before anything is extracted: one entry that does not belong
        // refuses the whole archive, even if it is the last.
        for (int i = 0; i < count && result >= 0; ++i) {
          bool isBackup = false;
          if (!AcceptableEntry(archive, i, databaseFileName, isBackup)) {
            detail = L"The archive holds an entry that does not belong in a library backup: \"" +
                     archive.GetEntryName(i) + L"\"";
            result = -1;
          }
          hasBackup = hasBackup || isBackup;
        }
        if (result >= 0 && !hasBackup) {
          detail = std::wstring(L"The archive holds no ") + kLibraryBackupEntry;
          result = -1;
        }
        // Runs when every entry was accepted and an engine backup is among them. The last argument
        // keeps the entries' subfolders, which MoveIntoDatabaseFolder needs to find each file's
        // place.
        for (int i = 0; i < count && result >= 0; ++i) archive.ExtractFile(i, work.c_str(), true);
        archive.Close();
      } catch (CException* e) {
        // The text is fetched first because ZipErrorText also frees the exception.
        const std::wstring reason = ZipErrorText(e);
        if (!archive.IsClosed()) archive.Close(1);
        detail = Format(L"Unzip of %ls to %ls Failed! Last error: %lld", path, work, GetLastError()) + L"\n" + reason;
        result = -1;
      }
      if (result >= 0) {
        const std::wstring fbk = work + kLibraryBackupEntry;
        result = ovdba::RestoreDatabaseFrom(fbk.c_str(), logLevel, logPath, true);
        if (result < 0) {
          detail = EngineErrorText();
        } else {
          std::error_code ec;
          // The engine backup has done its work and must be gone before the move, or it would land
          // in the database folder with the other files.
          fs::remove(fs::path(workHost) / "ORVEL.FBK", ec);
          // Entry names keep their case; the engine backup may be "orvel.fbk".
          for (const auto& entry : fs::directory_iterator(workHost, ec))
            if (entry.is_regular_file() && sonvera::text::Lower(entry.path().filename().wstring()) == L"orvel.fbk")
              fs::remove(entry.path(), ec);
          std::wstring failed;
          if (!MoveIntoDatabaseFolder(workHost, databaseHost, failed)) {
            detail = Format(L"Moving directory %ls to %ls Failed! Last error: %lld", work + L"*", folder, errno);
            result = -1;
          }
        }
      }
      std::error_code ec;
      // Reached after success and after failure alike, so the extracted files do not stay in the
      // temporary folder. Its own error is not reported and leaves the result as it was.
      fs::remove_all(workHost, ec);
    }
  } else {
    result = kLibraryBackupUnknownKind;
  }
  if (result < 0) {
    error = L"Restore failed! Backup:\n" + path + L"\n" + detail;
    ovdba::CLogEntry(2) << error;
  }
  return result < 0 ? result : 0;
}

// ---- automatic backups --------------------------------------------------------------------

int ListAutoBackups(std::vector<AutoBackupItem>& items, UINT firstId, UINT lastId) {
  items.clear();
  int tried = 0;
  for (UINT number = 0;; ++number) {
    CString path;
    // The engine decides how many numbers there are: the first one it gives no path for ends the
    // list.
    if (ovdba::GetBackupFilePath(static_cast<int>(number), path) != 0) break;
    // Counts numbers, not files, so the return value can be larger than the number of items.
    ++tried;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(static_cast<const wchar_t*>(path), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      FILETIME local{};
      OvOSAL::OvString when;
      if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && CFileInfo::FormatFileTime(local, when, 3)) {
        OvOSAL::OvString text;
        text.Format(L"Stand vom %s", static_cast<const wchar_t*>(when));
        // The id follows the backup's number, not its place in the list: if backup 1 is missing,
        // backups 0 and 2 get firstId and firstId + 2, and the id still tells which backup was
        // chosen.
        items.push_back({firstId + number, static_cast<const wchar_t*>(text), static_cast<const wchar_t*>(path)});
      }
    }
    // lastId itself is still used: with firstId 5070 and lastId 5075 the numbers 0 to 5 are tried,
    // six in all.
    if (firstId + number >= lastId) break;
  }
  return tried;
}

int ListAutoBackups(HMENU menu, UINT firstId) {
  std::vector<AutoBackupItem> items;
  const int tried = ListAutoBackups(items, firstId);
  for (const AutoBackupItem& item : items) AppendMenuW(menu, MF_STRING, item.commandId, item.text.c_str());
  return tried;
}

// ---- reset --------------------------------------------------------------------------------

// The engine's reset reports its share of the work; it fills the bar
// from 20 to 100.
class COVDBProgress : public ovdba::TOVDBRefCounted<ovdba::IOVDBProgress> {
 public:
  explicit COVDBProgress(CUserInterfaceCallback* progress) : m_progress(progress) {}
  // Maps the engine's 0 to 100 onto the rest of the bar: 0 gives 20, 50 gives 60 and 100 gives
  // 100.
  void SetProgress(float percent) override {
    if (m_progress != nullptr) m_progress->SetPosition(static_cast<int>(20.0f + percent * 80.0f / 100.0f));
  }

 private:
  // Not owned; the callback has to outlive this object.
  CUserInterfaceCallback* m_progress;
};

int DeleteStoredPlaylists(CUserInterfaceCallback* progress) {
  using namespace ovdba;
  ++g_crmDATABASE_Drop_Playlists;
  // The playlists the program stored: not those hidden or flagged, nor those
  // of folders that are no plain folders.
  TOVDBPtr<IOVDBCondition> stored, own;
  // From here to Execute, each failure returns 0, which a caller cannot tell from a library
  // without stored playlists.
  if (!CDatabaseHandler::GetStoredPlaylistsCondition(stored)) return 0;
  // Only the user's own and the shared ones: a playlist another user keeps
  // private is that user's to delete.
  if (IOVDBCondition::ConstructVisibility(&own, 0, FALSE) != 0 || !own) return 0;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(stored.Get(), own.Get(), ovdbopAnd);
  if (!condition) return 0;
  IOVDBRead* rawRead = nullptr;
  if (IOVDBRead::Construct(condition.Get(), &rawRead) < 0 || rawRead == nullptr) return 0;
  TOVDBPtr<IOVDBRead> read;
  read.Attach(rawRead);
  TOVDBColumnsOfInterest columns;
  for (int c : {ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciVolumeSerial, ovdbciLocation}) columns.set(c);
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(-1) < 0) return 0;
  // The paths are collected first and deleted after the last fetch, which also gives the total for
  // the progress.
  std::vector<std::wstring> files;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    // Any code other than 0 ends the reading, an error as well as the last row; the paths found so
    // far are still deleted.
    if (read->Fetch(&row) != 0) break;
    CString path;
    // The extension is checked again on the path itself, so a row the condition lets through with
    // another kind of file is left on the disk.
    if (row->GetFullPath(path) >= 0 && ExtensionOf(static_cast<const wchar_t*>(path)) == L"ovpl")
      files.emplace_back(static_cast<const wchar_t*>(path));
  }
  int deleted = 0;
  const size_t total = files.empty() ? 1 : files.size();
  for (size_t k = 0; k < files.size(); ++k) {
    // A file that cannot be deleted is not counted, but the bar moves on all the same: three files
    // give 6, 13 and 20.
    if (DeleteFileW(files[k].c_str())) ++deleted;
    if (progress != nullptr) progress->SetPosition(static_cast<int>((k + 1) * 20 / total));
  }
  return deleted;
}

HRESULT DeleteLibrary(bool deletePlaylists, std::wstring& error, CUserInterfaceCallback* progress) {
  error.clear();
  ++g_crmDATABASE_Drop;
  const std::wstring stopping = L"Hintergrundaktivit\u00e4ten werden angehalten ...";
  // Shown before the guard is built, because its constructor may wait a while for the scan lock.
  if (progress != nullptr) progress->ShowText((stopping + L" (mediascan)").c_str());
  CQuietLibrary quiet;
  if (progress != nullptr) progress->ShowText((stopping + L" (background)").c_str());
  if (!quiet.Stopped()) {
    error = L"The background activities did not stop; the library was not deleted.";
    return kLibraryBackupFailed;
  }
  if (progress != nullptr) progress->ShowText(L"Alle gespeicherten Playlisten l\u00f6schen");
  // Must come before the reset, since the paths are read from the library that the reset empties.
  // The count is not used, so playlists that could not be deleted do not stop the reset.
  if (deletePlaylists) DeleteStoredPlaylists(progress);
  if (progress != nullptr) progress->ShowText(L"");
  ovdba::TOVDBPtr<COVDBProgress> engineProgress(new COVDBProgress(progress));
  // Without a callback the engine gets no progress object at all.
  const HRESULT result = ovdba::ResetLibrary(progress != nullptr ? engineProgress.Get() : nullptr);
  if (result < 0) error = L"The library could not be deleted! " + EngineErrorText();
  // Runs after a failed reset too; the engine's error text has been fetched by then.
  CDatabaseHandler::GetInstance().SyncExtensions();
  if (result < 0) ovdba::CLogEntry(2) << L"DeleteLibrary: " << error;
  return result < 0 ? result : 0;
}

// ---- the verification at start-up ----

namespace {

// One run of "VerifyInitDB": each run keeps its own handle, result and
// state, so that a thread that outlives its shut-down wait touches nothing
// of a run after it.
struct VerificationRun {
  std::function<HRESULT()> login;
  std::atomic<HANDLE> thread{nullptr};  // whoever exchanges it first closes it
  HANDLE taken = nullptr;               // set once the shut-down took the handle
  HRESULT result = S_FALSE;             // under g_doneLock
  bool done = false;                    // under g_doneLock
  bool ended = false;                   // under g_doneLock: the thread is gone
  ~VerificationRun() {
    // Runs when the last shared_ptr goes, so the event stays valid while the thread or a waiting
    // caller still uses the run.
    if (taken != nullptr) ::CloseHandle(taken);
  }
};

std::shared_ptr<VerificationRun> g_verification;  // under g_verificationLock
// Not reset once set, and set even when the thread could not be created.
std::atomic<bool> g_verificationStarted{false};
std::mutex g_verificationLock;
std::mutex g_doneLock;
std::condition_variable g_doneChanged;

// Returns a counted copy, so the caller can go on using the run after the lock is released, even
// if a later start replaces g_verification.
std::shared_ptr<VerificationRun> CurrentVerification() {
  std::lock_guard<std::mutex> lock(g_verificationLock);
  return g_verification;
}

void MarkVerificationDone(VerificationRun& run, HRESULT result) {
  {
    std::lock_guard<std::mutex> lock(g_doneLock);
    run.result = result;
    run.done = true;
  }
  // Called after the lock is released, so that a woken waiter does not block on it straight away.
  g_doneChanged.notify_all();
}

DWORD WINAPI VerifyInitDBThread(LPVOID parameter) {
  // Takes over the heap copy made by StartLibraryVerification; it keeps the run alive until the
  // thread returns.
  std::unique_ptr<std::shared_ptr<VerificationRun>> own(static_cast<std::shared_ptr<VerificationRun>*>(parameter));
  VerificationRun& run = **own;
  SetThreadDescription(GetCurrentThread(), L"VerifyInitDB");
  // The first log-in starts the private server, creates the library on a
  // first start and verifies (or repairs) it otherwise; a user that opened
  // the library first leaves nothing to do here.
  const HRESULT result = CDatabaseHandler::GetInstance().OpenOnStartUpThread(run.login);
  // Done before the wait below, so callers that need just the result are not held up by the
  // thread's remaining time.
  MarkVerificationDone(run, result);
  // The shut-down takes the handle; until then (at most 100 s) the thread
  // stays, and whoever takes the handle closes it.
  ::WaitForSingleObject(run.taken, 100000);
  // Gets null when the shut-down was first, so the handle is closed once.
  if (HANDLE handle = run.thread.exchange(nullptr)) ::CloseHandle(handle);
  {
    std::lock_guard<std::mutex> lock(g_doneLock);
    // From here a new start is allowed; until then StartLibraryVerification refuses.
    run.ended = true;
  }
  return result == S_OK ? 0 : 1;
}

}  // namespace

bool StartLibraryVerification(std::function<HRESULT()> login) {
  std::lock_guard<std::mutex> start(g_verificationLock);
  if (g_verification != nullptr) {
    // A run's thread that is still there (also one whose shut-down wait ran
    // out) keeps the place.
    std::lock_guard<std::mutex> lock(g_doneLock);
    if (!g_verification->ended) return false;
  }
  g_verificationStarted.store(true);
  auto run = std::make_shared<VerificationRun>();
  run->login = std::move(login);
  // A manual-reset event: if the shut-down sets it before the thread waits on it, the wait still
  // returns at once.
  run->taken = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_verification = run;
  auto* parameter = new std::shared_ptr<VerificationRun>(run);
  // Created suspended so that the handle is stored in the run before the thread can look for it.
  // Otherwise a quick thread could find null, and the handle stored afterwards would be left to
  // the shut-down alone.
  HANDLE thread = run->taken == nullptr ? nullptr
                                        : ::CreateThread(nullptr, 0, &VerifyInitDBThread, parameter, CREATE_SUSPENDED, nullptr);
  if (thread == nullptr) {
    // No thread took over the copy, so it is freed here; after a successful start it belongs to
    // the thread.
    delete parameter;
    // Releases callers waiting for the result, with E_FAIL. It locks g_doneLock itself, so the
    // lock below may be taken only after it: the mutex is not recursive.
    MarkVerificationDone(*run, E_FAIL);
    std::lock_guard<std::mutex> lock(g_doneLock);
    run->ended = true;
    return false;
  }
  run->thread.store(thread);
  ::ResumeThread(thread);
  return true;
}

bool WaitForLibraryVerification(DWORD milliseconds) {
  const std::shared_ptr<VerificationRun> run = CurrentVerification();
  if (run == nullptr) return true;
  // The handle is taken before the event is set. The other way round, the woken thread could take
  // it first, and this function would return without waiting for the thread to end.
  HANDLE thread = run->thread.exchange(nullptr);
  ::SetEvent(run->taken);
  if (thread == nullptr) return true;
  const bool ended = ::WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  ::CloseHandle(thread);
  // False means the time ran out. The thread then goes on without a handle, and its own reference
  // keeps the run valid.
  return ended;
}

bool WasLibraryVerificationStarted() { return g_verificationStarted.load(); }

bool WaitForLibraryVerificationResult(DWORD milliseconds) {
  const std::shared_ptr<VerificationRun> run = CurrentVerification();
  if (run == nullptr) return true;
  std::unique_lock<std::mutex> lock(g_doneLock);
  // The predicate is tested before the first wait, so a result that is already there returns at
  // once and a spurious wake-up does not end the wait.
  return g_doneChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [&run] { return run->done; });
}

HRESULT GetLibraryVerificationResult() {
  const std::shared_ptr<VerificationRun> run = CurrentVerification();
  if (run == nullptr) return S_FALSE;
  std::lock_guard<std::mutex> lock(g_doneLock);
  // Still the initial S_FALSE before the run is done, the same answer as when none was started.
  return run->result;
}
