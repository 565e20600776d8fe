#pragma once
// CAudioBuffer: the block of interleaved audio frames that decoders, the
// play engine, the effects and the recorder pass around. Each buffer has its
// own mutex; operations that read one buffer and write another wait for both
// mutexes in one wait, so two threads copying in opposite directions cannot
// deadlock. Format 0 is 16-bit signed, 1 is float (full scale +-1.0), any
// other value one byte a sample (allocated and measured, never processed).
// Conversions and mixes between the formats treat a frame as two channels.

#include <cstdint>

#include "platform/win32/base/Types.h"

struct LoudnessMeter;
struct ResamplerState;

class CAudioBuffer {
 public:
  enum EFormat : int { eFormat16 = 0, eFormatFloat = 1 };

  CAudioBuffer();
  virtual ~CAudioBuffer();
  CAudioBuffer(const CAudioBuffer&) = delete;
  CAudioBuffer& operator=(const CAudioBuffer&) = delete;

  // 1 on success; 0 when the mutex or the memory is missing, or when the
  // byte size does not fit the allocator (the buffer stays empty, the format
  // is already stored). Callers allocate an empty buffer.
  int Allocate(uint32_t frames, int format);
  void Free();

  int GetBytesPerSample() const;
  // Address of frame n; null for a negative n. No lock.
  void* GetFramePointer(int n) const;

  uint32_t GetFrameCount() const { return m_nFrames; }
  int GetChannels() const { return m_nChannels; }
  // Holders may set the channel count before Allocate.
  void SetChannels(int channels) { m_nChannels = channels; }
  int GetFormat() const { return m_nFormat; }
  // The buffer's mutex (null while empty), for holders that run the unlocked
  // transfers.
  HANDLE GetMutex() const { return m_hMutex; }
  ResamplerState* GetResamplerState() const { return m_pResampler; }
  // Bytes of `frames` frames of this buffer, in 64 bits.
  uint64_t BytesOf(uint64_t frames) const;

  // Unlocked transfers: the caller holds the lock or owns the buffer.
  void ReadFloat(float* dst, int start, int count) const;
  void Read16(int16_t* dst, int start, int count) const;
  void Write16(const int16_t* src, int start, int count);
  // Left and right into the first two samples of each output frame of
  // `outputChannels` samples; the other output samples stay as they are.
  void ReadToOutput(int16_t* dst, int start, int count, int outputChannels) const;

  // Locked operations: nothing (and 0) on a buffer without a mutex.
  void ClearRange(int start, int count);
  void ClearAll();
  // false for a null source, a zero count or when the pair could not be
  // locked (nothing copied then); true after the copy.
  bool CopyFrom(int dstStart, CAudioBuffer* src, int srcStart, int count);
  int GetPeak(int start, int count);
  void MixFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, int gain, int balance, int shift,
               int overwrite);
  // gainTo after a mix (equal formats only), else 0.
  int MixRampFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, int gainTo, int gainFrom, int balance,
                  int shift, int overwrite);
  // 16-bit only; gains of 1/32768 (0x8000 unity), per sample.
  void GainRamp(int start, int count, int gainFrom, int gainTo);
  // 16-bit: 65536 unity (capped at 65535); float: 32767 unity.
  void ApplyChannelGains(int start, int count, uint32_t gainLeft, uint32_t gainRight);
  void ApplyGain(int start, int count, float gain);
  void ResetResampler();
  // Renders `count` frames from the source's resampler position into this
  // buffer (both 16-bit); answers the whole source frames consumed.
  int ResampleFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, double ratio);
  // Source frames that `count` frames at `ratio` would consume, plus one.
  int GetResampleSourceFrames(int count, double ratio);
  // `count` frames from `start` into the loudness meter (dsp/Loudness.h),
  // as integers for 16-bit and as floats for float buffers; the meter's
  // answer (1 taken, 2 a block completed), 0 for the one-byte format, a
  // missing meter or frames outside the buffer.
  int AnalyseLoudness(int start, int count, LoudnessMeter* analyser);

 private:
  bool LockSelf() const;
  bool LockPair(const CAudioBuffer* src) const;
  void UnlockSelf() const;
  void UnlockPair(const CAudioBuffer* src) const;
  bool HasFrames() const { return m_nFrames != 0 && m_pSamples != nullptr; }

  uint32_t m_nFrames = 0;
  uint8_t* m_pSamples = nullptr;
  HANDLE m_hMutex = nullptr;
  ResamplerState* m_pResampler = nullptr;
  int m_nChannels = 2;
  int m_nFormat = eFormat16;
  int m_nAllocatedBytes = 0;
};
