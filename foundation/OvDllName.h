#pragma once
// File names of the program's own libraries: the base name with the build
// suffix of the release build ("_rel", "_u" for the wide-character build,
// "_vc12" for the toolset) and ".dll". The module loader maps such a name to
// the library laid out beside the program.

#include "foundation/OvString.h"

namespace OvOSAL {

// base + "_rel_u_vc12.dll"; nothing is checked (an empty base gives the
// suffix alone).
OvString MakeOvDllName(const OvString& base);

}  // namespace OvOSAL
