// A small library with a version record and a DllMain, loaded by the
// module and version tests.

#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"

SONVERA_DECLARE_VERSION_INFO_EX(2, 5, 31, 7, "Sonvera Test Module", "Versioned test library", "Test Maker",
                                "(c) the testers");

namespace {
int g_attached = 0;
int* g_detachCounter = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ++g_attached;
  if (reason == DLL_PROCESS_DETACH && g_detachCounter) ++*g_detachCounter;
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) int TestModuleAdd(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) int TestModuleAttachCount() { return g_attached; }
extern "C" __attribute__((visibility("default"))) void TestModuleCountDetach(int* counter) {
  g_detachCounter = counter;
}
