// The convolution core's block driver: partitions of input into the dry
// ring, uniformly partitioned overlap-save convolution into the wet ring,
// the impulse's partition spectra prepared one per processed partition,
// and the wet/dry mix into the core's output pointers.

#include "dsp/ConvolutionBlock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/ConvolutionSetup.h"
#include "dsp/Fft.h"
#include "dsp/LevelMeter.h"
#include "dsp/LowPass.h"
#include "dsp/Multiband.h"
#include "dsp/SampleUtils.h"

namespace {

// Frames by which the wet ring is kept fuller when fastSwitch is set.
constexpr int kFastExtraLatency = 6096;

bool Continue() { return DspContinueFlag.load(std::memory_order_relaxed) != 0; }

IMultibandEffectLink* SourceOf(MBFXCore* core) {
  if (core->source)
    return core->source;
  return core->adapter ? core->adapter->Source() : nullptr;
}

// The fallback is returned by itself rather than through v, which a failed LinkGetParam may have
// changed. A null source gives the fallback too.
float Param(IMultibandEffectLink* source, int id, float fallback) {
  float v = fallback;
  if (source && source->LinkGetParam(id, &v))
    return v;
  return fallback;
}

// 0 dB gives 1, -6 dB about 0.5 and 20 dB gives 10.
float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// The largest power of two not above n: 1000 gives 512, 1024 stays, and anything below 1 gives 1.
int PowerOfTwoBelow(int n) {
  int p = 1;
  while (p * 2 <= n)
    p *= 2;
  return p;
}

// A null pointer means that this damping is left out. ShapeImpulse and DampWet load each pointer
// once per call, so a filter exchanged meanwhile cannot change between their test and their use of
// it.
std::atomic<ConvolutionShelfFilter> g_lowDamping{nullptr};
std::atomic<ConvolutionShelfFilter> g_highDamping{nullptr};

bool DampingOn(float value) { return std::fabs(value - 100.0f) > 1e-6f; }

}  // namespace

void SetConvolutionDampingFilters(ConvolutionShelfFilter low, ConvolutionShelfFilter high) {
  g_lowDamping.store(low);
  g_highDamping.store(high);
}

bool ConvolutionDampingConnected() { return g_lowDamping.load() != nullptr && g_highDamping.load() != nullptr; }

// 100 gives 0 dB, 50 gives -15 dB and 0 gives -30 dB; values outside 0 .. 100 are clamped.
float DampingGainDb(float value) { return -0.3f * (100.0f - std::clamp(value, 0.0f, 100.0f)); }

// The first three floats are the coefficients and the other eleven the filter's histories, cleared
// here. DampWet depends on this split. For value 50 the gain is -15 dB, about 0.178, so section[2]
// is about -0.822.
void DesignDampingShelf(float* section, bool high, float value, int sampleRate) {
  std::fill(section, section + 14, 0.0f);
  const double rate = sampleRate > 0 ? sampleRate : 44100;
  // Keeps the corner below half the sample rate, where the tangent would run off: at 8000 Hz it is
  // at most 3600 Hz.
  const double corner = std::min<double>(high ? kHighDampCorner : kLowDampCorner, 0.45 * rate);
  // The first-order allpass A(z) = (m + 1/z) / (1 + m/z) turns by 90 degrees
  // at the corner; the shelf is 1 + K (1 -+ A) / 2.
  const double t = std::tan(M_PI * corner / rate);
  section[0] = 1.0f;
  section[1] = static_cast<float>((t - 1.0) / (t + 1.0));
  section[2] = static_cast<float>(std::pow(10.0, DampingGainDb(value) / 20.0) - 1.0);
}

// A step, not a fade: 50 ms at 44100 Hz puts the split at sample 2205, with everything before it
// scaled by early and the rest by late. Both are percentages, and negative ones count as 0.
void ApplyConvolutionEnvelope(float* impulse, int count, const ConvolutionEnvelope& envelope, int sampleRate) {
  if (!impulse || count <= 0)
    return;
  const double rate = sampleRate > 0 ? sampleRate : 44100;
  const int64_t split = static_cast<int64_t>(std::max(0.0f, envelope.envTime) * rate / 1000.0);
  const float early = std::max(0.0f, envelope.early) / 100.0f, late = std::max(0.0f, envelope.late) / 100.0f;
  for (int i = 0; i < count; ++i)
    impulse[i] *= i < split ? early : late;
}

// backOffset is in frames and aheadOffset in floats. In stereo, 32 back and 100 ahead store each
// sample 36 floats past the write position. The position itself advances without the shift, so
// readers and fill counts are unaffected by it.
void WriteChannelRingAt(int count, const float* source, int backOffset, int aheadOffset, int reset, int mono,
                        ChannelRing* rings, int channel, int ringLength) {
  ChannelRing& r = rings[channel];
  if (reset == 1) {
    r.writePos = 0;
    r.written = 0;
  }
  if (!r.base || ringLength <= 0)
    return;
  const int spc = mono ? 1 : 2;
  const int samples = count * spc;
  const int64_t shift = static_cast<int64_t>(aheadOffset) - static_cast<int64_t>(backOffset) * spc;
  int stored = 0;
  for (int i = 0; i < samples; ++i) {
    if (!Continue())
      break;
    // A null source moves the write position but stores nothing and is not counted as written.
    if (source) {
      int64_t at = (r.writePos + shift) % ringLength;
      if (at < 0)
        at += ringLength;
      r.base[at] = source[i];
      ++stored;
    }
    if (++r.writePos >= ringLength)
      r.writePos = 0;
  }
  r.written += stored / spc;
}

void MixWetDry(float* output, const float* dry, const float* wet, int start, int count, int mono, float wetGain,
               float dryGain, float outputGain) {
  if (!output || !dry || !wet || count <= 0 || start < 0)
    return;
  const int spc = mono ? 1 : 2;
  const int from = start * spc, to = (start + count) * spc;
  for (int i = from; i < to; ++i)
    output[i] = (wet[i] * wetGain + dry[i] * dryGain) * outputGain;
}

// Layout 0 averages interleaved pairs in place; going forward works because value i is written
// only after pair i has been read. The other layout averages separate buffers into the first, with
// a null buffer counting as silence since the divisor stays the channel count.
void MixChannelsToMono(float* const* buffers, int layout, int count, int channels) {
  if (!buffers || !buffers[0] || count <= 0)
    return;
  float* first = buffers[0];
  if (layout == 0) {
    for (int i = 0; i < count; ++i)
      first[i] = 0.5f * (first[2 * i] + first[2 * i + 1]);
    return;
  }
  if (channels <= 1)
    return;
  for (int i = 0; i < count; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
      if (buffers[c])
        sum += buffers[c][i];
    first[i] = sum / static_cast<float>(channels);
  }
}

void SpreadMonoToChannels(float* const* buffers, int layout, int count, int channels) {
  if (!buffers || !buffers[0] || count <= 0)
    return;
  float* first = buffers[0];
  if (layout == 0) {
    // From the end, so that value i is read before pair i overwrites it.
    for (int i = count - 1; i >= 0; --i) {
      const float v = first[i];
      first[2 * i] = v;
      first[2 * i + 1] = v;
    }
    return;
  }
  for (int c = 1; c < channels; ++c)
    if (buffers[c])
      std::memcpy(buffers[c], first, sizeof(float) * static_cast<size_t>(count));
}

void SetupHalfBandFIR(float* taps, int count) { DesignLowPassFir(taps, count, 0.49f); }

// On a restart the count must cover the block plus the extra latency. Later the count follows the
// fill of the wet ring: with 300 frames and partitions of 256, a fill of 212 runs two partitions,
// while a fill of 424 is above the target of 256 and runs only one. That keeps the fill from
// growing without end.
int ConvolutionPartitionsToRun(int restart, int frames, int partitionLength, int extraLatency, int wetFill) {
  const int n = frames, l = partitionLength, e = extraLatency;
  if (n <= 0 || l <= 0)
    return 0;
  const bool whole = n % l == 0 && e == 0;
  if (restart) {
    const int v = l < n ? n : (n < l ? l : l + n);
    const double k = static_cast<double>(e + v) / l;
    if (whole)
      return n / l;
    int count = n < l ? static_cast<int>(k) : static_cast<int>(k + 1);
    // The first read must find the block and the extra latency written.
    while (static_cast<int64_t>(count) * l < static_cast<int64_t>(n) + e)
      ++count;
    return count;
  }
  const int base = whole ? n / l : n / l + 1;
  const int target = e + std::min(n, l);
  if (wetFill > target)
    return std::max(0, base - (wetFill - target) / l - 1);
  return base;
}

// The parentheses value-initialise the rings, so bases start null and positions at zero.
ConvolutionDriver::ConvolutionDriver() : m_dry(new ChannelRing[2]()), m_wet(new ChannelRing[2]()) {}

ConvolutionDriver::~ConvolutionDriver() {
  delete[] m_dry;
  delete[] m_wet;
}

// Frames written but not yet read. Ring 0 speaks for both, since each ring in use is written and
// read by the same amounts.
int ConvolutionDriver::WetFill() const { return m_wet[0].written - m_wet[0].readCount; }

// Rebuilds all streaming state from the impulse settings and returns false when they give no
// usable length. The caller must have set the ring bases and lengths before.
bool ConvolutionDriver::Reset(MBFXCore* core) {
  ConvolutionState& st = *core->convolution;
  const int p = st.partitionCount;
  const int span = st.partLength / 2;
  if (p <= 0 || span <= 0)
    return false;
  // Transforms need a power-of-two length: a partition length that is none
  // is taken down to one, with as many partitions as then cover the span.
  const int l = PowerOfTwoBelow(std::max(1, span / p));
  const int partitions = std::min(kConvolutionMaxPartitions, (span + l - 1) / l);
  const int rate = st.rateFactor == 2 && l >= 2 ? 2 : 1;
  m_partitionLength = l;
  m_partitions = partitions;
  m_rate = rate;
  m_convLength = l / rate;
  const int lc = m_convLength;
  if (rate == 2) {
    // An odd count keeps the filter's phase linear with a whole-sample delay.
    const int t = (st.resampleTaps[0] > 0 ? st.resampleTaps[0] : 32) | 1;
    m_taps.assign(static_cast<size_t>(t), 0.0f);
    SetupHalfBandFIR(m_taps.data(), t);
    // A filter of t taps reaches t - 1 samples back, so each channel keeps that many from its last
    // partition, separately for each direction of the rate change.
    for (int c = 0; c < 2; ++c) {
      m_reduceHistory[c].assign(static_cast<size_t>(t - 1), 0.0f);
      m_restoreHistory[c].assign(static_cast<size_t>(t - 1), 0.0f);
    }
    m_firScratch.assign(static_cast<size_t>(t - 1 + l), 0.0f);
    m_half.assign(static_cast<size_t>(l), 0.0f);
  } else {
    m_taps.clear();
  }
  // Room for one spectrum of lc + 1 bins. Input and impulse spectra share this stride, which
  // ConvolvePartition relies on.
  const size_t slot = static_cast<size_t>(2 * lc + 2);
  for (int s = 0; s < 2; ++s) {
    m_irSpectra[s].assign(slot * static_cast<size_t>(partitions), 0.0f);
    m_inputSpectra[s].assign(slot * static_cast<size_t>(partitions), 0.0f);
    m_previous[s].assign(static_cast<size_t>(lc), 0.0f);
    m_partIn[s].assign(static_cast<size_t>(l), 0.0f);
  }
  // Sized by the full-rate l, not lc, because PullPartition also loads one interleaved partition
  // here.
  m_work.assign(static_cast<size_t>(2 * l + 2), 0.0f);
  PrepareFft(2 * lc);
  m_fdlPos = 0;
  m_partitionCounter = 0;
  m_currentPartition = 0;
  m_analysisComplete = false;
  m_analysisRunning = true;
  // Kept so that ProcessConvolutionBlock notices an exchanged impulse and restarts.
  m_impulseSource[0] = st.impulse[0].data();
  m_impulseSource[1] = st.impulse[1].data();
  m_impulseLength = static_cast<int>(st.impulse[0].size());
  st.analysisComplete = 0;
  m_wetDampReady = false;
  for (auto& side : m_shaped)
    side.clear();
  // The rings start empty: what an earlier stream left ahead of the write
  // position (the wet offset writes there) must not sound again.
  for (int c = 0; c < 2; ++c) {
    std::fill(st.dry[c].begin(), st.dry[c].end(), 0.0f);
    std::fill(st.wet[c].begin(), st.wet[c].end(), 0.0f);
    ResetChannelRing(m_dry, c);
    ResetChannelRing(m_wet, c);
  }
  return true;
}

// Prepares one slot of the impulse, so the cost of a long response is spread over the first
// partitions instead of falling on one block. Slot 0 shapes the whole impulse first, and the last
// slot marks the analysis complete and frees the shaped copy.
void ConvolutionDriver::RTAnalyseIRPartition(MBFXCore* core, int slot) {
  if (!core || !core->convolution || slot < 0 || slot >= m_partitions)
    return;
  ConvolutionState& st = *core->convolution;
  if (slot == 0 || m_shaped[0].empty())
    ShapeImpulse(core);
  const int lc = m_convLength;
  const size_t stride = static_cast<size_t>(2 * lc + 2);
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& h = m_shaped[side];
    const int64_t size = static_cast<int64_t>(h.size());
    float* target = m_irSpectra[side].data() + stride * static_cast<size_t>(slot);
    // The upper half stays zero: lc impulse samples against 2 * lc input samples leave exactly lc
    // valid results.
    std::fill(target, target + stride, 0.0f);
    const int64_t from = static_cast<int64_t>(slot) * lc;
    if (m_rate == 1) {
      const int64_t to = std::min<int64_t>(from + lc, size);
      for (int64_t i = from; i < to; ++i)
        target[i - from] = h[static_cast<size_t>(i)];
    } else {
      // Half-rate sample m is the filtered impulse at 2m, centred (the
      // filter's delay taken out), times 2 for the halved sum.
      const int t = static_cast<int>(m_taps.size()), d = t / 2;
      for (int64_t m = from; m < from + lc; ++m) {
        double acc = 0.0;
        for (int k = 0; k < t; ++k) {
          const int64_t i = 2 * m + d - k;
          if (i >= 0 && i < size)
            acc += static_cast<double>(m_taps[static_cast<size_t>(k)]) * h[static_cast<size_t>(i)];
        }
        target[m - from] = static_cast<float>(2.0 * acc);
      }
    }
    RealFftForward(target, 2 * lc);
  }
  if (slot == m_partitions - 1) {
    m_analysisComplete = true;
    m_analysisRunning = false;
    st.analysisComplete = 1;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    for (auto& side : m_shaped)
      std::vector<float>().swap(side);
  }
}

// Works on a copy, so st.impulse stays as loaded and a restart can shape it again with new
// parameters.
void ConvolutionDriver::ShapeImpulse(MBFXCore* core) {
  ConvolutionState& st = *core->convolution;
  IMultibandEffectLink* source = SourceOf(core);
  m_envelope.envTime = Param(source, kConvEnvTime, 50.0f);
  m_envelope.early = Param(source, kConvEarlyRefl, 100.0f);
  m_envelope.late = Param(source, kConvLateRev, 100.0f);
  const float low = Param(source, kConvLowDamp, 100.0f), high = Param(source, kConvHighDamp, 100.0f);
  const bool latency = Param(source, kConvFlagLatency, 0.0f) > 0.5f;
  // The partitions' span at full rate; the damping's tail may reach past
  // the impulse's own end.
  const size_t span = static_cast<size_t>(m_partitions) * static_cast<size_t>(m_convLength) *
                      static_cast<size_t>(m_rate);
  const ConvolutionShelfFilter filters[2] = {g_lowDamping.load(), g_highDamping.load()};
  const float values[2] = {low, high};
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& h = st.impulse[side];
    std::vector<float>& shaped = m_shaped[side];
    // Zeros fill the copy up to the partitions' span.
    shaped.assign(std::max(span, h.size()), 0.0f);
    std::copy(h.begin(), h.end(), shaped.begin());
    ApplyConvolutionEnvelope(shaped.data(), static_cast<int>(h.size()), m_envelope, st.sampleRate);
    // Without the latency flag the damping is part of the impulse; with it
    // the wet signal is filtered instead (DampWet).
    if (latency)
      continue;
    for (int k = 0; k < 2; ++k) {
      if (!filters[k] || !DampingOn(values[k]))
        continue;
      float section[14];
      DesignDampingShelf(section, k == 1, values[k], st.sampleRate);
      filters[k](section, shaped.data(), static_cast<int>(shaped.size()), 1, 1);
    }
  }
}

// Filters only the wet signal, and only while the latency flag is on; otherwise ShapeImpulse has
// put the damping into the impulse and it would be applied twice. Clearing the ready mark makes a
// later start begin with empty histories.
void ConvolutionDriver::DampWet(MBFXCore* core, int rings, int frames) {
  IMultibandEffectLink* source = SourceOf(core);
  if (!(Param(source, kConvFlagLatency, 0.0f) > 0.5f)) {
    m_wetDampReady = false;
    return;
  }
  const ConvolutionShelfFilter filters[2] = {g_lowDamping.load(), g_highDamping.load()};
  const float values[2] = {Param(source, kConvLowDamp, 100.0f), Param(source, kConvHighDamp, 100.0f)};
  const int rate = core->convolution->sampleRate;
  for (int k = 0; k < 2; ++k) {
    if (!filters[k] || !DampingOn(values[k]))
      continue;
    for (int r = 0; r < rings; ++r) {
      float* section = m_wetDamp[k][r];
      if (!m_wetDampReady || values[k] != m_wetDampValue[k]) {
        // A new value keeps the running filter's histories: only the
        // coefficients change.
        float fresh[14];
        DesignDampingShelf(fresh, k == 1, values[k], rate);
        // Histories are kept only if this shelf was running at its last value. After a value of
        // 100 it was skipped, so its histories are stale and the whole section is replaced.
        if (m_wetDampReady && DampingOn(m_wetDampValue[k]))
          std::copy(fresh, fresh + 3, section);
        else
          std::copy(fresh, fresh + 14, section);
      }
      if (core->mono)
        filters[k](section, m_wetBuf[r].data(), frames, 1, 1);
      else
        filters[k](section, m_wetBuf[r].data(), frames, 2, 2);
    }
  }
  // Stored only after all rings are done; stored earlier, the second ring would miss the new
  // coefficients.
  for (int k = 0; k < 2; ++k)
    m_wetDampValue[k] = values[k];
  m_wetDampReady = true;
}

// Fetches one partition, stores it in the dry ring and splits it by channel into m_partIn. Returns
// false when the run flag has dropped, and the caller then gives up the block.
bool ConvolutionDriver::PullPartition(MBFXCore* core, int floatSamples, bool rewind, int channels) {
  IMultibandEffectLink* source = SourceOf(core);
  const int l = m_partitionLength;
  const int interleaved = core->mono ? 0 : 1;
  const int spc = interleaved ? 2 : 1;
  const int buffers = interleaved ? 1 : channels;
  void* in[kMultibandMaxChannels] = {};
  int got = 0;
  // The size is asked for in bytes: 256 frames of interleaved float stereo are 256 * 2 * 4 = 2048.
  if (source)
    got = source->LinkPullInput(l * spc * (floatSamples ? 4 : 2), rewind, in, kMultibandMaxChannels);
  std::vector<float>& raw = m_work;  // 2L + 2 floats: room for one interleaved partition
  for (int b = 0; b < buffers; ++b) {
    // Anything but the expected buffer count is taken as silence, so the dry ring still advances
    // in step with the wet one.
    const void* src = got == core->channelCount ? in[b] : nullptr;
    for (int i = 0; i < l * spc; ++i) {
      float v = 0.0f;
      // Floats are brought to the 16-bit range, so both formats run through the rest at one scale.
      if (src)
        v = floatSamples ? static_cast<const float*>(src)[i] * 32768.0f
                         : static_cast<float>(static_cast<const int16_t*>(src)[i]);
      raw[static_cast<size_t>(i)] = v;
    }
    WriteChannelRing(l, raw.data(), 0, 0, core->mono, m_dry, b, m_dryLength);
    if (interleaved) {
      for (int i = 0; i < l; ++i) {
        m_partIn[0][static_cast<size_t>(i)] = raw[static_cast<size_t>(2 * i)];
        m_partIn[1][static_cast<size_t>(i)] = raw[static_cast<size_t>(2 * i + 1)];
      }
    } else {
      std::copy(raw.begin(), raw.begin() + l, m_partIn[b].begin());
    }
  }
  return Continue();
}

// Filters and keeps every second sample: 8 samples in give 4 out. The scratch holds the history
// followed by the new samples, so the filter can reach back across the partition's start.
void ConvolutionDriver::ReduceRate(int channel, const float* in, int count, float* out) {
  const int t = static_cast<int>(m_taps.size());
  std::vector<float>& hist = m_reduceHistory[channel];
  float* ext = m_firScratch.data();
  std::copy(hist.begin(), hist.end(), ext);
  std::copy(in, in + count, ext + (t - 1));
  for (int m = 0; 2 * m < count; ++m) {
    // y[n] = sum taps[k] x[n - k] at n = 2m; x[n] is ext[n + t - 1].
    double acc = 0.0;
    const float* x = ext + 2 * m + (t - 1);
    for (int k = 0; k < t; ++k)
      acc += static_cast<double>(m_taps[static_cast<size_t>(k)]) * x[-k];
    out[m] = static_cast<float>(acc);
  }
  // The last t - 1 samples are taken from the scratch, not from the input, so this also works when
  // a partition is shorter than the filter.
  std::copy(ext + count, ext + count + (t - 1), hist.begin());
}

// Puts a zero after each sample and smooths the result with the same taps. The inserted zeros
// halve the level, which the factor 2 at the end restores.
void ConvolutionDriver::RestoreRate(int channel, const float* in, int count, float* out) {
  const int t = static_cast<int>(m_taps.size());
  std::vector<float>& hist = m_restoreHistory[channel];
  float* ext = m_firScratch.data();
  std::copy(hist.begin(), hist.end(), ext);
  for (int i = 0; i < 2 * count; ++i)
    ext[t - 1 + i] = (i % 2 == 0) ? in[i / 2] : 0.0f;
  for (int n = 0; n < 2 * count; ++n) {
    double acc = 0.0;
    const float* x = ext + n + (t - 1);
    for (int k = 0; k < t; ++k)
      acc += static_cast<double>(m_taps[static_cast<size_t>(k)]) * x[-k];
    out[n] = static_cast<float>(2.0 * acc);
  }
  std::copy(ext + 2 * count, ext + 2 * count + (t - 1), hist.begin());
}

// Keeps the spectra of recent input partitions in a circle and multiplies each with the impulse
// partition of the same age, so one forward and one inverse transform serve the whole response.
// Input and result both lie in m_partIn, which is overwritten.
void ConvolutionDriver::ConvolvePartition(int channel, int impulseSide) {
  const int lc = m_convLength;
  const size_t stride = static_cast<size_t>(2 * lc + 2);
  const float* in = m_partIn[channel].data();
  if (m_rate == 2) {
    ReduceRate(channel, in, m_partitionLength, m_half.data());
    in = m_half.data();
  }
  // The newest input spectrum: the last partition and this one.
  float* x = m_inputSpectra[channel].data() + stride * static_cast<size_t>(m_fdlPos);
  // The previous partition must be copied out before the new one replaces it two steps below.
  std::copy(m_previous[channel].begin(), m_previous[channel].end(), x);
  std::copy(in, in + lc, x + lc);
  std::fill(x + 2 * lc, x + stride, 0.0f);
  std::copy(in, in + lc, m_previous[channel].begin());
  RealFftForward(x, 2 * lc);
  float* acc = m_work.data();
  std::fill(acc, acc + stride, 0.0f);
  // While the impulse is still being analysed only its finished slots are used, so the response
  // grows longer partition by partition.
  const int prepared = m_analysisComplete ? m_partitions : m_currentPartition;
  for (int j = 0; j < prepared; ++j) {
    // Input spectrum j partitions old: with four slots and position 1, j = 0 to 3 reads slots 1,
    // 0, 3, 2.
    const int slot = (m_fdlPos - j + m_partitions) % m_partitions;
    const float* xs = m_inputSpectra[channel].data() + stride * static_cast<size_t>(slot);
    const float* hs = m_irSpectra[impulseSide].data() + stride * static_cast<size_t>(j);
    for (size_t k = 0; k < stride; k += 2) {
      acc[k] += xs[k] * hs[k] - xs[k + 1] * hs[k + 1];
      acc[k + 1] += xs[k] * hs[k + 1] + xs[k + 1] * hs[k];
    }
  }
  CcsFftInverse(acc, 2 * lc);
  // Overlap-save: the second half is this partition's linear convolution.
  if (m_rate == 2)
    RestoreRate(channel, acc + lc, lc, m_partIn[channel].data());
  else
    std::copy(acc + lc, acc + 2 * lc, m_partIn[channel].begin());
}

// Returns 1 once output has been written and 0 if none was. It checks the buffers, restarts if
// needed, runs enough partitions to fill the wet ring, then reads wet and dry for the block and
// mixes them.
int ConvolutionDriver::ProcessConvolutionBlock(MBFXCore* core, int floatSamples, int restart, int frames,
                                               int fastSwitch, int bypass) {
  if (!core || !core->convolution || frames <= 0)
    return 0;
  ConvolutionState& st = *core->convolution;
  IMultibandEffectLink* source = SourceOf(core);
  const int interleaved = core->mono ? 0 : 1;
  const int spc = interleaved ? 2 : 1;
  const int bufferCount = std::clamp(core->channelCount, 1, 2);
  const int channels = interleaved ? 2 : bufferCount;  // signal channels
  const int rings = interleaved ? 1 : bufferCount;

  // Settings.
  const bool forceMono = source && Param(source, kConvFlagForceMono, 0.0f) > 0.5f;
  const bool irMono = source && Param(source, kConvFlagIrMono, 0.0f) > 0.5f;
  const int convolved = forceMono ? 1 : channels;
  float gw = 1.0f, gd = 1.0f, go = 1.0f;
  int offset = 0;
  if (source) {
    gw = DbToGain(Param(source, kConvWet, -3.0f));
    gd = DbToGain(Param(source, kConvDry, -6.0f));
    go = DbToGain(Param(source, kConvVolOut, 0.0f));
    // In ring floats: position 10 gives 880, which is 440 frames in interleaved stereo and 880 in
    // mono.
    offset = static_cast<int>(Param(source, kConvPosition, 0.0f) * 88.0f);
    // Ring samples of interleaved stereo: an odd offset would swap the
    // channels of the wet signal.
    if (interleaved)
      offset &= ~1;
    offset = std::max(0, offset);
  }
  // Only the gains change; the convolution goes on, so the wet signal is up to date when bypass
  // ends.
  if (bypass) {
    gw = 0.0f;
    gd = go = 1.0f;
  }

  // Nothing is written unless the impulse and the buffers are ready.
  if (st.impulse[0].empty() || st.impulse[0].size() != st.impulse[1].size())
    return 0;
  // The buffers were sized for another rate factor, so the block waits until they match.
  if (st.allocatedRateFactor != st.rateFactor)
    return 0;
  for (int r = 0; r < rings; ++r)
    if (st.dry[r].empty() || st.wet[r].empty())
      return 0;
  const int dryLength = static_cast<int>(st.dry[0].size());
  const int wetLength = static_cast<int>(st.wet[0].size());
  for (int r = 0; r < rings; ++r) {
    // Taken anew for each block, because the vectors may have been reallocated.
    m_dry[r].base = st.dry[r].data();
    m_wet[r].base = st.wet[r].data();
  }
  // New buffers or a new impulse start over as a restart does.
  if (dryLength != m_dryLength || wetLength != m_wetLength || m_impulseSource[0] != st.impulse[0].data() ||
      m_impulseSource[1] != st.impulse[1].data() || m_impulseLength != static_cast<int>(st.impulse[0].size()) ||
      m_partitionLength <= 0 || (st.rateFactor == 2 ? 2 : 1) != m_rate)
    restart = 1;
  m_dryLength = dryLength;
  m_wetLength = wetLength;
  if (restart && !Reset(core))
    return 0;
  const int l = m_partitionLength;

  // Partitions to run. At half rate the wet ring is kept fuller by the
  // filters' delay, since the wet is written back by that much.
  const int back = 2 * FilterDelay();
  const int extra = (fastSwitch ? kFastExtraLatency : 0) + back;
  const int count = ConvolutionPartitionsToRun(restart, frames, l, extra, WetFill());
  // The rings must hold what is not yet read, this block's partitions and
  // (the wet ring) the offset; more would overwrite unread samples.
  const int64_t fill = static_cast<int64_t>(WetFill()) + static_cast<int64_t>(count) * l;
  if (fill > dryLength / spc || fill + offset / spc > wetLength / spc || fill < frames)
    return 0;

  // The partitions.
  std::vector<float>& wetOut = m_wetOut;
  wetOut.resize(static_cast<size_t>(l * spc));
  for (int p = 0; p < count; ++p) {
    if (!PullPartition(core, floatSamples, restart && p == 0, bufferCount))
      return 0;
    // One slot is prepared before each convolution, so the first partition already meets the start
    // of the impulse.
    if (!m_analysisComplete && m_currentPartition < m_partitions) {
      RTAnalyseIRPartition(core, m_currentPartition);
      ++m_currentPartition;
    }
    if (forceMono) {
      float* one[2] = {m_partIn[0].data(), m_partIn[1].data()};
      MixChannelsToMono(one, 1, l, channels);
    }
    // Advanced once per partition, not per channel, since both channels share the position.
    m_fdlPos = (m_fdlPos + 1) % m_partitions;
    // With a mono impulse both channels use side 0. Forced mono convolves only channel 0, which
    // the loop below then copies to every channel.
    for (int c = 0; c < convolved; ++c)
      ConvolvePartition(c, irMono ? 0 : c);
    for (int c = 0; c < channels; ++c) {
      const std::vector<float>& y = m_partIn[forceMono ? 0 : c];
      if (interleaved)
        for (int i = 0; i < l; ++i)
          wetOut[static_cast<size_t>(2 * i + c)] = y[static_cast<size_t>(i)];
      else
        WriteChannelRingAt(l, y.data(), back, offset, 0, 1, m_wet, c, wetLength);
    }
    if (interleaved)
      WriteChannelRingAt(l, wetOut.data(), back, offset, 0, 0, m_wet, 0, wetLength);
    ++m_partitionCounter;
  }

  // The block's wet and dry signals.
  const size_t samples = static_cast<size_t>(frames * spc);
  m_outBuf.resize(samples);
  for (int r = 0; r < rings; ++r) {
    // Both rings are read by the same number of frames, which keeps wet and dry aligned.
    m_wetBuf[r].resize(samples);
    m_dryBuf[r].resize(samples);
    ReadChannelRing(frames, m_wetBuf[r].data(), 0, core->mono, m_wet, r, wetLength);
    ReadChannelRing(frames, m_dryBuf[r].data(), 0, core->mono, m_dry, r, dryLength);
  }

  // Must come before the mix, so that the dry signal stays undamped.
  DampWet(core, rings, frames);

  // Mix and write; the levels of a display (the loudest of the channel
  // buffers).
  const bool roomLevels = m_levels.output == nullptr &&
                          (m_levels.roomDry != nullptr || m_levels.roomWet != nullptr || m_levels.roomOutput != nullptr);
  const int levelFlags = floatSamples ? 0 : 1;
  const int levelSamples = static_cast<int>(samples);
  float outputDb = -140.0f, dryDb = -140.0f, wetDb = -140.0f;
  for (int r = 0; r < rings; ++r) {
    // m_outBuf is reused for each ring, so it has to be written out and measured before the next
    // pass.
    MixWetDry(m_outBuf.data(), m_dryBuf[r].data(), m_wetBuf[r].data(), 0, frames, core->mono, gw, gd, go);
    WriteChannelOutput(core, m_outBuf.data(), frames, floatSamples, core->mono, r);
    BlockLevelRecord level;
    if (m_levels.output != nullptr || (roomLevels && m_levels.roomOutput != nullptr))
      outputDb = std::max(outputDb, MeasureBlockLevel(&level, m_outBuf.data(), levelSamples, levelFlags, 1.0f));
    if (roomLevels && m_levels.roomDry != nullptr)
      dryDb = std::max(dryDb, MeasureBlockLevel(&level, m_dryBuf[r].data(), levelSamples, levelFlags, 1.0f));
    // Measured with the wet gain, so the level shows the wet part as it enters the mix; the dry
    // level is taken without its gain.
    if (roomLevels && m_levels.roomWet != nullptr)
      wetDb = std::max(wetDb, MeasureBlockLevel(&level, m_wetBuf[r].data(), levelSamples, levelFlags, gw));
  }
  auto store = [](BlockLevelRecord* record, float db) {
    if (record == nullptr) return;
    record->levelDb = db;
    ++record->blocks;
  };
  if (m_levels.output != nullptr) {
    store(m_levels.output, outputDb);
  } else if (roomLevels) {
    store(m_levels.roomDry, dryDb);
    store(m_levels.roomWet, wetDb);
    store(m_levels.roomOutput, outputDb);
  }
  m_analysisRunning = !m_analysisComplete;
  return 1;
}

// Prepares the core, hands it the output pointers in the format in use and runs the driver, which
// is created on the first call. outputs must hold a pointer for each of the core's channels.
int CFFTMBFXOBJRT_CCONVOLUTION_RT::ProcessBlock(IMultibandEffectLink* effect, int channels, int mono,
                                               int floatSamples, void* const* outputs, int frames) {
  if (!m_core || !m_core->convolution || !outputs || frames <= 0)
    return 0;
  if (PrepareBlock(effect, channels, mono))
    m_driverRestart = true;
  if (!m_driver)
    m_driver = new ConvolutionDriver;
  const int buffers = std::clamp(m_core->channelCount, 1, kMultibandMaxChannels);
  for (int b = 0; b < buffers; ++b) {
    // The pointer of the other format is set to null, so none from an earlier call in that format
    // stays behind.
    m_core->channels.floatOut[b] = floatSamples ? static_cast<float*>(outputs[b]) : nullptr;
    m_core->channels.shortOut[b] = floatSamples ? nullptr : static_cast<int16_t*>(outputs[b]);
  }
  const bool bypass = m_core->adapter && m_core->adapter->GetParamById(1000) > 0.5f;
  m_driver->SetLevelRecords(m_levels);
  const int done = m_driver->ProcessConvolutionBlock(m_core, floatSamples, m_driverRestart ? 1 : 0, frames,
                                                     m_core->convolution->fftMode, bypass ? 1 : 0);
  // A pending restart is dropped only after a successful block; if the buffers were not ready, the
  // next call tries it again.
  if (done)
    m_driverRestart = false;
  return done;
}
