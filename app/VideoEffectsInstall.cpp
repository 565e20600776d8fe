// The engine's slots run through the effect chain: a slot's video record
// is handed to the chain as its layer, and what the chain writes of the
// layer (its id, the consumed key events) goes back into the record.

#include "app/VideoEffectsInstall.h"

#include <algorithm>
#include <mutex>

#include "video/VideoComposition.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/StrobeEffects.h"
#include "visuals/effects/VidEffChain.h"

namespace {

VidEffKeySet Keys(const DWORD* words) {
  VidEffKeySet set;
  std::copy_n(words, VidEffKeySet::kWords, set.words);
  return set;
}

int RunSlotEffects(SVideoSlot& slot, BYTE* pixels, size_t bytes, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0 || bytes > 0x7FFFFFFF) return 0;
  VidEffLayer layer;
  for (int k = 0; k < 8; ++k) {
    const SVideoSlot::SEffectKeyEvent& event = slot.effectEvents[k];
    layer.keySets[k] = Keys(event.keys);
    layer.events[k] = {event.delay, event.decay, event.sustain, event.release, event.extra, event.kind};
  }
  layer.layerId = slot.effectLayerId;
  layer.flags = slot.flags1;
  layer.envelopeMode = slot.envelopeMode;
  layer.visualLock = slot.visualLock;
  layer.parameters = slot.effectParameters;
  layer.pictureRect = {slot.destination.left, slot.destination.top, slot.destination.right,
                       slot.destination.bottom};
  layer.noSource = slot.noSource;
  VideoEffectsChain().Process(Keys(slot.effectKeys), pixels, static_cast<int>(bytes), width, height, nullptr,
                              &layer);
  slot.effectLayerId = layer.layerId;
  slot.noSource = layer.noSource;  // the stroboscopes hold the next frame's source
  for (int k = 0; k < 8; ++k) slot.effectEvents[k].kind = layer.events[k].kind;
  return 1;
}

// The picture corrections and exports: the effects of the keys at once,
// at full strength; the caller's code is the layer id the effects see.
int ApplyEffectsDirect(const DWORD* keys, BYTE* pixels, int bytes, int width, int height, int code,
                       const VidEffParamList* parameters) {
  if (keys == nullptr || pixels == nullptr || bytes <= 0 || width <= 0 || height <= 0) return 0;
  VideoEffectsChain().ApplyDirect(Keys(keys), pixels, bytes, width, height, code, nullptr, parameters);
  return 1;
}

}  // namespace

CVidEffChain& VideoEffectsChain() {
  static CVidEffChain chain;
  return chain;
}

void InstallVideoEffects() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VidEffIplGroup() == nullptr) VidEffIplGroup() = new CVidGroupIpl;
    if (VidEffStroboscopeGroup() == nullptr) VidEffStroboscopeGroup() = new CStroboscopEffectGroup;
    VideoEffectsChain();
    SetVideoEffectChain(&RunSlotEffects);
    SetVideoEffectDirect(&ApplyEffectsDirect);
  });
}
