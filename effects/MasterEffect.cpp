/*
 * Builds the engine's master chain, runs output blocks through it and answers control requests on
 * its effects. CEngineMaster ties the chain's life to the engine's devices: opening them builds
 * it, each Process call passes through RunMembers, and freeing them empties and releases it.
 * RunMembers starts members on demand and switches them before they calculate. Callers reach the
 * chain through the engine functions near the end, which hold the engine lock while ControlEffect
 * resolves the control number and carries out the command.
 */
#include "effects/MasterEffect.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "effects/AudioEffect.h"
#include "effects/EffectSettingsFile.h"
#include "effects/EffectChain.h"
#include "effects/EffectParameters.h"
#include "effects/EffectFactory.h"
#include "playback/EffectSettingsStore.h"
#include "playback/AudioBuffer.h"
#include "playback/MasterEffectHook.h"
#include "playback/PlayEngine.h"
#include "platform/win32/kernel/Sync.h"

const int kMasterEffectIds[12] = {237, 171, 239, 101, 24, 41, 10, 245, 400, 0, 0, 0};

namespace {

constexpr int kFloatStereo = 7;

bool IsGlobalPlaying(CAudioEffect* e) { return (e->GetStateWord() & EFFECT_GLOBAL_PLAYING) != 0; }
bool IsLocalPlaying(CAudioEffect* e) { return (e->GetStateWord() & EFFECT_LOCAL_PLAYING) != 0; }

// The effect and parameter a control addresses; false for a control
// outside the table.
bool MapControl(int control, int* effectId, int* parameterId) {
  struct Row {
    int effect;
    int parameter;  // -1: the request's own
  };
  // Indexed by control number: control 5 is parameter 0 of effect 101, control 16 is parameter 2
  // of effect 24. The order of the rows is therefore part of the interface, and MasterControls.cpp
  // relies on it for the bands and the two switches.
  static const Row kRows[28] = {
      {171, -1}, {171, 0},  {239, -1}, {239, 2},  {101, -1}, {101, 0},  {101, 1},  {101, 2},  {101, 3},  {101, 4},
      {101, 5},  {101, 6},  {101, 7},  {101, 8},  {101, 9},  {24, -1},  {24, 2},   {24, 1},   {41, -1},  {41, 0},
      {41, 1},   {237, -1}, {237, 11}, {400, -1}, {245, -1}, {245, 1303}, {245, 1301}, {245, 1302},
  };
  // These two keep the effect and parameter the caller put in the request, so effects outside the
  // table can be addressed too.
  if (control == 28 || control == -1)
    return true;
  if (control < 0 || control >= 28)
    return false;
  *effectId = kRows[control].effect;
  if (kRows[control].parameter >= 0)
    *parameterId = kRows[control].parameter;
  return true;
}

// Starts a member for the master's blocks; 0 when it plays.
int StartMember(CAudioEffect* member) {
  // The global start comes first, and its failure skips the local one. A member already playing
  // both ways costs only these two tests, so this can run for each block.
  if (!IsGlobalPlaying(member)) {
    AudioPlayFormat format = MasterPlayFormat();
    const int r = member->GlobalPlayStart(&format);
    if (r != 0)
      return r;
  }
  if (IsLocalPlaying(member))
    return 0;
  member->SetInfo(4, kFloatStereo);
  member->SetInfo(5, kFloatStereo);
  return member->LocalPlayStart(0);
}

void RunMembers(CAudioEffect* chain, float* frames, int count) {
  if (!chain || !frames || count <= 0)
    return;
  CAudioEffect* first = chain->FindFirst(0, 128);
  // The first member found with flag 128 stands for the whole chain: if it is not playing
  // globally, for instance right after a build, the chain is started and its latency worked out
  // again.
  if (first && !IsGlobalPlaying(first)) {
    StartMasterChain(chain);
    chain->GetLatency(true);
  }
  chain->BeginEnum();
  for (CAudioEffect* member = chain->FindFirst(0, 0); member; member = chain->FindNext(0, 0)) {
    // A member that cannot start sits this block out and is tried again.
    if (StartMember(member) != 0)
      continue;
    const int id = member->GetEffectId();
    // Effects 400 and 245 are not switched here, because limiter and headphone controls set their
    // enabled state and a switch by audibility would overwrite it each block. Effect 400 is
    // instead put back on preset 0 whenever its parameter 6 is not 3.
    if (id == 400) {
      if (std::fabs(member->GetParamValueById(6) - 3.0f) > 1e-6f)
        member->ApplyPreset(0);
    } else if (id != 245) {
      bool on = member->IsAudible();
      // Effect 237 stays off while its parameter 6 is 3, audible or not.
      if (id == 237 && std::fabs(member->GetParamValueById(6) - 3.0f) <= 1e-6f)
        on = false;
      // SetEnabled is called only on a change, not for each block.
      if (member->IsEnabled() != on)
        member->SetEnabled(on, 0, false);
    }
    uint8_t fillContext[64] = {};
    EffectCalcRequest request;
    request.buffer = frames;
    // A stereo frame is two 4-byte floats, so 512 frames make 4096 bytes. Each member gets the
    // same frames pointer.
    request.bytes = count * 8;
    request.wanted = -1;
    request.fillContext = fillContext;
    request.channels = nullptr;
    member->Calc(request);
  }
  chain->EndEnum();
}

}  // namespace

AudioPlayFormat MasterPlayFormat() {
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  format.maximumBlock = -1;
  format.minimumBlock = -1;
  format.sampleRate = 44100;
  format.extra = 0;
  return format;
}

void BuildMasterChain(CAudioEffect** holder) {
  if (!holder)
    return;
  // The old chain is released before the new one is made, so a non-null holder must point to a
  // valid chain.
  if (*holder)
    (*holder)->Release();
  AudioPlayFormat format;
  format.sampleRate = 44100;
  *holder = CreateEffectChain(kMasterEffectIds, 12, &format);
}

bool StartMasterChain(CAudioEffect* chain) {
  if (!chain)
    return false;
  bool started = false;
  chain->BeginEnum();
  // Stopping is a pass of its own, so that members already playing are also started again with the
  // master format. One that still plays after its stop is left as it is below.
  for (CAudioEffect* m = chain->FindFirst(0, 128); m; m = chain->FindNext(0, 128))
    if (IsGlobalPlaying(m))
      m->GlobalPlayStop();
  for (CAudioEffect* m = chain->FindFirst(0, 128); m; m = chain->FindNext(0, 128)) {
    if (IsGlobalPlaying(m))
      continue;
    AudioPlayFormat format = MasterPlayFormat();
    if (m->GlobalPlayStart(&format) >= 0)
      started = true;
  }
  chain->EndEnum();
  return started;
}

void ProcessMasterChain(CAudioEffect* chain, CAudioBuffer* buffer, int item, int frames) {
  // A block that is not float stereo or reaches past the buffer is left unprocessed. The sum is
  // taken in 64 bits because an item near 2147483647 plus the frames would overflow an int; the
  // negative test before it keeps the cast from wrapping.
  if (!buffer || item < 0 || frames <= 0 || buffer->GetFormat() != CAudioBuffer::eFormatFloat ||
      buffer->GetChannels() != 2 || uint64_t(item) + uint64_t(frames) > buffer->GetFrameCount())
    return;
  RunMembers(chain, static_cast<float*>(buffer->GetFramePointer(item)), frames);
}

void ProcessMasterBlock(CAudioEffect* chain, float* frames, int count) { RunMembers(chain, frames, count); }

int ControlEffect(EffectControlRequest* request) {
  if (!request || !request->chain)
    return -2;
  CAudioEffect* chain = request->chain;
  int effectId = request->effectId;
  int parameterId = int(request->parameterId);
  if (!MapControl(request->controlId, &effectId, &parameterId))
    return -2;
  // The resolved address is written back, so after a request for control 5 the caller reads effect
  // 101, parameter 0.
  request->effectId = effectId;
  request->parameterId = float(parameterId);
  // Only controls 28 and -1 can get here with a negative id, as the table holds none. Such a
  // request concerns the whole chain, and only start and stop are accepted.
  if (effectId < 0) {
    if (request->command == kEffectStartChain) {
      AudioPlayFormat format = MasterPlayFormat();
      return chain->GlobalPlayStart(&format);
    }
    if (request->command == kEffectStopChain)
      return chain->GlobalPlayStop();
    return -2;
  }
  // Held from the lookup to the last use of the effect.
  EffectLockGuard lock(chain, 40);
  CAudioEffect* effect = chain->FindFirst(effectId, 0);
  if (!effect)
    return -2;
  float minimum = 0, maximum = 0, defaultValue = 0;
  switch (request->command) {
    case kEffectGetValue:
    case kEffectGetRange:
    case kEffectSetValue:
      // Reading the range also tests that the effect has this parameter, so a value is neither
      // read nor written for an unknown one.
      if (!effect->GetParamRangeById(parameterId, &minimum, &maximum, &defaultValue))
        return -2;
      if (request->command == kEffectGetValue) {
        request->result = effect->GetParamValueById(parameterId);
      } else if (request->command == kEffectGetRange) {
        request->result = minimum;
        request->result2 = maximum;
        request->result3 = defaultValue;
      } else {
        effect->SetParamValueById(parameterId, request->value, true, false);
      }
      return 0;
    case kEffectGetPresetCount:
      request->result = float(effect->GetPresetCount());
      return 0;
    case kEffectGetPresetName:
    case kEffectGetPresetDisplayName: {
      const int index = int(request->value);
      const wchar_t* name = nullptr;
      if (request->command == kEffectGetPresetDisplayName)
        name = effect->GetPresetDisplayNameByIndex(index);
      else if (AudioEffectPreset* preset = effect->GetPreset(index))
        name = preset->name;
      // Cleared first, so a missing preset leaves an empty name and the request fails.
      request->name[0] = 0;
      if (name) {
        // wcsncpy writes no terminator when the source fills the count, so at most 259 characters
        // are copied and the last of the 260 places is set to zero.
        std::wcsncpy(request->name, name, 259);
        request->name[259] = 0;
      }
      return request->name[0] != 0 ? 0 : -2;
    }
    case kEffectGetCurrentPreset: {
      const int index = effect->GetCurrentPresetIndex();
      request->result = float(index);
      return index >= 0 ? 0 : -2;
    }
    case kEffectApplyPreset:
      effect->ApplyPreset(int(request->value));
      return 0;
    case kEffectSetEnabled:
    case kEffectGetEnabled: {
      // The result is taken before any switch: a value of 0 sent to an enabled effect returns 1
      // and turns it off. A value equal to the present state does nothing.
      const bool enabled = effect->IsEnabled();
      request->result = enabled ? 1.0f : 0.0f;
      if (request->command == kEffectSetEnabled && std::fabs(request->value - request->result) > 1e-6f)
        effect->SetEnabled(std::fabs(request->value) > 1e-6f, 0, false);
      return 0;
    }
    default:
      return -2;
  }
}

// ---- the engine's master ----

namespace {

class CEngineMaster final : public IEngineMasterEffect {
 public:
  // Covers a master destroyed with its devices still open; after an earlier free the null test
  // makes this a no-op.
  ~CEngineMaster() override { OnDevicesFreed(); }
  // Effects with their own block handling read the engine's block length.
  void OnDevicesOpened(int blockFrames) override {
    // Set ahead of the build, so the length is in place when the members are created.
    SetEngineBlockSize(blockFrames);
    BuildMasterChain(&m_chain);
  }
  void OnDevicesFreed() override {
    if (!m_chain)
      return;
    SetEngineBlockSize(0);
    if (auto* chain = dynamic_cast<CAudioEffChain*>(m_chain))
      chain->RemoveAll();
    m_chain->Release();
    // With the pointer null, Process does nothing and GetLatency returns 0 until devices open
    // again.
    m_chain = nullptr;
  }
  void Process(CAudioBuffer* buffer, int offset, int frames) override {
    ProcessMasterChain(m_chain, buffer, offset, frames);
  }
  int GetLatency() override { return m_chain ? m_chain->GetLatency(true) : 0; }
  CAudioEffect* GetChain() override { return m_chain; }

 private:
  CAudioEffect* m_chain = nullptr;
};

IEngineMasterEffect* NewEngineMaster() { return new CEngineMaster(); }

}  // namespace

namespace {

CAudioEffChain* ChainOf(CPlayEngine* engine) {
  // Null results from a missing engine, a missing master or a chain of another class, so callers
  // need a single test.
  IEngineMasterEffect* master = engine ? engine->GetMasterEffect() : nullptr;
  return master ? dynamic_cast<CAudioEffChain*>(master->GetChain()) : nullptr;
}

}  // namespace

CAudioEffect* GetEngineMasterChain(CPlayEngine* engine) {
  // This hold ends on return. A caller that goes on to use the chain must hold the engine lock
  // itself, as the functions in MasterControls.cpp do.
  CEngineLockHold hold(engine);
  return ChainOf(engine);
}

int ControlEngineMaster(CPlayEngine* engine, EffectControlRequest* request) {
  if (!request)
    return -2;
  CEngineLockHold hold(engine);
  // Whatever chain the caller put in is overwritten; a null one makes ControlEffect return -2.
  request->chain = ChainOf(engine);
  return ControlEffect(request);
}

int GetEngineMasterParamRecords(CPlayEngine* engine, AudioParamRecordSet* set) {
  CEngineLockHold hold(engine);
  CAudioEffChain* chain = ChainOf(engine);
  return chain ? chain->GetParamRecords(set) : 0;
}

int SetEngineMasterParamRecords(CPlayEngine* engine, AudioParamRecordSet* set) {
  CEngineLockHold hold(engine);
  CAudioEffChain* chain = ChainOf(engine);
  if (!chain)
    return 0;
  const int result = chain->SetParamRecords(set);
  // The new members start with the next block; the latency follows them.
  chain->GetLatency(true);
  return result;
}

void InstallMasterEffect() {
  // Only the factory is handed over here; the chain itself is made in OnDevicesOpened.
  SetMasterEffectFactory(&NewEngineMaster);
  // The controller's effect settings files are the master effect's.
  SetEffectSettingsStore(&AudioFxSettingsStore());
}

void RemoveMasterEffect() {
  SetEffectSettingsStore(nullptr);
  SetMasterEffectFactory(nullptr);
}
