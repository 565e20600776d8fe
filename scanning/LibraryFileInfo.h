#pragma once
// CLibraryFileInfo: the media records' library (IFileInfoLibrary) over the
// media-library engine on the connection the program opened: a file's
// record by its path, records read from the disk written back, pending
// play counts flushed, the row of a record whose tags were written into its
// file brought in line with it (after the file changed), and a moved file's
// row following it. The file-system manager and the tag write-back both use
// it.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/base/Types.h"

namespace ovdba {
class CDBAccess;
class IOVDBWrite;
}

class CLibraryFileInfo;

// One transaction of the library that spans many stored records: handed to
// StoreScannedFileInfo, the records are written through
// one update object and committed together (Commit, or the destructor).
// Used by one thread at a time, the one that made it.
//
// The batch keeps its records until their commit has returned: when the
// connection was lost meanwhile (the transaction went with the attachment)
// or the commit failed, Commit writes them all again on the connection's
// new attachment, a few times at most. A file the library holds already
// (the commit reached the server before the connection broke) is found by
// its path and updated, so no record makes a second row. What could not be
// written so is told by TakeNotWritten.
//
// The batch writes its queued records on a writer thread of its own (for a
// library of per-thread connections with the thread's own connection, else
// on the library's given connection): FlushInBackground hands them to it and
// returns, so that the caller reads and queues the next records while the
// server writes these. Everything else the batch
// does waits for that round first and runs its completions on the calling
// thread; at most one round is written at a time.
class CLibraryStoreBatch : public CFileInfoStoreBatch {
 public:
  CLibraryStoreBatch();
  ~CLibraryStoreBatch() override;
  CLibraryStoreBatch(const CLibraryStoreBatch&) = delete;
  CLibraryStoreBatch& operator=(const CLibraryStoreBatch&) = delete;

  // Commits the pending records; true when there were none or the commit
  // worked (after writing them again, when the connection was lost). The
  // update object is kept for the next records.
  bool Commit();
  // A record the batch could not write: the connection stayed lost through
  // every new try, or the library refused it when it was written again.
  struct CNotWritten {
    OvOSAL::OvString path;
    bool refused = false;
  };
  // The records not written since the last call.
  std::vector<CNotWritten> TakeNotWritten() {
    std::vector<CNotWritten> out;
    out.swap(m_notWritten);
    return out;
  }
  // How often Commit writes the records of a lost transaction again, and
  // the wait before each try after the first.
  static constexpr int kRewriteTries = 4;
  static constexpr DWORD kRewriteWaitMs = 1000;
  // Records written since the last commit.
  int GetPending() const { return m_nPending; }
  // The tick of the first record since the last commit.
  ULONGLONG GetFirstPendingTick() const { return m_ullFirstPending; }
  // Queued: StoreScannedFileInfo only takes a record's values (it has no id
  // yet); Flush writes the queued records several to a round trip, and
  // Commit flushes first. Only while nothing is queued.
  void SetQueued(bool queued) {
    if (m_pending.empty()) m_bQueued = queued;
  }
  // Whether the next store is queued.
  bool IsQueued() const { return m_bQueued; }
  // Called by Flush for the record queued last: whether it was written and
  // its file id (-1 when not).
  void OnWritten(std::function<void(bool written, int fileId)> done);
  // Writes the queued records and calls their completions in their order;
  // false when one failed (it left nothing; its completion says so). A
  // failure of the round trip itself fails the records not answered.
  bool Flush();
  // Hands the queued records to the writer thread and returns at once (the
  // round before is waited for first, its completions run here). Their
  // completions run on this thread when the next Flush, FlushInBackground,
  // Commit, direct store or the destructor waits for the round. Before the
  // batch's first store it is Flush.
  // While a round is written the records stay queued for the next one,
  // up to kMostQueued.
  void FlushInBackground();
  static constexpr size_t kMostQueued = 1024;
  // Records per round at most (the others wait for the next).
  static constexpr size_t kRoundRecords = 256;
  // Commit, through the writer thread: the queued records and the commit
  // go as one round, and the records stored meanwhile join the next
  // transaction. While a round is written it waits for the next call (up
  // to kMostQueued queued records): true when a commit was handed over (or
  // made). What a lost connection kept from being written is told by
  // TakeNotWritten once the round is waited for.
  bool CommitInBackground();
  // Whether a round handed to the writer thread has not been waited for.
  bool IsRoundInFlight() const { return m_round != nullptr; }
  // Records queued while a round was being written since the last call.
  ULONGLONG TakeQueuedDuringRounds() {
    const ULONGLONG count = m_nQueuedDuringRounds;
    m_nQueuedDuringRounds = 0;
    return count;
  }
  // Whether records are queued, in a round, or wait for their commit.
  bool HasUncommitted() const { return m_nPending > 0 || !m_pending.empty() || m_round != nullptr; }
  // For tests: runs on the writer thread before each round it writes.
  static void SetRoundHook(std::function<void()> hook);
  // Records queued and not yet written.
  size_t GetQueued() const { return m_pending.size(); }
  // Whether a record was stored since the last call.
  bool TakeStored() {
    const bool stored = m_bStored;
    m_bStored = false;
    return stored;
  }

 private:
  friend class CLibraryFileInfo;
  // A record stored since the last commit: queued (not yet written) or
  // written into the open transaction.
  struct CKept {
    CFileInfo record;
    bool queued = false;
    // The completion of a queued record that failed while the connection
    // was lost: called when the record was written again and committed.
    std::function<void(bool, int)> done;
    // Of the transaction a commit handed over is committing.
    bool inCommit = false;
  };
  void Keep(const CFileInfo& record, bool queued);
  // Before a write: while no kept record is written yet, notes the
  // connection's attachment (attaching first when it has none).
  void NoteAttachment();
  // Whether the attachment the kept records were written on is gone.
  bool ConnectionLost() const;
  // Writes the kept records again, each alone, through a new update object
  // and commits them; what cannot be written goes to m_notWritten.
  bool Rewrite();
  // The writer thread's connection (a reference the caller releases),
  // starting the thread first; null when it has none.
  ovdba::CDBAccess* WriterConnection();
  void StartWriter();
  // Waits for the round in flight and runs its completions; false when a
  // record of it was not written, or for a commit, when it could not be
  // committed (or written again).
  bool FinishRound();
  // Hands the queued records over as a round (with `commit`, committing
  // the transaction after them); false when there was nothing to hand over.
  bool StartRound(bool commit);
  // Whether the round handed over last has been written (or there is none).
  bool IsRoundDone() const;

  class CWriter;
  struct CRound;
  std::unique_ptr<CWriter> m_writer;
  std::unique_ptr<CRound> m_round;
  ULONGLONG m_nQueuedDuringRounds = 0;

  ovdba::IOVDBWrite* m_pWrite = nullptr;
  ovdba::CDBAccess* m_pAccess = nullptr;  // counted: the connection m_pWrite writes on
  std::vector<CKept> m_kept;
  unsigned m_nAttachment = 0;
  std::vector<CNotWritten> m_notWritten;
  int m_nPending = 0;
  ULONGLONG m_ullFirstPending = 0;
  bool m_bStored = false;
  bool m_bQueued = false;
  std::vector<std::function<void(bool, int)>> m_pending;  // per queued record
};

class CLibraryFileInfo : public IFileInfoLibrary {
 public:
  // Keeps a reference to the connection; null: no library (never open).
  explicit CLibraryFileInfo(ovdba::CDBAccess* connection);
  // The program's library: each call uses the calling thread's connection
  // of the process's access map (attached on first use); open while the
  // access map exists.
  static std::unique_ptr<CLibraryFileInfo> CreateForThreads();
  // The last database failure of the library's operations on the calling
  // thread ("operation: the server's text"; each is logged as well), and
  // clears it; empty when none failed since the last call.
  static OvOSAL::OvString TakeLastFailure();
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
  // The names of the categories the library assigns to the file at `path`,
  // as the library lists them; none when the file has no entry or the
  // library is not open.
  std::vector<OvOSAL::OvString> ReadCategories(const wchar_t* path);
  // Writes path, file data, tags, stream values; the record gets its id.
  // `batch`, when given, is a CLibraryStoreBatch: the record joins its
  // transaction and is committed with it; otherwise it is committed at once.
  // The store mode is not used by this engine's update object.
  bool StoreScannedFileInfo(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode) override;
  // The record's path, tag texts (an empty one clears the row's), track
  // number and size into the row of its library id (a renamed file keeps
  // its row). A record without an id is outside the library: nothing is
  // stored, and that is no failure.
  bool StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) override;
  // The row of a library record whose file was moved follows it (the
  // engine's file-change operation on the row's volume).
  bool RenameFile(CFileInfo& record, const wchar_t* oldPath) override;
  // The record of the library's file `fileId` (its path from the row's
  // drive, folder and name, its stream values and file flags); false when
  // the library is not open or has no such row.
  bool ReadFileInfoById(int fileId, CFileInfo& record) override;
  // The file's automatic loudness into its row's stream values; false when
  // nothing was written.
  bool StoreLoudness(int fileId, float loudness) override;
  // The file's analysis marks (analysed, tempo known) taken away: the next
  // library check finds it unanalysed. False when nothing was written.
  bool ClearAnalysisMark(int fileId) override;

  // Reads the records of one folder in one query, for the calling thread:
  // until ClearFolderCache, ReadFileInfo answers the folder's files from
  // them (a file without a record there is not in the library) instead of
  // asking the library once per file. False when the folder could not be
  // read (ReadFileInfo then asks as before).
  bool PrefetchFolder(const wchar_t* folder);
  static void ClearFolderCache();
  // For the calling thread, as PrefetchFolder would for a folder the
  // library has no record of: until ClearFolderCache, ReadFileInfo answers
  // that none of the folder's files is in the library, without asking it.
  void SetFolderKnownEmpty(const wchar_t* folder) override;
  // Whether the library has a record of any file in `folder` or below it
  // (on any volume: the folder texts are compared without their drive, and
  // without regard to case). False with `known` false when it could not be
  // asked.
  bool HasFilesBelow(const wchar_t* folder, bool& known) override;
  // Whether the library keeps records of this kind at this place: not for
  // the types it has no rows for (none, unknown, folders, streams, devices
  // and the types 14, 15, 28 and 39 and above), nor for a place other than
  // a removable, fixed, network or CD drive, nor for a URL.
  static bool IsKeptInLibrary(const CFileInfo& record);
  // The same for the media records' users (the lists).
  bool BeginFolderRead(const wchar_t* folder) override { return PrefetchFolder(folder); }
  bool TakesStoreBatches() const override { return true; }
  void EndFolderRead() override { ClearFolderCache(); }
  // The records of the folder's tree on its volume in one query (at most
  // kTreeRecordLimit; null above it or when the library cannot be asked).
  std::shared_ptr<CFolderTreeRecords> ReadFolderTree(const wchar_t* folder) override;
  // A folder of the tree as the walk spells it takes its records out of
  // the tree (none there: none in the library, as the tree was read);
  // any other folder is read by itself (PrefetchFolder).
  bool BeginFolderReadFrom(CFolderTreeRecords* tree, const wchar_t* folder) override;
  static constexpr size_t kTreeRecordLimit = 50000;

 private:
  friend class CLibraryStoreBatch;
  // The record's values into the update object and one execution.
  static bool WriteScanned(ovdba::IOVDBWrite& write, CFileInfo& record, int& id);
  // The record's values into the update object (no execution).
  static bool SetScannedValues(ovdba::IOVDBWrite& write, CFileInfo& record);
  // Whether SetScannedValues takes the record (the library keeps it).
  static bool TakesScanned(const CFileInfo& record);
  // The connection of this call (a reference the caller releases); null
  // when there is none.
  ovdba::CDBAccess* Connection();

  ovdba::CDBAccess* m_pAccess;
  bool m_bThreadConnections = false;
  // Tag write-backs run on several pool threads; on one given connection
  // they go one at a time.
  std::mutex m_writeLock;
};

// The program's library for the media records (each thread on its own
// connection of the access map): registered at start, taken away at the
// end.
void InstallFileInfoLibrary();
void RemoveFileInfoLibrary();
// The categories of a file in the program's library (ReadCategories); none
// while no library is installed. The rename engine's category source.
std::vector<OvOSAL::OvString> ProgramLibraryCategories(const OvOSAL::OvString& path);
