#pragma once
// The application object's own string resources (German texts), registered
// with the program's string table on first use unless a language library
// already supplied them.

#include "foundation/OvString.h"

namespace app_detail {

enum : unsigned {
  eStrPlaylist = 12175,
  eStrPlaylists = 12176,
  eStrSurfaceMissing = 12184,
  eStrSkinFileMissing = 12256,
  eStrMyPictures = 12500,
  eStrMyMusic = 12501,
  eStrMyVideos = 12502,
};

void EnsureAppStrings();
// The string, or an empty text when it does not exist.
OvOSAL::OvString LoadAppString(unsigned id);

}  // namespace app_detail
