#pragma once
// The similarity playlist generator installed as the main window's
// generator (the program's main calls InstallPlaylistGenerator): the
// library must be readable and hold enough titles (the generator's own
// check and question), the settings come from section "PlaylistGenerator"
// of the per-user program ini, and the run goes under the generator's
// progress dialog. Without a similarity technology the run makes nothing
// and says so (message 64622).

class CPLGenParameters;
class CPLGenLibrary;
class CFileInfoArray;

void InstallPlaylistGenerator();
void RemovePlaylistGenerator();

// The dialog a run with the dialog flag shows first (the program installs
// the mood dialog); true for OK (the settings as edited are stored then,
// before the run). `selection` holds the run's start songs (empty when
// there are none). Without one such a run uses the stored settings as they
// are. Null removes it.
using PLGenSettingsDialog = bool (*)(CPLGenParameters& parameters, const CFileInfoArray* selection);
void SetPLGenSettingsDialog(PLGenSettingsDialog dialog);

// The library the installed generator reads (tests; not owned); null: the
// calling thread's connection.
void SetPLGenMainWindowLibrary(CPLGenLibrary* library);
