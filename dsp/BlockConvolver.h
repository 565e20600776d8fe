#pragma once
// Convolution of a float stream with one impulse response, block by block
// without latency: each block is transformed at a length that holds the
// block and the impulse, multiplied by the impulse's spectrum at that
// length and added back with the tail of the blocks before.
//
// Locks: none; a convolver is its owner's (the transforms take the FFT lock).

#include <map>
#include <vector>

class BlockConvolver {
 public:
  // A new impulse (the tail of earlier blocks is kept).
  void SetImpulse(const float* impulse, int length);
  void Clear();  // forgets the tail
  int GetImpulseLength() const { return static_cast<int>(m_impulse.size()); }
  // `frames` samples (a stride of `stride` floats apart, from `input`) are
  // convolved; the result is added into `output` at the same stride.
  void AddConvolved(const float* input, int stride, int frames, float* output, int outputStride, float gain);

 private:
  const std::vector<float>& SpectrumFor(int n);

  std::vector<float> m_impulse;
  std::map<int, std::vector<float>> m_spectra;  // by transform length
  std::vector<float> m_tail;                    // what the earlier blocks left beyond their end
  std::vector<float> m_work;
};
