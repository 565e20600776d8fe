/*
 * Each block's full linear convolution is added into m_tail, whose first frames are then mixed
 * into the output and erased, so the block size may change from call to call. Spectra of the
 * impulse are made on the first use of a transform length and kept until SetImpulse replaces the
 * impulse.
 */
#include "dsp/BlockConvolver.h"

#include <algorithm>

#include "dsp/Fft.h"

namespace {
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

void BlockConvolver::SetImpulse(const float* impulse, int length) {
  m_impulse.assign(impulse, impulse + std::max(length, 0));
  // Trailing zeros cost transform length and add nothing.
  while (!m_impulse.empty() && m_impulse.back() == 0.0f) m_impulse.pop_back();
  // Cached spectra belong to the old impulse and would go on sounding.
  m_spectra.clear();
}

void BlockConvolver::Clear() { m_tail.clear(); }

const std::vector<float>& BlockConvolver::SpectrumFor(int n) {
  auto found = m_spectra.find(n);
  if (found != m_spectra.end()) return found->second;
  std::vector<float> spectrum(static_cast<size_t>(n + 2), 0.0f);
  // n must be at least the impulse's length; AddConvolved passes a power of two not below frames +
  // length - 1.
  std::copy(m_impulse.begin(), m_impulse.end(), spectrum.begin());
  PrepareFft(n);
  RealFftForward(spectrum.data(), n);
  return m_spectra.emplace(n, std::move(spectrum)).first->second;
}

void BlockConvolver::AddConvolved(const float* input, int stride, int frames, float* output, int outputStride,
                                  float gain) {
  if (input == nullptr || output == nullptr || frames <= 0) return;
  const int length = static_cast<int>(m_impulse.size());
  // 300 frames and a 100-sample impulse give 399, so the transform is 512 long. An empty impulse
  // gives 300, and the older tail still plays out.
  const int full = frames + std::max(length, 1) - 1;
  if (m_tail.size() < static_cast<size_t>(full)) m_tail.resize(static_cast<size_t>(full), 0.0f);
  if (length > 0) {
    const int n = PowerOfTwoAtLeast(full);
    const std::vector<float>& h = SpectrumFor(n);
    m_work.assign(static_cast<size_t>(n + 2), 0.0f);
    for (int i = 0; i < frames; ++i) m_work[static_cast<size_t>(i)] = input[i * stride];
    RealFftForward(m_work.data(), n);
    for (int k = 0; k <= n / 2; ++k) {
      const float re = m_work[2 * k], im = m_work[2 * k + 1];
      m_work[2 * k] = re * h[2 * k] - im * h[2 * k + 1];
      m_work[2 * k + 1] = re * h[2 * k + 1] + im * h[2 * k];
    }
    CcsFftInverse(m_work.data(), n);
    for (int i = 0; i < full; ++i) m_tail[static_cast<size_t>(i)] += m_work[static_cast<size_t>(i)];
  }
  for (int i = 0; i < frames; ++i) output[i * outputStride] += gain * m_tail[static_cast<size_t>(i)];
  // What lies beyond this block moves to the front.
  m_tail.erase(m_tail.begin(), m_tail.begin() + frames);
}
