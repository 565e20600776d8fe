#pragma once
// The dynamics effect (compressor, expander, gate and limiter in one unit):
// its flat state record, the set-up of per-sample coefficients, the static
// gain curve as a 256-point table, automatic curve shaping, the side-chain
// high-pass, and the block processor that runs it all.
//
// Levels are dB relative to full scale (sample value 32767); gains are
// linear factors. Table entry i holds the gain for an input level of
// -i/2.5 dB (0.4 dB steps, 0 down to -102 dB).
//
// Locks: none; a state record is its owner's, who serialises the calls.

#include <cstdint>

constexpr int kDynamicsMaxChannels = 8;

// The look-ahead limiter of one channel stream.
struct DynamicsLimiterChannel {
  float heldPeak;     // initially the limiter ceiling
  float holdCounter;  // samples since the peak
  float targetGain;
  float currentGain;
  float lastDiff;
  int32_t writePos;  // delay-line positions
  int32_t readPos;
  uint8_t active;
};

struct DynamicsState {
  float attack;       // ms
  float release;      // ms
  float center;       // compressor knee, dB
  float expan_thres;  // expander knee, dB
  float ratio;        // slope above the knee is 1/ratio
  float expan_ratio;  // slope between the two knees
  float threshold;    // gate, dB; -100 and below: no gate
  float limit_thres;  // limiter ceiling, dB
  float gainTable[256];
  float rawGainTable[256];  // before soft-knee smoothing
  float gateLevelCopy;      // threshold at the last build
  float displayFloor;       // always -80
  float curvePoints[6];     // three (in dB, out dB) break points
  float limitPointIn;       // always 0
  float limitPointOut;      // limit_thres
  float soft;               // soft-knee width (1: hard knee)
  int32_t typ;              // curve model of automatic shaping, 1 .. 7
  int32_t comp_mode;        // 1: shape once, then 2; 3: limiter stage on
  int16_t time_mode;        // detector kind, 1 .. 7
  float attackCoef;         // smoothing factor, or ramp length in samples (time modes 3, 6)
  float releaseCoef;
  float limiterFallCoef;
  float limiterRiseCoef;
  float centerLinear;  // 10^(center/20)
  float modelThresholdProduct;
  float modelGainBelowKnee;
  float modelP;  // knee levels
  float modelQ;
  float modelK;       // slope
  float modelOffset;  // 1 - k
  float runningPeak;
  float heldPeak;
  float prevHeldPeak;  // -1: the next block primes its detectors first
  float modelLevel;
  float modelFactor;
  float limiterCeiling;  // sample units
  float rampGain;
  float rampStep;
  int32_t lookAheadLength;
  int32_t holdCounter;
  float volband;
  float comp_gain;  // make-up gain, dB
  float gainRiseCoef;
  float gainFallCoef;
  int32_t updateInterval;
  int32_t intervalCounter;
  float currentGain;
  float envelope;
  float gainState;
  float prevTableGain;  // time mode 7: gate open 1 or closed 0
  DynamicsLimiterChannel limiter[kDynamicsMaxChannels];
  float blockGainChange;  // dB
  float gateHysteresis;
  float hpB0, hpB1, hpB2;
  float hpA1, hpA2;
  float hpW1, hpW2, hpY1, hpY2, hpLast;
};

void SetupDynamics(DynamicsState* state, int channelsOrZero);
void BuildDynamicsCurve(DynamicsState* state);
void AutoShapeDynamics(DynamicsState* state, float scale);
float FitDynamicsCurve(DynamicsState* state, float levelDb, int variant);
float ModelGain(DynamicsState* state);
void DesignDynamicsHighPass(DynamicsState* state, float cutoffHz, int factorA, int factorB);
void ResetDynamics(DynamicsState* state);

// One sample through the side-chain high-pass.
float DynamicsBiquad(DynamicsState* state, float x);
bool IsDspRealtime();

// The owner's look-ahead ring: per channel a ring start, a current read
// position and a consumed-sample counter; one length and one capacity.
struct DynamicsRing {
  float* start[kDynamicsMaxChannels];
  float* position[kDynamicsMaxChannels];
  int64_t consumed[kDynamicsMaxChannels];
  int32_t length;    // samples
  int32_t capacity;  // usable look-ahead, samples
};

// The owner's meter snapshot: 255 points of five floats (input / 32767,
// output / 32767, ...), an in-use byte and an enable switch.
struct DynamicsMeterSnapshot {
  float points[256][5];
  uint8_t inUse;
  uint8_t enabled;
};

// What the block processor reads of its owner.
struct DynamicsOwner {
  float* limiterDelay[kDynamicsMaxChannels];  // at least G + 1 floats each
  DynamicsMeterSnapshot* snapshot;             // or null
};

// Mean of 20 log10(out / in) over the points whose input and output are
// both non-zero, divided by 256.
float MeanLevelChange(const float (*points)[5]);

int ProcessDynamicsBlock(DynamicsState* state, float** channels, int count, int channelCount,
                         float unused1, int unusedFlag, int lookAheadLimit, int unused2,
                         int interleaved, DynamicsRing* ring, DynamicsOwner* owner);
