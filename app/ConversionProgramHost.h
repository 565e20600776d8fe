#pragma once
// The program's side of the conversions: the players stopped and deck 0
// made active around a walk at once, the main window disabled during an
// export, the library mark of queued sources, and the conversion dialog's
// hooks (finished files told to the main window and appended to the job's
// player playlist, the first one played when the batch asked for it).

void InstallConversionProgramHost();
void RemoveConversionProgramHost();
