#pragma once
// The reverb effects: a classic reverb of twelve damped combs and four
// all-pass stages computed here ("vintage mode" below 1), and the
// algorithmic reverb engine of dsp/ whose room program "vintage mode" 1 to
// 10 selects. CReverbNone only changes the defaults of CReverb.
//
// Locks: the reverb's section guards the classic memory, its line lengths
// and the engine reverb's state. Play start and stop, parameter changes and
// the block hold the effect lock when they take it: effect lock, then
// section.

#include <cstdint>

#include "dsp/Reverb.h"
#include "effects/AudioEffect.h"
#include "platform/win32/kernel/Sync.h"

class CReverb : public CAudioEffect {
public:
  static constexpr int kLines = 16;
  static constexpr int kCombs = 12;

  CReverb() : CReverb(true) {}
  int GetEffectId(int = 0) override { return 22; }
  bool IsActive() override;
  int DefineParameters() override;
  int OnGlobalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStart() override;
  int OnLocalPlayStop() override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  int OnParamChanged(int id) override;

  // The classic reverb's set-up, for the tests.
  int GetLineLength(int line) const { return m_lengths[line]; }
  float GetCombGain(int comb) const { return m_gains[comb]; }
  int GetTotalLength() const { return m_total; }
  bool HasClassicMemory() const { return m_memory != nullptr; }
  // Whether the classic memory holds nothing but zeros.
  bool ClassicMemoryIsZero() const;

protected:
  explicit CReverb(bool defineParameters);
  ~CReverb() override;
  int VintageMode();
  int SampleRate();
  // Hands the parameters to the engine reverb as its settings.
  bool ApplyEngineSettings(int rate, int mode);
  // Starts the engine's state for the current rate when it is not started.
  void PrepareEngine();
  void FreeClassicMemory();
  int RenderEngine(void* buffer, int bytes);
  int RenderClassic(void* buffer, int bytes);

  ReverbEngine m_engine;
  CRITICAL_SECTION m_section;
  float* m_memory = nullptr;
  int m_total = 0;
  int m_memoryBytes = 0;
  int m_lengths[kLines] = {};
  int m_cursors[kLines] = {};
  float m_gains[kCombs] = {};
  float m_lowpass[kLines] = {};
  float m_firstReflection = 0, m_reverbTime = 0, m_mix = 0, m_cutoff = 0;
  int m_engineRate = 44100;
};

class CEasyReverb : public CReverb {
protected:
  explicit CEasyReverb(bool defineParameters) : CReverb(defineParameters) {}
  ~CEasyReverb() override = default;
};

class CReverbNone : public CEasyReverb {
public:
  CReverbNone();
  int GetEffectId(int = 0) override { return 24; }
  int DefineParameters() override;

protected:
  ~CReverbNone() override = default;
};
