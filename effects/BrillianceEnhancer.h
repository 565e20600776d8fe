#pragma once
// "Brilliance Enhancer" (effect id 239): restores or adds high-frequency
// brilliance to dull material (low-bit-rate files, tape recordings) by
// adding an octave-up copy of an upper-middle band through the spectral
// frame engine of dsp/ (SpectralFrames.h). The effect keeps the parameters
// and presets, reports its latency, and feeds the engine, which pulls its
// input hop by hop, from a queue that holds the latency ahead of the
// block put out.
//
// Locks: none of its own; the block, the play switches and the parameter
// changes run under the effect lock, the spectral engine's pulls too.

#include <memory>

#include "effects/AudioEffect.h"

struct BrillianceSettings;
struct BrillianceFrames;

class CBrillianceEnhancer : public CAudioEffect {
public:
  enum : int {
    kMinFreq = 0,
    kThreshold = 1,
    kStrength = 2,
    kBypassEnhance = 3,
    kOriginalPhase = 4,
    kCorrecture = 5,
    kEnhancedOnly = 6,
    kModeFftFilter = 7,
    kInternResolution = 8,
    kHisto = 13,
    kScaleX = 15,
    kScaleY = 16,
    kAnalyseBuffer = 13,
    kDrawBuffer = 30,
  };
  CBrillianceEnhancer();
  std::wstring GetName() override { return L"Brilliance Enhancer"; }
  int GetEffectId(int = 0) override { return 239; }
  bool IsAudible(int = 0) override;
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override;
  int GetOwnLatency() override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
  int OnParamChanged(int id) override;

  // The frames between an input sample and its output for a frame mode:
  // 3051 for 4, 12026 for 8, else 0.
  static int LatencyOfMode(float mode);

protected:
  ~CBrillianceEnhancer() override;

private:
  void ReadSettings(BrillianceSettings& settings);
  // One block in place; `extraBytes` more input than the block (the
  // latency the chain held back) come first in `buffer` on a first block.
  int Run(void* buffer, int bytes, int extraBytes = 0);

  // The frame engine, its stream and input queue (made on first use).
  std::unique_ptr<BrillianceFrames> m_frames;
  bool m_primed = false;
};
