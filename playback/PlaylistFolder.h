#pragma once
// The playlist folder: where the playlist file dialogs start and where the
// recommendation service's playlists lie (its "Lirum" sub-folder). Kept in
// the setting "Playlist"/"Path", loaded and stored with all settings.

#include "foundation/OvPath.h"

// The folder last set (empty until one is set).
OvOSAL::OvPath GetPlaylistFolder();
// The playlist folder with the sub-folder "Lirum" appended.
void GetLirumPlaylistFolder(OvOSAL::OvPath& out);
// An empty path changes nothing.
void SetPlaylistFolder(const OvOSAL::OvPath& path);
