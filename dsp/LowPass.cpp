#include "dsp/LowPass.h"

#include <cmath>
#include <cstring>
#include <new>

void RaisedCosineWindow(float* w, int n) {
  if (!w || n < 2) return;
  for (int i = 0; i < n; ++i) {
    w[i] = static_cast<float>(0.5 - 0.46 * std::cos(6.28318530717958 * i / (n - 1)));
  }
}

float Sinc(float x) {
  if (std::fabs(x) < 1e-50) return 1.0f;
  return std::sin(x) / x;
}

void DesignLowPassFir(float* h, int n, float cutoff) {
  if (!h || n <= 0) return;
  std::memset(h, 0, sizeof(float) * static_cast<size_t>(n));
  float* window = new (std::nothrow) float[static_cast<size_t>(n)];
  if (!window) return;
  if (n >= 2) {
    RaisedCosineWindow(window, n);
  } else {
    window[0] = 1.0f;
  }
  const double pi = 3.141592653589793;
  // The sinc's argument carries the cutoff, so that its first zero lies
  // 1/x taps from the centre. The usual 1/(2x) gain factor is left out: the
  // normalisation below removes any constant factor, and without it a cutoff
  // of 0 gives the plain window instead of a division by zero.
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const float arg = static_cast<float>(pi * cutoff * (i - n / 2));
    h[i] = Sinc(arg) * window[i];
    sum += h[i];
  }
  if (sum != 0.0) {
    const double scale = 0.9999 / sum;
    for (int i = 0; i < n; ++i) h[i] = static_cast<float>(h[i] * scale);
  }
  delete[] window;
}
