#pragma once
// The program's similarity analysis behind the handler's analysis marks:
// its shared lock for each run and its queue. Installed at start-up,
// removed at the end.

void InstallLibraryAnalysisHost();
void RemoveLibraryAnalysisHost();
