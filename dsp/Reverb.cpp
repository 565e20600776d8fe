/*
 * Computes a stereo reverb in place on interleaved float audio. Settings become targets in
 * SetParameter, Derive turns parameters into delay lengths, feedback and filter coefficients, and
 * Render moves the current values toward the targets block by block. The signal runs through
 * predelay, filters, optional early taps and diffusers into one of three feedback networks, then
 * is mixed with the dry input. A program row supplies the ranges and lengths that the parameters
 * are mapped onto. Derive and Render do nothing until Prepare has allocated the lines. Both
 * channels keep their own lines and filters, but the networks feed each side into the other.
 */
#include "dsp/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// low belongs to control value 0 and high to 1, so low may be the larger number: {2, -9} is a gain
// that falls as the control rises.
struct Range {
  float low, high;
  float At(float x) const { return low + (high - low) * x; }
};

// One preset of the reverb. predelay, erLeft and erRight are distances in metres, while diffusers
// are sample counts at 44100 Hz. The er distances serve twice: as early taps, and as tank lengths,
// with even entries for tankLines and odd ones for tankDelays. f2Type uses the type numbers of
// BiquadFilter::Design.
struct Program {
  const char* name;
  int tankKind;
  Range predelay;
  float f1Freq, f1Q;
  Range f1Gain;
  int f2Type;
  float f2Freq, f2Q;
  Range f2Gain;
  float f3Freq, f3Q;
  Range f3Gain;
  Range diffusion, allpass, scale;
  float modA, modB;
  Range modDepth;
  float tankOut, satIn, satOut;
  int diffusers[4];
  float erLeft[8], erRight[8];
  float earlyGains[8], tankGains[8];
};

constexpr float kRoomEarly[8] = {-0.7f, -0.3f, -0.17f, -0.08f, 0, 0.13f, 0.09f, -0.1f};
constexpr float kRoomTank[8] = {-0.3f, 0.8f, 0.7f, 0.3f, -0.15f, 0.6f, 0.25f, 0.5f};

// The rows are filled by position, so their order must follow the fields of Program. The row index
// is the program number that LoadProgram clamps to 0..7. Prepare's line sizes depend on the
// largest distances here, so a longer entry can call for larger lines.
const Program kPrograms[8] = {
    {"room A", 0, {0, 10}, 180, 0.5f, {2, -9}, 5, 7000, 0.4f, {-15, -6}, 5000, 0.42f, {-4, -12}, {0, 0.5f},
     {0.2f, 0.7f}, {0.25f, 0.9f}, 1, 1, {0, 0}, 21, 1, 1, {281, 443, 757, 1117},
     {5.09f, 19.13f, 13.61f, 23.89f, 9.83f, 29.69f, 20.11f, 26.83f},
     {5.71f, 21.79f, 15.31f, 27.29f, 11.71f, 30.67f, 18.47f, 25.21f},
     {kRoomEarly[0], kRoomEarly[1], kRoomEarly[2], kRoomEarly[3], kRoomEarly[4], kRoomEarly[5], kRoomEarly[6], kRoomEarly[7]},
     {kRoomTank[0], kRoomTank[1], kRoomTank[2], kRoomTank[3], kRoomTank[4], kRoomTank[5], kRoomTank[6], kRoomTank[7]}},
    {"room B", 0, {0, 10}, 110, 0.5f, {3, -7}, 5, 5000, 0.5f, {-15, -6}, 4500, 0.6f, {-4, -12}, {0, 0.5f},
     {0.2f, 0.7f}, {0.3f, 1}, 1, 1, {0, 0}, 25, 1, 1, {197, 331, 773, 1153},
     {11.87f, 19.13f, 13.61f, 23.89f, 23.89f, 29.69f, 20.11f, 26.83f},
     {9.47f, 21.79f, 15.31f, 27.29f, 20.11f, 30.67f, 18.47f, 25.21f},
     {kRoomEarly[0], kRoomEarly[1], kRoomEarly[2], kRoomEarly[3], kRoomEarly[4], kRoomEarly[5], kRoomEarly[6], kRoomEarly[7]},
     {kRoomTank[0], kRoomTank[1], kRoomTank[2], kRoomTank[3], kRoomTank[4], kRoomTank[5], kRoomTank[6], kRoomTank[7]}},
    {"hall A", 0, {5, 30}, 90, 0.5f, {3, -12}, 5, 5000, 0.45f, {-15, -6}, 5000, 0.6f, {-4, -12}, {0.25f, 0.45f},
     {0.25f, 0.7f}, {0.6f, 1}, 1, 1, {0, 0}, 14, 1, 1, {1117, 1889, 859, 1451},
     {11.87f, 37.79f, 18.67f, 43.37f, 23.89f, 45.67f, 26.83f, 62.21f},
     {9.47f, 33.47f, 16.37f, 39.17f, 20.11f, 50.81f, 21.43f, 61.13f},
     {-0.76f, 0.29f, -0.17f, 0.48f, -0.35f, 0.25f, -0.12f, 0.53f},
     {0.5f, -0.7f, -0.7f, -0.4f, -0.4f, 0.7f, -0.5f, -0.5f}},
    {"hall B", 0, {10, 40}, 120, 0.5f, {3, -12}, 5, 4000, 0.55f, {-15, -6}, 3000, 0.5f, {-4, -12}, {0.2f, 0.3f},
     {0.25f, 0.7f}, {0.6f, 1}, 1, 1, {0, 0}, 21, 1, 1, {1217, 2179, 571, 1451},
     {26.83f, 50.81f, 23.89f, 62.21f, 18.67f, 37.79f, 11.87f, 43.37f},
     {15.31f, 33.47f, 21.43f, 39.17f, 16.37f, 45.67f, 13.61f, 61.13f},
     {-0.69f, 0.45f, -0.24f, -0.17f, 0.16f, -0.06f, 0.07f, 0.26f},
     {0.4f, -0.3f, 0.7f, 0.4f, -0.5f, 0.7f, 0.7f, -0.2f}},
    {"plate A", 1, {0, 20}, 110, 0.5f, {-2, -9}, 5, 8000, 0.6f, {-12, 3}, 5500, 0.35f, {-2, -9}, {0, 1},
     {0, 0.7f}, {0.65f, 1.1f}, 0.67f, 1.3f, {0.2f, 0.35f}, 1.6f, 1, 1, {109, 281, 443, 619},
     {0.97f, 13.67f, 2.69f, 18.67f, 6.59f, 11.87f, 4.49f, 24.17f},
     {1.13f, 16.37f, 2.93f, 14.27f, 7.87f, 19.13f, 5.09f, 12.83f},
     {1, 0, 0, 0, 0, 0, 0, 0},
     {-0.2f, 0.7f, 0, 0.7f, 0, -0.45f, -0.2f, -0.5f}},
    {"plate B", 1, {0, 20}, 160, 0.43f, {-4, -12}, 5, 7000, 0.8f, {-12, 3}, 4500, 0.41f, {-2, -12}, {0, 1},
     {0, 0.7f}, {0.75f, 1.2f}, 1.3f, 0.83f, {0.25f, 0.45f}, 1.2f, 1, 1, {107, 281, 443, 571},
     {0.97f, 9.53f, 2.69f, 13.67f, 6.59f, 11.87f, 4.49f, 14.33f},
     {1.13f, 10.51f, 2.93f, 12.83f, 7.87f, 14.27f, 5.09f, 13.67f},
     {1, 0, 0, 0, 0, 0, 0, 0},
     {0.3f, 0.7f, -0.7f, -0.3f, -0.5f, 0.7f, -0.5f, -0.4f}},
    {"spring A", 2, {0, 7}, 120, 0.5f, {-1, -3}, 6, 4500, 1.1f, {-18, -3}, 6500, 0.5f, {-3, -12}, {0, 0},
     {0, 0.7f}, {0.1f, 0.14f}, 1, 1, {0, 0}, 4.2f, 1.5f, 0.25f, {1, 1, 1, 1},
     {2, 5, 11, 17, 23, 31, 41, 47}, {7, 13, 19, 29, 37, 43, 53, 59},
     {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"spring B", 2, {0, 7}, 90, 0.4f, {-1, -3}, 6, 7000, 0.8f, {-18, -3}, 7500, 0.4f, {-3, -12}, {0, 0},
     {0, 0.7f}, {0.09f, 0.13f}, 1, 1, {0, 0}, 4.3f, 1.1f, 0.34f, {1, 1, 1, 1},
     {5, 11, 17, 23, 31, 41, 47, 61}, {19, 29, 37, 43, 53, 59, 71, 67},
     {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// Indexed by parameter number, in the numbering SetParameter and Derive switch on. Entry 14 is the
// program, so the defaults select row 0.
constexpr float kDefaults[17] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 0, 1.0f, 0};
constexpr float kSoundSpeed = 333.0f;
constexpr float kDiffuserCoefficient = 0.58f;

// The time sound needs for the distance, in whole samples: 10 metres at 44100 Hz is 10 / 333 *
// 44100 = 1324.
int MetresToSamples(float metres, float rate) { return static_cast<int>(metres / kSoundSpeed * rate); }

// Takes the largest distance over all programs, so a program change needs no new memory. With this
// table it is 62.21 metres on the left and 71 on the right.
float LargestEarly(int side) {
  float m = 0;
  for (const Program& p : kPrograms) {
    for (int i = 0; i < 8; ++i) m = std::max(m, side == 0 ? p.erLeft[i] : p.erRight[i]);
  }
  return m;
}

void Allocate(DelayLine* line, int capacity) {
  delete[] line->buffer;
  line->capacity = capacity;
  // One slot more than the capacity, so that a delay of the full capacity does not land on the
  // slot about to be written. A failed allocation leaves a null buffer, which Output reads as
  // silence and Write ignores.
  line->buffer = new (std::nothrow) float[static_cast<size_t>(capacity) + 1]();
  line->write = 0;
  line->distance = std::clamp(line->distance, 1, capacity);
}

void Free(DelayLine* line) {
  delete[] line->buffer;
  line->buffer = nullptr;
}

// Clears the samples, the extra slot included, but keeps the write position and the distance.
void Zero(DelayLine* line) {
  if (line->buffer) std::memset(line->buffer, 0, sizeof(float) * (static_cast<size_t>(line->capacity) + 1));
  line->last = 0.0f;
}

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// Starts as a low shelf with 0 dB gain. There A is 1 and numerator and denominator come out equal,
// so an untouched filter passes its input unchanged.
BiquadFilter::BiquadFilter()
    : b0(1), b1(0), b2(0), a1(0), a2(0), type(3), f(1000), q(1), sampleRate(44100), gain(0), linearGain(false),
      z1(0), z2(0) {
  Design();
}

// Computes the coefficients for the chosen type and divides them by d0, so the feedback form needs
// no leading factor. z1 and z2 are left alone, which lets a running filter be retuned without
// losing its state. f must stay above 0 and below half the sample rate, because alpha divides by
// sin(w).
void BiquadFilter::Design() {
  const double w = 2.0 * M_PI * f / sampleRate;
  const double s = std::sin(w), c = std::cos(w);
  const double alpha = std::sinh(std::log(2.0) / 2.0 * q * w / s) * s;
  // The exponent divides by 40 because a shelf reaches A squared: 12 dB gives A = 1.995 and a
  // shelf level of about 3.98.
  const double A = linearGain ? gain : std::pow(10.0, gain / 40.0);
  double n0 = 1, n1 = 0, n2 = 0, d0 = 1 + alpha, d1 = -2 * c, d2 = 1 - alpha;
  switch (type) {
    case 0:
      n0 = n2 = (1 - c) / 2;
      n1 = 1 - c;
      break;
    case 1:
      n0 = s / 2;
      n1 = 0;
      n2 = -s / 2;
      break;
    case 2:
      n0 = n2 = (1 + c) / 2;
      n1 = -(1 + c);
      break;
    case 3: {
      const double r = std::sqrt(A) * s / q;
      n0 = A * ((A + 1) - (A - 1) * c + r);
      n1 = 2 * A * ((A - 1) - (A + 1) * c);
      n2 = A * ((A + 1) - (A - 1) * c - r);
      d0 = (A + 1) + (A - 1) * c + r;
      d1 = -2 * ((A - 1) + (A + 1) * c);
      d2 = (A + 1) + (A - 1) * c - r;
      break;
    }
    case 4: {
      // Peaking takes its gain in dB whatever the flag says.
      const double Ap = std::pow(10.0, (linearGain ? 20.0 * std::log10(std::max(gain, 1e-30)) : gain) / 40.0);
      const double ap = 0.375 * q * w;
      n0 = 1 + ap * Ap;
      n1 = -2 * c;
      n2 = 1 - ap * Ap;
      d0 = 1 + ap / Ap;
      d1 = -2 * c;
      d2 = 1 - ap / Ap;
      break;
    }
    case 5: {
      const double r = std::sqrt(A) * s / q;
      n0 = A * ((A + 1) + (A - 1) * c + r);
      n1 = -2 * A * ((A - 1) + (A + 1) * c);
      n2 = A * ((A + 1) + (A - 1) * c - r);
      d0 = (A + 1) - (A - 1) * c + r;
      d1 = 2 * ((A - 1) - (A + 1) * c);
      d2 = (A + 1) - (A - 1) * c - r;
      break;
    }
    case 6: {
      // The tangent matches the digital cutoff to the analogue one, so this low-pass keeps its
      // corner at f even at high frequencies.
      const double K = std::tan(w / 2);
      n0 = K * K;
      n1 = 2 * K * K;
      n2 = K * K;
      d0 = 1 + K / q + K * K;
      d1 = 2 * (K * K - 1);
      d2 = 1 - K / q + K * K;
      break;
    }
    case 7:
      n0 = n2 = 1;
      n1 = -2 * c;
      break;
    default:
      // An unknown type keeps the coefficients of the previous design.
      return;
  }
  b0 = n0 / d0;
  b1 = n1 / d0;
  b2 = n2 / d0;
  a1 = d1 / d0;
  a2 = d2 / d0;
}

// Gives the value written `distance` writes ago, without advancing. With capacity 10, write
// position 3 and distance 5, r is -2 and wraps to slot 9. Reading before Write yields the full
// delay; reading after it makes the delay one sample shorter.
float DelayLine::Output() const {
  if (!buffer) return 0.0f;
  int r = write - distance;
  if (r < 0) r += capacity + 1;
  return buffer[r];
}

void DelayLine::Write(float v) {
  if (!buffer) return;
  buffer[write] = v;
  last = v;
  if (++write > capacity) write = 0;
}

// Reads between two samples with an all-pass interpolator. Because the result depends on
// usedDistance and previousRead, it must be called exactly once per sample and line.
float ModDelayLine::ReadFractional(double newDistance) {
  const DelayLine& l = line;
  if (!l.buffer) return 0.0f;
  // Covers half of the remaining way to the new distance, so a change glides: from 100 toward 104
  // it uses 102, then 103. A usedDistance of 0 marks a cleared line, which jumps straight to the
  // new value.
  const double d = usedDistance > 0.0 ? (newDistance + usedDistance) / 2.0 : newDistance;
  usedDistance = d;
  const int size = l.capacity + 1;
  double P = l.write - d;
  while (P < 0) P += size;
  // A tiny negative P plus size can round up to size itself; the modulo takes that back to slot 0.
  const int n = static_cast<int>(std::floor(P)) % size;
  const int next = n + 1 >= size ? 0 : n + 1;
  const double frac = P - std::floor(P);
  // The weight takes the next position as n + 1 before it wraps, so that the
  // last slot of the line interpolates like every other.
  const double weight = frac / (2.0 - frac);
  const float y = static_cast<float>(l.buffer[n] + weight * (l.buffer[next] - previousRead));
  previousRead = y;
  return y;
}

// Leaves levels up to 0.71 untouched and bends larger ones toward, but not beyond, 1.0. An input
// of 1.0 has 0.29 over the knee, which is halved to 0.145 and gives 0.855. The slope is 1 at the
// knee, so the two parts join smoothly.
float ReverbSaturate(float x) {
  const float a = std::fabs(x);
  if (a <= 0.71f) return x;
  const float over = a - 0.71f;
  const float y = 0.71f + over / (over / 0.29f + 1.0f);
  return x < 0 ? -y : y;
}

void ReverbEngine::Construct() {
  for (ReverbChannel& ch : channel) ch = ReverbChannel{};
  sampleRate = previousRate = 44100;
  ratio = 1;
  glide = 110;
  offset = 1e-10f;
  // The bank has to exist before the loop below, since SetParameter records each value in it. It
  // is value-initialised, so the name keeps a terminator after the copy.
  bank = new ReverbBank{};
  std::memcpy(bank->values, kDefaults, sizeof kDefaults);
  std::strncpy(bank->name, "- init -", sizeof bank->name - 1);
  for (int i = 0; i < 17; ++i) SetParameter(i, kDefaults[i]);
  // Normal settings do not equal -1, so the first ApplySettings passes them all on.
  for (float& c : cache) c = -1.0f;
  programCache = -1;
  requestedRate = 44100;
  prepared = false;
}

void ReverbEngine::Destroy() {
  delete bank;
  bank = nullptr;
  if (prepared) Release();
}

// Allocates for the longest program at the current sample rate and does nothing if the lines exist
// already; a new rate therefore needs Release first.
void ReverbEngine::Prepare() {
  if (prepared) return;
  for (int side = 0; side < 2; ++side) {
    ReverbChannel& ch = channel[side];
    // 40 metres is the longest predelay in the program table.
    Allocate(&ch.predelay, MetresToSamples(40.0f, sampleRate) + 1);
    const int c = MetresToSamples(LargestEarly(side), sampleRate) + 1;
    delete[] ch.early.buffer;
    ch.early.capacity = c;
    ch.early.buffer = new (std::nothrow) float[static_cast<size_t>(c) + 1]();
    ch.early.write = 0;
    // A distance of 1 is valid in any line, so the taps are usable until Derive(1) sets the real
    // ones.
    for (int& t : ch.early.taps) t = 1;
    // 2179 is the longest diffuser length in the program table.
    const int diffCap = static_cast<int>(2179 * ratio) + 1;
    for (DelayLine& d : ch.diffusers) Allocate(&d, diffCap);
    for (ModDelayLine& m : ch.tankLines) Allocate(&m.line, c);
    for (DelayLine& d : ch.tankDelays) Allocate(&d, c);
  }
  // Must be set before the calls below, because ClearLines and Derive return at once while it is
  // false.
  prepared = true;
  ResetWork();
  ClearLines(true);
  for (int i = 0; i <= 12; ++i) Derive(i);
}

void ReverbEngine::Release() {
  for (ReverbChannel& ch : channel) {
    Free(&ch.predelay);
    delete[] ch.early.buffer;
    ch.early.buffer = nullptr;
    for (DelayLine& d : ch.diffusers) Free(&d);
    for (ModDelayLine& m : ch.tankLines) Free(&m.line);
    for (DelayLine& d : ch.tankDelays) Free(&d);
  }
  prepared = false;
}

// Fills with the tiny offset instead of zero. Values of about 1e-10 keep a fading signal out of
// the slow denormal range of floating point.
void ReverbEngine::ResetWork() {
  for (auto& block : work) std::fill(std::begin(block), std::end(block), offset);
}

// Silences the lines but keeps the modulation ramps and the fractional read state, unlike
// ClearLines. It can run before Prepare, since null buffers are skipped.
void ReverbEngine::Reset() {
  ResetWork();
  for (ReverbChannel& ch : channel) {
    Zero(&ch.predelay);
    if (ch.early.buffer) std::memset(ch.early.buffer, 0, sizeof(float) * (static_cast<size_t>(ch.early.capacity) + 1));
    for (DelayLine& d : ch.diffusers) Zero(&d);
    for (ModDelayLine& m : ch.tankLines) Zero(&m.line);
    for (DelayLine& d : ch.tankDelays) Zero(&d);
  }
}

void ReverbEngine::ClearLines(bool full) {
  if (!prepared) return;
  for (ReverbChannel& ch : channel) {
    Zero(&ch.predelay);
    if (ch.early.buffer) std::memset(ch.early.buffer, 0, sizeof(float) * (static_cast<size_t>(ch.early.capacity) + 1));
    for (DelayLine& d : ch.diffusers) Zero(&d);
    for (ModDelayLine& m : ch.tankLines) {
      Zero(&m.line);
      // Without `full` the modulated lines keep their last distance and glide on from it; with it,
      // the next read starts directly at the new distance.
      if (full) {
        m.usedDistance = 0.0;
        m.previousRead = 0.0f;
      }
    }
    for (DelayLine& d : ch.tankDelays) Zero(&d);
  }
  rampA = rampB = 0.0f;
  rampAUp = rampBUp = true;
}

void ReverbEngine::SetSampleRate() {
  previousRate = sampleRate;
  sampleRate = static_cast<float>(requestedRate);
  ratio = sampleRate / 44100.0f;
  // Refresh.
  if (!prepared) {
    Prepare();
  } else if (sampleRate != previousRate) {
    Release();
    Prepare();
  }
  Derive(12);
  // Jumps to the targets instead of gliding. This has to precede the loop, because Derive works
  // from the current values for predelay, feedback and filters. Derive(9) also covers parameter
  // 10, so the loop can stop at 9.
  std::memcpy(current, target, sizeof current);
  for (int i = 0; i <= 9; ++i) Derive(i);
}

// Copies a row into the engine and recomputes what depends on it. p counts from 0 and is clamped.
// The distances are converted with the present sampleRate, so the rate must be set before the
// call.
void ReverbEngine::LoadProgram(int p) {
  p = std::clamp(p, 0, 7);
  const Program& g = kPrograms[p];
  predelayLow = g.predelay.low;
  predelayHigh = g.predelay.high;
  f2Freq = g.f2Freq;
  f2Q = g.f2Q;
  f2Type = g.f2Type;
  f1Freq = g.f1Freq;
  f1Q = g.f1Q;
  f1GainLow = g.f1Gain.low;
  f1GainHigh = g.f1Gain.high;
  f3Freq = g.f3Freq;
  f3Q = g.f3Q;
  f3GainLow = g.f3Gain.low;
  f3GainHigh = g.f3Gain.high;
  f2GainLow = g.f2Gain.low;
  f2GainHigh = g.f2Gain.high;
  saturationIn = g.satIn;
  saturationOut = g.satOut;
  tankKind = g.tankKind;
  modRateA = g.modA;
  modRateB = g.modB;
  modDepthLow = g.modDepth.low;
  modDepthHigh = g.modDepth.high;
  scaleLow = g.scale.low;
  scaleHigh = g.scale.high;
  widthLow = 0;
  widthHigh = 1;
  std::copy(std::begin(g.diffusers), std::end(g.diffusers), diffuserBase);
  diffusionLow = g.diffusion.low;
  diffusionHigh = g.diffusion.high;
  allpassLow = g.allpass.low;
  allpassHigh = g.allpass.high;
  tankOutputGain = g.tankOut;
  for (int i = 0; i < 8; ++i) {
    channel[0].erSamples[i] = MetresToSamples(g.erLeft[i], sampleRate);
    channel[1].erSamples[i] = MetresToSamples(g.erRight[i], sampleRate);
    earlyGains[i] = g.earlyGains[i];
    tankGains[i] = g.tankGains[i];
  }
  std::strncpy(programName, g.name, sizeof programName - 1);
  programIndex = p;
  for (int i = 0; i <= 9; ++i) Derive(i);
  ResetWork();
  // Drops the old program's tail, which would otherwise sound through the new lengths.
  ClearLines(true);
}

// Passes on just the settings that differ from the cached ones, which matters because some of them
// clear the delay lines. The rate is set first, as LoadProgram needs it.
bool ReverbEngine::ApplySettings(const ReverbSettings& s, float rate) {
  previousRate = sampleRate;
  sampleRate = rate;
  ratio = sampleRate / 44100.0f;
  float* c = cache;
  if (s.program != programCache) {
    programCache = s.program;
    // Settings count programs from 1 and the table from 0.
    LoadProgram(s.program - 1);
    SetParameter(1, s.firstReflection / 50.0f);
  }
  if (s.firstReflection != c[0]) {
    c[0] = s.firstReflection;
    // Scales to the 0..1 range of the parameters: a first reflection of 25 becomes 0.5, as does a
    // reverb time of 5000 below.
    SetParameter(1, s.firstReflection / 50.0f);
  }
  if (s.reverbTime != c[1]) {
    c[1] = s.reverbTime;
    SetParameter(2, s.reverbTime / 10000.0f);
  }
  if (s.dryWet != c[2]) {
    c[2] = s.dryWet;
    SetParameter(6, s.dryWet);
  }
  if (s.cutoff != c[3]) {
    c[3] = s.cutoff;
    // One cutoff drives three parameters. Number 10 shapes the filter gains, and it runs opposite
    // to the setting.
    SetParameter(7, 1.0f - s.cutoff);
    SetParameter(8, s.cutoff);
    SetParameter(10, 1.0f - s.cutoff);
  }
  if (s.predelay != c[4]) {
    c[4] = s.predelay;
    SetParameter(0, s.predelay);
  }
  if (s.erTailMix != c[5]) {
    c[5] = s.erTailMix;
    SetParameter(4, s.erTailMix);
  }
  if (s.diffusion != c[6]) {
    c[6] = s.diffusion;
    SetParameter(3, s.diffusion);
  }
  if (s.width != c[7]) {
    c[7] = s.width;
    SetParameter(5, s.width);
  }
  if (s.damping != c[8]) {
    c[8] = s.damping;
    SetParameter(9, s.damping);
  }
  if (s.fullDry != c[9]) {
    c[9] = s.fullDry;
    fullDry = s.fullDry > 0.5f;
  }
  return true;
}

// Stores a target and applies what can change at once. Derive uses the current value for predelay
// and feedback, so those mostly follow later, as Render glides. Indexes outside 0..16 are ignored.
void ReverbEngine::SetParameter(int i, float v) {
  if (i < 0 || i > 16) return;
  if (bank) bank->values[i] = v;
  target[i] = v;
  switch (i) {
    case 0:
    case 1:
      // New lengths would replay old audio from the wrong place, so the lines are emptied before
      // the distance changes.
      ResetWork();
      ClearLines(false);
      Derive(i);
      break;
    case 2: case 3: case 4: case 5: case 6:
      Derive(i);
      break;
    case 7: case 8:
      Derive(7);
      break;
    case 9: case 10:
      Derive(8);
      break;
    case 12:
      Derive(12);
      break;
    case 14:
      // Counts programs from 0 here, unlike ApplySettings, and drops any fraction.
      LoadProgram(static_cast<int>(v));
      Derive(1);
      break;
    default:
      break;
  }
}

// Turns one parameter into working values. Numbers without a case have nothing to precompute;
// Render reads those directly.
void ReverbEngine::Derive(int i) {
  if (!prepared) return;
  const float rate = (sampleRate < 20000.0f || sampleRate > 100000.0f) ? 44100.0f : sampleRate;
  switch (i) {
    case 0: {
      // Squaring gives finer control at the low end. With a range of 10 to 40 metres and a setting
      // of 0.5, the distance is 30 * 0.25 + 10 = 17.5 metres, or 2317 samples at 44100 Hz.
      const int d = static_cast<int>(((predelayHigh - predelayLow) * current[0] * current[0] + predelayLow) /
                                     kSoundSpeed * rate);
      for (ReverbChannel& ch : channel) ch.predelay.distance = std::max(std::min(d, ch.predelay.capacity), 1);
      break;
    }
    case 1: {
      // Uses the target, not the gliding value, so lengths change in one step. For a scale of
      // {0.25, 0.9} at 0.5, b is 0.4125; at 44100 Hz an entry of 2533 samples then becomes a tap
      // of 1044.
      const float b = (scaleHigh - scaleLow) * target[1] * target[1] + scaleLow;
      for (int side = 0; side < 2; ++side) {
        ReverbChannel& ch = channel[side];
        // Makes the right diffusers longer, so equal input on both sides comes out different: 281
        // samples on the left, 304 on the right at 44100 Hz.
        const int extra = side == 0 ? 0 : 23;
        for (int j = 0; j < 4; ++j) {
          DelayLine& d = ch.diffusers[j];
          d.distance = std::clamp(static_cast<int>((diffuserBase[j] + extra) * ratio), 1, std::max(d.capacity, 1));
          d.coefficient = kDiffuserCoefficient;
          ch.diffuserLength[j] = d.distance;
        }
        const int cap = std::max(ch.early.capacity, 1);
        for (int k = 0; k < 8; ++k) {
          const float scaled = ch.erSamples[k] * b;
          ch.early.taps[k] = std::clamp(static_cast<int>(ratio * scaled), 1, cap);
        }
        for (int k = 0; k < 4; ++k) {
          DelayLine& d = ch.tankDelays[k];
          d.distance = std::clamp(static_cast<int>(ratio * b * ch.erSamples[2 * k + 1]), 1, std::max(d.capacity, 1));
          ModDelayLine& m = ch.tankLines[k];
          m.distance = Clamp(static_cast<double>(ratio) * b * ch.erSamples[2 * k], 1.0, std::max(m.line.capacity, 1));
          // Keeps two forms of the length: the exact one in m.distance and a whole number that
          // Output can use.
          m.line.distance = static_cast<int>(m.distance);
        }
      }
      break;
    }
    case 2: {
      const float x = current[2] * 0.88f + 0.1f;
      // Maps the time setting to a loop gain that stays below 1, so the tail dies away: 0 gives
      // 0.25, 0.5 gives about 0.779 and 1 gives about 0.993.
      feedback = x / (2.0f * x + 1.0f) * 3.0f;
      break;
    }
    case 9:
    case 10: {
      // b and c add up to 1, so parameter 10 moves the f1 and f2 gains one way and the f3 gain the
      // other. At 0.5, c is 0.75 and b is 0.25.
      const float c = 1.0f - current[10] * current[10];
      const float b = current[10] * current[10];
      const float d = current[9] * 2.0f + 0.5f;
      const double filterRate = Clamp(rate, 11025.0, 192000.0);
      // Keeps filter frequencies under half the rate, where Design would divide by a sine of zero.
      // At 22050 Hz, 8000 Hz times the largest factor 2.5 is cut from 20000 to 10804.5.
      const double top = 0.49 * filterRate;
      for (ReverbChannel& ch : channel) {
        auto set = [&](BiquadFilter& f, int type, double freq, double q, double gain) {
          f.type = type;
          f.f = std::min(freq, top);
          f.q = q;
          f.gain = gain;
          f.linearGain = false;
          f.sampleRate = filterRate;
          f.Design();
        };
        set(ch.filters[0], 3, f1Freq, f1Q, f1GainLow + (f1GainHigh - f1GainLow) * c);
        set(ch.filters[1], f2Type, f2Freq * d, f2Q, f2GainLow + (f2GainHigh - f2GainLow) * c);
        set(ch.filters[2], 5, f3Freq * d, f3Q, f3GainLow + (f3GainHigh - f3GainLow) * b);
        set(ch.tankLowShelf, 3, f1Freq, f1Q, f1GainLow + (f1GainHigh - f1GainLow) * c);
        set(ch.tankHighShelf, 5, f3Freq * d, f3Q, f3GainLow + (f3GainHigh - f3GainLow) * b);
      }
      break;
    }
    case 12:
      // The ramps advance once per block, and rate / 64 is the number of full blocks per second. A
      // modulation rate of 0.67 thus sweeps from 0 to 1 in about 1.5 seconds. The size of the
      // offset serves as the smallest step.
      stepA = std::max(modRateA / (rate / 64.0f), offset > 0 ? offset : -offset);
      stepB = std::max(modRateB / (rate / 64.0f), offset > 0 ? offset : -offset);
      break;
    default:
      break;
  }
}

namespace {

// Working-area blocks.
enum { kInL, kInR, kProcL, kProcR, kErL, kErR, kTankL, kTankR, kMixL, kMixR, kOutL, kOutR };

}  // namespace

// Overwrites the buffer with the mixed result. A frame is two 4-byte floats, so 4096 bytes are 512
// frames. A cleared flag or an unprepared engine leaves the audio untouched and still returns
// true.
bool ReverbEngine::Render(float* buffer, uint32_t byteCount, bool flagA, bool flagB) {
  if (!buffer || byteCount == 0) return false;
  if (!flagA || !flagB || !prepared) return true;
  const int frames = static_cast<int>(byteCount / 8);

  // These levels are computed once per call, so they do not follow the glide inside the block
  // loop.
  const float md = ((modDepthHigh - modDepthLow) * target[12] * target[12] + modDepthLow) * 0.2f;
  const float gd = diffusionLow + (diffusionHigh - diffusionLow) * current[3];
  const float gi = 1.0f - 0.9f * gd;
  const float ts = scaleLow + (scaleHigh - scaleLow) * target[1];
  const float g = allpassLow + (allpassHigh - allpassLow) * current[3];
  const float wf = current[5] / (current[5] + 1.0f) * 2.0f * (widthHigh - widthLow) + widthLow;
  // The factor 1.2 widens both ends: at a mix of 0.1 the dry level is already limited to 1.0 while
  // wet is 0.12, and at 0.5 both are 0.6.
  float dry = std::clamp((1.0f - current[6]) * 1.2f, 0.0f, 1.0f);
  const float wet = std::clamp(current[6] * 1.2f, 0.0f, 1.0f);
  if (fullDry) dry = 1.0f;

  for (int at = 0; at < frames;) {
    // Parameters and modulation move once per block of at most 64 frames, so shorter blocks at the
    // end of a call make them move slightly faster.
    const int m = std::min(frames - at, 64);
    float* frame = buffer + 2 * static_cast<size_t>(at);

    bool marked[17] = {};
    for (int i = 0; i < 17; ++i) {
      // Derive(1) reads the target directly, so parameter 1 has no glide to follow.
      if (i == 1) continue;
      if (std::fabs(current[i] - target[i]) > 0.001f) {
        // Each block covers 1/110 of the remaining gap, and moving stops once it is within 0.001.
        // At 44100 Hz the time constant is about 0.16 seconds.
        current[i] += (target[i] - current[i]) / glide;
        marked[i] = true;
      }
    }
    // A second loop, because Derive(9) and Derive(10) both read parameters 9 and 10; they should
    // see values that have all moved.
    for (int i = 0; i < 17; ++i) {
      if (marked[i]) Derive(i);
    }

    float* in[2] = {work[kInL], work[kInR]};
    float* x[2] = {work[kProcL], work[kProcR]};
    float* tail[2] = {work[kTankL], work[kTankR]};
    for (int k = 0; k < m; ++k) {
      // Copies the input first: the dry part is still needed when the frame is overwritten at the
      // end.
      in[0][k] = frame[2 * k] + offset;
      in[1][k] = frame[2 * k + 1] + offset;
    }
    for (int side = 0; side < 2; ++side) {
      ReverbChannel& ch = channel[side];
      for (int k = 0; k < m; ++k) {
        double v = ch.predelay.Process(in[side][k] * 0.5f);
        // Tank kind 1 runs filters[0] inside its loop. Using it here as well would push two
        // signals through one filter state.
        if (tankKind != 1) v = ch.filters[0].Process(v);
        v = ch.filters[1].Process(v);
        x[side][k] = static_cast<float>(v);
      }
    }

    float earlyLevel = 0.0f, tailLevel = tankOutputGain * 0.5f;
    if (tankKind == 0) {
      // Crossfades early reflections and tail with both at full level in the middle: 0.25 gives
      // 1.0 early and half the tail, 0.75 gives half the early and the full tail.
      earlyLevel = std::clamp((1.0f - current[4]) * 2.0f, 0.0f, 1.0f);
      tailLevel = std::clamp(2.0f * current[4], 0.0f, 1.0f) * 0.5f;
      for (int side = 0; side < 2; ++side) {
        TapDelayLine& er = channel[side].early;
        if (!er.buffer) continue;
        const int size = er.capacity + 1;
        for (int k = 0; k < m; ++k) {
          // The sample is stored before the taps are read, so a tap of 1 is the present sample.
          er.buffer[er.write] = x[side][k] * 0.125f + offset;
          if (++er.write >= size) er.write = 0;
          float sum = 0.0f;
          for (int t = 0; t < 8; ++t) {
            int r = er.write - er.taps[t];
            if (r < 0) r += size;
            sum += er.buffer[r] * earlyGains[t];
          }
          // The tap sum replaces the signal, so the diffusers and the tank below are fed by the
          // early reflections, not by the filtered input.
          x[side][k] = tankOutputGain * sum;
        }
      }
    }

    // Programs with a diffusion range of {0, 0} skip this stage.
    if (diffusionHigh > 0.0f) {
      for (int side = 0; side < 2; ++side) {
        DelayLine* d = channel[side].diffusers;
        for (int k = 0; k < m; ++k) {
          const float v = x[side][k] * 0.25f + offset;
          // Each of the four stages reads its line before writing it, stores its input plus 0.58
          // of the delayed value, and passes on the delayed value minus the input.
          const float y1 = d[0].Output();
          d[0].Write(kDiffuserCoefficient * y1 + v);
          const float o1 = y1 - v;
          const float y2 = d[1].Output();
          d[1].Write(o1 + kDiffuserCoefficient * y2);
          const float o2 = y2 - o1;
          const float y3 = d[2].Output();
          d[2].Write(o2 + kDiffuserCoefficient * y3);
          const float o3 = y3 - o2;
          const float y4 = d[3].Output();
          d[3].Write(kDiffuserCoefficient * y4 + o3);
          const float o4 = y4 - o3;
          // Blends diffused and direct signal. With gd = 0.5, gi is 0.55 and the direct part is
          // scaled by about 0.30.
          x[side][k] = o4 * gd + x[side][k] * gi * gi;
        }
      }
    }

    ReverbChannel& L = channel[0];
    ReverbChannel& R = channel[1];
    const float fb = feedback;
    const float* k8 = tankGains;
    if (tankKind == 0) {
      for (int k = 0; k < m; ++k) {
        const float xL = x[0][k], xR = x[1][k];
        // Each side starts from the other's last delay, which closes one loop through both
        // channels. Both are read here, before the writes at the end of the sample.
        const float aL = R.tankDelays[3].Output(), aR = L.tankDelays[3].Output();
        // An all-pass stage: it smears the signal in time while keeping its level across
        // frequency. ap2 and ap4 use g with the opposite sign.
        auto ap1 = [&](ModDelayLine& ap, float a, float xs) {
          const float o = ap.line.Output();
          const float v = a + xs + g * o;
          ap.line.Write(v);
          return o - g * v;
        };
        const float pL = ap1(L.tankLines[0], aL, xL), pR = ap1(R.tankLines[0], aR, xR);
        // The sides cross again here: the left delay takes the right stage's output.
        const float eL = L.tankDelays[0].Process(pR), eR = R.tankDelays[0].Process(pL);
        // A shelf within the loop acts again on each pass, so with a negative f3 gain the treble
        // fades faster than the rest.
        const float hL = static_cast<float>(L.filters[2].Process(eL));
        const float hR = static_cast<float>(R.filters[2].Process(eR));
        auto ap2 = [&](ModDelayLine& ap, float h) {
          const float o = ap.line.Output();
          const float v = h * fb - g * o;
          ap.line.Write(v);
          return o + g * v;
        };
        const float rL = ap2(L.tankLines[1], hL), rR = ap2(R.tankLines[1], hR);
        const float iL = L.tankDelays[1].Process(rL), iR = R.tankDelays[1].Process(rR);
        auto ap3 = [&](ModDelayLine& ap, float i, float xs) {
          const float o = ap.line.Output();
          const float v = fb * i + xs + g * o;
          ap.line.Write(v);
          return o - g * v;
        };
        const float sL = ap3(L.tankLines[2], iL, xL), sR = ap3(R.tankLines[2], iR, xR);
        const float jL = L.tankDelays[2].Process(sL), jR = R.tankDelays[2].Process(sR);
        auto ap4 = [&](ModDelayLine& ap, float j) {
          const float o = ap.line.Output();
          const float v = fb * j - g * o;
          ap.line.Write(v);
          return o + g * v;
        };
        const float uL = ap4(L.tankLines[3], jL), uR = ap4(R.tankLines[3], jR);
        // Feedback is applied for the fourth time on this side, after ap2, ap3 and ap4. A value of
        // 0.779 therefore leaves about 0.37 per side. The offset keeps the loop from fading into
        // denormals.
        L.tankDelays[3].Write(fb * uL + offset);
        R.tankDelays[3].Write(fb * uR + offset);
        // The output is a signed mix of eight points along the loop, weighted by the program's
        // tankGains.
        tail[0][k] = k8[0] * aL + k8[1] * pL + k8[2] * eL + k8[3] * rL + k8[4] * iL + k8[5] * sL + k8[6] * jL + k8[7] * uL;
        tail[1][k] = k8[0] * aR + k8[1] * pR + k8[2] * eR + k8[3] * rR + k8[4] * iR + k8[5] * sR + k8[6] * jR + k8[7] * uR;
      }
    } else if (tankKind == 1) {
      // Moves a ramp up and down between 0 and 1, turning after it reaches or passes an end, so it
      // can overshoot by up to a step.
      auto advance = [](float& ramp, bool& up, float step) {
        if (up) {
          ramp += step;
          if (ramp >= 1.0f) up = false;
        } else {
          ramp -= step;
          if (ramp <= 0.0f) up = true;
        }
      };
      advance(rampA, rampAUp, stepA);
      advance(rampB, rampBUp, stepB);
      const float mA = 1.0f + rampA * md, mB = 1.0f + rampB * md;
      // The two ramps are swapped between the sides, so matching stages are stretched by different
      // amounts. Stages 1 and 3 keep a fixed length.
      const float factors[2][4] = {{mA, 1, mB, 1}, {mB, 1, mA, 1}};
      double dist[2][4];
      for (int side = 0; side < 2; ++side) {
        for (int s = 0; s < 4; ++s) {
          ModDelayLine& ap = channel[side].tankLines[s];
          dist[side][s] = Clamp(static_cast<double>(ratio) * ts * ts * channel[side].erSamples[2 * s] * factors[side][s],
                                1.0, std::max(ap.line.capacity, 1));
          // The fixed stages are read with Output, which needs a whole number; the modulated ones
          // get the exact distance in ReadFractional.
          if (s == 1 || s == 3) ap.line.distance = static_cast<int>(dist[side][s]);
        }
      }
      for (int k = 0; k < m; ++k) {
        const float xL = x[0][k], xR = x[1][k];
        const float aL = R.tankDelays[3].Output(), aR = L.tankDelays[3].Output();
        // All stage outputs are read before any line of this sample is written.
        const float L1 = L.tankLines[0].ReadFractional(dist[0][0]), R1 = R.tankLines[0].ReadFractional(dist[1][0]);
        const float L2 = L.tankLines[1].line.Output(), R2 = R.tankLines[1].line.Output();
        const float L3 = L.tankLines[2].ReadFractional(dist[0][2]), R3 = R.tankLines[2].ReadFractional(dist[1][2]);
        const float L4 = L.tankLines[3].line.Output(), R4 = R.tankLines[3].line.Output();
        // The all-pass stages are coupled: each side stores its own input plus the delayed output
        // of the other side, and pL and pR subtract the value stored opposite.
        float vL = aL + xL + g * R1, vR = aR + xR + g * L1;
        L.tankLines[0].line.Write(vL);
        R.tankLines[0].line.Write(vR);
        const float pL = L1 - g * vR, pR = R1 - g * vL;
        const float eL = L.tankDelays[0].Process(pL), eR = R.tankDelays[0].Process(pR);
        const float hL = static_cast<float>(L.filters[2].Process(L.filters[0].Process(eL)));
        const float hR = static_cast<float>(R.filters[2].Process(R.filters[0].Process(eR)));
        vL = fb * hL - g * R2;
        vR = fb * hR - g * L2;
        L.tankLines[1].line.Write(vL);
        R.tankLines[1].line.Write(vR);
        const float rL = g * vL + R2, rR = g * vR + L2;
        const float iL = L.tankDelays[1].Process(rL), iR = R.tankDelays[1].Process(rR);
        vL = fb * iL + xL + g * R3;
        vR = fb * iR + xR + g * L3;
        L.tankLines[2].line.Write(vL);
        R.tankLines[2].line.Write(vR);
        const float sL = R3 - g * vL, sR = L3 - g * vR;
        const float jL = L.tankDelays[2].Process(sL), jR = R.tankDelays[2].Process(sR);
        vL = fb * jL - g * R4;
        vR = fb * jR - g * L4;
        L.tankLines[3].line.Write(vL);
        R.tankLines[3].line.Write(vR);
        const float uL = g * vL + R4, uR = g * vR + L4;
        L.tankDelays[3].Write(fb * uL + offset);
        R.tankDelays[3].Write(fb * uR + offset);
        tail[0][k] = k8[0] * aL + k8[1] * pR + k8[2] * eL + k8[3] * rL + k8[4] * iL + k8[5] * sL + k8[6] * jL + k8[7] * uL;
        tail[1][k] = k8[0] * aR + k8[1] * pL + k8[2] * eR + k8[3] * rR + k8[4] * iR + k8[5] * sR + k8[6] * jR + k8[7] * uR;
      }
    } else {
      // The loop gain runs from about 0.72 to 0.99 over the feedback range, so it stays below 1
      // and the tail decays.
      const float dk = fb * fb * 0.29f + 0.7f;
      for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < m; ++k) x[side][k] = ReverbSaturate(x[side][k] * saturationIn);
      }
      for (int k = 0; k < m; ++k) {
        const float xL = x[0][k], xR = x[1][k];
        // Every line output of this sample is read before either side writes.
        const float XLo = L.tankDelays[3].Output(), XRo = R.tankDelays[3].Output();
        const float L1 = L.tankLines[0].line.Output(), R1 = R.tankLines[0].line.Output();
        const float L2 = L.tankLines[1].line.Output(), R2 = R.tankLines[1].line.Output();
        const float L3 = L.tankLines[2].line.Output(), R3 = R.tankLines[2].line.Output();
        const float L4 = L.tankLines[3].line.Output(), R4 = R.tankLines[3].line.Output();
        const float D1L = L.tankDelays[0].Output(), D2L = L.tankDelays[1].Output(), D3L = L.tankDelays[2].Output();
        const float D1R = R.tankDelays[0].Output(), D2R = R.tankDelays[1].Output(), D3R = R.tankDelays[2].Output();

        float v = xL - dk * XRo + g * R1;
        L.tankLines[0].line.Write(v);
        const float oL = static_cast<float>(L.tankLowShelf.Process(R1 - g * v));
        // The output is taken after the first stage and its low shelf. The remaining stages just
        // shape what returns through the loop, and tankGains play no part.
        tail[0][k] = oL;
        L.tankDelays[0].Write(oL);
        // Continues from D1L, read at the start of the sample, not from the value just written, so
        // each delay keeps its full length.
        v = D1L + g * R2;
        L.tankLines[1].line.Write(v);
        L.tankDelays[1].Write(R2 - g * v);
        v = D2L + g * L3;
        L.tankLines[2].line.Write(v);
        L.tankDelays[2].Write(L3 - g * v);
        v = D3L + g * L4;
        L.tankLines[3].line.Write(v);
        L.tankDelays[3].Write(static_cast<float>(L.tankHighShelf.Process(L4 - g * v)));

        // The right side uses XLo from before the left side's write above. Reading the line here
        // would give it a loop one sample shorter.
        v = xR - dk * XLo + g * L1;
        R.tankLines[0].line.Write(v);
        const float oR = static_cast<float>(R.tankLowShelf.Process(L1 - g * v));
        tail[1][k] = oR;
        R.tankDelays[0].Write(oR);
        v = D1R + g * L2;
        R.tankLines[1].line.Write(v);
        R.tankDelays[1].Write(L2 - g * v);
        v = D2R + g * R3;
        R.tankLines[2].line.Write(v);
        R.tankDelays[2].Write(R3 - g * v);
        v = D3R + g * R4;
        R.tankLines[3].line.Write(v);
        R.tankDelays[3].Write(static_cast<float>(R.tankHighShelf.Process(R4 - g * v)));
      }
      for (int side = 0; side < 2; ++side) {
        // Limits the tail to below 1.0 after the program's output gain.
        for (int k = 0; k < m; ++k) tail[side][k] = ReverbSaturate(tail[side][k] * saturationOut);
      }
    }

    for (int k = 0; k < m; ++k) {
      const float mixL = tail[0][k] * tailLevel + x[0][k] * earlyLevel;
      const float mixR = tail[1][k] * tailLevel + x[1][k] * earlyLevel;
      work[kMixL][k] = mixL;
      work[kMixR][k] = mixR;
      // wf sets the width: 1 keeps the channels apart, 0 puts their sum on both. With mixL = 1,
      // mixR = 0 and wf = 0.5, the wet parts are 1.0 on the left and 0.5 on the right.
      const float outL = (mixL * wf + (mixL + mixR) * (1.0f - wf)) * wet + in[0][k] * dry;
      const float outR = (mixR * wf + (mixL + mixR) * (1.0f - wf)) * wet + in[1][k] * dry;
      work[kOutL][k] = outL;
      work[kOutR][k] = outR;
      frame[2 * k] = outL;
      frame[2 * k + 1] = outR;
    }
    // Changing the sign each block keeps the added offset from building up as a constant level in
    // the feedback loops.
    offset = -offset;
    at += m;
  }
  return true;
}
