#pragma once
// Media-file operations: the one way media files are copied, moved, renamed
// and deleted, so that their companions travel with them (a picture's
// effect file ".jpx"), players let go of them first, the background scans
// pause meanwhile and the main window learns every old and new path.
//
// A batch collects paths of one kind of operation and carries them out with
// one shell file operation; the single-file forms serve callers that handle
// one file at a time. A companion follows only after its file's operation
// succeeded, and a companion whose own operation fails stays where it was:
// nothing is lost when one of the two cannot be moved.

#include <memory>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// What the operations need of the window layer; installed by the program.
// Without one nothing is stopped or told, and every question answers No.
class IMediaFileOperationHost {
 public:
  // Stops every player whose file or arrangement track lies under the path.
  virtual void StopPlayersUsingPath(const wchar_t* path) = 0;
  // The main window's notice of a changed file (flags: 1 refresh all, 2 a
  // copy, 0 otherwise).
  virtual void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags, bool synchronous) = 0;
  // A playlist moved, renamed (new path) or deleted (new path null).
  virtual void OnPlaylistChanged(const wchar_t* oldPath, const wchar_t* newPath) = 0;
  // The program's message box: IDYES/IDNO/IDOK...
  virtual int MessageBox(const OvOSAL::OvString& text, UINT flags) = 0;
  // A region's export target exists ("Die Datei %s existiert schon."):
  // eOverwrite, eOverwriteAll (offered with several regions), eRename with
  // the new file name (without extension) in `newName`, or eCancel.
  enum EOverwrite { eOverwrite = 0, eOverwriteAll = 1, eRenameTarget = 2, eCancelExport = 3 };
  virtual int AskOverwrite(const OvOSAL::OvString& fileName, bool offerAll, OvOSAL::OvString& newName) {
    (void)fileName, (void)offerAll, (void)newName;
    return eCancelExport;
  }

 protected:
  ~IMediaFileOperationHost() = default;
};
void SetMediaFileOperationHost(IMediaFileOperationHost* host);
IMediaFileOperationHost* GetMediaFileOperationHost();

class CFileInfo;

class CMediaFileOperation {
 public:
  using CFileArray = std::vector<OvOSAL::OvString>;

  enum : DWORD {
    eMove = 1,
    eCopy = 2,
    eDelete = 3,  // into the recycle bin
    eRename = 4,
    eDeleteOwn = 0x80000000u,  // permanently, after the program's own question
  };
  enum : DWORD {
    fNoConfirmation = 0x01,
    fSynchronousNotices = 0x02,
    fNoNotices = 0x08,
    fNoMkdirQuestion = 0x10,
  };
  using ProgressCallback = void (*)(const wchar_t* destination, void* context);

  CMediaFileOperation() = default;
  virtual ~CMediaFileOperation() = default;

  // 1 when queued, 0 when refused (another kind than the batch's, or a
  // destination that does not fit).
  int Copy(const wchar_t* source, const wchar_t* destination, BOOL confirm);
  int Move(const wchar_t* source, const wchar_t* destination, BOOL confirm);
  // 1 at once, without an operation, when the two differ only in case.
  int Rename(const wchar_t* oldPath, const wchar_t* newPath);
  int Delete(const wchar_t* path);
  int DeleteWithConfirmation(const wchar_t* path);
  // Records: a region (a title inside a longer web-radio recording) is no
  // file of its own and becomes a region operation: a copy or move exports
  // it into a file of its own (MP3 recordings), a delete hides it in its
  // recording, which keeps the audio. Other records are added by path. A
  // path that names a region ("<recording>\region<nnn><ext>") is taken as
  // its region.
  int CopyRecord(const CFileInfo& record, const wchar_t* destination, BOOL confirm);
  int MoveRecord(const CFileInfo& record, const wchar_t* destination, BOOL confirm);
  int DeleteRecord(const CFileInfo& record);
  int DeleteRecordWithConfirmation(const CFileInfo& record);
  size_t GetRegionCount() const { return m_regions.size(); }

  // Carries the batch out. 1 when it took place, 0 when the file operation
  // failed or the user said no.
  int Execute(DWORD flags, ProgressCallback progress = nullptr, void* context = nullptr);

  DWORD GetOperation() const { return m_dwOperation; }
  const CFileArray& GetSources() const { return m_sources; }
  const CFileArray& GetDestinations() const { return m_destinations; }

  // The single-file operations.
  static int RenameFile(const wchar_t* oldPath, const wchar_t* newPath);
  // 1 when the operation verifiably took place; 0 when refused, cancelled
  // or not verified; -1 when the program's own delete failed; else the
  // shell's error code.
  static int MediaFileOp(DWORD code, const wchar_t* source, const wchar_t* destination, int type, BOOL confirm,
                         BOOL silent, BOOL checkSpace);
  // The program's own permanent delete of a file or a whole folder.
  static bool DeleteMediaFile(const wchar_t* path, bool showErrors);

  // Where a copy, move or rename of `source` to `destination` (a folder or
  // a full path) ends; false when it does not fit.
  static bool AdjustDestination(DWORD code, const OvOSAL::OvString& source, OvOSAL::OvString& destination);
  // The companion of a path that has one (a picture's ".jpx"), else empty.
  static OvOSAL::OvString CompanionOf(const OvOSAL::OvString& path);
  // Where a region goes: into a folder as "<title>[ - <artist>]" (the name
  // without extension when it has no title), made valid for the file
  // system, with the recording's extension; a file path as it stands.
  static OvOSAL::OvString RegionTarget(const CFileInfo& region, const OvOSAL::OvString& destination);
  // Whether the path names a region of a recording ("region" and at least
  // three digits as its file name).
  static bool IsRegionPath(const wchar_t* path);
  // Copies the region's bytes out of its MP3 recording into `target`
  // (replaced); false (message 62757) when it cannot be read or written.
  static bool ExportMp3Region(const CFileInfo& region, const OvOSAL::OvString& target);

  struct SRegionOperation;

 private:
  int Add(DWORD code, const wchar_t* source, const wchar_t* destination, BOOL confirm);
  int AddRegion(DWORD code, const CFileInfo& region, const wchar_t* destination, BOOL confirm);
  int AddRecord(DWORD code, const CFileInfo& record, const wchar_t* destination, BOOL confirm);
  bool RunRegionOperations(DWORD flags);

  CFileArray m_sources;
  CFileArray m_destinations;
  BOOL m_bConfirm = TRUE;
  DWORD m_dwOperation = 0;
  // Carried out from the back, the last added first.
  std::vector<std::shared_ptr<SRegionOperation>> m_regions;
};
