/*
 * Runs a mono or stereo stream through overlapping windowed frames and returns one block of
 * samples per call. ProcessSpectralBlock drives it: each turn pulls one hop of input into the
 * analysis rings, cuts a frame, lets a kernel change it, adds it to the accumulators and moves one
 * finished hop into the stream's output ring. A restart must come before any frame, since it sizes
 * the buffers, designs the windows and measures the chain's gain. All positions live in the engine
 * and carry over between blocks, so frames may straddle them.
 */
#include "dsp/SpectralFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/Brilliance.h"
#include "dsp/Fft.h"
#include "dsp/Multiband.h"
#include "dsp/SampleUtils.h"

namespace {

// Every frame mode but 11 uses triangles; 11 a periodic Hann window on
// both sides, whose squares add up to 1.5 at a hop of N / 4.
constexpr float kHannGain = 2.0f / 3.0f;
// Used both as the priming input and as the numerator of the gain, so the level itself cancels
// out.
constexpr float kPrimeLevel = 100000.0f;

bool ValidLength(int n) { return n == 512 || n == 1024 || n == 2048; }

// Input sample r lives at ring index r and lands in accumulator slot r
// (both modulo the ring span); output stream position t reads slot
// t + span - delay, so the emitted stream is the input `delay` samples late.
int ReadStart(const SpectralFrameEngine& e) { return e.ringSpan - GetPreRollLength(e.frameMode, e.n); }

void ExtractFrame(SpectralFrameEngine& e, int w) {
  const int n = e.n, h = e.geometry.half, span = e.ringSpan;
  const float* window = e.analysisWindow.data() + h;  // centred
  for (int c = 0; c < w; ++c) {
    float* frame = e.frame[c].data();
    const float* ring = e.analysis[c].data();
    // Clears two floats beyond the n samples as well, so nothing the last kernel run left there
    // reaches this frame.
    std::fill(frame, frame + n + 2, 0.0f);
    // The position starts negative and C++ keeps the sign in %, hence the second modulo. In mode 4
    // with n = 1024 the first frame starts at -1022, which becomes 3070 in a span of 4092.
    int at = ((e.analysisPos - h) % span + span) % span;
    for (int i = 0; i < n; ++i) {
      frame[i] = ring[at] * window[i - h];
      if (++at == span) at = 0;
    }
  }
}

void OverlapAddFrame(SpectralFrameEngine& e, int w) {
  const int n = e.n, h = e.geometry.half, span = e.ringSpan;
  const float* window = e.synthesisWindow.data() + h;
  for (int c = 0; c < w; ++c) {
    const float* frame = e.frame[c].data();
    float* sum = e.accumulator[c].data();
    int at = ((e.synthesisPos - h) % span + span) % span;
    for (int i = 0; i < n; ++i) {
      sum[at] += frame[i] * window[i - h];
      if (++at == span) at = 0;
    }
  }
}

// One hop of the accumulators, normalised, into `out` (w values a frame).
// The table's steady-state hop gives each sample of the hop its gain.
void EmitHop(SpectralFrameEngine& e, int w, float* out, int outLength, int* outWrite, bool useTable) {
  const int ha = e.geometry.hopIn, span = e.ringSpan;
  const float* table = e.normalisation.data() + e.normalisationBase;
  for (int i = 0; i < ha; ++i) {
    float gain = kHannGain;
    // The gain varies within a hop. In mode 4 the squared triangles add up to about 1.5 where a
    // frame peaks and 1.25 midway between peaks, giving gains of about 0.67 and 0.8. An empty
    // table entry mutes the sample instead of dividing by zero.
    if (useTable) gain = table[i] != 0.0f ? kPrimeLevel / table[i] : 0.0f;
    for (int c = 0; c < w; ++c) {
      float& slot = e.accumulator[c][static_cast<size_t>(e.synthesisRead)];
      if (out != nullptr) {
        // Priming passes useTable as false, so the triangle modes record their raw sum there; mode
        // 11 gets its constant gain in both cases.
        out[*outWrite] = useTable || e.frameMode == 11 ? slot * gain : slot;
        if (++*outWrite == outLength) *outWrite = 0;
      }
      // Emptied for the next lap of the ring. No later frame of this lap adds to the slot, because
      // the pre-roll is at least as long as the window's 2h.
      slot = 0.0f;
      // Both channels of a frame read the same slot index.
      if (c + 1 == w && ++e.synthesisRead == span) e.synthesisRead = 0;
    }
  }
}

// The first frame is centred half a window before sample 0, so the stream fades in through the
// window. Both positions must start equal and advance by the same hop.
void ResetPositions(SpectralFrameEngine& e) {
  e.analysisPos = e.synthesisPos = -e.geometry.half;
  e.analysisWrite = 0;
  e.synthesisRead = ReadStart(e);
}

}  // namespace

// Writes to g only on success, so a rejected mode, length or negative block size leaves the
// caller's geometry as it was.
bool SpectralGeometryOf(int mode, int n, int s, SpectralGeometry* g) {
  if (g == nullptr || !ValidLength(n) || s < 0) return false;
  SpectralGeometry r;
  switch (mode) {
    case 3: r.overlapCode = 3; r.overlap = 3; r.windowLength = n; r.multiple = 8; break;
    case 4: r.overlapCode = 4; r.overlap = 4; r.windowLength = n - 1; r.multiple = 4; break;
    case 6: r.overlapCode = 6; r.overlap = 6; r.windowLength = n - 1; r.multiple = 4; break;
    case 7: r.overlapCode = 4; r.overlap = 8; r.windowLength = 4 * n; r.multiple = 16; break;
    case 8: r.overlapCode = 2; r.overlap = 4; r.windowLength = 2 * n; r.multiple = 8; break;
    case 9: r.overlapCode = 8; r.overlap = 8; r.windowLength = n - 1; r.multiple = 4; break;
    case 11: r.overlapCode = 4; r.overlap = 4; r.windowLength = n; r.multiple = 4; break;
    default: return false;
  }
  r.half = r.windowLength / 2;
  // Except in mode 11, the hop divides the window length plus one: mode 4 with n = 1024 has a
  // window of 1023 and a hop of exactly 256.
  const float base = mode == 11 ? static_cast<float>(r.windowLength) : static_cast<float>(r.windowLength + 1);
  r.hopIn = static_cast<int>(base / r.overlap);
  // Keeps the fraction that hopIn drops, for estimates only. Mode 3 with n = 1024 gives 341 for
  // stepping and about 341.67 here.
  r.hopOut = base / r.overlap;
  r.framesBound = static_cast<int>(static_cast<float>(s) / r.hopOut + 4.0f);
  *g = r;
  return true;
}

// True only when the mode really changes. An unlisted value and the mode already set both return
// false and leave it alone.
bool SetFrameModeFromParam(int value, int* frameMode) {
  int mode;
  switch (value) {
    case 1: mode = 8; break;
    case 2: mode = 3; break;
    case 3: mode = 7; break;
    case 4: mode = 4; break;
    case 6: mode = 6; break;
    case 8: mode = 9; break;
    case 11: mode = 11; break;
    default: return false;
  }
  if (frameMode == nullptr || *frameMode == mode) return false;
  *frameMode = mode;
  return true;
}

void SetFftLengthFromParam(int value, int* n) {
  if (n == nullptr) return;
  if (value == 1) *n = 512;
  else if (value == 2) *n = 1024;
  else if (value == 3) *n = 2048;
}

// The result must stay between the window's 2h and the ring span: ReadStart subtracts it from the
// span, and EmitHop relies on it to read only slots that are complete. In mode 4 with n = 1024 it
// is 2044, so reading starts at slot 2048.
int GetPreRollLength(int mode, int n) {
  switch (mode) {
    case 4: case 6: case 9: case 11: return 2 * n - 4;
    case 3: return 2 * n;
    case 7: return 8 * n;
    case 8: return 4 * n;
    default: return -1;
  }
}

int SpectralRingLength(int w, int engineBlock) { return w * 11192 + 2000 + w * engineBlock; }

// Swapping with an empty vector gives the memory back, which clear() need not do. The pending
// restart makes the next block allocate and design everything again.
void ReleaseSpectralBuffers(SpectralFrameEngine& e) {
  for (int c = 0; c < 2; ++c) {
    std::vector<float>().swap(e.analysis[c]);
    std::vector<float>().swap(e.accumulator[c]);
    std::vector<float>().swap(e.frame[c]);
    std::vector<float>().swap(e.previousPhase[c]);
    std::vector<float>().swap(e.phaseAccumulator[c]);
  }
  std::vector<float>().swap(e.normalisation);
  std::vector<float>().swap(e.analysisWindow);
  std::vector<float>().swap(e.synthesisWindow);
  e.allocatedN = e.allocatedM = e.allocatedChannels = 0;
  e.buffersAllocated = -2;
  e.restartState = 1;
}

void DesignTriangularWindows(SpectralFrameEngine& e) {
  const int h = e.geometry.half;
  std::vector<float> w(static_cast<size_t>(2 * h + 2));
  for (int i = 0; i <= 2 * h + 1; ++i)
    w[static_cast<size_t>(i)] = i <= h ? static_cast<float>(i) / h : 2.0f - static_cast<float>(i) / h;
  // The sum of the triangle, centre counted once. For h = 2 the points are 0, 0.5, 1, 0.5 and 0,
  // and s is 2.
  float s = w[static_cast<size_t>(h)];
  for (int j = 1; j <= h; ++j) s += w[static_cast<size_t>(h - j)] + w[static_cast<size_t>(h + j)];
  e.analysisWindow.assign(w.size(), 0.0f);
  e.synthesisWindow.assign(w.size(), 0.0f);
  for (int j = 0; j <= h; ++j) {
    const float v = w[static_cast<size_t>(h - j)];
    // The two scales are inverse, so analysis times synthesis is the plain triangle squared
    // whatever s is.
    e.analysisWindow[static_cast<size_t>(h - j)] = e.analysisWindow[static_cast<size_t>(h + j)] = v * 2.0f / s;
    e.synthesisWindow[static_cast<size_t>(h - j)] = e.synthesisWindow[static_cast<size_t>(h + j)] = v * s / 2.0f;
  }
  // When the window length is n - 1, the frame's last sample reads this extra entry: with n =
  // 1024, h is 511 and i = 1023 is 2h + 1. Without it the read would run past the window.
  e.analysisWindow[static_cast<size_t>(2 * h + 1)] = w[static_cast<size_t>(2 * h + 1)];
  e.synthesisWindow[static_cast<size_t>(2 * h + 1)] = w[static_cast<size_t>(2 * h + 1)];
}

void DesignHannWindow(SpectralFrameEngine& e) {
  // N points from the window generator, centred at h = N / 2 (index i of
  // the frame reads window value i).
  const int n = e.n, h = e.geometry.half;
  e.analysisWindow.assign(static_cast<size_t>(2 * h + 2), 0.0f);
  MakeWindow(e.analysisWindow.data(), n, 2, 1);
  e.synthesisWindow = e.analysisWindow;
}

void PrimeNormalisation(SpectralFrameEngine& e) {
  // The very pipeline of a block, without a transform, over a constant
  // input: what it emits is the chain's gain at each output position,
  // start-up ramp included. Emission is periodic in the hop once every
  // frame over a sample holds input, so one hop of that part serves all.
  ResetPositions(e);
  const int ha = e.geometry.hopIn, span = e.ringSpan;
  const int delay = GetPreRollLength(e.frameMode, e.n);
  // Rounded up to a whole hop, so that entry i from here belongs to the i-th sample of any hop.
  // Mode 4 with n = 1024 and hop 256 needs 2044 + 1024 = 3068, which becomes 3072.
  e.normalisationBase = (delay + e.n + ha - 1) / ha * ha;
  const int length = static_cast<int>(e.normalisation.size());
  const int needed = std::min(length, e.normalisationBase + ha);
  std::fill(e.normalisation.begin(), e.normalisation.end(), 0.0f);
  int emitted = 0;
  float* ring = e.analysis[0].data();
  while (emitted < needed) {
    for (int i = 0; i < ha; ++i) {
      ring[e.analysisWrite] = kPrimeLevel;
      if (++e.analysisWrite == span) e.analysisWrite = 0;
    }
    ExtractFrame(e, 1);
    OverlapAddFrame(e, 1);
    std::vector<float> hop(static_cast<size_t>(ha));
    int at = 0;
    EmitHop(e, 1, hop.data(), ha, &at, false);
    for (int i = 0; i < ha && emitted < needed; ++i) e.normalisation[static_cast<size_t>(emitted++)] = hop[static_cast<size_t>(i)];
    e.analysisPos += ha;
    e.synthesisPos += ha;
  }
  // Priming leaves its constant in the ring and sums not yet emitted in the accumulator; both
  // would be heard at the start of the real stream.
  std::fill(e.analysis[0].begin(), e.analysis[0].end(), 0.0f);
  std::fill(e.accumulator[0].begin(), e.accumulator[0].end(), 0.0f);
  if (e.normalisationBase + ha > length) e.normalisationBase = std::max(0, length - ha);
}

namespace {

// Without settings the frame stays as it was cut, so the windows and the gain table simply rebuild
// the input, delayed. The phase arrays belong to one channel and carry over from frame to frame.
void BrillianceKernel(SpectralFrameEngine& e, const BrillianceSettings* settings, float* frame, int channel) {
  if (settings == nullptr) return;
  EnhanceSpectrum(frame, e.n, e.previousPhase[channel].data(), e.phaseAccumulator[channel].data(),
                  e.geometry.overlapCode, e.frameMode == 9, *settings);
}

// Appends one hop of input to the analysis rings; false when the pull
// answered nothing (the rings keep what they held).
bool GatherHopInput(SpectralFrameEngine& e, SpectralStream& stream, int w, ISpectralInput* input, bool restart) {
  const int ha = e.geometry.hopIn, span = e.ringSpan;
  const int sampleBytes = stream.floatSamples ? 4 : 2;
  const int bytes = ha * w * sampleBytes;
  const void* data = input != nullptr ? input->PullSpectralInput(bytes, restart) : nullptr;
  if (data == nullptr) return false;
  e.pulledBytes += bytes;
  int at = e.analysisWrite;
  for (int i = 0; i < ha; ++i) {
    for (int c = 0; c < w; ++c) {
      float v;
      // Float input is raised to the 16-bit scale, so kernels see one range for both formats; the
      // output copy divides it out again.
      if (stream.floatSamples) v = static_cast<const float*>(data)[i * w + c] * 32768.0f;
      else v = static_cast<float>(static_cast<const int16_t*>(data)[i * w + c]);
      e.analysis[c][static_cast<size_t>(at)] = v;
    }
    if (++at == span) at = 0;
  }
  e.analysisWrite = at;
  return true;
}

}  // namespace

// Returns 0 before touching the engine or the stream if the channel count, output ring, mode or
// length does not fit, else 1, even when no frame ran. blockSamples counts single values, so a
// stereo pair is two.
int ProcessSpectralBlock(SpectralFrameEngine& e, SpectralStream& stream, int n, int frameMode, int restart, int w,
                         ISpectralInput* input, const BrillianceSettings* settings, const SpectralFrameKernel& kernel) {
  if (w != 1 && w != 2) return 0;
  if (stream.ringLength <= 0 || static_cast<int>(stream.ring.size()) < stream.ringLength) return 0;
  SpectralGeometry g;
  if (!SpectralGeometryOf(frameMode, n, stream.blockSamples, &g)) return 0;
  // 1, 2: a new block; a pending restart empties what the buffers hold.
  e.processedFrames = 0;
  e.pulledBytes = 0;
  if (restart) e.restartState = 1;
  if (e.restartState != 0) {
    e.firstFrame = 0;
    e.framesCorrection = 0;
    if (e.buffersAllocated == 2) {
      std::fill(stream.ring.begin(), stream.ring.end(), 0.0f);
      for (int c = 0; c < 2; ++c) {
        std::fill(e.analysis[c].begin(), e.analysis[c].end(), 0.0f);
        std::fill(e.accumulator[c].begin(), e.accumulator[c].end(), 0.0f);
        std::fill(e.previousPhase[c].begin(), e.previousPhase[c].end(), 0.0f);
        std::fill(e.phaseAccumulator[c].begin(), e.phaseAccumulator[c].end(), 0.0f);
      }
      std::fill(e.normalisation.begin(), e.normalisation.end(), 0.0f);
    }
  }
  // 3-5: the geometry, and a restart when it or the mode changed.
  e.geometry = g;
  // Modes 4 and 6 share the same multiple, so switching between them keeps the buffers; the mode
  // test below still forces new windows and a new gain table.
  if (e.buffersAllocated == 2 && (n != e.allocatedN || g.multiple != e.allocatedM || w != e.allocatedChannels))
    ReleaseSpectralBuffers(e);
  if (frameMode != e.lastFrameMode) e.restartState = 1;
  e.n = n;
  e.frameMode = frameMode;
  e.lastFrameMode = frameMode;
  e.spectrumLength = n + 12;
  // Never more than the ring size of multiple times n allocated below: mode 4 uses 4n - 4 of 4n
  // slots, mode 7 all 16n.
  e.ringSpan = 4 * g.windowLength;
  // 6: the restart itself.
  if (e.restartState != 0) {
    const size_t ringSize = static_cast<size_t>(g.multiple) * static_cast<size_t>(n);
    for (int c = 0; c < 2; ++c) {
      const bool used = c < w;
      if (used && e.analysis[c].size() != ringSize) e.analysis[c].assign(ringSize, 0.0f);
      if (used && e.accumulator[c].size() != ringSize) e.accumulator[c].assign(ringSize, 0.0f);
      if (used && e.frame[c].size() != static_cast<size_t>(n + 12)) e.frame[c].assign(static_cast<size_t>(n + 12), 0.0f);
      if (used && e.previousPhase[c].size() != static_cast<size_t>(n + 12))
        e.previousPhase[c].assign(static_cast<size_t>(n + 12), 0.0f);
      if (used && e.phaseAccumulator[c].size() != static_cast<size_t>(n + 12))
        e.phaseAccumulator[c].assign(static_cast<size_t>(n + 12), 0.0f);
    }
    if (e.normalisation.size() != ringSize * 2) e.normalisation.assign(ringSize * 2, 0.0f);
    e.allocatedN = n;
    e.allocatedM = g.multiple;
    e.allocatedChannels = w;
    e.channels = w;
    e.buffersAllocated = 2;
    if (frameMode < 11) DesignTriangularWindows(e);
    else DesignHannWindow(e);
    stream.ringWrite = stream.ringRead = 0;
    e.writtenTotal = e.readTotal = 0;
    e.lastRingWrite = e.lastRingRead = 0;
    PrimeNormalisation(e);
    // Needed again because priming has moved the read, write and frame positions.
    ResetPositions(e);
    e.firstFrame = 1;
    e.restartState = 0;
    if (kernel.run == nullptr) PrepareFft(n);
  }
  // The frame loop, its budget steered by the correction of the last block.
  const double budget = (w == 2 ? g.framesBound * 0.5 : g.framesBound - 2.0) - e.framesCorrection;
  // Only a restart the caller asked for is passed to the input, and only with the first pull; one
  // caused by a mode change is not.
  bool firstPull = restart != 0;
  const bool useTable = frameMode != 11;
  for (;;) {
    ++e.processedFrames;
    // A cleared run flag stops before the next frame, but the output copy below still runs on what
    // the ring holds.
    if (e.processedFrames >= budget || DspContinueFlag.load(std::memory_order_relaxed) == 0) break;
    GatherHopInput(e, stream, w, input, firstPull);
    firstPull = false;
    ExtractFrame(e, w);
    for (int c = 0; c < w; ++c) {
      float* frame = e.frame[c].data();
      if (kernel.run != nullptr) kernel.run(kernel.context, frame, n, c);
      else BrillianceKernel(e, settings, frame, c);
    }
    OverlapAddFrame(e, w);
    // Must follow the overlap-add, since emitting clears the slots it reads.
    EmitHop(e, w, stream.ring.data(), stream.ringLength, &stream.ringWrite, useTable);
    e.writtenTotal += static_cast<int64_t>(g.hopIn) * w;
    e.analysisPos += g.hopIn;
    e.synthesisPos += g.hopIn;
    e.firstFrame = 0;
  }
  // The output copy: S samples from the ring, dropped without a pointer.
  const int s = stream.blockSamples;
  for (int i = 0; i < s; ++i) {
    const float v = stream.ring[static_cast<size_t>(stream.ringRead)];
    // Advances even when there is no output pointer, so that readTotal and the ring position stay
    // in step.
    if (++stream.ringRead == stream.ringLength) stream.ringRead = 0;
    if (stream.floatSamples) {
      if (stream.floatOut != nullptr) stream.floatOut[i] = v / 32768.0f;
    } else if (stream.shortOut != nullptr) {
      const float t = std::trunc(v);
      // Clamped before the cast, as converting an out-of-range float to int16_t is undefined. The
      // range is symmetric, so -32768 comes out as -32767.
      stream.shortOut[i] = static_cast<int16_t>(std::clamp(t, -32767.0f, 32767.0f));
    }
  }
  e.readTotal += s;
  // Fill control: a full ring runs fewer frames next time, a low one more.
  const int64_t fill = e.writtenTotal - e.readTotal;
  const double hs = g.hopOut;
  // At a hop of 256, a fill of 2048 is 8 hops; a third of that, cut to 2, is taken off the next
  // budget. Correcting by a third avoids draining the ring in one block.
  if (fill >= 2000) e.framesCorrection = static_cast<int>(static_cast<double>(fill) / hs / 3.0);
  else if (fill < 1000) e.framesCorrection = static_cast<int>(static_cast<double>(fill) / hs / -3.0);
  else e.framesCorrection = 0;
  return 1;
}
