#pragma once
// Following file operations in the library: when the program copies,
// moves, renames or deletes media files and folders, the rows of T_Files,
// T_Directory and T_BackupInfo that describe them are copied, re-pointed or
// removed (the files themselves are not touched).
//
// FileChange works on a known volume (its identifier is given);
// LocalFileChange on paths of this machine, whose volume the engine finds.
// Mode 1 moves, any other mode copies. A path names a folder when it has
// a directory part and neither file name nor extension ("X:\a\b\").
//
// Every operation makes its own transactions: a file operation is one
// transaction, a folder removal one transaction, a tree copy or move one
// transaction per folder row (a failure in the middle leaves the rows
// already handled in their new place; the repetition carries on with the
// rest). Failures are raised as the engine's exception.

#include <cstdint>
#include <functional>

#include "database/Errors.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvPath;
using OvOSAL::OvString;

class CDBAccess;
class CDBFileInfo;

enum : int {
  ovdbfcCopy = 0,
  ovdbfcMove = 1,
};

class CFileSysChange {
 public:
  explicit CFileSysChange(CDBAccess* access);
  ~CFileSysChange();
  CFileSysChange(const CFileSysChange&) = delete;
  CFileSysChange& operator=(const CFileSysChange&) = delete;

  // The dispatch of the two entry points (raise on failure).
  void FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode);
  void LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode);

  // Files.
  void CopyOrMoveFile(int volumeId, const OvPath& oldPath, const OvPath& newPath, int mode);
  void CopyOrMoveLocalFile(const OvPath& oldPath, const OvPath& newPath, int mode);
  void RemoveFile(int volumeId, const OvPath& path);
  void RemoveLocalFile(const OvPath& path);
  // Writes the file's current last-write time when the stored one differs.
  void RefreshFileDate(const OvPath& path);

  // Folder trees.
  void RemoveDir(int volumeId, const OvPath& path);
  void RemoveLocalDir(const OvPath& path);
  void CopyDir(int volumeId, const OvPath& oldPath, const OvPath& newPath);
  void CopyLocalDir(const OvPath& oldPath, const OvPath& newPath);
  void MoveDir(int volumeId, const OvPath& oldPath, const OvPath& newPath);
  void MoveLocalDir(const OvPath& oldPath, const OvPath& newPath);

 private:
  // The library's identifier of a local file; 0 when it is not there.
  int LocalFileID(const OvPath& path, const wchar_t* context);
  int VolumeFileID(IBPP::Statement& st, int volumeId, const OvPath& path);
  void CopyOrMoveFileEntry(int fileId, const OvPath& newPath, int mode);
  void RemoveTree(const OvString& directory, const std::function<void(CSqlStream&)>& volume);
  void RemoveFileEntry(int fileId);
  void CopyTree(int volumeId, const OvString& oldDirectory, const OvPath& newPath);
  void MoveTree(int volumeId, const OvString& oldDirectory, const OvPath& newPath);
  int LocalVolumeID(const OvPath& path, const wchar_t* context);

  CDBAccess* m_pAccess;  // counted
};

// The library's identifier of the file a path description names: 0 when it
// is not in the library and no insertion is asked; with insert, a missing
// file is written through an update object first. Runs in the given
// transaction (committed and started again after an insertion) or in one
// of its own. Raises the engine's exception on failure.
int GetFileIDOfPath(CDBAccess& access, const CDBFileInfo& file, bool insert, IBPP::Transaction* transaction);

// The same operations on a given connection inside the repetition frame.
HRESULT FileChangeOn(CDBAccess& access, int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode);
HRESULT LocalFileChangeOn(CDBAccess& access, const wchar_t* oldPath, const wchar_t* newPath, int mode);

// Through the process's access map, on the calling thread's connection.
HRESULT FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode);
HRESULT LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode);

}  // namespace ovdba
