#pragma once
// CDatabaseHandler: the program's one handle on the media library. It opens
// the library once (on first use, or when the start-up's verification has
// logged in), builds the conditions and column sets the library's readers
// share, finds a record's library row by its id or its path and copies a
// row into a media record. It is the media records' library
// (IFileInfoLibrary): the record writes, the scan's stores and the folder
// reads go through the library's record layer (CLibraryFileInfo) on each
// calling thread's own connection.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/OVDBAccess.h"
#include "foundation/OvString.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/base/Types.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/VolumeArrival.h"

class CFileInfoArray;
class CMediaScanEngineCallback;
class CUserInterfaceCallback;
struct LibraryStatistics;

namespace ovdba {
class IOVDBAccess;
class IOVDBWrite;
class IOVDBFavouriteSongEntry;
class IOVDBDirectory;
class IOVDBVolume;
}

// The location types of the library's volumes.
enum : int {
  kLocationNone = 0,       // not kept in the library
  kLocationFixed = 1,      // fixed disk (drive type 3)
  kLocationRemovable = 2,  // removable disk (drive type 2)
  kLocationDisc = 3,       // CD or DVD drive (drive type 5)
  kLocationNetwork = 4,    // network volume (drive type 4)
};

// The location type of a drive type (0 for a drive the library keeps
// nothing of).
int LocationTypeOfDriveType(DWORD driveType);
// The media-type bit an extension of the media class carries in the
// library: audio 1, video 2, picture 4, playlist 8, else 0.
DWORD MediaTypeFlagOfClass(int mediaClass);

// The columns of a volume (id, drive, name, serial, file system, location)
// and of the stream values.
const ovdba::TOVDBColumnsOfInterest& GetVolumeColumns();
const ovdba::TOVDBColumnsOfInterest& GetStreamColumns();

class CDatabaseHandler : public IFileInfoLibrary, public CThreadSynchronizer, public IVolumeArrivalHost {
 public:
  // The process's handler.
  static CDatabaseHandler& GetInstance();

  CDatabaseHandler();
  ~CDatabaseHandler() override;
  CDatabaseHandler(const CDatabaseHandler&) = delete;
  CDatabaseHandler& operator=(const CDatabaseHandler&) = delete;

  // ---- opening ----
  // Whether the library was opened (the log-in succeeded).
  bool IsOpen() override;
  // Opens the library once: the engine's log-in (level "OVDB" "LogLevel",
  // the log "ovdba.log" of the configuration folder), then the extension
  // table brought in line. The engine's result: 0 or 1 (the damaged
  // database was restored from its automatic backup) open, negative failed;
  // 0 at once when it is open already.
  HRESULT Open();
  // The same with a log-in of the caller's (the start-up's verification
  // logs in with its own log). It logs in again when the engine's
  // connections all ended since (a new run in the same process); Open and
  // EnsureOpen then fail instead, so that nothing starts the server again
  // after the run's end.
  HRESULT Open(const std::function<HRESULT()>& login);
  // The start-up's open on a thread of its own that ends afterwards: Open
  // with the log-in, then only the calling thread's connection ends. After
  // a successful open the engine's access map stays for the run, so that
  // the users that come later (the delayed start-up work among them) find
  // the library open; after a failed one the map goes as with any thread.
  HRESULT OpenOnStartUpThread(const std::function<HRESULT()>& login);
  // Opens on first use; a failure is reported once per process, a restore
  // from the automatic backup is told to the user. Not reported: a failure
  // once the close began, and an open that waited for another thread's
  // open which succeeded (the library is not at fault; that thread's
  // log-out ended the engine's connections meanwhile). The open flag after
  // it.
  bool EnsureOpen() override;
  // Where a failed open is reported (the library error report) and where
  // the automatic restore is told; by default both are logged only.
  using OpenFailureReport = void (*)(HRESULT code);
  using RestoredNotice = void (*)(const wchar_t* text);
  static void SetOpenFailureReport(OpenFailureReport report);
  static void SetRestoredNotice(RestoredNotice notice);
  // Set once the program's close began: an open that fails from then on
  // is only logged, as nobody is there to answer a dialog and a modal one
  // would hold the close up.
  static void SetProgramClosing(bool closing);
  static bool IsProgramClosing();
  // The text told after an automatic restore.
  static const wchar_t* RestoredText();

  // ---- conditions and columns ----
  // Joins the visibility condition (rows of no user or of the current one
  // without the hidden bit 0x2 when `hidden`, without bit 0x1 when
  // `flagged`) into `condition` in place (AND); a null condition becomes
  // the visibility condition. False, the condition unchanged, when the
  // engine refuses.
  static bool AddVisibilityCondition(ovdba::TOVDBPtr<ovdba::IOVDBCondition>& condition, bool hidden, bool flagged);
  // The two joined with `op` (0 AND, else OR); null when one is null or
  // the engine refuses. The caller owns the reference.
  static ovdba::TOVDBPtr<ovdba::IOVDBCondition> CombineConditions(ovdba::IOVDBCondition* first,
                                                                   ovdba::IOVDBCondition* second, int op);
  // The rows of the program's own stored playlists (".ovpl" of every user,
  // not hidden nor flagged, in plain folders of volumes of locations 1 to
  // 4). False when a part cannot be built.
  static bool GetStoredPlaylistsCondition(ovdba::TOVDBPtr<ovdba::IOVDBCondition>& condition);
  // The columns a record is read with (built once, shared).
  static const ovdba::TOVDBColumnsOfInterest& GetFileColumns();

  // ---- records ----
  // The drive text and location type of a record's volume: the UNC root of
  // a network volume, else the path's first two characters. False for a
  // volume the library keeps nothing of.
  static bool GetLocation(OvOSAL::OvString& drive, int& locationType, const CFileInfo& record);
  // The record's row with `columns`: by its library id when the record is
  // in the library, else by its path on its volume. False for a folder.
  bool ReadRecord(const CFileInfo& record, ovdba::TOVDBPtr<ovdba::IOVDBDataSet>& row,
                  const ovdba::TOVDBColumnsOfInterest& columns);
  bool ReadRecordById(int fileId, ovdba::TOVDBPtr<ovdba::IOVDBDataSet>& row,
                      const ovdba::TOVDBColumnsOfInterest& columns);
  // The row of the id, or of the path, read with the record columns and
  // copied into `record`; false when there is none.
  bool LoadFileInfoById(int fileId, CFileInfo& record);
  bool LoadFileInfoByPath(const wchar_t* path, CFileInfo& record);
  // Copies a row read with the record columns into `record` (cleared
  // first). A row of a volume that is not mounted gives the root "*:" and
  // the offline bit. False when the row lacks its path, its volume, its
  // last-write time, a directory type of 0 or 2, its filled-field flags or
  // its metadata source; the record keeps what was copied until then.
  static bool FillFileInfo(CFileInfo& record, ovdba::IOVDBDataSet& row);
  // Whether the library keeps records of this kind at this place.
  static bool IsKeptInLibrary(const CFileInfo& record);
  // Brings the library's extension table in line with the file types.
  void SyncExtensions();

  // ---- folders ----
  // Sets (or clears) the directory flags on the folder at `path` (ending
  // with a separator) and every folder below it in the library; flags
  // among 0x3F also go, masked with 0xF, to the files of those folders. A
  // folder the library has no tree for gets the flags alone. Nothing
  // without the library.
  void SetDirectoryFlag(const wchar_t* path, DWORD flags, bool set);
  // Hides the folder tree (directory and file bit 0x2); `hide` false does
  // nothing.
  void HideFolder(const wchar_t* path, bool hide) {
    if (hide) SetDirectoryFlag(path, 0x2, true);
  }

  // ---- record writes and analysis marks ----
  // Points the update object at the record: by its library id when it has
  // one, else by its path and volume (so that the row is made); the
  // record's last-write time in both cases.
  static bool SelectRecord(const CFileInfo& record, ovdba::IOVDBWrite& write);
  // The record's row: by ReadRecord, else by its id, else by its path
  // alone (a record that knows nothing of its volume).
  bool FindRow(const CFileInfo& record, ovdba::TOVDBPtr<ovdba::IOVDBDataSet>& row,
               const ovdba::TOVDBColumnsOfInterest& columns);
  // Stores the record's computed auto loudness; false without one.
  bool StoreAutoLoudness(CFileInfo& record);
  // The analysis state of the row's stream flags and the record's
  // filled-field flags, into the record.
  static void FillAnalysisStateOf(CFileInfo& record, ovdba::IOVDBDataSet& row, DWORD facFlags);
  // The record's similarity state, looked up once and kept in the record;
  // true with the song key (library id + 1) for an analysed title.
  bool GetKavrelAnalysis(CFileInfo& record, ULONGLONG& songKey);
  // The same without changing the record.
  bool LookupKavrelAnalysis(const CFileInfo& record, ULONGLONG& songKey);
  // What the analysis marks need of the similarity analysis: its shared
  // lock for a run, its queue (an analysed title's key is handed over when
  // the title is excluded) and the scan engine's analysis job. Without
  // one installed (LibraryAnalysisHost.h) nothing is locked or queued;
  // the previous one is returned.
  class IAnalysisMarksHost {
   public:
    virtual ~IAnalysisMarksHost() = default;
    virtual void* Lock() = 0;
    virtual void Unlock(void* lock) = 0;
    virtual void QueueForAnalysis(CFileInfo& record) = 0;
    virtual bool QueueAnalysisJob(const wchar_t* path, CMediaScanEngineCallback* callback) = 0;
    // Hands the analysis the song key of a title that leaves the library,
    // so that its track leaves the analysis as well.
    virtual void QueueKey(ULONGLONG key) { (void)key; }
    // Processes the queued keys and optimises the analysis store; false
    // when there is no analysis or it cannot optimise.
    virtual bool Optimize() { return false; }
    // Asks the analysis to end its work soon.
    virtual void RequestStop() {}
  };
  static IAnalysisMarksHost* SetAnalysisMarksHost(IAnalysisMarksHost* host);
  // The clean-up's optimisation of the music recommendations (its own
  // thread) and the request to end it.
  static bool OptimizeAnalysis();
  static void StopAnalysisWork();
  // The scan engine's analysis job for a file (kind 72).
  static bool QueueScanAnalysisJob(const wchar_t* path, CMediaScanEngineCallback* callback);
  // Marks one record as excluded from the analysis (stream flag 0x4, its
  // results 0x3 cleared; an analysed title goes to the analysis queue) or
  // included again (0x4 cleared, queued 0x20000000, an analysis job for
  // its file). `write` is the run's shared update object, made on first
  // use; the caller commits. An excluded title is not written again.
  bool SetAnalysisExcluded(CFileInfo& record, bool exclude, ovdba::TOVDBPtr<ovdba::IOVDBWrite>& write,
                           CMediaScanEngineCallback* jobCallback);
  // The marks for several records (or one) under the analysis lock, in one
  // commit.
  bool IncludeInAnalysis(const CFileInfoArray& records, CMediaScanEngineCallback* jobCallback);
  bool IncludeFileInAnalysis(CFileInfo& record, CMediaScanEngineCallback* jobCallback);
  bool ExcludeFromAnalysis(const CFileInfoArray& records, CMediaScanEngineCallback* jobCallback);
  // Before a title's row is removed: when the library marks it analysed
  // (stream flag 0x1), its song key (id + 1) goes to the analysis; true
  // then.
  bool QueueKeyOfAnalysedRecord(int fileId);

  // ---- membership and moved files ----
  // The program's question: the text, the message-box type (0x20000000
  // marks a question whose answer may be stored under `key`, 0 none) and
  // the level; IDYES, IDNO, IDOK, IDCANCEL. By default the window layer's
  // box; the previous one is returned.
  using Question = int (*)(const wchar_t* text, UINT type, UINT key, int level);
  static Question SetQuestion(Question question);
  // The library's id of the record's volume; false when it has none.
  bool GetVolumeId(const CFileInfo& record, int& volumeId);
  // The engine's volume object of the record's volume (by the library's
  // volume id when the record carries it, else by its location, serial
  // and drive); false when the library has no such volume.
  bool GetVolume(const CFileInfo& record, ovdba::TOVDBPtr<ovdba::IOVDBVolume>& volume);
  // The folder's directory row (made when the folder has none yet) into
  // the folder record: its flags, owner and volume id (CopyFolderInfo).
  bool LoadFolderInfo(CFileInfo& folderRecord);
  // The copy step of LoadFolderInfo, also for the folder listings' own
  // directory objects: flag 0x2 the hidden bit, 0x10 the folder mark, 0x20
  // the excluded-folder bit, 0x10000 the second folder mark (a folder
  // without row counts as without flags); the directory's volume id. False
  // when the flags cannot be read.
  static bool CopyFolderInfo(ovdba::IOVDBDirectory& directory, CFileInfo& record);
  // The record's bit for a folder the library excludes.
  static constexpr BYTE kExcludedFolderBit = CFileInfo::eState08;
  // An offline record (root "*:"): its volume's current root from the
  // library takes the placeholder's place (a share's root only clears the
  // offline bit). A volume that is still missing is asked for once through
  // the file manager's prompt (never with `noPrompt`). False when the
  // library cannot be opened or the record stayed offline without a
  // confirmed prompt; true otherwise (a confirmed prompt leaves the record
  // offline: the file manager then looks on the other drives).
  bool ResolveVolumeRoot(CFileInfo& record, bool noPrompt) override;
  // The prompt ResolveVolumeRoot asks through; by default the file
  // manager's question for a missing volume.
  using VolumePrompt = bool (*)(CFileInfo& record);
  static VolumePrompt SetVolumePrompt(VolumePrompt prompt);
  // After a file (or folder) moved or was renamed: the other entries that
  // moved with it are found and, after asking, re-pointed (the same place
  // on another volume, then the folders the two paths differ in, as long
  // as both end with the same folder name).
  void OnFileMoved(const CFileInfo& oldRecord, const CFileInfo& newRecord);
  // A library record whose file the file manager found again at a new
  // place: its own row follows it (keeping its id, tags, rating and play
  // count), then OnFileMoved looks for the entries that moved with it.
  void FollowFoundFile(const CFileInfo& before, const CFileInfo& after);
  // The entries below `oldFolder` on the volume whose files are gone and
  // that exist at the same place below `newFolder`: when the old folder is
  // gone and the new one exists, the question whether the whole folder
  // moved (one folder change); otherwise (or after a No) whether the
  // entries are to be re-pointed one by one. Rows keep their ids, tags,
  // ratings and play counts. The number of entries re-pointed.
  int RelocateMovedFiles(const wchar_t* oldFolder, int volumeId, const wchar_t* newFolder);
  // The folder's entries whose files are gone are counted and, after
  // asking, removed from the library. The number removed.
  int RemoveMissingFiles(const wchar_t* folder);
  // Excludes the folder from the library (after the warning unless
  // silent) or includes it again; a folder inside an excluded one offers
  // to include that ancestor. False when nothing changed.
  bool SetFolderExcluded(const CFileInfo& folderRecord, bool exclude, bool silent);
  // A disc or share seen for the first time: the question whether the
  // library is to keep it; a No excludes the folder (silently). True
  // unless the answer was No.
  bool AskIncludeFolder(const CFileInfo& folderRecord);
  // From a worker that met a new disc or share: AskIncludeFolder runs on
  // the GUI thread (a request handed to it through the synchronizer) while
  // the worker waits; directly when called on the GUI thread. False when
  // nobody answered: no GUI thread takes calls, or `cancel` became true
  // while waiting. `include` gets the answer.
  bool RequestIncludeFolder(const CFileInfo& folderRecord, bool& include,
                            const std::atomic<bool>* cancel = nullptr) override;
  // The volume set: true the first time a volume is met in this run that
  // the library has no row of either (a disc or share never met before);
  // from then on the volume counts as known. Volumes are the same by drive
  // type, then the UNC root of a network volume (case ignored) or the
  // serial number of any other.
  bool NoteNewVolume(const CFileInfo& volumeRecord) override;
  // Whether the volume set holds the record's volume.
  bool IsKnownVolume(const CFileInfo& volumeRecord);
  // Takes the record's volume out of the volume set (a removed volume).
  void ForgetVolume(const CFileInfo& volumeRecord) override;
  // A record whose file the user removed in the missing-file window: the
  // library forgets the file and, unless it lay on a removable disk or a
  // disc, the other entries of its folder whose files are gone are offered
  // for removal as well (RemoveMissingFiles). False when the library could
  // not be told.
  bool ForgetMissingFile(const CFileInfo& record);
  // Where the picture cache hears that a folder was excluded from the
  // library (true) or taken back (false): the folder path, its drive type
  // and volume serial; none by default.
  using FolderStateNotice = void (*)(const wchar_t* folder, unsigned driveType, DWORD serial, bool excluded);
  static void SetFolderStateNotice(FolderStateNotice notice);

  // ---- statistics ----
  // The library's figures (maintenance/LibraryStatistics.h): counts the
  // records of plain folders on fixed, removable, optical and network
  // volumes that the current user sees (not hidden, not another user's), one
  // counted or summed query per figure on the calling thread's connection of
  // the library; a figure that cannot be read stays 0. The progress
  // callback (may be null) is set to 0, 8, 16, ... before each step; false
  // when it says stop (the figures not gathered yet stay 0) or when a
  // condition cannot be built.
  bool GatherStatistics(LibraryStatistics& out, CUserInterfaceCallback* progress);

  // ---- favourites ----
  // The favourite entry of the file (the engine's result; it fails when the
  // file has none).
  HRESULT ReadFavourite(int fileId, ovdba::TOVDBPtr<ovdba::IOVDBFavouriteSongEntry>& entry);
  // Adds (a new entry with flags 1, the old one removed first) or removes
  // the file's favourite entry; the views hear of the change. False for a
  // record the library does not keep or does not hold, and when the entry
  // could not be read, removed or added (logged).
  bool SetFavourite(const CFileInfo& record, bool on);
  // Flips the favourite mark in the library and, on success, in the record;
  // false without a change when the record's mark was not read from the
  // library.
  bool ToggleFavourite(CFileInfo& record);
  // Where a changed record is told (the views' file-change notice: old
  // path, new path, flags); none by default.
  using FileChangeNotice = void (*)(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags);
  static void SetFileChangeNotice(FileChangeNotice notice);
  static FileChangeNotice GetFileChangeNotice();

  // ---- the media records' library ----
  bool FlushFileInfo(CFileInfo& record) override { return m_records->FlushFileInfo(record); }
  bool StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) override {
    return m_records->StoreFileInfo(record, prompt, messages);
  }
  bool ReadFileInfo(const wchar_t* path, CFileInfo& record) override { return m_records->ReadFileInfo(path, record); }
  bool StoreScannedFileInfo(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode) override {
    return m_records->StoreScannedFileInfo(record, batch, storeMode);
  }
  bool BeginFolderRead(const wchar_t* folder) override { return m_records->BeginFolderRead(folder); }
  void EndFolderRead() override { m_records->EndFolderRead(); }
  bool TakesStoreBatches() const override { return m_records->TakesStoreBatches(); }
  bool HasFilesBelow(const wchar_t* folder, bool& known) override { return m_records->HasFilesBelow(folder, known); }
  void SetFolderKnownEmpty(const wchar_t* folder) override { m_records->SetFolderKnownEmpty(folder); }
  bool ReadFileInfoById(int fileId, CFileInfo& record) override { return m_records->ReadFileInfoById(fileId, record); }
  bool StoreLoudness(int fileId, float loudness) override { return m_records->StoreLoudness(fileId, loudness); }
  bool ClearAnalysisMark(int fileId) override { return m_records->ClearAnalysisMark(fileId); }
  bool RenameFile(CFileInfo& record, const wchar_t* oldPath) override {
    return m_records->RenameFile(record, oldPath);
  }

 protected:
  // The GUI-side operation: answers the oldest waiting folder request.
  void OnSynchronize(DWORD argument) override;

 private:
  struct CIncludeFolderRequest;
  std::mutex m_openLock;
  volatile int m_bOpen = 0;
  int m_bReportOpenError = 1;
  std::unique_ptr<CLibraryFileInfo> m_records;
  std::mutex m_volumeLock;       // guards m_volumes
  std::vector<CFileInfo> m_volumes;  // one record per known volume
  std::mutex m_requestLock;      // guards m_requests
  std::deque<std::shared_ptr<CIncludeFolderRequest>> m_requests;
};

// The handler as the program's library of the media records, and taken
// away again.
void InstallDatabaseHandler();
void RemoveDatabaseHandler();
