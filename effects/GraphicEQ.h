#pragma once
// The ten-band graphic equaliser: a low shelf at 60 Hz, eight peaking
// bands and a high shelf at 16 kHz, each band's gain the band parameter
// times "dbScale".
//
// Locks: the equaliser's section guards the band records and their filter
// sections between a parameter change (which redesigns them) and the
// block; both run under the effect lock, which is taken first.

#include "effects/AudioEffect.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/EqSections.h"

class CGraphicEQ : public CAudioEffect {
public:
  static constexpr int kBands = 10;
  CGraphicEQ();
  int GetEffectId(int = 0) override { return 101; }
  bool IsActive() override;
  int OnLocalPlayStart() override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  int OnParamChanged(int id) override;
  // The gain in dB band `index` filters with.
  float GetBandGain(int index) const { return m_bands[index].gain; }
  // How often each band's coefficients were designed (for the tests).
  int GetDesignCount(int index) const { return m_designs[index]; }

protected:
  ~CGraphicEQ() override;

private:
  void Design(int first, int count);

  CRITICAL_SECTION m_section;
  EqBandRecord m_bands[kBands];
  EqSection m_sections[kBands];
  int m_designs[kBands] = {};
};
