#pragma once
// The similarity playlist generator as the main window runs it. The
// generator's seam lies in the playlist folder (PlaylistGeneratorSeam.h);
// until the program has installed a generator there, the window's
// GeneratePlaylist refuses (it logs "Generating a playlist: not available"
// and answers false, nothing is saved).

#include <string>

#include "playlists/PlaylistGeneratorSeam.h"

class CFileInfoArray;

// The file name of a generated playlist without folder and extension: the
// mood texts ("Aufgeregt", "Ruhig", "Fröhlich", "Traurig") joined by a
// blank when the list was made by mood, else "<artist>-<title>" of the
// first file (as the file names of the library's tools are made); empty
// when neither gives a name.
std::wstring GeneratedPlaylistName(const CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters);
