#pragma once
// The similarity technology's answer to the scan engine's question for
// obsolete analyses: library files marked analysed whose profile the
// analysis session no longer holds (the session file was replaced or lost
// tracks while the program ran). The program installs it with
// `CMediaScanEngine2::SetObsoleteAnalysisList`.

#include <vector>

// Their count, -1 when the analysis service or the library cannot be had;
// their file ids into `fileIds` when given.
int CountObsoleteAnalyses(std::vector<int>* fileIds);

// A file that went away leaves the analysis: the library's record of the
// path gives its track (audio files the library marks analysed only). The
// program installs it as the main window's RemovedFileAnalysisHook.
void ForgetRemovedFileAnalysis(const wchar_t* path);
