#pragma once
// What the playlist generator reads of the media library: the count that
// decides whether there are enough titles, random analysed songs, the most
// recently played analysed songs and single records by file id. Every
// value reaches the engine as a bound parameter. A database exception is
// written to the engine log (level 2, with the operation's name) and the
// operation answers its failure. One library object per thread: it reads
// on that thread's connection.

#include <cstdint>
#include <utility>
#include <vector>

namespace ovdba {
class CDBAccess;
}
class CFileInfo;

// The similarity-analysis state of a record as the library gives it
// (CFileInfo::GetAnalysisState, read once and kept in the record).
enum EKavrelAnalysisState : int {
  eAnalysisNotLookedUp = 0,
  eAnalysisNone = 1,
  eAnalysisDone = 2,          // analysed, the analysis flag of the file set
  eAnalysisDoneUnflagged = 3,  // analysed, without that flag
  eAnalysisQueued = 4,
  eAnalysisExcluded = 5,
};
inline bool IsAnalysedState(int state) { return state == eAnalysisDone || state == eAnalysisDoneUnflagged; }

class CPLGenLibrary {
 public:
  // The connection to read on (a reference is kept); null: the calling
  // thread's connection of the process's access map.
  explicit CPLGenLibrary(ovdba::CDBAccess* connection = nullptr);
  ~CPLGenLibrary();
  CPLGenLibrary(const CPLGenLibrary&) = delete;
  CPLGenLibrary& operator=(const CPLGenLibrary&) = delete;

  // The connection new generators read on when none is given (tests; not
  // owned, null for the access map's).
  static void SetDefaultConnection(ovdba::CDBAccess* connection);

  // Audio titles, visible, on a local fixed disk (location kind 3) in a
  // folder of directory type 0 or 2, counted up to `limit`; -1 when the
  // library cannot be read.
  int CountAudioTitles(int limit);

  // Draws `n` distinct rows among the visible, analysed audio titles on a
  // local disk in folders of directory type 0 (also 2 with `anyFolder`),
  // longer than `minMs` and shorter than `maxMs` (0: no bound); each index
  // is random() * (rows - 1) / 32767 with random() from 0 to 32767. The
  // records are appended to `out` (each with one reference the caller
  // releases). True when exactly `n` records were appended.
  bool ReadRandom(int n, bool anyFolder, int minMs, int maxMs, int (*random)(), std::vector<CFileInfo*>& out);

  // File ids of analysed titles, most recently used first, up to `limit`.
  bool ReadRecentlyPlayed(int limit, std::vector<int>& ids);

  // The record of a file id: path, file data, tags, stream values, the
  // library's flags; analysis state 2 when the library marks it analysed.
  bool LoadFileInfoById(int fileId, CFileInfo& record);

  // Marks the file analysed by the similarity technology (bit 0 of its
  // stream flags); true when the library took it. A tempo above 0 (beats
  // per minute, from the analysis) is stored with it unless the library
  // holds one already (from the file's tags or the user).
  bool MarkAnalysed(int fileId, float tempo = 0.0f);
  // The tempo the library holds for the file; false when it holds none.
  bool ReadTempo(int fileId, float& bpm);
  // Marks it not analysed (bits 0 and 1 of its stream flags cleared).
  bool ClearAnalysed(int fileId);
  // The file ids of the visible audio titles on local disks (folders of
  // directory type 0 or 2) that the library does not mark analysed; false
  // when it cannot be read.
  bool ReadUnanalysedAudioIds(std::vector<int>& ids);
  // The file ids the library marks analysed; false when it cannot be read.
  bool ReadAnalysedFileIds(std::vector<int>& ids);
  // The analysis ids of the older session format (C_LocZerezAV2) with their
  // file ids, of every file that has one; false when the library cannot be
  // read (what was read stays in `ids`).
  bool ReadOldAnalysisIds(std::vector<std::pair<int64_t, int>>& ids);

  // The similarity track id of an analysed record (file id + 1); 0 when
  // the record is not analysed or not in the library.
  uint64_t GetTrackId(CFileInfo& record);

 private:
  ovdba::CDBAccess* Connection();  // a reference the caller releases, or null

  ovdba::CDBAccess* m_pAccess;
};
