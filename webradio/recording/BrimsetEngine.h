#pragma once
// The song scan ("Brimset"): it records many stations of the chosen genres
// at the same time and keeps only the songs the user wishes. The engine
// owns the wish list ("Brimset.xml" in the user's configuration folder),
// makes one CBrimsetJob per station of the chosen genres (the genre folders
// of the station manager's song-scan folder), hands at most
// "MaxNumSimultaneousStations" of them, taken in turn from genre to genre,
// to the job list to start, and takes them all out again at the stop. The
// jobs record into the song scan's folder ("RecordingPath", by default
// "Orvel Brimset" in the user's music folder), cut at title changes; their
// recordings go to the library with the code 103 and the genre's name, by
// which the result list finds them.
//
// Used from the GUI thread; the jobs run on the job list's worker and their
// streams' threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "foundation/Singleton.h"
#include "webradio/recording/JobWebRadio.h"

// The recording job of the song scan: a web-radio recording job that never
// goes into the job list's file (it writes no element and reads nothing).
class CBrimsetJob : public CJobWebRadio {
 public:
  explicit CBrimsetJob(const CRadioDef& station) : CJobWebRadio(station) {}
  Node Write(Document&, const Node&) override { return Node(); }
  bool Read(const Node&) override { return true; }

 protected:
  // The scan's recordings carry no start mark.
  bool WantsRecordingMarkers() const override { return false; }
  // Each whole recording is a result of the scan, with the job's genre.
  void OnRecordingFinished(const std::wstring& path) override;
};

class CBrimsetEngine : public CSingleton<CBrimsetEngine> {
 public:
  // The library code of the song scan's recordings.
  static constexpr int kTargetFormat = 103;
  // States of an entry: made, handed to the job list to start, stopped.
  enum : int { eEntryCreated = 0, eEntryStarted = 3, eEntryStopped = 5 };

  // Reads the wish list and makes sure the recording folder is set.
  CBrimsetEngine();
  ~CBrimsetEngine() override;
  CBrimsetEngine(const CBrimsetEngine&) = delete;
  CBrimsetEngine& operator=(const CBrimsetEngine&) = delete;

  bool IsRunning() const { return m_bRunning.load(); }
  // When the engine was made (seconds since 1970): the result list shows
  // the recordings added after it.
  int64_t GetStartTime() const { return m_nStartTime; }

  // Genres are station folders. Without any: 0, the running state as it
  // was. Otherwise running, the jobs made and the count of jobs started.
  // A second start without a stop adds further entries.
  int StartScan(const std::vector<CRadioDef>& genres);
  // Not running; the started jobs are stopped by hand and taken out of the
  // job list, every entry goes.
  void StopScan();

  // The wished songs (an empty list wishes nothing in particular).
  CWebRadioMetaInfoList& GetWishList() { return m_WishList; }
  // "Brimset.xml" in the user's configuration folder ("" without a
  // configuration).
  static std::wstring WishListFilePath();
  bool SaveWishList();
  bool SaveWishList(const std::wstring& path);
  // A missing, unreadable or foreign file leaves the list empty.
  bool LoadWishList(const std::wstring& path);

  // Sets "RecordingPath" when it is empty ("Orvel Brimset" in the music
  // folder) and makes that folder when nothing of its name is there.
  void EnsureRecordingFolder();
  // A job of the scan: the scan's folder, cut at title changes, the
  // library code 103 with the genre, the wish list when it is used and not
  // empty, no schedule.
  void ConfigureJob(CJobWebRadio& job, const std::wstring& genre);

  // The current entries, in the order they were made.
  struct EntryInfo {
    CJobWebRadio* job;  // not counted: valid while the entry is there
    std::wstring genre;
    int state;
  };
  std::vector<EntryInfo> GetEntries();

  // The songs the scan recorded, each with its genre, in the order they
  // were finished: a title cut off by the next one while the scan runs,
  // the last one of each job at the stop.
  struct Result {
    std::wstring path;
    std::wstring genre;
  };
  std::vector<Result> GetResults();
  // A finished recording of the genre (a path already there is kept once).
  void AddResult(const std::wstring& path, const std::wstring& genre);

  // The settings of section "Brimset" (the settings library's).
  static CRegInt& MaxSimultaneousStations();
  static CRegBOOL& UseWhiteList();
  static CRegPath& RecordingPath();
  // "RecordingPath" as text ("" while not set).
  static std::wstring RecordingFolder();

 private:
  struct Entry {
    CJobWebRadio* job;  // one reference
    std::wstring genre;
    int state;
  };
  int CreateJobs(const std::vector<CRadioDef>& genres);
  void StartEntry(Entry& entry);
  void StopJobs();

  std::atomic<bool> m_bRunning{false};
  int64_t m_nStartTime = 0;
  std::mutex m_EntriesLock;
  std::vector<Entry> m_Entries;  // under m_EntriesLock
  std::vector<Result> m_Results;  // under m_EntriesLock
  CWebRadioMetaInfoList m_WishList;
};
