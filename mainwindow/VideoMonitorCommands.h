#pragma once
// The video monitor's buttons whose commands the main window carries out:
// "SELECTNEXT" (3236) and "SELECTPREV" (3235) step the shown files list to
// its next or previous item (the item becomes the selected, current one;
// the list's own notice tells the pages), and "COPYPLAYLIST" (3238), with
// the file-list dialogs' "Titel in die Playliste" (5716), puts the shown
// list's selection on the playlist that was loaded last, or, while the
// recording pages' two lists are up, starts a new timer recording.

#include <functional>

#include "platform/win32/base/Types.h"

class CContentView;

enum : UINT {
  kCmdMonitorSelectNext = 3236,
  kCmdMonitorSelectPrevious = 3235,
  kCmdMonitorCopyToPlaylist = 3238,
  kCmdListAddToPlaylist = 5716,
  kCmdNewTimerRecording = 35206,
};

// Runs one of those commands on `view` (the main window's current content
// view, may be null); `recordingLists` tells whether the web-radio list
// (2962) and the recording-jobs list (2961) both exist; `sendCommand`
// sends a command to the main window. False for another id.
bool RunVideoMonitorCommand(UINT id, CContentView* view, bool recordingLists,
                            const std::function<void(UINT)>& sendCommand);
