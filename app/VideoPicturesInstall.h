#pragma once
// Connects the pictures to the video engine when its thread has made it:
// the picture store of the slide shows, the picture crossfade, the layer
// mixer, the message text, and where the picture loads report (the main window, the
// engine's redraw request). A null engine (its thread ends) lets go of the
// store and ends the picture thread.

class CVideoEngine;

void ConnectVideoPictures(CVideoEngine* engine);
