#pragma once
// The program's host of the media lists' content views: what the program
// already knows (mail, the clipboard's picture, the shortcut texts of the
// menus) answered for the lists; the rest stays the views' defaults.

#include <string>

// Installed with the main window, removed with it.
void InstallContentViewProgramHost();
void RemoveContentViewProgramHost();

class CFileInfoArray;
// What "Aktuelle Titelauswahl analysieren" of a media list runs with the
// selected files (the program installs the similarity analysis); negative
// when it failed. Without one the hand-over is refused.
using SimilarityAnalysisRunner = int (*)(CFileInfoArray& files);
void SetSimilarityAnalysisRunner(SimilarityAnalysisRunner runner);
// Sends the selected files to iTunes (`ringtones`: makes ringtones of them);
// the program installs the iTunes access. Without one the hand-over is
// refused.
using ITunesHandOver = bool (*)(CFileInfoArray& files, bool ringtones);
void SetITunesHandOver(ITunesHandOver handOver);

// The external wave editor the user configured ([Path] "ExternalProgramName"),
// when that file exists; empty otherwise.
std::wstring ConfiguredWaveEditor();
// Starts the editor once per file with the file as its one argument (an
// argument vector, no shell); the number of files it was started with.
int StartWaveEditor(const std::wstring& editor, CFileInfoArray& files);
// Appends the files to the main controller's burn list; false without one.
bool AppendToBurnList(CFileInfoArray& files);
