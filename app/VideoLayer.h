#pragma once
// Connects the video layer to the program at start.

// The AVI file library for the foundation's thread set-up (every thread of
// the program calls AVIFileInit when it starts and AVIFileExit when it ends).
void InstallAviFileLibrary();
// The filter graph as a class CoCreateInstance makes (CLSID_FilterGraph).
void InstallFilterGraph();
