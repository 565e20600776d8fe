#pragma once
// The similarity technology of the playlist generator over the analysis
// server: queries go to the process's CKavrelPlextonImpl through its scoped
// guard; start songs that are not analysed yet are analysed on the caller's
// thread (after the user agreed, when asked to ask) and marked analysed in
// the library. The program installs it at start and removes it at exit,
// which also ends the server's thread.

#include <vector>

#include "playlists/PLGenEngine.h"

class CPLGenLibrary;

class CPLGenPlextonSimilarity : public IPLGenSimilarity {
 public:
  // The library the analysis marks its files in (not owned); null: one on
  // the calling thread's connection for each call.
  explicit CPLGenPlextonSimilarity(CPLGenLibrary* library = nullptr) : m_pLibrary(library) {}
  int GetHalfTrackCount() override;
  // The engine's largest answer (CKavrelPlextonImpl::GetMaxResults).
  int GetMaxResults() override;
  bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override;
  bool FindByParameters(CKavrelParameters2& parameters, CKavrelAnswers& answers) override;
  // Through the server's query of an analysis (FindSimilarToAnalysis).
  bool FindSimilarToObject(CKavrelAudioChamber* object, CKavrelParameters2& parameters,
                           CKavrelAnswers& answers) override;
  // Option bits: 0x01 ask first (59827; No gives -3, Cancel -2), 0x08 skip
  // analysed files (always: they are handed back as they are). Records
  // without library id, of another media class or shorter than 11 seconds
  // are not analysed and not handed back. 0 when every chosen file was
  // analysed, 1 when one failed, -1 when no library can be read.
  int AnalyseFileList(CFileInfoArray& list, CFileInfoArray& analysed, int options) override;

 private:
  CPLGenLibrary* m_pLibrary;
};

// The analysis of one library file (the scan engine's scan-file items): a
// visible audio title of at least 11 seconds is analysed into the session
// and marked analysed in the library, on the calling thread's connection;
// one marked already keeps its track and is analysed afresh. True when
// stored and marked.
bool AnalyseLibraryFile(int fileId);
// The library's audio titles that are not analysed yet (the scan engine's
// library check).
bool ListUnanalysedLibraryFiles(std::vector<int>& fileIds);

// The questions of the analysis: by default the program's message box;
// tests answer them. Null restores the default.
void SetPlextonMessageBox(PLGenMessageBox box);
// Asks the technology's question `id` (the box set above, else the
// program's message box from any thread).
int AskPlextonQuestion(UINT id, const wchar_t* text, UINT flags);
// Question 59827 before titles that were never analysed are: Yes, No or
// Cancel, as the box answers.
constexpr UINT kPlextonAskAnalysis = 59827;
int AskPlextonAnalysis();
// Titles shorter than this are never analysed.
constexpr LONGLONG kPlextonMinimumAnalysisMs = 11000;

// The program's technology: made and set with SetPLGenSimilarity; the
// removal unsets it and shuts the server's thread down.
void InstallPlextonSimilarity();
void RemovePlextonSimilarity();
