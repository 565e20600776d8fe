#include "database/detail/EngineSlots.h"

#include <mutex>

namespace ovdba {

void RegisterEngineSlots() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterReadSlots();
    RegisterWriteSlots();
    RegisterDirectorySlots();
    RegisterExtensionSlots();
    RegisterFileChangeSlots();
    RegisterCategorySlots();
    RegisterLirumOSSlots();
    RegisterUsageSlots();
  });
}

}  // namespace ovdba
