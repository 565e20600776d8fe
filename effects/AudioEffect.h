#pragma once
// The base of every audio effect: reference count, state word with its play
// flags, switches, formats, parameters, parameter buffers and presets, and
// the block processing. Every public operation takes the one process-wide
// effect lock (recursive), so that the player clock thread and the GUI
// thread never see an effect half-changed.
//
// Result codes: 0 success; -1 refused, -2 memory / not found / format not
// acceptable, -3 null argument or block too short, -4 not prepared, -6
// wrong state, -7 not a member, -8 bad format, -11/-12 bad preset, -14 bad
// play mode, -15 block buffer dry, -16 bad range or argument, -17 reserved
// parameter id.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class EffectBlockBuffer;
class AudioChannelSet;
class CAudioParameterBuffer;
struct AudioEffectPreset;
template <class T>
class CMRList;

// States (low byte of the state word).
enum : int {
  EFFECT_STATE_UNKNOWN = 0,
  EFFECT_CLOSED = 1,
  EFFECT_OPENED = 2,
  EFFECT_BARE_TEMPLATE = 3,
  EFFECT_HAS_PARAMETER = 4,
  EFFECT_INITIALIZED = 5,
  EFFECT_CALC = 6,
  EFFECT_CALC_ASYNCH = 7,
  EFFECT_SUSPENDED = 8,
};

// Flags above the state byte.
enum : uint32_t {
  EFFECT_GLOBAL_PLAYING = 0x100,
  EFFECT_LOCAL_PLAYING = 0x200,
  EFFECT_GLOBAL_RESOURCES = 0x400,
  EFFECT_LOCAL_RESOURCES = 0x800,
  EFFECT_WAS_RESETED = 0x1000,
  EFFECT_DEFAULT = 0x2000,
  EFFECT_HAS_ASYNCH_FILL_FUNC = 0x4000,
  EFFECT_MODIFIED = 0x8000,
};

// Option flags (constructor argument 2; 0x1800 is always added).
enum : uint32_t {
  kEffectMayCalc = 0x01,
  kEffectInPlace = 0x02,
  kEffectNeedsStereo = 0x08,
  kEffectNeedsFloat = 0x10,
  kEffectInternal = 0x80,
  kEffectNoBypass = 0x100,
  kEffectNoOff = 0x200,
  kEffectRemembersBypass = 0x800,
  kEffectRemembersOff = 0x1000,
  kEffectChannelSets = 0x10000,
  kEffectChainRate = 0x20000,
};

// Switch word bits.
enum : uint16_t {
  kSwitchBypass = 0x01,
  kSwitchOff = 0x02,
  kSwitchSavedBypass = 0x04,
  kSwitchSavedOff = 0x08,
  kSwitchOffSaved = 0x10,
  kSwitchBypassSaved = 0x20,
};

// Play modes (bits 4-7 of AudioPlayFormat::mode).
enum : uint32_t {
  kPlayModeFill = 0x10,
  kPlayModeInPlace = 0x20,
  kPlayModeBuffered = 0x40,
  kPlayModeDelayed = 0x80,
};

// The name of a state value ("??? (this is not a known state)" for others).
const char* EffectStateName(int state);
// Bytes per frame of a sample format code 4-7; 0 for others.
int FormatFrameBytes(int format);
// Frames of the latency in bytes of format `format`, -4 for an unset one.
int LatencyBytes(int frames, int format);

struct AudioPlayFormat {
  uint32_t mode = kPlayModeFill;
  int32_t maximumBlock = -1;
  int32_t minimumBlock = -1;
  int32_t sampleRate = 0;
  int32_t extra = 0;
};

struct EffectRateRecord {
  float ratio = 1.0f;
  uint8_t flag = 0;
};

// The five arguments of Calc.
struct EffectCalcRequest {
  void* buffer = nullptr;
  int bytes = 0;
  int wanted = -1;
  void* fillContext = nullptr;
  AudioChannelSet* channels = nullptr;
};

// One float parameter with its range.
struct AudioEffectParam {
  std::wstring name;
  int32_t id = 0;
  int32_t effectId = 0;
  int32_t flags = 0;
  float maximum = 0;
  float minimum = 0;
  float defaultValue = 0;
  float value = 0;
};

class CAudioEffectState {
public:
  uint32_t GetStateWord() const { return m_state; }
  int GetState() const { return int(m_state & 0xFF); }
  // A value above 10 is stored as 0.
  void SetState(int value);
  uint32_t SetStateFlags(uint32_t bits);
  void ClearStateFlags(uint32_t bits) { m_state &= ~(bits & ~0xFFu); }
  bool CheckState(int required, int reportLevel, bool negate);
  bool CheckStateFlag(uint32_t flag, int reportLevel, bool wantClear);
  // The last diagnostic composed for the debug trace.
  const std::string& LastDiagnostic() const { return m_diagnostic; }

protected:
  void Trace(std::string text) { m_diagnostic = std::move(text); }
  uint32_t m_state = uint32_t(EFFECT_OPENED) | EFFECT_DEFAULT;
  std::string m_diagnostic;
};

class CAudioEffect : public CAudioEffectState {
public:
  CAudioEffect(uint16_t switchWord, uint32_t options);
  CAudioEffect(const CAudioEffect&) = delete;
  CAudioEffect& operator=(const CAudioEffect&) = delete;

  // ---- life cycle and identity ----
  virtual CAudioEffect* Clone(int flags);
  // The new count; 0 after the object deleted itself; -1 when it could not
  // close (not in EFFECT_OPENED).
  virtual int Release();
  virtual int GetSubEffectCount(int kindFilter);
  virtual void BeginEnum();
  virtual void EndEnum();
  virtual CAudioEffect* FindFirst(int kindFilter, int flags);
  virtual CAudioEffect* FindNext(int kindFilter, int flags);
  virtual std::wstring GetName();
  virtual const wchar_t* GetDisplayName();
  bool GetUniqueName(wchar_t* buffer, int capacity, int groupIndex);
  virtual int GetEffectId(int = 0) { return m_ownEffectId; }
  virtual int GetClassType() { return 0; }
  virtual int SetInfo(int what, int value);
  virtual int GetInfo(int what, int* out);
  int GetReferenceCount() const { return m_refCount.load(); }

  // ---- switches ----
  virtual uint16_t SetSwitches(uint16_t word, bool notify);
  uint16_t SetSwitchBits(int bits, bool notify) { return SetSwitches(uint16_t(m_switches | bits), notify); }
  uint16_t ClearSwitchBits(int bits, bool notify) { return SetSwitches(uint16_t(m_switches & ~bits), notify); }
  bool TestSwitchBits(int bits) const { return (m_switches & bits) != 0; }
  uint16_t GetSwitches() const { return m_switches; }
  virtual bool SetEnabled(bool on, int target, bool remember);
  virtual int OnEnabling(bool on);
  virtual bool RestoreEnabled();
  virtual bool IsEnabled(int deep = 0);
  virtual bool SetBypass(bool on, int target, bool remember);
  virtual bool RestoreBypass();
  virtual bool IsBypassed(int deep = 0);
  virtual int GetModified(bool clear);
  virtual bool GetWasReset(bool clear);
  virtual bool IsActive();
  virtual bool IsAudible(int = 0) { return true; }
  bool TestOptionBits(uint32_t bits) const { return (m_options & bits) != 0; }
  uint32_t GetOptions() const { return m_options; }

  // ---- parameters ----
  virtual int DefineParameters() { return 0; }
  int AddParameter(int id, const wchar_t* name, float minimum, float maximum, float defaultValue, int flags);
  virtual int GetParamCount();
  virtual const wchar_t* GetParamNameById(int id);
  virtual const wchar_t* GetParamNameByIndex(int index);
  virtual bool GetParamRangeById(int id, float* minimum, float* maximum, float* defaultValue);
  virtual bool SetParamRangeById(int id, float minimum, float maximum, float defaultValue);
  virtual bool GetParamRangeByIndex(int index, float* minimum, float* maximum, float* defaultValue);
  virtual bool SetParamRangeByIndex(int index, float minimum, float maximum, float defaultValue);
  virtual float GetParamValueById(int id);
  virtual float GetParamValueByIndex(int index);
  virtual int GetParamId(int index);
  int GetParamIdChecked(int index);
  virtual void SetParamValueById(int id, float value, bool notify = true, bool clamp = false);
  virtual void SetParamValueByIndex(int index, float value, bool notify = true, bool clamp = false);
  virtual int Reset();
  virtual void OnReset() {}
  virtual int OnParamChanged(int) { return 1; }

  // ---- parameter buffers ----
  int AddByteBuffer(int id, const wchar_t* name, int count, const void* initial, int flags);
  int AddFloatBuffer(int id, const wchar_t* name, int count, const float* initial, int flags);
  int AddBuffer(int id, CAudioParameterBuffer* buffer);
  CAudioParameterBuffer* FindBuffer(int id);
  void* GetBufferData(int id, int count);

  // ---- presets ----
  static AudioEffectPreset* CreatePreset(const wchar_t* name, const float* values, const int* ids, int count);
  virtual int AddPreset(const wchar_t* name, const float* values, const int* ids, int count);
  virtual int AddPresetAllParams(const wchar_t* name, const float* values, int count);
  virtual int GetPresetCount();
  virtual AudioEffectPreset* GetPreset(int index);
  virtual AudioEffectPreset* FindMatchingPreset(int* index);
  virtual int GetCurrentPresetIndex();
  virtual const wchar_t* GetPresetDisplayName(int index, const wchar_t* name);
  virtual const wchar_t* GetPresetDisplayNameByIndex(int index);
  virtual void ApplyPreset(int index);
  virtual void DeleteAllPresets();

  // ---- play ----
  virtual int GlobalPlayStart(AudioPlayFormat* format);
  virtual int GlobalPlayStop();
  virtual int LocalPlayStart(int flags);
  virtual int LocalPlayStop();
  virtual int OnGlobalPlayStart() { return 0; }
  virtual int OnGlobalPlayStop() { return 0; }
  virtual int OnLocalPlayStart() { return 0; }
  virtual int OnLocalPlayStop() { return 0; }
  virtual CAudioEffect* GetProcessor(bool addRef);
  virtual int GetOwnLatency() { return 0; }
  virtual int Reconfigure(int, int) { return 0; }
  void RequestReconfigure(int bits);
  int ApplyPendingChanges();
  const AudioPlayFormat& GetPlayFormat() const { return m_playFormat; }

  // ---- blocks ----
  virtual int Calc(const EffectCalcRequest& request);
  virtual int DoCalc(void*, int, AudioChannelSet*) { return 0; }
  virtual int CalcBlock(void* buffer, int bytes, void* fillContext, AudioChannelSet* channels);
  virtual int ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate, AudioChannelSet* channels);
  int CheckBlockArgs(const void* buffer, int bytes, AudioChannelSet* channels);
  int PullFromBlockBuffer(void* destination, int bytes);
  void* PullBlock(int bytes, bool rewind, AudioChannelSet* channels);
  int RecomputeLatency();
  int GetLatency(bool recompute);
  int GetBufferedBytes();
  static int ConvertLength(int bytes, int toFormat, int fromFormat);
  // The larger of 0 and latency bytes plus the positive extra delays.
  int GetDelayBytes() const;
  EffectBlockBuffer* GetBlockBuffer() const { return m_blockBuffer.get(); }
  int64_t GetBytesTakenIn() const { return m_bytesIn; }
  int64_t GetBytesPutOut() const { return m_bytesOut; }

  virtual int GetCpuWeight();

  // ---- the process-wide effect lock ----
  virtual bool Lock(int reason, bool wait);
  virtual void Unlock(int reason);

protected:
  virtual ~CAudioEffect();
  bool AcquireGlobalResources(int* result);
  int ReleaseGlobalResources();
  int AcquireLocalResources();
  int ReleaseLocalResources();
  int FindParamIndex(int id) const;
  // Calc in the buffered mode with delay compensation.
  int CalcDelayed(uint8_t* data, int length, int wanted);

  void* m_fillContext = nullptr;
  std::atomic<int16_t> m_refCount{1};
  uint16_t m_switches;
  int32_t m_sampleRate = 44100;
  uint32_t m_options;
  int32_t m_ownEffectId = 3;
  uint8_t m_inputFormat = 0;
  uint8_t m_processingFormat = 6;
  uint8_t m_outputFormat = 0;
  int64_t m_bytesIn = 0;
  int64_t m_bytesOut = 0;
  int32_t m_currentBlock = 0;
  std::unique_ptr<EffectBlockBuffer> m_blockBuffer;
  AudioPlayFormat m_playFormat;
  int32_t m_latencyFrames = -4;
  int32_t m_latencyBytes = -4;
  int32_t m_extraDelayA = -4;
  int32_t m_extraDelayB = -4;
  int32_t m_pendingFormatChanges = 0;
  int32_t m_pendingOtherChanges = 0;
  int16_t m_paramCount = 0;
  AudioEffectParam** m_params = nullptr;
  std::unique_ptr<CMRList<CAudioParameterBuffer>> m_buffers;  // and the buffers in it
  int32_t m_presetCursor = 0;
  std::unique_ptr<CMRList<AudioEffectPreset>> m_presets;  // and the presets in it
  wchar_t m_nameBuffer[64] = {};
  float m_presetTolerance = 1e-6f;
};

// Holds the effect lock of `effect` for a scope.
class EffectLockGuard {
public:
  EffectLockGuard(CAudioEffect* effect, int reason) : m_effect(effect), m_reason(reason) {
    m_locked = m_effect && m_effect->Lock(reason, true);
  }
  ~EffectLockGuard() {
    if (m_locked)
      m_effect->Unlock(m_reason);
  }
  EffectLockGuard(const EffectLockGuard&) = delete;
  EffectLockGuard& operator=(const EffectLockGuard&) = delete;

private:
  CAudioEffect* m_effect;
  int m_reason;
  bool m_locked;
};

// Whether a kind filter of FindFirst/FindNext accepts an effect id.
bool EffectIdMatches(int id, int filter);
