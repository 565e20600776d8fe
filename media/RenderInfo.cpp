#include "media/RenderInfo.h"

#include <atomic>

namespace {
// Installed at start-up and taken away at the end while output units of
// any thread may reset their state.
std::atomic<IPlayEngineLatency*> g_pEngine{nullptr};
}  // namespace

void SetPlayEngineLatency(IPlayEngineLatency* engine) { g_pEngine.store(engine); }

void CFileRenderInfo::Reset() {
  m_bRunning = 0;
  m_bSecond = 0;
  IPlayEngineLatency* engine = g_pEngine.load();
  int samples = engine != nullptr ? engine->GetEffectLatency() : 0;
  if (samples < 0) samples = 0;
  m_nLatencyBytes = samples * 4;
  m_nRemainingBytes = m_nLatencyBytes;
}
