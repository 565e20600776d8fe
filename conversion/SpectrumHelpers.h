#pragma once
// Numeric helpers of the equaliser curves and the sound-driven pictures: a
// second-order all-pass section, the mix of a signal with its all-pass
// output, an in-place magnitude spectrum (radix 2, decimation in
// frequency) and a conversion to decibels.

// The state of one all-pass section: the previous two scaled inputs and
// the previous two outputs.
struct SAllpassState {
  float u1 = 0.0f;
  float u2 = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
};

// One sample: u = x * gain; y = d*u + c*(d+1)*u1 + u2 - c*(d+1)*y1 - d*y2
// (in double precision); with `resume` false the previous values count as
// 0. Outputs below 0.001 in size are kept as 0 for the next step.
float AllpassStep(SAllpassState& state, bool resume, float x, float gain, float c, float d);
// The same over one process-wide state (one caller at a time).
float AllpassStep(bool resume, float x, float gain, float c, float d);
// (x - ap) * (1 - k) + (x + ap) * k.
float AllpassMix(float x, float ap, float k);
// Transforms the 2^stages points in place and leaves |X[i]| / N in `re`
// (`im` is overwritten). `angle` pi gives the forward transform. Returns
// the number of points; 0 (nothing changed) for missing arrays or stages
// outside 0..24.
int MagnitudeSpectrum(float* re, float* im, int stages, float angle);
// 512 values in place: raised to `floor` when below it, then
// 20 * log10(value / reference). Returns how many had value / reference
// <= 0 (their result is -infinity or not a number); no box is shown.
int ToDecibels(float values[512], float reference, float floor);
