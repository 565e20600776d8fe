#pragma once
// CLibraryFileInfo: the media records' library (IFileInfoLibrary) over the
// media-library engine on the connection the program opened: a file's
// record by its path, records read from the disk written back, pending
// play counts flushed.

#include "media/FileInfoLibrary.h"

namespace ovdba {
class CDBAccess;
}

class CLibraryFileInfo : public IFileInfoLibrary {
 public:
  // Keeps a reference to the connection; null: no library (never open).
  explicit CLibraryFileInfo(ovdba::CDBAccess* connection);
  // The program's library: each call uses the calling thread's connection
  // of the process's access map (attached on first use); open while the
  // access map exists.
  static CLibraryFileInfo* CreateForThreads();
  ~CLibraryFileInfo() override;
  CLibraryFileInfo(const CLibraryFileInfo&) = delete;
  CLibraryFileInfo& operator=(const CLibraryFileInfo&) = delete;

  bool EnsureOpen() override;
  bool IsOpen() override;
  // Adds the record's pending plays to the library's counter (by its file
  // id, else by its path); on success they become stored plays.
  bool FlushFileInfo(CFileInfo& record) override;
  // The entry's id, file data (size, times), tags, play count, rating and
  // stream values; the path and type of `path`.
  bool ReadFileInfo(const wchar_t* path, CFileInfo& record) override;
  // Writes path, file data, tags, stream values; the record gets its id.
  // The store mode and the directory object are not used by this engine's
  // update object.
  bool StoreScannedFileInfo(CFileInfo& record, void* directory, int storeMode) override;

 private:
  // The connection of this call (a reference the caller releases); null
  // when there is none.
  ovdba::CDBAccess* Connection();

  ovdba::CDBAccess* m_pAccess;
  bool m_bThreadConnections = false;
};
