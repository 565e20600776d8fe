#include "dsp/Fft.h"

#include <cmath>
#include <system_error>
#include <vector>

#include "platform/outside/Tarsel/Tarsel.h"

CRITICAL_SECTION FftLock;
float Log10Of2 = static_cast<float>(std::log10(2.0));

namespace {

// Creates FftLock at static initialisation and deletes it at exit.
struct FftLockOwner {
  FftLockOwner() {
    if (!InitializeCriticalSectionAndSpinCount(&FftLock, 0)) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "FftLock");
    }
  }
  ~FftLockOwner() { DeleteCriticalSection(&FftLock); }
};
FftLockOwner g_fftLockOwner;

}  // namespace

int FftOrderOf(int length) {
  // Powers of two (what callers pass) give their exponent directly; the
  // rounding formula below gives the same value for them.
  if (length > 0 && (length & (length - 1)) == 0) return __builtin_ctz(static_cast<unsigned>(length));
  const float l2 = Log10Of2 != 0.0f ? Log10Of2 : static_cast<float>(std::log10(2.0));
  return static_cast<short>(static_cast<int>(std::log10(static_cast<float>(length)) / l2 + 0.5f));
}

int RealFftForward(float* buffer, int length) {
  const int order = FftOrderOf(length);
  EnterCriticalSection(&FftLock);
  nspsRealFft(buffer, order, tarsel::kForward);
  LeaveCriticalSection(&FftLock);
  return 0;
}

void CcsFftInverse(float* buffer, int length) {
  const int order = FftOrderOf(length);
  EnterCriticalSection(&FftLock);
  nspsCcsFft(buffer, order, tarsel::kInverse);
  LeaveCriticalSection(&FftLock);
}

void PrepareFft(int length) {
  const int order = FftOrderOf(length);
  EnterCriticalSection(&FftLock);
  TarselPrepareFft(order);
  LeaveCriticalSection(&FftLock);
}

void MagnitudeSpectrum(float* buffer, int length) {
  RealFftForward(buffer, length);
  const int half = length / 2;
  const float n = static_cast<float>(length);
  // Bin k is read from floats 2k, 2k + 1 before float k is written.
  for (int k = 0; k <= half; ++k) {
    const float re = buffer[2 * k];
    const float im = buffer[2 * k + 1];
    buffer[k] = std::sqrt(re * re + im * im) / n;
  }
  for (int i = half + 1; i < length; ++i) buffer[i] = 0.0f;
}

void ComputeFFTMagnitudes(float* real, float* imag, int order, float) {
  if (real == nullptr || order < 1 || order > 20) return;
  const int n = 1 << order;
  const int half = n / 2;
  // The two real transforms of the real and imaginary parts: X = A + iB.
  // Kept per thread, so a caller that transforms every frame allocates once.
  thread_local std::vector<float> a, b;
  a.assign(real, real + n);
  a.resize(static_cast<size_t>(n) + 2);
  RealFftForward(a.data(), n);
  bool complexInput = false;
  for (int i = 0; imag != nullptr && i < n && !complexInput; ++i) complexInput = imag[i] != 0.0f;
  if (complexInput) {
    b.assign(imag, imag + n);
    b.resize(static_cast<size_t>(n) + 2);
    RealFftForward(b.data(), n);
  }
  const float scale = static_cast<float>(n);
  for (int k = 0; k < n; ++k) {
    // Bins above N/2 are the conjugates of bins N - k of each real transform.
    const int m = k <= half ? k : n - k;
    const float sign = k <= half ? 1.0f : -1.0f;
    const float ar = a[2 * m], ai = sign * a[2 * m + 1];
    float re = ar, im = ai;
    if (complexInput) {
      const float br = b[2 * m], bi = sign * b[2 * m + 1];
      re = ar - bi;
      im = ai + br;
    }
    real[k] = std::sqrt(re * re + im * im) / scale;
  }
}

void DecimateSpectrum(float* source, float* destination, int length, int mode) {
  float* dst = destination ? destination : source;
  const int h = length / 2;
  if (mode == 0) {
    for (int j = 0; j < h; ++j) {
      const float re = source[4 * j];
      const float im = source[4 * j + 1];
      dst[2 * j] = re;
      dst[2 * j + 1] = im;
    }
    for (int i = length + 1; i < 2 * length; ++i) dst[i] = 0.0f;
  } else if (mode == 1) {
    for (int j = 0; j < h; ++j) dst[j] = source[2 * j];
    for (int i = length; i < 2 * length; ++i) dst[i] = 0.0f;
  }
}

void SpreadSpectrum(float* buffer, int length, int mode) {
  const int h = length / 2;
  if (mode == 0) {
    for (int k = h - 1; k >= 0; --k) {
      const float re = buffer[2 * k];
      const float im = buffer[2 * k + 1];
      buffer[2 * (2 * k + 1)] = 2.0f * re;
      buffer[2 * (2 * k + 1) + 1] = 2.0f * im;
      buffer[2 * (2 * k)] = 0.0f;
      buffer[2 * (2 * k) + 1] = 0.0f;
    }
  } else if (mode == 1) {
    for (int k = h - 1; k >= 0; --k) {
      const float v = buffer[k];
      buffer[2 * k] = 0.0f;
      buffer[2 * k + 1] = 2.0f * v;
    }
  }
}
