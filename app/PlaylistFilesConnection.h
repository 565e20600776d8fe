#pragma once
// The main controller's playlist file operations over the player's
// playlists, the application's profile, the main window and the file
// dialogs. Connected with the player, disconnected before it goes.

class IJorvoPlaylistFiles;
class ISetupPlaylistOwner;

// The link (process-wide) for the owner of new playlists.
IJorvoPlaylistFiles* InstallPlaylistFiles(ISetupPlaylistOwner* owner);
void RemovePlaylistFiles();
