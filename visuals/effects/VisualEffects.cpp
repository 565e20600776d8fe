// The visual selection, the automatic visual and its switches, the legacy
// bitmap effects, the colour fade and "no effect".

#include "visuals/effects/VisualEffects.h"

#include <atomic>
#include <mutex>

#include "platform/win32/system/Time.h"

namespace {

// The sink holds several pointers that must change together and so needs a lock; the single legacy
// pointer manages with an atomic.
std::mutex g_sinkLock;
VidEffVisualHostSink g_sink;
std::atomic<VidEffLegacyBitmapEffects> g_legacy{nullptr};

// Returns a copy, so callbacks run outside the lock and may install another sink without a
// deadlock.
VidEffVisualHostSink Sink() {
  std::lock_guard lock(g_sinkLock);
  return g_sink;
}

// The cast is unchecked: whatever is published as the selection group has to be a
// CVisualEffectGroup. Null stays null.
CVisualEffectGroup* SelectionGroup() { return static_cast<CVisualEffectGroup*>(VidEffVisualSelectionGroup()); }

uint32_t SystemClock() { return timeGetTime(); }

}  // namespace

void SetVidEffVisualHostSink(const VidEffVisualHostSink& sink) {
  std::lock_guard lock(g_sinkLock);
  g_sink = sink;
}

void SetVidEffLegacyBitmapEffects(VidEffLegacyBitmapEffects apply) { g_legacy.store(apply); }

CAutomaticVisual* GetAutomaticVisual() { return static_cast<CAutomaticVisual*>(VidEffAutomaticVisual()); }

CVisualEffectGroup::CVisualEffectGroup() { m_groupMask = VidEffKeySet::Bit(kVidEffGroupVisualSelection); }

CVisualEffectGroup::~CVisualEffectGroup() {
  // Withdraws the published pointer only if it is this group, so a successor that is already
  // published stays.
  if (VidEffVisualSelectionGroup() == this) VidEffVisualSelectionGroup() = nullptr;
}

// Sets the mask the frame starts from: the layer's own when its choice is explicit, otherwise 0.
// The visual effects then add their bits until End. The layer pointer has to be a SlotVideoRecord,
// as Process passes it.
void CVisualEffectGroup::Begin(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*, void* layer) {
  if (layer == nullptr) return;  // the previous frame's values stay
  const auto* record = static_cast<const SlotVideoRecord*>(layer);
  m_explicit = record->visualExplicit;
  m_explicitIndex = record->visualIndex;
  m_selected = m_explicit != 0 ? record->visualMask : 0;
}

void CVisualEffectGroup::End() {
  if (m_explicit == 0) {
    if (m_selected != 0) {
      // One frame with a visual restarts the count; frames with an explicit choice leave it as it
      // is.
      m_idle = 0;
    } else if (m_idle++ > 1) {
      // The third frame in a row without a visual: the automatic one.
      if (CAutomaticVisual* automatic = GetAutomaticVisual()) automatic->Arm();
      m_idle = 0;
    }
  }
  const VidEffVisualHostSink sink = Sink();
  // The mask goes out on every End, 0 included, so the host also learns that nothing is selected.
  if (sink.selectVisuals != nullptr) sink.selectVisuals(m_selected);
  if (m_explicit != 0 && sink.command != nullptr) sink.command(11, m_explicitIndex - 1);
}

// The group bit makes the chain begin the selection group before Apply adds to its mask and end it
// afterwards.
CVisualEffect::CVisualEffect(const VidEffDesc& desc, uint32_t visualBits) : CVidEff(desc), m_visualBits(visualBits) {
  m_groupMask = VidEffKeySet::Bit(kVidEffGroupVisualSelection);
}

void CVisualEffect::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  if (CVisualEffectGroup* group = SelectionGroup()) group->AddVisuals(m_visualBits);
}

CAutomaticVisual::CAutomaticVisual(const VidEffDesc& desc) : CVidEff(desc), m_clock(&SystemClock) {
  m_groupMask = VidEffKeySet::Bit(kVidEffGroupPalette);
}

CAutomaticVisual::~CAutomaticVisual() {
  if (VidEffAutomaticVisual() == this) VidEffAutomaticVisual() = nullptr;
  while (m_first != nullptr) {
    VidEffVisualEntry* next = m_first->next;
    delete m_first;
    m_first = next;
  }
}

// Appends at the end, so the first visual added stays m_first, the one that Apply selects.
void CAutomaticVisual::AddVisual(const std::wstring& name, const VidEffKeySet& keys, int durationMs) {
  auto* entry = new VidEffVisualEntry{keys, nullptr, durationMs, name};
  VidEffVisualEntry** end = &m_first;
  while (*end != nullptr) end = &(*end)->next;
  *end = entry;
}

void CAutomaticVisual::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  if (m_first == nullptr) return;
  // The first call with presets only picks the first one and arms; a waiting switch request is
  // left for the next call.
  if (m_current == nullptr) {
    m_current = m_first;
    m_armed = 1;
    return;
  }
  if (m_switchRequest == 1 || m_switchRequest == 2) {
    m_current = m_first;
    m_switchRequest = 0;
    m_armed = 1;
    return;
  }
  if (m_switchRequest != 0) return;
  // The signed difference tells whether the deadline has passed even across a wrap of the clock:
  // deadline 100 at clock 150 gives -50.
  if (m_armed != 0 && static_cast<int32_t>(m_deadline - m_clock()) < 0) m_current = m_first;
}

CVisualAutomaticSwitch::CVisualAutomaticSwitch(const VidEffDesc& desc, int mode) : CVidEff(desc), m_mode(mode) {}

void CVisualAutomaticSwitch::OnKeyDown(void*) {
  CAutomaticVisual* automatic = GetAutomaticVisual();
  if (automatic == nullptr || (m_mode != 0 && m_mode != 1)) return;
  // The request is only noted here and taken by a later Apply, which arms the automatic visual
  // again. Modes other than 0 and 1 do nothing.
  automatic->SetSwitchRequest(m_mode == 0 ? 1 : 2);
  automatic->SetArmed(0);
}

COldEffect::COldEffect(const VidEffDesc& desc) : CVidEff(desc) {}

void COldEffect::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer*) {
  if (frame == nullptr || byteCount <= 0) return;
  // The pointer is loaded once, so the one tested is the one called even if another thread
  // replaces it meanwhile.
  if (VidEffLegacyBitmapEffects apply = g_legacy.load()) apply(m_triggerKeys.words[0], frame, byteCount, width, height);
}

CDummyEffect::CDummyEffect(const VidEffDesc& desc) : CVidEff(desc) {}

CFarbFade::CFarbFade(const VidEffDesc& desc, int level) : CVidEff(desc), m_level(static_cast<uint8_t>(level)) {}

void CFarbFade::Apply(uint8_t* frame, int byteCount, int, int, int, CVideoAudioAnalyzer*) {
  if (frame == nullptr) return;
  // With level 10, a byte of 200 becomes 190 and a byte of 7 becomes 0 instead of wrapping round.
  for (int i = 0; i < byteCount; ++i) frame[i] = static_cast<uint8_t>(frame[i] > m_level ? frame[i] - m_level : 0);
}

CMultiVisualEffect::CMultiVisualEffect(const VidEffDesc& desc, uint32_t variantCount, int32_t itemIndex)
    : CVidEff(desc), m_variantCount(variantCount), m_itemIndex(itemIndex) {}

void CMultiVisualEffect::OnKeyDown(void*) {
  const VidEffVisualHostSink sink = Sink();
  // The host gets the variant before it advances, so the first press selects 0. The variant moves
  // on even when no sink is installed.
  if (sink.selectVariant != nullptr) sink.selectVariant(m_itemIndex, m_currentVariant);
  // A count of 0 keeps the variant at 0 (the comparison is unsigned).
  if (++m_currentVariant >= m_variantCount) m_currentVariant = 0;
}
