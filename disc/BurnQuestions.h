#pragma once
// The questions of an audio-CD burn that the user answers in a message box.

class CWnd;

// Message 12198: a playlist longer than 74 minutes is cut on the disc; Yes
// burns it anyway, No (the default) does not.
bool AskBurnOverlongPlaylist(CWnd* parent);
