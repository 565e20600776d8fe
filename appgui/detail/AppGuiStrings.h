#pragma once
// The interface base's own string table (ids as the program's resources
// number them), registered on first use unless the program's resources
// already carry the id.

#include "foundation/OvString.h"

namespace appgui_detail {

enum : unsigned {
  eStrNoBackgroundActivity = 64584,
  eStrDriveList = 62103,
  eStrWorkHistory = 15217,
  eStrNetworkPaths = 64607,
  eStrAudioCD = 15046,
  eStrDataCD = 15047,
  eStrDVD = 15048,
  eStrDVDDL = 10286,
  eStrBluRay = 10287,
};

void EnsureAppGuiStrings();
OvOSAL::OvString LoadAppGuiString(unsigned id);

}  // namespace appgui_detail
