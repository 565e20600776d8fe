// The room simulation through its convolution object's block driver, in an
// effect chain in the buffered mode with delay compensation: the latency it
// reports (twice RoomLatency), its impulse response against scipy's
// convolution of the effect's own impulse (with the envelope's early and
// late levels, and the damping shelves designed here from their corners and
// cuts), the dry path exactly the reported latency late, and blocks of many
// lengths without the driver running short of input.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dsp/ConvolutionBlock.h"
#include "dsp/ConvolutionSetup.h"
#include "dsp/LevelMeter.h"
#include "dsp/tests/PyJudge.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/RoomSimulation.h"
#include "effects/tests/TestEffects.h"

namespace {

int g_fill[4] = {};

TEST(RoomSimulationDriver, LatencyIsTwiceTheDriversReadAhead) {
  // (fft, quality, resampling, latency flag, minimum, partition, N) -> frames.
  struct Row {
    int fft, quality, resample, latency, minimum, partition, n, frames;
  } rows[] = {
      {0, 2, 1, 0, 128, 32768, 262144, 16384 + 32},   // the defaults: 8 partitions of 32768, half rate
      {0, 1, 1, 0, 128, 32768, 262144, 16384},        // full rate: no filter delay
      {0, 2, 2, 0, 128, 32768, 262144, 16384 + 128},  // the long half-band filter
      {1, 1, 1, 0, 128, 32768, 262144, 16384 + 6096}, // the fast switch
      {1, 1, 1, 1, 128, 32768, 262144, 8192},         // growing partitions: 16 of them, no fast switch
      {0, 1, 1, 0, 128, 32768, 1024, 512},            // one partition holds the whole part
  };
  for (const Row& r : rows)
    EXPECT_EQ(RoomLatency(r.fft, r.quality, r.resample, r.latency, r.minimum, r.partition, r.n), r.frames)
        << r.fft << r.quality << r.resample << r.latency << " N " << r.n;
  EXPECT_EQ(ConvolutionPartLength(100000, 100.0f), 262144);
  EXPECT_EQ(ConvolutionPartLength(8192, 5.0f), 1024);

  auto* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
  ASSERT_NE(room, nullptr);
  // Fresh: twice RoomLatency of the defaults (the part length the set-up
  // derives, although "convrt_N" still holds its default).
  EXPECT_EQ(room->GetOwnLatency(), 2 * (16384 + 32));
  room->SetParamValueById(1022, 8192);
  room->SetParamValueById(CConvolutionEffectBase::kLength, 5);
  EXPECT_EQ(room->GetOwnLatency(), 2 * (512 + 32));
  room->Release();
}

struct Case {
  const char* what;
  int block;
  std::map<int, float> params;
};

// The effect in a chain (behind a unity gain), switched on, float stereo.
struct RoomInChain {
  CAudioEffChain* chain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  CConvolutionRT* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
  explicit RoomInChain(const std::map<int, float>& params) {
    // 8192 frames of impulse buffer, half of it sounding: a part length of
    // 8192, one partition of 4096 frames at full rate.
    room->SetParamValueById(1022, 8192);
    room->SetParamValueById(CConvolutionEffectBase::kLength, 50);
    room->SetParamValueById(CConvolutionEffectBase::kQuality, 1);
    for (const auto& [id, value] : params) room->SetParamValueById(id, value);
    chain->Append(new effecttest::GainEffect(1.0f, 0));
    chain->Append(room);
    EXPECT_EQ(effecttest::StartFloatStereo(chain), 0);
    room->SetEnabled(true, 0, false);
  }
  ~RoomInChain() { chain->Release(); }
  std::vector<float> Run(const std::vector<float>& input, int block) {
    std::vector<float> out = input;
    for (size_t at = 0; at < out.size(); at += static_cast<size_t>(block) * 2) {
      EffectCalcRequest request;
      request.buffer = out.data() + at;
      request.bytes = static_cast<int>(std::min(static_cast<size_t>(block) * 2, out.size() - at) * 4);
      request.fillContext = g_fill;
      EXPECT_EQ(chain->Calc(request), request.bytes) << "block at " << at / 2;
    }
    return out;
  }
};

// scipy's verdict: the largest deviation of the output from the input
// delayed by the latency, mixed as gd x + gw x damping(x * envelope(h)),
// relative to the reference's peak. The damping shelves are designed from
// their corners (250 Hz, 3 kHz) and cuts (0.3 dB a step below 100) as
// first-order shelves 1 + K (1 -+ A) / 2 over the allpass A of the corner.
double Judge(int latency, const std::map<int, float>& params, const std::vector<float>& hl,
             const std::vector<float>& hr, const std::vector<float>& in, const std::vector<float>& out) {
  auto p = [&](int id, float fallback) {
    auto it = params.find(id);
    return it == params.end() ? fallback : it->second;
  };
  std::string text = std::to_string(latency) + " " + std::to_string(hl.size()) + " " + std::to_string(in.size() / 2);
  for (float v : {p(1010, -6), p(1011, -3), p(1012, 0), p(1015, 50), p(1005, 100), p(1006, 100), p(1008, 100),
                  p(1009, 100)})
    text += " " + std::to_string(v);
  text += " " + dsptest::ToText(hl) + dsptest::ToText(hr) + dsptest::ToText(in) + dsptest::ToText(out);
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data])
lat, m, n = int(v[0]), int(v[1]), int(v[2]); dry, wet, vol, env, early, late, low, high = v[3:11]; v = v[11:]
h = [v[:m].copy(), v[m:2 * m].copy()]; v = v[2 * m:]
x = v[:2 * n]; y = v[2 * n:4 * n]
split = int(env * 44100 / 1000)
def shelf(sig, corner, value, hi):
    if abs(value - 100) <= 1e-6: return sig
    t = np.tan(np.pi * corner / 44100); mm = (t - 1) / (t + 1); K = 10 ** (-0.3 * (100 - value) / 20) - 1
    b = [1 + K * (1 - mm) / 2, mm + K * (mm - 1) / 2] if hi else [1 + K * (1 + mm) / 2, mm + K * (1 + mm) / 2]
    return signal.lfilter(b, [1, mm], sig)
err, peak = 0.0, 0.0
for c in range(2):
    hc = h[c]; hc[:split] *= early / 100; hc[split:] *= late / 100
    xc = x[c::2]
    w = shelf(shelf(signal.fftconvolve(xc, hc)[:n], 250, low, False), 3000, high, True)
    ref = 10 ** (vol / 20) * (10 ** (wet / 20) * w + 10 ** (dry / 20) * xc) if wet > -120 else 10 ** (vol / 20) * 10 ** (dry / 20) * xc
    ref = np.concatenate([np.zeros(lat), ref])[:n]
    err = max(err, np.max(np.abs(y[c::2] - ref))); peak = max(peak, np.max(np.abs(ref)))
out([err / peak])
)",
                                                   text);
  return r.size() == 1 ? r[0] : 1.0;
}

TEST(RoomSimulationDriver, ImpulseResponsesMatchScipysConvolution) {
  const Case cases[] = {
      {"defaults of the mix", 1024, {}},
      {"blocks dividing nothing", 777, {}},
      {"blocks longer than a partition", 5000, {}},
      {"the wet alone at full level", 1500, {{1010, -120}, {1011, 0}}},
      {"early and late levels", 1024, {{1015, 20}, {1005, 30}, {1006, 60}}},
      {"damping in the impulse", 1024, {{1008, 40}, {1009, 20}}},
      {"damping over the wet signal (latency flag)", 512, {{1017, 1}, {1008, 40}, {1009, 20}}},
      {"output volume", 2048, {{1012, -10}, {1010, -3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomInChain run(c.params);
    const int latency = run.room->GetOwnLatency();
    EXPECT_EQ(run.chain->GetLatency(true), latency);
    // Impulses of both signs on the two channels, far enough apart to
    // show each response, then the tail.
    const int frames = latency + 4096 * 3;
    std::vector<float> in(static_cast<size_t>(frames) * 2, 0.0f);
    in[2 * 100] = 1000.0f;
    in[2 * 3000 + 1] = -700.0f;
    in[2 * 3001] = 400.0f;
    const std::vector<float> out = run.Run(in, c.block);
    EXPECT_EQ(run.room->InputShortfalls(), 0);
    std::vector<float> hl, hr;
    run.room->BuildImpulse(hl, hr);
    ASSERT_EQ(hl.size(), 4096u);
    EXPECT_LT(Judge(latency, c.params, hl, hr, in, out), 2e-4);
    // The judge sees a frame of latency and the impulse's shaping.
    EXPECT_GT(Judge(latency + 1, c.params, hl, hr, in, out), 0.05);
    std::map<int, float> unshaped = c.params;
    for (int id : {1005, 1006, 1008, 1009, 1015}) unshaped.erase(id);
    if (unshaped.size() != c.params.size()) { EXPECT_GT(Judge(latency, unshaped, hl, hr, in, out), 0.01); }
  }
}

// Without wet signal the output is the dry input exactly the reported
// latency late: each sample where it belongs, nothing anywhere else.
TEST(RoomSimulationDriver, TheDryPathIsExactlyTheReportedLatencyLate) {
  for (int quality : {1, 2}) {
    RoomInChain run({{1011, -120}, {1010, 0}, {CConvolutionEffectBase::kQuality, static_cast<float>(quality)}});
    const int latency = run.room->GetOwnLatency();
    EXPECT_EQ(latency, quality == 1 ? 8192 : 8192 + 64);
    std::vector<float> in(static_cast<size_t>(latency + 20000) * 2);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 2001) - 1000.0f;
    const std::vector<float> out = run.Run(in, 1111);
    EXPECT_EQ(run.room->InputShortfalls(), 0);
    for (size_t i = 0; i < out.size(); ++i) {
      const float expected = i < 2 * static_cast<size_t>(latency) ? 0.0f : in[i - 2 * static_cast<size_t>(latency)];
      ASSERT_NEAR(out[i], expected, 2e-3) << "quality " << quality << " sample " << i;
    }
  }
}

// The damping's cut as its shelves say: white noise through the wet path
// with the high damping at 50 loses 15 dB above the corner's band and keeps
// the lows (scipy's Welch spectra of the damped and the undamped output).
TEST(RoomSimulationDriver, HighDampingCutsTheHighsByItsShelf) {
  std::vector<float> noise(static_cast<size_t>(44100) * 2);
  uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) >> 16) * 0.1f;
  }
  std::vector<float> outs[2];
  int latency = 0;
  for (int damped = 0; damped < 2; ++damped) {
    RoomInChain run({{1010, -120}, {1011, 0}, {1009, damped ? 50.0f : 100.0f}});
    latency = run.room->GetOwnLatency();
    std::vector<float> in = noise;
    in.resize(in.size() + 2 * static_cast<size_t>(latency), 0.0f);
    outs[damped] = run.Run(in, 1024);
  }
  std::string text = std::to_string(latency) + " " + dsptest::ToText(outs[0]) + dsptest::ToText(outs[1]);
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lat = int(v[0]); v = v[1:]; n = len(v) // 2
a = v[:n][2 * lat::2]; b = v[n:][2 * lat::2]
f, pa = signal.welch(a, 44100, nperseg=4096); f, pb = signal.welch(b, 44100, nperseg=4096)
g = 10 * np.log10(pb / pa)
t = np.tan(np.pi * 3000 / 44100); mm = (t - 1) / (t + 1); K = 10 ** (-15 / 20) - 1
w, hh = signal.freqz([1 + K * (1 - mm) / 2, mm + K * (mm - 1) / 2], [1, mm], worN=f, fs=44100)
e = 20 * np.log10(np.abs(hh))
hi = (f > 12000) & (f < 18000); lo = (f > 50) & (f < 400); mid = (f > 2500) & (f < 3500)
out([np.median(g[hi]), np.median(e[hi]), np.median(g[lo]), np.median(e[lo]), np.median(g[mid]), np.median(e[mid])])
)",
                                                   text);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_LT(r[1], -13.0) << "the shelf's own cut of the highs";
  EXPECT_NEAR(r[0], r[1], 0.7) << "the highs";
  EXPECT_NEAR(r[2], r[3], 0.5) << "the lows";
  EXPECT_NEAR(r[4], r[5], 0.7) << "around the corner";
}

}  // namespace

namespace {

// A new quality mid-stream restarts the convolution and changes the
// latency (the half-band filters' delay goes): the chain reports the new
// one and the dry output follows it exactly.
TEST(RoomSimulationDriver, ANewQualityMidStreamTakesItsLatency) {
  RoomInChain run({{1011, -120}, {1010, 0}, {CConvolutionEffectBase::kQuality, 2}});
  const int before = run.chain->GetLatency(true);
  EXPECT_EQ(before, 8192 + 64);
  std::vector<float> in(static_cast<size_t>(60000) * 2);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 2001) - 1000.0f;
  const size_t half = 30000 * 2;
  std::vector<float> first(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<float> second(in.begin() + static_cast<std::ptrdiff_t>(half), in.end());
  first = run.Run(first, 1000);
  run.room->SetParamValueById(CConvolutionEffectBase::kQuality, 1);
  second = run.Run(second, 1000);
  const int after = run.chain->GetLatency(true);
  EXPECT_EQ(after, 8192);
  EXPECT_EQ(run.room->InputShortfalls(), 0);
  for (size_t i = 2 * static_cast<size_t>(before); i < half; ++i)
    ASSERT_NEAR(first[i], in[i - 2 * static_cast<size_t>(before)], 2e-3) << "before the change, sample " << i;
  // From two blocks after the change on, the new latency.
  for (size_t i = 2 * 2000; i < second.size(); ++i)
    ASSERT_NEAR(second[i], in[half + i - 2 * static_cast<size_t>(after)], 2e-3) << "after the change, sample " << i;
}

}  // namespace

namespace {

// The other sample formats: mono float, 16-bit mono and stereo. The dry
// path alone is the input the reported latency late (16-bit samples within
// one step: the silent wet part may tip a truncation).
TEST(RoomSimulationDriver, MonoAndSixteenBitBlocksKeepTheLatency) {
  for (int format : {4, 5, 6}) {
    SCOPED_TRACE(format);
    CConvolutionRT* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
    room->SetParamValueById(1022, 8192);
    room->SetParamValueById(CConvolutionEffectBase::kLength, 50);
    room->SetParamValueById(CConvolutionEffectBase::kQuality, 1);
    room->SetParamValueById(1011, -120);
    room->SetParamValueById(1010, 0);
    AudioPlayFormat play;
    play.mode = kPlayModeDelayed;
    play.sampleRate = 44100;
    ASSERT_EQ(room->GlobalPlayStart(&play), 0);
    room->SetInfo(4, format);
    room->SetInfo(5, format);
    ASSERT_EQ(room->LocalPlayStart(0), 0);
    room->SetEnabled(true, 0, false);
    const int latency = room->GetLatency(true);
    EXPECT_EQ(latency, 8192);
    const int channels = (format & 2) ? 2 : 1;
    const bool floats = (format & 1) != 0;
    const size_t samples = static_cast<size_t>(latency + 15000) * static_cast<size_t>(channels);
    std::vector<float> in(samples);
    for (size_t i = 0; i < samples; ++i) in[i] = static_cast<float>((i * 7919) % 2001) - 1000.0f;
    std::vector<float> out(samples);
    const int block = 900;
    const size_t step = static_cast<size_t>(block) * static_cast<size_t>(channels);
    std::vector<int16_t> shorts(step);
    std::vector<float> fl(step);
    for (size_t at = 0; at < samples; at += step) {
      const size_t n = std::min(step, samples - at);
      EffectCalcRequest request;
      request.fillContext = g_fill;
      if (floats) {
        std::copy(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n), fl.begin());
        request.buffer = fl.data();
        request.bytes = static_cast<int>(n * 4);
      } else {
        for (size_t i = 0; i < n; ++i) shorts[i] = static_cast<int16_t>(in[at + i]);
        request.buffer = shorts.data();
        request.bytes = static_cast<int>(n * 2);
      }
      ASSERT_EQ(room->Calc(request), request.bytes) << "block at " << at;
      for (size_t i = 0; i < n; ++i) out[at + i] = floats ? fl[i] : static_cast<float>(shorts[i]);
    }
    EXPECT_EQ(room->InputShortfalls(), 0);
    room->Release();
    const size_t shift = static_cast<size_t>(latency) * static_cast<size_t>(channels);
    for (size_t i = 0; i < samples; ++i) {
      const float expected = i < shift ? 0.0f : in[i - shift];
      ASSERT_NEAR(out[i], expected, floats ? 2e-3 : 1.0) << "sample " << i;
    }
  }
}

}  // namespace

namespace {

// New lengths wait for the next restart: a stream keeps its latency (and
// the chain reports it) until a new quality restarts the convolution with
// the new lengths and their latency. The direct path follows the same.
TEST(RoomSimulationDriver, NewLengthsApplyAtTheNextRestart) {
  std::vector<float> in(static_cast<size_t>(60000) * 2);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 2001) - 1000.0f;
  const auto part = [&](size_t from, size_t to) {
    return std::vector<float>(in.begin() + static_cast<std::ptrdiff_t>(2 * from),
                              in.begin() + static_cast<std::ptrdiff_t>(2 * to));
  };
  const auto check = [&](const std::vector<float>& out, size_t from, int latency, size_t settle, const char* what) {
    for (size_t i = 2 * settle; i < out.size(); ++i) {
      const size_t at = 2 * from + i;
      const float expected = at < 2 * static_cast<size_t>(latency) ? 0.0f : in[at - 2 * static_cast<size_t>(latency)];
      ASSERT_NEAR(out[i], expected, 2e-3) << what << ", sample " << i;
    }
  };
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct path" : "chain");
    RoomInChain run({{1011, -120}, {1010, 0}});
    const auto process = [&](std::vector<float> block) {
      if (!direct) return run.Run(block, 1000);
      for (size_t at = 0; at < block.size(); at += 2000)
        EXPECT_TRUE(run.room->ProcessFrames(block.data() + at, static_cast<int>(std::min<size_t>(2000, block.size() - at) / 2)));
      return block;
    };
    std::vector<float> out = process(part(0, 20000));
    EXPECT_EQ(run.room->GetOwnLatency(), 8192);
    check(out, 0, 8192, 0, "first");
    run.room->SetParamValueById(CConvolutionEffectBase::kLength, 25);
    if (!direct) { EXPECT_EQ(run.chain->GetLatency(true), 8192); }
    out = process(part(20000, 40000));
    EXPECT_EQ(run.room->GetOwnLatency(), 8192) << "the running stream kept its lengths";
    check(out, 20000, 8192, 0, "new length, no restart");
    run.room->SetParamValueById(CConvolutionEffectBase::kQuality, 2);
    out = process(part(40000, 60000));
    const int latency = 2 * (2048 + 32);
    EXPECT_EQ(run.room->GetOwnLatency(), latency);
    if (!direct) { EXPECT_EQ(run.chain->GetLatency(true), latency); }
    check(out, 40000, latency, 2000, "after the restart");
    EXPECT_EQ(run.room->InputShortfalls(), 0);
  }
}

}  // namespace

namespace {

// Half rate (the room's default quality): the wet signal is the full-rate
// convolution within the half band. Noise through the chain against
// scipy's convolution, both low-passed at 8 kHz: the output is the input
// the reported latency late, mixed as the keys say.
TEST(RoomSimulationDriver, HalfRateMatchesTheConvolutionBelowTheBand) {
  RoomInChain run({{CConvolutionEffectBase::kQuality, 2}, {1010, -120}, {1011, 0}});
  const int latency = run.room->GetOwnLatency();
  EXPECT_EQ(latency, 2 * (4096 + 32));
  std::vector<float> in(static_cast<size_t>(latency + 30000) * 2);
  uint32_t seed = 7;
  for (float& v : in) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) >> 16) * 0.05f;
  }
  const std::vector<float> out = run.Run(in, 1024);
  EXPECT_EQ(run.room->InputShortfalls(), 0);
  std::vector<float> hl, hr;
  run.room->BuildImpulse(hl, hr);
  std::string text = std::to_string(latency) + " " + std::to_string(hl.size()) + " " + std::to_string(in.size() / 2) +
                     " " + dsptest::ToText(hl) + dsptest::ToText(hr) + dsptest::ToText(in) + dsptest::ToText(out);
  const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lat, m, n = int(v[0]), int(v[1]), int(v[2]); v = v[3:]
h = [v[:m], v[m:2 * m]]; v = v[2 * m:]; x = v[:2 * n]; y = v[2 * n:]
b, a = signal.butter(8, 8000, fs=44100, output='ba')
res = []
for c in range(2):
    ref = np.concatenate([np.zeros(lat), signal.fftconvolve(x[c::2], h[c])[:n]])[:n]
    got = y[c::2]
    # From a partition after the start on: the filters' start-up aside.
    fr = signal.filtfilt(b, a, ref)[lat + 4096:]; fg = signal.filtfilt(b, a, got)[lat + 4096:]
    res.append(np.sqrt(np.mean((fr - fg) ** 2) / np.mean(fr ** 2)))
    ref1 = np.concatenate([np.zeros(lat + 1), signal.fftconvolve(x[c::2], h[c])[:n]])[:n]
    f1 = signal.filtfilt(b, a, ref1)[lat + 4096:]
    res.append(np.sqrt(np.mean((f1 - fg) ** 2) / np.mean(f1 ** 2)))
out(res)
)",
                                                   text);
  ASSERT_EQ(r.size(), 4u);
  for (int c = 0; c < 2; ++c) {
    EXPECT_LT(r[2 * c], 0.03) << "channel " << c;
    EXPECT_GT(r[2 * c + 1], 0.1) << "channel " << c << ": a frame late fits as well";
  }
}

}  // namespace

namespace {

// The level displays of the room: after every block the dry, wet and output
// records hold the block's peaks in dB of 16-bit full scale (the wet part at
// its gain), as numpy finds them in the chain's input and output (the dry
// part is the input the latency late, the wet part the rest of the output).
// With the effect's one level display
// only the output is measured and the room's records stay as they were.
TEST(RoomSimulationDriver, LevelDisplaysFollowEveryBlock) {
  {
    RoomInChain run({{1010, 0.0f}, {1011, -6.0f}, {1012, 0.0f}});
    BlockLevelRecord dry, wet, output;
    ConvolutionLevelRecords records;
    records.roomDry = &dry;
    records.roomWet = &wet;
    records.roomOutput = &output;
    run.room->GetConvolutionObject()->SetLevelRecords(records);
    const int latency = run.chain->GetLatency(true);
    const int block = 1000;
    const int blocks = (latency + 12000) / block;
    std::vector<float> in(static_cast<size_t>(blocks) * block * 2, 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = 0.4f * std::sin(0.001f * static_cast<float>(i)) * std::sin(0.031f * static_cast<float>(i));
    std::vector<float> out = in;
    std::vector<float> levels;
    // The chain holds the latency before the effect's first block; from
    // then on every block is measured once.
    int measured = 0;
    for (int b = 0; b < blocks; ++b) {
      EffectCalcRequest request;
      request.buffer = out.data() + static_cast<size_t>(b) * block * 2;
      request.bytes = block * 8;
      request.fillContext = g_fill;
      ASSERT_EQ(run.chain->Calc(request), request.bytes) << "block " << b;
      if (output.blocks > 0) ++measured;
      ASSERT_EQ(output.blocks, static_cast<uint32_t>(measured)) << "block " << b;
      ASSERT_EQ(dry.blocks, output.blocks);
      ASSERT_EQ(wet.blocks, output.blocks);
      // An unmeasured block is marked by a level no record holds.
      if (output.blocks == 0)
        levels.insert(levels.end(), {-1000.0f, -1000.0f, -1000.0f});
      else
        levels.insert(levels.end(), {dry.levelDb, wet.levelDb, output.levelDb});
    }
    EXPECT_GE(measured, blocks - latency / block - 1) << "blocks went unmeasured";
    const std::string text = std::to_string(latency) + " " + std::to_string(block) + " " + std::to_string(blocks) +
                             " " + dsptest::ToText(in) + dsptest::ToText(out) + dsptest::ToText(levels);
    const std::vector<double> r = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lat, b, k = int(v[0]), int(v[1]), int(v[2]); v = v[3:]
n = 2 * b * k; x = v[:n]; y = v[n:2 * n]; lv = v[2 * n:].reshape(k, 3)
d = np.concatenate([np.zeros(2 * lat), x])[:n]
def db(s):
    p = np.max(np.abs(s)) * 32768 / 32767
    return min(2.0, max(-140.0, 20 * np.log10(p) if p > 0 else -140.0))
err = 0.0
for i in range(k):
    if lv[i, 2] < -999: continue
    s = slice(2 * b * i, 2 * b * (i + 1))
    want = [db(d[s]), db(y[s] - d[s]), db(y[s])]
    for j in range(3):
        if want[j] > -100 or lv[i, j] > -100:
            err = max(err, abs(want[j] - lv[i, j]))
out([err, lv[:, 0].max(), lv[:, 1].max(), lv[:, 2].max()])
)", text);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_LT(r[0], 0.01);
    EXPECT_GT(r[1], -12.0) << "the dry level never rose";
    EXPECT_GT(r[2], -40.0) << "the wet level never rose";
    EXPECT_GT(r[3], -12.0);

    // The effect's one level display instead: only the output is measured.
    BlockLevelRecord display;
    ConvolutionLevelRecords single;
    single.output = &display;
    single.roomDry = &dry;
    single.roomWet = &wet;
    single.roomOutput = &output;
    run.room->GetConvolutionObject()->SetLevelRecords(single);
    const uint32_t before = output.blocks;
    EffectCalcRequest request;
    std::vector<float> more(in.begin(), in.begin() + block * 2);
    request.buffer = more.data();
    request.bytes = block * 8;
    request.fillContext = g_fill;
    ASSERT_EQ(run.chain->Calc(request), request.bytes);
    EXPECT_EQ(display.blocks, 1u);
    EXPECT_EQ(output.blocks, before);
    EXPECT_EQ(dry.blocks, before);
    float peak = 0.0f;
    for (float s : more) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(display.levelDb, 20.0 * std::log10(peak * 32768.0 / 32767.0), 0.01);
  }
}

}  // namespace
