/*
 * Turns the effect's parameters into partition sizes, buffer lengths and a latency figure for a
 * convolution, and owns the buffers through the core's ConvolutionState. Parameter changes, a new
 * channel layout and playback start only raise flags in that state. PrepareBlock acts on them at
 * the next block: it computes the lengths first, then allocates from them, then clears the restart
 * flag. The length and buffer helpers return without effect when the core has no convolution
 * state.
 */
#include "dsp/ConvolutionSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/ConvolutionBlock.h"
#include "dsp/Engine.h"
#include "dsp/Multiband.h"

namespace {

// Parameter ids of the convolution effects.
enum : int {
  kBypass = 1000,
  kQuality = 1004,
  kLength = 1007,
  kFlagFft = 1014,
  kFlagLatency = 1017,
  kLatencyMin = 1018,
  kPartLength = 1019,
  kResampleQuality = 1020,
  kSampleLength = 1022,
  kN = 1023,
};

// Without an adapter every parameter reads as 0, so flags are off and lengths fall to their lower
// limits.
float Param(MBFXCore* core, int id) { return core->adapter ? core->adapter->GetParamById(id) : 0.0f; }

// Swapping with a temporary gives the memory back, which clear() would not do, and leaves the
// vector empty so that Ensure fills it again.
void Free(std::vector<float>& v) { std::vector<float>().swap(v); }

// Allocates only an empty vector. A buffer that already exists keeps its old length, so a size
// change takes effect only after ReleaseConvolutionBuffers.
void Ensure(std::vector<float>& v, int length) {
  if (v.empty() && length > 0) v.assign(static_cast<size_t>(length), 0.0f);
}

int ConvolutionChannels(const MBFXCore* core) { return std::clamp(core->channelCount, 1, 2); }

}  // namespace

// Covers `total` with consecutive partitions, each offset being the sum of the sizes before it.
// Without the latency flag all have size `maximum`; with it they start at `minimum` and double up
// to `maximum`. Example with the flag, 512, 2048 and 8192: 512, 1024, then 2048 four times, which
// covers 9728 and leaves an extraLength of 1536. A total of 0 gives no partitions.
void LayoutPartitions(int latencyFlag, int minimum, int maximum, int total, ConvolutionState* state) {
  if (state == nullptr) return;
  std::memset(state->partitionSizes, 0, sizeof state->partitionSizes);
  std::memset(state->partitionOffsets, 0, sizeof state->partitionOffsets);
  minimum = std::max(1, minimum);
  maximum = std::max(minimum, maximum);
  total = std::max(0, total);
  int count = 0;
  int64_t covered = 0;
  int size = latencyFlag ? minimum : maximum;
  while (covered < total && count < kConvolutionMaxPartitions) {
    state->partitionSizes[count] = size;
    state->partitionOffsets[count] = static_cast<int32_t>(covered);
    covered += size;
    ++count;
    // Doubling only up to half the maximum keeps a size from passing it, also when the maximum is
    // no power of two times the minimum.
    if (latencyFlag && size <= maximum / 2) size *= 2;
  }
  state->partitionCount = count;
  state->extraLength = covered > total ? static_cast<int32_t>(covered - total) : 0;
  state->scheduleBase = count > 0 ? state->partitionSizes[0] : 0;
}

// Takes the percentage of the capped sample length, rounds it up to a power of two and returns
// twice that. Example below the caps: 1000 samples at 50 percent are 500, n becomes 512 and the
// result is 1024. An empty impulse still gives 4.
int ConvolutionPartLength(int sampleLength, float lengthPercent) {
  const int s = std::min(sampleLength, kConvolutionMaxSampleLength);
  const int part = static_cast<int>(lengthPercent * static_cast<float>(s) / 100.0f);
  int n = 2;
  while (n < part) {
    if (n * 2 > kConvolutionMaxN) {
      // At the cap n may be `part` itself, so the result is not always a power of two.
      n = std::max(kConvolutionMaxN, part);
      break;
    }
    n *= 2;
  }
  return 2 * n;
}

// The partition count must follow the same steps as LayoutPartitions and SetConvolutionLengths, so
// change them together. Example with both flags off, n 1024, minimum 256 and partition length 512:
// two partitions, span 512, 512 / 2 gives a partition of 256 and a latency of 256. Quality 2 with
// resample quality 1 adds 2 x (33 / 2) = 32, making 288.
int RoomLatency(int fftFlag, int quality, int resampleQuality, int latencyFlag, int minimumLatency,
                int partitionLength, int n) {
  const int l = std::max(2, n);
  // The partition count of the layout (LayoutPartitions without a state).
  const int minimum = std::max(1, minimumLatency);
  const int maximum = std::max(minimum, std::min(l, std::max(minimumLatency, partitionLength)));
  int count = 0;
  int64_t covered = 0;
  int size = latencyFlag ? minimum : maximum;
  while (covered < l && count < kConvolutionMaxPartitions) {
    covered += size;
    ++count;
    if (latencyFlag && size <= maximum / 2) size *= 2;
  }
  // The driver's partition (ConvolutionDriver::Reset).
  const int span = l / 2;
  int partition = 1;
  while (partition * 2 <= std::max(1, span / std::max(1, count))) partition *= 2;
  int extra = !latencyFlag && fftFlag ? 6096 : 0;
  if (quality == 2 && partition >= 2) {
    const int taps = (resampleQuality == 2 ? 128 : 32) | 1;
    extra += 2 * (taps / 2);
  }
  return partition + extra;
}

void SetConvolutionLengths(MBFXCore* core) {
  if (core == nullptr || core->convolution == nullptr) return;
  ConvolutionState& st = *core->convolution;
  int rate = 44100;
  if (core->source != nullptr) {
    const int r = core->source->LinkSampleRate();
    if (r > 0) rate = r;
  }
  int s = static_cast<int>(Param(core, kSampleLength));
  if (s > kConvolutionMaxSampleLength) {
    s = kConvolutionMaxSampleLength;
    // Writes the capped length back so that the effect's parameter agrees with the length used
    // here.
    if (core->adapter) core->adapter->SetParamById(kSampleLength, static_cast<float>(s));
  }
  st.impulseLength = std::max(0, s);
  const int l = ConvolutionPartLength(s, Param(core, kLength));
  const int resample = static_cast<int>(Param(core, kResampleQuality));
  // Other values leave the tap counts as they were.
  if (resample == 1) {
    st.resampleTaps[0] = 32;
    st.resampleTaps[1] = 16;
  } else if (resample == 2) {
    st.resampleTaps[0] = 128;
    st.resampleTaps[1] = 32;
  }
  if (core->adapter) core->adapter->SetParamById(kN, static_cast<float>(l));
  const int minimum = static_cast<int>(Param(core, kLatencyMin));
  // Limited to l so that a single partition is not longer than the whole, unless the minimum
  // itself exceeds l.
  const int maximum = std::min(l, std::max(minimum, static_cast<int>(Param(core, kPartLength))));
  LayoutPartitions(Param(core, kFlagLatency) > 0.5f ? 1 : 0, minimum, maximum, l, &st);
  st.partLength = l;
  st.sampleRate = rate;
}

void AllocateConvolution(MBFXCore* core, int clearHistory) {
  if (core == nullptr || core->convolution == nullptr) return;
  ConvolutionState& st = *core->convolution;
  const int quality = static_cast<int>(Param(core, kQuality));
  // Any other quality keeps the rate factor already set.
  if (quality == 2) st.rateFactor = 2;
  else if (quality == 1) st.rateFactor = 1;
  st.rateReduction = st.rateFactor != 1 ? 2 : 1;
  // Must come before the allocation below, since Ensure skips buffers that are not empty.
  if (st.reallocate) {
    ReleaseConvolutionBuffers(core, 1);
    st.reallocate = 0;
  }
  const int b2 = 2 * GetEngineBlockSize();
  st.blockSamples[0] = st.blockSamples[1] = b2;
  // At least 1, because an empty layout would otherwise divide by zero below.
  const int l = st.partLength, p = std::max(1, st.partitionCount), e = st.extraLength;
  const int r2 = std::max(1, st.rateFactor);
  st.scheduleStart[0] = st.scheduleStart[1] = l / p + 6;
  MultibandChannelTable& t = core->channels;
  t.outputLength[0] = l + 2 * b2 + 40000;
  t.outputLength[1] = l + 2 * b2 + 40000 + e;
  t.inputLength[0] = l / p + 2 * b2 + 14000;
  t.inputLength[1] = l / p + 2 * b2 + 14000 + e;
  t.halfRateLength[0] = l / r2 + 2 * b2;
  t.halfRateLength[1] = l / r2 + 2 * b2 + e;
  // When the history is kept, its earlier lengths stay in force.
  if (clearHistory) st.historyLength[0] = st.historyLength[1] = l / r2 + e + 2;
  AllocConvolutionBuffers(core, clearHistory, st.rateFactor != 1 ? 1 : 0);
}

void AllocConvolutionBuffers(MBFXCore* core, int loadImpulse, int) {
  if (core == nullptr || core->convolution == nullptr) return;
  ConvolutionState& st = *core->convolution;
  const MultibandChannelTable& t = core->channels;
  if (loadImpulse)
    for (auto& side : st.impulse) Ensure(side, st.impulseLength);
  for (int c = 0; c < ConvolutionChannels(core); ++c) {
    Ensure(st.wet[c], t.outputLength[c]);
    Ensure(st.dry[c], t.inputLength[c]);
    Ensure(st.halfRate[c], t.halfRateLength[c]);
  }
  for (int side = 0; side < 2; ++side) Ensure(st.history[side], st.historyLength[side]);
  st.allocatedRateFactor = st.rateFactor;
}

void ReleaseConvolutionBuffers(MBFXCore* core, int dropImpulse) {
  if (core == nullptr || core->convolution == nullptr) return;
  ConvolutionState& st = *core->convolution;
  if (dropImpulse)
    for (auto& side : st.impulse) Free(side);
  // Goes over both channels whatever the current channel count, so a buffer from a wider layout is
  // freed too.
  for (int c = 0; c < 2; ++c) {
    Free(st.wet[c]);
    Free(st.dry[c]);
    Free(st.halfRate[c]);
    Free(st.history[c]);
  }
  st.allocatedRateFactor = 0;
}

void InitConvolutionDefaults(MBFXCore* core) {
  if (core == nullptr || core->convolution == nullptr) return;
  ConvolutionState& st = *core->convolution;
  std::strncpy(st.impulseFile, "rev_1.rap", sizeof st.impulseFile - 1);
  const int32_t settings[10] = {1, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  std::memcpy(st.impulseSettings, settings, sizeof settings);
  st.impulsePartLength = 0x40000;
  st.analysisComplete = 0;
}

// ---- the core's restart and scratch operations ----

void MBFXCore::RestartConvolution(bool clearHistory) {
  // Only raises flags; the buffers stay in place until PrepareBlock runs. Passing false leaves
  // keepHistory as it is.
  if (convolution == nullptr) return;
  convolution->restart = 1;
  convolution->reallocate = 1;
  if (clearHistory) {
    convolution->keepHistory = 0;
    convolution->outputHistoryCounters[0] = convolution->outputHistoryCounters[1] = 0;
    convolution->historyCleared = 1;
  }
}

// Can be called repeatedly: the pointer is nulled, and deleting null does nothing.
bool MBFXCore::FreeImpulseScratch() {
  if (convolution == nullptr) return true;
  delete[] convolution->impulseScratch;
  convolution->impulseScratch = nullptr;
  convolution->impulseScratchSize = 0;
  return true;
}

int MBFXCore::GetImpulseScratchSize() const { return convolution ? convolution->impulseScratchSize : 0; }

// ---- convolution objects ----

CFFTMBFXOBJRT_CCONVOLUTION_RT::CFFTMBFXOBJRT_CCONVOLUTION_RT(int kind) : m_core(new MBFXCore) {
  m_core->Init(kind, 1, 0, 2048);
}

CFFTMBFXOBJRT_CCONVOLUTION_RT::~CFFTMBFXOBJRT_CCONVOLUTION_RT() {
  // The driver goes first because it holds raw pointers to rings and impulse data it does not own.
  delete m_driver;
  if (m_core == nullptr) return;
  ReleaseConvolutionBuffers(m_core, 1);
  m_core->FreeImpulseScratch();
  m_core->Release();
  delete m_core;
}

// A null effect keeps the previous link.
void CFFTMBFXOBJRT_CCONVOLUTION_RT::AttachEffect(IMultibandEffectLink* effect) {
  if (effect == nullptr || m_core == nullptr) return;
  m_core->source = effect;
  if (m_core->adapter) m_core->adapter->SetSource(effect);
}

bool CFFTMBFXOBJRT_CCONVOLUTION_RT::RestartPending() const {
  return m_core != nullptr && m_core->convolution != nullptr && m_core->convolution->restart != 0;
}

// Returns true only when this call carried out a restart; false means either nothing was pending
// or there is no state.
bool CFFTMBFXOBJRT_CCONVOLUTION_RT::PrepareBlock(IMultibandEffectLink* effect, int channels, int mono) {
  if (m_core == nullptr || m_core->convolution == nullptr) return false;
  ConvolutionState& st = *m_core->convolution;
  AttachEffect(effect);
  const bool bypass = Param(m_core, kBypass) > 0.5f;
  int fft = 0;
  // The latency flag overrides the FFT flag.
  if (!(Param(m_core, kFlagLatency) > 0.5f)) fft = Param(m_core, kFlagFft) > 0.5f ? 1 : 0;
  if (!bypass && !st.restart && st.fftMode != fft) m_core->RestartConvolution(false);
  if (channels != m_core->channelCount || mono != m_core->mono) {
    // Both channel counts and the mono mode shape the buffers, so all are dropped before the new
    // layout is stored.
    ReleaseConvolutionBuffers(m_core, 1);
    m_core->channelCount = channels;
    m_core->mono = mono;
    m_core->RestartConvolution(false);
  }
  // Runs before the restart test, so a restart raised by these changes is handled in this same
  // block.
  if (effect != nullptr) effect->LinkApplyPendingChanges();
  if (!st.restart) return false;
  std::memset(&m_core->channels.floatOut, 0, sizeof m_core->channels.floatOut);
  std::memset(&m_core->channels.shortOut, 0, sizeof m_core->channels.shortOut);
  // Has to precede the allocation, which reads the part length, partition count and extra length
  // set here.
  SetConvolutionLengths(m_core);
  AllocateConvolution(m_core, st.keepHistory ? 0 : 1);
  st.fftMode = fft;
  st.restart = 0;
  return true;
}

void CFFTMBFXOBJRT_CCONVOLUTION_RT::PlayStart() {
  if (m_core) m_core->RestartConvolution(false);
}

// Keeps the impulse but frees the working buffers; the restart requested by PlayStart lets the
// next PrepareBlock allocate them again.
void CFFTMBFXOBJRT_CCONVOLUTION_RT::PlayStop() { ReleaseConvolutionBuffers(m_core, 0); }

CFFTMBFXOBJRT_CHEADPHONE_SURROUND::CFFTMBFXOBJRT_CHEADPHONE_SURROUND(int ear)
    : CFFTMBFXOBJRT_CCONVOLUTION_RT(14), m_ear(ear) {}

void CFFTMBFXOBJRT_CHEADPHONE_SURROUND::AttachEffect(IMultibandEffectLink* effect) {
  CFFTMBFXOBJRT_CCONVOLUTION_RT::AttachEffect(effect);
}
