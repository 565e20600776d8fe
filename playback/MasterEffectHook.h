#pragma once
// The seam through which the play engine runs unit 0's mix through the
// master effect. The effects library lives above the engine; it registers
// a factory, and every engine made afterwards gets its own hook object.
// All calls come with the engine lock held.

class CAudioBuffer;
class CAudioEffect;

class IEngineMasterEffect {
 public:
  virtual ~IEngineMasterEffect() = default;
  // The engine's buffers were allocated (blocks of `blockFrames`): the
  // master is made anew.
  virtual void OnDevicesOpened(int blockFrames) = 0;
  // The engine's buffers are freed: the master goes with them.
  virtual void OnDevicesFreed() = 0;
  // `frames` float stereo frames of `buffer` from frame `offset`.
  virtual void Process(CAudioBuffer* buffer, int offset, int frames) = 0;
  // Frames of delay the master adds (recomputed).
  virtual int GetLatency() = 0;
  // The master chain, null while there is none.
  virtual CAudioEffect* GetChain() = 0;
};

using MasterEffectFactory = IEngineMasterEffect* (*)();
// The factory of the engines made from now on (null: no master effect).
void SetMasterEffectFactory(MasterEffectFactory factory);
IEngineMasterEffect* CreateEngineMasterEffect();
