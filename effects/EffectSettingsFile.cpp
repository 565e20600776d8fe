/*
 * Moves the master effect's settings between a file, a content structure and the running engine.
 * Loading turns the file's chains into heap-allocated record sets, and applying hands the master
 * set, the fader positions and the plug-in states to the engine; taking and saving go the other
 * way. A plug-in state is matched to its effect only by its place among the chain's plug-in
 * effects, so both directions list them through the same helper. The content does not free its
 * record sets by itself, so each path that drops one must call FreeAudioFxContent. The store at
 * the end keeps one content between separate requests.
 */
#include "effects/EffectSettingsFile.h"

#include <cstdint>
#include <mutex>

#include "conversion/RiffHelpers.h"
#include "effects/DirectXEffect.h"
#include "effects/DxPlugInRegistry.h"
#include "effects/EffectChain.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/ParamRecords.h"
#include "playback/EffectSettingsStore.h"
#include "playback/PlayEngine.h"

namespace {

// A record set as the file's chain: per entry position, effect id, switch
// word and pair count, then the pairs.
void ToChain(const AudioParamRecordSet* set, SEffectChain& chain) {
  // Cleared before the null check, so a missing set becomes an empty chain and not whatever the
  // chain held before.
  chain.entries.clear();
  if (set == nullptr || set->records == nullptr) return;
  for (int32_t i = 0; i < set->count; ++i) {
    const AudioParamRecord& record = set->records[i];
    SEffectEntry entry;
    entry.values[0] = static_cast<DWORD>(record.position);
    entry.values[1] = static_cast<DWORD>(record.effectId);
    entry.values[2] = static_cast<DWORD>(record.switches);
    // The count written follows the pairs really present: a null array or a negative count is
    // stored as 0. Each pair is two words, so a count of 3 copies 6.
    const int32_t pairs = record.pairs != nullptr && record.count > 0 ? record.count : 0;
    entry.values[3] = static_cast<DWORD>(pairs);
    entry.pairs.assign(record.pairs, record.pairs + 2 * pairs);
    chain.entries.push_back(std::move(entry));
  }
}

// The caller owns the result and releases it with FreeSet. An empty chain still gives a set, with
// no records, so a null set keeps its meaning of nothing loaded.
AudioParamRecordSet* FromChain(const SEffectChain& chain) {
  auto* set = new AudioParamRecordSet;
  if (chain.entries.empty()) return set;
  set->records = new AudioParamRecord[chain.entries.size()];
  set->count = static_cast<int32_t>(chain.entries.size());
  for (size_t i = 0; i < chain.entries.size(); ++i) {
    const SEffectEntry& entry = chain.entries[i];
    AudioParamRecord& record = set->records[i];
    record.position = static_cast<int32_t>(entry.values[0]);
    record.effectId = static_cast<int32_t>(entry.values[1]);
    record.switches = static_cast<int32_t>(entry.values[2]);
    // The reader checked the pair count against the chunk; the pairs held
    // are what counts.
    const size_t pairs = entry.pairs.size() / 2;
    record.count = static_cast<int32_t>(pairs);
    if (pairs > 0) {
      record.pairs = new uint32_t[2 * pairs];
      for (size_t j = 0; j < 2 * pairs; ++j) record.pairs[j] = entry.pairs[j];
    }
  }
  return set;
}

// Takes the pointer by reference and nulls it, so freeing the same content twice does no harm. The
// records go first because they are reached through the set.
void FreeSet(AudioParamRecordSet*& set) {
  if (set == nullptr) return;
  FreeParamRecords(set);
  delete set;
  set = nullptr;
}

}  // namespace

// Fader positions are left alone, so a content emptied here keeps its last ones.
void FreeAudioFxContent(CAudioFxContent& content) {
  FreeSet(content.master);
  for (AudioParamRecordSet*& set : content.further) FreeSet(set);
  for (std::vector<BYTE>& state : content.states) state.clear();
}

// The old content is dropped even when the path is null or empty. Positions are unsigned here, so
// a stored negative such as 0xFFFFFFFF also ends up as 126.
bool LoadAudioFxFile(const wchar_t* path, CAudioFxContent& content) {
  FreeAudioFxContent(content);
  if (path == nullptr || *path == 0) return false;
  SEffectChain master;
  SEffectChain further[kAfxFurtherChains];
  DWORD eq[kAfxEqualiserBands];
  // The reader starts from the present positions, and they are copied back only after the whole
  // read has succeeded, so a failed load leaves the content's faders unchanged.
  for (int i = 0; i < kAfxEqualiserBands; ++i) eq[i] = static_cast<DWORD>(content.eqPositions[i]);
  if (!ReadEffectsSetup(path, master, kAfxFurtherChains, further, kAfxEqualiserBands, eq, kAfxStateBlocks,
                        content.states)) {
    // The reader fills the state blocks as it goes: those it read before
    // the damage are no part of a file that did not load.
    FreeAudioFxContent(content);
    return false;
  }
  content.master = FromChain(master);
  for (int i = 0; i < kAfxFurtherChains; ++i) content.further[i] = FromChain(further[i]);
  // Fader positions outside 0..126 come from a damaged or foreign file.
  for (int i = 0; i < kAfxEqualiserBands; ++i)
    content.eqPositions[i] = eq[i] > 126 ? 126 : static_cast<int>(eq[i]);
  return true;
}

bool SaveAudioFxFile(const wchar_t* path, const CAudioFxContent& content) {
  if (path == nullptr || *path == 0) return false;
  SEffectChain master;
  ToChain(content.master, master);
  SEffectChain further[kAfxFurtherChains];
  // Content taken from the engine has null further sets, which are passed on as empty chains.
  for (int i = 0; i < kAfxFurtherChains; ++i) ToChain(content.further[i], further[i]);
  DWORD eq[kAfxEqualiserBands];
  for (int i = 0; i < kAfxEqualiserBands; ++i) eq[i] = static_cast<DWORD>(content.eqPositions[i]);
  return WriteEffectsSetup(path, master, kAfxFurtherChains, further, kAfxEqualiserBands, eq, kAfxStateBlocks,
                           content.states);
}

namespace {

// The master chain's plug-in effects in chain order, one per state slot.
std::vector<CDirectXEffect*> MasterPlugInEffects(CPlayEngine* engine) {
  // Call with the engine lock held and keep it while using the result, since these are bare
  // pointers into the chain.
  std::vector<CDirectXEffect*> effects;
  auto* chain = dynamic_cast<CAudioEffChain*>(GetEngineMasterChain(engine));
  if (chain == nullptr) return effects;
  chain->BeginEnum();
  // The size test caps the list at the number of state slots, so callers can index the states by
  // list position. A member that is not a CDirectXEffect uses up no slot.
  for (CAudioEffect* member = chain->FindFirst(10, 0); member != nullptr && int(effects.size()) < kAfxStateBlocks;
       member = chain->FindNext(10, 0))
    if (auto* effect = dynamic_cast<CDirectXEffect*>(member)) effects.push_back(effect);
  chain->EndEnum();
  return effects;
}

}  // namespace

bool TakeEngineAudioFxContent(CPlayEngine* engine, CAudioFxContent& content) {
  FreeAudioFxContent(content);
  if (engine == nullptr) return false;
  content.master = new AudioParamRecordSet;
  // A master without records counts as a failure, so an empty set is never left behind as if it
  // were usable content.
  if (GetEngineMasterParamRecords(engine, content.master) == 0 || content.master->count == 0) {
    FreeAudioFxContent(content);
    return false;
  }
  for (int i = 0; i < kAfxEqualiserBands; ++i) content.eqPositions[i] = GetEqBandPos(engine, i);
  // Each plug-in effect's state block (kept whole when its plug-in is not
  // installed here) goes into its state chunk.
  CEngineLockHold hold(engine);
  // Slots beyond the last plug-in effect stay empty from the clearing at the start, and applying
  // skips them.
  const std::vector<CDirectXEffect*> plugins = MasterPlugInEffects(engine);
  for (size_t i = 0; i < plugins.size(); ++i) WriteDxEffectState(&content.states[i], plugins[i]);
  return true;
}

bool ApplyAudioFxContent(CPlayEngine* engine, const CAudioFxContent& content) {
  // The records go in first, and the plug-ins are listed only afterwards, so the states reach the
  // effects of the chain as it stands after that change.
  if (engine == nullptr || content.master == nullptr || SetEngineMasterParamRecords(engine, content.master) == 0)
    return false;
  for (int i = 0; i < kAfxEqualiserBands; ++i) SetEqBandPos(engine, i, content.eqPositions[i]);
  CEngineLockHold hold(engine);
  const std::vector<CDirectXEffect*> plugins = MasterPlugInEffects(engine);
  for (size_t i = 0; i < plugins.size(); ++i) {
    const std::vector<BYTE>& state = content.states[i];
    // An empty block means that no state was kept for this slot, so the effect stays as the
    // records left it.
    if (state.empty()) continue;
    plugins[i]->EnsurePlugInList();
    LoadDxEffectState(state.data(), state.size(), plugins[i]);
  }
  return true;
}

bool SaveEngineEffectsFile(CPlayEngine* engine, const wchar_t* path) {
  CAudioFxContent content;
  // The file is not touched when the engine gives no records, because the second call is then
  // skipped. The content is freed on both outcomes.
  const bool written = TakeEngineAudioFxContent(engine, content) && SaveAudioFxFile(path, content);
  FreeAudioFxContent(content);
  return written;
}

namespace {

// The main controller's effect settings: one file's content kept between
// its steps (read, apply; take, write), which may come from different threads.
class CAudioFxSettingsStore final : public IEffectSettingsStore {
 public:
  ~CAudioFxSettingsStore() override { FreeAudioFxContent(m_kept); }
  bool Read(const wchar_t* path) override {
    std::lock_guard<std::mutex> hold(m_lock);
    // A failed read leaves the kept content without a master set, so a following Apply or Write
    // returns false and does not reuse the earlier file.
    return LoadAudioFxFile(path, m_kept);
  }
  bool Apply(CPlayEngine& engine) override {
    std::lock_guard<std::mutex> hold(m_lock);
    return ApplyAudioFxContent(&engine, m_kept);
  }
  bool TakeFromEngine(CPlayEngine& engine) override {
    std::lock_guard<std::mutex> hold(m_lock);
    return TakeEngineAudioFxContent(&engine, m_kept);
  }
  bool Write(const wchar_t* path) override {
    std::lock_guard<std::mutex> hold(m_lock);
    // Refuses until a read or take has succeeded, so no file is written from an empty store.
    return m_kept.master != nullptr && SaveAudioFxFile(path, m_kept);
  }

 private:
  std::mutex m_lock;
  CAudioFxContent m_kept;
};

}  // namespace

IEffectSettingsStore& AudioFxSettingsStore() {
  // Initialisation of a local static runs once even with concurrent first callers. The object is
  // never deleted, so references to it stay valid during shutdown.
  static CAudioFxSettingsStore* store = new CAudioFxSettingsStore;  // lives as long as the process
  return *store;
}
