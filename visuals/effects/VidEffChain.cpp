// The effect chain of the layers: slot bookkeeping, envelopes, groups and
// the blend of partial levels.

#include "visuals/effects/VidEffChain.h"

#include <algorithm>

#include "platform/win32/system/Time.h"
#include "visuals/pictures/FastMem.h"

namespace {

// Begins each registered group whose mask shares a key with g. EndGroups must later get the same
// mask, or a group is ended without a Begin or stays begun.
void BeginGroups(const VidEffKeySet& g, uint8_t* frame, int byteCount, int width, int height, int layerId,
                 CVideoAudioAnalyzer* analyzer, void* layer) {
  if (!g.Any()) return;
  for (int i = 0, n = VidEffRegistry::GroupCount(); i < n; ++i)
    if (CVidEffGroup* group = VidEffRegistry::GroupAt(i); group != nullptr && group->GetGroupMask().Meets(g))
      group->Begin(frame, byteCount, width, height, layerId, analyzer, layer);
}

void EndGroups(const VidEffKeySet& g) {
  if (!g.Any()) return;
  for (int i = 0, n = VidEffRegistry::GroupCount(); i < n; ++i)
    if (CVidEffGroup* group = VidEffRegistry::GroupAt(i); group != nullptr && group->GetGroupMask().Meets(g))
      group->End();
}

// Gives timeGetTime the plain function type that m_clock holds, so SetClock can put another clock
// in its place.
uint32_t SystemClock() { return timeGetTime(); }

}  // namespace

int VidEffEnvelope::GetLevel(uint32_t now) const {
  // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps between
  // start and now.
  const uint32_t t = now - start;
  uint32_t level = 0;
  if (state == 1) {
    if (delay > 0 && t < static_cast<uint32_t>(delay)) {
      level = 255u * t / static_cast<uint32_t>(delay);
      // The first frame of a delay has t = 0 and would compute level 0, which UpdateSlot takes as
      // finished. Level 1 keeps the new envelope alive until the rise shows.
      if ((level & 0xFF) == 0) level = 1;
    } else if (decay > 0 && t < static_cast<uint32_t>(decay)) {
      // The decay ends at `decay` counted from the start, not from the end
      // of the delay.
      level = 255u - static_cast<uint32_t>(255 - sustain) * (t - static_cast<uint32_t>(delay)) /
                         static_cast<uint32_t>(decay);
    } else {
      level = static_cast<uint32_t>(sustain);
    }
  } else if (state == 2) {
    // Falls in a straight line from the level held at release: releaseLevel 200, release 400 and t
    // 100 give 200 - 50 = 150. A release of 0, or one that has run out, leaves level at 0, and
    // UpdateSlot then deletes the envelope.
    if (release > 0 && t < static_cast<uint32_t>(release))
      level = static_cast<uint32_t>(releaseLevel) -
              static_cast<uint32_t>(releaseLevel) * t / static_cast<uint32_t>(release);
  }
  return static_cast<int>(level & 0xFF);
}

CVidEffChain::CVidEffChain() : m_clock(&SystemClock) {}

CVidEffChain::~CVidEffChain() {
  for (int i = 0; i < kSlots; ++i) ClearSlot(i);
}

// Deletes the envelopes but not the effects they point to, and leaves the caller's list pointer
// null.
void CVidEffChain::FreeList(VidEffEnvelope*& list) {
  while (list != nullptr) {
    VidEffEnvelope* next = list->next;
    delete list;
    list = next;
  }
}

// Layer id 0 marks the slot as free, and the emptied key set makes keys that are still held count
// as newly pressed for the slot's next layer.
void CVidEffChain::ClearSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  FreeList(m_slotLists[slot]);
  m_slotLayerIds[slot] = 0;
  m_slotKeys[slot] = VidEffKeySet();
}

// Expects a slot from 0 to 3. The slot keeps ownership of the envelopes, so the pointers hold only
// until the next Process or ClearSlot, either of which may delete them.
std::vector<const VidEffEnvelope*> CVidEffChain::GetSlotEffects(int slot) const {
  std::vector<const VidEffEnvelope*> list;
  for (const VidEffEnvelope* e = m_slotLists[slot]; e != nullptr; e = e->next) list.push_back(e);
  return list;
}

uint8_t* CVidEffChain::GetScratch(int width, int height) {
  // Three bytes a pixel plus width % 4 padding bytes give rows that are a multiple of four: width
  // 5 gives 15 + 1 = 16, width 6 gives 18 + 2 = 20.
  const size_t bytes = static_cast<size_t>(width * 3 + width % 4) * static_cast<size_t>(std::max(height, 0));
  // The size is compared as well because Process may have grown the buffer beyond this geometry.
  if (width != m_scratchWidth || height != m_scratchHeight || m_scratch.size() != bytes) {
    m_scratch.assign(bytes, 0);
    m_scratchWidth = width;
    m_scratchHeight = height;
  }
  return m_scratch.data();
}

// Takes every effect that meets the keys, even several that share one, whereas UpdateSlot keeps a
// single effect per shared key.
std::vector<CVidEff*> CVidEffChain::CollectEffects(const VidEffKeySet& keys) const {
  std::vector<CVidEff*> list;
  for (int i = VidEffRegistry::EffectCount() - 1; i >= 0; --i)
    if (CVidEff* effect = VidEffRegistry::EffectAt(i); effect->GetTriggerKeys().Meets(keys)) list.push_back(effect);
  return list;
}

// A new active effect on top of `fresh` (newest first).
void CVidEffChain::PushEnvelope(VidEffEnvelope** fresh, CVidEff* effect, int delay, int decay, int sustain,
                                int release) {
  // The envelope starts in state 0, which has level 0; UpdateSlot sets its start time and state
  // once the lists are merged.
  auto* e = new VidEffEnvelope;
  e->effect = effect;
  e->delay = delay;
  e->decay = decay;
  e->sustain = sustain;
  e->release = release;
  e->next = *fresh;
  *fresh = e;
}

// The layer's eight key events: a press starts every effect its keys
// trigger with the event's envelope (and releases their release keys), a
// release releases its keys; each event is taken.
void CVidEffChain::CollectKeyEvents(SlotVideoRecord* layer, VidEffKeySet* pressed, VidEffKeySet* released,
                                    VidEffEnvelope** fresh) {
  const int count = VidEffRegistry::EffectCount();
  for (int k = 0; k < 8; ++k) {
    VidEffKeyEvent& event = layer->events[k];
    const int32_t kind = event.kind;
    if (kind == 1) {
      *pressed |= layer->keySets[k];
      for (int i = 0; i < count; ++i) {
        CVidEff* effect = VidEffRegistry::EffectAt(i);
        if (!effect->GetTriggerKeys().Meets(layer->keySets[k])) continue;
        PushEnvelope(fresh, effect, event.delay, event.decay, event.sustain, event.release);
        *released |= effect->GetReleaseKeys();
      }
      // Clearing the kind makes the press act once; left set, it would restart the effects on each
      // frame.
      event.kind = 0;
    } else if (kind == 2) {
      *released |= layer->keySets[k];
      event.kind = 0;
    }
  }
}

// The held keys against the slot's: keys let go are released, keys newly
// held (not pressed by an event already) start their effects, at once and
// full unless the layer follows the effects' own envelopes.
void CVidEffChain::CollectHeldKeyChanges(SlotVideoRecord* layer, int slot, VidEffKeySet* pressed, VidEffKeySet* released,
                                         VidEffEnvelope** fresh) {
  // With A and B in the slot and B and C held now, the changed keys are A and C: C is newly
  // pressed, A is released and B runs on untouched.
  const VidEffKeySet changed = m_wantedKeys ^ m_slotKeys[slot];
  VidEffKeySet newlyPressed = changed & m_wantedKeys;
  *released |= changed & m_slotKeys[slot];
  newlyPressed = newlyPressed.Remove(*pressed);
  *pressed |= newlyPressed;
  if (!newlyPressed.Any()) return;
  const int count = VidEffRegistry::EffectCount();
  for (int i = 0; i < count; ++i) {
    CVidEff* effect = VidEffRegistry::EffectAt(i);
    if (!effect->GetTriggerKeys().Meets(newlyPressed)) continue;
    // With no delay or decay the envelope is at sustain 255 from its first frame, and with release
    // 0 it ends in the same frame its key is let go.
    if (layer->envelopeMode < 2)
      PushEnvelope(fresh, effect, 0, 0, 255, 0);
    else
      PushEnvelope(fresh, effect, effect->GetDelay(), effect->GetDecay(), effect->GetSustain(), effect->GetRelease());
  }
}

int CVidEffChain::UpdateSlot(SlotVideoRecord* layer, uint32_t now) {
  // The counter is raised before use, so the first id is 1 and 0 stays free to mean "no layer" in
  // both the record and the slots.
  if (layer->layerId == 0) layer->layerId = ++m_layerIdCounter;
  int slot = -1;
  // The layer's own slot is looked for among all four before a free one is taken; otherwise a
  // layer could get a second slot and lose its running effects.
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (m_slotLayerIds[i] == layer->layerId) slot = i;
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (m_slotLayerIds[i] == 0) slot = i;
  if (slot < 0) {
    // A fifth layer: the four slots start afresh.
    for (int i = 0; i < kSlots; ++i) ClearSlot(i);
    slot = 0;
  }
  if (m_slotLayerIds[slot] != layer->layerId) {
    FreeList(m_slotLists[slot]);
    m_slotLayerIds[slot] = layer->layerId;
    m_slotKeys[slot] = VidEffKeySet();
  }

  VidEffKeySet pressed, released;
  VidEffEnvelope* fresh = nullptr;  // newest first
  CollectKeyEvents(layer, &pressed, &released, &fresh);
  CollectHeldKeyChanges(layer, slot, &pressed, &released, &fresh);
  // Stored only after CollectHeldKeyChanges has compared the old keys with the wanted ones.
  m_slotKeys[slot] = m_wantedKeys;
  // Of several new starts of the same effect keys the newest wins.
  VidEffKeySet seen;
  // The walk meets the newest start first. If A and then B are registered for the same key, B lies
  // on top and is kept, and A is deleted. Here and below, link is the pointer that leads to the
  // current envelope, so unlinking needs no special case for the head.
  for (VidEffEnvelope** link = &fresh; *link != nullptr;) {
    VidEffEnvelope* e = *link;
    const VidEffKeySet keys = e->effect->GetTriggerKeys();
    if (keys.Meets(seen)) {
      *link = e->next;
      delete e;
    } else {
      seen |= keys;
      link = &e->next;
    }
  }
  // The new starts replace the running ones of their keys.
  VidEffEnvelope** tail = &m_slotLists[slot];
  // When the loop ends, tail is the list's last null link, so the fresh envelopes are appended
  // behind those still running.
  while (*tail != nullptr) {
    VidEffEnvelope* e = *tail;
    if (e->effect->GetTriggerKeys().Meets(seen)) {
      *tail = e->next;
      delete e;
    } else {
      tail = &e->next;
    }
  }
  *tail = fresh;
  // Releases and (re)starts, then the finished ones go.
  for (VidEffEnvelope** link = &m_slotLists[slot]; *link != nullptr;) {
    VidEffEnvelope* e = *link;
    const VidEffKeySet keys = e->effect->GetTriggerKeys();
    // Release is tested before press, so a key that is both in one frame counts as released. A
    // fresh envelope is still at level 0 then, gets release level 0 and is deleted below.
    if (keys.Meets(released)) {
      // The level must be read before start and state change. A second release during a fade thus
      // restarts the fade from the level already reached.
      e->releaseLevel = e->GetLevel(now);
      e->start = now;
      e->state = 2;
    } else if (keys.Meets(pressed)) {
      e->start = now;
      e->state = 1;
    }
    if (e->GetLevel(now) == 0) {
      *link = e->next;
      delete e;
    } else {
      link = &e->next;
    }
  }
  return slot;
}

void CVidEffChain::Process(VidEffKeySet heldKeys, uint8_t* frame, int byteCount, int width, int height,
                           CVideoAudioAnalyzer* analyzer, SlotVideoRecord* layer) {
  if (frame == nullptr || layer == nullptr || byteCount <= 0 || width <= 0 || height <= 0) return;
  // Held until the function returns, so it covers the slot update as well as the calls into groups
  // and effects.
  VidEffRegistry::SharedLock registry;
  // Returns before the slot update, so the layer's key events stay unread while no effect is
  // registered.
  if (VidEffRegistry::EffectCount() == 0) return;
  m_wantedKeys = heldKeys;
  m_currentLayer = layer;
  // Read once, so that every envelope of the frame is started, tested and blended at the same
  // time.
  const uint32_t now = m_clock();
  const int slot = UpdateSlot(layer, now);

  // Higher order first; equal orders keep their sequence.
  std::vector<VidEffEnvelope*> active;
  for (VidEffEnvelope* e = m_slotLists[slot]; e != nullptr; e = e->next) active.push_back(e);
  std::stable_sort(active.begin(), active.end(), [](VidEffEnvelope* a, VidEffEnvelope* b) {
    return a->effect->GetOrder() > b->effect->GetOrder();
  });
  // Writes the sorted order back into the slot's list, which keeps it for the following frames.
  // The stable sort leaves older envelopes ahead of new ones of equal order.
  VidEffEnvelope** link = &m_slotLists[slot];
  for (VidEffEnvelope* e : active) {
    *link = e;
    link = &e->next;
  }
  *link = nullptr;

  // The stroboscope group runs on every processed frame, even with no effect active. The visual
  // selection group joins for an unlocked visualiser layer that is no AVI file, so its End also
  // sees the frames in which no visual was chosen.
  VidEffKeySet groups = VidEffKeySet::Bit(kVidEffGroupStroboscope);
  if ((layer->flags & kVidEffLayerVisualiser) != 0 && (layer->flags & kVidEffLayerAviFile) == 0 &&
      layer->visualLock == 0)
    groups |= VidEffKeySet::Bit(kVidEffGroupVisualSelection);
  for (VidEffEnvelope* e : active) groups |= e->effect->GetGroupMask();

  std::lock_guard lock(m_lock);
  const VidEffArea& rect = layer->pictureRect;
  // The area travels with the analyzer: only a frame analysed for a
  // picture inside it knows where that picture lies.
  if (analyzer != nullptr && !rect.Empty() && (rect.Width() < width || rect.Height() < height)) SetVidEffArea(rect);
  BeginGroups(groups, frame, byteCount, width, height, layer->layerId, analyzer, layer);
  GetScratch(width, height);
  // byteCount may exceed the size computed from the geometry. The pointer is taken only afterwards
  // because resizing can move the buffer.
  if (m_scratch.size() < static_cast<size_t>(byteCount)) m_scratch.resize(static_cast<size_t>(byteCount));
  uint8_t* scratch = m_scratch.data();
  for (VidEffEnvelope* e : active) {
    // The same effect object serves all layers, so its defaults come back before this layer's
    // parameters are applied; otherwise another layer's values would remain.
    e->effect->ResetParameters();
    if (layer->parameters != nullptr) layer->parameters->ApplyTo(e->effect);
    const int level = e->GetLevel(now);
    if (level == 0) continue;
    if (level == 255) {
      e->effect->Apply(frame, byteCount, width, height, layer->layerId, analyzer);
      continue;
    }
    // The effect writes into the frame in place, so the untouched picture has to be saved before
    // Apply.
    FastMemCopy(scratch, frame, byteCount);
    e->effect->Apply(frame, byteCount, width, height, layer->layerId, analyzer);
    // At level 128 an effect byte of 200 over an old byte of 100 gives 200 * 128 / 256 + 100 * 127
    // / 256 = 100 + 49 = 149. The weights add up to 255, so the sum fits a byte.
    const unsigned w = static_cast<unsigned>(level), back = 255u - w;
    for (int i = 0; i < byteCount; ++i)
      frame[i] = static_cast<uint8_t>(frame[i] * w / 256u + scratch[i] * back / 256u);
  }
  EndGroups(groups);
  // The area belongs to this frame only; an empty one keeps it from reaching the next call.
  SetVidEffArea(VidEffArea());
  m_currentLayer = nullptr;
}

// Uses no slots, envelopes or effect order. The groups get a null layer, on which the visual
// selection group keeps its previous values.
void CVidEffChain::ApplyDirect(VidEffKeySet keys, uint8_t* frame, int byteCount, int width, int height, int layerId,
                               CVideoAudioAnalyzer* analyzer, const VidEffParamList* parameters) {
  if (frame == nullptr || byteCount <= 0 || width <= 0 || height <= 0) return;
  VidEffRegistry::SharedLock registry;
  if (VidEffRegistry::EffectCount() == 0) return;
  VidEffKeySet groups = VidEffKeySet::Bit(kVidEffGroupStroboscope);
  const std::vector<CVidEff*> effects = CollectEffects(keys);
  for (CVidEff* effect : effects) groups |= effect->GetGroupMask();
  std::lock_guard lock(m_lock);
  BeginGroups(groups, frame, byteCount, width, height, layerId, analyzer, nullptr);
  GetScratch(width, height);
  for (CVidEff* effect : effects) {
    effect->ResetParameters();
    if (parameters != nullptr) parameters->ApplyTo(effect);
    effect->Apply(frame, byteCount, width, height, layerId, analyzer);
  }
  EndGroups(groups);
}
