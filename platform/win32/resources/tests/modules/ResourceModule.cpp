// A resource-only library for the loader tests: it registers nothing, it
// exports its table.

#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/ResourceModule.h"

namespace {

std::vector<sonvera::win32::ResourceEntry> Resources() {
  namespace res = sonvera::win32::res;
  // String 5 lives in block 1 (ids 0..15): "Hallo" at index 5.
  std::vector<BYTE> strings(32, 0);
  strings[10] = 5;
  const char hello[] = {'H', 0, 'a', 0, 'l', 0, 'l', 0, 'o', 0};
  strings.insert(strings.begin() + 12, hello, hello + sizeof(hello));
  return {
      {RT_RCDATA, 7, 0, {'l', 'i', 'b'}},
      {RT_STRING, 1, 0, strings},
      {RT_MENU, L"LIBMENU", 0, res::BuildMenuTemplate({res::Item(L"&Eins", 1)})},
  };
}

}  // namespace

SONVERA_EXPORT_RESOURCE_TABLE(Resources)

SONVERA_DECLARE_VERSION_INFO(3, 1, 4, 15, "Sonvera Test", "Resource test library");
