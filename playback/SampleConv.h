#pragma once
// CSampleConv turns 16-bit PCM of any rate, mono or stereo, into 44.1 kHz
// stereo for the common source reader, through the linear resampler, and
// maps positions between source bytes and output frames. The owner calls
// FreeScratch before deleting it.

#include <cstdint>

#include "playback/Resampler.h"

class CSampleConv {
 public:
  CSampleConv() = default;
  virtual ~CSampleConv() = default;

  // 1 (also when the mono scratch buffer could not be had).
  int Init(int sourceRate, int channels);
  int Reset();
  // Source bytes that converting `frames` output frames will consume from
  // the current position; only the pointers of the state move.
  uint32_t GetSourceBytes(int16_t* destination, int frames);
  // Output frames produced into `destination`.
  int Convert(const int16_t* source, uint32_t sourceBytes, int16_t* destination, int frames);
  int64_t OutputFramesToSourceBytes(int64_t frames) const;
  // Output bytes (whole frames) for a count of source bytes, in 64 bits so
  // that positions in long sources do not wrap.
  int64_t SourceBytesToOutputBytes(int64_t bytes) const;
  bool GrowScratch(uint32_t needed);
  void FreeScratch();

  double GetRatio() const { return m_dRatio; }
  double GetChannelFactor() const { return m_dChannelFactor; }
  uint32_t GetScratchSize() const { return m_nScratchSize; }
  const ResamplerState& GetState() const { return m_state; }

 private:
  int32_t Step() const { return static_cast<int32_t>(m_dRatio * 65536.0); }

  ResamplerState m_state{};
  double m_dRatio = 1.0;
  uint8_t* m_pScratch = nullptr;
  uint32_t m_nScratchSize = 0;
  double m_dChannelFactor = 1.0;
};
