#include "platform/mfc/ModuleState.h"

#include <atomic>

namespace {
// Null stands for the program itself, as the resource loader takes it.
std::atomic<HINSTANCE> g_resourceHandle{nullptr};
}  // namespace

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle.load(); }
void AfxSetResourceHandle(HINSTANCE resources) { g_resourceHandle.store(resources); }
HINSTANCE AfxGetInstanceHandle() { return nullptr; }
