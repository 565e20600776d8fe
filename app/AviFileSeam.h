#pragma once
// Connects the video layer's AVI file library to the foundation's thread
// set-up (every thread of the program calls AVIFileInit when it starts and
// AVIFileExit when it ends).
void InstallAviFileLibrary();
