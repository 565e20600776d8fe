#include "foundation/OvDllName.h"

namespace OvOSAL {

OvString MakeOvDllName(const OvString& base) {
  OvString name(base);
  name += L"_rel";
  name += L"_u";
  name += L"_vc12";
  name += L".dll";
  return name;
}

}  // namespace OvOSAL
