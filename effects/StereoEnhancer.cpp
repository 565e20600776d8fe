/*
 * Scales, swaps and mixes the two channels of a stereo block in place. OnParamChanged turns the
 * parameters into two gains, a width and a copy mode, and DoCalc passes these stored values to
 * Matrix, so no dB or range arithmetic is done per block. The karaoke class runs through the same
 * path with three of the six parameters, which is why the lookups first ask whether an id exists
 * and fall back to a neutral value.
 */
#include "effects/StereoEnhancer.h"

#include <cmath>
#include <cstdint>

namespace {

// The position in `values` is the parameter id, 0 to 5 as in the enum below, so a new parameter
// needs its place in both and in the count that AddPresets passes.
struct EnhancerPreset {
  const wchar_t* name;
  float values[6];  // enhance, left vol, right volume, left invert, right invert, LRcopy
};

const EnhancerPreset kPresets[] = {
    {L"None", {100, 0, 0, 0, 0, 0}},
    {L"Wide", {140, 0, 0, 0, 0, 0}},
    {L"Narrow", {50, 0, 0, 0, 0, 0}},
    {L"Left loud", {100, 6, 0, 0, 0, 0}},
    {L"Right loud", {100, 0, 6, 0, 0, 0}},
    {L"Left quiet", {100, -6, 0, 0, 0, 0}},
    {L"Right quiet", {100, 0, -6, 0, 0, 0}},
    {L"Mono", {0, 0, 0, 0, 0, 0}},
    {L"Karaoke", {200, 0, 0, 0, 0, 0}},
    {L"Side signal left", {200, 0, -50, 0, 0, 0}},
    {L"Side signal right", {200, -50, 0, 0, 0, 0}},
    {L"Phase invert L", {100, 0, 0, 1, 0, 0}},
    {L"Phase invert R", {100, 0, 0, 0, 1, 0}},
    {L"Phase invert L+R", {100, 0, 0, 1, 1, 0}},
    {L"Copy   L ->R", {100, 0, 0, 0, 0, 1}},
    {L"Copy   L<- R", {100, 0, 0, 0, 0, 2}},
    {L"Switch L<->R", {100, 0, 0, 0, 0, 3}},
    {L"Left only", {100, 0, -100, 0, 0, 0}},
    {L"Right only", {100, -100, 0, 0, 0, 0}},
};

enum { kEnhance = 0, kLeftVol = 1, kRightVol = 2, kLeftInvert = 3, kRightInvert = 4, kCopy = 5 };

void AddPresets(CAudioEffect* effect) {
  for (const EnhancerPreset& p : kPresets)
    effect->AddPresetAllParams(p.name, p.values, 6);
}

// A volume in dB as a gain; the range's minimum is silence.
float VolumeGain(float value, float minimum, bool invert) {
  // 6 dB gives 10^0.3, about 1.995. The minimum differs by effect: -50 is silence for the karaoke,
  // whose range ends there, but a gain of about 0.003 for the enhancer, whose range goes down to
  // -100.
  const float gain = value <= minimum ? 0.0f : std::pow(10.0f, value / 20.0f);
  return invert ? -gain : gain;
}

}  // namespace

CEnhancer::CEnhancer(bool registerParameters) : CAudioEffect(kSwitchOff, 11) {
  InitializeCriticalSection(&m_section);
  // A derived class passes false to register its own ranges and defaults under the same ids.
  if (registerParameters) {
    AddParameter(kEnhance, L"enhance", 0, 200, 100, 0);
    AddParameter(kLeftVol, L"left vol", -100, 6, 0, 0);
    AddParameter(kRightVol, L"right volume", -100, 6, 0, 0);
    AddParameter(kLeftInvert, L"left invert", 0, 1, 0, 0);
    AddParameter(kRightInvert, L"right invert", 0, 1, 0, 0);
    AddParameter(kCopy, L"LRcopy", 0, 3, 0, 0);
  }
  Reset();
  AddPresets(this);
}

CEnhancer::~CEnhancer() { DeleteCriticalSection(&m_section); }

CKaraoke::CKaraoke() : CEnhancer(false) {
  AddParameter(kEnhance, L"enhance", 0, 200, 200, 0);
  AddParameter(kLeftVol, L"left vol", -50, 6, 0, 0);
  AddParameter(kRightVol, L"right volume", -50, 6, 0, 0);
  // Repeated because the base constructor's Reset ran before these three parameters existed.
  Reset();
}

float CEnhancer::ValueOr0(int id) {
  float minimum, maximum, defaultValue;
  // The range query serves as the test for the id; the range itself is dropped.
  return GetParamRangeById(id, &minimum, &maximum, &defaultValue) ? GetParamValueById(id) : 0.0f;
}

bool CEnhancer::IsAudible(int) {
  float minimum, maximum, defaultValue;
  // A missing enhance counts as 100, its neutral value; the ids after it are neutral at 0, so the
  // loop below can treat them alike as long as they stay consecutive.
  const float enhance = GetParamRangeById(kEnhance, &minimum, &maximum, &defaultValue) ? GetParamValueById(kEnhance) : 100;
  if (std::fabs(enhance - 100.0f) >= 0.000001f)
    return true;
  for (int id = kLeftVol; id <= kCopy; ++id)
    if (std::fabs(ValueOr0(id)) >= 0.000001f)
      return true;
  return false;
}

bool CEnhancer::IsActive() { return IsAudible() && !TestSwitchBits(kSwitchOff | kSwitchBypass); }

// Recomputes everything whichever id changed, because a gain depends on both its volume and its
// invert switch. Each lookup runs only if the one before succeeded: the karaoke, which has no copy
// parameter, gets its gains and width, keeps copy mode 0 and returns 0.
int CEnhancer::OnParamChanged(int) {
  float leftMin, leftMax, rightMin, rightMax, enhanceMin, enhanceMax, copyMin, copyMax, d;
  const bool left = GetParamRangeById(kLeftVol, &leftMin, &leftMax, &d);
  if (left)
    m_leftGain = VolumeGain(GetParamValueById(kLeftVol), leftMin, ValueOr0(kLeftInvert) > 0.5f);
  const bool right = left && GetParamRangeById(kRightVol, &rightMin, &rightMax, &d);
  if (right)
    m_rightGain = VolumeGain(GetParamValueById(kRightVol), rightMin, ValueOr0(kRightInvert) > 0.5f);
  m_width = 0.0f;
  const bool enhance = right && GetParamRangeById(kEnhance, &enhanceMin, &enhanceMax, &d);
  // Maps the range onto -1 to 1. With 0 to 200, a value of 0 gives -1 (mono), 100 gives 0
  // (unchanged) and 200 gives 1 (side signal). An empty range keeps width 0 instead of dividing by
  // zero.
  if (enhance && enhanceMax > enhanceMin)
    m_width = 2.0f * GetParamValueById(kEnhance) / (enhanceMax - enhanceMin) - 1.0f;
  const bool copy = enhance && GetParamRangeById(kCopy, &copyMin, &copyMax, &d);
  if (copy)
    m_copyMode = int(GetParamValueById(kCopy) + 0.5f);
  return copy ? 1 : 0;
}

namespace {

template <class Sample>
void Matrix(Sample* frames, int count, float leftGain, float rightGain, int copyMode, float c, float e) {
  constexpr bool kIs16 = sizeof(Sample) == 2;
  for (int i = 0; i < count; ++i) {
    // Both inputs are read before either output is written; the swap and the mix need the old
    // pair.
    const float L = float(frames[2 * i]), R = float(frames[2 * i + 1]);
    float l, r;
    switch (copyMode) {
      case 1: l = L * leftGain; r = L * rightGain; break;
      case 2: l = R * leftGain; r = R * rightGain; break;
      case 3: l = R * leftGain; r = L * rightGain; break;
      default: l = L * leftGain; r = R * rightGain; break;
    }
    if constexpr (kIs16) {
      l = std::trunc(l);
      r = std::trunc(r);
    }
    // With c = 0 and e = 1 the pair passes unchanged. Width 1 gives c = -1 and e = 4/3, so the
    // left output is (l - r) * 4/3 and the right its negative; width -1 gives (l + r) * 2/3 on
    // both.
    float outL = (r * c + l) * e, outR = (l * c + r) * e;
    if constexpr (kIs16) {
      // The limit stays a little inside full scale.
      outL = outL > 32735.0f ? 32735.0f : (outL < -32735.0f ? -32735.0f : outL);
      outR = outR > 32735.0f ? 32735.0f : (outR < -32735.0f ? -32735.0f : outR);
      frames[2 * i] = Sample(int(outL));
      frames[2 * i + 1] = Sample(int(outR));
    } else {
      frames[2 * i] = outL;
      frames[2 * i + 1] = outR;
    }
  }
}

}  // namespace

int CEnhancer::DoCalc(void* buffer, int bytes, AudioChannelSet* channels) {
  const int check = CheckBlockArgs(buffer, bytes, channels);
  if (check < 0)
    return check;
  int width = 1, channelCount = 2;
  GetInfo(3, &width);
  GetInfo(2, &channelCount);
  if (channelCount != 2)
    return -2;
  // An inactive effect reports success and leaves the buffer as it came.
  if (!IsActive())
    return 0;
  const bool isFloat = width == 2;
  // The division drops an incomplete last frame: 4100 bytes of float stereo are 512 frames, and
  // the last 4 bytes stay untouched.
  const int frames = bytes / (channelCount * (isFloat ? 4 : 2));
  const float c = -m_width;
  const float e = 1.0f - c / 3.0f;
  if (isFloat)
    Matrix(static_cast<float*>(buffer), frames, m_leftGain, m_rightGain, m_copyMode, c, e);
  else
    Matrix(static_cast<int16_t*>(buffer), frames, m_leftGain, m_rightGain, m_copyMode, c, e);
  return 0;
}
