/*
 * Holds the installed player interface in an atomic pointer, so threads can set and fetch it
 * without a lock.
 */
#include "conversion/PlayerRendering.h"

#include <atomic>

namespace conversion {

namespace {
std::atomic<IPlayerRendering*> g_rendering{nullptr};
}  // namespace

void SetPlayerRendering(IPlayerRendering* rendering) { g_rendering.store(rendering); }
IPlayerRendering* GetPlayerRendering() { return g_rendering.load(); }

}  // namespace conversion
