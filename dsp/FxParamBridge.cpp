/*
 * Translates text keys and numeric ids into reads and writes on the effects attached to a
 * DspObject. A read asks the effect first; several families then fall back to values kept in the
 * object, the others answer 0. Bypass has no ordinary parameter: it is read as a state flag and
 * written through BridgeSetBypass, so its key or id is picked out before the general lookup. The
 * selected-parameter calls route to the view, dehisser or formant calls by three flags. Buffer
 * requests follow the same pattern, effect first and object second.
 */
#include "dsp/FxParamBridge.h"

#include <cmath>
#include <cwchar>

#include "dsp/Multiband.h"

namespace {

enum class Kind { Float, Int16, Int32, None, Bypass };

// The field pointer leads into one live DspObject, so a table is built afresh in each call and
// must not be made static. The kind must match the field's real type, because Load and Store cast
// the untyped pointer by it alone.
struct KeyField {
  const wchar_t* key;
  int id;
  Kind kind;
  void* field;
};

float Load(const KeyField& f) {
  switch (f.kind) {
    case Kind::Float: return *static_cast<float*>(f.field);
    case Kind::Int16: return *static_cast<int16_t*>(f.field);
    case Kind::Int32: return static_cast<float>(*static_cast<int32_t*>(f.field));
    default: return 0.0f;
  }
}

void Store(const KeyField& f, float value) {
  switch (f.kind) {
    case Kind::Float: *static_cast<float*>(f.field) = value; break;
    // Integer fields drop the fraction towards zero: 2.9 is stored as 2, -2.9 as -2. The value has
    // to fit the field's type.
    case Kind::Int16: *static_cast<int16_t*>(f.field) = static_cast<int16_t>(value); break;
    case Kind::Int32: *static_cast<int32_t*>(f.field) = static_cast<int32_t>(value); break;
    default: break;
  }
}

// The comparison is exact and case-sensitive, which is why tables list both mix and Mix for one
// id.
template <size_t N>
const KeyField* Find(const KeyField (&table)[N], const wchar_t* key) {
  if (key == nullptr) return nullptr;
  for (const KeyField& f : table)
    if (std::wcscmp(f.key, key) == 0) return &f;
  return nullptr;
}

// A key read: the effect's value when it has the id, else the fall-back;
// the bypass keys answer the effect's state flag.
template <size_t N>
float ReadKey(IFxBridgeEffect* effect, const KeyField (&table)[N], const wchar_t* key, int bypassFlag) {
  // Without an effect the answer is 0 even for a known key; the stored field is a fall-back for an
  // attached effect that lacks the id.
  if (effect == nullptr) return 0.0f;
  const KeyField* f = Find(table, key);
  if (f == nullptr) return 0.0f;
  if (f->kind == Kind::Bypass) return effect->BridgeStateFlag(bypassFlag) ? 1.0f : 0.0f;
  float value = 0.0f;
  if (effect->BridgeFindParam(f->id, &value, nullptr, nullptr, nullptr)) return value;
  return Load(*f);
}

// Writes the value just when the id was found, so a caller's initial 0 survives a miss. The range
// pointers go straight to the effect.
bool Has(IFxBridgeEffect* effect, int id, float* value = nullptr, float* minimum = nullptr, float* maximum = nullptr,
         float* defaultValue = nullptr) {
  float v = 0.0f;
  const bool found = effect->BridgeFindParam(id, &v, minimum, maximum, defaultValue);
  if (found && value != nullptr) *value = v;
  return found;
}

// Sets an id the effect has to its default or to the value.
void SetKnown(IFxBridgeEffect* effect, int id, float value, bool useDefault, bool notify) {
  float current = 0.0f, minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
  // One query serves twice: it shows whether the effect has the id, and it supplies the default.
  // An unknown id is dropped silently, and the value is passed on without being clamped to the
  // range here.
  if (!effect->BridgeFindParam(id, &current, &minimum, &maximum, &defaultValue)) return;
  effect->BridgeSetParam(id, useDefault ? defaultValue : value, notify);
}

// These two tests also guard the array accesses into the stored view values; an id outside both,
// such as 15, must not be used as an index.
bool IsViewInteger(int id) { return id == 14 || (id >= 16 && id <= 23); }
bool IsViewFloat(int id) { return id == 7 || id == 9; }

}  // namespace

// Declares a local array whose length stays part of its type, as Find deduces it. Ids belong to
// one effect: inversflag is 11 here but 12 for the denoiser, so rows cannot be copied between
// tables.
#define DEHISS_TABLE(s)                                                                                    \
  const KeyField table[] = {                                                                               \
      {L"ampfaktor", 0, Kind::Float, &(s).ampfaktor},      {L"mix", 1, Kind::Float, &(s).mix},             \
      {L"Mix", 1, Kind::Float, &(s).mix},                  {L"inversflag", 11, Kind::Int16, &(s).inversFlag}, \
      {L"volume", 192, Kind::Float, &(s).volume},          {L"bypflag", -1, Kind::Bypass, nullptr},        \
      {L"BypDehissFlag", -1, Kind::Bypass, nullptr},                                                       \
  }

float FxParamBridge::GetDehissParam(const wchar_t* key) {
  DspDehissState& s = m_object->dehiss;
  DEHISS_TABLE(s);
  return ReadKey(m_object->slots.dehisser, table, key, 2);
}
#undef DEHISS_TABLE

float FxParamBridge::GetDenoiseParam(const wchar_t* key) {
  DspDenoiseState& s = m_object->denoise;
  // The live spectrum limits (ids 50 and 51) and their backups (24 and 25) are separate entries
  // with separate fields, so reading one never answers for the other.
  const KeyField table[] = {
      {L"ampfaktor", 0, Kind::Float, &s.ampfaktor},
      {L"mix", 1, Kind::Float, &s.mix},
      {L"Mix", 1, Kind::Float, &s.mix},
      {L"SubBassFilterFlag", 2, Kind::Int16, &s.subBassFilterFlag},
      {L"Length", 3, Kind::Int32, &s.length},
      {L"AutoLengthFlag", 4, Kind::Int16, &s.autoLengthFlag},
      {L"SpektrMinBackup", 24, Kind::Float, &s.spektrMinBackup},
      {L"SpektrMaxBackup", 25, Kind::Float, &s.spektrMaxBackup},
      {L"SpektrMin", 50, Kind::Float, &s.spektrMin},
      {L"SpektrMax", 51, Kind::Float, &s.spektrMax},
      {L"inversflag", 12, Kind::Int16, &s.inversFlag},
      {L"CamcorderNoiseFlag", 26, Kind::Int16, &s.camcorderNoiseFlag},
      {L"LanguageOptimizedFlag", 27, Kind::Int16, &s.languageOptimizedFlag},
      {L"HumNoiseRatio", 28, Kind::Float, &s.humNoiseRatio},
      {L"bypflag", -1, Kind::Bypass, nullptr},
      {L"BypDenoiseFlag", -1, Kind::Bypass, nullptr},
  };
  return ReadKey(m_object->slots.denoiser, table, key, 2);
}

float FxParamBridge::GetFormantParam(const wchar_t* key) {
  DspFormantState& s = m_object->formant;
  const KeyField table[] = {
      {L"ampfaktor", 0, Kind::Float, &s.ampfaktor},
      {L"mix", 1, Kind::Float, &s.mix},
      {L"Mix", 1, Kind::Float, &s.mix},
      {L"inversflag", 11, Kind::Int16, &s.inversFlag},
      {L"volume", 192, Kind::Float, &s.volume},
      {L"SmoothTime", 1201, Kind::Float, &s.smoothTime},
      {L"SampleDB", 1202, Kind::Float, &s.sampleDb},
      {L"NoiseDB", 1203, Kind::Float, &s.noiseDb},
      {L"AmpSmooth", 1204, Kind::Float, &s.ampSmooth},
      {L"Formant", 1205, Kind::Float, &s.formant},
      {L"GlaettungFilter", 1206, Kind::Float, &s.glaettungFilter},
      {L"winoverfilt", 15, Kind::Int16, &s.winoverfilt},
      {L"StereoZuTraeger", 1207, Kind::Int16, &s.stereoZuTraeger},
      {L"TauscheTraeger", 1208, Kind::Int16, &s.tauscheTraeger},
      {L"ShiftFilter", 1209, Kind::Float, &s.shiftFilter},
      {L"bypflag", -1, Kind::Bypass, nullptr},
      {L"BypDehissFlag", -1, Kind::Bypass, nullptr},
  };
  return ReadKey(m_object->slots.formant, table, key, 2);
}

namespace {

// The dynamics keys; notify: the keys whose writes pass the caller's
// notification on.
struct DynamicsKey {
  KeyField field;
  bool notify;
};

}  // namespace

// Ids do not follow the order of the rows, so take the number from the row and not from its
// position. Version has no field behind it: if the effect lacks id 31, a read gives 0 and a write
// is discarded.
#define DYNAMICS_TABLE(s)                                                   \
  const DynamicsKey table[] = {                                             \
      {{L"center", 0, Kind::Float, &(s).center}, false},                    \
      {{L"ratio", 1, Kind::Float, &(s).ratio}, false},                      \
      {{L"threshold", 2, Kind::Float, &(s).threshold}, false},              \
      {{L"thresgain", 3, Kind::Float, &(s).thresgain}, false},              \
      {{L"attack", 4, Kind::Float, &(s).attack}, true},                     \
      {{L"release", 5, Kind::Float, &(s).release}, true},                   \
      {{L"typ", 6, Kind::Float, &(s).typ}, false},                          \
      {{L"volband", 7, Kind::Float, &(s).volband}, false},                  \
      {{L"bypass", -1, Kind::Bypass, nullptr}, false},                      \
      {{L"soft", 9, Kind::Float, &(s).soft}, false},                        \
      {{L"comp_mode", 15, Kind::Int32, &(s).compMode}, false},              \
      {{L"limit_thres", 10, Kind::Float, &(s).limitThres}, false},          \
      {{L"comp_gain", 11, Kind::Float, &(s).compGain}, false},              \
      {{L"expan_thres", 12, Kind::Float, &(s).expanThres}, false},          \
      {{L"expan_ratio", 13, Kind::Float, &(s).expanRatio}, false},          \
      {{L"time_mode", 14, Kind::Int32, &(s).timeMode}, true},               \
      {{L"DisPrevFlag", 16, Kind::Int32, &(s).disPrevFlag}, true},          \
      {{L"PrevLen", 30, Kind::Int32, &(s).prevLen}, true},                  \
      {{L"Version", 31, Kind::None, nullptr}, true},                        \
  }

namespace {

template <size_t N>
const DynamicsKey* FindDynamics(const DynamicsKey (&table)[N], const wchar_t* key) {
  if (key == nullptr) return nullptr;
  for (const DynamicsKey& k : table)
    if (std::wcscmp(k.field.key, key) == 0) return &k;
  return nullptr;
}

}  // namespace

float FxParamBridge::GetDynamicsParam(const wchar_t* key) {
  IFxBridgeEffect* effect = m_object->slots.dynamics;
  if (effect == nullptr) return 0.0f;
  DspBridgeDynamicsState& s = m_object->dynamics;
  DYNAMICS_TABLE(s);
  const DynamicsKey* k = FindDynamics(table, key);
  if (k == nullptr) return 0.0f;
  if (k->field.kind == Kind::Bypass) return effect->BridgeStateFlag(1) ? 1.0f : 0.0f;
  float value = 0.0f;
  if (Has(effect, k->field.id, &value)) return value;
  return Load(k->field);
}

// Hands the value back on every path, so the result does not tell whether anything was written.
// Without an effect nothing is stored in the object's state either.
float FxParamBridge::SetDynamicsParam(const wchar_t* key, float value, bool notify) {
  IFxBridgeEffect* effect = m_object->slots.dynamics;
  if (effect == nullptr) return value;
  DspBridgeDynamicsState& s = m_object->dynamics;
  DYNAMICS_TABLE(s);
  const DynamicsKey* k = FindDynamics(table, key);
  if (k == nullptr) return value;
  if (k->field.kind == Kind::Bypass) {
    // A value within 1e-6 of 1 turns bypass on and any other turns it off, 0.5 included.
    effect->BridgeSetBypass(std::fabs(value - 1.0f) < 1e-6f);
    return value;
  }
  // The write lands in one place: the effect if it has the id, else the object's field, which is
  // therefore not a mirror of the effect. The caller's notify counts for marked keys such as
  // attack; for ratio it becomes false.
  if (Has(effect, k->field.id))
    effect->BridgeSetParam(k->field.id, value, k->notify ? notify : false);
  else
    Store(k->field, value);
  return value;
}
#undef DYNAMICS_TABLE

float FxParamBridge::GetEnhancerParam(int index) {
  if (IFxBridgeEffect* effect = m_object->slots.enhancer) {
    // Index 3 is the bypass flag just while an effect is attached; without one it reads the stored
    // value at index 3 like its neighbours.
    if (index == 3) return effect->BridgeStateFlag(1) ? 1.0f : 0.0f;
    float value = 0.0f;
    if (Has(effect, index, &value)) return value;
  }
  // Reached without an effect or when the effect lacks the index; the test keeps the access within
  // entries 0 to 16.
  if (m_object->hasEnhancerValues && index >= 0 && index <= 16) return m_object->enhancerValues[index];
  return 0.0f;
}

float FxParamBridge::GetRoomParam(const GetRoomRequest& request) {
  const DspEngineSlots& s = m_object->slots;
  IFxBridgeEffect* effect = s.room ? s.room : s.convolution2 ? s.convolution2 : s.headphone;
  if (effect == nullptr) return 0.0f;
  if (request.id == 1000 || request.id == 1100 || request.id == 1300) {
    // The bypass ids name their own slot, while other ids go to the first occupied one. With room
    // and headphone both attached, 1300 asks the headphone effect, but an ordinary id asks the
    // room effect. An empty named slot answers 0.
    IFxBridgeEffect* owner = request.id == 1000 ? s.room : request.id == 1100 ? s.convolution2 : s.headphone;
    return owner != nullptr && owner->BridgeStateFlag(1) ? 1.0f : 0.0f;
  }
  float value = 0.0f;
  if (Has(effect, request.id, &value, request.minimum, request.maximum, request.defaultValue)) return value;
  return 0.0f;
}

float FxParamBridge::GetDehissParamById(int id, float* minimum, float* maximum, float* defaultValue) {
  IFxBridgeEffect* effect = m_object->slots.dehisser;
  if (effect == nullptr || id == -1) return 0.0f;
  if (id == 6) return effect->BridgeStateFlag(2) ? 1.0f : 0.0f;
  float value = 0.0f;
  return Has(effect, id, &value, minimum, maximum, defaultValue) ? value : 0.0f;
}

float FxParamBridge::GetDenoiseParamById(int id) {
  IFxBridgeEffect* effect = m_object->slots.denoiser;
  if (effect == nullptr) return 0.0f;
  if (id == 13) return effect->BridgeStateFlag(2) ? 1.0f : 0.0f;
  float value = 0.0f;
  return Has(effect, id, &value) ? value : 0.0f;
}

float FxParamBridge::GetViewParamById(int id, float* minimum, float* maximum, float* defaultValue) {
  if (IFxBridgeEffect* effect = m_object->slots.view) {
    if (id == 14) return effect->BridgeStateFlag(2) ? 1.0f : 0.0f;
    float value = 0.0f;
    if (Has(effect, id, &value, minimum, maximum, defaultValue)) return value;
  }
  // The stored copy answers when no view effect is attached or it lacks the id. Id 14 gets here
  // just in the first case, since an attached effect answers it from its flag.
  if (IsViewFloat(id)) return m_object->view.values[id];
  if (IsViewInteger(id)) return static_cast<float>(m_object->view.integers[id]);
  return 0.0f;
}

namespace {

// The two callers differ in the bypass id alone: 14 in one, 1200 in the other. Through the second,
// 14 is therefore looked up as an ordinary parameter.
float FormantById(IFxBridgeEffect* effect, int bypassId, int id, float* minimum, float* maximum,
                  float* defaultValue) {
  if (effect == nullptr || id == -1) return 0.0f;
  if (id == bypassId) return effect->BridgeStateFlag(1) ? 1.0f : 0.0f;
  float value = 0.0f;
  return Has(effect, id, &value, minimum, maximum, defaultValue) ? value : 0.0f;
}

}  // namespace

float FxParamBridge::GetFormantParamById(int id, float* minimum, float* maximum, float* defaultValue) {
  return FormantById(m_object->slots.formant, 14, id, minimum, maximum, defaultValue);
}

float FxParamBridge::GetFormantEngineParamById(int id, float* minimum, float* maximum, float* defaultValue) {
  return FormantById(m_object->slots.formant, 1200, id, minimum, maximum, defaultValue);
}

float FxParamBridge::GetSelectedParam(int id, float* minimum, float* maximum, float* defaultValue) {
  const DspEngineSelection& e = m_object->selection;
  // Exactly one of the three flags must be 1 and the others 0. With view and dehisser both set, no
  // branch matches and the result is 0.
  if (e.view == 1 && e.dehisser == 0 && e.formant == 0) return GetViewParamById(id, minimum, maximum, defaultValue);
  if (e.view == 0 && e.dehisser == 1 && e.formant == 0) return GetDehissParamById(id, minimum, maximum, defaultValue);
  if (e.view == 0 && e.dehisser == 0 && e.formant == 1)
    return GetFormantParamById(id, minimum, maximum, defaultValue);
  return 0.0f;
}

void FxParamBridge::SetRoomParam(const SetRoomRequest& request) {
  const DspEngineSlots& s = m_object->slots;
  // An attached room effect takes the request for good: an id it lacks is dropped and not offered
  // to the other slots.
  if (s.room != nullptr) {
    if (request.id == 1000)
      s.room->BridgeSetBypass(request.value == 1.0f);
    else
      SetKnown(s.room, request.id, request.value, request.useDefault, request.notify);
    return;
  }
  IFxBridgeEffect* effect = s.convolution2 ? s.convolution2 : s.headphone;
  if (effect != nullptr) SetKnown(effect, request.id, request.value, request.useDefault, request.notify);
}

namespace {

// Bypass compares with exactly 1, so 0.9 switches it off. Ordinary writes by id always ask the
// effect to notify.
void SetWithBypassId(IFxBridgeEffect* effect, int bypassId, int id, float value, bool useDefault) {
  if (effect == nullptr || id == -1) return;
  if (id == bypassId) {
    effect->BridgeSetBypass(value == 1.0f);
    return;
  }
  SetKnown(effect, id, value, useDefault, true);
}

// The view and formant bypass: on above one half; below it an effect that
// is switched off is also switched on again.
void SetViewLikeBypass(IFxBridgeEffect* effect, float value) {
  if (value > 0.5f) {
    effect->BridgeSetBypass(true);
  } else {
    effect->BridgeSetBypass(false);
    // Exactly 0.5 clears the bypass but does not switch the effect on; 0.4 does both if flag 2 is
    // set. The flag is read after the bypass has been cleared, so keep that order.
    if (value < 0.5f && effect->BridgeStateFlag(2)) effect->BridgeSwitchOn();
  }
}

}  // namespace

void FxParamBridge::SetDehissParamById(int id, float value, bool useDefault) {
  SetWithBypassId(m_object->slots.dehisser, 6, id, value, useDefault);
}

void FxParamBridge::SetDenoiseParamById(int id, float value, bool useDefault) {
  SetWithBypassId(m_object->slots.denoiser, 13, id, value, useDefault);
}

void FxParamBridge::SetViewParamById(int id, float value, bool useDefault) {
  if (IFxBridgeEffect* effect = m_object->slots.view) {
    if (id == 14)
      SetViewLikeBypass(effect, value);
    else
      SetKnown(effect, id, value, useDefault, true);
  }
  // The copy is written with or without an effect, so that GetViewParamById can still answer once
  // the slot is empty. Integer ids lose their fraction here: 2.9 is kept as 2.
  if (IsViewFloat(id)) m_object->view.values[id] = value;
  if (IsViewInteger(id)) m_object->view.integers[id] = static_cast<int32_t>(value);
}

void FxParamBridge::SetFormantParamById(int id, float value, bool useDefault) {
  IFxBridgeEffect* effect = m_object->slots.formant;
  // Unlike the view, the formant effect has no stored copy on this path, so a write without an
  // effect is lost.
  if (effect == nullptr || id == -1) return;
  if (id == 14)
    SetViewLikeBypass(effect, value);
  else
    SetKnown(effect, id, value, useDefault, true);
}

void FxParamBridge::SetSelectedParam(int id, float value, bool useDefault) {
  const DspEngineSelection& e = m_object->selection;
  if (e.view == 1 && e.dehisser == 0 && e.formant == 0)
    SetViewParamById(id, value, useDefault);
  else if (e.view == 0 && e.dehisser == 1 && e.formant == 0)
    SetDehissParamById(id, value, useDefault);
  else if (e.view == 0 && e.dehisser == 0 && e.formant == 1)
    SetFormantParamById(id, value, useDefault);
}

namespace {

// Ids 14 to 16, the backup keys, have no buffer in the object and give null. The others are handed
// out directly, not copied, so writing through the pointer changes the object's data.
float* DenoiseBuffer(DspObject* object, int id) {
  switch (id) {
    case 11: return object->denoise.nbqKanal1;
    case 12: return object->denoise.nbqKanal2;
    case 13: return object->denoise.analysebuffer;
    default: return nullptr;
  }
}

}  // namespace

float* FxParamBridge::GetAnalysisBuffer(const wchar_t* key) {
  static const struct {
    const wchar_t* key;
    int id;
  } kKeys[] = {{L"NBQKanal1", 11},       {L"NBQKanal2", 12},       {L"Analysebuffer", 13},
               {L"NBQKanal1Backup", 14}, {L"NBQKanal2Backup", 15}, {L"AnalysebufferBackup", 16}};
  if (key == nullptr) return nullptr;
  int id = -1;
  for (const auto& k : kKeys)
    if (std::wcscmp(k.key, key) == 0) id = k.id;
  if (id < 0) return nullptr;
  // An effect set on the bridge itself takes precedence over the slot. If it returns no block for
  // the id, the object's own buffer is used; the slot's effect is not tried as well.
  IFxBridgeEffect* effect = m_effect ? m_effect : m_object->slots.denoiser;
  if (effect != nullptr)
    if (float* block = effect->BridgeDataBlock(id, 0)) return block;
  return DenoiseBuffer(m_object, id);
}

float* FxParamBridge::GetAnalysisBufferById(int id, int count) {
  IFxBridgeEffect* effect = m_effect ? m_effect : m_object->slots.denoiser;
  if (effect != nullptr)
    if (float* block = effect->BridgeDataBlock(id, count)) return block;
  return DenoiseBuffer(m_object, id);
}

float* FxParamBridge::GetViewBuffer(int id, int count) {
  IFxBridgeEffect* effect = m_effect ? m_effect : m_object->slots.view;
  if (effect != nullptr)
    if (float* block = effect->BridgeDataBlock(id, count)) return block;
  if (id == 10) return m_object->spectrumBuffer;
  // The view shares this buffer with the denoiser: id 13 leads to the same data in both calls.
  if (id == 13) return m_object->denoise.analysebuffer;
  return nullptr;
}

float FxParamBridge::GetSpectrumRange(const wchar_t* key) {
  if (key == nullptr) return 0.0f;
  if (std::wcscmp(key, L"SpektrMin") == 0) return m_object->spectrumRange[0];
  if (std::wcscmp(key, L"SpektrMax") == 0) return m_object->spectrumRange[1];
  return 0.0f;
}

void FxParamBridge::SendParamData(int id, const void* data, int length) {
  const DspEngineSlots& s = m_object->slots;
  // The data goes to one effect, the first occupied slot in this order. Formant comes last, so it
  // receives data just when the other three are empty.
  IFxBridgeEffect* effect = s.room ? s.room : s.convolution2 ? s.convolution2 : s.headphone ? s.headphone : s.formant;
  if (effect != nullptr) effect->BridgeSendData(id, data, length);
}

DspObject* MBFXObject::Dsp() {
  // Created on first use; later calls return the same object until ReleaseDsp.
  if (m_dsp == nullptr) m_dsp = new DspObject;
  return m_dsp;
}

void MBFXObject::ReleaseDsp() {
  delete m_dsp;
  // Clearing the pointer makes a second release harmless and lets the next Dsp call create a new
  // object. Pointers obtained before the release no longer point to a live one.
  m_dsp = nullptr;
}
