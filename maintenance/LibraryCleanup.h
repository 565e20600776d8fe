#pragma once
// The library clean-up's engine: finds the library's media records whose
// files no longer exist and removes them from the library. Volumes that are
// not mounted are asked about (keep their records, or remove every record of
// the volume); everything runs on the calling thread.

#include <map>
#include <string>
#include <vector>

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
  // The question for a volume that is not mounted: 0 keeps its records, 1
  // removes all of them, 2 searches them elsewhere; -1 cancels the collection.
  using MissingVolumeQuestion = int (*)(const wchar_t* volumeName, const wchar_t* root, int records, bool canCancel);
  static MissingVolumeQuestion SetMissingVolumeQuestion(MissingVolumeQuestion question);

  explicit CScanDisplacedDBFiles(IScanDisplacedDBFilesProgress* progress);

  // Reads the library, tests every record's file and asks about missing
  // volumes; false when the library cannot be read or the user cancelled.
  bool CollectLibrary();
  int GetMissingCount() const;
  int GetRepointedCount() const { return 0; }
  int GetRemoveCount() const;
  int GetUndecidedCount() const { return 0; }
  bool HasVolumesToRemove() const { return !m_volumesToRemove.empty(); }
  // Writes every decision into the library; errors are gathered (one line
  // each) and the writing goes on.
  bool ApplyChanges(std::wstring* errors = nullptr);
  void Cancel() { m_running = false; }

 private:
  struct Record {
    int fileId = -1;
    std::wstring directory;  // "\Music\Rock\"
    std::wstring name;
    unsigned fileFlags = 0;
    bool present = false;
    bool removed = false;  // written back
  };
  struct Volume {
    int volumeId = -1;
    std::wstring name;
    std::wstring root;
    bool available = false;
    std::vector<Record> records;
    std::map<std::wstring, bool> names;  // "dir\name" in lower case: one record per place
  };

  IScanDisplacedDBFilesProgress* m_progress;
  bool m_running = true;
  std::map<int, Volume> m_volumes;  // by the library's volume id
  std::vector<int> m_volumesToRemove;
};
