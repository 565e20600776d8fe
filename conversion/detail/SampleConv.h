#pragma once
// CSampleConv: 16-bit PCM of any rate and channel count to 16-bit stereo
// at 44100 Hz, through libswresample. Mono goes to both sides unchanged;
// more channels are mixed down as libswresample mixes them. The converter
// keeps its filter state between calls, so consecutive calls continue the
// stream; Reset starts a fresh one.

#include <cstdint>

struct SwrContext;

namespace conversion_detail {

class CSampleConv {
 public:
  static constexpr int kOutputRate = 44100;

  CSampleConv() = default;
  ~CSampleConv();
  CSampleConv(const CSampleConv&) = delete;
  CSampleConv& operator=(const CSampleConv&) = delete;

  // False when the format cannot be converted (or FFmpeg is not there).
  bool SetFormat(int sampleRate, int channels);
  bool Reset();
  int SourceRate() const { return m_nRate; }
  int SourceChannels() const { return m_nChannels; }

  // The source frame at which output frame `frame` begins (rounded down).
  uint64_t SourceFrameOf(uint64_t frame) const;
  // Output frames between two places where the output frame starts
  // exactly on a source frame: a fresh stream started at such a place
  // continues the same samples as one that ran through it.
  uint32_t AlignedStep() const { return m_nStep; }
  // Source frames that give at least `frames` output frames.
  uint64_t SourceFramesFor(uint64_t frames) const;
  // The output length of a source of `sourceFrames` frames.
  uint64_t OutputLength(uint64_t sourceFrames) const;
  // Takes `sourceFrames` interleaved source frames and writes at most
  // `capacity` output frames; the frames made (the rest waits inside).
  int Convert(const int16_t* source, int sourceFrames, int16_t* output, int capacity);

 private:
  SwrContext* m_pSwr = nullptr;
  int m_nRate = 0;
  int m_nChannels = 0;
  uint32_t m_nStep = 1;
};

}  // namespace conversion_detail
