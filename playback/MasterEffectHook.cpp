/*
 * Holds one process-wide factory pointer in an atomic and calls it on request, answering null
 * while none is set.
 */
#include "playback/MasterEffectHook.h"

#include <atomic>

namespace {
std::atomic<MasterEffectFactory> g_factory{nullptr};
}

void SetMasterEffectFactory(MasterEffectFactory factory) { g_factory.store(factory); }

IEngineMasterEffect* CreateEngineMasterEffect() {
  const MasterEffectFactory factory = g_factory.load();
  return factory != nullptr ? factory() : nullptr;
}
