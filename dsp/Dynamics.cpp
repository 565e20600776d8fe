// The dynamics effect's set-up and static curve.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/Dynamics.h"
#include "dsp/Engine.h"

namespace {

// Index of a level: -2.5 L truncated toward zero, clamped to the table.
int LevelIndex(float level) {
  // Truncation picks the louder neighbour: -20.3 dB gives 50.75 and so entry 50, which stands for
  // -20 dB. Levels above 0 dB share entry 0 and those below -102 dB share entry 255.
  const int i = static_cast<int>(-2.5f * level);
  return std::clamp(i, 0, 255);
}

// Gain that moves input index i to output index o, the output never above
// 0 dB.
float IndexGain(int i, float o) {
  // One index step is 0.4 dB, so the gain in dB is (i - o) / 2.5. Moving i = 50 (-20 dB) to o = 40
  // (-16 dB) gives 10^0.2, about 1.585 or +4 dB.
  return static_cast<float>(std::pow(10.0, (std::max(o, 0.0f) - static_cast<float>(i)) / -50.0));
}

// ln(1 + t/1000) for a time in ms. A time of 0 (allowed: it picks the
// shortest update interval) or less would make the logarithm 0 or
// undefined and the coefficient infinite; such times count as 1 ms, the
// floor the limiter's rise coefficient already uses.
double TimeLog(double ms) { return ms > 0.0 ? std::log(1.0 + ms / 1000.0) : std::log(1.001); }

// 20 log10 of a model value; values that are not positive are raised to
// 1e-5 first.
float ModelDb(double v) { return static_cast<float>(20.0 * std::log10(v > 1e-5 ? v : 1e-5)); }

// The fit's logarithm: values that are not positive count as the smallest
// normal float.
double FitDb(double v) { return 20.0 * std::log10(v > 0.0 ? v : 1.1754944e-38); }

}  // namespace

// Derives the coefficients first, then shapes the parameters if asked, then applies the overrides
// of time mode 7, and builds the table last from whatever parameters remain. An `a` of 0 selects
// factors of 2 for S and W; otherwise S is 1 and W is `a` itself.
void SetupDynamics(DynamicsState* s, int a) {
  const int S = a != 0 ? 1 : 2;
  const int W = a != 0 ? a : 2;
  const double fs = GetEngineSampleRate();
  // Automatic shaping reads the linear knee, which must follow the knee in
  // every time mode, not only in the ramp modes that use it themselves.
  s->centerLinear = static_cast<float>(std::pow(10.0, s->center / 20.0));
  // In these modes the two coefficient fields hold ramp lengths in samples, not smoothing factors:
  // 10 ms at 44100 Hz is 441, or 882 when `a` is 0. The update interval and the gain coefficients
  // are left as they were.
  if (s->time_mode == 3 || s->time_mode == 6) {
    double attackLen = fs * s->attack / 1000.0;
    double releaseLen = fs * s->release / 1000.0;
    if (a == 0) {
      attackLen *= 2;
      releaseLen *= 2;
    }
    s->attackCoef = static_cast<float>(attackLen);
    s->releaseCoef = static_cast<float>(releaseLen);
    s->lookAheadLength = s->holdCounter = static_cast<int32_t>(std::min(attackLen, releaseLen));
  } else {
    // A longer time gives a smaller factor. With W = 2, 44100 Hz and a 10 ms attack, 8.8 / 88200 /
    // ln(1.01) is about 0.01.
    const double m = 8.8 / (W * fs);
    s->attackCoef = static_cast<float>(m / TimeLog(s->attack));
    s->releaseCoef = static_cast<float>(m / TimeLog(s->release));
    s->lookAheadLength = static_cast<int32_t>(std::min(s->attack, s->release) / 1000.0 * fs);
    s->limiterFallCoef = static_cast<float>((S == 2 ? 1763.9999605715275 : 3527.999921143055) / fs);
    // The release is floored at 1 ms here, whereas TimeLog replaces just times of 0 or less; a
    // release of 0.5 ms therefore counts as 1 ms on this line but as 0.5 ms above.
    const double riseNum = 8.8 / (S * fs) * 0.1;
    s->limiterRiseCoef =
        static_cast<float>(riseNum / (s->release > 1.0f ? std::log(1.0 + s->release / 1000.0) : std::log(1.001)));
    int interval;
    // The shorter of the two times decides: attack 10 ms with release 200 ms gives 4. S then
    // doubles it to 8 when `a` is 0.
    if (s->attack < 2.0f || s->release < 2.0f) {
      interval = 1;
    } else if (s->attack < 40.0f || s->release < 40.0f) {
      interval = 4;
    } else {
      interval = 8;
    }
    s->updateInterval = S * interval;
    // The doubled interval and the halved constant cancel, so both layouts get 4.4 * interval /
    // fs. At 44100 Hz with interval 4 and a 10 ms attack the rise coefficient is about 0.04.
    const double num = (S == 2 ? 2.2 / fs : 4.4 / fs) * s->updateInterval;
    s->gainRiseCoef = static_cast<float>(num / TimeLog(s->attack));
    s->gainFallCoef = static_cast<float>(num / TimeLog(s->release));
  }
  // Shaping overwrites the very parameters it starts from, such as the make-up gain and soft
  // width. Moving on to mode 2 keeps the next set-up from shaping the shaped values again. It
  // reads centerLinear, so that has to be current by now.
  if (s->comp_mode == 1) {
    AutoShapeDynamics(s, 1.0f);
    s->comp_mode = 2;
  }
  // Relies on the update interval set in the branch above, which mode 7 takes. It replaces the
  // gain coefficients, counting half the release time, and takes the look-ahead from the attack
  // alone.
  if (s->time_mode == 7) {
    const double num = 2.2 / fs * S * s->updateInterval;
    s->gainRiseCoef = static_cast<float>(num / TimeLog(s->attack));
    s->gainFallCoef = static_cast<float>(num / TimeLog(0.5 * s->release));
    s->gateHysteresis = 5.0f;
    s->lookAheadLength = static_cast<int32_t>(s->attack / 1000.0 * fs * S);
    DesignDynamicsHighPass(s, 1000.0f, W, static_cast<int>(fs));
  }
  // Needed even after shaping: the fit leaves the table of its last trial, built in some types
  // with the gate switched off, and the types without a fit build no table at all.
  BuildDynamicsCurve(s);
}

// Fills the table with the make-up gain, overwrites the sloped segments, then applies limiter,
// gate and soft-knee smoothing in that order, so each stage overrides the one before. limitIn is
// the input level at which the output meets the limiter ceiling.
void BuildDynamicsCurve(DynamicsState* s) {
  const float g = s->comp_gain;
  float* table = s->gainTable;
  const float fill = static_cast<float>(std::pow(10.0, g / 20.0));
  for (int i = 0; i < 256; ++i) table[i] = fill;

  float limitIn;
  if (s->typ == 2) {
    const float t = std::max(s->threshold, -80.0f);
    const float w = g + s->center - (s->center - t) * s->ratio;
    // v is the input at which the drawn line stops, moved up if the output would fall under -80
    // dB. With knee -20, ratio 2, no make-up and gate -60, the output there would be -100, so v
    // becomes -50 and A -80.
    const float v = w < -80.0f ? (-80.0f - (g + s->center)) / s->ratio + s->center : t;
    const float A = s->center < v ? g + v : std::max(w, -80.0f);
    limitIn = s->limit_thres - g;
    if (s->center >= limitIn) limitIn = v - (A - s->limit_thres) / s->ratio;
    const float qv = -2.5f * s->center;
    // Below the knee the output falls `ratio` dB per input dB. With knee -20 and ratio 2, input
    // -40 (i = 100) maps to index 150, or -60 dB, a gain of 0.1. Entries above the knee keep the
    // make-up gain.
    for (int i = LevelIndex(s->threshold); i >= LevelIndex(s->center); --i) {
      table[i] = IndexGain(i, i * s->ratio + (1.0f - s->ratio) * qv - 2.5f * g);
    }
    const float pts[6] = {s->center, g + s->center, v, A, limitIn, s->limit_thres};
    std::memcpy(s->curvePoints, pts, sizeof pts);
  } else if (std::fabs(s->center - s->expan_thres) < 1e-6f) {
    limitIn = s->limit_thres - g;
    const float pts[6] = {s->center, g + s->center, s->expan_thres, g + s->expan_thres, limitIn, s->limit_thres};
    std::memcpy(s->curvePoints, pts, sizeof pts);
  } else if (s->center > s->expan_thres) {
    const float sv = -2.5f * s->expan_thres;
    const float q = -2.5f * s->center;
    const float E = (1.0f - s->expan_ratio) * sv - 2.5f * g;
    const float I = q * s->expan_ratio + E - q / s->ratio;
    const int ic = LevelIndex(s->center);
    for (int i = LevelIndex(s->expan_thres); i >= ic; --i) table[i] = IndexGain(i, i * s->expan_ratio + E);
    for (int j = ic; j >= 0; --j) table[j] = IndexGain(j, j / s->ratio + I);
    const float A = (s->center - s->expan_thres) * s->expan_ratio + g + s->expan_thres;
    // Inverts the segment in which the ceiling lies. In the example above A is -30: a ceiling of
    // -28 gives input -12 on the upper segment, a ceiling of -35 gives -30 on the middle one.
    if (s->limit_thres > A) {
      limitIn = (s->limit_thres - A) * s->ratio + s->center;
    } else if (s->limit_thres > g + s->expan_thres) {
      limitIn = (s->limit_thres - (g + s->expan_thres)) / s->expan_ratio + s->expan_thres;
    } else {
      limitIn = s->limit_thres - g;
    }
    const float pts[6] = {s->center, std::min(A, 0.0f), s->expan_thres, g + s->expan_thres, limitIn, s->limit_thres};
    std::memcpy(s->curvePoints, pts, sizeof pts);
  } else {
    // The same construction with the knees swapped: slope 1/ratio runs from the compressor knee to
    // the expander knee and expan_ratio applies above it. D fixes the lower joint and H the upper
    // one.
    const float sv = -2.5f * s->expan_thres;
    const float q = -2.5f * s->center;
    const float D = (1.0f - 1.0f / s->ratio) * q - 2.5f * g;
    const float H = sv / s->ratio + D - sv * s->expan_ratio;
    const int ie = LevelIndex(s->expan_thres);
    for (int i = LevelIndex(s->center); i >= ie; --i) table[i] = IndexGain(i, i / s->ratio + D);
    for (int j = ie; j >= 0; --j) table[j] = IndexGain(j, j * s->expan_ratio + H);
    const float A = (s->expan_thres - s->center) / s->ratio + g + s->center;
    if (s->limit_thres > A) {
      limitIn = (s->limit_thres - A) / s->expan_ratio + s->expan_thres;
    } else if (s->limit_thres > g + s->center) {
      limitIn = (s->limit_thres - (g + s->center)) * s->ratio + s->center;
    } else {
      limitIn = s->limit_thres - g;
    }
    const float pts[6] = {s->center, g + s->center, s->expan_thres, std::min(A, 0.0f), limitIn, s->limit_thres};
    std::memcpy(s->curvePoints, pts, sizeof pts);
  }

  // Limiter: from the limit input up, the output is the ceiling.
  const int lastLimited = static_cast<int>(-2.5f * limitIn);
  for (int i = 0; i <= std::min(lastLimited, 255); ++i) {
    table[i] = static_cast<float>(std::pow(10.0, (s->limit_thres + i / 2.5) / 20.0));
  }
  // Comes after the limiter so that the gate wins where both apply. A threshold of -60 silences
  // entries 150 to 255.
  if (s->threshold > -100.0f) {
    for (int i = 255; i >= LevelIndex(s->threshold); --i) table[i] = 0.0f;
  }
  s->gateLevelCopy = s->threshold;
  s->displayFloor = -80.0f;
  s->limitPointIn = 0.0f;
  s->limitPointOut = s->limit_thres;
  std::memcpy(s->rawGainTable, table, sizeof s->rawGainTable);

  // Smooths output levels rather than gains, with weight 1/soft, once from quiet to loud and once
  // back, so the lag of one pass is countered by the other. The first pass needs its own array
  // because outLevel still reads the table.
  if (s->soft > 1.0f) {
    float smoothed[256];
    auto outLevel = [&](int i) {
      // A closed gate has gain 0 and no finite logarithm, so it counts as a fixed -107 dB output.
      return table[i] > 0.0f ? static_cast<float>(20.0 * std::log10(table[i]) - i / 2.5) : -107.0f;
    };
    float c = outLevel(255);
    for (int i = 255; i >= 0; --i) {
      c = c + (outLevel(i) - c) / s->soft;
      smoothed[i] = c;
    }
    // This writes the clamped threshold back to the state; callers that need the earlier value
    // must save it. The loop below stops at the gate's index, so quieter entries keep their zero
    // gain.
    s->threshold = std::clamp(s->threshold, -100.0f, 0.0f);
    float t = smoothed[0];
    for (int i = 0; i <= 255 && i <= -2.5f * s->threshold; ++i) {
      t = t + (smoothed[i] - t) / s->soft;
      table[i] = static_cast<float>(std::pow(10.0, (i / 2.5 + t) / 20.0));
    }
  }
}

// Gain of the ideal curve at the linear input modelLevel, which the fit compares the table with.
// Above the knee modelQ, types 3 and 5 hold the output at the knee, type 7 adds a reduced slope,
// and the others follow a straight line through full scale (1 in, 1 out).
float ModelGain(DynamicsState* s) {
  const float x = s->modelLevel;
  const float q = s->modelQ;
  float gain;
  if (s->threshold > -100.0f && s->modelThresholdProduct > x) return 0.0f;
  if (x > q) {
    if (s->typ == 3 || s->typ == 5) {
      gain = q / x;
    } else if (s->typ == 7) {
      gain = ((x - q) / ((1.0f - q) * s->ratio) + q) / x;
    } else {
      gain = (s->modelK * x + s->modelOffset) / x;
    }
  } else {
    gain = s->modelGainBelowKnee;
  }
  if (s->typ == 5) gain *= s->modelFactor;
  return gain;
}

void AutoShapeDynamics(DynamicsState* s, float x) {
  const float c = s->centerLinear / x;
  const float keptThreshold = s->threshold;
  auto setK = [&](float p, float q) {
    s->modelP = p;
    s->modelQ = q;
    // The small excess over 1 keeps the division finite for a knee at full scale. p = 0.5 and q =
    // 0.25 give a slope of about 0.667 and an offset of 0.333.
    s->modelK = (1.0f - p) / (1.00001f - q);
    s->modelOffset = 1.0f - s->modelK;
  };
  switch (s->typ) {
    case 1: {
      s->modelGainBelowKnee = s->ratio;
      // Here the knee setting is the output level, and the input knee lies `ratio` lower. Knee -12
      // dB with ratio 4 puts the input knee near -24 dB and the make-up at +12 dB. The make-up
      // must be taken before the fit, which overwrites center.
      const float p = s->centerLinear / x;
      setK(p, p / s->ratio);
      s->modelThresholdProduct = static_cast<float>(std::pow(10.0, s->threshold / 20.0) * x);
      s->limit_thres = 0.0f;
      s->soft = 1.0f;
      const float qx = s->modelQ * x;
      s->comp_gain = qx > 0.0f ? s->center - ModelDb(qx) : 0.0f;
      // The gate is switched off for the fit, since zeroed entries would count as curve error, and
      // restored afterwards.
      s->threshold = -100.0f;
      FitDynamicsCurve(s, ModelDb(qx), 1);
      s->threshold = keptThreshold;
      break;
    }
    case 2: {
      s->modelGainBelowKnee = 1.0f / s->ratio;
      const float q = s->centerLinear / x;
      setK(q / s->ratio, q);
      s->limit_thres = 0.0f;
      s->soft = 1.0f;
      s->comp_gain = ModelDb(s->modelP * x) - s->center;
      FitDynamicsCurve(s, ModelDb(q * x), 2);
      break;
    }
    case 3:
    case 5: {
      // Saved because center is zeroed below. Equal knees and unit ratios make the table flat,
      // leaving the limiter to do the shaping: type 3 puts the ceiling at the old knee, type 5
      // raises the signal so that the old knee reaches 0 dB.
      const float oldCenter = s->center;
      s->modelGainBelowKnee = 1.0f;
      setK(c, c);
      s->ratio = s->expan_ratio = 1.0f;
      s->center = s->expan_thres = 0.0f;
      if (s->typ == 3) {
        s->comp_gain = 0.0f;
        s->limit_thres = ModelDb(s->modelQ * x);
      } else {
        s->modelFactor = static_cast<float>(1.0 / std::pow(10.0, (oldCenter + 0.1) / 20.0));
        s->limit_thres = 0.0f;
        s->comp_gain = -ModelDb(s->modelQ * x);
      }
      s->soft = 1.0f;
      break;
    }
    case 4:
    case 6:
      s->modelP = s->modelQ = s->modelGainBelowKnee = 1.0f;
      break;
    case 7:
      s->modelGainBelowKnee = 1.0f;
      setK(c, c);
      s->limit_thres = 0.0f;
      s->soft = 1.0f;
      s->comp_gain = 0.0f;
      s->threshold = -100.0f;
      FitDynamicsCurve(s, s->center, 1);
      s->threshold = keptThreshold;
      break;
    default:
      break;
  }
}

// Searches for the second knee, then for the soft width, rebuilding the table for each trial and
// summing squared gain differences from the model. Both searches shorten their step after an
// improvement and turn round otherwise. The state ends up with the last trial's values.
float FitDynamicsCurve(DynamicsState* s, float x, int variant) {
  double R[256];
  for (int i = 0; i < 256; ++i) {
    s->modelLevel = static_cast<float>(std::pow(10.0, -i / 50.0));
    R[i] = ModelGain(s);
  }
  auto error = [&] {
    double e = 0.0;
    for (int i = 255; i >= 1; --i) {
      const double d = R[i] - s->gainTable[i];
      e += d * d;
    }
    return e;
  };
  const double Ox = FitDb(R[LevelIndex(x)]) + x;
  const double O0 = FitDb(R[0]);

  // z is the upper knee, between x and 0 dB. It is negative, so growing it moves the knee to
  // quieter levels: from -12, a first improved round steps by a third to -16.
  double z = 0.5 * x;
  bool up = true;
  double divisor = 2.0;
  double previous = 1.0;
  for (int round = 0; round < 100; ++round) {
    // A knee at 0 dB leaves no segment to measure a slope on; such a round
    // changes nothing rather than writing a division by zero into the curve.
    if (z != x && z != 0.0) {
      const double Oz = FitDb(R[LevelIndex(static_cast<float>(z))]) + z;
      // Slopes of the model's output between the knees and from z to 0 dB. Outputs of -12 at x =
      // -24, -8 at z = -12 and 0 at 0 dB give 0.333 and 0.667; variant 1 stores these as ratio 3
      // and expan_ratio 0.667.
      const double slope1 = (Oz - Ox) / (z - x);
      const double slope2 = (O0 - Oz) / -z;
      if (variant == 1) {
        s->expan_ratio = static_cast<float>(slope2);
        s->expan_thres = static_cast<float>(z);
        s->center = x;
        s->ratio = static_cast<float>(1.0 / slope1);
      } else {
        s->expan_ratio = static_cast<float>(slope1);
        s->expan_thres = x;
        s->center = static_cast<float>(z);
        s->ratio = static_cast<float>(1.0 / slope2);
      }
      BuildDynamicsCurve(s);
      const double e = error();
      if (e < previous) {
        divisor += 1.0;
      } else {
        up = !up;
      }
      previous = e;
    } else {
      up = !up;
    }
    z *= up ? (1.0 + 1.0 / divisor) : (1.0 - 1.0 / divisor);
  }

  double r = 5.0;
  up = true;
  divisor = 2.0;
  for (int round = 0; round < 100; ++round) {
    // The first trial uses width 4. Widths of 1 or less skip the smoothing in the table build, so
    // they stand for a hard knee.
    s->soft = static_cast<float>(std::max(r - 1.0, 0.5));
    BuildDynamicsCurve(s);
    const double e = error();
    if (e < previous) {
      divisor += 0.5;
    } else {
      up = !up;
    }
    previous = e;
    r *= up ? (1.0 + 1.0 / divisor) : (1.0 - 1.0 / divisor);
  }
  return static_cast<float>(r);
}

void DesignDynamicsHighPass(DynamicsState* s, float fc, int a, int b) {
  const double rate = static_cast<double>(a) * b;
  // Second-order Butterworth high-pass by the bilinear transform; the tangent pre-warps the
  // cutoff, which must stay below half of a * b. The numerator sums to zero, so a constant input
  // is removed. The filter memory is cleared too, so a new design starts from rest.
  const double K = std::tan(M_PI * fc / rate);
  const double n = 1.0 + std::sqrt(2.0) * K + K * K;
  s->hpB0 = static_cast<float>(1.0 / n);
  s->hpB1 = static_cast<float>(-2.0 / n);
  s->hpB2 = static_cast<float>(1.0 / n);
  s->hpA1 = static_cast<float>(2.0 * (K * K - 1.0) / n);
  s->hpA2 = static_cast<float>((1.0 - std::sqrt(2.0) * K + K * K) / n);
  s->hpW1 = s->hpW2 = s->hpY1 = s->hpY2 = s->hpLast = 0.0f;
}

void ResetDynamics(DynamicsState* s) {
  // Run this after the set-up: it takes over the look-ahead length and limiter ceiling found
  // there. Gains start at 1, so the first samples are not faded in.
  s->holdCounter = s->lookAheadLength;
  s->heldPeak = s->runningPeak = 0.0f;
  s->rampGain = 1.0f;
  s->rampStep = 0.0f;
  s->prevHeldPeak = -1.0f;
  // Sample units: a ceiling of -6 dB becomes about 16422. The channel loop below copies it.
  s->limiterCeiling = static_cast<float>(std::pow(10.0, s->limit_thres / 20.0) * 32767.0);
  s->envelope = 0.0f;
  s->gainState = 1.0f;
  s->currentGain = 1.0f;
  s->prevTableGain = 0.0f;
  s->intervalCounter = 0;
  for (DynamicsLimiterChannel& l : s->limiter) {
    l.heldPeak = s->limiterCeiling;
    l.holdCounter = 0.0f;
    l.targetGain = 1.0f;
    l.currentGain = 1.0f;
    l.lastDiff = 0.0f;
    l.writePos = l.readPos = 0;
    l.active = 0;
  }
}

float DynamicsBiquad(DynamicsState* s, float x) {
  // A near-zero input clears the memory, so silence leaves no decaying tail; the next louder
  // sample starts the filter from rest.
  if (std::fabs(x) < 1e-4f) {
    s->hpW1 = s->hpW2 = s->hpY1 = s->hpY2 = 0.0f;
    return 0.0f;
  }
  const float w = x - s->hpA1 * s->hpW1 - s->hpA2 * s->hpW2;
  float y = s->hpB0 * w + s->hpB1 * s->hpW1 + s->hpB2 * s->hpW2;
  // The older delay has to be shifted before the newer one is overwritten.
  s->hpW2 = s->hpW1;
  s->hpW1 = w;
  if (std::fabs(y) < 1e-7f) y = 0.0f;
  s->hpY2 = s->hpY1;
  s->hpY1 = y;
  s->hpLast = y;
  return y;
}

bool IsDspRealtime() { return true; }
