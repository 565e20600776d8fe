/*
 * Keeps one borrowed store pointer in an atomic; callers get null until one is installed.
 */
#include "playback/EffectSettingsStore.h"

#include <atomic>

namespace {
std::atomic<IEffectSettingsStore*> g_store{nullptr};
}  // namespace

void SetEffectSettingsStore(IEffectSettingsStore* store) { g_store.store(store); }

IEffectSettingsStore* GetEffectSettingsStore() { return g_store.load(); }
