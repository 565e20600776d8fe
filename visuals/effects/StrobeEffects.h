#pragma once
// The stroboscopes: effects that decide, per layer, on which frames the
// layer's source picture is drawn. The stroboscope group clears its hold
// flag as a layer's frame begins and hands it to the layer's no-source
// flag as the frame ends; a strobe effect that runs sets the flag.

#include "visuals/effects/VidEffChain.h"

class CStroboscopEffectGroup : public CVidEffGroup {
 public:
  CStroboscopEffectGroup();
  ~CStroboscopEffectGroup() override;
  void Begin(uint8_t* frame, int byteCount, int width, int height, int layerId, CVideoAudioAnalyzer* analyzer,
             void* layer) override;
  void End() override;
  void SetHold(int hold) { m_hold = hold; }
  int GetHold() const { return m_hold; }

 private:
  SlotVideoRecord* m_layer = nullptr;
  int32_t m_hold = 0;
};

// Holds the layer's picture for the next frame ("BPM-Stroboskope").
class CMarkerStrob : public CVidEff {
 public:
  explicit CMarkerStrob(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
};

// The tempo of the active deck's arrangement (beats per minute), read by
// the rhythmic stroboscopes; installed by the owner of the player. Without
// one, or at a tempo of 0 or below, nothing is timed and every frame draws.
void SetVidEffTempoSource(double (*tempo)());

// Draws a layer's source once per period of trunc(7500 / tempo) x m ms,
// m = 2^(n - 1) for the catalogue value n >= 1 (8, 4, 2, 1), 0 for the
// still image (never drawn while the key is held).
class CStroboscop : public CVidEff {
 public:
  CStroboscop(const VidEffDesc& desc, int n);
  ~CStroboscop() override;
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  // The key's release draws the layer's source again at once.
  void OnKeyUp(void* layer) override;
  bool IsFrameDue(int layerId);
  void SetClock(uint32_t (*clock)()) { m_clock = clock; }
  int GetMultiplier() const { return m_multiplier; }

 private:
  struct LayerRecord {
    int32_t layerId;
    int32_t pending;
    LayerRecord* next;
  };
  uint32_t m_lastSwitch = 0;
  LayerRecord* m_layers = nullptr;
  int32_t m_started = 0;
  int32_t m_multiplier;
  uint32_t (*m_clock)();
};
