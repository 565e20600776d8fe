#include "platform/plexton/detail/Features.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

#include "platform/outside/Tarsel/Tarsel.h"

namespace sonvera::plexton {

namespace {

constexpr int kFrame = 2048;
constexpr int kHop = 1024;
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
// Frames quieter than this carry no spectral shape worth averaging.
constexpr float kSilenceDb = -70.0f;
// Octave bands: their upper edges in Hz (the last one ends at Nyquist).
constexpr double kBandEdges[8] = {100, 200, 400, 800, 1600, 3200, 6400, 22050};

// In-place radix-2 FFT of kFrame points.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * kPi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

float Clamp100(double v) { return static_cast<float>(std::clamp(v, 0.0, 100.0)); }

}  // namespace

CFeatureAccumulator::CFeatureAccumulator() : m_window(kFrame) {
  for (int i = 0; i < kFrame; ++i)
    m_window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / (kFrame - 1)));
}

void CFeatureAccumulator::AddStereo(const int16_t* samples, long frames) {
  if (samples == nullptr || frames <= 0) return;
  for (long i = 0; i < frames; ++i) {
    const float mono = (static_cast<float>(samples[2 * i]) + static_cast<float>(samples[2 * i + 1])) / 65536.0f;
    if ((mono >= 0.0f) != (m_lastSample >= 0.0f) && m_sampleFrames > 0) ++m_crossings;
    m_lastSample = mono;
    ++m_sampleFrames;
    m_pending.push_back(mono);
    m_hop.push_back(mono);
    if (m_hop.size() == static_cast<size_t>(kTempoHop)) AddTempoHop();
    if (m_pending.size() == static_cast<size_t>(kFrame)) {
      AnalyseFrame();
      m_pending.erase(m_pending.begin(), m_pending.begin() + kHop);
    }
  }
}

void CFeatureAccumulator::AnalyseFrame() {
  double energy = 0;
  std::vector<std::complex<double>> spectrum(kFrame);
  for (int i = 0; i < kFrame; ++i) {
    const double s = m_pending[static_cast<size_t>(i)];
    energy += s * s;
    spectrum[static_cast<size_t>(i)] = s * m_window[static_cast<size_t>(i)];
  }
  const double rms = std::sqrt(energy / kFrame);
  const float level = static_cast<float>(20.0 * std::log10(std::max(rms, 1e-5)));
  m_levels.push_back(level);
  Fft(spectrum);
  const int bins = kFrame / 2 + 1;
  std::vector<float> magnitude(static_cast<size_t>(bins));
  double power = 0, weighted = 0, logSum = 0;
  for (int k = 0; k < bins; ++k) {
    const double m = std::abs(spectrum[static_cast<size_t>(k)]);
    magnitude[static_cast<size_t>(k)] = static_cast<float>(m);
    const double p = m * m;
    power += p;
    weighted += p * (k * kRate / kFrame);
    logSum += std::log(p + 1e-12);
  }
  // The rise of the octave bands' levels against the frame before, in dB,
  // weighted by each band's share of the energy: steady sounds (tones and
  // steady noise alike) stay near 0, a beat rises by many dB.
  std::vector<float> bands(8, 0.0f);
  for (int k = 0; k < bins; ++k) {
    const double hz = k * kRate / kFrame;
    int band = 0;
    while (band < 7 && hz >= kBandEdges[band]) ++band;
    bands[static_cast<size_t>(band)] += magnitude[static_cast<size_t>(k)] * magnitude[static_cast<size_t>(k)];
  }
  double flux = 0;
  if (!m_previousBands.empty() && power > 0)
    for (size_t b = 0; b < 8; ++b)
      flux += bands[b] / power *
              std::max(0.0, 10.0 * std::log10((bands[b] + 1e-9) / (m_previousBands[b] + 1e-9)));
  m_flux.push_back(static_cast<float>(flux));
  m_previousBands = bands;
  if (level < kSilenceDb || power <= 0) return;
  ++m_soundFrames;
  const double centroid = std::max(weighted / power, 20.0);
  m_centroidSum += std::log2(centroid);
  double running = 0;
  int rolloffBin = bins - 1;
  for (int k = 0; k < bins; ++k) {
    const double m = magnitude[static_cast<size_t>(k)];
    running += m * m;
    if (running >= 0.85 * power) {
      rolloffBin = k;
      break;
    }
  }
  m_rolloffSum += std::log2(std::max(rolloffBin * kRate / kFrame, 20.0));
  const double geometric = std::exp(logSum / bins);
  m_flatnessSum += std::clamp(geometric / (power / bins), 0.0, 1.0);
  for (int k = 0; k < bins; ++k) {
    const double hz = k * kRate / kFrame;
    int band = 0;
    while (band < 7 && hz >= kBandEdges[band]) ++band;
    const double m = magnitude[static_cast<size_t>(k)];
    m_bandEnergy[static_cast<size_t>(band)] += m * m / power;
  }
}

// The onset envelope: per hop the rise of the level and of the level of the
// first difference (which stresses the attack of a beat over a steady bass),
// each in dB and only when it rises.
void CFeatureAccumulator::AddTempoHop() {
  double energy = 0, edge = 0;
  float previous = m_lastHopSample;
  for (float s : m_hop) {
    energy += static_cast<double>(s) * s;
    const double d = static_cast<double>(s) - previous;
    edge += d * d;
    previous = s;
  }
  m_lastHopSample = previous;
  m_hop.clear();
  // About 80 dB below full scale counts as silence.
  constexpr double kFloor = 1e-8 * kTempoHop;
  const double db = 10.0 * std::log10(energy + kFloor);
  const double edgeDb = 10.0 * std::log10(edge + kFloor);
  // An envelope of 2^17 hops covers 25 minutes; later audio adds nothing.
  constexpr size_t kMaxHops = size_t{1} << 17;
  if (m_onset.size() < kMaxHops) {
    const bool first = m_sampleFrames <= static_cast<uint64_t>(kTempoHop);
    const double rise = first ? 0.0 : std::max(0.0, db - m_lastHopDb) + std::max(0.0, edgeDb - m_lastEdgeDb);
    m_onset.push_back(static_cast<float>(rise));
  }
  m_lastHopDb = db;
  m_lastEdgeDb = edgeDb;
}

float CFeatureAccumulator::ComputeTempo() const { return EstimateTempo(m_onset, kRate / kTempoHop); }

namespace {

// The peak position of r around k from the parabola through its neighbours.
double RefinePeak(const std::vector<float>& r, size_t k) {
  if (k == 0 || k + 1 >= r.size()) return static_cast<double>(k);
  const double a = r[k - 1], b = r[k], c = r[k + 1];
  const double denominator = a - 2.0 * b + c;
  if (denominator >= 0.0) return static_cast<double>(k);
  return static_cast<double>(k) + std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5);
}

}  // namespace

float EstimateTempo(const std::vector<float>& onset, double rate) {
  const size_t n = onset.size();
  if (rate <= 0 || static_cast<double>(n) < 8.0 * rate) return 0.0f;
  double mean = 0;
  for (float v : onset) mean += v;
  mean /= static_cast<double>(n);
  double variance = 0;
  for (float v : onset) variance += (v - mean) * (v - mean);
  variance /= static_cast<double>(n);
  // Rises of less than half a dB are the ripple of a steady sound.
  if (std::sqrt(variance) < 0.5) return 0.0f;
  // The autocorrelation through the transform of the zero-padded envelope.
  int order = 1;
  while ((size_t{1} << order) < 2 * n) ++order;
  const size_t size = size_t{1} << order;
  std::vector<float> buffer(size + 2, 0.0f);
  for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(onset[i] - mean);
  nspsRealFft(buffer.data(), order, tarsel::kForward);
  for (size_t k = 0; k <= size / 2; ++k) {
    const float re = buffer[2 * k], im = buffer[2 * k + 1];
    buffer[2 * k] = re * re + im * im;
    buffer[2 * k + 1] = 0.0f;
  }
  nspsCcsFft(buffer.data(), order, tarsel::kInverse);
  // Onsets fall on the hop grid, so a period of a fractional number of hops
  // spreads its peak over two lags; a triangular smoothing over five lags
  // gives each peak its whole height.
  const size_t lags = n / 2;
  if (lags < 8 || buffer[0] <= 0.0f) return 0.0f;
  std::vector<float> r(lags, 0.0f);
  static constexpr float kSmooth[5] = {1.0f / 9, 2.0f / 9, 3.0f / 9, 2.0f / 9, 1.0f / 9};
  for (size_t k = 0; k < lags; ++k) {
    float sum = 0.0f;
    for (int j = -2; j <= 2; ++j) {
      // The autocorrelation is even: lag -j is lag j.
      const long at = std::labs(static_cast<long>(k) + j);
      sum += kSmooth[j + 2] * buffer[static_cast<size_t>(at)];
    }
    r[k] = sum;
  }
  if (r[0] <= 0.0f) return 0.0f;
  const size_t minLag = std::max<size_t>(2, static_cast<size_t>(std::floor(rate * 60.0 / 240.0)));
  const size_t maxLag = std::min(r.size() - 2, static_cast<size_t>(std::ceil(rate * 60.0 / 40.0)));
  size_t best = 0;
  double bestScore = 0;
  for (size_t k = minLag; k <= maxLag; ++k) {
    if (!(r[k] > r[k - 1] && r[k] >= r[k + 1])) continue;
    const double octaves = std::log2(rate * 60.0 / static_cast<double>(k) / 120.0);
    const double score = r[k] / r[0] * std::exp(-0.5 * octaves * octaves);
    if (score > bestScore) {
      bestScore = score;
      best = k;
    }
  }
  // Weaker than this the envelope's periods are chance.
  if (best == 0 || r[best] / r[0] < 0.1f) return 0.0f;
  // The multiples of the period pin it down more finely: a least-squares
  // fit of the peak positions m x period over the strong ones.
  const double period = RefinePeak(r, best);
  double sumMP = period, sumMM = 1.0;
  for (int m = 2; m <= 8; ++m) {
    const double expected = m * period;
    const size_t low = static_cast<size_t>(std::max(1.0, std::floor(expected - 2)));
    const size_t high = static_cast<size_t>(std::ceil(expected + 2));
    if (high + 1 >= r.size()) break;
    size_t peak = low;
    for (size_t k = low; k <= high; ++k)
      if (r[k] > r[peak]) peak = k;
    if (peak == low || peak == high || r[peak] < 0.5f * r[best]) continue;
    sumMP += m * RefinePeak(r, peak);
    sumMM += static_cast<double>(m) * m;
  }
  const double bpm = rate * 60.0 / (sumMP / sumMM);
  return static_cast<float>(std::clamp(bpm, 40.0, 240.0));
}

bool CFeatureAccumulator::Compute(Features& out) const {
  if (m_levels.empty()) return false;
  out.fill(0.0f);
  double mean = 0;
  for (float l : m_levels) mean += l;
  mean /= static_cast<double>(m_levels.size());
  double var = 0;
  for (float l : m_levels) var += (l - mean) * (l - mean);
  var /= static_cast<double>(m_levels.size());
  out[kLoudness] = static_cast<float>(mean);
  out[kLoudnessSpread] = static_cast<float>(std::sqrt(var));
  if (m_soundFrames > 0) {
    out[kCentroid] = static_cast<float>(m_centroidSum / m_soundFrames);
    out[kRolloff] = static_cast<float>(m_rolloffSum / m_soundFrames);
    out[kFlatness] = static_cast<float>(m_flatnessSum / m_soundFrames);
    for (int b = 0; b < 8; ++b)
      out[static_cast<size_t>(kBands + b)] = static_cast<float>(m_bandEnergy[static_cast<size_t>(b)] / m_soundFrames);
  }
  out[kZeroCrossings] =
      m_sampleFrames > 1 ? static_cast<float>(static_cast<double>(m_crossings) / (m_sampleFrames - 1)) : 0.0f;
  // Onsets: local peaks of the band flux above 2 dB and above its mean plus
  // one standard deviation, at least 3 frames (70 ms) apart.
  if (m_flux.size() > 2) {
    double fm = 0;
    for (float f : m_flux) fm += f;
    fm /= static_cast<double>(m_flux.size());
    double fv = 0;
    for (float f : m_flux) fv += (f - fm) * (f - fm);
    const double limit = std::max(2.0, fm + std::sqrt(fv / static_cast<double>(m_flux.size())));
    int onsets = 0;
    size_t last = 0;
    bool any = false;
    for (size_t i = 1; i + 1 < m_flux.size(); ++i) {
      if (m_flux[i] > limit && m_flux[i] >= m_flux[i - 1] && m_flux[i] > m_flux[i + 1] &&
          (!any || i - last >= 3)) {
        ++onsets;
        last = i;
        any = true;
      }
    }
    out[kOnsetRate] = static_cast<float>(onsets / (static_cast<double>(m_sampleFrames) / kRate));
  }
  return true;
}

float Similarity(const Features& a, const Features& b) {
  // What one unit of distance is worth per slot.
  static constexpr float kScale[kFeatureCount] = {10.0f, 6.0f, 1.0f, 1.0f, 0.2f, 0.05f, 2.0f, 0.5f,
                                                  0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.5f,  0.5f};
  double sum = 0;
  for (int i = 0; i < kFeatureCount; ++i) {
    const double d = (static_cast<double>(a[static_cast<size_t>(i)]) - b[static_cast<size_t>(i)]) / kScale[i];
    sum += d * d;
  }
  return static_cast<float>(1.0 / (1.0 + std::sqrt(sum / kFeatureCount)));
}

float MoodScore(const Features& f, int key) {
  const double energy = Clamp100((f[kLoudness] + 40.0) / 35.0 * 100.0);
  const double brightness = Clamp100((f[kCentroid] - 8.0) / 6.0 * 100.0);
  const double rhythm = Clamp100(f[kOnsetRate] / 8.0 * 100.0);
  const double cheerful = 0.5 * brightness + 0.3 * rhythm + 0.2 * energy;
  switch (key) {
    case 23: return Clamp100(0.4 * energy + 0.4 * rhythm + 0.2 * brightness);  // excited
    case 24: return Clamp100(0.6 * (100.0 - energy) + 0.2 * (100.0 - rhythm) + 0.2 * (100.0 - brightness));  // quiet
    case 52:                                                                   // cheerful
    case 82: return Clamp100(cheerful);
    case 53:  // sad
    case 83: return Clamp100(100.0 - cheerful);
    default: return -1.0f;
  }
}

float AxisValue(const Features& f, int axis) {
  const double energy = Clamp100((f[kLoudness] + 40.0) / 35.0 * 100.0);
  const double rhythm = Clamp100(f[kOnsetRate] / 8.0 * 100.0);
  // Brightness over the whole audible range (256 Hz .. 16 kHz).
  const double brightness = Clamp100((f[kCentroid] - 8.0) / 6.0 * 100.0);
  const double flatness = Clamp100(f[kFlatness] * 100.0);
  // How far the energy spreads over the octave bands: 0 for one band,
  // 100 for all eight alike.
  double entropy = 0;
  for (int b = 0; b < 8; ++b) {
    const double share = f[kBands + b];
    if (share > 1e-9) entropy -= share * std::log2(share);
  }
  const double spread = Clamp100(entropy / 3.0 * 100.0);
  const double dynamics = Clamp100(f[kLoudnessSpread] / 12.0 * 100.0);
  switch (axis) {
    case 1010: {
      // The octave band that carries most energy, as a style code.
      int top = 0;
      for (int b = 1; b < 8; ++b)
        if (f[kBands + b] > f[kBands + top]) top = b;
      return static_cast<float>(top * 100.0 / 7.0);
    }
    case 1011: return Clamp100(f[kZeroCrossings] * 400.0);
    // Natural sound varies in level and is neither a pure tone nor noise.
    case 2090: return Clamp100(0.6 * dynamics + 0.4 * (100.0 - std::abs(flatness - 50.0) * 2.0));
    case 2270: return Clamp100(rhythm);
    case 2280: return Clamp100(0.5 * energy + 0.3 * flatness + 0.2 * rhythm);
    case 2700: return Clamp100(0.5 * spread + 0.5 * flatness);
    case 2730: return MoodScore(f, 52);
    case 2740: return Clamp100(0.7 * rhythm + 0.3 * dynamics);
    case 2750: return Clamp100(brightness);
    case 2760:
      // The centroid between a low male voice (100 Hz) and a high female
      // one (400 Hz).
      return Clamp100((f[kCentroid] - std::log2(100.0)) / 2.0 * 100.0);
    default: return -1.0f;
  }
}

}  // namespace sonvera::plexton
