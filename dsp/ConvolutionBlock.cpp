// The convolution core's block driver: partitions of input into the dry
// ring, uniformly partitioned overlap-save convolution into the wet ring,
// the impulse's partition spectra prepared one per processed partition,
// and the wet/dry mix into the core's output pointers.

#include "dsp/ConvolutionBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/ConvolutionSetup.h"
#include "dsp/Fft.h"
#include "dsp/LowPass.h"
#include "dsp/Multiband.h"
#include "dsp/SampleUtils.h"

namespace {

constexpr int kFastExtraLatency = 6096;

bool Continue() { return DspContinueFlag.load(std::memory_order_relaxed) != 0; }

IMultibandEffectLink* SourceOf(MBFXCore* core) {
  if (core->source)
    return core->source;
  return core->adapter ? core->adapter->Source() : nullptr;
}

float Param(IMultibandEffectLink* source, int id, float fallback) {
  float v = fallback;
  if (source && source->LinkGetParam(id, &v))
    return v;
  return fallback;
}

float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

int PowerOfTwoBelow(int n) {
  int p = 1;
  while (p * 2 <= n)
    p *= 2;
  return p;
}

}  // namespace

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
    int have = 0;
    for (int c = 0; c < channels; ++c)
      if (buffers[c]) {
        sum += buffers[c][i];
        ++have;
      }
    first[i] = sum / static_cast<float>(channels);
    (void)have;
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
    return n < l ? static_cast<int>(k) : static_cast<int>(k + 1);
  }
  const int base = whole ? n / l : n / l + 1;
  const int target = e + std::min(n, l);
  if (wetFill > target)
    return std::max(0, base - (wetFill - target) / l - 1);
  return base;
}

ConvolutionDriver::ConvolutionDriver() : m_dry(new ChannelRing[2]()), m_wet(new ChannelRing[2]()) {}

ConvolutionDriver::~ConvolutionDriver() {
  delete[] m_dry;
  delete[] m_wet;
}

int ConvolutionDriver::WetFill() const { return m_wet[0].written - m_wet[0].readCount; }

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
  m_partitionLength = l;
  m_partitions = partitions;
  const size_t slot = static_cast<size_t>(2 * l + 2);
  for (int s = 0; s < 2; ++s) {
    m_irSpectra[s].assign(slot * static_cast<size_t>(partitions), 0.0f);
    m_inputSpectra[s].assign(slot * static_cast<size_t>(partitions), 0.0f);
    m_previous[s].assign(static_cast<size_t>(l), 0.0f);
    m_partIn[s].assign(static_cast<size_t>(l), 0.0f);
  }
  m_work.assign(slot, 0.0f);
  PrepareFft(2 * l);
  m_fdlPos = 0;
  m_partitionCounter = 0;
  m_currentPartition = 0;
  m_analysisComplete = false;
  m_analysisRunning = true;
  m_impulseSource[0] = st.impulse[0].data();
  m_impulseSource[1] = st.impulse[1].data();
  m_impulseLength = static_cast<int>(st.impulse[0].size());
  st.analysisComplete = 0;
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

void ConvolutionDriver::RTAnalyseIRPartition(MBFXCore* core, int slot) {
  if (!core || !core->convolution || slot < 0 || slot >= m_partitions)
    return;
  ConvolutionState& st = *core->convolution;
  const int l = m_partitionLength;
  const size_t stride = static_cast<size_t>(2 * l + 2);
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& h = st.impulse[side];
    float* target = m_irSpectra[side].data() + stride * static_cast<size_t>(slot);
    std::fill(target, target + stride, 0.0f);
    const int64_t from = static_cast<int64_t>(slot) * l;
    const int64_t to = std::min<int64_t>(from + l, static_cast<int64_t>(h.size()));
    for (int64_t i = from; i < to; ++i)
      target[i - from] = h[static_cast<size_t>(i)];
    RealFftForward(target, 2 * l);
  }
  if (slot == m_partitions - 1) {
    m_analysisComplete = true;
    m_analysisRunning = false;
    st.analysisComplete = 1;
  }
}

bool ConvolutionDriver::PullPartition(MBFXCore* core, int floatSamples, bool rewind, int channels) {
  IMultibandEffectLink* source = SourceOf(core);
  const int l = m_partitionLength;
  const int interleaved = core->mono ? 0 : 1;
  const int spc = interleaved ? 2 : 1;
  const int buffers = interleaved ? 1 : channels;
  void* in[kMultibandMaxChannels] = {};
  int got = 0;
  if (source)
    got = source->LinkPullInput(l * spc * (floatSamples ? 4 : 2), rewind, in, kMultibandMaxChannels);
  std::vector<float>& raw = m_work;  // 2L + 2 floats: room for one interleaved partition
  for (int b = 0; b < buffers; ++b) {
    const void* src = got == core->channelCount ? in[b] : nullptr;
    for (int i = 0; i < l * spc; ++i) {
      float v = 0.0f;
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

void ConvolutionDriver::ConvolvePartition(int channel, int impulseSide) {
  const int l = m_partitionLength;
  const size_t stride = static_cast<size_t>(2 * l + 2);
  // The newest input spectrum: the last partition and this one.
  float* x = m_inputSpectra[channel].data() + stride * static_cast<size_t>(m_fdlPos);
  std::copy(m_previous[channel].begin(), m_previous[channel].end(), x);
  std::copy(m_partIn[channel].begin(), m_partIn[channel].end(), x + l);
  std::fill(x + 2 * l, x + stride, 0.0f);
  m_previous[channel] = m_partIn[channel];
  RealFftForward(x, 2 * l);
  float* acc = m_work.data();
  std::fill(acc, acc + stride, 0.0f);
  const int prepared = m_analysisComplete ? m_partitions : m_currentPartition;
  for (int j = 0; j < prepared; ++j) {
    const int slot = (m_fdlPos - j + m_partitions) % m_partitions;
    const float* xs = m_inputSpectra[channel].data() + stride * static_cast<size_t>(slot);
    const float* hs = m_irSpectra[impulseSide].data() + stride * static_cast<size_t>(j);
    for (size_t k = 0; k < stride; k += 2) {
      acc[k] += xs[k] * hs[k] - xs[k + 1] * hs[k + 1];
      acc[k + 1] += xs[k] * hs[k + 1] + xs[k + 1] * hs[k];
    }
  }
  CcsFftInverse(acc, 2 * l);
  // Overlap-save: the second half is this partition's linear convolution.
  std::copy(acc + l, acc + 2 * l, m_partIn[channel].begin());
}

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
    offset = static_cast<int>(Param(source, kConvPosition, 0.0f) * 88.0f);
    // Ring samples of interleaved stereo: an odd offset would swap the
    // channels of the wet signal.
    if (interleaved)
      offset &= ~1;
    offset = std::max(0, offset);
  }
  if (bypass) {
    gw = 0.0f;
    gd = go = 1.0f;
  }

  // Nothing is written unless the impulse and the buffers are ready.
  if (st.impulse[0].empty() || st.impulse[0].size() != st.impulse[1].size())
    return 0;
  if (st.allocatedRateFactor != st.rateFactor)
    return 0;
  for (int r = 0; r < rings; ++r)
    if (st.dry[r].empty() || st.wet[r].empty())
      return 0;
  const int dryLength = static_cast<int>(st.dry[0].size());
  const int wetLength = static_cast<int>(st.wet[0].size());
  for (int r = 0; r < rings; ++r) {
    m_dry[r].base = st.dry[r].data();
    m_wet[r].base = st.wet[r].data();
  }
  // New buffers or a new impulse start over as a restart does.
  if (dryLength != m_dryLength || wetLength != m_wetLength || m_impulseSource[0] != st.impulse[0].data() ||
      m_impulseSource[1] != st.impulse[1].data() || m_impulseLength != static_cast<int>(st.impulse[0].size()) ||
      m_partitionLength <= 0)
    restart = 1;
  m_dryLength = dryLength;
  m_wetLength = wetLength;
  if (restart && !Reset(core))
    return 0;
  const int l = m_partitionLength;

  // Partitions to run.
  const int extra = fastSwitch ? kFastExtraLatency : 0;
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
    if (!m_analysisComplete && m_currentPartition < m_partitions) {
      RTAnalyseIRPartition(core, m_currentPartition);
      ++m_currentPartition;
    }
    if (forceMono) {
      float* one[2] = {m_partIn[0].data(), m_partIn[1].data()};
      MixChannelsToMono(one, 1, l, channels);
    }
    m_fdlPos = (m_fdlPos + 1) % m_partitions;
    for (int c = 0; c < convolved; ++c)
      ConvolvePartition(c, irMono ? 0 : c);
    for (int c = 0; c < channels; ++c) {
      const std::vector<float>& y = m_partIn[forceMono ? 0 : c];
      if (interleaved)
        for (int i = 0; i < l; ++i)
          wetOut[static_cast<size_t>(2 * i + c)] = y[static_cast<size_t>(i)];
      else
        WriteChannelRingAt(l, y.data(), 0, offset, 0, 1, m_wet, c, wetLength);
    }
    if (interleaved)
      WriteChannelRingAt(l, wetOut.data(), 0, offset, 0, 0, m_wet, 0, wetLength);
    ++m_partitionCounter;
  }

  // The block's wet and dry signals.
  const size_t samples = static_cast<size_t>(frames * spc);
  m_outBuf.resize(samples);
  for (int r = 0; r < rings; ++r) {
    m_wetBuf[r].resize(samples);
    m_dryBuf[r].resize(samples);
    ReadChannelRing(frames, m_wetBuf[r].data(), 0, core->mono, m_wet, r, wetLength);
    ReadChannelRing(frames, m_dryBuf[r].data(), 0, core->mono, m_dry, r, dryLength);
  }

  // Mix and write.
  for (int r = 0; r < rings; ++r) {
    MixWetDry(m_outBuf.data(), m_dryBuf[r].data(), m_wetBuf[r].data(), 0, frames, core->mono, gw, gd, go);
    WriteChannelOutput(core, m_outBuf.data(), frames, floatSamples, core->mono, r);
  }
  m_analysisRunning = !m_analysisComplete;
  return 1;
}
