/*
 * Turns calls from the effect windows into control requests or direct calls on the engine's master
 * chain. Controls go through Request, which fills a request and passes it to ControlEngineMaster,
 * where the control number is resolved to an effect and parameter. Plug-in lookup, removal and
 * bypass fetch the chain themselves and hold the engine lock while they use it. Fader positions
 * are converted here, so the effects see only parameter values.
 */
#include "effects/MasterControls.h"

#include <cmath>

#include "effects/AudioEffect.h"
#include "effects/EffectChain.h"
#include "effects/MasterEffect.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/PlayEngine.h"

namespace {

// Rows of the control table in MasterEffect.cpp: 23 addresses effect 400 and 24 effect 245.
// Neither names a parameter, which the enable commands do not need.
constexpr int kLimiterControl = 23;
constexpr int kHeadphoneControl = 24;

int Request(CPlayEngine* engine, int control, int command, float value, EffectControlRequest* out = nullptr) {
  EffectControlRequest r;
  r.controlId = control;
  r.command = command;
  r.value = value;
  const int result = ControlEngineMaster(engine, &r);
  if (out)
    *out = r;
  return result;
}

void Switch(CPlayEngine* engine, int control, bool on) { Request(engine, control, kEffectSetEnabled, on ? 1.0f : 0.0f); }

bool IsOn(CPlayEngine* engine, int control) {
  EffectControlRequest r;
  // A failed request reads as off.
  return Request(engine, control, kEffectGetEnabled, 0, &r) >= 0 && std::fabs(r.result) > 1e-6f;
}

}  // namespace

CAudioEffect* GetMasterDirectXEffect(CPlayEngine* engine, int slot) {
  if (slot != 1)
    return nullptr;
  CEngineLockHold hold(engine);
  CAudioEffect* chain = GetEngineMasterChain(engine);
  return chain ? chain->FindFirst(10, 0) : nullptr;
}

void RemoveMasterDirectXEffects(CPlayEngine* engine) {
  CEngineLockHold hold(engine);
  auto* chain = dynamic_cast<CAudioEffChain*>(GetEngineMasterChain(engine));
  if (!chain)
    return;
  // The search starts afresh after each removal. A removal that fails ends the loop, which would
  // otherwise find the same plug-in again.
  while (CAudioEffect* plugin = chain->FindFirst(10, 0))
    if (chain->Remove(plugin, true) != 0)
      break;
}

void SetMasterBypass(CPlayEngine* engine, bool bypass) {
  CEngineLockHold hold(engine);
  if (CAudioEffect* chain = GetEngineMasterChain(engine))
    chain->SetBypass(bypass, 0, false);
}

bool IsMasterBypassed(CPlayEngine* engine) {
  CEngineLockHold hold(engine);
  CAudioEffect* chain = GetEngineMasterChain(engine);
  return chain && chain->IsBypassed(1);
}

void SetEqBandPos(CPlayEngine* engine, int band, int position) {
  if (band < 0 || band > 9)
    return;
  // Controls 5 to 14 are the ten bands. Position 0 gives -12.5, 63 gives 0 and 126 gives 12.5.
  Request(engine, 5 + band, kEffectSetValue, (float(position) * 50.0f / 126.0f - 25.0f) * 0.5f);
}

int GetEqBandPos(CPlayEngine* engine, int band) {
  if (band < 0 || band > 9)
    return -1;
  EffectControlRequest r;
  if (Request(engine, 5 + band, kEffectGetValue, 0, &r) < 0)
    return -1;
  // Inverts the formula of SetEqBandPos; the added 0.5 rounds, since the cast truncates. A value
  // of 0 gives 63.
  return int((r.result * 2.0f + 25.0f) * 126.0f / 50.0f + 0.5f);
}

float GetControlValue(CPlayEngine* engine, int control) {
  EffectControlRequest r;
  return Request(engine, control, kEffectGetValue, 0, &r) >= 0 ? r.result : 0.0f;
}

bool GetControlRange(CPlayEngine* engine, int control, float* minimum, float* maximum, float* defaultValue) {
  EffectControlRequest r;
  if (Request(engine, control, kEffectGetRange, 0, &r) < 0)
    return false;
  if (minimum)
    *minimum = r.result;
  if (maximum)
    *maximum = r.result2;
  if (defaultValue)
    *defaultValue = r.result3;
  return true;
}

int GetControlPos(CPlayEngine* engine, int control) {
  if (control == -1)
    return -1;
  // Held across both requests, so the range and the value come from the same chain.
  CEngineLockHold hold(engine);
  float minimum = 0, maximum = 0, defaultValue = 0;
  // An empty range is refused, as the division below needs a positive extent.
  if (!GetControlRange(engine, control, &minimum, &maximum, &defaultValue) || !(maximum > minimum))
    return -1;
  return int((GetControlValue(engine, control) - minimum) / (maximum - minimum) * 126.0f + 0.5f);
}

void SetControlPos(CPlayEngine* engine, int control, int position) {
  CEngineLockHold hold(engine);
  float minimum = 0, maximum = 0, defaultValue = 0;
  // Without a readable range nothing is sent. Over a range of 0 to 10, position 63 sets 5.
  if (GetControlRange(engine, control, &minimum, &maximum, &defaultValue))
    Request(engine, control, kEffectSetValue, (maximum - minimum) * float(position) / 126.0f + minimum);
}

void SetControlValue(CPlayEngine* engine, int control, float value) { Request(engine, control, kEffectSetValue, value); }

void ApplyControlPreset(CPlayEngine* engine, int control, int preset) { Request(engine, control, kEffectApplyPreset, float(preset)); }

void SetLimiter(CPlayEngine* engine, bool on) { Switch(engine, kLimiterControl, on); }
bool IsLimiterOn(CPlayEngine* engine) { return IsOn(engine, kLimiterControl); }
void SetHeadphoneSurroundOn(CPlayEngine* engine, bool on) { Switch(engine, kHeadphoneControl, on); }
bool IsHeadphoneSurroundOn(CPlayEngine* engine) { return IsOn(engine, kHeadphoneControl); }
