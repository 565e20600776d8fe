#pragma once
// OvFileSystemItem: a snapshot of one file or folder taken at construction
// (its path and the Windows find record: attributes, times, size). It
// answers attribute questions, sets attributes and times, and deletes,
// moves, renames, copies and creates folders with results of type
// EErrorFileOperation (0 success, 1 failure; the cause is not kept).
// Nothing refreshes the record later except the setters, which update
// their own field after a successful change.

#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/files/FileSystem.h"

namespace OvOSAL {

// Passed to every file operation; the operations accept null and do not
// call it (they run synchronously and are short).
class IOvProgressCallback {
 public:
  virtual ~IOvProgressCallback() = default;
};

class OvFileSystemItem;
class OvFileSystemItemList : public std::vector<OvFileSystemItem> {};

class OvFileSystemItem {
 public:
  enum EErrorFileOperation : int {
    eFileOperationOK = 0,      // done; for the static forms also: nothing to do
    eFileOperationFailed = 1,  // any failure
  };

  OvFileSystemItem(const OvPath& path);
  OvFileSystemItem(const OvFileSystemItem& other);
  OvFileSystemItem& operator=(const OvFileSystemItem& other);
  virtual ~OvFileSystemItem();
  void Copy_Intern(const OvFileSystemItem& other);

  // True only when both items are valid and their paths are equal.
  bool operator==(const OvFileSystemItem& other) const;

  bool IsValid() const;
  const OvPath& GetFullPath() const;
  FILETIME GetCreationTime() const;
  FILETIME GetLastAccessTime() const;
  FILETIME GetLastWriteTime() const;
  ULONGLONG GetFileSize() const;  // 0 for an invalid item
  bool IsDots() const;
  bool IsBundle() const;  // always false
  // The shell's display name; empty when the shell item cannot be made.
  OvString GetDisplayName() const;

  bool IsReadOnly() const;
  bool IsHidden() const;
  bool IsSystem() const;
  bool IsDirectory() const;
  bool IsArchived() const;
  bool IsNormal() const;
  bool IsTemporary() const;
  bool IsSparse() const;
  bool IsReparsePoint() const;
  bool IsCompressed() const;
  bool IsOffline() const;
  bool IsIndexed() const;  // FILE_ATTRIBUTE_NOT_CONTENT_INDEXED clear
  bool IsEncrypted() const;

  // Change the one bit in the cached attributes (kept even when writing
  // fails), then write the whole word with SetFileAttributesW.
  bool SetReadOnly(bool on);
  bool SetHidden(bool on);
  bool SetSystem(bool on);
  bool SetArchived(bool on);
  // Set one time on disk; on success the cached record takes it. Folders
  // cannot be opened for this and fail. A missing file fails (nothing is
  // created).
  bool SetCreationTime(const FILETIME& time);
  bool SetLastAccessTime(const FILETIME& time);
  bool SetLastWriteTime(const FILETIME& time);

  // Deletes the file, or the folder with its contents; not to the recycle
  // bin. Roots of drives and shares (also "Z:\", which is "/") are refused.
  EErrorFileOperation Delete(IOvProgressCallback* progress = nullptr);
  static EErrorFileOperation Delete(const OvPath& source, IOvProgressCallback* progress);
  // Into `destination` when that is an existing folder, else to that name
  // (replacing a file there). Roots are never moved.
  EErrorFileOperation Move(const OvPath& destination, IOvProgressCallback* progress = nullptr);
  static EErrorFileOperation Move(const OvPath& source, const OvPath& destination, IOvProgressCallback* progress);
  // MoveFileW to the text taken unchanged as the new path.
  EErrorFileOperation Rename(const OvString& newPath, IOvProgressCallback* progress = nullptr);
  static EErrorFileOperation Rename(const OvPath& source, const OvString& newPath, IOvProgressCallback* progress);
  // Copies the file or the folder with its contents: into `destination`
  // when that is an existing folder, else to that name; an existing file
  // there is replaced. 1 when nothing could be copied (also for a missing
  // source).
  EErrorFileOperation Copy(const OvPath& destination, IOvProgressCallback* progress = nullptr);
  static EErrorFileOperation Copy(const OvPath& source, const OvPath& destination, IOvProgressCallback* progress);
  static EErrorFileOperation CreateDirectoryW(const OvPath& folder, IOvProgressCallback* progress);
  // Creates the folder and every missing folder above it; 0 when the folder
  // exists afterwards, else 1. A path with a file name is taken as naming
  // the folder itself.
  static EErrorFileOperation CreateDirectoryAndIntermediate(const OvPath& folder, IOvProgressCallback* progress);

  // Every "*.library-ms" file in the user's libraries folder.
  static OvFileSystemItemList GetLibraries();
  bool AddFolderToLibrary(const OvPath& folder);
  bool RemoveFolderFromLibrary(const OvPath& folder);
  // True only for a file with a valid Authenticode signature.
  bool IsSignedValid() const;

 private:
  friend class OvFileFind;
  void FillFindData();
  bool SetAttributeBit(DWORD bit, bool on);
  bool ChangeLibrary(const OvPath& folder, bool add);

  bool m_bValid;
  OvPath m_Path;
  WIN32_FIND_DATAW m_FindData;
};

}  // namespace OvOSAL
