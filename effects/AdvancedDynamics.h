#pragma once
// "Advanced Dynamics": the look-ahead compressor, limiter and expander of
// the master chain (maximizer to leveler presets). The class registers the
// parameters and presets, computes its look-ahead and hands every block to
// its dynamics object in dsp/, which reads the parameters back through the
// link operations below.
//
// Locks: none of its own. The block, the play switches and the parameter
// changes run under the effect lock, and so do the dynamics object's calls
// back through the link (they come from inside ProcessBlock).

#include "dsp/Multiband.h"
#include "effects/AudioEffect.h"
#include "effects/FxBridgeLink.h"

class VIzeReredozu : public CAudioEffect, public IMultibandEffectLink {
public:
  explicit VIzeReredozu(int effectId = 237);

  std::wstring GetName() override { return L"Advanced Dynamics"; }
  int GetEffectId(int = 0) override { return m_effectId; }
  int OnGlobalPlayStart() override;
  int OnLocalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStop() override;
  int GetOwnLatency() override;
  int DoCalc(void* buffer, int bytes, AudioChannelSet* channels) override;
  int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels) override;
  int OnParamChanged(int id) override;
  int Reconfigure(int formatChanges, int otherChanges) override;

  // Both in frames.
  void GetLookAheadLengths(int* lookAhead, int* ringLength);
  MBFXObject* GetDynamicsObject() const { return m_dynamics; }

  // IMultibandEffectLink
  int LinkEffectId() override { return m_effectId; }
  bool LinkGetParam(int id, float* value) override;
  bool LinkSetParam(int id, float value) override;
  bool LinkIsBypassed() override { return IsBypassed(); }
  void LinkApplyPendingChanges() override { ApplyPendingChanges(); }
  int LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) override;
  void LinkLookAheadLengths(int* lookAhead, int* ringLength) override { GetLookAheadLengths(lookAhead, ringLength); }
  int LinkSampleRate() override { return m_sampleRate; }

protected:
  ~VIzeReredozu() override;

private:
  int StartPlay();
  int StopPlay();
  bool EnsureDynamicsObject();

  int m_effectId;
  MBFXObject* m_dynamics = nullptr;
  // This effect in its dynamics object's dynamics slot and as the bridge's
  // own effect.
  CAudioEffectBridgeLink m_bridgeLink{this};
  bool m_transferring = false;
};
