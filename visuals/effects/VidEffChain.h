#pragma once
// Which registered effects run on a layer's frame, and how strongly: held
// keys and key events start effects, each with an envelope (delay, decay,
// sustain, release) that gives its level 0-255; full level writes into the
// frame, a lower one is blended with the frame as it was. Four layer slots
// remember the keys and the running effects of the layers they serve.

#include <cstdint>
#include <mutex>
#include <vector>

#include "visuals/effects/VidEff.h"

// A press (1) or release (2) of one of the layer's eight effect keys; the
// chain clears the kind when it has read it.
struct VidEffKeyEvent {
  int32_t delay = 0;
  int32_t decay = 0;
  int32_t sustain = 0;
  int32_t release = 0;
  int32_t extra = 0;
  int32_t kind = 0;
};

// What the chain reads and writes of a layer (the video record of an
// arrangement slot). The layer the effects' key actions and the groups are
// handed is this record.
constexpr uint32_t kVidEffLayerVisualiser = 0x400;
constexpr uint32_t kVidEffLayerAviFile = 0x800;
struct SlotVideoRecord {
  VidEffKeySet keySets[8];  // the keys of the slot's eight effect keys
  VidEffKeyEvent events[8];
  int32_t layerId = 0;      // given by the chain on the first frame
  uint32_t flags = 0;
  int32_t envelopeMode = 0;  // below 2: held keys run at full level; 2: the effect's envelope
  int32_t visualLock = 0;
  const VidEffParamList* parameters = nullptr;
  VidEffArea pictureRect;  // the picture inside the frame
  int32_t noSource = 0;    // set: the engine draws no new source picture into the layer
  // The layer's own choice of visualisers: when explicit, the mask of
  // visuals it shows and the index of the one chosen.
  int32_t visualExplicit = 0;
  uint32_t visualMask = 0;
  int32_t visualIndex = 0;
};

// One running effect of a slot.
struct VidEffEnvelope {
  CVidEff* effect = nullptr;
  int32_t delay = 0;
  int32_t decay = 0;
  int32_t sustain = 0;
  int32_t release = 0;
  uint32_t start = 0;
  int32_t state = 0;  // 0 not started, 1 attack-decay-sustain, 2 release
  int32_t releaseLevel = 0;
  VidEffEnvelope* next = nullptr;

  int GetLevel(uint32_t now) const;
};

class CVidEffChain {
 public:
  CVidEffChain();
  ~CVidEffChain();
  CVidEffChain(const CVidEffChain&) = delete;
  CVidEffChain& operator=(const CVidEffChain&) = delete;

  void Process(VidEffKeySet heldKeys, uint8_t* frame, int byteCount, int width, int height,
               CVideoAudioAnalyzer* analyzer, SlotVideoRecord* layer);
  // Every registered effect whose trigger keys meet keys, at full level,
  // newest registration first, with the parameters.
  void ApplyDirect(VidEffKeySet keys, uint8_t* frame, int byteCount, int width, int height, int layerId,
                   CVideoAudioAnalyzer* analyzer, const VidEffParamList* parameters);
  uint8_t* GetScratch(int width, int height);
  void ClearSlot(int slot);

  // The millisecond clock (timeGetTime unless replaced).
  void SetClock(uint32_t (*clock)()) { m_clock = clock; }
  // What a slot holds (for the engine's diagnostics and the tests).
  int GetSlotLayerId(int slot) const { return m_slotLayerIds[slot]; }
  std::vector<const VidEffEnvelope*> GetSlotEffects(int slot) const;

 private:
  static constexpr int kSlots = 4;
  int UpdateSlot(SlotVideoRecord* layer, uint32_t now);
  static void PushEnvelope(VidEffEnvelope** fresh, CVidEff* effect, int delay, int decay, int sustain, int release);
  static void CollectKeyEvents(SlotVideoRecord* layer, VidEffKeySet* pressed, VidEffKeySet* released,
                               VidEffEnvelope** fresh);
  void CollectHeldKeyChanges(SlotVideoRecord* layer, int slot, VidEffKeySet* pressed, VidEffKeySet* released,
                             VidEffEnvelope** fresh);
  std::vector<CVidEff*> CollectEffects(const VidEffKeySet& keys) const;
  static void FreeList(VidEffEnvelope*& list);

  SlotVideoRecord* m_currentLayer = nullptr;
  VidEffKeySet m_wantedKeys;
  VidEffKeySet m_slotKeys[kSlots];
  int32_t m_slotLayerIds[kSlots] = {};
  VidEffEnvelope* m_slotLists[kSlots] = {};
  int32_t m_layerIdCounter = 0;
  int m_scratchWidth = 0, m_scratchHeight = 0;
  std::vector<uint8_t> m_scratch;
  std::mutex m_lock;  // around the groups' and effects' calls of a frame
  uint32_t (*m_clock)() = nullptr;
};
