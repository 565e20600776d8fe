#pragma once
// COrvelFM: the one process-wide file-system manager. It turns a path into
// a media record: from the library when the library holds an up-to-date
// record, else from the disk (the file system's data, then the format's
// reader for the length, bit rate and tags), and stores what it read back
// into the library when asked. The type-table operations use no state and
// may be called from any thread.
//
// Installed over the media record's least manager (media_detail::COrvelFM)
// with SetInstance at start-up, so every caller of the media layer's
// GetInstance reaches this one.

#include <memory>

#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"

class CACMFile;
class CManagedDrive;
template <class T>
class CLockedDrivePtr;
class CAudioBuffer;
class CFileInfo;
class CFileInfoStoreBatch;
class CGetFileRMSThread;
class IFileInfoLibrary;
class IFileOpenPrompts;
class IConversionQueue;
class IRegionTagWriter;
class IMeasureProgress;
struct BlockRequest;
namespace scanning {
struct SMediaProbe;
struct SFileTail;
}

class COrvelFM : public media_detail::COrvelFM {
 public:
  COrvelFM();
  ~COrvelFM() override;
  COrvelFM(const COrvelFM&) = delete;
  COrvelFM& operator=(const COrvelFM&) = delete;

  // The manager installed at start-up; otherwise a process-wide one made
  // by the first call.
  static COrvelFM* GetInstance();

  // ---- file types (no state) ----
  // By extension only: no extension 25, an extension not in the table 1.
  static int GetFileTypeOfPath(const wchar_t* path);
  // 0 for an empty path, 25 for a drive root or a path ending with a
  // separator, else GetFileTypeOfPath.
  static int GetFileTypeOfItem(const wchar_t* path);
  // 25 when the name is an existing folder, else GetFileTypeOfPath.
  static int GetFileTypeOfName(const wchar_t* name);
  // Some row offered to the user (handled flag) carries the code.
  static bool IsHandledTypeCode(int code);
  // Whether files of the type are listed (the row's mark); folders never.
  static bool IsListedFileType(int code) { return IsHandledTypeCode(code); }
  // The program's "Icons" folder and the row's icon file; false for an
  // extension not in the table or a row without icon.
  static bool GetTypeIconPath(const wchar_t* extension, OvOSAL::OvString& out);
  // Filter text of the open-file dialogs: kind 0 all files, 1 audio, 3
  // pictures. False for other kinds (text unchanged) and when no pattern
  // was added.
  static bool BuildOpenFileFilter(OvOSAL::OvString& out, int kind);
  // The genre number of a name in the list of the code's media class.
  static WORD GetGenreIndex(const wchar_t* name, int code);
  // Searches `folder` (and, when recursive, its sub-folders depth first)
  // for a file of the type code; on success `folder` names the folder.
  static bool FindFolderWithMedia(int code, OvOSAL::OvString& folder, bool recursive);
  static bool FindFolderWithAnyMedia(OvOSAL::OvString& folder, bool recursive);

  // ---- records ----
  // What the central lookup answers: the record was not filled; it was
  // filled (and, when a store was asked, the library took it or held it up
  // to date already); it was filled but the library refused to store it
  // (a record of a kind the library does not keep, or a database failure,
  // which CLibraryFileInfo::TakeLastFailure tells).
  enum EInfoResult : int { eInfoNotFilled = 0, eInfoFilled = 1, eInfoNotStored = 2 };
  // The central lookup (an EInfoResult). `quick`: the type from the path
  // only, no examination and no library. `batch` (the library's store
  // batch, may be null) and `storeMode` are handed to the library's store;
  // with neither given nothing is stored. `listed`, when given, is the
  // file's entry as a folder listing just gave it: taken for the disk's size
  // and time instead of asking the disk again.
  int GetFileInfo(const wchar_t* path, CFileInfo& record, int quick, CFileInfoStoreBatch* batch, int storeMode,
                  int allowStore, const WIN32_FILE_ATTRIBUTE_DATA* listed = nullptr);
  using media_detail::COrvelFM::GetFileInfo;
  // What the last read from the disk on this thread could not do, taken
  // (cleared) by the call: nothing; the file could not be opened for
  // reading (no permission), so it was not examined and is typed as not
  // readable; the file changed (size or last-write time) while it was read
  // and changed again while it was read the second time, so the record
  // holds the second read with the size and time seen at its open (a later
  // scan finds the file changed and reads it again).
  enum EReadProblem : int { eReadOk = 0, eReadNotPermitted, eReadChangedWhileRead };
  static EReadProblem TakeReadProblem();
  // Called (on the reading thread) after each examination of a file and
  // before its entry is looked at again; null for none (tests).
  using ExaminedHook = void (*)(const wchar_t* path);
  static void SetExaminedHookForTesting(ExaminedHook hook);

  // The length a cue sheet's last track ends at comes from the full lookup.
  bool GetFileInfoWithLength(const OvOSAL::OvPath& path, CFileInfo& record) override {
    return GetFileInfo(path.ToString(), record, 0, nullptr, 0, 0) != eInfoNotFilled;
  }
  // From the disk only. 1 when the path exists (or is an audio-CD track or
  // a drive root); 0 with the record typed from its path otherwise.
  int ReadFileInfoFromPath(const wchar_t* path, CFileInfo& record, int quick);
  // 0 for an offline record; 1 without reading for a parent-folder item or
  // a path that is not a file-system path; else GetFileInfo (an
  // EInfoResult).
  int RefreshFileInfo(CFileInfo& record, int storeMode, CFileInfoStoreBatch* batch);
  // A region record (a part of a larger file): the library is opened, the
  // containing file read through the central lookup and the region read
  // again from the library by its path; 1 when both worked. Other records:
  // RefreshFileInfo.
  int RefreshFileInfoWithDB(CFileInfo& record, int storeMode, CFileInfoStoreBatch* batch);
  int ReloadFileInfo(CFileInfo& record, int quick);

  // The library the records are read from and stored into (not owned);
  // null: the media records' library (GetFileInfoLibrary).
  void SetLibrary(IFileInfoLibrary* library) { m_pLibrary = library; }
  IFileInfoLibrary* GetLibrary() const;

  // ---- drives and files ----
  static int GetDriveKind(int driveNumber);
  static bool IsRemovableOrCDDrive(int driveNumber);
  static int CountLogicalDrives();
  // The drive manager's volume id of the path's drive; 0 for no path, no
  // drive letter or no volume.
  static DWORD GetVolumeIdOfPath(const wchar_t* path);
  // A network volume: a present drive with the volume's UNC path; otherwise
  // whether the drive holds the volume's serial and name.
  static bool IsVolumeInDrive(int driveNumber, const CFileInfo& volume);
  // The default label of the drive's icon in the machine's explorer
  // settings; its length, 0 when there is none.
  static int GetDriveDefaultLabel(int driveNumber, OvOSAL::OvString& out);
  // "Recycler" or "Recycled" (any case) right after the root, followed by
  // a separator or the end.
  static bool IsRecycleBinPath(const wchar_t* path);
  // The path with its file name replaced by a new GUID text and the
  // extension ".tmp"; with `create` the file is made (CREATE_NEW) and the
  // result tells whether it did not exist.
  static bool MakeTempFileName(const wchar_t* folder, OvOSAL::OvString& out, bool create);
  // The size of an existing file opened for shared reading, in full also
  // beyond 2 GiB; 0 otherwise.
  static LONGLONG GetFileSizeOfPath(const wchar_t* path);

  // ---- opening media files (FileOpen.cpp) ----
  // Status codes of the opening and reading operations; ShowStatusMessage
  // turns them into text.
  enum EOpenStatus : int {
    eOpenOk = 0, eOpenBadArgument = 1, eOpenUnsupported = 2, eOpenReadError = 3, eOpenCannotOpen = 4,
    eOpenOutOfMemory = 5, eOpenSyncError = 6, eOpenConversion = 7, eOpenNoCodec = 8, eOpenWrongMedium = 9,
    eOpenCancelled = 11, eOpenTimeOut = 16, eOpenSilent = 33,
  };
  // Creates and opens the common source reader for the record. On success
  // the caller owns the reader and closes it with CloseAudioFile.
  int OpenAudioFile(CFileInfo* record, int mode, CACMFile** reader, bool mayAsk, DWORD extra = 0,
                    void* progress = nullptr);
  // Releases the drive use and deletes the reader once its queued reads are
  // answered; a reader whose reads do not finish in time is left to them.
  void CloseAudioFile(CACMFile* reader);
  static int GetLengthInFramesOf(CACMFile* reader);
  // Reads `frames` frames at `position` into the start of the buffer on the
  // reader's fill worker of the priority (`threadIndex` 0 low, 1 high) and
  // waits at most GetReadWaitLimit ms: 0, 1 bad arguments, 3 the read
  // failed, 4 no fill worker, 5 no event, 6 the wait timed out or failed.
  int ReadAudioDataAndWait(CACMFile* reader, LONGLONG position, DWORD extra, CAudioBuffer* buffer, DWORD extra2,
                           DWORD frames, int threadIndex);
  // Posts a block read of the voice read-ahead; 0 posted, 1 bad arguments or
  // no fill worker (the request is then marked read).
  int ReadAudioDataAsync(CACMFile* reader, BlockRequest* request, CAudioBuffer* buffer, int threadIndex);
  // Loads the whole source into the buffer (re-allocated): 0, 1 null
  // arguments, 3 read failed, 5 no event, 6 wait timed out.
  int FillAudioBufferAndWait(CACMFile* reader, CAudioBuffer* buffer, int threadIndex);
  static void SetReadWaitLimit(DWORD ms);
  static DWORD GetReadWaitLimit();
  // The message of a status (empty for 33).
  static OvOSAL::OvString GetStatusMessage(int status);
  // The reader's error number as a status.
  static int MapReaderError(int error, bool remoteUPnP);
  void ShowStatusMessage(int status, const CFileInfo* record);
  // 0 usable (maybe under a new path written into the record), 1 not, 3 the
  // user cancelled.
  // The check before play that the decks and the player's playlists ask
  // (media_detail::COrvelFM): once installed, this manager is their check.
  int CheckFileBeforePlay(CFileInfo* record, bool interactive, bool quick, const wchar_t* searchFolder) override;
  bool ChecksFilesBeforePlay() const override { return true; }
  // 0 found, 1 not found, 2 removed from the library, 3 cancelled.
  int HandleMissingFile(CFileInfo* record, OvOSAL::OvString& found, const wchar_t* searchFolder);
  bool FindOnOtherDrive(const CFileInfo* record, OvOSAL::OvString& out);
  // A file of the record's name in `folder` or its sub-folders (no links
  // followed); true with its path.
  static bool FindFileInFolderTree(const wchar_t* folder, const OvOSAL::OvString& fileName, OvOSAL::OvString& out);
  // Where a record found again at a new place is told (the record before
  // and at its new place), on the GUI thread; none by default.
  using MovedFileNotice = void (*)(const CFileInfo& before, const CFileInfo& after);
  static void SetMovedFileNotice(MovedFileNotice notice);
  // Where a record whose file the user removed in the missing-file window
  // is told (the library forgets it), on the GUI thread; none by default.
  using MissingFileRemoval = bool (*)(const CFileInfo& record);
  static void SetMissingFileRemoval(MissingFileRemoval removal);
  bool AskForMissingVolume(CFileInfo* record);
  bool ReconnectNetworkDrive(CFileInfo* record);
  static void FormatMissingVolumeText(const CFileInfo* record, OvOSAL::OvString& out);
  bool EnsureFileAvailable(CFileInfo* record, bool noLibraryUpdate);
  bool EnsureFileAvailableEx(CFileInfo* record, bool noLibraryUpdate, bool* cancelled);
  // Leaves the record unchanged; a changed copy goes into `copy` (released
  // and cleared first).
  bool EnsureFileAvailableCopy(CFileInfo* record, bool noLibraryUpdate, bool* cancelled, CFileInfo** copy);
  static OvOSAL::OvString GetDriveTypeName(UINT driveType);
  OvOSAL::OvString GetLastFoundFolder() const;

  // The prompts of the program's windows (not owned); null: no prompt is
  // shown and every question answers as cancelled.
  void SetPrompts(IFileOpenPrompts* prompts) { m_pPrompts = prompts; }

  // ---- services (FileServices.cpp) ----
  // Measures the automatic loudness; false when cancelled, the open failed
  // or a read failed.
  bool MeasureLoudness(CFileInfo* record, HANDLE cancelEvent, IMeasureProgress* progress);
  void QueueLoudnessMeasurement(CFileInfo* record, WPARAM value, HANDLE stopEvent);
  CGetFileRMSThread* GetLoudnessThread();
  // Stops the loudness worker after the requests queued before; for the
  // program's shut-down (a manager destroyed later has nothing to stop).
  void StopWorkers();
  void SetLoudnessWindow(HWND window) { m_hLoudnessWindow = window; }
  // 1 for a null info; 0 when the queue gave a job number, else 6.
  int QueueConversionJob(void* conversionInfo, int notificationMode, int* jobNumber, DWORD value1, DWORD value2);
  void SetConversionQueue(IConversionQueue* queue) { m_pConversionQueue = queue; }
  bool WriteRegionTags(CFileInfo* record);
  void SetRegionTagWriter(IRegionTagWriter* writer) { m_pRegionWriter = writer; }

 private:
  int CheckSoundFile(CFileInfo* record, bool interactive, const wchar_t* searchFolder);
  int CheckQuick(CFileInfo* record, bool interactive, const wchar_t* searchFolder);
  int CheckPlaylist(CFileInfo* record, bool interactive, const wchar_t* searchFolder);
  int CheckVideo(CFileInfo* record, bool interactive, const wchar_t* searchFolder);
  int CheckPreset(CFileInfo* record, bool interactive, const wchar_t* searchFolder);
  void TakeFoundPath(CFileInfo* record, const OvOSAL::OvString& path);
  int FindVolumeDrive(const CFileInfo& record);

  // The last found folder and the loudness worker, with their locks.
  struct COpenState;
  void SetLastFound(const OvOSAL::OvString& path);
  // The loudness worker, made and started on first use; null when it
  // cannot start.
  CGetFileRMSThread* EnsureLoudnessThread();
  std::unique_ptr<COpenState> m_pOpenState;
  IFileOpenPrompts* m_pPrompts = nullptr;
  HWND m_hLoudnessWindow = nullptr;
  IConversionQueue* m_pConversionQueue = nullptr;
  IRegionTagWriter* m_pRegionWriter = nullptr;

  // The disk read of a file or folder that exists.
  int FillFromDisk(const OvOSAL::OvString& path, CFileInfo& record, bool quick);
  int FillAndExamine(const OvOSAL::OvString& path, CFileInfo& record);
  // `entry`: the attributes the disk read just gave (null: asked again);
  // `tail`: filled with the file's last bytes while the readability check
  // has it open.
  void Examine(CFileInfo& record, const WIN32_FILE_ATTRIBUTE_DATA* entry = nullptr,
               scanning::SFileTail* tail = nullptr);
  // The sound and video readers of Examine, with the record's drive held;
  // `probed`: the MPEG probe's findings of the readability check, if made.
  void ExamineMedia(CFileInfo& record, const scanning::SMediaProbe* probed,
                    CLockedDrivePtr<CManagedDrive>* held = nullptr);
  // True when the record's drive holds its medium (a UNC path always),
  // with the drive left locked in `held` (empty for a UNC path).
  static bool LockReadyDrive(const CFileInfo& record, CLockedDrivePtr<CManagedDrive>& held);
  // The library's store of a read record: 1 stored, 0 none asked (or not
  // allowed, or no library open), -1 the library refused it.
  int StoreRecord(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode, int allowStore);

  IFileInfoLibrary* m_pLibrary = nullptr;
};
