#pragma once
// The video effects joined to the video engine: the chain that runs each
// slot's effects, installed as the engine's effect chain.

class CVidEffChain;

class CJorvoSetup;
struct SPhotoEffectEntry;

#include "platform/win32/base/Types.h"

// Installs the chain (and the image-library and stroboscope groups its
// effects need), the effects' reader of the frame's audio analysis, the
// bitmap effects of the mirror, flip, grey and negative entries and the
// stroboscopes' tempo (the active deck's arrangement) once.
void InstallVideoEffects();
// The tempo (beats per minute) of an arrangement as the stroboscopes time
// by it; 0 without one.
double ArrangementTempo(CJorvoSetup* setup);
// The built-in effects and visual presets, made once, on the video engine
// thread before its first frame.
void BuildVideoEffectCatalogueOnce();
// The process-wide chain the engine's slots run through.
CVidEffChain& VideoEffectsChain();
// The effects of `keys` with the entries as their parameters (key set,
// index as the parameter id, value) at once on a picture through the
// process-wide chain; the photo-effect runner (installed by
// InstallVideoEffects) calls it while the video engine runs.
int ApplyPhotoEffectList(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes,
                         int width, int height, int code);
// The five interactive visuals of the video window (mouse response,
// displace A, B and C, iso speed; keys 105, 109, 110, 111, 112), made on
// the engine thread when the effect registry holds none of them (the first
// start, and every start after the registry ended with its engine) and
// installed as the engine's interactive visuals at every engine start.
void CreateInteractiveVisualsOnce();
