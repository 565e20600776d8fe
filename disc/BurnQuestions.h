#pragma once
// The questions of an audio-CD burn that the user answers in a message box.

class CWnd;

// Message 12198: a playlist longer than 74 minutes is cut on the disc; Yes
// burns it anyway, No (the default) does not.
bool AskBurnOverlongPlaylist(CWnd* parent);

// Message 33511 after a simulation that went well: Yes writes the discs
// now, No ends the burn.
bool AskBurnAfterSimulation(CWnd* parent);
