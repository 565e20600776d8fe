// The room simulation (effect 240) in an effect chain in the buffered mode
// with delay compensation, over stereo noise in engine-sized blocks, beside
// a bare convolution of the same impulse length in the same run: one FFTW3
// transform pair over the whole signal per channel, and scipy's
// signal.fftconvolve (timed inside python, without its start-up).
//
//   bench_room [--seconds 20] [--block 1024] [--quality 2] [--length 100]
//
// The effect runs in real time (one partition at a time, as it plays); the
// bare convolutions see the whole signal at once, which is the lower bound
// on the arithmetic, not a streaming convolver.

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "effects/AudioEffect.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/RoomSimulation.h"

namespace {

std::vector<float> Noise(size_t samples) {
  std::vector<float> v(samples);
  uint32_t seed = 12345;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(static_cast<int32_t>(seed) >> 16) * 0.2f;
  }
  return v;
}

// The whole signal's linear convolution per channel through one transform
// pair of a power of two that holds it; seconds.
double BareFftw(const std::vector<float>& stereo, const std::vector<float>& h, std::vector<float>* firstOut) {
  const size_t n = stereo.size() / 2, m = h.size();
  size_t size = 1;
  while (size < n + m - 1) size *= 2;
  float* buf = fftwf_alloc_real(size + 2);
  float* hb = fftwf_alloc_real(size + 2);
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(static_cast<int>(size), buf, reinterpret_cast<fftwf_complex*>(buf),
                                         FFTW_ESTIMATE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(static_cast<int>(size), reinterpret_cast<fftwf_complex*>(buf), buf,
                                         FFTW_ESTIMATE);
  const auto start = bench::Clock::now();
  std::memset(hb, 0, (size + 2) * sizeof(float));
  std::memcpy(hb, h.data(), m * sizeof(float));
  fftwf_execute_dft_r2c(fwd, hb, reinterpret_cast<fftwf_complex*>(hb));
  for (int c = 0; c < 2; ++c) {
    std::memset(buf, 0, (size + 2) * sizeof(float));
    for (size_t i = 0; i < n; ++i) buf[i] = stereo[2 * i + static_cast<size_t>(c)];
    fftwf_execute(fwd);
    auto* x = reinterpret_cast<std::complex<float>*>(buf);
    const auto* y = reinterpret_cast<const std::complex<float>*>(hb);
    const float scale = 1.0f / static_cast<float>(size);
    for (size_t k = 0; k <= size / 2; ++k) x[k] *= y[k] * scale;
    fftwf_execute(inv);
    if (c == 0 && firstOut) firstOut->assign(buf, buf + n);
  }
  const double seconds = bench::Seconds(bench::Clock::now() - start);
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(buf);
  fftwf_free(hb);
  return seconds;
}

// scipy's fftconvolve of the same lengths (two channels), timed in python.
double Scipy(size_t n, size_t m) {
  const std::string script =
      "import time, numpy as np; from scipy import signal; r = np.random.default_rng(1); "
      "x = r.standard_normal((2, " + std::to_string(n) + ")).astype(np.float32); "
      "h = r.standard_normal(" + std::to_string(m) + ").astype(np.float32); t = time.perf_counter(); "
      "[signal.fftconvolve(x[c], h) for c in range(2)]; print(time.perf_counter() - t)";
  const std::string command = "/usr/bin/python3 -c '" + script + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntOption(argc, argv, "--seconds", 20);
  const int block = bench::IntOption(argc, argv, "--block", 1024);
  const int quality = bench::IntOption(argc, argv, "--quality", 2);
  const int length = bench::IntOption(argc, argv, "--length", 100);
  const size_t frames = static_cast<size_t>(seconds) * 44100;
  const std::vector<float> input = Noise(frames * 2);

  auto* chain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  auto* room = static_cast<CConvolutionRT*>(CreateEffect(240, nullptr, 0));
  room->SetParamValueById(CConvolutionEffectBase::kQuality, static_cast<float>(quality));
  room->SetParamValueById(CConvolutionEffectBase::kLength, static_cast<float>(length));
  chain->Append(room);
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  format.sampleRate = 44100;
  if (chain->GlobalPlayStart(&format) != 0) return 1;
  chain->SetInfo(4, 7);
  chain->SetInfo(5, 7);
  if (chain->LocalPlayStart(0) != 0) return 1;
  room->SetEnabled(true, 0, false);
  const int latency = chain->GetLatency(true);

  std::vector<float> out = input;
  int fill[4] = {};
  int failures = 0;
  const auto start = bench::Clock::now();
  for (size_t at = 0; at < out.size(); at += static_cast<size_t>(block) * 2) {
    EffectCalcRequest request;
    request.buffer = out.data() + at;
    request.bytes = static_cast<int>(std::min(static_cast<size_t>(block) * 2, out.size() - at) * 4);
    request.fillContext = fill;
    if (chain->Calc(request) != request.bytes) ++failures;
  }
  const double effect = bench::Seconds(bench::Clock::now() - start);
  std::vector<float> hl, hr;
  room->BuildImpulse(hl, hr);
  const int shortfalls = room->InputShortfalls();
  chain->Release();

  std::vector<float> reference;
  const double bare = BareFftw(input, hl, &reference);
  // At full rate the effect's left channel is the dry and the wet mix of
  // the bare convolution, the latency late (the default envelope and
  // damping leave the impulse as it is).
  double error = 0.0, peak = 0.0;
  const double gd = std::pow(10.0, -6.0 / 20.0), gw = std::pow(10.0, -3.0 / 20.0);
  for (size_t i = static_cast<size_t>(latency); i < frames; ++i) {
    const double ref = gd * input[2 * (i - latency)] + gw * reference[i - latency];
    error = std::max(error, std::fabs(out[2 * i] - ref));
    peak = std::max(peak, std::fabs(ref));
  }
  const double scipy = Scipy(frames, hl.size());
  std::printf("room simulation: %d s of float stereo in blocks of %d frames, impulse %zu frames, quality %d\n",
              seconds, block, hl.size(), quality);
  std::printf("  latency %d frames (%.3f s), failed blocks %d, input shortfalls %d\n", latency, latency / 44100.0,
              failures, shortfalls);
  std::printf("  effect (streaming)        %8.3f s  %7.1f x real time\n", effect, seconds / effect);
  std::printf("  bare FFTW3 (whole signal) %8.3f s  %7.1f x real time  (effect / bare %.2f)\n", bare,
              seconds / bare, effect / bare);
  if (quality == 1)
    std::printf("  effect against the bare convolution: largest deviation %.2e of the peak\n", error / peak);
  if (scipy > 0)
    std::printf("  scipy fftconvolve         %8.3f s  %7.1f x real time  (effect / scipy %.2f)\n", scipy,
                seconds / scipy, effect / scipy);
  else
    std::printf("  scipy fftconvolve         not run (python3 with scipy missing)\n");
  return failures == 0 && shortfalls == 0 ? 0 : 2;
}
