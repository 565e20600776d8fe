// The parameter bridge against a scripted effect: key tables (ids and
// fall-back fields), empty slots, bypass keys and ids, write-through versus
// fall-back writes, the selection dispatch, the analysis buffers and the
// display feed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "dsp/FxParamBridge.h"
#include "dsp/SpectralKernels.h"

namespace {

// Stands in for an audio effect with plain maps, so each test decides which ids and data blocks
// exist. A test fills `params` or `blocks`, puts the fake's address into a slot of a `DspObject`,
// and calls the bridge, which reaches the overrides below. An id left out of the maps makes a
// lookup fail, and that failure is what drives the bridge to its fall-back fields. Writes and sent
// blocks are logged, so a test can also prove that a call never arrived.
class FakeEffect : public IFxBridgeEffect {
public:
  // Tests fill this by position: {3.0f, -1.0f, 9.0f, 2.0f} is value 3, range -1 to 9, default 2.
  struct Param {
    float value, minimum, maximum, defaultValue;
  };
  struct Write {
    int id;
    float value;
    bool notify;
  };

  // A missing id returns false and leaves the outputs untouched. Any output pointer may be null,
  // so a caller can ask for the value alone or merely test whether the id exists.
  bool BridgeFindParam(int id, float* value, float* minimum, float* maximum, float* defaultValue) override {
    const auto it = params.find(id);
    if (it == params.end()) return false;
    if (value) *value = it->second.value;
    if (minimum) *minimum = it->second.minimum;
    if (maximum) *maximum = it->second.maximum;
    if (defaultValue) *defaultValue = it->second.defaultValue;
    return true;
  }
  // Replaces the value alone, without clamping it to the limits. An unknown id is inserted with
  // zero limits and default, so a write changes what later lookups find; tests about refused
  // writes therefore check `writes` or the old value.
  void BridgeSetParam(int id, float value, bool notify) override {
    params[id].value = value;
    writes.push_back({id, value, notify});
  }
  // Flag 1 is the bypass; any other number reads `switchedOff`. The two are independent: setting
  // the bypass does not touch `switchedOff`, and switching on does not clear the bypass.
  bool BridgeStateFlag(int flag) override { return flag == 1 ? bypassed : switchedOff; }
  void BridgeSetBypass(bool on) override { bypassed = on; }
  void BridgeSwitchOn() override { switchedOff = false; }
  // `count` is in floats. A block grows to it, with zeros in the new elements, but never shrinks.
  // Growing may move the storage, so a pointer obtained earlier must not be used after a larger
  // request.
  float* BridgeDataBlock(int id, int count) override {
    const auto it = blocks.find(id);
    if (it == blocks.end()) return nullptr;
    if (count > static_cast<int>(it->second.size())) it->second.resize(static_cast<size_t>(count));
    return it->second.data();
  }
  // `length` is in bytes, unlike the float count of BridgeDataBlock, and the block is not resized
  // here. A test sizes it beforehand: three floats take the 12 bytes sent to block 40.
  bool BridgeSendData(int id, const void* data, int length) override {
    const auto it = blocks.find(id);
    if (it == blocks.end()) return false;
    std::memcpy(it->second.data(), data, static_cast<size_t>(length));
    changed.push_back(id);
    return true;
  }

  std::map<int, Param> params;
  std::map<int, std::vector<float>> blocks;
  std::vector<Write> writes;
  std::vector<int> changed;
  bool bypassed = false;
  bool switchedOff = false;
};

TEST(DspFxParamBridge, EmptySlotsReadZero) {
  DspObject dsp;
  // The state fields are set to non-zero values on purpose: a result of 0 then proves that an
  // empty slot is not answered from the state.
  dsp.denoise.spektrMin = 42.0f;
  dsp.dehiss.mix = 3.0f;
  dsp.formant.formant = 1.5f;
  dsp.dynamics.ratio = 4.0f;
  FxParamBridge& b = *dsp.bridge;
  EXPECT_EQ(b.Object(), &dsp);
  for (const wchar_t* key : {L"SpektrMin", L"ampfaktor", L"Length", L"bypflag", L"BypDenoiseFlag"})
    EXPECT_EQ(b.GetDenoiseParam(key), 0.0f);
  EXPECT_EQ(b.GetDehissParam(L"mix"), 0.0f);
  EXPECT_EQ(b.GetFormantParam(L"Formant"), 0.0f);
  EXPECT_EQ(b.GetDynamicsParam(L"ratio"), 0.0f);
  // The setter returns its argument even when nothing takes the write, so the return value says
  // nothing about success; the unchanged ratio of 4 does.
  EXPECT_EQ(b.SetDynamicsParam(L"ratio", 9.0f, true), 9.0f);
  EXPECT_EQ(dsp.dynamics.ratio, 4.0f);
  EXPECT_EQ(b.GetDehissParamById(0), 0.0f);
  EXPECT_EQ(b.GetDenoiseParamById(13), 0.0f);
  EXPECT_EQ(b.GetRoomParam({1000, nullptr, nullptr, nullptr}), 0.0f);
  EXPECT_EQ(b.GetEnhancerParam(0), 0.0f);
}

// Every key of the denoiser: the effect's value when it has the id, the
// state's field otherwise.
TEST(DspFxParamBridge, DenoiseKeysByIdAndFallBack) {
  DspObject dsp;
  FakeEffect fx;
  dsp.slots.denoiser = &fx;
  DspDenoiseState& s = dsp.denoise;
  s.ampfaktor = 1.5f; s.mix = 0.25f; s.subBassFilterFlag = 1; s.length = 77; s.autoLengthFlag = 1;
  s.spektrMinBackup = -3.0f; s.spektrMaxBackup = 9.5f; s.spektrMin = 11.0f; s.spektrMax = 12.0f;
  s.inversFlag = 1; s.camcorderNoiseFlag = 1; s.languageOptimizedFlag = 1; s.humNoiseRatio = 0.125f;
  struct Row { const wchar_t* key; int id; float fallBack; };
  const Row rows[] = {
      {L"ampfaktor", 0, 1.5f},         {L"mix", 1, 0.25f},          {L"Mix", 1, 0.25f},
      {L"SubBassFilterFlag", 2, 1},    {L"Length", 3, 77},          {L"AutoLengthFlag", 4, 1},
      {L"SpektrMinBackup", 24, -3.0f}, {L"SpektrMaxBackup", 25, 9.5f}, {L"SpektrMin", 50, 11.0f},
      {L"SpektrMax", 51, 12.0f},       {L"inversflag", 12, 1},      {L"CamcorderNoiseFlag", 26, 1},
      {L"LanguageOptimizedFlag", 27, 1}, {L"HumNoiseRatio", 28, 0.125f},
  };
  // The slot is bound but the effect has no parameters yet, so each lookup fails and the state
  // answers. This pass has to come before the next loop, which registers the ids.
  for (const Row& r : rows) EXPECT_EQ(dsp.bridge->GetDenoiseParam(r.key), r.fallBack) << r.id;
  // Each id gets its own value, for example 1050 for `SpektrMin` at id 50. The flags all fall back
  // to 1, so this pass is the one that would expose two of them being swapped.
  for (const Row& r : rows) fx.params[r.id] = {1000.0f + r.id, 0, 0, 0};
  for (const Row& r : rows) EXPECT_EQ(dsp.bridge->GetDenoiseParam(r.key), 1000.0f + r.id) << r.id;
  // Exact, case-sensitive keys; unknown keys read 0.
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(L"spektrmin"), 0.0f);
  // `volume` is a key of the dehisser, not of the denoiser; the key tables are separate for each
  // effect.
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(L"volume"), 0.0f);
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(nullptr), 0.0f);
  // The bypass keys answer "switched off" (flag 2), not the bypass.
  fx.bypassed = true;
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(L"bypflag"), 0.0f);
  fx.switchedOff = true;
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(L"bypflag"), 1.0f);
  EXPECT_EQ(dsp.bridge->GetDenoiseParam(L"BypDenoiseFlag"), 1.0f);
}

TEST(DspFxParamBridge, DehissAndFormantKeys) {
  DspObject dsp;
  FakeEffect dehiss, formant;
  dsp.slots.dehisser = &dehiss;
  dsp.slots.formant = &formant;
  dsp.dehiss = {2.0f, 0.5f, 1, 0.75f};
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"ampfaktor"), 2.0f);
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"Mix"), 0.5f);
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"inversflag"), 1.0f);
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"volume"), 0.75f);
  // Once the effect has id 192, its value hides the state's 0.75 for the same key.
  dehiss.params[192] = {-6.0f, -20, 20, 0};
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"volume"), -6.0f);
  dehiss.switchedOff = true;
  EXPECT_EQ(dsp.bridge->GetDehissParam(L"BypDehissFlag"), 1.0f);

  DspFormantState& f = dsp.formant;
  f.smoothTime = 1; f.sampleDb = 2; f.noiseDb = 3; f.ampSmooth = 4; f.formant = 5; f.glaettungFilter = 6;
  f.winoverfilt = 7; f.stereoZuTraeger = 8; f.tauscheTraeger = 9; f.shiftFilter = 10;
  struct Row { const wchar_t* key; int id; float fallBack; };
  // The fall-backs run from 1 to 10 without repeats, so a key tied to the wrong field is caught.
  const Row rows[] = {{L"SmoothTime", 1201, 1}, {L"SampleDB", 1202, 2}, {L"NoiseDB", 1203, 3},
                      {L"AmpSmooth", 1204, 4},  {L"Formant", 1205, 5},  {L"GlaettungFilter", 1206, 6},
                      {L"winoverfilt", 15, 7},  {L"StereoZuTraeger", 1207, 8}, {L"TauscheTraeger", 1208, 9},
                      {L"ShiftFilter", 1209, 10}};
  for (const Row& r : rows) EXPECT_EQ(dsp.bridge->GetFormantParam(r.key), r.fallBack) << r.id;
  // Negated ids cannot be confused with the positive fall-backs: `Formant` must change from 5 to
  // -1205.
  for (const Row& r : rows) formant.params[r.id] = {-float(r.id), 0, 0, 0};
  for (const Row& r : rows) EXPECT_EQ(dsp.bridge->GetFormantParam(r.key), -float(r.id)) << r.id;
}

TEST(DspFxParamBridge, DynamicsReadsWritesAndBypass) {
  DspObject dsp;
  FakeEffect fx;
  dsp.slots.dynamics = &fx;
  FxParamBridge& b = *dsp.bridge;

  // "Version" has no fall-back: 0 without parameter 31, and a write changes nothing.
  EXPECT_EQ(b.GetDynamicsParam(L"Version"), 0.0f);
  EXPECT_EQ(b.SetDynamicsParam(L"Version", 3.0f, true), 3.0f);
  // The bridge passes a write to the effect only if the effect has the id; here it has none, so
  // the log stays empty.
  EXPECT_TRUE(fx.writes.empty());
  EXPECT_EQ(b.GetDynamicsParam(L"Version"), 0.0f);

  // Integer fall-backs are truncated; the value is returned as given.
  EXPECT_EQ(b.SetDynamicsParam(L"PrevLen", 7.9f, true), 7.9f);
  EXPECT_EQ(dsp.dynamics.prevLen, 7);
  EXPECT_EQ(b.GetDynamicsParam(L"PrevLen"), 7.0f);
  EXPECT_EQ(b.SetDynamicsParam(L"threshold", -12.5f, false), -12.5f);
  EXPECT_EQ(dsp.dynamics.threshold, -12.5f);
  EXPECT_EQ(b.SetDynamicsParam(L"nonsense", 1.0f, true), 1.0f);

  // Bypass within 1e-6 of 1.
  EXPECT_EQ(b.SetDynamicsParam(L"bypass", 0.9999995f, false), 0.9999995f);
  // 0.9999995 is 5e-7 away from 1 and counts as on; 0.99 below is 0.01 away and clears the bypass.
  EXPECT_TRUE(fx.bypassed);
  EXPECT_EQ(b.GetDynamicsParam(L"bypass"), 1.0f);
  b.SetDynamicsParam(L"bypass", 0.99f, false);
  EXPECT_FALSE(fx.bypassed);
  EXPECT_EQ(b.GetDynamicsParam(L"bypass"), 0.0f);

  // Writes through the effect: notify passes only for the timing keys.
  struct Row { const wchar_t* key; int id; bool passesNotify; };
  const Row rows[] = {{L"center", 0, false},      {L"ratio", 1, false},      {L"attack", 4, true},
                      {L"release", 5, true},      {L"comp_mode", 15, false}, {L"time_mode", 14, true},
                      {L"DisPrevFlag", 16, true}, {L"PrevLen", 30, true},    {L"Version", 31, true},
                      {L"soft", 9, false},        {L"expan_ratio", 13, false}};
  for (const Row& r : rows) {
    // Registering the id turns the fall-back write into a write through the effect. The value
    // starts at 0, so reading 42 afterwards shows that the write arrived.
    fx.params[r.id] = {0, 0, 100, 0};
    fx.writes.clear();
    b.SetDynamicsParam(r.key, 42.0f, true);
    // Asserted rather than expected, because the following lines index the first entry. The log is
    // cleared for each row, so a size of 1 also rules out duplicate writes.
    ASSERT_EQ(fx.writes.size(), 1u) << r.id;
    EXPECT_EQ(fx.writes[0].id, r.id);
    EXPECT_EQ(fx.writes[0].value, 42.0f);
    EXPECT_EQ(fx.writes[0].notify, r.passesNotify) << r.id;
    EXPECT_EQ(b.GetDynamicsParam(r.key), 42.0f);
  }
  EXPECT_EQ(dsp.dynamics.prevLen, 7);  // the effect took the write
}

TEST(DspFxParamBridge, EnhancerAndRoomById) {
  DspObject dsp;
  FxParamBridge& b = *dsp.bridge;
  dsp.hasEnhancerValues = true;
  // With no enhancer bound, the table answers for indices 0 to 16: index 16 gives 10 + 16 = 26,
  // and the indices on either side of the range give 0.
  for (int i = 0; i < 17; ++i) dsp.enhancerValues[i] = 10.0f + i;
  EXPECT_EQ(b.GetEnhancerParam(16), 26.0f);
  EXPECT_EQ(b.GetEnhancerParam(17), 0.0f);
  EXPECT_EQ(b.GetEnhancerParam(-1), 0.0f);
  FakeEffect enh;
  dsp.slots.enhancer = &enh;
  enh.params[5] = {0.5f, 0, 1, 0};
  EXPECT_EQ(b.GetEnhancerParam(5), 0.5f);
  // The bound effect lacks id 6, so the table still supplies 10 + 6 = 16.
  EXPECT_EQ(b.GetEnhancerParam(6), 16.0f);
  // Id 3 is the bypass once an effect is bound: it reads the flag, not the 13 stored in the table.
  EXPECT_EQ(b.GetEnhancerParam(3), 0.0f);
  enh.bypassed = true;
  EXPECT_EQ(b.GetEnhancerParam(3), 1.0f);
  EXPECT_EQ(b.GetEnhancerParam(17), 0.0f);

  FakeEffect headphone, room;
  dsp.slots.headphone = &headphone;
  headphone.params[7] = {3.0f, -1.0f, 9.0f, 2.0f};
  float mn = 0, mx = 0, df = 0;
  EXPECT_EQ(b.GetRoomParam({7, &mn, &mx, &df}), 3.0f);
  EXPECT_EQ(mn, -1.0f);
  EXPECT_EQ(mx, 9.0f);
  EXPECT_EQ(df, 2.0f);
  EXPECT_EQ(b.GetRoomParam({7, nullptr, nullptr, nullptr}), 3.0f);
  headphone.bypassed = true;
  EXPECT_EQ(b.GetRoomParam({1300, nullptr, nullptr, nullptr}), 1.0f);
  // The third field asks for the default, so the given 5 is dropped and the parameter's default of
  // 2 is written. The fourth field is the notify flag.
  b.SetRoomParam({7, 5.0f, true, false});  // the default
  EXPECT_EQ(headphone.params[7].value, 2.0f);
  b.SetRoomParam({7, 5.0f, false, true});
  EXPECT_EQ(headphone.params[7].value, 5.0f);
  EXPECT_TRUE(headphone.writes.back().notify);
  // A bound room answers first; its bypass id takes exactly 1.0.
  dsp.slots.room = &room;
  // The headphone still holds 5 at id 7, but a bound room that lacks the id ends the lookup with 0
  // instead of passing it on. The write further down follows the same rule.
  EXPECT_EQ(b.GetRoomParam({7, nullptr, nullptr, nullptr}), 0.0f);
  b.SetRoomParam({1000, 1.0f, false, false});
  EXPECT_TRUE(room.bypassed);
  EXPECT_EQ(b.GetRoomParam({1000, nullptr, nullptr, nullptr}), 1.0f);
  b.SetRoomParam({1000, 0.999f, false, false});
  EXPECT_FALSE(room.bypassed);
  b.SetRoomParam({7, 8.0f, false, false});
  EXPECT_EQ(headphone.params[7].value, 5.0f);
  EXPECT_TRUE(room.writes.empty());  // the room has no id 7
}

TEST(DspFxParamBridge, DehissDenoiseViewFormantById) {
  DspObject dsp;
  FxParamBridge& b = *dsp.bridge;
  FakeEffect dehiss, denoise, formant;
  dsp.slots.dehisser = &dehiss;
  dsp.slots.denoiser = &denoise;
  dsp.slots.formant = &formant;
  dehiss.params[2] = {0.3f, 0, 1, 0.7f};
  // The effect does have an id -1, so reading 0 and finding the 9 unchanged later shows that the
  // bridge itself turns negative ids away.
  dehiss.params[-1] = {9.0f, 0, 0, 0};
  EXPECT_EQ(b.GetDehissParamById(2), 0.3f);
  EXPECT_EQ(b.GetDehissParamById(-1), 0.0f);
  EXPECT_EQ(b.GetDehissParamById(6), 0.0f);
  dehiss.switchedOff = true;
  EXPECT_EQ(b.GetDehissParamById(6), 1.0f);
  // Id 6 is not symmetric: reading it reports `switchedOff`, while writing it sets `bypassed`.
  b.SetDehissParamById(6, 1.0f, false);
  EXPECT_TRUE(dehiss.bypassed);
  // The last argument selects the default, so 0.7 is stored and 0.9 is ignored.
  b.SetDehissParamById(2, 0.9f, true);
  EXPECT_EQ(dehiss.params[2].value, 0.7f);
  b.SetDehissParamById(-1, 5.0f, false);
  EXPECT_EQ(dehiss.params[-1].value, 9.0f);

  denoise.params[4] = {2.0f, 0, 4, 1};
  EXPECT_EQ(b.GetDenoiseParamById(4), 2.0f);
  EXPECT_EQ(b.GetDenoiseParamById(5), 0.0f);
  b.SetDenoiseParamById(13, 1.0f, false);
  EXPECT_TRUE(denoise.bypassed);
  b.SetDenoiseParamById(13, 0.0f, false);
  EXPECT_FALSE(denoise.bypassed);

  formant.params[1212] = {0.1f, 0, 1, 0};
  EXPECT_EQ(b.GetFormantParamById(1212), 0.1f);
  formant.bypassed = true;
  EXPECT_EQ(b.GetFormantParamById(14), 1.0f);
  // The engine variant reads the same bypass flag under id 1200, and id 14, which works in the
  // call above, gives 0 here.
  EXPECT_EQ(b.GetFormantEngineParamById(1200), 1.0f);
  EXPECT_EQ(b.GetFormantEngineParamById(14), 0.0f);
  formant.switchedOff = true;
  // A write to id 14 also switches the effect on, even when the value turns the bypass off. The
  // value acts as a threshold: 0.2 means off, 0.7 means on.
  b.SetFormantParamById(14, 0.2f, false);
  EXPECT_FALSE(formant.bypassed);
  EXPECT_FALSE(formant.switchedOff);
  b.SetFormantParamById(14, 0.7f, false);
  EXPECT_TRUE(formant.bypassed);
}

TEST(DspFxParamBridge, ViewStateRoundTripsAndSelection) {
  DspObject dsp;
  FxParamBridge& b = *dsp.bridge;
  // Without a view effect the state keeps floats for 7 and 9 and integers
  // for 14 and 16 .. 23; other ids are not kept.
  struct Row { int id; float in, out; };
  // Integers are cut toward zero, so -2.5 becomes -2 and not -3. Ids 8, 15 and 24 lie just beside
  // the kept ones and must read 0.
  const Row rows[] = {{7, 2.75f, 2.75f}, {9, -1.5f, -1.5f}, {14, 1.9f, 1.0f}, {16, 4000.7f, 4000.0f},
                      {19, 69.2f, 69.0f}, {23, -2.5f, -2.0f}, {8, 3.0f, 0.0f}, {15, 3.0f, 0.0f}, {24, 1.0f, 0.0f}};
  for (const Row& r : rows) {
    b.SetViewParamById(r.id, r.in, false);
    EXPECT_EQ(b.GetViewParamById(r.id), r.out) << r.id;
  }
  // A view effect gets the write and the state is updated too.
  FakeEffect view;
  dsp.slots.view = &view;
  view.params[19] = {0, 0, 100, 1};
  b.SetViewParamById(19, 26.0f, false);
  EXPECT_EQ(view.params[19].value, 26.0f);
  EXPECT_EQ(dsp.view.integers[19], 26);
  view.switchedOff = true;
  EXPECT_EQ(b.GetViewParamById(14), 1.0f);
  // Writing 0 to id 14 switches the view effect back on.
  b.SetViewParamById(14, 0.0f, false);
  EXPECT_FALSE(view.switchedOff);
  EXPECT_EQ(b.GetViewParamById(14), 0.0f);

  // The selection dispatch: exactly one engine flag set.
  FakeEffect dehiss, formant;
  dsp.slots.dehisser = &dehiss;
  dsp.slots.formant = &formant;
  // Id 19 now holds 26 in the view, 5 in the dehisser and 6 in the formant effect, so the number
  // returned tells which engine answered.
  dehiss.params[19] = {5.0f, 0, 0, 0};
  formant.params[19] = {6.0f, 0, 0, 0};
  struct Sel { int v, d, f; float expected; };
  for (const Sel s : {Sel{1, 0, 0, 26.0f}, Sel{0, 1, 0, 5.0f}, Sel{0, 0, 1, 6.0f}, Sel{1, 1, 0, 0.0f},
                      Sel{0, 0, 0, 0.0f}, Sel{1, 1, 1, 0.0f}}) {
    dsp.selection = {s.v, s.d, s.f};
    EXPECT_EQ(b.GetSelectedParam(19), s.expected) << s.v << s.d << s.f;
  }
  dsp.selection = {0, 0, 1};
  // Writes follow the same dispatch as reads; the other two effects must keep their values.
  b.SetSelectedParam(19, 11.0f, false);
  EXPECT_EQ(formant.params[19].value, 11.0f);
  EXPECT_EQ(dehiss.params[19].value, 5.0f);
  EXPECT_EQ(view.params[19].value, 26.0f);
}

TEST(DspFxParamBridge, AnalysisBuffersAndData) {
  DspObject dsp;
  FxParamBridge& b = *dsp.bridge;
  EXPECT_EQ(b.GetAnalysisBuffer(L"NBQKanal1"), dsp.denoise.nbqKanal1);
  EXPECT_EQ(b.GetAnalysisBuffer(L"NBQKanal2"), dsp.denoise.nbqKanal2);
  EXPECT_EQ(b.GetAnalysisBuffer(L"Analysebuffer"), dsp.denoise.analysebuffer);
  EXPECT_EQ(b.GetAnalysisBuffer(L"NBQKanal1Backup"), nullptr);
  EXPECT_EQ(b.GetAnalysisBuffer(L"analysebuffer"), nullptr);
  FakeEffect own, denoise;
  dsp.slots.denoiser = &denoise;
  denoise.blocks[14] = std::vector<float>(4, 1.0f);
  // This key maps to block 14 and has no buffer in the state, so it was null until an effect
  // supplied the block.
  EXPECT_EQ(b.GetAnalysisBuffer(L"NBQKanal1Backup"), denoise.blocks[14].data());
  // The bridge's own effect comes first.
  EXPECT_EQ(b.SetEffect(&own), &b);
  // The denoiser still has block 14, but once the bridge has an effect of its own the denoiser is
  // not asked.
  EXPECT_EQ(b.GetAnalysisBuffer(L"NBQKanal1Backup"), nullptr);
  own.blocks[13] = std::vector<float>(2, 0.0f);
  // The block holds 2 floats and is asked for 600, so the effect enlarges it. The pointer is
  // compared with the storage after the growth.
  float* grown = b.GetAnalysisBufferById(13, 600);
  EXPECT_EQ(own.blocks[13].size(), 600u);
  EXPECT_EQ(grown, own.blocks[13].data());
  EXPECT_EQ(b.GetAnalysisBufferById(12, 10), dsp.denoise.nbqKanal2);
  EXPECT_EQ(b.GetAnalysisBufferById(20, 10), nullptr);

  float spectrum[8] = {};
  dsp.spectrumBuffer = spectrum;
  EXPECT_EQ(b.GetViewBuffer(10, 8), spectrum);
  EXPECT_EQ(b.GetViewBuffer(13, 8), own.blocks[13].data());
  b.SetEffect(nullptr);
  // The denoiser is still bound but has only block 14, so id 13 ends at the state's buffer.
  EXPECT_EQ(b.GetViewBuffer(13, 8), dsp.denoise.analysebuffer);
  EXPECT_EQ(b.GetViewBuffer(11, 8), nullptr);

  dsp.spectrumRange[0] = -90.0f;
  dsp.spectrumRange[1] = -10.0f;
  EXPECT_EQ(b.GetSpectrumRange(L"SpektrMin"), -90.0f);
  EXPECT_EQ(b.GetSpectrumRange(L"SpektrMax"), -10.0f);
  EXPECT_EQ(b.GetSpectrumRange(L"spektrmax"), 0.0f);

  // Data goes to the first bound of room, second convolution, headphone, formant.
  FakeEffect headphone, formant;
  dsp.slots.formant = &formant;
  formant.blocks[40] = std::vector<float>(3, 0.0f);
  const float data[3] = {1.0f, 2.0f, 3.0f};
  b.SendParamData(40, data, sizeof data);
  EXPECT_EQ(formant.blocks[40], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(formant.changed, (std::vector<int>{40}));
  dsp.slots.headphone = &headphone;
  // The headphone is now ahead of the formant effect. It has no block 40 and refuses the data, and
  // the bridge does not try the next effect.
  b.SendParamData(40, data, sizeof data);
  EXPECT_TRUE(headphone.changed.empty());
  EXPECT_EQ(formant.changed.size(), 1u);
}

}  // namespace

namespace {

TEST(DspFxParamBridge, FeedAnalysisDisplayChoosesTheBlock) {
  // Each spectrum holds n / 2 values, so 8 goes with arrays of four.
  const int n = 8;
  const float s1[4] = {1, 2, 3, 4};
  const float s2[4] = {5, 6, 7, 8};
  EXPECT_FALSE(FeedAnalysisDisplay(n, s1, s2, nullptr));
  DspObject dsp;
  float display[4] = {};
  dsp.displayBuffer = display;
  dsp.displayBufferLength = 4;
  EXPECT_FALSE(FeedAnalysisDisplay(n, s1, s2, &dsp));  // display off
  EXPECT_EQ(display[0], 0.0f);
  dsp.displayOn = true;
  EXPECT_FALSE(FeedAnalysisDisplay(n, s1, nullptr, &dsp));
  // No effect anywhere: the denoiser state's analysis buffer.
  EXPECT_TRUE(FeedAnalysisDisplay(n, s1, s2, &dsp));
  // The second spectrum goes to the analysis block and the first to the display buffer: 8 is the
  // last value of `s2`, 4 the last of `s1`.
  EXPECT_EQ(dsp.denoise.analysebuffer[3], 8.0f);
  EXPECT_EQ(display[3], 4.0f);

  // The bound effect's block, unless that effect is the owner: then the fall-back's.
  FakeEffect bound, fallBack;
  // The blocks start with one float, so a size of 4 afterwards shows which effect was fed, and a
  // size of 1 which was left alone.
  bound.blocks[13] = std::vector<float>(1, 0.0f);
  fallBack.blocks[13] = std::vector<float>(1, 0.0f);
  dsp.bridge->SetEffect(&bound);
  dsp.fallbackEffect = &fallBack;
  EXPECT_TRUE(FeedAnalysisDisplay(n, s1, s2, &dsp));
  EXPECT_EQ(bound.blocks[13], (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(fallBack.blocks[13].size(), 1u);
  dsp.slots.owner = &bound;
  // The spectra are swapped so that this feed carries different values: `bound` must keep 5 to 8
  // from the previous call while the fall-back receives 1 to 4.
  EXPECT_TRUE(FeedAnalysisDisplay(n, s2, s1, &dsp));
  EXPECT_EQ(fallBack.blocks[13], (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(bound.blocks[13], (std::vector<float>{5, 6, 7, 8}));

  // Long spectra are cut to the state buffer and the display buffer.
  DspObject plain;
  plain.displayOn = true;
  plain.displayBuffer = display;
  plain.displayBufferLength = 2;
  // A marker just past the two floats the display buffer declares; it must survive the feed.
  display[2] = -1.0f;
  std::vector<float> big(3000, 9.0f);
  // 6000 / 2 = 3000 values, exactly what `big` holds, and more than either destination takes.
  EXPECT_TRUE(FeedAnalysisDisplay(6000, big.data(), big.data(), &plain));
  EXPECT_EQ(plain.denoise.analysebuffer[kDenoiseBufferLength - 1], 9.0f);
  EXPECT_EQ(display[1], 9.0f);
  EXPECT_EQ(display[2], -1.0f);
}

}  // namespace
