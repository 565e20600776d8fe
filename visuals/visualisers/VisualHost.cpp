#include "visuals/visualisers/VisualHost.h"

#include <cstring>

#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoComposition.h"
#include "visuals/visualisers/FractalVisualisers.h"
#include "visuals/visualisers/PowerOut.h"
#include "visuals/visualisers/SpectrumVisualisers.h"
#include "visuals/visualisers/VisRenderer.h"

CVisualHost::CVisualHost() { CreateRenderers(); }

CVisualHost::~CVisualHost() = default;

void CVisualHost::CreateRenderers() {
  m_renderers[kAnalyzer - 1] = std::make_unique<CAnalyzer>();
  m_renderers[kDummy1 - 1] = std::make_unique<CFFTMover>();
  m_renderers[kDummy2 - 1] = std::make_unique<CVisOutText>();
  m_renderers[kSpectrograph - 1] = std::make_unique<CVisSpectro>();
  m_renderers[kFrequencyCircle - 1] = std::make_unique<CVisFFTCircle>();
  m_renderers[kFrequencyLine - 1] = std::make_unique<CFFTLine>();
  m_renderers[kWaveform - 1] = std::make_unique<CWaveRenderer>();
  m_renderers[kSnowflake - 1] = std::make_unique<CSnowflake>();
  m_renderers[kFractalTree - 1] = std::make_unique<CFracTree>();
  m_renderers[kPowermeter - 1] = std::make_unique<CPowerOut>();
}

CVisRenderer* CVisualHost::GetRenderer(int index) const {
  return index >= 1 && index <= kRenderers ? m_renderers[index - 1].get() : nullptr;
}

int CVisualHost::Render(const SVideoSlot& slot, int width, int height, BITMAPINFOHEADER* frame,
                        CVideoAudioAnalyzer* sound) {
  // Index 0 would be the outside visualiser, which is never created.
  if (slot.rendererIndex == kClassical) return 0;
  CVisRenderer* renderer = GetRenderer(slot.rendererIndex);
  if (renderer == nullptr || frame == nullptr || width <= 0 || height <= 0) return 0;
  uint8_t* pixels = reinterpret_cast<uint8_t*>(frame) + sizeof(BITMAPINFOHEADER);
  const int bytes = CVisRenderer::StrideOf(width) * height;
  if (slot.keepPicture == 0) std::memset(pixels, 0, static_cast<size_t>(bytes));
  renderer->SetParameters(slot.rendererFlags, slot.rendererPath.c_str());
  renderer->Render(pixels, bytes, width, height, 0, sound);
  return 1;
}

CVisualHost* GetVisualHost() {
  static CVisualHost host;
  return &host;
}

int RenderVisualiserSlot(BITMAPINFOHEADER* frame, int width, int height, SVideoSlot* slot,
                         CVideoAudioAnalyzer* sound) {
  if (slot == nullptr) return 0;
  CVisualHost* host = GetVisualHost();
  if (slot->rendererIndex > 0) return host->Render(*slot, width, height, frame, sound);
  // The outside visualiser's picture would be stretched over the frame;
  // there is none without it.
  if (host->IsVisualizerCreated() == 0 || host->Render(*slot, width, height, frame, sound) == 0) return 0;
  return host->GetPicture() != nullptr ? 1 : 0;
}
