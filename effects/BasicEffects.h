#pragma once
// The small effects that complete the base: the volume setting, the two
// format converters between the effects of a chain, and the do-nothing
// effect that stands in for one that cannot be created.

#include "effects/AudioEffect.h"

// A stereo volume kept in four equivalent descriptions: dB per side
// (registered parameters 0 and 1), linear gains (2, 3), balance (4) and
// master level (5, 65535 = unity). It has no DSP of its own: it holds the
// setting for whoever reads its parameters.
class CVolume : public CAudioEffect {
public:
  CVolume(float leftGain, float rightGain);
  int GetEffectId(int = 0) override { return 192; }
  bool GetParamRangeById(int id, float* minimum, float* maximum, float* defaultValue) override;
  float GetParamValueById(int id) override;
  void SetParamValueById(int id, float value, bool notify = true, bool clamp = false) override;
  void SetParamValueByIndex(int index, float value, bool notify = true, bool clamp = false) override;

private:
  void SyncParameters(int changedId);
  void SyncFromDb();
  void SyncFromBalance();

  float m_leftGain = 1.0f;
  float m_rightGain = 1.0f;
  float m_balance = 0.0f;
  int32_t m_masterLevel = 65535;
};

class CAFXShortFloatConverter : public CAudioEffect {
public:
  CAFXShortFloatConverter() : CAudioEffect(0, 0x393) {}
  int GetEffectId(int = 0) override { return 15; }
  std::wstring GetName() override { return L"short to float converter"; }
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
};

class CAFXMonoStereoConverter : public CAudioEffect {
public:
  CAFXMonoStereoConverter() : CAudioEffect(0, 0x38B) {}
  int GetEffectId(int = 0) override { return 17; }
  std::wstring GetName() override { return L"mono to stereo converter"; }
};

class CNULLEffect : public CAudioEffect {
public:
  CNULLEffect() : CAudioEffect(kSwitchOff, 3) {}
  int GetEffectId(int = 0) override { return 3; }
};
