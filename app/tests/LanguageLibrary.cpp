// A language library as the program finds it beside itself: data only, one
// menu and one string in its language.
#include <vector>

#include "platform/win32/resources/ResourceModule.h"

static std::vector<sonvera::win32::ResourceEntry> Resources() {
  const std::vector<BYTE> menu = {0, 0, 0, 0};
  return {{sonvera::win32::ResourceKey(RT_MENU), sonvera::win32::ResourceKey(128), LANGUAGE_ID, menu}};
}
SONVERA_EXPORT_RESOURCE_TABLE(Resources)
