#pragma once
// The stereo enhancer (width between mono and the pure side signal, channel
// volumes, phase inversion, channel copy and swap) and the karaoke effect
// that keeps only width and volumes, its width defaulting to the side
// signal so that what both channels share (the lead vocal) cancels.
//
// Locks: the gains, width and copy mode change in OnParamChanged and are
// read by the block, both under the effect lock; the enhancer's own
// critical section is made with it but never taken.

#include "effects/AudioEffect.h"
#include "platform/win32/kernel/Sync.h"

class CEnhancer : public CAudioEffect {
public:
  CEnhancer() : CEnhancer(true) {}
  int GetEffectId(int = 0) override { return 171; }
  bool IsActive() override;
  bool IsAudible(int = 0) override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  int OnParamChanged(int id) override;

  float GetLeftGain() const { return m_leftGain; }
  float GetRightGain() const { return m_rightGain; }
  float GetWidth() const { return m_width; }
  int GetCopyMode() const { return m_copyMode; }

protected:
  explicit CEnhancer(bool registerParameters);
  ~CEnhancer() override;

private:
  // A parameter's value, 0 for an id the effect does not have.
  float ValueOr0(int id);

  CRITICAL_SECTION m_section;
  float m_leftGain = 1.0f;
  float m_rightGain = 1.0f;
  float m_width = 0.0f;
  int m_copyMode = 0;
};

class CKaraoke : public CEnhancer {
public:
  CKaraoke();
  int GetEffectId(int = 0) override { return 172; }

protected:
  ~CKaraoke() override = default;
};
