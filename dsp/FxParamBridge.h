#pragma once
// The parameter bridge of the shared DSP object: every engine reads and
// writes its parameters through it. A lookup goes to the effect bound to the
// engine's slot (by parameter id) and falls back to the engine's own state
// record in the DSP object when the effect does not carry that id. Keys are
// wide texts compared exactly (case-sensitive).
//
// This library sits below the effects: a bound effect is reached through
// IFxBridgeEffect, which the effects library implements over its effects.
//
// Locks: none of its own. The object's engines call it on their effect's
// block or parameter path under the effect lock; a bound effect's
// operations take that lock themselves.

#include <cstdint>

class IFxBridgeEffect {
public:
  // False when the effect has no parameter of that id; otherwise its value
  // and, through the non-null pointers, its minimum, maximum and default.
  virtual bool BridgeFindParam(int id, float* value, float* minimum, float* maximum, float* defaultValue) = 0;
  virtual void BridgeSetParam(int id, float value, bool notify) = 0;
  // Flag 1: bypassed; flag 2: switched off.
  virtual bool BridgeStateFlag(int flag) = 0;
  virtual void BridgeSetBypass(bool on) = 0;
  virtual void BridgeSwitchOn() = 0;
  // The effect's data block of that id (grown to count floats when count is
  // above its size); null when it has none.
  virtual float* BridgeDataBlock(int id, int count) = 0;
  // Copies into the effect's data parameter of that id (kind 8) and tells the
  // effect that it changed; false when there is no such data parameter.
  virtual bool BridgeSendData(int id, const void* data, int length) = 0;
  // True for the real-time room convolution effect.
  virtual bool BridgeIsRoomConvolution() { return false; }

protected:
  ~IFxBridgeEffect() = default;
};

constexpr int kDenoiseBufferLength = 2500;

struct DspDehissState {
  float ampfaktor, mix;
  int16_t inversFlag;
  float volume;
};

struct DspDenoiseState {
  float analysebuffer[kDenoiseBufferLength];
  float nbqKanal1[kDenoiseBufferLength];
  float nbqKanal2[kDenoiseBufferLength];
  float ampfaktor, mix;
  int16_t inversFlag, subBassFilterFlag, autoLengthFlag, camcorderNoiseFlag, languageOptimizedFlag;
  int32_t length;
  float humNoiseRatio, spektrMin, spektrMax, spektrMinBackup, spektrMaxBackup;
};

struct DspFormantState {
  float ampfaktor, mix;
  int16_t inversFlag;
  float volume, smoothTime, sampleDb, noiseDb, ampSmooth, formant, glaettungFilter;
  int16_t winoverfilt, stereoZuTraeger, tauscheTraeger;
  float shiftFilter;
};

struct DspBridgeDynamicsState {
  float center, ratio, threshold, thresgain, attack, release, typ, volband, soft;
  int32_t compMode;
  float limitThres, compGain, expanThres, expanRatio;
  int32_t timeMode, disPrevFlag, prevLen;
};

// The view engine's stored parameters: ids 7 and 9 as floats, 14 and 16 ..
// 23 as integers.
struct DspViewState {
  float values[24];
  int32_t integers[24];
};

// The engine slots (null when unbound) and the fall-back records.
struct DspObject;
class FxParamBridge;

struct DspEngineSlots {
  IFxBridgeEffect* owner = nullptr;
  IFxBridgeEffect* dynamics = nullptr;
  IFxBridgeEffect* enhancer = nullptr;
  IFxBridgeEffect* room = nullptr;
  IFxBridgeEffect* convolution2 = nullptr;
  IFxBridgeEffect* headphone = nullptr;
  IFxBridgeEffect* dehisser = nullptr;
  IFxBridgeEffect* denoiser = nullptr;
  IFxBridgeEffect* view = nullptr;
  IFxBridgeEffect* formant = nullptr;
};

// Engine selection of the control record (each 0 or 1).
struct DspEngineSelection {
  int view = 0, dehisser = 0, formant = 0;
};

struct GetRoomRequest {
  int id;
  float* minimum;
  float* maximum;
  float* defaultValue;
};

struct SetRoomRequest {
  int id;
  float value;
  bool useDefault;
  bool notify;
};

class FxParamBridge {
public:
  explicit FxParamBridge(DspObject* object) : m_object(object) {}
  FxParamBridge(const FxParamBridge&) = delete;
  FxParamBridge& operator=(const FxParamBridge&) = delete;

  FxParamBridge* SetEffect(IFxBridgeEffect* effect) {
    m_effect = effect;
    return this;
  }
  IFxBridgeEffect* Effect() const { return m_effect; }
  DspObject* Object() const { return m_object; }

  float GetDehissParam(const wchar_t* key);
  float GetDenoiseParam(const wchar_t* key);
  float GetFormantParam(const wchar_t* key);
  float GetDynamicsParam(const wchar_t* key);
  float SetDynamicsParam(const wchar_t* key, float value, bool notify);

  float GetEnhancerParam(int index);
  float GetRoomParam(const GetRoomRequest& request);
  float GetDehissParamById(int id, float* minimum = nullptr, float* maximum = nullptr, float* defaultValue = nullptr);
  float GetDenoiseParamById(int id);
  float GetViewParamById(int id, float* minimum = nullptr, float* maximum = nullptr, float* defaultValue = nullptr);
  float GetFormantParamById(int id, float* minimum = nullptr, float* maximum = nullptr, float* defaultValue = nullptr);
  // The formant engine's own reads (its ids 1212 .. 1214): bypass id 1200.
  float GetFormantEngineParamById(int id, float* minimum = nullptr, float* maximum = nullptr,
                                  float* defaultValue = nullptr);
  float GetSelectedParam(int id, float* minimum = nullptr, float* maximum = nullptr, float* defaultValue = nullptr);

  void SetRoomParam(const SetRoomRequest& request);
  void SetDehissParamById(int id, float value, bool useDefault);
  void SetDenoiseParamById(int id, float value, bool useDefault);
  void SetViewParamById(int id, float value, bool useDefault);
  void SetFormantParamById(int id, float value, bool useDefault);
  void SetSelectedParam(int id, float value, bool useDefault);

  float* GetAnalysisBuffer(const wchar_t* key);
  float* GetAnalysisBufferById(int id, int count);
  float* GetViewBuffer(int id, int count);
  float GetSpectrumRange(const wchar_t* key);

  void SendParamData(int id, const void* data, int length);

private:
  DspObject* m_object;
  IFxBridgeEffect* m_effect = nullptr;
};

// The shared DSP object's share that the bridge reads: the slots, the
// fall-back records and the bridge itself (made with the object, freed with
// it).
struct DspObject {
  DspObject() : bridge(new FxParamBridge(this)) {}
  ~DspObject() { delete bridge; }
  DspObject(const DspObject&) = delete;
  DspObject& operator=(const DspObject&) = delete;

  DspEngineSlots slots;
  DspEngineSelection selection;
  bool hasEnhancerValues = false;
  float enhancerValues[17] = {};
  DspDehissState dehiss{};
  DspDenoiseState denoise{};
  DspViewState view{};
  DspBridgeDynamicsState dynamics{};
  DspFormantState formant{};
  float spectrumRange[2] = {};
  float* spectrumBuffer = nullptr;  // the analysis set-up's spectrum
  // The analysis display: switched on, its own spectrum buffer, and the
  // effect whose analysis block it fills when the bound one cannot serve.
  bool displayOn = false;
  float* displayBuffer = nullptr;
  int displayBufferLength = 0;
  IFxBridgeEffect* fallbackEffect = nullptr;
  FxParamBridge* bridge;
};
