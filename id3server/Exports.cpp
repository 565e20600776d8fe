// The two exports of the OvID3v2 library and its version record.
#include "id3server/ServerModule.h"
#include "id3server/TagManager.h"
#include "platform/win32/process/VersionInfo.h"

SONVERA_DECLARE_VERSION_INFO(1, 0, 0, 1, "OvID3v2", "ID3v2 processing DLL");

namespace {
// Loading the library constructs the application object.
const bool g_appReady = TheOvID3v2App().Initialised();
}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                              LPVOID* object) {
  return OvID3v2::GetClassObject(clsid, riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_appReady ? OvID3v2::CanUnloadNow() : S_FALSE;
}
