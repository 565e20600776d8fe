#pragma once
// The audio visualisers as the program connects them: the play engine's
// output as the sound of the video frames, the visualiser slots drawn by
// the visual host, and the spectrum the engine shows while the playing
// deck brings no video of its own.

class CVideoEngine;

// At the engine stage's start, before the engine thread runs.
void InstallVideoVisualisers();
