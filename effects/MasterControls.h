#pragma once
// The play engine's operations on its master effect, for the effect
// windows: bypass, the controls of the control table as values, ranges and
// fader positions 0..126, presets, the limiter and headphone surround
// switches. Each takes the engine lock, then the effect lock; without an
// engine or a master chain they change nothing.

class CAudioEffect;
class CPlayEngine;

// The chain's first DirectX plug-in effect (id 10) for slot 1, else null.
CAudioEffect* GetMasterDirectXEffect(CPlayEngine* engine, int slot);
// Removes every DirectX plug-in effect from the master chain.
void RemoveMasterDirectXEffects(CPlayEngine* engine);
void SetMasterBypass(CPlayEngine* engine, bool bypass);
bool IsMasterBypassed(CPlayEngine* engine);

// The graphic equaliser's band (0..9) as a fader position 0..126.
void SetEqBandPos(CPlayEngine* engine, int band, int position);
int GetEqBandPos(CPlayEngine* engine, int band);

float GetControlValue(CPlayEngine* engine, int control);
bool GetControlRange(CPlayEngine* engine, int control, float* minimum, float* maximum, float* defaultValue);
// -1 for control -1 or when the range cannot be read.
int GetControlPos(CPlayEngine* engine, int control);
void SetControlPos(CPlayEngine* engine, int control, int position);
void SetControlValue(CPlayEngine* engine, int control, float value);
void ApplyControlPreset(CPlayEngine* engine, int control, int preset);

void SetLimiter(CPlayEngine* engine, bool on);
bool IsLimiterOn(CPlayEngine* engine);
void SetHeadphoneSurroundOn(CPlayEngine* engine, bool on);
bool IsHeadphoneSurroundOn(CPlayEngine* engine);
