#pragma once
// Connects the conversion road to the program: the file lists' convert
// commands, the conversion dialog as the destination of queued jobs, and
// the encoder settings dialog as the options step.

class CFileInfoArray;

void InstallConversion();
// At program end: the conversion thread stops, the dialog and the manager
// go.
void RemoveConversion();

// What the program's main window does around a file the conversion dialog
// finished: told of the new file, the file appended to the player
// playlist of the job's id (false when there is no such playlist), and
// the first file of a batch that asked for it played. Any may be null; the main window installs them once it exists.
struct ConversionProgramHooks {
  void (*fileCreated)(const wchar_t* path) = nullptr;
  bool (*appendToPlaylist)(int playlistId, const wchar_t* path) = nullptr;
  // The entries of the player playlist of the id (-1: none), and the start
  // of playback of one of them when nothing plays (false: not started).
  int (*playlistEntryCount)(int playlistId) = nullptr;
  bool (*startPlayback)(int playlistId, int index) = nullptr;
};
void SetConversionProgramHooks(const ConversionProgramHooks& hooks);

// The file lists' convert command: the selection is exported into the
// conversion folder with its audio converted; false when nothing was done.
bool ConvertSelectedFiles(CFileInfoArray& files);

class ISetupPlaylist;
// The playlist command: the encoder settings dialog for the playlist's
// audio entries, then every entry queued to the conversion dialog (direct
// conversions) or converted at once through the player (effects or
// loudness) into the conversion folder. 1 when something was started.
int ConvertPlaylistEntries(ISetupPlaylist& playlist);
