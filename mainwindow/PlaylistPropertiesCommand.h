#pragma once
// "Playlist-Eigenschaften" of the main playlist (the playlist button and the
// menu entry): the dialog and the tag write-back live with the media
// dialogs and the player's playlist; the program installs the runner here.

class CRaradaDoDlg;
class CWnd;
class ISetupPlaylist;

constexpr unsigned kCmdPlaylistProperties = 5754;
constexpr unsigned kCmdPlaylistPropertiesMenu = 35045;

// Shows the properties of `playlist` over `parent`.
using PlaylistPropertiesRunner = void (*)(CWnd* parent, ISetupPlaylist* playlist);
// Null removes it.
void SetPlaylistPropertiesRunner(PlaylistPropertiesRunner runner);
// Runs the installed runner over the main playlist, then the window brings
// its playlist information up to date; false when none is installed.
bool RunPlaylistPropertiesCommand(CRaradaDoDlg& window);
