#include "playback/PlaylistFolder.h"

#include "config/SettingsPlayer.h"

// The setting is the one place the folder is kept: reading it never
// assigns anything to it, so a folder once set survives every read.
OvOSAL::OvPath GetPlaylistFolder() { return static_cast<const OvOSAL::OvPath&>(g_regPath_Playlist); }

void GetLirumPlaylistFolder(OvOSAL::OvPath& out) {
  out = GetPlaylistFolder();
  out.AppendDir(L"Lirum");
}

void SetPlaylistFolder(const OvOSAL::OvPath& path) {
  if (path.IsEmpty()) return;
  g_regPath_Playlist = path;
}
