#pragma once
// The access map's entry points that other areas of the engine own fill
// their slots here. The map calls RegisterEngineSlots when it is made, so
// every area's code is linked and its slots are set before the first call,
// whatever the linker would otherwise have left out.

namespace ovdba {

void RegisterReadSlots();
void RegisterWriteSlots();
void RegisterDirectorySlots();
void RegisterExtensionSlots();
void RegisterFileChangeSlots();
void RegisterCategorySlots();
void RegisterLirumOSSlots();
void RegisterUsageSlots();

// All of the above, once.
void RegisterEngineSlots();

}  // namespace ovdba
