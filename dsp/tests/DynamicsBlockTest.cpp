// The block processor run by a small owner: the ring holds the whole
// signal, the channel buffers the block at the ring's current position.
// Steady-state gains are judged against the gain table the curve gives for
// the detector's level (peak, RMS), the limiter against its ceiling and its
// look-ahead, the gate against its hysteresis.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Dynamics.h"

namespace {

struct Owner {
  std::vector<std::vector<float>> signal;  // per channel
  std::vector<std::vector<float>> delay;
  DynamicsRing ring;
  DynamicsOwner owner;
  DynamicsMeterSnapshot snapshot;
  int interleaved = 0;
  int lookAheadLimit = 4000;

  explicit Owner(std::vector<std::vector<float>> x) : signal(std::move(x)), delay(signal.size(), std::vector<float>(512)) {
    std::memset(&ring, 0, sizeof ring);
    std::memset(&owner, 0, sizeof owner);
    std::memset(&snapshot, 0, sizeof snapshot);
    for (size_t c = 0; c < signal.size(); ++c) {
      // Room after the end for the detector's look-ahead.
      signal[c].resize(signal[c].size() + 8192, 0.0f);
      ring.start[c] = ring.position[c] = signal[c].data();
      owner.limiterDelay[c] = delay[c].data();
    }
    ring.length = static_cast<int32_t>(signal[0].size());
    ring.capacity = 4000;
  }

  // Runs the whole signal (less the tail room) in blocks; the output per
  // channel.
  std::vector<std::vector<float>> Run(DynamicsState* st, int block, size_t frames) {
    std::vector<std::vector<float>> out(signal.size());
    std::vector<std::vector<float>> buffers(signal.size(), std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> ptrs(signal.size());
    for (size_t at = 0; at + block <= frames; at += static_cast<size_t>(block)) {
      for (size_t c = 0; c < signal.size(); ++c) {
        std::copy(signal[c].begin() + at, signal[c].begin() + at + block, buffers[c].begin());
        ptrs[c] = buffers[c].data();
      }
      EXPECT_EQ(ProcessDynamicsBlock(st, ptrs.data(), block, static_cast<int>(signal.size()), 1.0f, 0,
                                     lookAheadLimit, 1, interleaved, &ring, &owner),
                1);
      for (size_t c = 0; c < signal.size(); ++c) {
        out[c].insert(out[c].end(), buffers[c].begin(), buffers[c].end());
        ring.position[c] += block;
      }
    }
    return out;
  }
};

DynamicsState Neutral(int16_t timeMode, int compMode) {
  DynamicsState s;
  std::memset(&s, 0, sizeof s);
  s.time_mode = timeMode;
  s.comp_mode = compMode;
  s.typ = 4;
  s.ratio = s.expan_ratio = 1;
  s.threshold = -100;
  s.soft = 1;
  return s;
}

std::vector<float> Sine(size_t n, double amplitude, double hz, double phase = 0.3) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 44100 + phase));
  return x;
}

TEST(DspDynamicsBlock, NeutralCurvePassesTheSignal) {
  DynamicsState s = Neutral(1, 0);
  s.attack = 5;
  s.release = 50;
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  Owner o({Sine(22050, 8000, 440), Sine(22050, 3000, 1000)});
  const auto out = o.Run(&s, 441, 22050);
  for (int c = 0; c < 2; ++c) {
    for (size_t i = 0; i < out[c].size(); ++i) ASSERT_NEAR(out[c][i], o.signal[c][i], 1e-3 * 8000) << c << " " << i;
  }
  EXPECT_EQ(o.ring.consumed[0], 22050);
  EXPECT_EQ(o.ring.consumed[1], 22050);
}

TEST(DspDynamicsBlock, SteadyGainFollowsTheTableAtTheDetectedLevel) {
  // A compressor (knee -30 dB, ratio 4) on a steady sine at -10 dBFS peak:
  // the peak follower settles at the peak, the power detector at the RMS.
  struct Case { int16_t mode; double levelDb; };
  for (const Case c : {Case{1, 0.0}, Case{2, -3.0103}, Case{4, 0.0}, Case{5, -3.0103}}) {
    SCOPED_TRACE(c.mode);
    DynamicsState s = Neutral(c.mode, 0);
    s.typ = 1;
    // A slow release keeps the peak follower's ripple small.
    s.attack = 5;
    s.release = 2000;
    s.center = -30;
    s.expan_thres = -60;
    s.ratio = 4;
    s.expan_ratio = 1;
    SetupDynamics(&s, 2);
    ResetDynamics(&s);
    const double amp = std::pow(10.0, -10 / 20.0);
    Owner o({Sine(88200, amp * 32767, 1000)});
    const auto out = o.Run(&s, 441, 88200);
    const int idx = static_cast<int>(-2.5 * (-10 + c.levelDb));
    const double expected = s.gainTable[idx];
    // Compare the peaks of a quarter second before the end (the detector's
    // look-ahead reaches past the end of the signal in the last blocks).
    double inPeak = 0, outPeak = 0;
    for (size_t i = 88200 - 13025; i < 88200 - 2000; ++i) {
      inPeak = std::max(inPeak, std::fabs(double(o.signal[0][i])));
      outPeak = std::max(outPeak, std::fabs(double(out[0][i])));
    }
    EXPECT_NEAR(outPeak / inPeak, expected, 0.03 * expected);
    EXPECT_LT(expected, 0.5);  // it really compresses
  }
}

TEST(DspDynamicsBlock, LimiterKeepsTheCeiling) {
  for (int16_t mode : {1, 2, 5, 7}) {
    SCOPED_TRACE(mode);
    DynamicsState s = Neutral(mode, 3);
    s.attack = 1;
    s.release = 50;
    s.limit_thres = -6;
    s.comp_gain = 3;
    SetupDynamics(&s, 2);
    ResetDynamics(&s);
    std::vector<float> square(44100);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 32767.0f : -32767.0f;
    Owner o({square, square});
    const auto out = o.Run(&s, 512, 44100);
    const float cmax = static_cast<float>(std::pow(10.0, -6 / 20.0) * 32767);
    float peak = 0;
    for (const auto& ch : out) {
      for (float v : ch) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, cmax);
    EXPECT_GT(peak, 0.9f * cmax);
  }
}

// The limiter sees G samples ahead: a burst at ring index k first lowers the
// output at k - G, while k - G - 1 is still untouched.
int FirstLoweredSample(int16_t mode, int interleaved) {
  DynamicsState s = Neutral(mode, 3);
  s.attack = 0;  // no detector look-ahead
  s.release = 0;
  s.limit_thres = -6;
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  std::vector<float> x(8192, 1000.0f);
  for (size_t i = 3000; i < 3200; ++i) x[i] = 32767.0f;
  Owner o({x});
  o.interleaved = interleaved;
  const auto out = o.Run(&s, 256, 8192);
  for (int i = 0; i < 3200; ++i) {
    if (out[0][i] < 0.999f * x[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

TEST(DspDynamicsBlock, LimiterLookAhead) {
  EXPECT_EQ(FirstLoweredSample(1, 0), 3000 - 100);
  EXPECT_EQ(FirstLoweredSample(1, 1), 3000 - 50);
  EXPECT_EQ(FirstLoweredSample(5, 0), 3000);  // power detector: no limiter look-ahead
}

// The detector looks twice its look-ahead length ahead in a plain layout,
// once when interleaved: a burst at ring index k starts lowering the gain a
// few samples (attack, update cadence) after k - H.
TEST(DspDynamicsBlock, DetectorLookAhead) {
  for (int interleaved : {0, 1}) {
    SCOPED_TRACE(interleaved);
    DynamicsState s = Neutral(1, 0);
    s.typ = 1;
    s.attack = 10;
    s.release = 50;
    s.center = -30;
    s.expan_thres = -60;
    s.ratio = 10;
    SetupDynamics(&s, 2);
    ResetDynamics(&s);
    ASSERT_EQ(s.lookAheadLength, 441);
    std::vector<float> x(8192, 328.0f);  // -40 dB, below the knee
    for (size_t i = 4000; i < 4400; ++i) x[i] = 32767.0f;
    Owner o({x});
    o.interleaved = interleaved;
    const auto out = o.Run(&s, 256, 8192);
    int first = -1;
    for (int i = 0; i < 4400 && first < 0; ++i) {
      if (out[0][i] < 0.999f * x[static_cast<size_t>(i)]) first = i;
    }
    const int H = interleaved ? 441 : 882;
    EXPECT_GE(first, 4000 - H);
    EXPECT_LE(first, 4000 - H + 12);
  }
}

TEST(DspDynamicsBlock, GateOpensFiveDbAboveItsThreshold) {
  DynamicsState s = Neutral(7, 0);
  s.attack = 1;
  s.release = 100;
  s.threshold = -40;
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  // RMS levels of a 5 kHz tone, half a second each; the gate's state after
  // each (open 1, closed 0).
  struct Step { double rmsDb; float open; };
  const Step steps[] = {{-60, 0}, {-37, 0}, {-33, 1}, {-38, 1}, {-45, 0}, {-37.5, 0}, {-32, 1}};
  std::vector<float> x;
  for (const Step& st : steps) {
    const auto part = Sine(22050, std::pow(10.0, st.rmsDb / 20) * std::sqrt(2.0) * 32767, 5000);
    x.insert(x.end(), part.begin(), part.end());
  }
  Owner o({x});
  std::vector<float> state;
  for (size_t k = 0; k < std::size(steps); ++k) {
    // Run one step's blocks, then read the gate.
    std::vector<float> buf(441);
    float* p = buf.data();
    for (int b = 0; b < 50; ++b) {
      std::copy(o.ring.position[0], o.ring.position[0] + 441, buf.begin());
      ASSERT_EQ(ProcessDynamicsBlock(&s, &p, 441, 1, 1.0f, 0, 4000, 1, 0, &o.ring, &o.owner), 1);
      o.ring.position[0] += 441;
    }
    EXPECT_EQ(s.prevTableGain, steps[k].open) << "step " << k << " at " << steps[k].rmsDb << " dB";
    // Closed, the gain has fallen towards 0; open, it has risen towards 1.
    if (steps[k].open == 1) {
      EXPECT_GT(s.currentGain, 0.9f) << k;
    } else if (k > 0) {
      EXPECT_LT(s.currentGain, 0.1f) << k;
    }
  }
}

TEST(DspDynamicsBlock, RampModeCompressesAndClamps) {
  DynamicsState s = Neutral(3, 3);
  s.typ = 1;
  s.attack = 2;
  s.release = 20;
  s.center = -20;
  s.expan_thres = -60;
  s.ratio = 4;
  s.limit_thres = -3;
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  Owner o({Sine(44100, 30000, 200)});
  const auto out = o.Run(&s, 500, 44100);
  const float cmax = static_cast<float>(std::pow(10.0, -3 / 20.0) * 32767);
  double inPeak = 0, outPeak = 0;
  for (size_t i = 22050; i < 44000; ++i) {
    inPeak = std::max(inPeak, std::fabs(double(o.signal[0][i])));
    outPeak = std::max(outPeak, std::fabs(double(out[0][i])));
  }
  for (float v : out[0]) ASSERT_LE(std::fabs(v), cmax);
  // The ramp settles on the table gain of the held peak (or the ceiling).
  const double expected = std::min<double>(s.gainTable[static_cast<int>(-2.5 * 20 * std::log10(30000.0 / 32767))],
                                           cmax / 30000.0);
  EXPECT_NEAR(outPeak / inPeak, expected, 0.05 * expected);
}

TEST(DspDynamicsBlock, MeterSnapshotAndTheLevelChange) {
  DynamicsState s = Neutral(1, 0);
  s.attack = 1;
  s.release = 10;
  s.comp_gain = -6;  // a flat table of -6 dB
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  Owner o({std::vector<float>(4096, 16000.0f)});
  o.owner.snapshot = &o.snapshot;
  o.snapshot.enabled = 1;
  o.snapshot.points[0][0] = 42.0f;
  o.Run(&s, 100, 100);  // 2 x 100 < 256: the points stay
  EXPECT_EQ(o.snapshot.points[0][0], 42.0f);
  EXPECT_EQ(o.snapshot.inUse, 0);
  o.Run(&s, 2000, 2000);
  // Stride 2 x 2000 / 256 + 1 = 16 over the block's 2000 samples.
  EXPECT_FLOAT_EQ(o.snapshot.points[0][0], 16000.0f / 32767);
  EXPECT_FLOAT_EQ(o.snapshot.points[124][0], 16000.0f / 32767);
  EXPECT_EQ(o.snapshot.points[125][0], 0.0f);  // 125 x 16 is past the block
  EXPECT_NEAR(o.snapshot.points[124][1], 0.5012f * 16000 / 32767, 1e-3);
  EXPECT_NEAR(s.blockGainChange, 125 * 20 * std::log10(o.snapshot.points[124][1] / o.snapshot.points[124][0]) / 256, 0.05);
}

TEST(DspDynamicsBlock, MeanLevelChangeTable) {
  float points[256][5];
  std::memset(points, 0, sizeof points);
  for (int i = 0; i < 256; ++i) {
    points[i][0] = 0.5f;
    points[i][1] = -0.25f;  // a sign flip is no level change
  }
  EXPECT_NEAR(MeanLevelChange(points), -6.0206, 1e-3);
  for (int i = 128; i < 256; ++i) points[i][1] = 0;  // skipped
  EXPECT_NEAR(MeanLevelChange(points), -3.0103, 1e-3);
}

TEST(DspDynamicsBlock, MissingRingPositionStopsTheBlock) {
  DynamicsState s = Neutral(1, 0);
  s.comp_gain = -6;
  SetupDynamics(&s, 2);
  ResetDynamics(&s);
  Owner o({std::vector<float>(1000, 1.0f), std::vector<float>(1000, 1.0f)});
  o.ring.position[1] = nullptr;
  std::vector<float> a(100, 5.0f), b(100, 5.0f);
  float* ptrs[2] = {a.data(), b.data()};
  const DynamicsState before = s;
  EXPECT_EQ(ProcessDynamicsBlock(&s, ptrs, 100, 2, 1.0f, 0, 4000, 1, 0, &o.ring, &o.owner), 0);
  EXPECT_EQ(a, std::vector<float>(100, 5.0f));
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  EXPECT_EQ(o.ring.consumed[0], 0);
}

}  // namespace
