#pragma once
// CPLGenEngine: builds a playlist out of the media library from songs the
// user selected (or one random song, or moods alone), asking the
// music-similarity technology for similar songs, filtering the answers,
// avoiding doubles and recently played songs, until the wanted length in
// titles, minutes or megabytes is reached. Runs on a worker thread under
// its progress dialog (CPLGenEngineAsync); with option bit 0x10 it writes a
// log of every decision.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "playlists/PLGenParameters.h"

class CFileInfo;
class CFileInfoArray;
class CKavrelAudioChamber;
class CKavrelParameters2;
class CKavrelRespond2;
class CPLGenLibrary;

// The answers of one similarity query, best first (counted references,
// released with the list).
class CKavrelAnswers {
 public:
  CKavrelAnswers() = default;
  CKavrelAnswers(const CKavrelAnswers& other);
  CKavrelAnswers& operator=(const CKavrelAnswers& other);
  ~CKavrelAnswers();
  void Add(uint64_t tuid, float similarity);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CKavrelRespond2* GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
  void RemoveAt(int index);
  void Clear();

 private:
  std::vector<CKavrelRespond2*> m_items;
};

// What the generator uses of the similarity technology (the analysis
// object it acquires). Each query appends its answers and answers whether
// it appended any.
class IPLGenSimilarity {
 public:
  // Option bits of AnalyseFileList, those of the analysis queue's
  // selection: ask the user first, read the records again, leave analysed
  // ones out.
  enum : int { kAnalyseAsk = 0x01, kAnalyseReread = 0x04, kAnalyseSkipAnalysed = 0x08 };

  virtual ~IPLGenSimilarity() = default;
  // Half the number of tracks the technology holds; 0 when that fails.
  virtual int GetHalfTrackCount() = 0;
  // The most answers one query can give (0 without the technology's
  // object); -1 by default: no limit of its own.
  virtual int GetMaxResults() { return -1; }
  // The songs similar to the record, best first (the record itself first),
  // at most the parameter set's count, none below its threshold.
  virtual bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) = 0;
  // The songs that match the parameter set's moods.
  virtual bool FindByParameters(CKavrelParameters2& parameters, CKavrelAnswers& answers) = 0;
  // The songs similar to an analysis of a played song (a chamber that was
  // fed the song's audio). By default there is none to ask: false.
  virtual bool FindSimilarToObject(CKavrelAudioChamber* object, CKavrelParameters2& parameters,
                                   CKavrelAnswers& answers);
  // Offers records that are not analysed yet for analysis and fills
  // `analysed` with the analysed ones: -3 when the user declined, another
  // negative value when cancelled. By default every record counts as
  // analysed.
  virtual int AnalyseFileList(CFileInfoArray& list, CFileInfoArray& analysed, int options);
};
// The technology the generators use (not owned); null: none, and every
// run fails.
void SetPLGenSimilarity(IPLGenSimilarity* similarity);
IPLGenSimilarity* GetPLGenSimilarity();

// The messages of the generator: by default the program's message box
// (from any thread); tests collect them. Answers IDYES, IDNO, IDOK...
using PLGenMessageBox = int (*)(UINT id, const wchar_t* text, UINT flags);
void SetPLGenMessageBox(PLGenMessageBox box);
// Opens the import dialog on its folder page, modally, when the library
// check's question is answered yes; the program installs it.
using PLGenImportOpener = void (*)();
void SetPLGenImportOpener(PLGenImportOpener opener);
// The pseudo-random numbers (0 to 32767) of the random start songs; null
// restores the C library's.
void SetPLGenRandom(int (*random)());

// The 150 most recently played analysed songs, blocked until released.
class CPLGenRecentlyPlayed {
 public:
  enum { kCapacity = 150 };
  CPLGenRecentlyPlayed();
  // Reads the table from the library when enabled; no id read disables it.
  void Load(bool enabled, CPLGenLibrary& library);
  // True when the table is full after this id.
  bool Insert(int id);
  int Find(int id) const;  // sorted position, or -1
  bool IsFree(uint64_t tuid) const;
  // Releases up to max(1, n) blocked ids, least recently used first.
  bool Release(int n);
  void BlockAll();
  bool IsEnabled() const { return m_bEnabled; }
  int GetCount() const { return m_nCount; }

 private:
  bool m_bEnabled = false;
  int m_nCount = 0;
  int m_fileIds[kCapacity];
  int m_sortedIndex[kCapacity];
  int m_blockMarks[kCapacity];
};

class CPLGenEngine {
 public:
  explicit CPLGenEngine(const CPLGenParameters& parameters, CPLGenLibrary* library = nullptr);
  virtual ~CPLGenEngine();
  CPLGenEngine(const CPLGenEngine&) = delete;
  CPLGenEngine& operator=(const CPLGenEngine&) = delete;

  virtual void OnProgress(int percent) { (void)percent; }
  // The generation itself (through this slot the asynchronous engine shows
  // its dialog and runs Generate on its worker).
  virtual bool Run() { return Generate(); }
  bool Generate();

  // Start songs from a selection; true when `out` received a list.
  bool GenerateFromSelection(const CFileInfoArray& selection, CFileInfoArray& out);
  // A run from an analysed piece of audio (no start songs).
  bool GenerateFromAnalysis(void* source, CFileInfoArray& out);

  // Whether the library holds enough audio titles for the generator (asks
  // to search the local drives when not; false when the user agreed).
  static bool CheckLibrarySize(CPLGenLibrary* library = nullptr);

  // Shows the log after a run with option bit 0x10 (the report dialog of
  // the asynchronous engine); none by default.
  using ReportShower = void (*)(const wchar_t* text);
  void SetReportShower(ReportShower shower) { m_pReportShower = shower; }

  void Cancel() { m_bCancelled = 1; }
  bool IsCancelled() const { return m_bCancelled != 0; }
  bool IsFull() const { return m_bFull != 0; }
  // Whether the list holds the wanted length: a song was refused for size,
  // or a list in titles holds their number (its last candidate fitted).
  bool HasWantedLength() const;
  int GetSize() const { return m_nSize; }
  // The unit the engine counts in, a PLGenSizeUnit's number.
  int GetUnit() const { return static_cast<int>(m_eUnit); }
  int GetSongTarget() const;
  std::wstring GetLog() const { return m_log.str(); }
  const CFileInfoArray& GetOutput() const { return *m_pOutput; }
  ULONGLONG GetTotalBytes() const { return m_ullTotalBytes; }
  int GetTotalSeconds() const { return m_nTotalSeconds; }
  // The minimum similarity and count of the last mood query (tests).
  float GetLastMoodThreshold() const { return m_fLastMoodThreshold; }
  const CPLGenParameters& GetParameters() const { return m_Parameters; }

 protected:
  void Reset();
  bool PrepareStartSongs(const CFileInfoArray& selection);
  bool CheckStartSongs();
  bool AddRandomSongs(CFileInfoArray& list, int n);
  bool PassesFilter(CFileInfo& record);
  bool Fits(CFileInfo& record);
  CFileInfo* AddToOutput(CFileInfo& record, uint64_t tuid);
  CFileInfo* AddBlock(CFileInfo& seed, int a, int& skipped);
  bool RunLikeStart(int a);
  bool RunChained(int a);
  bool RunMood();
  // The steps of a mood run: the query by the moods (threshold from the
  // weakest; a single cheerful or sad mood asks with its companion first),
  // one answer tried as the list's next title, and the list filled from the
  // answers in their order or scattered, each round releasing recently
  // played titles until the list is full.
  bool FindMoodAnswers(IPLGenSimilarity& similarity, int target, CKavrelAnswers& answers);
  bool TryMoodAnswer(CKavrelRespond2& answer);
  void FillFromAnswersInOrder(const CKavrelAnswers& answers, int target);
  void FillFromAnswersScattered(CKavrelAnswers& answers, int target);
  // Tests one answer as AddBlock does; the added record or null.
  CFileInfo* TryAnswer(CKavrelRespond2& answer, int& skipped, const wchar_t* source);
  bool LookupSimilarTrack(uint64_t tuid, CFileInfo& record);

  void Log(const std::wstring& line);
  bool Logging() const { return (m_Parameters.InternFlags & PLGEN_DEBUG_REPORT) != 0; }
  static std::wstring Describe(const CFileInfo& record);
  static std::wstring DescribeAnswer(const CKavrelRespond2& answer);
  int Message(UINT id, const wchar_t* text, UINT flags);

  CPLGenParameters m_Parameters;
  int m_nSize;
  PLGenSizeUnit m_eUnit;
  std::unique_ptr<CFileInfoArray> m_pStart;
  void* m_pAnalysisSource = nullptr;
  std::unique_ptr<CFileInfoArray> m_pOutput;
  ULONGLONG m_ullTotalBytes = 0;
  int m_nTotalSeconds = 0;
  std::set<uint64_t> m_usedTuids;
  // Songs already in the list by artist and title (the metadata doubles).
  std::vector<CFileInfo*> m_doubletSeen;
  std::atomic<int> m_bFull{0};
  std::atomic<int> m_bCancelled{0};  // written by the dialog's thread, polled by the worker
  std::wostringstream m_log;
  CPLGenRecentlyPlayed m_Recent;
  std::set<OvOSAL::OvString> m_artists;  // lower case
  std::set<OvOSAL::OvString> m_albums;   // lower case
  std::unique_ptr<CPLGenLibrary> m_pOwnLibrary;  // made when the caller gave none
  CPLGenLibrary* m_pLibrary;                     // the caller's or the own one
  float m_fLastMoodThreshold = -1.0f;
  ReportShower m_pReportShower = nullptr;
};
