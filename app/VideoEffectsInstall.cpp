// The engine's slots run through the effect chain: a slot's video record
// is handed to the chain as its layer, and what the chain writes of the
// layer (its id, the consumed key events) goes back into the record.

#include "app/VideoEffectsInstall.h"

#include <algorithm>
#include <mutex>

#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "visuals/effects/EffectCatalogue.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/StrobeEffects.h"
#include "visuals/effects/VidEffChain.h"
#include "visuals/effects/VisualEffects.h"
#include "visuals/effects/WarpEffects.h"
#include "visuals/pictures/BitmapFades.h"
#include "visuals/pictures/PhotoEdits.h"

namespace {

VidEffKeySet Keys(const DWORD* words) {
  VidEffKeySet set;
  std::copy_n(words, VidEffKeySet::kWords, set.words);
  return set;
}

// What the effects read of the frame's analysis.
int WaveformPeak(CVideoAudioAnalyzer* analyzer) {
  const uint8_t* data = nullptr;
  int count = 0;
  if (analyzer->GetWave8Left(&data, &count, 0, 0) == 0 || data == nullptr || count <= 0) return 128;
  return *std::max_element(data, data + count);
}
// The shift turns round on a beat value above 1.
int BeatValue(CVideoAudioAnalyzer* analyzer) { return analyzer->IsBeatAbove(1.0f) ? 2 : 0; }
CEffPal* CurrentPalette(CVideoAudioAnalyzer* analyzer) { return analyzer->GetCurrentPalette(); }
void ShiftPalette(CVideoAudioAnalyzer* analyzer, int step) { analyzer->ShiftPalette(step); }
// The lowest of five band groups of the left channel.
int BassLevel(CVideoAudioAnalyzer* analyzer) {
  const uint8_t* data = nullptr;
  int count = 0;
  if (analyzer->GetBandsLeft(&data, &count, 1, 5) == 0 || data == nullptr || count <= 0) return 0;
  return data[0];
}
int PeakSample(CVideoAudioAnalyzer* analyzer) { return analyzer->GetPeakSample(); }

int RunSlotEffects(SVideoSlot& slot, BYTE* pixels, size_t bytes, int width, int height,
                   CVideoAudioAnalyzer* analyzer) {
  if (pixels == nullptr || width <= 0 || height <= 0 || bytes > 0x7FFFFFFF) return 0;
  SlotVideoRecord layer;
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
  layer.visualExplicit = slot.visualExplicit;
  layer.visualMask = static_cast<uint32_t>(slot.visualMask);
  layer.visualIndex = slot.visualIndex;
  VideoEffectsChain().Process(Keys(slot.effectKeys), pixels, static_cast<int>(bytes), width, height, analyzer,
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

// The photo corrections' effects: only while the video engine runs.
int RunPhotoEffectsOnEngine(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes,
                            int width, int height, int code) {
  if (GetVideoEngine() == nullptr) return 0;
  return ApplyPhotoEffectList(keys, entries, count, pixels, bytes, width, height, code);
}

// The interactive visuals: owned by the effect registry, which deletes
// them with every effect when the engine ends (CVidEff::DestroyAll); the
// next engine start makes them again.
struct SInteractiveVisuals {
  CMouseResponse* response = nullptr;
  CMouseDisplace* displace[3] = {nullptr, nullptr, nullptr};
  CMouseIsoSpeed* isoSpeed = nullptr;
};
SInteractiveVisuals g_interactive;
// Guards the pointers: a click from the GUI thread and the registry's end
// on the engine thread do not meet.
std::mutex g_interactiveMade;

// The catalogue's effects and groups, built at the first engine start and
// again at the first start after the registry ended.
std::mutex g_catalogueMade;
bool g_catalogueBuilt = false;

// The registry's end: the engine's mouse no longer reaches the five, their
// pointers are dropped before the registry deletes them, and the next
// start builds the catalogue again.
void ForgetInteractiveVisuals() {
  SetVideoInteractiveVisuals({});
  {
    std::lock_guard<std::mutex> hold(g_interactiveMade);
    g_interactive = SInteractiveVisuals{};
  }
  std::lock_guard<std::mutex> hold(g_catalogueMade);
  g_catalogueBuilt = false;
}

void ClickInteractiveVisuals(int x, int y) {
  std::lock_guard<std::mutex> hold(g_interactiveMade);
  auto click = [x, y](VidEffClick& c) { c.Post(x, y); };
  if (g_interactive.response != nullptr) click(g_interactive.response->m_click);
  for (CMouseDisplace* displace : g_interactive.displace)
    if (displace != nullptr) click(displace->m_click);
  if (g_interactive.isoSpeed != nullptr) click(g_interactive.isoSpeed->m_click);
}

// Only when all four distortions exist.
void ResetInteractiveVisuals() {
  std::lock_guard<std::mutex> hold(g_interactiveMade);
  for (CMouseDisplace* displace : g_interactive.displace)
    if (displace == nullptr) return;
  if (g_interactive.isoSpeed == nullptr) return;
  for (CMouseDisplace* displace : g_interactive.displace) displace->ResetDistortion();
  g_interactive.isoSpeed->ResetDistortion();
}

VidEffDesc InteractiveDesc(int key, const wchar_t* name) {
  VidEffDesc desc;
  desc.triggerKeys = VidEffKeySet::Bit(key);
  desc.releaseCandidates = VidEffKeySet::Bit(23);
  desc.name = name;
  // No interactive key set is kept, so none of them is "Interactive".
  desc.category = L"NoEditOfThisVidEff";
  return desc;
}

// The mirrors, flips, grey, negative and posterisation entries of the
// catalogue: word 0 of their keys is the flag word of the bitmap effects.
void ApplyLegacyBitmapEffects(uint32_t flags, uint8_t* frame, int byteCount, int width, int height) {
  if (frame == nullptr || byteCount <= 0) return;
  ApplyDIBEffectFlags(flags, frame, static_cast<size_t>(byteCount), width, height);
}

// The stroboscopes' tempo: the active deck's arrangement.
double ActiveDeckTempo() {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  return ArrangementTempo(player != nullptr ? player->GetActiveSetup() : nullptr);
}

}  // namespace

int ApplyPhotoEffectList(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes,
                         int width, int height, int code) {
  if (keys == nullptr || pixels == nullptr || bytes <= 0 || width <= 0 || height <= 0) return 0;
  VidEffParamList list;
  for (int i = 0; i < count && entries != nullptr; ++i) {
    VidEffParam entry;
    entry.keys = Keys(entries[i].keys);
    entry.id = entries[i].index;
    entry.kind = kVidEffParamInt;
    entry.SetInt(entries[i].value);
    list.Add(entry);
  }
  VideoEffectsChain().ApplyDirect(Keys(keys), pixels, bytes, width, height, code, nullptr,
                                  list.GetCount() > 0 ? &list : nullptr);
  list.Free();
  return 1;
}

double ArrangementTempo(CJorvoSetup* setup) {
  if (setup == nullptr) return 0.0;
  CSetupInfo* content = setup->GetContent();
  if (content == nullptr) return 0.0;
  const double tempo = content->GetCurrentTempo();
  content->Release();
  return tempo;
}

CVidEffChain& VideoEffectsChain() {
  static CVidEffChain chain;
  return chain;
}

void InstallVideoEffects() {
  // The groups go with the registry's end (CVidEff::DestroyAll); a later
  // installation makes them again.
  {
    static std::mutex groupsMade;
    std::lock_guard<std::mutex> hold(groupsMade);
    if (VidEffIplGroup() == nullptr) VidEffIplGroup() = new CVidGroupIpl;
    if (VidEffStroboscopeGroup() == nullptr) VidEffStroboscopeGroup() = new CStroboscopEffectGroup;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    VideoEffectsChain();
    VidEffAnalyzerProbe probe;
    probe.waveformPeak = &WaveformPeak;
    probe.beatValue = &BeatValue;
    probe.currentPalette = &CurrentPalette;
    probe.shiftPalette = &ShiftPalette;
    probe.bassLevel = &BassLevel;
    probe.peakSample = &PeakSample;
    SetVidEffAnalyzerProbe(probe);
    SetVidEffLegacyBitmapEffects(&ApplyLegacyBitmapEffects);
    SetVidEffTempoSource(&ActiveDeckTempo);
    SetVideoEffectChain(&RunSlotEffects);
    SetVideoEffectDirect(&ApplyEffectsDirect);
    SetPhotoEffectRunner(&RunPhotoEffectsOnEngine);
    SetVidEffEngineTeardown(&ForgetInteractiveVisuals);
  });
}

void BuildVideoEffectCatalogueOnce() {
  std::lock_guard<std::mutex> hold(g_catalogueMade);
  if (g_catalogueBuilt) return;
  BuildVideoEffectCatalogue();
  g_catalogueBuilt = true;
}

void CreateInteractiveVisualsOnce() {
  std::unique_lock<std::mutex> hold(g_interactiveMade);
  if (g_interactive.response == nullptr) {
    g_interactive.response = new CMouseResponse(InteractiveDesc(105, L"Paint Mouse Response"));
    struct {
      int key;
      const wchar_t* name;
      float zoom, twist;
      int radius;
      float strength;
    } const displaces[3] = {{109, L"Mouse Displace A", 0.8f, 1.04f, 20, 2.0f},
                            {110, L"Mouse Displace B", 0.95f, 3.0f, 100, -0.03f},
                            {111, L"Mouse Displace C", 1.04f, 0.8f, 100, 0.03f}};
    for (int i = 0; i < 3; ++i) {
      auto* displace = new CMouseDisplace(InteractiveDesc(displaces[i].key, displaces[i].name), displaces[i].zoom,
                                          displaces[i].twist);
      displace->m_radius = displaces[i].radius;
      displace->m_strength = displaces[i].strength;
      g_interactive.displace[i] = displace;
    }
    g_interactive.isoSpeed = new CMouseIsoSpeed(InteractiveDesc(112, L"Mouse IsoSpeed"));
  }
  hold.unlock();
  // Every engine start takes them again (its end clears them).
  VideoInteractiveVisuals visuals;
  visuals.click = &ClickInteractiveVisuals;
  visuals.reset = &ResetInteractiveVisuals;
  SetVideoInteractiveVisuals(visuals);
}
