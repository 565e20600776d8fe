#pragma once
// The loader the record lists expand playlist records through: the cached
// player playlist of the record's file (load mode 2, a message collector of
// its own), made for the given owner. Installed with the player, removed
// before it goes.

class ISetupPlaylistOwner;

void InstallPlaylistLoader(ISetupPlaylistOwner* owner);
void RemovePlaylistLoader();
