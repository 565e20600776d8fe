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

// What a control request asks (its `command`). A plain enumeration: the
// request's field is the number, which callers outside the effects fill in too.
enum EffectControlCommand : int32_t {
  kEffectGetValue = 0,        // result: the parameter's value
  kEffectGetRange = 1,        // result, result2, result3: minimum, maximum, default
  kEffectSetValue = 2,        // the parameter to `value`
  kEffectGetPresetCount = 3,  // result
  kEffectGetPresetName = 4,   // name: preset `value`'s own name
  kEffectGetPresetDisplayName = 5,  // name: preset `value`'s shown name
  kEffectGetCurrentPreset = 6,      // result: the current preset's index (fails without one)
  kEffectApplyPreset = 7,           // preset `value`
  kEffectStartChain = 8,  // a control without effect: the chain plays globally
  kEffectStopChain = 9,
  kEffectSetEnabled = 10,  // on for a non-zero `value`; result: the state before
  kEffectGetEnabled = 11,  // result: 1 on, 0 off
};

struct EffectControlRequest {
  CAudioEffect* chain = nullptr;
  int32_t effectId = 0;
  int32_t command = kEffectGetValue;  // an EffectControlCommand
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
