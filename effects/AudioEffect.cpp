#include "effects/AudioEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/EffectBlockBuffer.h"
#include "effects/EffectFactory.h"
#include "effects/EffectParameters.h"
#include "effects/MRList.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// The one effect lock of the process. Recursive: an operation may call
// others, also on other effects (a chain calls its members). It is taken
// inside the engine lock when the master effect runs or changes.
struct EffectLockHolder {
  CRITICAL_SECTION section;
  EffectLockHolder() { InitializeCriticalSection(&section); }
};

CRITICAL_SECTION* EffectLockSection() {
  static EffectLockHolder holder;
  return &holder.section;
}

const char* FlagName(uint32_t flag) {
  switch (flag) {
    case EFFECT_GLOBAL_PLAYING: return "EFFECT_GLOBAL_PLAYING";
    case EFFECT_LOCAL_PLAYING: return "EFFECT_LOCAL_PLAYING";
    case EFFECT_WAS_RESETED: return "EFFECT_WAS_RESETED";
    case EFFECT_DEFAULT: return "EFFECT_DEFAULT";
    case EFFECT_HAS_ASYNCH_FILL_FUNC: return "EFFECT_HAS_ASYNCH_FILL_FUNC";
    default: return "???";
  }
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += c < 128 ? char(c) : '?';
  return out;
}

constexpr int kPlayModes[] = {0x10, 0x20, 0x40, 0x80};

bool ValidMode(uint32_t mode) {
  return std::find(std::begin(kPlayModes), std::end(kPlayModes), int(mode)) != std::end(kPlayModes);
}

}  // namespace

const char* EffectStateName(int state) {
  static const char* const kNames[] = {"EFFECT_STATE_UNKNOWN", "EFFECT_CLOSED",       "EFFECT_OPENED",
                                       "EFFECT_BARE_TEMPLATE", "EFFECT_HAS_PARAMETER", "EFFECT_INITIALIZED",
                                       "EFFECT_CALC",          "EFFECT_CALC_ASYNCH",  "EFFECT_SUSPENDED"};
  if (state >= 0 && state <= 8)
    return kNames[state];
  return "??? (this is not a known state)";
}

int FormatFrameBytes(int format) {
  switch (format) {
    case 4: return 2;
    case 5: return 4;
    case 6: return 4;
    case 7: return 8;
    default: return 0;
  }
}

int LatencyBytes(int frames, int format) {
  if (format < 4 || format > 7)
    return -4;
  return frames * ((format & 2) ? 2 : 1) * ((format & 1) ? 4 : 2);
}

bool EffectIdMatches(int id, int filter) {
  switch (filter) {
    case 0: return true;
    case 4: return false;
    case 20: return (id >= 22 && id <= 58) || id == 240;
    case 21: return id >= 22 && id <= 38;
    case 40: return id >= 40 && id <= 58;
    case 60: return id >= 60 && id <= 78;
    case 80: return id >= 81 && id <= 98;
    case 100: return id >= 101 && id <= 118;
    case 120: return id >= 120 && id <= 138;
    case 140: return id >= 140 && id <= 169;
    case 170: return id >= 171 && id <= 188;
    case 211: return id >= 212 && id <= 219;
    case 221: return id >= 222 && id <= 229;
    default: return id == filter;
  }
}

// ---- CAudioEffectState ----

void CAudioEffectState::SetState(int value) {
  m_state = (m_state & ~0xFFu) | uint32_t(value > 10 || value < 0 ? 0 : value);
}

uint32_t CAudioEffectState::SetStateFlags(uint32_t bits) {
  m_state |= bits & ~0xFFu;
  return m_state;
}

bool CAudioEffectState::CheckState(int required, int reportLevel, bool negate) {
  const bool pass = negate ? GetState() != required : GetState() == required;
  if (!pass && reportLevel > 0) {
    char text[160];
    if (negate)
      std::snprintf(text, sizeof text, "wrong state (%s) ", EffectStateName(GetState()));
    else
      std::snprintf(text, sizeof text, "actual state=%s -- required state=%s ", EffectStateName(GetState()),
                    EffectStateName(required));
    Trace(text);
  }
  return pass;
}

bool CAudioEffectState::CheckStateFlag(uint32_t flag, int reportLevel, bool wantClear) {
  const bool set = (m_state & flag) != 0;
  const bool pass = wantClear ? !set : set;
  if (!pass && reportLevel > 0 && reportLevel != 4) {
    char text[160];
    std::snprintf(text, sizeof text, set ? "state flag %s set " : "state flag %s not set ", FlagName(flag));
    Trace(text);
  }
  return pass;
}

// ---- CAudioEffect: life cycle ----

CAudioEffect::CAudioEffect(uint16_t switchWord, uint32_t options)
    : m_switches(switchWord), m_options(options | 0x1800) {
  m_processingFormat = uint8_t(6 | ((m_options & kEffectNeedsFloat) ? 1 : 0));
}

CAudioEffect::~CAudioEffect() {
  for (int i = 0; i < m_paramCount; ++i)
    delete m_params[i];
  delete[] m_params;
  DeleteAllPresets();
  if (m_buffers) {
    while (CAudioParameterBuffer* b = m_buffers->GetFirst()) {
      m_buffers->RemoveAtCursor();
      delete b;
    }
  }
}

bool CAudioEffect::Lock(int, bool) {
  EnterCriticalSection(EffectLockSection());
  return true;
}

void CAudioEffect::Unlock(int) { LeaveCriticalSection(EffectLockSection()); }

CAudioEffect* CAudioEffect::Clone(int flags) {
  EffectLockGuard lock(this, 3);
  if (!(flags & 4)) {
    ++m_refCount;
    return this;
  }
  ReleaseLocalResources();
  if (GetState() != EFFECT_OPENED)
    return nullptr;
  CAudioEffect* copy = CreateEffect(GetEffectId(), nullptr, 0);
  if (!copy)
    return nullptr;
  for (int i = 0; i < std::min(m_paramCount, copy->m_paramCount); ++i)
    copy->m_params[i]->value = m_params[i]->value;
  if (m_buffers) {
    m_buffers->BeginEnum();
    for (CAudioParameterBuffer* b = m_buffers->GetFirst(); b; b = m_buffers->GetNext()) {
      CAudioParameterBuffer* target = copy->FindBuffer(b->GetId());
      if (target && target->GetSize() > 0)
        b->ReadData(target->GetData(0), target->GetSize(), 0, 1);
    }
    m_buffers->EndEnum();
  }
  copy->m_options = m_options;
  copy->m_switches = m_switches;
  copy->m_state = (copy->m_state & ~uint32_t(EFFECT_DEFAULT | EFFECT_MODIFIED | EFFECT_WAS_RESETED)) |
                  (m_state & (EFFECT_DEFAULT | EFFECT_MODIFIED | EFFECT_WAS_RESETED));
  copy->m_sampleRate = m_sampleRate;
  return copy;
}

int CAudioEffect::Release() {
  // Other references: count down without the lock. The count is atomic, so
  // two threads letting go at once cannot both miss the last reference.
  int16_t count = m_refCount.load();
  while (count > 1) {
    if (m_refCount.compare_exchange_weak(count, int16_t(count - 1)))
      return count - 1;
  }
  Lock(0, true);
  if (m_refCount.load() > 1) {
    // A Clone under the lock added one meanwhile.
    const int left = --m_refCount;
    Unlock(0);
    return left;
  }
  if (m_state & EFFECT_LOCAL_PLAYING)
    LocalPlayStop();
  if (m_state & EFFECT_GLOBAL_PLAYING)
    GlobalPlayStop();
  if (GetState() == EFFECT_OPENED) {
    Unlock(0);
    SetState(EFFECT_CLOSED);
    m_refCount = 0;
    delete this;
    return 0;
  }
  Unlock(0);
  return -1;
}

int CAudioEffect::GetSubEffectCount(int) { return 0; }
void CAudioEffect::BeginEnum() { Lock(1, true); }
void CAudioEffect::EndEnum() { Unlock(1); }

CAudioEffect* CAudioEffect::FindFirst(int kindFilter, int flags) {
  if (!EffectIdMatches(GetEffectId(), kindFilter))
    return nullptr;
  if ((flags & 8) && TestOptionBits(kEffectInternal))
    return nullptr;
  return this;
}

CAudioEffect* CAudioEffect::FindNext(int, int) { return nullptr; }

std::wstring CAudioEffect::GetName() { return EffectIdName(GetEffectId()); }

const wchar_t* CAudioEffect::GetDisplayName() {
  const std::wstring name = GetName();
  GetLocalizedPresetName(GetEffectId(), 0, name.c_str(), m_nameBuffer);
  return m_nameBuffer;
}

bool CAudioEffect::GetUniqueName(wchar_t* buffer, int capacity, int groupIndex) {
  if (!buffer || capacity <= 0)
    return false;
  std::wstring name = GetName();
  if (groupIndex >= 0) {
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"_G%02d", groupIndex);
    name += suffix;
  }
  const size_t n = std::min(name.size(), size_t(capacity - 1));
  std::wmemcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return n > 0;
}

int CAudioEffect::SetInfo(int what, int value) {
  EffectLockGuard lock(this, 10);
  const bool valid = value >= 4 && value <= 7;
  switch (what) {
    case 1:
      m_sampleRate = value;
      return 0;
    case 4:
      m_inputFormat = uint8_t(valid ? value : 0);
      if (!valid)
        return -8;
      m_processingFormat =
          uint8_t(value | (TestOptionBits(kEffectNeedsFloat) ? 1 : 0) | (TestOptionBits(kEffectNeedsStereo) ? 2 : 0));
      return 0;
    case 5:
      m_outputFormat = uint8_t(valid ? value : 0);
      return valid ? 0 : -8;
    case 11:
      m_processingFormat = uint8_t(valid ? value : 0);
      return valid ? 0 : -8;
    case 12:
      if (!m_blockBuffer)
        m_blockBuffer = std::make_unique<EffectBlockBuffer>(0);
      return 0;
    default:
      return -1;
  }
}

int CAudioEffect::GetInfo(int what, int* out) {
  if (!out)
    return -3;
  switch (what) {
    case 1: *out = m_sampleRate; return 0;
    case 2: *out = (m_processingFormat & 2) ? 2 : 1; return 0;
    case 3: *out = (m_processingFormat & 1) ? 2 : 1; return 0;
    case 4: *out = m_inputFormat; return 0;
    case 5: *out = m_outputFormat; return 0;
    case 11: *out = m_processingFormat; return 0;
    case 12: *out = 1; return 0;
    default: return -1;
  }
}

// ---- switches ----

uint16_t CAudioEffect::SetSwitches(uint16_t word, bool notify) {
  Lock(25, true);
  if (TestOptionBits(kEffectNoBypass))
    word &= uint16_t(~kSwitchBypass);
  if (TestOptionBits(kEffectNoOff))
    word &= uint16_t(~kSwitchOff);
  const uint16_t old = m_switches;
  m_switches = word;
  if ((old ^ word) & kSwitchOff) {
    CAudioEffect* processor = GetProcessor(true);
    if (!(word & kSwitchOff)) {
      if (processor->m_state & EFFECT_GLOBAL_PLAYING) {
        if (!(processor->m_state & EFFECT_GLOBAL_RESOURCES))
          processor->AcquireGlobalResources(nullptr);
        processor->RecomputeLatency();
      }
      if ((processor->m_state & EFFECT_LOCAL_PLAYING) && !(processor->m_state & EFFECT_LOCAL_RESOURCES) &&
          !processor->IsBypassed() && processor->IsAudible())
        processor->AcquireLocalResources();
    } else if ((processor->m_state & EFFECT_LOCAL_RESOURCES) && !processor->IsActive()) {
      processor->ReleaseLocalResources();
    }
    processor->Release();
  }
  Unlock(25);
  if (old != word && notify)
    OnParamChanged(-1);
  return m_switches;
}

bool CAudioEffect::SetEnabled(bool on, int, bool remember) {
  EffectLockGuard lock(this, 26);
  OnEnabling(on);
  if (remember && TestOptionBits(kEffectRemembersOff)) {
    m_switches = uint16_t((m_switches | kSwitchOffSaved) & ~kSwitchSavedOff);
    if (m_switches & kSwitchOff)
      m_switches |= kSwitchSavedOff;
  }
  if (on)
    ClearSwitchBits(kSwitchOff, true);
  else
    SetSwitchBits(kSwitchOff, true);
  SetStateFlags(EFFECT_MODIFIED);
  return IsEnabled() == on;
}

int CAudioEffect::OnEnabling(bool) { return -1; }

bool CAudioEffect::RestoreEnabled() {
  EffectLockGuard lock(this, 26);
  if (TestOptionBits(kEffectRemembersOff) && (m_switches & kSwitchOffSaved)) {
    m_switches &= uint16_t(~kSwitchOffSaved);
    SetEnabled(!(m_switches & kSwitchSavedOff), 0, false);
  }
  return IsEnabled();
}

bool CAudioEffect::IsEnabled(int) { return !(m_switches & kSwitchOff); }

bool CAudioEffect::SetBypass(bool on, int, bool remember) {
  EffectLockGuard lock(this, 27);
  if (remember && TestOptionBits(kEffectRemembersBypass)) {
    const bool was = IsBypassed();
    m_switches = uint16_t((m_switches | kSwitchBypassSaved) & ~kSwitchSavedBypass);
    if (was)
      m_switches |= kSwitchSavedBypass;
  }
  if (on)
    SetSwitchBits(kSwitchBypass, false);
  else
    ClearSwitchBits(kSwitchBypass, false);
  SetStateFlags(EFFECT_MODIFIED);
  return IsBypassed() == on;
}

bool CAudioEffect::RestoreBypass() {
  EffectLockGuard lock(this, 27);
  if (TestOptionBits(kEffectRemembersBypass) && (m_switches & kSwitchBypassSaved)) {
    m_switches &= uint16_t(~kSwitchBypassSaved);
    SetBypass((m_switches & kSwitchSavedBypass) != 0, 0, false);
  }
  return IsBypassed();
}

bool CAudioEffect::IsBypassed(int) { return (m_switches & kSwitchBypass) != 0; }

int CAudioEffect::GetModified(bool clear) {
  EffectLockGuard lock(this, 28);
  const int modified = (m_state & EFFECT_MODIFIED) ? 1 : 0;
  if (clear)
    ClearStateFlags(EFFECT_MODIFIED);
  return modified;
}

bool CAudioEffect::GetWasReset(bool clear) {
  EffectLockGuard lock(this, 28);
  const bool was = (m_state & EFFECT_WAS_RESETED) != 0;
  if (clear)
    ClearStateFlags(EFFECT_WAS_RESETED);
  return was;
}

bool CAudioEffect::IsActive() { return IsEnabled(); }

// ---- parameters ----

int CAudioEffect::AddParameter(int id, const wchar_t* name, float minimum, float maximum, float defaultValue,
                               int flags) {
  if (id >= 16385 && id <= 16648)
    return -17;
  if (minimum > maximum || minimum > defaultValue || maximum < defaultValue)
    return -16;
  if (m_paramCount == INT16_MAX)
    return -2;
  EffectLockGuard lock(this, 11);
  auto* param = new AudioEffectParam;
  param->name = name ? name : L"";
  param->id = id;
  param->effectId = GetEffectId();
  param->flags = flags;
  param->minimum = minimum;
  param->maximum = maximum;
  param->defaultValue = param->value = defaultValue;
  auto** grown = new AudioEffectParam*[size_t(m_paramCount) + 1];
  std::copy(m_params, m_params + m_paramCount, grown);
  grown[m_paramCount] = param;
  delete[] m_params;
  m_params = grown;
  ++m_paramCount;
  return 0;
}

int CAudioEffect::FindParamIndex(int id) const {
  for (int i = 0; i < m_paramCount; ++i)
    if (m_params[i]->id == id)
      return i;
  return -1;
}

int CAudioEffect::GetParamCount() { return m_paramCount; }

const wchar_t* CAudioEffect::GetParamNameById(int id) {
  if (m_paramCount == 0)
    return nullptr;
  const int i = FindParamIndex(id);
  return i < 0 ? L"" : m_params[i]->name.c_str();
}

const wchar_t* CAudioEffect::GetParamNameByIndex(int index) {
  if (m_paramCount == 0)
    return nullptr;
  return (index < 0 || index >= m_paramCount) ? L"" : m_params[index]->name.c_str();
}

bool CAudioEffect::GetParamRangeByIndex(int index, float* minimum, float* maximum, float* defaultValue) {
  EffectLockGuard lock(this, 12);
  if (index < 0 || index >= m_paramCount)
    return false;
  const AudioEffectParam* p = m_params[index];
  if (minimum)
    *minimum = p->minimum;
  if (maximum)
    *maximum = p->maximum;
  if (defaultValue)
    *defaultValue = p->defaultValue;
  return true;
}

bool CAudioEffect::GetParamRangeById(int id, float* minimum, float* maximum, float* defaultValue) {
  return GetParamRangeByIndex(FindParamIndex(id), minimum, maximum, defaultValue);
}

bool CAudioEffect::SetParamRangeByIndex(int index, float minimum, float maximum, float defaultValue) {
  EffectLockGuard lock(this, 13);
  if (index < 0 || index >= m_paramCount)
    return false;
  if (!(minimum < maximum) || defaultValue < minimum || defaultValue > maximum)
    return false;
  AudioEffectParam* p = m_params[index];
  p->minimum = minimum;
  p->maximum = maximum;
  p->defaultValue = defaultValue;
  return true;
}

bool CAudioEffect::SetParamRangeById(int id, float minimum, float maximum, float defaultValue) {
  const int index = FindParamIndex(id);
  if (index < 0)
    return false;
  SetParamRangeByIndex(index, minimum, maximum, defaultValue);
  return true;
}

float CAudioEffect::GetParamValueByIndex(int index) {
  EffectLockGuard lock(this, 14);
  return (index < 0 || index >= m_paramCount) ? 0.0f : m_params[index]->value;
}

float CAudioEffect::GetParamValueById(int id) { return GetParamValueByIndex(FindParamIndex(id)); }

int CAudioEffect::GetParamId(int index) { return m_params[index]->id; }

int CAudioEffect::GetParamIdChecked(int index) {
  if (m_paramCount == 0)
    return 0;
  return (index < 0 || index >= m_paramCount) ? -1 : m_params[index]->id;
}

void CAudioEffect::SetParamValueById(int id, float value, bool notify, bool clamp) {
  const int index = FindParamIndex(id);
  if (index >= 0)
    SetParamValueByIndex(index, value, notify, clamp);
}

void CAudioEffect::SetParamValueByIndex(int index, float value, bool notify, bool clamp) {
  EffectLockGuard lock(this, 15);
  if (m_paramCount == 0)
    return;
  if (index >= 0 && index < m_paramCount && m_params[index]->value != value) {
    AudioEffectParam* p = m_params[index];
    p->value = value;
    if (clamp)
      p->value = std::min(std::max(p->value, p->minimum), p->maximum);
    if (notify && (IsEnabled() || (p->flags & 4)))
      OnParamChanged(p->id);
  }
  ClearStateFlags(EFFECT_DEFAULT);
  SetStateFlags(EFFECT_MODIFIED);
}

int CAudioEffect::Reset() {
  EffectLockGuard lock(this, 16);
  for (int i = 0; i < m_paramCount; ++i)
    m_params[i]->value = m_params[i]->defaultValue;
  if (m_buffers) {
    m_buffers->BeginEnum();
    for (CAudioParameterBuffer* b = m_buffers->GetFirst(); b; b = m_buffers->GetNext())
      b->ResetToInitial();
    m_buffers->EndEnum();
  }
  OnReset();
  const int result = IsEnabled() ? OnParamChanged(-1) : 0;
  SetStateFlags(EFFECT_WAS_RESETED);
  ClearStateFlags(EFFECT_MODIFIED);
  return result;
}

// ---- parameter buffers ----

int CAudioEffect::AddByteBuffer(int id, const wchar_t* name, int count, const void* initial, int flags) {
  auto* buffer = new CAudioParameterByteBuffer(id, name, GetEffectId(), count, initial, flags);
  const int result = AddBuffer(id, buffer);
  if (result != 0)
    delete buffer;
  return result;
}

int CAudioEffect::AddFloatBuffer(int id, const wchar_t* name, int count, const float* initial, int flags) {
  auto* buffer = new CAudioParameterFloatBuffer(id, name, GetEffectId(), count, initial, flags);
  const int result = AddBuffer(id, buffer);
  if (result != 0)
    delete buffer;
  return result;
}

int CAudioEffect::AddBuffer(int id, CAudioParameterBuffer* buffer) {
  EffectLockGuard lock(this, 17);
  if (!buffer || FindBuffer(id))
    return -2;
  if (!m_buffers)
    m_buffers = std::make_unique<CMRList<CAudioParameterBuffer>>();
  m_buffers->AddTail(buffer);
  return 0;
}

CAudioParameterBuffer* CAudioEffect::FindBuffer(int id) {
  if (!m_buffers)
    return nullptr;
  EffectLockGuard lock(this, 18);
  CAudioParameterBuffer* found = nullptr;
  m_buffers->BeginEnum();
  for (CAudioParameterBuffer* b = m_buffers->GetFirst(true); b; b = m_buffers->GetNext(true))
    if (b->GetId() == id) {
      found = b;
      break;
    }
  m_buffers->EndEnum();
  return found;
}

void* CAudioEffect::GetBufferData(int id, int count) {
  CAudioParameterBuffer* b = FindBuffer(id);
  if (!b)
    return nullptr;
  void* data = b->GetData(count);
  if (!data || (count > 0 && b->GetElementSize() > 0 && b->GetSize() / b->GetElementSize() < count))
    return nullptr;
  return data;
}

// ---- presets ----

AudioEffectPreset* CAudioEffect::CreatePreset(const wchar_t* name, const float* values, const int* ids, int count) {
  if (count < 1 || !values || !ids)
    return nullptr;
  auto* preset = new AudioEffectPreset;
  const size_t length = name ? std::wcslen(name) : 0;
  if (length > 64) {
    std::wmemcpy(preset->name, name, 61);
    preset->name[61] = preset->name[62] = preset->name[63] = L'.';
    preset->name[64] = 0;
  } else if (length > 0) {
    std::wmemcpy(preset->name, name, length);
  }
  preset->storage = new float[size_t(count)];
  preset->values = new float*[size_t(count)];
  preset->ids = new int[size_t(count)];
  for (int i = 0; i < count; ++i) {
    preset->storage[i] = values[i];
    preset->values[i] = &preset->storage[i];
    preset->ids[i] = ids[i];
  }
  preset->count = count;
  return preset;
}

int CAudioEffect::AddPreset(const wchar_t* name, const float* values, const int* ids, int count) {
  if (!name)
    return -11;
  if (!values || !ids || count < 1)
    return -12;
  EffectLockGuard lock(this, 19);
  AudioEffectPreset* preset = CreatePreset(name, values, ids, count);
  if (!preset)
    return -2;
  if (!m_presets)
    m_presets = std::make_unique<CMRList<AudioEffectPreset>>();
  m_presets->AddTail(preset);
  return 0;
}

int CAudioEffect::AddPresetAllParams(const wchar_t* name, const float* values, int count) {
  if (count < 1)
    return -12;
  std::vector<int> ids(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    ids[size_t(i)] = i;
  return AddPreset(name, values, ids.data(), count);
}

int CAudioEffect::GetPresetCount() { return m_presets ? m_presets->GetCount() : 0; }

AudioEffectPreset* CAudioEffect::GetPreset(int index) {
  if (!m_presets || index < 0)
    return nullptr;
  EffectLockGuard lock(this, 20);
  AudioEffectPreset* found = nullptr;
  m_presets->BeginEnum();
  int i = 0;
  for (AudioEffectPreset* p = m_presets->GetFirst(true); p; p = m_presets->GetNext(true), ++i)
    if (i == index) {
      found = p;
      break;
    }
  m_presets->EndEnum();
  return found;
}

AudioEffectPreset* CAudioEffect::FindMatchingPreset(int* index) {
  EffectLockGuard lock(this, 21);
  const float t = m_presetTolerance;
  AudioEffectPreset* found = nullptr;
  int foundIndex = -1;
  if (m_presets) {
    m_presets->BeginEnum();
    int i = 0;
    for (AudioEffectPreset* p = m_presets->GetFirst(true); p && !found; p = m_presets->GetNext(true), ++i) {
      bool differs = false;
      for (int e = 0; e < p->count && !differs; ++e) {
        if (!p->values || !p->values[e])
          continue;
        const float pv = *p->values[e];
        const float v = GetParamValueById(p->ids[e]);
        if (std::fabs(v) < t)
          differs = std::fabs(pv - v) > t;
        else if (std::fabs(v) > t)
          differs = std::fabs(1.0f - pv / v) > t;
      }
      if (!differs) {
        found = p;
        foundIndex = i;
      }
    }
    m_presets->EndEnum();
  }
  if (index)
    *index = foundIndex;
  return found;
}

int CAudioEffect::GetCurrentPresetIndex() {
  int index = -1;
  FindMatchingPreset(&index);
  return index;
}

const wchar_t* CAudioEffect::GetPresetDisplayName(int index, const wchar_t* name) {
  GetLocalizedPresetName(GetEffectId(), index, name ? name : L"", m_nameBuffer);
  return m_nameBuffer;
}

const wchar_t* CAudioEffect::GetPresetDisplayNameByIndex(int index) {
  AudioEffectPreset* preset = GetPreset(index);
  if (!preset) {
    m_nameBuffer[0] = 0;
    return m_nameBuffer;
  }
  return GetPresetDisplayName(index, preset->name);
}

void CAudioEffect::ApplyPreset(int index) {
  EffectLockGuard lock(this, 22);
  AudioEffectPreset* preset = GetPreset(index);
  if (!preset || !preset->values || !preset->ids || preset->count < 1)
    return;
  for (int e = 0; e < preset->count; ++e)
    if (preset->values[e])
      SetParamValueById(preset->ids[e], *preset->values[e], false, false);
  OnParamChanged(-1);
  if (index == 1)
    SetStateFlags(EFFECT_DEFAULT);
  if (index == 0) {
    SetStateFlags(EFFECT_WAS_RESETED);
    ClearStateFlags(EFFECT_MODIFIED);
  }
}

void CAudioEffect::DeleteAllPresets() {
  if (!m_presets)
    return;
  while (AudioEffectPreset* p = m_presets->GetFirst()) {
    m_presets->RemoveAtCursor();
    delete p;
  }
}

AudioEffectPreset::~AudioEffectPreset() {
  delete[] values;
  delete[] ids;
  delete[] storage;
}

// ---- play ----

bool CAudioEffect::AcquireGlobalResources(int* result) {
  int r = 0;
  if (!(m_state & EFFECT_GLOBAL_RESOURCES)) {
    r = OnGlobalPlayStart();
    if (r >= 0) {
      SetStateFlags(EFFECT_GLOBAL_RESOURCES);
      ApplyPendingChanges();
      if (!m_blockBuffer)
        m_blockBuffer = std::make_unique<EffectBlockBuffer>(0);
    }
  }
  if (result)
    *result = r;
  return r >= 0;
}

int CAudioEffect::ReleaseGlobalResources() {
  if (!(m_state & EFFECT_GLOBAL_RESOURCES))
    return 0;
  const int result = OnGlobalPlayStop();
  BeginEnum();
  for (CAudioEffect* m = FindFirst(4, 64); m; m = FindNext(4, 64))
    if (m->m_state & EFFECT_GLOBAL_RESOURCES)
      m->ReleaseGlobalResources();
  EndEnum();
  ClearStateFlags(EFFECT_GLOBAL_RESOURCES);
  return result;
}

int CAudioEffect::AcquireLocalResources() {
  if (m_state & EFFECT_LOCAL_RESOURCES)
    return 0;
  const int r = OnLocalPlayStart();
  if (r >= 0)
    SetStateFlags(EFFECT_LOCAL_RESOURCES);
  return r;
}

int CAudioEffect::ReleaseLocalResources() {
  if (!(m_state & EFFECT_LOCAL_RESOURCES))
    return 0;
  const int result = OnLocalPlayStop();
  if (m_blockBuffer)
    m_blockBuffer->ResetRead();
  BeginEnum();
  for (CAudioEffect* m = FindFirst(4, 64); m; m = FindNext(4, 64))
    if (m->m_state & EFFECT_LOCAL_RESOURCES)
      m->ReleaseLocalResources();
  EndEnum();
  ClearStateFlags(EFFECT_LOCAL_RESOURCES);
  return result;
}

int CAudioEffect::GlobalPlayStart(AudioPlayFormat* format) {
  EffectLockGuard lock(this, 4);
  Trace("CAudioEffect::GlobalPlayStart (" + Narrow(GetName()) + ")");
  if (GetState() != EFFECT_OPENED)
    return -6;
  if (m_state & EFFECT_GLOBAL_PLAYING)
    return 0;
  if (format) {
    if (format->minimumBlock > format->maximumBlock)
      format->maximumBlock = format->minimumBlock;
    m_playFormat = *format;
    if (format->sampleRate > 0 && format->sampleRate != m_sampleRate) {
      m_sampleRate = format->sampleRate;
      m_pendingFormatChanges |= 1;
      if (!(m_state & EFFECT_GLOBAL_PLAYING))
        ApplyPendingChanges();
    }
    if (!ValidMode(format->mode & 0xFFu)) {
      m_playFormat = AudioPlayFormat();
      return -14;
    }
    int rate = 0;
    GetInfo(1, &rate);
    if (format->sampleRate > 0 && format->sampleRate != rate)
      SetInfo(1, format->sampleRate);
  } else {
    m_playFormat = AudioPlayFormat();
  }
  SetStateFlags(EFFECT_GLOBAL_PLAYING);
  int result = 0;
  AcquireGlobalResources(&result);
  if (result != 0)
    ClearStateFlags(EFFECT_GLOBAL_PLAYING);
  return result;
}

int CAudioEffect::GlobalPlayStop() {
  EffectLockGuard lock(this, 5);
  Trace("CAudioEffect::GlobalPlayStop (" + Narrow(GetName()) + ")");
  CheckState(EFFECT_OPENED, 1, false);
  if (m_state & EFFECT_LOCAL_PLAYING)
    LocalPlayStop();
  int result = 0;
  if (m_state & EFFECT_GLOBAL_PLAYING) {
    result = ReleaseGlobalResources();
    ClearStateFlags(EFFECT_GLOBAL_PLAYING);
  }
  m_blockBuffer.reset();
  m_latencyFrames = m_latencyBytes = m_extraDelayA = m_extraDelayB = -4;
  return result;
}

int CAudioEffect::LocalPlayStart(int flags) {
  EffectLockGuard lock(this, 6);
  CheckState(EFFECT_OPENED, 1, false);
  int result;
  if (!(m_state & EFFECT_GLOBAL_PLAYING)) {
    result = -4;
  } else if (m_state & EFFECT_LOCAL_PLAYING) {
    result = 0;
  } else {
    int in = 0, out = 0;
    GetInfo(4, &in);
    GetInfo(5, &out);
    const bool inFloat = in == 5 || in == 7;
    const bool out16 = out == 4 || out == 6;
    if (((m_playFormat.mode & kPlayModeInPlace) && in != out) || (inFloat && out16))
      result = -1;
    else if (in == 0 || out == 0)
      result = -8;
    else if ((TestOptionBits(kEffectNeedsFloat) && !(in & 1)) || (TestOptionBits(kEffectNeedsStereo) && !(in & 2)))
      result = -2;
    else
      result = 0;
    if (!(flags & 1))
      RecomputeLatency();
    if (result >= 0) {
      SetStateFlags(EFFECT_LOCAL_PLAYING);
      if (IsEnabled() && !IsBypassed() && IsAudible() && AcquireLocalResources() != 0)
        ClearStateFlags(EFFECT_LOCAL_PLAYING);
      result = 0;
    }
  }
  m_currentBlock = 0;
  m_bytesIn = m_bytesOut = 0;
  return result;
}

int CAudioEffect::LocalPlayStop() {
  EffectLockGuard lock(this, 7);
  if (!(m_state & EFFECT_LOCAL_PLAYING)) {
    CheckStateFlag(EFFECT_LOCAL_PLAYING, 1, false);
    return 0;
  }
  if (GetEffectId() == 240)
    ApplyPendingChanges();
  ReleaseLocalResources();
  if (m_blockBuffer)
    m_blockBuffer->Release();
  m_inputFormat = m_outputFormat = 0;
  ClearStateFlags(EFFECT_LOCAL_PLAYING);
  return 0;
}

CAudioEffect* CAudioEffect::GetProcessor(bool addRef) {
  if (addRef)
    ++m_refCount;
  return this;
}

void CAudioEffect::RequestReconfigure(int bits) {
  EffectLockGuard lock(this, 29);
  m_pendingOtherChanges |= bits;
  if (!(m_state & EFFECT_LOCAL_PLAYING))
    ApplyPendingChanges();
}

int CAudioEffect::ApplyPendingChanges() {
  EffectLockGuard lock(this, 30);
  if (m_pendingFormatChanges == 0 && m_pendingOtherChanges == 0)
    return 0;
  int result = Reconfigure(m_pendingFormatChanges, m_pendingOtherChanges);
  if (result >= 0 && result != 5 && (m_pendingFormatChanges & 0x10))
    result = 5;
  m_pendingFormatChanges = m_pendingOtherChanges = 0;
  if (result == 5) {
    if (!m_blockBuffer)
      return -2;
    m_blockBuffer->ResetRead();
    result = 0;
  }
  return result;
}

// ---- blocks ----

int CAudioEffect::GetDelayBytes() const {
  return std::max(0, m_latencyBytes + std::max(m_extraDelayA, 0) + std::max(m_extraDelayB, 0));
}

int CAudioEffect::ConvertLength(int bytes, int toFormat, int fromFormat) {
  if (toFormat == fromFormat)
    return bytes;
  const int to = FormatFrameBytes(toFormat), from = FormatFrameBytes(fromFormat);
  if (to == 0 || from == 0)
    return 0;
  return int(int64_t(bytes) * to / from);
}

int CAudioEffect::GetBufferedBytes() {
  if (!m_blockBuffer)
    return 0;
  return ConvertLength(m_blockBuffer->Available(), m_inputFormat, m_processingFormat);
}

int CAudioEffect::RecomputeLatency() {
  EffectLockGuard lock(this, 31);
  const int oldFrames = m_latencyFrames, oldBytes = m_latencyBytes;
  m_latencyFrames = m_latencyBytes = 0;
  if (IsActive() && ((m_state & EFFECT_LOCAL_RESOURCES) || (!IsBypassed() && IsAudible()))) {
    int frames = GetOwnLatency();
    if (frames < 0) {
      m_latencyFrames = m_latencyBytes = -4;
    } else {
      BeginEnum();
      for (CAudioEffect* m = FindFirst(4, 96); m; m = FindNext(4, 96)) {
        const int memberFrames = m->RecomputeLatency();
        if (memberFrames > 0)
          frames += memberFrames;
      }
      EndEnum();
      m_latencyFrames = frames;
      m_latencyBytes = LatencyBytes(frames, m_outputFormat);
    }
  }
  if (m_latencyFrames != oldFrames || m_latencyBytes != oldBytes)
    m_extraDelayA = -4;
  return m_latencyFrames;
}

int CAudioEffect::GetLatency(bool recompute) {
  if (recompute)
    RecomputeLatency();
  return std::max(0, m_latencyFrames);
}

int CAudioEffect::CheckBlockArgs(const void* buffer, int bytes, AudioChannelSet* channels) {
  if (!channels)
    return (buffer && bytes != 0) ? 0 : -8;
  if (GetClassType() == 2 || TestOptionBits(kEffectChannelSets))
    return (channels->Count() > 0 && bytes != 0 && bytes <= channels->Bytes()) ? 0 : -8;
  return -1;
}

int CAudioEffect::PullFromBlockBuffer(void* destination, int bytes) {
  if (!destination || bytes == 0)
    return -3;
  if (!m_blockBuffer)
    return -4;
  const uint8_t* data = m_blockBuffer->Read(bytes);
  if (!data)
    return -15;
  std::memcpy(destination, data, size_t(bytes));
  return 0;
}

void* CAudioEffect::PullBlock(int bytes, bool rewind, AudioChannelSet* channels) {
  if (!m_blockBuffer)
    m_blockBuffer = std::make_unique<EffectBlockBuffer>(bytes);
  if (rewind && m_bytesOut != 0)
    m_blockBuffer->ResetRead();
  if (m_blockBuffer->Available() < bytes) {
    if (!m_blockBuffer->Underrun())
      m_blockBuffer->Read(bytes);
    return nullptr;
  }
  uint8_t* data = m_blockBuffer->Read(bytes);
  if (channels) {
    channels->Attach(0, data, bytes);
    return nullptr;
  }
  return data;
}

int CAudioEffect::ProcessBlock(void* buffer, int bytes, const EffectRateRecord&, AudioChannelSet* channels) {
  int result = CheckBlockArgs(buffer, bytes, channels);
  if (result < 0)
    return result;
  const uint32_t mode = m_playFormat.mode & 0xF0;
  if (mode != kPlayModeBuffered && mode != kPlayModeDelayed)
    return -2;
  if (channels) {
    AudioChannelSet pulled;
    PullBlock(bytes, false, &pulled);
    void* source = pulled.GetChannel(0, 0);
    void* target = channels->GetChannel(0, 0);
    if (!target)
      return -2;
    if (!source) {
      std::memset(target, 0, size_t(channels->Bytes()));
      return -2;
    }
    std::memcpy(target, source, size_t(std::min(pulled.Bytes(), channels->Bytes())));
    pulled.Detach(0);
  } else {
    void* source = PullBlock(bytes, false, nullptr);
    if (!source) {
      // Every failed pull leaves silence, so the caller still gets a block.
      std::memset(buffer, 0, size_t(bytes));
      return -2;
    }
    std::memcpy(buffer, source, size_t(bytes));
  }
  if (!TestOptionBits(kEffectInPlace))
    return -1;
  const int saved = GetState();
  SetState(EFFECT_CALC);
  result = DoCalc(buffer, bytes, channels);
  SetState(saved);
  return result;
}

int CAudioEffect::CalcBlock(void* buffer, int bytes, void* fillContext, AudioChannelSet* channels) {
  const int length = channels ? channels->Bytes() : bytes;
  if (length == 0)
    return 1;
  if ((!buffer && !channels) || length < 4)
    return -3;
  if (!TestOptionBits(kEffectMayCalc))
    return -1;
  EffectLockGuard lock(this, 9);
  void* const savedFill = m_fillContext;
  const int savedState = GetState();
  if (fillContext)
    m_fillContext = fillContext;
  else if (!m_fillContext)
    return -4;
  const uint32_t mode = m_playFormat.mode & 0xF0;
  int result = 0;
  if (!(m_state & EFFECT_LOCAL_PLAYING) || savedState != EFFECT_OPENED) {
    result = -4;
  } else if (mode != kPlayModeFill && mode != kPlayModeBuffered && mode != kPlayModeDelayed) {
    result = -14;
  } else {
    bool process = IsActive();
    bool tempBypass = false;
    if (process && GetClassType() != 2)
      process = (m_state & EFFECT_LOCAL_RESOURCES) || (!IsBypassed() && IsAudible());
    if (process && (m_state & EFFECT_LOCAL_RESOURCES) && !IsAudible() && !IsBypassed()) {
      tempBypass = true;
      m_switches |= kSwitchBypass;
    }
    m_currentBlock = ConvertLength(length, m_processingFormat, m_outputFormat);
    if (m_currentBlock == 0) {
      result = -1;
    } else if (process) {
      if (!(m_state & EFFECT_GLOBAL_RESOURCES))
        AcquireGlobalResources(nullptr);
      if (!(m_state & EFFECT_LOCAL_RESOURCES))
        AcquireLocalResources();
      SetState(EFFECT_CALC_ASYNCH);
      result = ProcessBlock(buffer, m_currentBlock, EffectRateRecord(), channels);
      if (m_blockBuffer) {
        if ((mode == kPlayModeBuffered || mode == kPlayModeDelayed) && m_blockBuffer->Underrun())
          result = -15;
        if (result >= 0)
          m_blockBuffer->Consume(m_currentBlock);
      }
      m_bytesOut += m_currentBlock;
      SetState(savedState);
    } else {
      ReleaseLocalResources();
      auto* out = static_cast<uint8_t*>(channels ? channels->GetChannel(0, 0) : buffer);
      const int block = m_currentBlock;
      if (m_blockBuffer) {
        m_blockBuffer->ResetRead();
      }
      const int unread = m_blockBuffer ? m_blockBuffer->Available() : 0;
      if (unread > 0 && out) {
        const int n = std::min(unread, block);
        std::memcpy(out, m_blockBuffer->Read(n), size_t(n));
        m_blockBuffer->Consume(n);
        m_bytesOut += n;
        if (n < block) {
          // Nothing unread is left: the pull marks the underrun and the
          // rest of the block is silence.
          if (PullFromBlockBuffer(out + n, block - n) < 0)
            std::memset(out + n, 0, size_t(block - n));
          m_bytesOut += block - n;
        }
        if (m_bytesOut + m_blockBuffer->Available() != m_bytesIn)
          m_bytesIn = m_bytesOut + m_blockBuffer->Available();
      } else if (!out) {
        result = -3;
      } else {
        result = PullFromBlockBuffer(out, block);
        if (result < 0)
          std::memset(out, 0, size_t(block));
        m_bytesOut += block;
      }
    }
    if (tempBypass)
      m_switches &= uint16_t(~kSwitchBypass);
    m_currentBlock = 0;
  }
  m_fillContext = savedFill;
  return result;
}

int CAudioEffect::Calc(const EffectCalcRequest& request) {
  const int length = request.channels ? request.channels->Bytes() : request.bytes;
  auto* data = static_cast<uint8_t*>(request.channels ? request.channels->GetChannel(0, 0) : request.buffer);
  if (!data || length < 4)
    return -3;
  const int wanted = request.wanted < 0 ? length : request.wanted;
  void* const savedFill = m_fillContext;
  if (request.fillContext)
    m_fillContext = request.fillContext;
  EffectLockGuard lock(this, 8);
  int result = 0;
  const int state = GetState();
  if (state != EFFECT_OPENED && state != EFFECT_CALC_ASYNCH)
    result = -2;
  else if (!(m_state & EFFECT_GLOBAL_PLAYING))
    result = -4;
  else if (!(m_state & EFFECT_LOCAL_PLAYING))
    LocalPlayStart(0);
  IsActive();
  const uint32_t mode = m_playFormat.mode & 0xF0;
  if (result < 0 || !(m_state & EFFECT_LOCAL_PLAYING)) {
    // the check's code, or 0 when local play could not start
  } else if (mode == kPlayModeDelayed && state == EFFECT_CALC_ASYNCH) {
    result = -6;
  } else if (mode == kPlayModeDelayed) {
    result = CalcDelayed(data, length, wanted);
  } else if (mode == kPlayModeInPlace && TestOptionBits(kEffectInPlace)) {
    SetState(EFFECT_CALC);
    result = DoCalc(request.channels ? nullptr : data, length, request.channels);
    SetState(state);
    if (result >= 0)
      result = length;
  } else {
    // Buffered play without compensation and the fill mode are not played
    // by anything in this program.
    result = -14;
  }
  m_fillContext = savedFill;
  return result;
}

int CAudioEffect::CalcDelayed(uint8_t* data, int length, int wanted) {
  if (!m_blockBuffer)
    return -4;
  const int delay = GetDelayBytes();
  const bool initial = uint64_t(m_bytesIn) < uint64_t(delay);
  const int silence = initial ? int(std::min<int64_t>(length, delay - m_bytesIn)) : 0;
  const int written = m_blockBuffer->Write(data, wanted);
  if (written < 0)
    return written;
  m_bytesIn += wanted;
  std::memset(data, 0, size_t(silence));
  const int rest = length - silence;
  if (rest == 0)
    return length;
  if (initial && m_blockBuffer->Available() < rest + delay)
    return length;
  const int result = CalcBlock(data + silence, rest, m_fillContext, nullptr);
  if (result == -15) {
    // The block buffer ran dry: start over with the delay in silence
    // followed by the most recent audio it still holds.
    ReleaseLocalResources();
    RecomputeLatency();
    const int newDelay = GetDelayBytes();
    m_blockBuffer->ResetRead();
    const int held = std::max(0, m_blockBuffer->Available());
    const int keep = std::min(held, newDelay);
    std::vector<uint8_t> recent;
    if (keep > 0) {
      const uint8_t* unread = m_blockBuffer->Read(held);
      if (unread)
        recent.assign(unread + (held - keep), unread + held);
    }
    m_blockBuffer->Consume(held);
    if (newDelay > 0) {
      uint8_t* at = m_blockBuffer->Reserve(newDelay);
      if (at) {
        const int zeros = newDelay - int(recent.size());
        std::memset(at, 0, size_t(zeros));
        m_bytesIn += zeros;
        if (!recent.empty())
          std::memcpy(at + zeros, recent.data(), recent.size());
        m_blockBuffer->Commit(at, newDelay);
      }
    }
    return -15;
  }
  return result < 0 ? result : length;
}

int CAudioEffect::GetCpuWeight() {
  const int id = GetEffectId();
  if ((id >= 22 && id <= 38) || (id >= 41 && id <= 58) || id == 237 || id == 400)
    return 5;
  if ((id >= 61 && id <= 78) || (id >= 81 && id <= 98) || (id >= 101 && id <= 118) || (id >= 121 && id <= 138) ||
      (id >= 171 && id <= 188))
    return 3;
  if (id == 203 || id == 353 || id == 363)
    return 10;
  if (id == 210)
    return 4;
  if (id == 239)
    return 15;
  return 0;
}
