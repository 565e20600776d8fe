#pragma once
// The master effect chain the play engine's output passes through, and the
// effect control requests through which the engine and the effect windows
// read and change its effects.

#include <cstdint>

class CAudioEffect;
class CAudioBuffer;
class CPlayEngine;
struct AudioPlayFormat;
struct AudioParamRecordSet;

// The master chain's members in order (ids without a class yet are left
// out when the chain is made).
extern const int kMasterEffectIds[12];

struct EffectControlRequest {
  CAudioEffect* chain = nullptr;
  int32_t effectId = 0;
  int32_t command = 0;
  int32_t controlId = 0;
  float parameterId = 0;
  float value = 0;
  float result = 0;
  float result2 = 0;
  float result3 = 0;
  wchar_t name[260] = {};
};

// Buffered with delay compensation, 44.1 kHz.
AudioPlayFormat MasterPlayFormat();

// Releases what `holder` points to and stores a new master chain there.
void BuildMasterChain(CAudioEffect** holder);
// Stops the members that play globally and starts them all with the master
// format; true when at least one start succeeded.
bool StartMasterChain(CAudioEffect* chain);
// Runs `frames` float stereo frames of `buffer` from frame `item` through
// the chain, switching each member by its audibility.
void ProcessMasterChain(CAudioEffect* chain, CAudioBuffer* buffer, int item, int frames);
// The same on a plain block of interleaved float stereo frames.
void ProcessMasterBlock(CAudioEffect* chain, float* frames, int count);
// 0 or positive on success, -2 on every failure.
int ControlEffect(EffectControlRequest* request);

// The engine's master chain (null without one) and the operations on it
// that callers outside the clock thread use: each takes the engine lock,
// then the effect lock. The request's chain is filled in.
CAudioEffect* GetEngineMasterChain(CPlayEngine* engine);
int ControlEngineMaster(CPlayEngine* engine, EffectControlRequest* request);
// 1 on success, 0 without a master chain or into a set that is not empty.
int GetEngineMasterParamRecords(CPlayEngine* engine, AudioParamRecordSet* set);
int SetEngineMasterParamRecords(CPlayEngine* engine, AudioParamRecordSet* set);

// Connects a master chain to the play engine's output (built with the
// engine's devices, released with them).
void InstallMasterEffect();
void RemoveMasterEffect();
