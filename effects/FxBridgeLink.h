#pragma once
// An audio effect as seen by the DSP object's parameter bridge: parameters
// by id with their ranges, bypass (state flag 1) and switched off (state
// flag 2), float data blocks and byte data parameters. Parameters and
// switches go through the effect's public operations, which take the
// effect lock; a data block is found under it but handed out and written
// without it, so its users are the numeric cores on the block path, which
// runs under the effect lock.

#include "dsp/FxParamBridge.h"

class CAudioEffect;

class CAudioEffectBridgeLink : public IFxBridgeEffect {
public:
  // roomConvolution: the effect is the real-time room convolution.
  explicit CAudioEffectBridgeLink(CAudioEffect* effect, bool roomConvolution = false)
      : m_effect(effect), m_roomConvolution(roomConvolution) {}
  virtual ~CAudioEffectBridgeLink() = default;

  CAudioEffect* Effect() const { return m_effect; }

  bool BridgeFindParam(int id, float* value, float* minimum, float* maximum, float* defaultValue) override;
  void BridgeSetParam(int id, float value, bool notify) override;
  bool BridgeStateFlag(int flag) override;
  void BridgeSetBypass(bool on) override;
  void BridgeSwitchOn() override;
  float* BridgeDataBlock(int id, int count) override;
  bool BridgeSendData(int id, const void* data, int length) override;
  bool BridgeIsRoomConvolution() override { return m_roomConvolution; }

private:
  CAudioEffect* m_effect;
  bool m_roomConvolution;
};
