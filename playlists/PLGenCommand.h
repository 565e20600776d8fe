#pragma once
// The generate command of the main window: checks that the library holds
// enough titles, loads the generator's settings from section
// "PlaylistGenerator" of the per-user program ini and runs the generator
// under its progress dialog. True when `out` received the list, which the
// caller turns into a playlist.

class CFileInfoArray;
class CPLGenLibrary;

// From the selected records (or a random song or moods, as set).
bool GenerateSimilarityPlaylist(const CFileInfoArray& selection, CFileInfoArray& out,
                                CPLGenLibrary* library = nullptr);
// From an analysed piece of audio (the play engine's analysis of the song
// playing).
bool GenerateSimilarityPlaylistFromAnalysis(void* source, CFileInfoArray& out, CPLGenLibrary* library = nullptr);

extern const wchar_t kPLGenSection[];  // "PlaylistGenerator"
