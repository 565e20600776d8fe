#include "effects/AdvancedDynamics.h"

#include <algorithm>
#include <cmath>

#include "dsp/FxParamBridge.h"
#include "effects/EffectBlockBuffer.h"

namespace {

struct ParamRow {
  int id;
  const wchar_t* name;
  float minimum, maximum, defaultValue;
};

const ParamRow kParams[] = {
    {0, L"center", -80, 0, -20},
    {1, L"ratio", 0, 10, 1},
    {2, L"threshold", -200, 0, -100},
    {3, L"thresgain", 0, 200, 100},
    {4, L"attack", 0, 10000, 20},
    {5, L"release", 0, 10000, 50},
    {6, L"typ", 0, 7, 7},
    {10, L"limit_thres", -80, 0, -0.1f},
    {11, L"comp_gain", -20, 20, 0},
    {12, L"expan_thres", -100, 0, -40},
    {13, L"expan_ratio", 0, 10, 1},
    {14, L"time_mode", 1, 7, 1},
    {9, L"soft", 1, 20, 1},
    {15, L"comp_mode", 1, 3, 3},
    {7, L"volband", 1, 3, 2},
    {16, L"DisPrevFlag", 0, 3, 1},
    {30, L"PrevLen", 0, 12000, 12000},
    {31, L"Version", 0, 8000, 8000},
    {21, L"KnobThreshOld", -60, 0, -20},
    {22, L"KnobRatioOld", 0.2f, 5, 1},
    {23, L"KnobGainOld", -25, 25, 0},
    {24, L"KnobGainOldTemp", -25, 25, 0},
};

const int kPresetIds[17] = {21, 22, 23, 24, 6, 0, 1, 4, 5, 2, 10, 11, 12, 13, 14, 15, 9};

struct PresetRow {
  const wchar_t* name;
  float values[17];
};

const PresetRow kPresets[] = {
    {L"None", {-20, 1, 0, 0, 3, -20, 1, 20, 50, -96, -0.1f, 0, -40, 1, 1, 3, 1}},
    {L"Maximizer - Soft", {-12, 2.5f, 0, 0, 7, -8.739f, 1.605f, 135, 205, -100, 0, 0.7f, -16.13445f, 1.363636f, 2, 2, 5}},
    {L"Maximizer - Medium", {-6, 2, 0, 0, 7, -11.428f, 1.683f, 20, 205, -100, 0, 3.7f, -25.21008f, 1.073171f, 2, 2, 6}},
    {L"Maximizer - Strong", {-4.5f, 3, 0, 0, 7, -13.782f, 1.783f, 20, 50, -100, 0, 8.8f, -27.89916f, 0.809524f, 2, 2, 7}},
    {L"Leveler - Soft", {-41.5f, 0.5f, 0, 0, 7, -33.6f, 1.38f, 10000, 10000, -100, 0, 0, -79.5f, 1.12453f, 2, 2, 0}},
    {L"Leveler - Medium",
     {-43, 0.2857143f, 0, 0, 7, -39.3f, 1.67f, 10000, 10000, -100, 0, 0, -79.5f, 1.3f, 2, 2, 17}},
    {L"Leveler - Strong", {-43, 0.2f, 0, 0, 7, -41.3f, 3.59f, 10000, 10000, -100, 0, 0, -79.3f, 1.54f, 2, 2, 17}},
};

}  // namespace

VIzeReredozu::VIzeReredozu(int effectId)
    : CAudioEffect(2, 0x30005), m_effectId(effectId == 3 ? 237 : effectId) {
  SetInfo(1, 44100);
  for (const ParamRow& p : kParams)
    AddParameter(p.id, p.name, p.minimum, p.maximum, p.defaultValue, 0);
  const uint8_t noName[25] = {};
  AddByteBuffer(41, L"presetname", 25, noName, 8);
  // Each preset value within its parameter's range: "Leveler - Soft" named
  // a "soft" of 0, below the knee's smallest width of 1, which the
  // dynamics were then run with.
  for (const PresetRow& p : kPresets) {
    float values[17];
    for (int j = 0; j < 17; ++j) {
      values[j] = p.values[j];
      for (const ParamRow& row : kParams)
        if (row.id == kPresetIds[j]) values[j] = std::clamp(values[j], row.minimum, row.maximum);
    }
    AddPreset(p.name, values, kPresetIds, 17);
  }
  Reset();
  EnsureDynamicsObject();
}

VIzeReredozu::~VIzeReredozu() {
  delete m_dynamics;  // its destructor releases the buffers and the core
  m_dynamics = nullptr;
}

bool VIzeReredozu::EnsureDynamicsObject() {
  if (!m_dynamics) {
    auto* object = new MBFXObject;
    if (!object->CreateForDynamics()) {
      delete object;
      return false;
    }
    m_dynamics = object;
    DspObject* dsp = object->Dsp();
    dsp->slots.owner = &m_bridgeLink;
    dsp->slots.dynamics = &m_bridgeLink;
    dsp->bridge->SetEffect(&m_bridgeLink);
  }
  m_dynamics->AttachDynamics(this);
  return true;
}

int VIzeReredozu::StartPlay() {
  if (!m_dynamics)
    return -4;
  m_dynamics->StartDynamics();
  return 0;
}

int VIzeReredozu::StopPlay() {
  if (!m_dynamics)
    return -4;
  m_dynamics->ResetDynamicsBuffers();
  return 0;
}

int VIzeReredozu::OnGlobalPlayStart() { return StartPlay(); }
int VIzeReredozu::OnLocalPlayStart() { return StartPlay(); }
int VIzeReredozu::OnGlobalPlayStop() { return StopPlay(); }
int VIzeReredozu::OnLocalPlayStop() { return StopPlay(); }

void VIzeReredozu::GetLookAheadLengths(int* lookAhead, int* ringLength) {
  const double r = m_sampleRate;
  const double a = GetParamValueById(4);
  const double rel = GetParamValueById(5);
  const int tm = static_cast<int>(GetParamValueById(14));
  const int cm = static_cast<int>(GetParamValueById(15));
  const double p = GetParamValueById(30);
  const bool s = (GetSwitches() & 0x200) != 0;
  int l;
  if (tm == 3) {
    l = static_cast<int>((s ? 2.0 : 4.0) * std::min(r * a, r * rel) / 1000.0);
  } else if (tm >= 4 && tm <= 6) {
    l = 0;
  } else {
    l = static_cast<int>(std::min(a, rel) / 1000.0 * r);
    if (!s)
      l *= 2;
    if (cm == 3) {
      l += 100;
      if (r > 48000)
        l += 100;
    }
  }
  const double bound = std::min(p, 12000.0);
  const int look = bound > l ? l : static_cast<int>(bound);
  if (lookAhead)
    *lookAhead = look;
  if (ringLength)
    *ringLength = (m_dynamics && m_dynamics->HoldsLookAheadRing()) ? 12000 : look;
}

int VIzeReredozu::GetOwnLatency() {
  int look = 0;
  GetLookAheadLengths(&look, nullptr);
  return look;
}

int VIzeReredozu::DoCalc(void* buffer, int bytes, AudioChannelSet*) {
  if (!buffer || bytes == 0)
    return -3;
  return IsActive() ? -2 : 0;
}

int VIzeReredozu::ProcessBlock(void* buffer, int bytes, const EffectRateRecord&, AudioChannelSet* channels) {
  const int check = CheckBlockArgs(buffer, bytes, channels);
  if (check < 0)
    return check;
  if (!IsActive())
    return 0;
  int width = 0, channelCount = 0;
  GetInfo(3, &width);
  GetInfo(2, &channelCount);
  if (width != 1 && width != 2)
    return -2;
  if (!m_dynamics && !EnsureDynamicsObject())
    return -4;
  const int flags = (channelCount == 2 ? 2 : 0) + (width == 2 ? 1 : 0) + 4;
  void* set[1] = {};
  int setCount = 0;
  if (channels) {
    set[0] = channels->GetChannel(0, 0);
    setCount = channels->Count() > 0 ? 1 : 0;
  }
  const int r = m_dynamics->ProcessDynamics(channels ? nullptr : buffer, bytes, this, width, flags,
                                            channels ? set : nullptr, setCount);
  return r > 0 ? 0 : -2;
}

int VIzeReredozu::OnParamChanged(int id) {
  // The write-back of a transfer comes here again; it changes nothing more.
  if (m_transferring)
    return 1;
  const float tm = GetParamValueById(14);
  if ((id == 4 || id == 5 || id == 30 || id == -1) && tm < 4)
    RequestReconfigure(0x1);
  if (id == 14)
    RequestReconfigure(0x1);
  if (id != 30 && m_dynamics) {
    m_transferring = true;
    m_dynamics->DynamicsParamsChanged();
    m_transferring = false;
  }
  return 1;
}

int VIzeReredozu::Reconfigure(int, int otherChanges) {
  if ((otherChanges & 0x1) && m_dynamics)
    m_dynamics->RequestLookAheadUpdate();
  return 0;
}

bool VIzeReredozu::LinkGetParam(int id, float* value) {
  if (FindParamIndex(id) < 0)
    return false;
  *value = GetParamValueById(id);
  return true;
}

bool VIzeReredozu::LinkSetParam(int id, float value) {
  if (FindParamIndex(id) < 0)
    return false;
  // Without a notification: the value comes from the transfer itself.
  SetParamValueById(id, value, false);
  return true;
}

int VIzeReredozu::LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) {
  if (!channels || maxChannels < 1)
    return 0;
  void* data = PullBlock(bytes, rewind, nullptr);
  channels[0] = data;
  return data ? 1 : 0;
}
