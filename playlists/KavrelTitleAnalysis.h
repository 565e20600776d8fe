#pragma once
// The library list's title analysis over the media scan engine: a title is
// read into the library again as a file job whose analysis item runs the
// similarity technology the program installs (CMediaScanEngine2::
// SetScanFileAnalyser), and the engine's events of that job reach the
// column on the GUI thread as progress of two steps: the file read (1 of 2)
// and the end of its analysis item, or of the job when it made none (2 of
// 2). A file that cannot be read ends the job at once and is not marked.
//
// Threads and locks: the job's events and the column's callback run on the
// GUI thread; a job whose last reference goes on a worker hands its end to
// a process-wide poster, whose list has a lock of its own (nothing is
// called under it).
//
// A library of its own above the views, the scan engine and the similarity
// technology, so that only the program links them together.

#include "views/lists/DBVSimilarityColumn.h"

class CFileInfo;

class CKavrelTitleAnalysis : public IDBVTitleAnalysis {
 public:
  // Steps of one title's job as the column sees them.
  static constexpr int kSteps = 2;

  bool StartAnalysis(CFVFileItem* item, IDBVTitleAnalysisCallback* callback) override;
  // The same for a library record with its file id (the item's side).
  static bool StartRecordAnalysis(const CFileInfo& record, int fileId, IDBVTitleAnalysisCallback* callback);
  // The options of the title's file job: a record the library flags for a
  // new analysis (state 1) takes the scan options' analysis bits and is
  // stored again; every title is analysed again, so that a file the
  // library holds up to date still gives its analysis item.
  static unsigned long JobOptions(int analysisState, unsigned long scanOptions);
};

// The program's title analysis (SetDBVTitleAnalysis); Remove takes it away
// when it is still the installed one.
void InstallKavrelTitleAnalysis();
void RemoveKavrelTitleAnalysis();
