#include "media/RenderInfo.h"

namespace {
IPlayEngineLatency* g_pEngine = nullptr;
}

void SetPlayEngineLatency(IPlayEngineLatency* engine) { g_pEngine = engine; }

void CFileRenderInfo::Reset() {
  m_bRunning = 0;
  m_bSecond = 0;
  int samples = g_pEngine ? g_pEngine->GetEffectLatency() : 0;
  if (samples < 0) samples = 0;
  m_nLatencyBytes = samples * 4;
  m_nRemainingBytes = m_nLatencyBytes;
}
