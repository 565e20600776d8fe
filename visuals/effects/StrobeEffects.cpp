// The stroboscope group and the strobe effects.

#include "visuals/effects/StrobeEffects.h"

#include <atomic>
#include <cmath>

#include "platform/win32/system/Time.h"

namespace {
// Atomic because the source can be swapped while another thread reads it; null means no tempo is
// known.
std::atomic<double (*)()> g_tempo{nullptr};
uint32_t SystemClock() { return timeGetTime(); }
CStroboscopEffectGroup* Group() { return static_cast<CStroboscopEffectGroup*>(VidEffStroboscopeGroup()); }
}  // namespace

CStroboscopEffectGroup::CStroboscopEffectGroup() { m_groupMask = VidEffKeySet::Bit(kVidEffGroupStroboscope); }

CStroboscopEffectGroup::~CStroboscopEffectGroup() {
  // Cleared only while it still points here, so destroying an older group does not unhook its
  // successor.
  if (VidEffStroboscopeGroup() == this) VidEffStroboscopeGroup() = nullptr;
}

void CStroboscopEffectGroup::Begin(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*, void* layer) {
  m_hold = 0;
  m_layer = static_cast<SlotVideoRecord*>(layer);
}

void CStroboscopEffectGroup::End() {
  // The flag is copied after the layer's effects have run, so it holds whatever the last strobe
  // effect set; Begin's 0 stands if none ran.
  if (m_layer != nullptr) m_layer->noSource = m_hold;
  m_layer = nullptr;
}

CMarkerStrob::CMarkerStrob(const VidEffDesc& desc) : CVidEff(desc) {
  m_groupMask = VidEffKeySet::Bit(kVidEffGroupStroboscope);
}

void CMarkerStrob::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  if (CStroboscopEffectGroup* group = Group()) group->SetHold(1);
}

void SetVidEffTempoSource(double (*tempo)()) { g_tempo.store(tempo); }

CStroboscop::CStroboscop(const VidEffDesc& desc, int n)
    : CVidEff(desc), m_multiplier(n >= 1 && n <= 31 ? 1 << (n - 1) : 0), m_clock(&SystemClock) {
  m_groupMask = VidEffKeySet::Bit(kVidEffGroupStroboscope);
}

CStroboscop::~CStroboscop() {
  while (m_layers != nullptr) {
    LayerRecord* next = m_layers->next;
    delete m_layers;
    m_layers = next;
  }
}

bool CStroboscop::IsFrameDue(int layerId) {
  if (m_multiplier == 0) return false;
  double (*source)() = g_tempo.load();
  const double tempo = source != nullptr ? source() : 0.0;
  // No tempo to time by: the source draws on every frame.
  if (!(tempo > 0.0)) return true;
  const uint32_t now = m_clock();
  // A separate flag marks the first call, since 0 is a valid clock reading.
  if (m_started == 0) {
    m_lastSwitch = now;
    m_started = 1;
  }
  LayerRecord** link = &m_layers;
  while (*link != nullptr && (*link)->layerId != layerId) link = &(*link)->next;
  // A layer seen for the first time starts pending, so its first frame draws without waiting out a
  // period.
  if (*link == nullptr) *link = new LayerRecord{layerId, 1, nullptr};
  LayerRecord* record = *link;
  // The truncation comes before the multiplication: at 120 beats per minute and multiplier 4 this
  // is 62 x 4 = 248 ms, not 250.
  const double period = std::trunc(7500.0 / tempo) * m_multiplier;
  // The unsigned difference stays right when the millisecond clock wraps past zero. One switch
  // time serves all layers: whichever layer notices the end of the period arms every record, and
  // each layer then uses up its own mark once.
  if (static_cast<double>(static_cast<int32_t>(now - m_lastSwitch)) >= period) {
    for (LayerRecord* r = m_layers; r != nullptr; r = r->next) r->pending = 1;
    m_lastSwitch = now;
  }
  if (record->pending == 0) return false;
  record->pending = 0;
  return true;
}

void CStroboscop::Apply(uint8_t*, int, int, int, int layerId, CVideoAudioAnalyzer*) {
  const bool due = IsFrameDue(layerId);
  if (CStroboscopEffectGroup* group = Group()) group->SetHold(due ? 0 : 1);
}

void CStroboscop::OnKeyUp(void* layer) {
  if (layer != nullptr) static_cast<SlotVideoRecord*>(layer)->noSource = 0;
}
