/*
 * Reports a constant sample rate and one shared block size, whose relaxed atomic orders no other
 * memory.
 */
#include "dsp/Engine.h"

#include <atomic>

namespace {
std::atomic<int> g_engineBlockSize{0};
}

int GetEngineSampleRate() { return 44100; }
int GetEngineBlockSize() { return g_engineBlockSize.load(std::memory_order_relaxed); }
void SetEngineBlockSize(int samples) { g_engineBlockSize.store(samples, std::memory_order_relaxed); }
