#pragma once
// Windowed-sinc low-pass taps for the engine's FIR filters, normalised to
// a DC gain just below 1 (0.9999).

// w[i] = 0.5 - 0.46 cos(2 pi i / (N - 1)), i = 0 .. N-1 (ends 0.04, middle
// 0.96); N is at least 2.
void RaisedCosineWindow(float* w, int n);
// sin(x) / x, 1 at 0.
float Sinc(float x);
// N taps of a low-pass whose cutoff x is a fraction of half the sample
// rate, centred on tap N/2; nothing happens without taps or for N <= 0.
void DesignLowPassFir(float* h, int n, float cutoff);
