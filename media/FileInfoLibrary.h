#pragma once
// IFileInfoLibrary: what the media record needs of the library's database
// handler. A record destroyed with pending plays hands them to the
// registered library; the library side implements this over its engine
// (CDatabaseHandler::EnsureOpen, IOVDBWrite::Construct, FlushFileInfo and
// the release of the write object). With none registered there is no
// library and the pending plays are not stored.

#include <memory>

#include "platform/win32/base/Types.h"

class CFileInfo;

// The collector of the library's messages during one batch of record
// writes (the window layer's batch collector): the messages are shown
// together when the last user of the collector lets it go. The answers
// given "for all" are kept by message id.
class IFileInfoMessages {
 public:
  virtual ~IFileInfoMessages() = default;
  virtual void AddMessage(const wchar_t* text, UINT flags) = 0;
  virtual bool GetAnswer(int id, int* answer) = 0;
  virtual void SetAnswer(int id, int answer) = 0;
};

// One transaction of a library that spans many stores (the scan's store
// batch); a library takes only batches of its own kind
// (IFileInfoLibrary::TakesStoreBatches).
class CFileInfoStoreBatch {
 public:
  virtual ~CFileInfoStoreBatch() = default;
};

// The library's records of a folder tree, read in one query for a scan's
// walk of the tree (IFileInfoLibrary::ReadFolderTree); each folder read of
// the walk takes its folder's records from it.
class CFolderTreeRecords {
 public:
  virtual ~CFolderTreeRecords() = default;
};

class IFileInfoLibrary {
 public:
  virtual ~IFileInfoLibrary() = default;
  // Opens the library on first use; false when it is not open.
  virtual bool EnsureOpen() = 0;
  // Writes the record's pending changes (the pending play count among them)
  // through a new write object, which it releases afterwards; reports its
  // own errors. False when no write object could be made or writing failed.
  virtual bool FlushFileInfo(CFileInfo& record) = 0;
  // Stores a record whose tags were just written into its file. `prompt`:
  // the user may be asked; the library's messages go to `messages` (null:
  // reported one by one). By default the flush above.
  virtual bool StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) {
    (void)prompt;
    (void)messages;
    return FlushFileInfo(record);
  }
  // Whether the library is open now (without opening it).
  virtual bool IsOpen() { return false; }
  // Fills `record` from the library's entry for `path` (the library's own
  // parts and what it keeps of the file: times, size, type, stream, volume,
  // tags). False when the library is not open or holds no entry.
  virtual bool ReadFileInfo(const wchar_t* path, CFileInfo& record) {
    (void)path;
    (void)record;
    return false;
  }
  // Writes a record that the file-system manager read from the disk.
  // `batch` is the library's own store batch or null; `storeMode` the store
  // operation's mode. False when it was not written.
  virtual bool StoreScannedFileInfo(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode) {
    (void)record;
    (void)batch;
    (void)storeMode;
    return false;
  }
  // Reads the entries of one folder ahead for the calling thread: until
  // EndFolderRead, ReadFileInfo answers the folder's files from them. False
  // when nothing was read ahead (ReadFileInfo then asks for each file).
  virtual bool BeginFolderRead(const wchar_t* folder) {
    (void)folder;
    return false;
  }
  virtual void EndFolderRead() {}
  // The records of `folder` and of every folder below it, for the folder
  // reads of one walk of the tree (BeginFolderReadFrom); null when they
  // could not be read in one go (too many, or no library): the reads then
  // ask folder by folder.
  virtual std::shared_ptr<CFolderTreeRecords> ReadFolderTree(const wchar_t* folder) {
    (void)folder;
    return nullptr;
  }
  // As BeginFolderRead, answered from the tree's records when the folder is
  // in `tree` (its records are taken out: each folder is read once).
  virtual bool BeginFolderReadFrom(CFolderTreeRecords* tree, const wchar_t* folder) {
    (void)tree;
    return BeginFolderRead(folder);
  }
  // ---- what the media scan asks of a library (by default it has none of
  // it) ----
  // Whether StoreScannedFileInfo takes the scan's store batches
  // (CLibraryStoreBatch of scanning/); otherwise every store of the scan
  // commits by itself.
  virtual bool TakesStoreBatches() const { return false; }
  // Whether the library holds a record below `folder` (any depth); `known`
  // false when it could not be asked.
  virtual bool HasFilesBelow(const wchar_t* folder, bool& known) {
    (void)folder;
    known = false;
    return false;
  }
  // The folder is known to hold no record: the next folder read of this
  // thread asks nothing for its files (EndFolderRead ends it).
  virtual void SetFolderKnownEmpty(const wchar_t* folder) { (void)folder; }
  // The record of a library id; false when there is none.
  virtual bool ReadFileInfoById(int fileId, CFileInfo& record) {
    (void)fileId;
    (void)record;
    return false;
  }
  // The measured loudness into the file's row; false when not stored.
  virtual bool StoreLoudness(int fileId, float loudness) {
    (void)fileId;
    (void)loudness;
    return false;
  }
  // Takes the file's similarity analysis mark away; true when it had one.
  virtual bool ClearAnalysisMark(int fileId) {
    (void)fileId;
    return false;
  }
  // The record's file was moved from `oldPath` to the record's path: its
  // library row follows. By default there is no row to follow.
  virtual bool RenameFile(CFileInfo& record, const wchar_t* oldPath) {
    (void)record;
    (void)oldPath;
    return true;
  }
  // An offline record (its volume was not mounted when it was read): the
  // volume's current root takes the placeholder's place; without
  // `noPrompt` a volume still missing may be asked for. False when the
  // record is to be given up. By default nothing is known of volumes and
  // the record goes on as it is.
  virtual bool ResolveVolumeRoot(CFileInfo& record, bool noPrompt) {
    (void)record;
    (void)noPrompt;
    return true;
  }
};

// The library the records flush into (not owned); null for none.
void SetFileInfoLibrary(IFileInfoLibrary* library);
IFileInfoLibrary* GetFileInfoLibrary();

// Brings the registered library's entry for the record's path into a record
// read from the disk: the entry's id, library state, stored plays and rating
// always; its tags, stream values and filled field groups too when the file
// is as the entry knows it (the same size and last-write time), so that the
// record then stands for its file without reading it. The record's own
// path, file data and volume stay. False when the library is not open (it
// is not opened here) or has no entry for the path.
bool TakeLibraryParts(CFileInfo& record);
