// The dynamics block processor: detector, table gain with smoothing,
// look-ahead application and the per-channel look-ahead peak limiter.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/Dynamics.h"
#include "dsp/Engine.h"

namespace {

int LevelIndexOfLinear(float level) {
  if (level <= 0.0f) return 255;
  const int i = static_cast<int>(-2.5 * 20.0 * std::log10(level));
  return std::clamp(i, 0, 255);
}

// One block's working set: the state copy and the positions.
struct Block {
  DynamicsState st;
  float** channels;
  int channelCount;
  DynamicsRing* ring;
  DynamicsOwner* owner;
  int G, H;
  int ringIndex[kDynamicsMaxChannels];  // the ring's current position, as an index
  float cmax;
  bool limiterPath;  // comp_mode 3 outside the ramp modes
  bool ramps;        // time modes 3 and 6

  float Ring(int c, int ahead) const {
    const int len = ring->length;
    int i = (ringIndex[c] + ahead) % len;
    if (i < 0) i += len;
    return ring->start[c][i];
  }

  // The detector over one ring position (ahead of the current one) for all
  // channels, then the gain at the update cadence. Modes 3 and 6 return the
  // ramp gain of this sample.
  void Detect(int ahead, bool priming) {
    const int mode = st.time_mode;
    if (ramps) {
      for (int c = 0; c < channelCount; ++c) st.runningPeak = std::max(st.runningPeak, std::fabs(Ring(c, ahead)));
      if (st.holdCounter-- < 2) {
        st.holdCounter = st.lookAheadLength;
        float peak = st.runningPeak;
        // Priming has no earlier peak to ramp from: it keeps the held one
        // when nothing louder came.
        if (priming && peak <= st.heldPeak) peak = st.heldPeak;
        const float P = peak / 32767.0f;
        st.modelLevel = P;
        const float target = (st.comp_mode == 3 && P > 1.0f) ? cmax / peak : st.gainTable[LevelIndexOfLinear(P)];
        // A ramp of 0 samples (a time of 0 ms) jumps in one sample.
        const float len = st.runningPeak <= st.heldPeak ? st.releaseCoef : st.attackCoef;
        float step = (target - st.rampGain) / std::max(len, 1.0f);
        if (std::fabs(step) < 1e-10f) step = 0.0f;
        st.rampStep = step;
        st.prevHeldPeak = st.heldPeak;
        st.heldPeak = st.runningPeak;
        st.runningPeak = 0.0f;
      }
      st.rampGain += st.rampStep;
      return;
    }
    float level = 0.0f;
    for (int c = 0; c < channelCount; ++c) {
      const float x = Ring(c, ahead) / 32767.0f;
      float& e = st.envelope;
      if (mode == 1 || mode == 4) {
        const float d = std::fabs(x) - e;
        e += d * (d > 0.0f ? st.attackCoef : st.releaseCoef);
        level = e;
      } else if (mode == 2 || mode == 5) {
        e += st.attackCoef * (x * x - e);
        level = e > 0.0f ? std::sqrt(e) : 0.0f;
      } else if (mode == 7) {
        const float y = DynamicsBiquad(&st, x);
        const float u = (y + x) / 2.0f;
        e = st.releaseCoef * u * u + (1.0f - st.releaseCoef) * e;
        level = e > 0.0f ? std::sqrt(e) : 0.0f;
      }
    }
    if (st.intervalCounter > 0) {
      --st.intervalCounter;
      return;
    }
    st.intervalCounter = std::max(st.updateInterval - 1, 0);
    float gain;
    if (mode == 7) {
      const float db = static_cast<float>(20.0 * std::log10(std::clamp(level, 1e-6f, 1.0f)));
      const bool wasOpen = st.prevTableGain != 0.0f;
      bool open = wasOpen;
      if (wasOpen && db < st.threshold) open = false;
      if (!wasOpen && db >= st.threshold + st.gateHysteresis) open = true;
      st.prevTableGain = open ? 1.0f : 0.0f;
      const float c = open ? st.gainRiseCoef : st.gainFallCoef;
      gain = c * st.prevTableGain + (1.0f - c) * st.gainState;
    } else {
      const float M = st.gainTable[LevelIndexOfLinear(level)];
      const float c = M > st.prevTableGain ? st.gainRiseCoef : st.gainFallCoef;
      st.prevTableGain = M;
      gain = c * M + (1.0f - c) * st.gainState;
    }
    if (gain < 1e-10f) gain = 0.0f;
    st.gainState = st.currentGain = gain;
  }

  // The limiter's peak tracking for one channel's gained sample.
  void TrackPeak(DynamicsLimiterChannel& l, float a) {
    if (l.holdCounter > static_cast<float>(G)) {
      l.targetGain = 1.0f;
      l.holdCounter = 0.0f;
      l.heldPeak = cmax;
      l.active = 0;
    }
    if (a >= l.heldPeak) {
      l.targetGain = cmax / a;
      l.holdCounter = 0.0f;
      l.heldPeak = a;
      l.active = 1;
    }
    l.lastDiff = l.targetGain - l.currentGain;
  }
};

}  // namespace

float MeanLevelChange(const float (*points)[5]) {
  double sum = 0.0;
  for (int i = 0; i < 256; ++i) {
    const float in = points[i][0];
    const float out = points[i][1];
    // The magnitude of the ratio: a sign flip is no level change, and a
    // negative ratio has no logarithm.
    if (in != 0.0f && out != 0.0f) sum += 20.0 * std::log10(std::fabs(out / in));
  }
  return static_cast<float>(sum / 256.0);
}

int ProcessDynamicsBlock(DynamicsState* state, float** channels, int count, int channelCount, float,
                         int, int lookAheadLimit, int, int interleaved, DynamicsRing* ring,
                         DynamicsOwner* owner) {
  if (!state || !channels || !ring || channelCount <= 0 || channelCount > kDynamicsMaxChannels ||
      ring->length <= 0 || count < 0) {
    return 0;
  }
  for (int c = 0; c < channelCount; ++c) {
    // A channel without a ring position stops the block before anything
    // is changed.
    if (!ring->start[c] || !ring->position[c] || !channels[c]) return 0;
  }
  Block b;
  b.st = *state;
  DynamicsState& st = b.st;
  b.channels = channels;
  b.channelCount = channelCount;
  b.ring = ring;
  b.owner = owner;
  b.cmax = static_cast<float>(std::pow(10.0, st.limit_thres / 20.0) * 32767.0);
  b.ramps = st.time_mode == 3 || st.time_mode == 6;
  const int fs = GetEngineSampleRate();

  int G = 0;
  if (st.comp_mode == 3 && st.time_mode != 3) {
    G = fs <= 48000 ? 100 : 200;
    if (interleaved) G /= 2;
  }
  int H = st.lookAheadLength;
  if (!interleaved || st.time_mode == 3) H *= 2;
  if (st.time_mode == 4 || st.time_mode == 5 || st.time_mode == 6) G = H = 0;
  const int cap = std::min(ring->capacity, lookAheadLimit);
  if (G + H > cap) {
    H = cap - G;
    if (H < 0) {
      H = 0;
      G = std::min(G, std::max(cap, 0));
    }
  }
  H = std::max(H, 0);
  b.G = G;
  b.H = H;
  b.limiterPath = st.comp_mode == 3 && !b.ramps;
  if (b.limiterPath) {
    for (int c = 0; c < channelCount; ++c) {
      if (!owner || !owner->limiterDelay[c]) return 0;
    }
  }
  for (int c = 0; c < channelCount; ++c) b.ringIndex[c] = static_cast<int>(ring->position[c] - ring->start[c]);

  // Meter snapshot of the input: every s-th sample of the first buffer. An
  // interleaved buffer holds 2 x count samples, a plain one count; the
  // stride is that of 2 x count either way, and reading stops at the end of
  // the buffer.
  DynamicsMeterSnapshot* snap = owner ? owner->snapshot : nullptr;
  int stride = 0, points = 0;
  if (snap && snap->enabled) {
    snap->inUse = 1;
    if (2 * count >= 256) {
      stride = 2 * count / 256 + 1;
      const int available = interleaved ? 2 * count : count;
      for (int k = 0; k < 255 && k * stride < available; ++k, ++points) {
        snap->points[k][0] = channels[0][k * stride] / 32767.0f;
      }
    }
  }

  if (st.envelope < 1e-10f) st.envelope = 0.0f;
  for (int c = 0; c < channelCount; ++c) {
    if (st.limiter[c].lastDiff < 1e-10f) st.limiter[c].lastDiff = 0.0f;
  }

  const int delayLen = G + 1;
  if (st.prevHeldPeak == -1.0f) {
    for (int c = 0; c < channelCount; ++c) st.limiter[c].writePos = st.limiter[c].readPos = 0;
    st.gainState = 1.0f;
    st.prevHeldPeak = 0.0f;
    for (int j = 0; j < G + H; ++j) {
      b.Detect(j, true);
      if (j < H) continue;
      const float gain = b.ramps ? st.rampGain : st.currentGain;
      for (int c = 0; c < channelCount; ++c) {
        const float v = gain * b.Ring(c, j - H);
        if (b.limiterPath) {
          DynamicsLimiterChannel& l = st.limiter[c];
          owner->limiterDelay[c][l.writePos] = v;
          l.writePos = (l.writePos + 1) % delayLen;
          b.TrackPeak(l, std::fabs(v));
        }
      }
    }
  }

  for (int n = 0; n < count; ++n) {
    b.Detect(G + H + n, false);
    if (b.ramps) {
      for (int c = 0; c < channelCount; ++c) {
        float v = channels[c][n] * st.rampGain;
        if (st.comp_mode == 3) v = std::clamp(v, -b.cmax, b.cmax);
        channels[c][n] = v;
      }
    } else if (!b.limiterPath) {
      for (int c = 0; c < channelCount; ++c) channels[c][n] *= st.currentGain;
    } else {
      const bool slowRise = st.time_mode == 1 || st.time_mode == 4 || st.time_mode == 7;
      for (int c = 0; c < channelCount; ++c) {
        DynamicsLimiterChannel& l = st.limiter[c];
        const float v = st.currentGain * b.Ring(c, G + n);
        b.TrackPeak(l, std::fabs(v));
        const float diff = l.lastDiff;
        if (diff > 0.0f) {
          l.currentGain += diff * st.limiterRiseCoef * (slowRise ? 0.1f : 1.0f);
        } else {
          l.currentGain += diff * st.limiterFallCoef;
        }
        float* delay = owner->limiterDelay[c];
        delay[l.writePos] = v;
        // The line holds G + 1 samples: the oldest, one past the write, is
        // the one written G samples ago (with G = 0 the one just written).
        l.readPos = (l.writePos + 1) % delayLen;
        channels[c][n] = std::clamp(l.currentGain * delay[l.readPos], -b.cmax, b.cmax);
        l.writePos = l.readPos;
        l.holdCounter += 1.0f;
      }
    }
  }

  if (snap && snap->inUse) {
    for (int k = 0; k < points; ++k) snap->points[k][1] = channels[0][k * stride] / 32767.0f;
    snap->inUse = 0;
    st.blockGainChange = MeanLevelChange(snap->points);
  }
  for (int c = 0; c < channelCount; ++c) ring->consumed[c] += count;
  *state = st;
  return 1;
}
