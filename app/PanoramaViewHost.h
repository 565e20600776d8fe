#pragma once
// The 3D collection view as the program's: the file views' manager makes
// its host dialog, and its songs' analysis object is the music-analysis
// server's.
void InstallPanoramaView();
