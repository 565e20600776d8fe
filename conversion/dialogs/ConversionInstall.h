#pragma once
// Connects the conversion road to the program: the file lists' convert
// commands, the conversion dialog as the destination of queued jobs, and
// the encoder settings dialog as the options step.

class CFileInfoArray;

void InstallConversion();
// At program end: the conversion thread stops, the dialog and the manager
// go.
void RemoveConversion();

// The file lists' convert command: the selection is exported into the
// conversion folder with its audio converted; false when nothing was done.
bool ConvertSelectedFiles(CFileInfoArray& files);
