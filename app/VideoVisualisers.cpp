#include "app/VideoVisualisers.h"

#include <algorithm>
#include <memory>

#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "visuals/effects/EffectCatalogue.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/visualisers/SpectrumVisualisers.h"
#include "visuals/visualisers/VisualHost.h"
#include "visuals/visualisers/VisualiserArrangement.h"

namespace {

// Unit 0 of the play engine as the analyser reads it: the ring of the
// 16-bit frames it was last given (its tap) and how far its output is
// queued ahead of what is heard.
class CPlayEngineAudioSource final : public IVideoAudioSource {
 public:
  bool IsAvailable() override {
    CPlayEngine* engine = GetPlayEngine();
    return engine != nullptr && !engine->IsOutputClosed() && engine->GetPlayUnit(0) != nullptr;
  }
  bool GetOutputRing(const int16_t** frames, int* ringFrames, int* writePosition) override {
    CPlayEngine* engine = GetPlayEngine();
    CPlayUnit* unit = engine != nullptr ? engine->GetPlayUnit(0) : nullptr;
    CAudioBuffer* ring = unit != nullptr ? unit->GetTapRing() : nullptr;
    if (ring == nullptr || ring->GetFormat() != CAudioBuffer::eFormat16 || ring->GetFrameCount() == 0) return false;
    *frames = static_cast<const int16_t*>(ring->GetFramePointer(0));
    *ringFrames = static_cast<int>(ring->GetFrameCount());
    *writePosition = unit->GetTapWritePosition();
    m_ringFrames = *ringFrames;
    return *frames != nullptr;
  }
  int GetOutputDelay() override {
    CPlayEngine* engine = GetPlayEngine();
    CPlayUnit* unit = engine != nullptr ? engine->GetPlayUnit(0) : nullptr;
    const int queued = unit != nullptr ? unit->GetWritableSamples() : 0;
    // The tap holds only its own length of the past: a window that would
    // start before it, or run into frames not yet written, is kept inside.
    return std::clamp(queued, CVideoAudioAnalyzer::kWindowFrames,
                      std::max(CVideoAudioAnalyzer::kWindowFrames, m_ringFrames));
  }
  int64_t GetSamplePosition() override {
    CPlayEngine* engine = GetPlayEngine();
    return engine != nullptr ? engine->GetSamplePosition() : 0;
  }

 private:
  int m_ringFrames = 0;
};

CPlayEngineAudioSource g_source;

// Bars in the current video palette with the gradient moving with the
// level: the look of the program's "Spektrum".
constexpr DWORD kSpectrumFlags = CAnalyzer::kPaletteMode | CAnalyzer::kDynamicGradients;

// The spectrum, and for "no visual" the renderer that draws nothing into
// the frame cleared black, so the screen does not keep the last bars.
std::unique_ptr<IVideoArrangement> MakeBuiltInVisual(int kind) {
  if (kind == CVideoEngine::kVisualAnalyzer) {
    return std::make_unique<CVisualiserArrangement>(CVisualHost::kAnalyzer, kSpectrumFlags);
  }
  if (kind == CVideoEngine::kVisualPowerOut) return std::make_unique<CVisualiserArrangement>(CVisualHost::kPowermeter, 0);
  if (kind == CVideoEngine::kVisualNone) return std::make_unique<CVisualiserArrangement>(CVisualHost::kDummy1, 0);
  return nullptr;
}

// The catalogue's visual host: the one host of the visualisers, made on
// the engine thread as the catalogue is built. Its outside visualiser has
// no items here, so keys 64 to 95 select nothing.
void CreateVisualHost() { GetVisualHost(); }
// What the visual-selection group hands the host each frame.
void SelectVisuals(uint32_t mask) { GetVisualHost()->SetSelectedItems(static_cast<int>(mask)); }
void VisualHostCommand(int command, int value) { GetVisualHost()->SendCommand(command, value); }
void VisualHostVariant(int item, uint32_t variant) { GetVisualHost()->SelectVariant(item, variant); }

}  // namespace

void InstallVideoVisualisers() {
  SetVidEffVisualHostFactory(&CreateVisualHost);
  VidEffVisualHostSink sink;
  sink.selectVisuals = &SelectVisuals;
  sink.command = &VisualHostCommand;
  sink.selectVariant = &VisualHostVariant;
  SetVidEffVisualHostSink(sink);
  SetVideoAudioSource(&g_source);
  SetVideoVisualiserRenderer(&RenderVisualiserSlot);
  SetVideoBuiltInVisual(&MakeBuiltInVisual);
}


