#pragma once
// "Brilliance Enhancer" (effect id 239): restores or adds high-frequency
// brilliance to dull material (low-bit-rate files, tape recordings) by
// adding an octave-up copy of an upper-middle band through the spectral
// frame engine of dsp/. The effect keeps the parameters and presets,
// reports its latency and hands each block to the engine.

#include <memory>

#include "effects/AudioEffect.h"

struct SpectralFrameEngine;
struct BrillianceSettings;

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
  // The engine for the current geometry (made anew when the frame mode,
  // the resolution or the channels change); null for a bad width.
  SpectralFrameEngine* Engine(int channels);
  void ReadSettings(BrillianceSettings& settings);
  int Run(void* buffer, int bytes);

  std::unique_ptr<SpectralFrameEngine> m_engine;
  int m_engineMode = -1;
  int m_engineResolution = -1;
  bool m_primed = false;
};
