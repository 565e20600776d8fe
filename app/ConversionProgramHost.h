#pragma once
// The program's side of the conversions at once: the players stopped and
// deck 0 made active around a walk, the main window disabled during an
// export, and the library mark of queued sources.

void InstallConversionProgramHost();
void RemoveConversionProgramHost();
