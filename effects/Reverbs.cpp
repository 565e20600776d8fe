/*
 * The reverb is added to a sound block in place, in one of two ways that the vintage mode
 * parameter selects: below 1 RenderClassic runs its own delay lines, from 1 up RenderEngine hands
 * the block to m_engine. OnParamChanged turns the parameters into line lengths and gains or into
 * engine settings, and DoCalc works from that prepared state. The classic memory is allocated by
 * the first classic block and freed at local stop, while the engine is prepared at play start and
 * released at global stop.
 */
#include "effects/Reverbs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/GlobalMemory.h"

namespace {

constexpr int kEffectMemory = 37;

enum {
  kFirstReflection = 0,
  kReverbTime = 1,
  kMix = 2,
  kCutoff = 3,
  kFullDry = 4,
  kVintage = 5,
  kPredelay = 6,
  kDiffusion = 7,
  kErTail = 8,
  kWidth = 9,
  kDamping = 10,
};

// Spreads the comb lengths: comb i is 1 + T/37 times the first reflection long, so no two combs
// share a T and their echoes do not coincide. The first six serve the left channel, the last six
// the right.
constexpr int kCombT[CReverb::kCombs] = {0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17};
constexpr float kClassicAllpassGain = 0.70710678f;

struct ReverbPreset {
  const wchar_t* name;
  float values[10];
};
// The order of the ten values in each preset row. Full drymix is not among them, so the fifth
// value is the vintage mode: "drum: snare plate A" sets mode 5, then predelay 0.2 and diffusion 1.
constexpr int kPresetIds[10] = {kFirstReflection, kReverbTime, kMix,      kCutoff, kVintage,
                                kPredelay,        kDiffusion,  kErTail,   kWidth,  kDamping};
const ReverbPreset kPresets[] = {
    {L"None", {35, 4000, 0, 0.3f, 2, 0.5f, 0.6f, 0.4f, 1, 0.6f}},
    {L"drum: studio room A", {25, 2300, 0.6f, 0.4f, 1, 0.3f, 0.6f, 0.6f, 0.7f, 0.3f}},
    {L"drum: medium room", {25, 5000, 0.6f, 0.6f, 2, 0.4f, 0.4f, 0.45f, 1, 0.3f}},
    {L"drum: empty hall", {25, 5000, 0.5f, 0.3f, 3, 0.5f, 0.2f, 0.45f, 1, 0.25f}},
    {L"drum: snare plate A", {25, 5500, 0.6f, 0.5f, 5, 0.2f, 1, 0.5f, 0.6f, 0.6f}},
    {L"vox: basic reverb A", {25, 4000, 0.5f, 0.4f, 2, 0.3f, 0.5f, 0.5f, 0.7f, 0.3f}},
    {L"vox: early reflections", {25, 3100, 0.5f, 0.5f, 2, 0.7f, 0.3f, 0.25f, 0.65f, 0.35f}},
    {L"vox: warm room", {18, 2900, 0.5f, 0.35f, 2, 0.6f, 0.5f, 0.8f, 1, 0.15f}},
    {L"vox: studio plate A", {25, 6000, 0.5f, 0.4f, 5, 0.6f, 0.65f, 0.5f, 0.9f, 0.2f}},
    {L"vox: large hall", {30, 5000, 0.5f, 0.4f, 3, 0.75f, 0.6f, 0.6f, 0.95f, 0.65f}},
    {L"vox: cathedral", {40, 7200, 0.38f, 0.35f, 4, 0.9f, 0.3f, 0.75f, 0.65f, 0.18f}},
};

}  // namespace

// CReverbNone gets here with false and defines its own parameters afterwards, followed by a second
// Reset, because a virtual call made in this constructor cannot reach the derived override.
CReverb::CReverb(bool defineParameters) : CAudioEffect(kSwitchOff, 3) {
  m_engine.Construct();
  InitializeCriticalSection(&m_section);
  if (defineParameters)
    CReverb::DefineParameters();
  for (const ReverbPreset& p : kPresets)
    AddPreset(p.name, p.values, kPresetIds, 10);
  Reset();
}

CReverb::~CReverb() {
  FreeClassicMemory();
  DeleteCriticalSection(&m_section);
  m_engine.Destroy();
}

int CReverb::DefineParameters() {
  AddParameter(kFirstReflection, L"first reflection[ms]", 1, 50, 10, 0);
  AddParameter(kReverbTime, L"max. reverb time[ms]", 20, 10000, 50, 0);
  AddParameter(kMix, L"dry/wet mix", 0, 1, 0.5f, 0);
  AddParameter(kCutoff, L"cutoff freequency", 0, 1, 0.5f, 0);
  AddParameter(kFullDry, L"full drymix", 0, 1, 0, 0);
  AddParameter(kVintage, L"vintage mode", 0, 10, 1, 0);
  AddParameter(kPredelay, L"predelay", 0, 1, 0.5f, 0);
  AddParameter(kDiffusion, L"diffusion", 0, 1, 0.5f, 0);
  AddParameter(kErTail, L"er/tail mix", 0, 1, 0.5f, 0);
  AddParameter(kWidth, L"width", 0, 1, 0.5f, 0);
  AddParameter(kDamping, L"damping freq", 0, 1, 0.5f, 0);
  return 0;
}

CReverbNone::CReverbNone() : CEasyReverb(false) {
  CReverbNone::DefineParameters();
  Reset();
}

int CReverbNone::DefineParameters() {
  AddParameter(kFirstReflection, L"first reflection[ms]", 1, 50, 20, 0);
  AddParameter(kReverbTime, L"max. reverb time[ms]", 100, 10000, 1500, 0);
  AddParameter(kMix, L"dry/wet mix", 0, 1, 0, 0);
  AddParameter(kCutoff, L"cutoff frequency", 0, 1, 0.75f, 0);
  AddParameter(kFullDry, L"full drymix", 0, 1, 0, 0);
  AddParameter(kVintage, L"vintage mode", 0, 10, 1, 0);
  AddParameter(kPredelay, L"predelay", 0, 1, 0.5f, 0);
  AddParameter(kDiffusion, L"diffusion", 0, 1, 0.5f, 0);
  AddParameter(kErTail, L"er/tail mix", 0, 1, 0.5f, 0);
  AddParameter(kWidth, L"width", 0, 1, 0.5f, 0);
  AddParameter(kDamping, L"damping freq", 0, 1, 0.5f, 0);
  return 0;
}

// With a mix of zero the dry gain is 1 and the wet gain 0, so the block may as well be left alone.
// CReverbNone starts in this state by its default mix.
bool CReverb::IsActive() {
  if (std::fabs(GetParamValueById(kMix)) < 0.000001f)
    return false;
  return !TestSwitchBits(kSwitchBypass | kSwitchOff);
}

// The fraction is cut off: 0.9 still means the classic reverb, 1.7 means mode 1.
int CReverb::VintageMode() { return int(GetParamValueById(kVintage)); }

int CReverb::SampleRate() {
  int rate = 0;
  GetInfo(1, &rate);
  return rate > 0 ? rate : 44100;
}

bool CReverb::ApplyEngineSettings(int rate, int mode) {
  // The values are matched to the fields by position, and er/tail mix comes before diffusion here,
  // unlike in the parameter ids. The mode is passed in because PrepareEngine raises it to at least
  // 1.
  const ReverbSettings settings{GetParamValueById(kFirstReflection),
                                GetParamValueById(kReverbTime),
                                GetParamValueById(kMix),
                                GetParamValueById(kCutoff),
                                mode,
                                GetParamValueById(kPredelay),
                                GetParamValueById(kErTail),
                                GetParamValueById(kDiffusion),
                                GetParamValueById(kWidth),
                                GetParamValueById(kDamping),
                                GetParamValueById(kFullDry)};
  return m_engine.ApplySettings(settings, float(rate));
}

// The caller holds the section. An engine already prepared for m_engineRate is left as it is, so
// its running tail survives a repeated start.
void CReverb::PrepareEngine() {
  if (m_engine.prepared && m_engine.requestedRate == m_engineRate)
    return;
  // The current controls first: values changed while the effect was off
  // reached no set-up, and the engine starts from its targets.
  ApplyEngineSettings(m_engineRate, std::max(VintageMode(), 1));
  m_engine.requestedRate = m_engineRate;
  m_engine.SetSampleRate();
}

int CReverb::OnGlobalPlayStart() {
  if (IsActive()) {
    EnterCriticalSection(&m_section);
    m_engineRate = SampleRate();
    if (VintageMode() >= 1)
      PrepareEngine();
    LeaveCriticalSection(&m_section);
  }
  return 0;
}

// Does not ask IsActive: the effect may have been switched off during play with the engine still
// prepared.
int CReverb::OnGlobalPlayStop() {
  EnterCriticalSection(&m_section);
  if (m_engine.prepared)
    m_engine.Release();
  LeaveCriticalSection(&m_section);
  return 0;
}

int CReverb::OnLocalPlayStart() {
  if (IsActive() && VintageMode() >= 1) {
    // The stored rate becomes the engine's (its lines are re-sized when it changed).
    EnterCriticalSection(&m_section);
    PrepareEngine();
    LeaveCriticalSection(&m_section);
  }
  return 0;
}

int CReverb::OnLocalPlayStop() {
  EnterCriticalSection(&m_section);
  FreeClassicMemory();
  LeaveCriticalSection(&m_section);
  return 0;
}

// Clears the pointer and the size together, so that the next classic block allocates anew with the
// current m_total.
void CReverb::FreeClassicMemory() {
  if (m_memory)
    MyFreeGlobalPtr(m_memory, m_memoryBytes, kEffectMemory);
  m_memory = nullptr;
  m_memoryBytes = 0;
}

bool CReverb::ClassicMemoryIsZero() const {
  if (!m_memory)
    return true;
  for (int i = 0; i < m_total; ++i)
    if (m_memory[i] != 0.0f)
      return false;
  return true;
}

int CReverb::OnParamChanged(int) {
  // A switch change notifies after the base let go of the effect lock; the
  // block path takes the lock before the section, and so does this.
  EffectLockGuard lock(this, 42);
  EnterCriticalSection(&m_section);
  const int r = SampleRate();
  const int v = VintageMode();
  int result = 1;
  if (v >= 1) {
    m_engineRate = r;
    result = ApplyEngineSettings(r, v) ? 1 : 0;
  } else {
    // Cursors must return to 0 before the lengths change: one left over from a longer line would
    // point past the end of a shortened one.
    std::fill(std::begin(m_cursors), std::end(m_cursors), 0);
    std::fill(std::begin(m_lowpass), std::end(m_lowpass), 0.0f);
    m_firstReflection = GetParamValueById(kFirstReflection);
    m_reverbTime = GetParamValueById(kReverbTime);
    m_mix = GetParamValueById(kMix);
    m_cutoff = GetParamValueById(kCutoff);
    float first = std::min(m_firstReflection, 50.0f);
    if (first < 0)
      first = 1;
    // The first reflection in samples. 20 ms at 44100 Hz gives L = 882, so comb 1 is int((5/37 +
    // 1) * 882) = 1001 samples long and each all-pass line int(617.4) = 617.
    const double L = double(first) / 1000.0 * r;
    for (int i = 0; i < kCombs; ++i)
      m_lengths[i] = int((double(kCombT[i]) / 37.0 + 1.0) * L);
    for (int i = kCombs; i < kLines; ++i)
      m_lengths[i] = int(L * 0.7);
    const double T = std::clamp(double(m_reverbTime), 20.0, 10000.0);
    // Each gain makes its comb fall by 60 dB in the reverb time, whatever its length. For 882
    // samples, 44100 Hz and 1500 ms the exponent is -3 * 882 / 66150 = -0.04, a gain of about
    // 0.912 per pass.
    for (int i = 0; i < kCombs; ++i)
      m_gains[i] = float(std::pow(10.0, -3.0 * m_lengths[i] / (r * T / 1000.0)));
    int total = 0;
    for (int length : m_lengths)
      total += length;
    m_total = total;
    // Memory of another size is dropped and allocated again by the next classic block; memory that
    // still fits is zeroed. Either way any parameter change in classic mode cuts the running tail.
    if (m_memory) {
      if (m_memoryBytes != 4 * m_total)
        FreeClassicMemory();
      else
        std::memset(m_memory, 0, size_t(m_memoryBytes));
    }
  }
  LeaveCriticalSection(&m_section);
  return result;
}

int CReverb::DoCalc(void* buffer, int bytes, AudioChannelSet*) {
  if (!buffer || bytes < 4)
    return -2;
  if (!IsActive())
    return 0;
  // Held over the whole block, so that OnParamChanged cannot change the line lengths or free the
  // memory while the loop runs.
  EnterCriticalSection(&m_section);
  const int result = VintageMode() >= 1 ? RenderEngine(buffer, bytes) : RenderClassic(buffer, bytes);
  LeaveCriticalSection(&m_section);
  return result;
}

// Blocks of another format return 0 like processed ones. The size is rounded down to whole 8-byte
// frames: of 1030 bytes 1024 are rendered.
int CReverb::RenderEngine(void* buffer, int bytes) {
  int format = 7;
  GetInfo(4, &format);
  // The engine reverb works on float stereo; other blocks pass unchanged.
  if ((format & 1) && (format & 2))
    m_engine.Render(static_cast<float*>(buffer), uint32_t(bytes / 8 * 8), true, true);
  return 0;
}

int CReverb::RenderClassic(void* buffer, int bytes) {
  int width = 1;
  GetInfo(3, &width);
  const bool isFloat = width == 2;
  const int frames = isFloat ? bytes / 8 : bytes / 4;
  if (!m_memory) {
    if (m_total <= 0)
      return -2;
    m_memory = static_cast<float*>(MyAllocGlobalPtr(4 * m_total, kEffectMemory));
    if (!m_memory)
      return -2;
    m_memoryBytes = 4 * m_total;
  }
  const float dry = GetParamValueById(kFullDry) > 0.5f ? 1.0f : 1.0f - m_mix;
  const float wet = m_mix;
  const float cutoff = m_cutoff, d = 1.0f - cutoff;
  // Silence guard: a tail that has died away is cleared, so no denormal
  // values keep circulating.
  {
    // Probes at most 128 evenly spaced values, which bounds the cost per block however long the
    // lines are: 12800 floats give a step of 101 and 127 probes.
    const int step = m_total / 128 + 1;
    float sum = 0.0f;
    for (int i = 0; i < m_total; i += step)
      sum += std::fabs(m_memory[i]);
    if (sum < 0.00001f) {
      std::memset(m_memory, 0, size_t(m_memoryBytes));
      std::fill(std::begin(m_lowpass), std::end(m_lowpass), 0.0f);
    }
  }
  // The sixteen lines lie end to end in one allocation; this works only while m_total is the sum
  // of m_lengths.
  float* starts[kLines];
  float* p = m_memory;
  for (int i = 0; i < kLines; ++i) {
    starts[i] = p;
    p += m_lengths[i];
  }
  for (int f = 0; f < frames; ++f) {
    float xL, xR;
    // Float input is raised to the 16-bit range, so both formats share the same arithmetic,
    // silence threshold and limits.
    if (isFloat) {
      xL = static_cast<float*>(buffer)[2 * f] * 32768.0f;
      xR = static_cast<float*>(buffer)[2 * f + 1] * 32768.0f;
    } else {
      xL = static_cast<int16_t*>(buffer)[2 * f];
      xR = static_cast<int16_t*>(buffer)[2 * f + 1];
    }
    float* at[kLines];
    for (int i = 0; i < kLines; ++i) {
      // The cell under the cursor was written one full line length ago. It is read first and then
      // overwritten with the new value, which gives the line its delay.
      at[i] = starts[i] + m_cursors[i];
      if (++m_cursors[i] >= m_lengths[i])
        m_cursors[i] = 0;
    }
    float sumL = 0, sumR = 0;
    for (int i = 0; i < kCombs; ++i) {
      const float y = *at[i];
      // A one-pole low-pass inside the feedback: highs die faster than lows. A cutoff of 1 feeds y
      // back undamped, smaller values darken the tail; the output sum takes y before this filter.
      m_lowpass[i] = m_lowpass[i] * d + y * cutoff;
      const float x = i < 6 ? xL : xR;
      *at[i] = x - m_gains[i] * m_lowpass[i];
      (i < 6 ? sumL : sumR) += y;
    }
    const float mL = sumL / 6.0f, mR = sumR / 6.0f;
    const float G = kClassicAllpassGain;
    float a1 = *at[12];
    float u = a1 - mL;
    *at[12] = (a1 + mL) * G;
    float a2 = *at[13];
    const float oL = a2 - u;
    *at[13] = (a2 + u) * G;
    a1 = *at[14];
    u = a1 - mR;
    *at[14] = (a1 + mR) * G;
    a2 = *at[15];
    const float oR = a2 - u;
    *at[15] = (a2 + u) * G;
    // A fifth of each side's wet signal crosses to the other. The clamp has to come before the
    // int16_t conversion below, which cannot hold a larger value.
    float outL = std::clamp(xL * dry + (0.8f * oL + 0.2f * oR) * wet, -32768.0f, 32767.0f);
    float outR = std::clamp(xR * dry + (0.8f * oR + 0.2f * oL) * wet, -32768.0f, 32767.0f);
    if (isFloat) {
      static_cast<float*>(buffer)[2 * f] = outL / 32768.0f;
      static_cast<float*>(buffer)[2 * f + 1] = outR / 32768.0f;
    } else {
      static_cast<int16_t*>(buffer)[2 * f] = int16_t(outL);
      static_cast<int16_t*>(buffer)[2 * f + 1] = int16_t(outR);
    }
  }
  return 0;
}
