#pragma once
// The device objects of the MTP plug-in over the calls of IMtpLibrary: each
// player libmtp finds is one device whose folders and files are the
// objects of its first storage. Uploads between BeginPlaylist and
// SavePlaylist of its playlist recorder make up a device playlist. An MTP
// player is no drive: it offers no local path, so nothing plays from it.

#include "platform/outside/IOvPU/MtpLibrary.h"
#include "platform/outside/IOvPU/OvPInterfaces.h"

namespace sonvera::outside {

// The plug-in's device manager over `library` (which outlives it).
IOvPDeviceManager* CreateMtpDeviceManager(IMtpLibrary& library);
// The plug-in objects alive (the library may be unloaded when 0).
int MtpObjectsAlive();

}  // namespace sonvera::outside
