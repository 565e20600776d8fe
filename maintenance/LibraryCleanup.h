#pragma once
// The library clean-up's engine: finds the library's media records whose
// files no longer exist, looks in chosen folders for the files they were
// moved or renamed to, and writes the outcome back: each such record is
// re-pointed to its new place or removed. Volumes that are not mounted are
// asked about (keep their records, remove every record of the volume, or
// search elsewhere). Everything runs on the calling thread.
//
// The library is held as a tree: volumes, their folders and the records in
// them. The files found on disk are kept in trees of their own, one per
// search folder. A missing record lists the disk files it may have become
// (its candidates, best score first); a disk file lists the missing
// records that claim it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"

class IScanDisplacedDBFilesProgress {
 public:
  virtual ~IScanDisplacedDBFilesProgress() = default;
  // position on a scale of 0 to 1000; a text that is not null replaces the
  // shown text. The implementation pumps waiting messages.
  virtual void SetProgress(int position, const wchar_t* text) = 0;
  virtual bool CanCancel() = 0;
};

class CScanDisplacedDBFiles {
 public:
  // Names and paths compared without regard to case.
  struct NoCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  static bool EqualNoCase(const std::wstring& a, const std::wstring& b);

  // One volume: its root ("X:\" or the share's UNC root, with a trailing
  // separator), whether it is mounted, its location kind (1 fixed,
  // 2 removable, 3 optical, 4 network), its serial and the library's id.
  struct CDBVolume {
    std::wstring root;
    bool available = false;
    int location = 0;
    bool valid = false;
    DWORD serial = 0;
    int volumeId = -1;
    std::wstring name;

    bool IsAvailable() const { return available; }
    // A volume of a disk path, as the library identifies it.
    static CDBVolume FromPath(const std::wstring& path);
  };
  // Lower location first; then the serial, or for shares the root.
  struct VolumeLess {
    bool operator()(const CDBVolume& a, const CDBVolume& b) const;
  };

  class CDBDir;

  // A library record or a file found on disk.
  class CDBFile {
   public:
    enum State { kUntested = 0, kPresent = 1, kRemove = 2, kRemoveWithFolder = 3, kRepoint = 4,
                 kRepointWithFolder = 5, kUndecided = 6 };

    CDBDir* folder = nullptr;
    int fileId = -1;
    DWORD facFlags = 0;
    DWORD fileFlags = 0;
    bool valid = false;
    uint64_t size = 0;
    DWORD attributes = 0;
    std::wstring name;
    LONGLONG creationTime = 0;
    LONGLONG lastWriteTime = 0;
    // Best score first; equal scores in the order they were added.
    std::vector<std::pair<int, CDBFile*>> candidates;
    int state = kUntested;

    bool IsPresent();
    // The match score of this file against `other` (not symmetric).
    int Score(CDBFile& other);
    bool AddCandidate(CDBFile* file);
    void RemoveCandidate(CDBFile* file);
    void KeepOnlyCandidate(CDBFile* file);
    // How clearly `claimant` stands first among this file's claimants:
    // above 1 when it is clearly the best one.
    float GetCertainty(CDBFile* claimant);
    bool Resolve(bool forced);
    void SetTarget(CDBFile* target, bool cascaded);
    std::wstring GetFullPath() const;
    // The state; for states 4 and 5 also the first candidate.
    int GetState(CDBFile** best = nullptr) const;
    bool Apply(std::wstring* errors);

   private:
    bool HasCandidate(const CDBFile* file) const;
    void EraseCandidate(const CDBFile* file);
    void InsertCandidate(int score, CDBFile* file);
    void DropAllBut(CDBFile* keep);
  };

  // One folder of a volume; `path` below the root with a leading and a
  // trailing separator ("\" for the root, "\Music\Rock\").
  class CDBDir {
   public:
    enum State { kUntested = 0, kPresent = 1, kRemove = 2, kRemoveWithParent = 3, kMoved = 4, kMovedWithParent = 5 };

    CDBVolume volume;
    CDBDir* parent = nullptr;
    std::wstring path;
    std::map<std::wstring, std::unique_ptr<CDBDir>, NoCaseLess> subDirs;
    std::map<std::wstring, CDBFile, NoCaseLess> files;
    CDBDir* target = nullptr;
    int votes = 0;
    int state = kUntested;

    bool IsPresent();
    // Sets a state; a removal cascades into the files and sub-folders.
    void SetState(int newState);
    std::wstring GetFullPath() const;
    // The sub-folder of that name, made when it is not there.
    CDBDir* GetSubDir(const std::wstring& subName);
    bool DetectMove();
    bool IsRenamed() const;
    void SetTarget(CDBDir* newTarget, bool cascaded);
    bool Apply(std::wstring* errors, bool recursive);
    int CountTreeFiles() const;
  };

  // The question for a volume that is not mounted: 0 keeps its records, 1
  // removes all of them, 2 searches them elsewhere; -1 cancels the collection.
  using MissingVolumeQuestion = int (*)(const wchar_t* volumeName, const wchar_t* root, int records, bool canCancel);
  static MissingVolumeQuestion SetMissingVolumeQuestion(MissingVolumeQuestion question);

  explicit CScanDisplacedDBFiles(IScanDisplacedDBFilesProgress* progress);
  ~CScanDisplacedDBFiles();
  CScanDisplacedDBFiles(const CScanDisplacedDBFiles&) = delete;
  CScanDisplacedDBFiles& operator=(const CScanDisplacedDBFiles&) = delete;

  // Reads the library, tests every record's file, asks about missing
  // volumes and makes the mounted volumes holding missing records the
  // search folders; false when the library cannot be read or the user
  // cancelled.
  bool CollectLibrary();
  int GetMissingCount() const { return static_cast<int>(m_missingByName.size()); }
  // The full paths of the search folders (root without its separator, then
  // the folder path), appended.
  bool GetSearchFolderPaths(std::vector<std::wstring>& paths) const;
  // Replaces the search folders (null: none); one folder per volume, the
  // first one given wins.
  void SetSearchFolders(const std::vector<std::wstring>* paths);
  // Looks for the missing records' files in the search folders, narrows
  // every record to one disk file, finds moved folders and counts.
  bool SearchMovedFiles();
  int GetRepointedCount() const { return m_repointed; }
  int GetRemoveCount() const { return m_toRemove; }
  int GetUndecidedCount() const { return m_undecided; }
  bool HasVolumesToRemove() const { return !m_volumesToRemove.empty(); }
  // Writes every decision into the library; errors are gathered (one line
  // each) and the writing goes on.
  bool ApplyChanges(std::wstring* errors = nullptr);
  // Removes the rows of the volumes the user gave up ("*:\" on each
  // volume); the rest of the tree is left alone.
  bool RemoveVolumesToRemove(std::wstring* errors = nullptr);
  void Cancel() { m_running = false; }

  // The library tree, by volume.
  using VolumeMap = std::map<CDBVolume, std::unique_ptr<CDBDir>, VolumeLess>;
  VolumeMap::iterator begin() { return m_volumes.begin(); }
  VolumeMap::iterator end() { return m_volumes.end(); }

  // A folder object of the search trees for a folder path; null when it
  // cannot be made.
  CDBDir* GetDirForPath(const std::wstring& folderPath);
  // The disk entry of an existing file; null when there is no such file.
  CDBFile* GetFileForPath(const std::wstring& filePath);

  // The library record of a place ("X:\folder\name"), for tests and the
  // detailed list; null when the tree does not hold it.
  CDBFile* FindRecord(const std::wstring& fullPath);

 private:
  struct PlaceLess {
    bool operator()(const CDBFile* a, const CDBFile* b) const;
  };
  struct FolderProgress {
    int start = 0;
    int share = 1;
    int64_t folders = 0;
    int64_t scannedFolders = 0;
    uint64_t usedBytes = 0;
    uint64_t scannedBytes = 0;
    // The volume the walk started on (0: not known); a folder on another
    // volume mounted inside it is not entered.
    DWORD volumeSerial = 0;
  };

  bool CollectRows();
  bool HandleMissingVolumes();
  void PrepareExclusions();
  void AddSearchFolder(std::unique_ptr<CDBDir> folder);
  void AddSearchVolume(const CDBVolume& volume);
  bool Scan();
  bool ScanFolder(CDBDir& folder, FolderProgress& progress);
  void PrepareFolderProgress(CDBDir& folder, int index, int count, FolderProgress& progress);
  void CountFolders(const std::wstring& fullPath, FolderProgress& progress);
  int ProgressPosition(const FolderProgress& progress) const;
  bool MatchDiskFile(CDBFile& disk);
  // The missing records that share one key with the disk file, each linked
  // with it unless `offered` already holds it.
  void MatchByName(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered);
  void MatchBySize(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered);
  void MatchByCreationTime(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered);
  void MatchByLastWriteTime(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered);
  void Offer(CDBFile* record, CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered);
  void LinkCandidate(CDBFile& record, CDBFile& disk, CDBFile*& lasting);
  void ResolveCandidates();
  void DetectFolderMoves();
  bool Count();
  void ReportProgress(int position, const wchar_t* text);

  IScanDisplacedDBFilesProgress* m_progress;
  bool m_running = true;
  std::map<const CDBFile*, CDBFile*, PlaceLess> m_present;
  std::multimap<uint64_t, CDBFile*> m_bySize;
  std::multimap<LONGLONG, CDBFile*> m_byCreation;
  std::multimap<LONGLONG, CDBFile*> m_byLastWrite;
  std::multimap<std::wstring, CDBFile*, NoCaseLess> m_missingByName;
  std::vector<CDBFile*> m_missingFlagged;
  int m_repointed = 0;
  int m_toRemove = 0;
  int m_undecided = 0;
  std::map<CDBVolume, std::unique_ptr<CDBDir>, VolumeLess> m_searchFolders;
  VolumeMap m_volumes;
  std::vector<std::wstring> m_excluded;
  std::vector<CDBVolume> m_volumesToRemove;
  bool m_searchElsewhere = false;
};
