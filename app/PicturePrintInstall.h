#pragma once
// The photo print layouts draw their pictures through the picture bitmaps,
// so printed photos carry their edits (crop, rotation, colours). Installed
// at the program's start: drawing needs no video engine (without one the
// tone edits, which run through the engine's effect chain, are left out).

void InstallPicturePrintDrawer();
