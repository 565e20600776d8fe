/*
 * Turns effect ids into ready objects and into display names. CreateEffect makes the object, gives
 * it the sample rate and then applies the preset belonging to the id, so several ids can share one
 * class and differ in their preset. CreateEffectChain fills a chain with effects made the same
 * way.
 */
#include "effects/EffectFactory.h"

#include "effects/AdvancedDynamics.h"
#include "effects/AudioEffect.h"
#include "effects/BasicEffects.h"
#include "effects/BrillianceEnhancer.h"
#include "effects/DirectXEffect.h"
#include "effects/EchoDelay.h"
#include "effects/EffectChain.h"
#include "effects/GraphicEQ.h"
#include "effects/Reverbs.h"
#include "effects/RoomSimulation.h"
#include "effects/StereoEnhancer.h"

namespace {

struct IdName {
  int id;
  const wchar_t* name;
};

// Naming and creation are separate: 42, 52 and 54, for example, have names here but no case in
// NewEffectOfId, so CreateEffect returns null for them.
const IdName kIdNames[] = {
    {0, L"Audio Effect"},
    {1, L"Audio Effect Chain"},
    {3, L"no effect"},
    {10, L"DirectX Effect"},
    {15, L"short to float converter"},
    {17, L"mono to stereo converter"},
    {22, L"Reverb"},
    {24, L"reverb"},
    {25, L"medium"},
    {26, L"long"},
    {27, L"short"},
    {28, L"huge"},
    {29, L"dark"},
    {30, L"Metallic"},
    {41, L"Echo/Delay Effect"},
    {42, L"Echo with Feedback"},
    {43, L"Robotize"},
    {44, L"Medium"},
    {45, L"Long"},
    {46, L"no echo"},
    {47, L"1/8 delay"},
    {48, L"1/4 delay"},
    {49, L"1/2 delay"},
    {50, L"normal"},
    {51, L"metallic"},
    {52, L"One Delay"},
    {53, L"one delay"},
    {54, L"MultiTap"},
    {55, L"multi tap"},
    {101, L"Graph EQ"},
    {141, L"tempo-pitch"},
    {148, L"tempo-pitch"},
    {150, L"Tempo-Pitch/Resample effect"},
    {171, L"Stereo Enhancer"},
    {172, L"Karaoke"},
    {237, L"Advanced Dynamics"},
    {239, L"Brilliance Enhancer"},
    {240, L"Room Simulation"},
    {245, L"Headphone Surround"},
    {400, L"Advanced Dynamics"},
};

// The preset an id applies after creation; -1 for none.
int PresetForId(int id) {
  if (id >= 24 && id <= 30)
    return id - 24;
  // The echo's ids cover presets 0 to 10 without overlap: 46 to 51 give 0 to 5, 53 gives 6, 55
  // gives 7, and 43 to 45 give 8 to 10, so 44 becomes 44 - 43 + 8 = 9.
  if (id >= 43 && id <= 45)
    return id - 43 + 8;
  if (id >= 46 && id <= 51)
    return id - 46;
  if (id == 53)
    return 6;
  if (id == 55)
    return 7;
  if (id == 239 || id == 240 || id == 245)
    return -1;
  return 0;
}

CAudioEffect* NewEffectOfId(int id) {
  switch (id) {
    case 1: return new CAudioEffChain(0, 3);
    case 3: return new CNULLEffect();
    case 10: return new CDirectXEffect();
    case 15: return new CAFXShortFloatConverter();
    case 17: return new CAFXMonoStereoConverter();
    case 22: return new CReverb();
    case 24: case 25: case 26: case 27: case 28: case 29: case 30: return new CReverbNone();
    case 41: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 53: case 55:
      return new CEchoDelay();
    case 101: return new CGraphicEQ();
    case 171: return new CEnhancer();
    case 172: return new CKaraoke();
    case 192: return new CVolume(1.0f, 1.0f);
    // One class serves both ids and is told which of them it was made for.
    case 237: case 400: return new VIzeReredozu(id);
    case 239: return new CBrillianceEnhancer();
    case 240: return new CConvolutionRT();
    case 245: return new CHeadphoneSurround();
    default: return nullptr;
  }
}

}  // namespace

std::wstring EffectIdName(int id) {
  for (const IdName& entry : kIdNames)
    if (entry.id == id)
      return entry.name;
  return L"unknown Effect ID";
}

CAudioEffect* CreateEffect(int id, AudioPlayFormat* format, int) {
  CAudioEffect* effect = NewEffectOfId(id);
  if (!effect)
    return nullptr;
  if (format && format->sampleRate > 0)
    effect->SetInfo(1, format->sampleRate);
  const int preset = PresetForId(id);
  // If the wanted preset does not exist, preset 1 takes its place; with neither, the effect keeps
  // the values it was constructed with.
  if (preset >= 0) {
    int applied = -1;
    if (effect->GetPreset(preset))
      applied = preset;
    else if (effect->GetPreset(1))
      applied = 1;
    if (applied >= 0) {
      effect->ApplyPreset(applied);
      effect->GetModified(true);
    }
  }
  return effect;
}

CAudioEffect* CreateEffectChain(const int* ids, int count, AudioPlayFormat* format) {
  if (!ids || count <= 0)
    return nullptr;
  // The cast holds because id 1 creates a CAudioEffChain.
  auto* chain = static_cast<CAudioEffChain*>(CreateEffect(1, format));
  if (!chain)
    return nullptr;
  for (int i = 0; i < count; ++i) {
    if (ids[i] == 0)
      continue;
    // Ids that create nothing are left out without an error, so {41, 0, 999, 101} gives a chain of
    // two. Append takes over the new effect's reference.
    if (CAudioEffect* effect = CreateEffect(ids[i], format))
      chain->Append(effect);
  }
  return chain;
}
