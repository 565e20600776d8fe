#pragma once
// The program's similarity analysis behind the handler's analysis marks
// (its shared lock for each run and its queue) and behind the duplicate
// finder's similar sound. Installed at start-up, removed at the end.

void InstallLibraryAnalysisHost();
void RemoveLibraryAnalysisHost();
