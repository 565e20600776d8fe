#pragma once
// Equaliser band design (peak/notch, shelves, Butterworth low- and
// high-pass), each band normalised so that its gain far from the band is
// 1, and the magnitude curves of shelving and pass filters that damp
// impulse responses.

#include <cstdint>

// One band as the caller describes it.
struct EqBandParams {
  float gain;       // dB
  float frequency;  // Hz
  float q;
  int32_t kind;  // 0 peak (resonator), 1 low shelf, 2 high shelf, 3 peak (tangent), 4 low-pass, 5 high-pass
};

// One band as the equaliser's sample loop runs it. Kinds 0 .. 3: norm, c,
// k (kinds 1, 2: v = V - 1), (k + 1) c, g, 1 - g; kinds 4 and 5: b0, b1,
// b2, (k + 1) c, a1, a2. Design never touches the running state.
struct EqBandFilter {
  float coef[6];
  float state[8];
};

// Coefficients of one response filter: a biquad (b0, b1, b2, a1, a2) or a
// first-order shelf (b0, b1 and a1 = a; b2 = a2 = 0).
struct EqCoefficients {
  float a2, a1, b0, b1, b2;
};

// Running state of one tick filter, owned by its caller.
struct EqTickState {
  double x1, x2, y1, y2;
};

// Designs count bands at the engine rate, five at a time.
void DesignEqBands(const EqBandParams* params, EqBandFilter* filters, int count);
// How DesignEqBands splits count bands into design calls of at most five:
// the sizes into sizes (room for count / 5 + 1), the number of calls.
int EqBandGroupSizes(int count, int* sizes);

// Multiplies the normalised magnitude response of one filter (type 1
// low-pass, 2 high-pass, 3 high shelf, 4 low shelf) into curve[0 .. n];
// rec receives the coefficients.
void FilterResponseCurve(float frequency, float gainDb, int type, float* curve, int n, int limit,
                         int sampleRate, EqCoefficients* rec);
// curve[0 .. n/2] = the combined response of the two dampings (0 .. 100,
// 100 = none).
void DampingCurve(float dampingA, float dampingE, float* curve, int n, int shape, int sampleRate,
                  EqCoefficients* recA, EqCoefficients* recE);

// One sample through a filter; first = 0 starts from zero state.
float HighShelfTick(EqTickState* state, int first, float x, float scale, const EqCoefficients* c);
float LowShelfTick(EqTickState* state, int first, float x, float scale, const EqCoefficients* c);
float BiquadTick(EqTickState* state, int first, float x, const EqCoefficients* c);
