#pragma once
// The media library behind the media records (IFileInfoLibrary): a record
// whose tags were written into its file is stored through the database
// engine's update object, on the connection of the calling thread to the
// library the program logged into at start-up. The library row therefore
// changes only after the file did.

#include <functional>
#include <mutex>

#include "media/FileInfoLibrary.h"

namespace ovdba {
class CDBAccess;
}

class CFileInfoLibraryDB : public IFileInfoLibrary {
 public:
  // The connection a write goes through; null when the library is not
  // open. By default the calling thread's connection of the library map.
  using ConnectionSource = std::function<ovdba::CDBAccess*()>;
  explicit CFileInfoLibraryDB(ConnectionSource connection = {});

  bool EnsureOpen() override;
  // The pending plays of a record that goes are not stored here yet (the
  // library handler's part): false, nothing written.
  bool FlushFileInfo(CFileInfo& record) override;
  // The record's path, tag texts, track number and size into the row of
  // its library id (a renamed file keeps its row). A record without an id
  // is outside the library: nothing is stored, and that is no failure.
  bool StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) override;
  // The row of a library record whose file was moved follows it (the
  // engine's file-change operation on the row's volume).
  bool RenameFile(CFileInfo& record, const wchar_t* oldPath) override;

 private:
  ovdba::CDBAccess* Connection();
  ConnectionSource m_connection;
  // Writers on several pool threads share a connection given by the
  // caller: one write at a time.
  std::mutex m_lock;
};

// The program's library: registered for the media records at start, taken
// away at the end.
void InstallFileInfoLibrary();
void RemoveFileInfoLibrary();
