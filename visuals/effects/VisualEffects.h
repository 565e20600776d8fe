#pragma once
// Effects that change no pixels of their own but steer from inside the
// chain: the visual selections and their group, which hands the frame's
// choice of audio visualisers to the visual host and arms the automatic
// visual after a few frames without one; the automatic visual with its
// "next" / "previous" switches; the legacy bitmap effects by flag word,
// the colour fade and "no effect".

#include <cstdint>
#include <string>

#include "visuals/effects/VidEffChain.h"

// What the visual-selection group tells the visual host each frame: the
// mask of the 32 visuals to show, and when the layer chose one explicitly
// its index - 1 (command 11); installed by the owner of the host.
struct VidEffVisualHostSink {
  void (*selectVisuals)(uint32_t mask) = nullptr;
  void (*command)(int command, int value) = nullptr;
  // A variant of an item of the host's list (the host hands it to its
  // outside visualiser only while that runs).
  void (*selectVariant)(int item, uint32_t variant) = nullptr;
};
void SetVidEffVisualHostSink(const VidEffVisualHostSink& sink);

// The legacy bitmap effects of one flag word (mirrors, flips, grey,
// negative, posterisation ...), installed by their owner; without it the
// effects of that kind leave the frame.
using VidEffLegacyBitmapEffects = void (*)(uint32_t flags, uint8_t* frame, int byteCount, int width, int height);
void SetVidEffLegacyBitmapEffects(VidEffLegacyBitmapEffects apply);

class CVisualEffectGroup : public CVidEffGroup {
 public:
  CVisualEffectGroup();
  ~CVisualEffectGroup() override;
  void Begin(uint8_t* frame, int byteCount, int width, int height, int layerId, CVideoAudioAnalyzer* analyzer,
             void* layer) override;
  void End() override;
  void AddVisuals(uint32_t bits) { m_selected |= bits; }
  uint32_t GetSelected() const { return m_selected; }
  int GetIdleCount() const { return m_idle; }

 private:
  uint32_t m_selected = 0;
  int32_t m_explicit = 0;
  int32_t m_explicitIndex = 0;
  int32_t m_idle = 0;
};

// Selects the visuals of its bits for the frame.
class CVisualEffect : public CVidEff {
 public:
  CVisualEffect(const VidEffDesc& desc, uint32_t visualBits);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  uint32_t GetVisualBits() const { return m_visualBits; }

 private:
  uint32_t m_visualBits;
};

// A visualiser item of several variants: each key press selects the next
// variant of its item at the visual host (0, 1, ..., count - 1, then 0
// again). It draws nothing.
class CMultiVisualEffect : public CVidEff {
 public:
  CMultiVisualEffect(const VidEffDesc& desc, uint32_t variantCount, int32_t itemIndex);
  void Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override {}
  void OnKeyDown(void* layer) override;
  uint32_t GetCurrentVariant() const { return m_currentVariant; }

 private:
  uint32_t m_variantCount;
  int32_t m_itemIndex;
  uint32_t m_currentVariant = 0;
};

// The presets of the automatic visual, in registration order.
struct VidEffVisualEntry {
  VidEffKeySet keys;
  VidEffVisualEntry* next = nullptr;
  int32_t duration = 0;
  std::wstring name;
};

class CAutomaticVisual : public CVidEff {
 public:
  explicit CAutomaticVisual(const VidEffDesc& desc);
  ~CAutomaticVisual() override;
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  void AddVisual(const std::wstring& name, const VidEffKeySet& keys, int durationMs);
  void Arm() {
    m_armed = 1;
    m_deadline = 0;
  }
  void SetSwitchRequest(int request) { m_switchRequest = request; }
  void SetArmed(int armed) { m_armed = armed; }
  int GetSwitchRequest() const { return m_switchRequest; }
  int IsArmed() const { return m_armed; }
  const VidEffVisualEntry* GetFirst() const { return m_first; }
  const VidEffVisualEntry* GetCurrent() const { return m_current; }
  void SetClock(uint32_t (*clock)()) { m_clock = clock; }

 private:
  uint32_t m_deadline = 0;
  int32_t m_armed = 1;
  VidEffVisualEntry* m_first = nullptr;
  VidEffVisualEntry* m_current = nullptr;
  int32_t m_switchRequest = 0;
  uint32_t (*m_clock)() = nullptr;
};

// The published automatic visual (null before the presets are built).
CAutomaticVisual* GetAutomaticVisual();

// "next" (mode 0) and "previous" (mode 1) of the automatic visual.
class CVisualAutomaticSwitch : public CVidEff {
 public:
  CVisualAutomaticSwitch(const VidEffDesc& desc, int mode);
  void OnKeyDown(void* layer) override;
  void Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override {}

 private:
  int32_t m_mode;
};

// Hands the frame to the legacy bitmap effects with word 0 of its trigger
// keys as their flag word.
class COldEffect : public CVidEff {
 public:
  explicit COldEffect(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
};

class CDummyEffect : public CVidEff {
 public:
  explicit CDummyEffect(const VidEffDesc& desc);
  void Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override {}
};

// Darkens every byte of the frame (padding included) by its level,
// saturating at 0.
class CFarbFade : public CVidEff {
 public:
  CFarbFade(const VidEffDesc& desc, int level);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  uint8_t m_level;
};
