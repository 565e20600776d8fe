/*
 * Adds delayed copies of the signal to blocks of 16-bit or float samples in place, as a row of
 * fading echoes or as a pattern of five taps. DoCalc checks the block, follows the range set
 * parameter, sizes the ring and passes the work to RenderEcho or RenderMultiTap. Both read the
 * ring at its position and write ahead of it, so its contents and position must last from block to
 * block. m_section guards the ring and the range set, and the effect lock is taken before it.
 * Stopping playback frees the ring, and the next active block allocates a cleared one.
 */
#include "effects/EchoDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/GlobalMemory.h"

namespace {

// Passed both when the ring is allocated and when it is freed, so the two calls must keep using
// the same value.
constexpr int kEffectMemory = 37;

// These are parameter ids and also the indexes into EchoPreset::values, so the order of the two
// has to agree.
enum { kDryWet = 0, kDelay = 1, kFeedback = 2, kRangeSet = 3 };

struct RangeSet {
  float dryWetDefault;
  float delayMin, delayMax, delayDefault;
  float feedbackMin, feedbackMax, feedbackDefault;
};

// Delays count samples in buffer order. The greatest delay of a row also sets the ring's size in
// DoCalc, and row 7 switches DoCalc to the five-tap rendering.
const RangeSet kRangeSets[11] = {
    {0.0f, 2205, 88200, 22050, 1, 5, 5},   {0.75f, 2205, 88200, 11025, 1, 5, 1},
    {0.75f, 2205, 88200, 22050, 1, 5, 1},  {0.75f, 2205, 88200, 44100, 1, 5, 1},
    {0.6f, 2205, 88200, 22050, 1, 5, 5},   {0.78f, 44.1f, 2205, 882, 1, 5, 5},
    {0.8f, 0, 11025, 11025, 1, 5, 1},      {0.66f, 0, 88200, 34839, 1, 5, 1},
    {0.78f, 0, 441, 0, 1, 5, 5},           {0.78f, 4410, 17240, 10000, 1, 5, 5},
    {0.78f, 0, 88200, 44100, 1, 5, 2},
};

struct EchoPreset {
  const wchar_t* name;
  double values[4];  // dry/wet, delay, feedback, range set; 2^32 repeats the previous preset's value
};

const EchoPreset kPresets[] = {
    {L"no echo", {0, 22050, 5, 0}},     {L"1/8 delay", {0.75, 11025, 1, 1}}, {L"1/4 delay", {0.75, 22050, 1, 2}},
    {L"1/2 delay", {0.75, 44100, 1, 3}}, {L"Normal", {0.6, 22050, 5, 4}},     {L"Metallic", {0.78, 882, 5, 5}},
    {L"One delay", {0.8, 11025, 1, 6}}, {L"Multi tap", {0.66, 34839, 1, 7}}, {L"Robotize", {0.78, 0, 5, 8}},
    {L"Medium", {0.78, 10000, 5, 9}},   {L"Long", {0.78, 44100, 2, 10}},     {L"", {0, 0, 0, 0}},
};
constexpr double kMissingValue = 4294967296.0;

int16_t Saturate16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

}  // namespace

// ---- ring ----

int CRingBuffer::Allocate(int bytes) {
  // Releases the old memory first, so a failure leaves the ring empty and returns 0. The new
  // memory is not cleared here; DoCalc does that with Rewind(true).
  Free();
  if (bytes <= 0)
    return 0;
  m_data = static_cast<uint8_t*>(MyAllocGlobalPtr(bytes, kEffectMemory));
  if (!m_data)
    return 0;
  m_size = bytes;
  m_end = m_data + bytes;
  position = 0;
  return bytes;
}

void CRingBuffer::Rewind(bool clear) {
  position = 0;
  if (clear && m_data)
    std::memset(m_data, 0, size_t(m_size));
}

// Can be called repeatedly, since the pointer is null after the first time. The size is needed for
// the release and is zeroed only afterwards.
void CRingBuffer::Free() {
  if (m_data)
    MyFreeGlobalPtr(m_data, m_size, kEffectMemory);
  m_data = m_end = nullptr;
  m_size = 0;
  position = 0;
}

// ---- effect ----

CEchoDelay::CEchoDelay() : CAudioEffect(kSwitchOff, 3) {
  InitializeCriticalSection(&m_section);
  const RangeSet& r = kRangeSets[0];
  AddParameter(kDryWet, L"dry/wet relation", 0, 1, r.dryWetDefault, 0);
  AddParameter(kDelay, L"delay length", r.delayMin, r.delayMax, r.delayDefault, 0);
  AddParameter(kFeedback, L"feedback", r.feedbackMin, r.feedbackMax, r.feedbackDefault, 0);
  AddParameter(kRangeSet, L"range set type", 0, 999, float(m_rangeSet), 0);
  // Declared outside the loop over the presets, so a value marked as missing keeps what the preset
  // before it had.
  float values[4] = {0, 0, 0, 0};
  for (const EchoPreset& p : kPresets) {
    for (int i = 0; i < 4; ++i)
      if (p.values[i] != kMissingValue)
        values[i] = float(p.values[i]);
    AddPresetAllParams(p.name, values, 4);
  }
  Reset();
}

CEchoDelay::~CEchoDelay() {
  DeleteCriticalSection(&m_section);
  m_ring.Free();
}

bool CEchoDelay::IsAudible(int) { return GetParamValueById(kDryWet) > 0.0f; }

// When this is false, DoCalc returns 0 and leaves the buffer as it is.
bool CEchoDelay::IsActive() { return IsAudible() && !TestSwitchBits(kSwitchOff | kSwitchBypass); }

// With the ring gone, the next DoCalc finds it empty and makes a cleared one, so echoes of the
// stopped playback are not heard at the next start.
int CEchoDelay::OnLocalPlayStop() {
  EnterCriticalSection(&m_section);
  m_ring.Free();
  LeaveCriticalSection(&m_section);
  return 0;
}

// Returns -16 outside 0 to 10 and does nothing if the set is already in use. DoCalc and
// ApplyPreset call this while inside the section, which works because a critical section can be
// entered again by the same thread.
int CEchoDelay::SelectRangeSet(int set) {
  if (set < 0 || set > 10)
    return -16;
  if (set == m_rangeSet)
    return 0;
  // The effect lock before the section, as in the block path.
  EffectLockGuard lock(this, 41);
  EnterCriticalSection(&m_section);
  m_rangeSet = set;
  const RangeSet& r = kRangeSets[set];
  SetParamRangeById(kDryWet, 0, 1, r.dryWetDefault);
  SetParamRangeById(kDelay, r.delayMin, r.delayMax, r.delayDefault);
  SetParamRangeById(kFeedback, r.feedbackMin, r.feedbackMax, r.feedbackDefault);
  // No greatest delay equals -1, so the next block rebuilds and clears the ring even if the new
  // set has the same greatest delay.
  m_ringDelay = -1;
  LeaveCriticalSection(&m_section);
  return 0;
}

// Null and effects of other kinds also give 0, the same result as a successful change.
int SelectEchoRangeSet(CAudioEffect* effect, int set) {
  if (auto* echo = dynamic_cast<CEchoDelay*>(effect))
    return echo->SelectRangeSet(set);
  return 0;
}

void CEchoDelay::ApplyPreset(int index) {
  // The block path holds the effect lock when it takes the section; so
  // does this, in the same order.
  EffectLockGuard lock(this, 22);
  EnterCriticalSection(&m_section);
  // The ranges change before the values are applied, so each value meets its own range: the 882 of
  // "Metallic" fits 44.1 to 2205 in set 5, but not 2205 to 88200 in set 0.
  if (index >= 0 && index < int(std::size(kPresets)) && GetPreset(index))
    SelectRangeSet(int(kPresets[index].values[kRangeSet]));
  CAudioEffect::ApplyPreset(index);
  LeaveCriticalSection(&m_section);
}

// Returns the negative result of a failed argument check, -2 when the ring cannot be allocated,
// and otherwise 0.
int CEchoDelay::DoCalc(void* buffer, int bytes, AudioChannelSet* channels) {
  const int check = CheckBlockArgs(buffer, bytes, channels);
  if (check < 0)
    return check;
  if (!IsActive())
    return 0;
  const float f = GetParamValueById(kFeedback);
  EnterCriticalSection(&m_section);
  const float rangeValue = GetParamValueById(kRangeSet);
  // Rounds to the nearest set, since a parameter held as float may come back a little below its
  // whole number.
  const int r = int(rangeValue + 0.5f);
  if (r != m_rangeSet)
    SelectRangeSet(r);
  float delayMin = 0, delayMax = 0, feedbackMin = 0, feedbackMax = 0, d = 0;
  GetParamRangeById(kDelay, &delayMin, &delayMax, &d);
  GetParamRangeById(kFeedback, &feedbackMin, &feedbackMax, &d);
  const int count = int(f), maxDelay = int(delayMax);
  if (m_ring.IsEmpty() || count != m_feedbackCount || maxDelay != m_ringDelay) {
    // Four bytes per sample fit the float case. Below the greatest feedback each echo needs its
    // own stretch: a delay of 88200 and a count of 3 take 1,058,400 bytes. At the greatest
    // feedback one stretch is enough, as the echo is fed back. The product is 64-bit so that the
    // limit test sees the true size.
    int64_t ringBytes = 4 * int64_t(maxDelay);
    if (f < feedbackMax)
      ringBytes *= std::max(count, 1);
    if (ringBytes > INT32_MAX || m_ring.Allocate(int(ringBytes)) == 0) {
      LeaveCriticalSection(&m_section);
      return -2;
    }
    // Uncleared memory would be heard as noise, because the renderers add what they read to the
    // output.
    m_ring.Rewind(true);
    m_feedbackCount = count;
    m_ringDelay = maxDelay;
  }
  int width = 1;
  GetInfo(3, &width);
  const bool isFloat = width == 2;
  const float x = GetParamValueById(kDryWet);
  const int b = int(GetParamValueById(kDelay));
  if (std::fabs(rangeValue - 7.0f) < 0.000001f)
    RenderMultiTap(buffer, bytes, isFloat, x, b);
  else
    RenderEcho(buffer, bytes, isFloat, x, b, m_feedbackCount);
  LeaveCriticalSection(&m_section);
  return 0;
}

// With c below the greatest feedback, each sample is written ahead as c separate echoes at
// distances d, 2d and so on. From the greatest feedback on, it is written once and what is read
// goes back in, so the echo fades without a fixed count.
void CEchoDelay::RenderEcho(void* buffer, int bytes, bool isFloat, float x, int b, int c) {
  float feedbackMin = 0, feedbackMax = 0, d0 = 0;
  GetParamRangeById(kFeedback, &feedbackMin, &feedbackMax, &d0);
  const int n = feedbackMax > 0 ? std::max(int(feedbackMax), 1) : 1;
  const int ringSamples = m_ring.GetSize() / (isFloat ? 4 : 2);
  if (ringSamples <= 0)
    return;
  // Distances beyond the ring (a delay longer than its range) wrap inside it.
  const int d = std::max(b - 2, 0) % ringSamples;
  // S is the sum of the powers of x and scales down what enters the ring. For x = 0.5 and two
  // echoes it is 1.75, so the echoes carry about 0.29 and 0.14 of the sample. The direct sample
  // itself is not scaled.
  float S = 1.0f;
  if (c >= 1) {
    const int k = std::min(c, n - 1);
    float term = 1.0f;
    for (int i = 1; i <= k; ++i) {
      term *= x;
      S += term;
    }
  }
  const bool recirculate = c >= n;
  int p = m_ring.position % ringSamples;
  const auto at = [ringSamples](int pos, int64_t offset) { return int((pos + offset) % ringSamples); };
  if (isFloat) {
    auto* samples = static_cast<float*>(buffer);
    auto* ring = reinterpret_cast<float*>(m_ring.GetData());
    const int count = bytes / 4;
    for (int i = 0; i < count; ++i) {
      const float s = samples[i];
      float v = s / S;
      if (!recirculate) {
        for (int k = 1; k <= c; ++k) {
          v *= x;
          float& slot = ring[at(p, int64_t(k) * d)];
          // The farthest slot still holds a value from the ring's last turn, already played, so it
          // is overwritten. The nearer ones hold echoes of earlier samples and are added to.
          slot = k == c ? v : slot + v;
        }
      } else {
        // ring[p] is the echo heard now; sent ahead again together with the new sample, it loses
        // the factor x on each pass.
        v = (v + ring[p]) * x;
        ring[at(p, d)] = v;
      }
      float out = s + ring[p];
      // Float samples use the 16-bit scale, so they are limited to 32767 and not to 1.
      if (std::fabs(out) > 32767.0f)
        out = std::copysign(32767.0f, out);
      samples[i] = out;
      p = p + 1 == ringSamples ? 0 : p + 1;
    }
  } else {
    auto* samples = static_cast<int16_t*>(buffer);
    auto* ring = reinterpret_cast<int16_t*>(m_ring.GetData());
    const int count = bytes / 2;
    // Factors in 15-bit fixed point: S = 1.75 gives 18724, and a sample of 10000 becomes (10000 *
    // 18724) >> 15 = 5714.
    const int32_t scale = int32_t(32767.0f / S);
    const int32_t gain = int32_t(x * 32767.0f);
    for (int i = 0; i < count; ++i) {
      const int32_t s = samples[i];
      int32_t v = (s * scale) >> 15;
      if (!recirculate) {
        for (int k = 1; k <= c; ++k) {
          v = (v * gain) >> 15;
          int16_t& slot = ring[at(p, int64_t(k) * d)];
          slot = k == c ? Saturate16(v) : Saturate16(slot + v);
        }
      } else {
        // With x at most 1, the sum stays within 65536 in size and its product with 32767 just
        // fits 32 bits.
        v = ((v + int32_t(ring[p])) * gain) >> 15;
        ring[at(p, d)] = Saturate16(v);
      }
      samples[i] = Saturate16(s + ring[p]);
      p = p + 1 == ringSamples ? 0 : p + 1;
    }
  }
  m_ring.position = p;
}

// Writes each output sample ahead to five uneven distances with gains of alternating sign. As the
// output already contains what was read from the ring, the pattern repeats and fades.
void CEchoDelay::RenderMultiTap(void* buffer, int bytes, bool isFloat, float x, int b) {
  const int ringSamples = m_ring.GetSize() / (isFloat ? 4 : 2);
  if (ringSamples <= 0)
    return;
  // Each step is a share of the delay, counted from the tap before. Together they make 0.99, so
  // the last tap falls just short of the full delay.
  static constexpr float kSteps[5] = {0.29f, 0.15f, 0.12f, 0.16f, 0.27f};
  static constexpr int kCoefficients[5] = {30000, -25000, 16000, -9000, 7000};
  // A delay below its range (command 2 does not clamp) counts as 0: the
  // tap distances must not point before the current sample.
  const float a = float(std::max(b, 0) >> 1);
  int offsets[5];
  int64_t sum = 0;
  for (int t = 0; t < 5; ++t) {
    // Halving the delay and doubling the whole result keeps each step even, so in interleaved
    // stereo a tap stays on its own channel. A delay of 34839 gives 17419, and the first step is 2
    // * 5051 = 10102.
    sum += 2 * int64_t(a * kSteps[t]);
    offsets[t] = int(sum % ringSamples);
  }
  int p = m_ring.position % ringSamples;
  const auto at = [ringSamples](int pos, int offset) {
    // Both parts are below the ring's length, so one subtraction is enough to wrap.
    const int q = pos + offset;
    return q >= ringSamples ? q - ringSamples : q;
  };
  if (isFloat) {
    auto* samples = static_cast<float*>(buffer);
    auto* ring = reinterpret_cast<float*>(m_ring.GetData());
    float gains[5];
    for (int t = 0; t < 5; ++t)
      gains[t] = x * 0.7f * float(kCoefficients[t]) / 32768.0f;
    const int count = bytes / 4;
    for (int i = 0; i < count; ++i) {
      const float sum0 = samples[i] + ring[p] * x;
      const float out = std::fabs(sum0) > 32767.0f ? std::copysign(32767.0f, sum0) : sum0;
      samples[i] = out;
      ring[at(p, offsets[0])] += out * gains[0];
      for (int t = 1; t < 4; ++t)
        ring[at(p, offsets[t])] += sum0 * gains[t];
      // Assigned, not added, because the farthest slot holds a value already played, as in
      // RenderEcho.
      ring[at(p, offsets[4])] = sum0 * gains[4];
      p = p + 1 == ringSamples ? 0 : p + 1;
    }
  } else {
    auto* samples = static_cast<int16_t*>(buffer);
    auto* ring = reinterpret_cast<int16_t*>(m_ring.GetData());
    const int32_t w = int32_t(x * 32767.0f);
    int32_t gains[5];
    for (int t = 0; t < 5; ++t)
      gains[t] = (int32_t(float(w) * 0.7f) * kCoefficients[t]) >> 15;
    const int count = bytes / 2;
    for (int i = 0; i < count; ++i) {
      const int32_t out = Saturate16(int32_t(samples[i]) + ((int32_t(ring[p]) * w) >> 15));
      samples[i] = int16_t(out);
      // The taps saturate: wrapping around full scale would click.
      for (int t = 0; t < 4; ++t) {
        int16_t& slot = ring[at(p, offsets[t])];
        slot = Saturate16(slot + ((out * gains[t]) >> 15));
      }
      ring[at(p, offsets[4])] = Saturate16((out * gains[4]) >> 15);
      p = p + 1 == ringSamples ? 0 : p + 1;
    }
  }
  m_ring.position = p;
}
