/*
 * Keeps one block of interleaved audio frames, 16-bit or float, behind a Win32 mutex, and clears,
 * copies, measures, mixes, scales and resamples ranges of it. Allocate makes the mutex and the
 * memory, and Free gives both back together with the resampler state. The locked operations take
 * the buffer's mutex, or both mutexes when a second buffer is the source, then pick a sample
 * routine by format and unlock again. The unlocked transfers take no mutex, so CopyFrom can use
 * them while it holds the pair. Resampling state lives in the source buffer and carries over from
 * one call to the next.
 */
#include "playback/AudioBuffer.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/Loudness.h"
#include "foundation/GlobalMemory.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/FastMem.h"
#include "playback/Resampler.h"
#include "playback/SampleRoutines.h"

namespace {
constexpr int kMemType = 20;

// An abandoned mutex also belongs to the waiter, so it counts as taken and has to be released.
// With two objects, results 0 to 1 and 0x80 to 0x81 pass, while WAIT_TIMEOUT and WAIT_FAILED
// don't.
bool Acquired(DWORD wait, DWORD objects) {
  return wait < WAIT_OBJECT_0 + objects ||
         (wait >= WAIT_ABANDONED_0 && wait < WAIT_ABANDONED_0 + objects);
}
}  // namespace

CAudioBuffer::CAudioBuffer() = default;

CAudioBuffer::~CAudioBuffer() { Free(); }

// Computed in 64 bits so that Allocate can see a size too large for an int. 1000 stereo frames
// give 4000 bytes in 16-bit and 8000 in float; a channel count of zero or less gives 0.
uint64_t CAudioBuffer::BytesOf(uint64_t frames) const {
  return frames * static_cast<uint64_t>(m_nChannels > 0 ? m_nChannels : 0) * uint64_t(GetBytesPerSample());
}

// m_nChannels must be set beforehand, since the size depends on it. Call it on an empty buffer,
// because the old handle and pointer are overwritten. When the size is refused or the memory can't
// be had, the mutex stays until Free closes it.
int CAudioBuffer::Allocate(uint32_t frames, int format) {
  m_nFormat = format;
  m_hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  if (m_hMutex == nullptr) return 0;
  m_nFrames = frames;
  // The allocator counts in 32 bits: a size past it is refused rather than
  // allocated short.
  const uint64_t bytes = BytesOf(frames);
  // In 16-bit stereo the largest size accepted is 536870911 frames, 2147483644 bytes.
  if (bytes > uint64_t(INT_MAX)) {
    m_nFrames = 0;
    return 0;
  }
  m_pSamples = static_cast<uint8_t*>(MyAllocGlobalPtr(static_cast<int>(bytes), kMemType));
  if (m_pSamples == nullptr) {
    m_nFrames = 0;
    return 0;
  }
  m_nAllocatedBytes = static_cast<int>(bytes);
  return 1;
}

// Every member released is also nulled, so a second call does nothing and later lock attempts fail
// on the null handle.
void CAudioBuffer::Free() {
  if (m_hMutex != nullptr) {
    // Wait for whoever works on the buffer, and let go of the mutex before
    // closing it, so that no holder of a duplicate sees it abandoned.
    const DWORD wait = WaitForSingleObject(m_hMutex, INFINITE);
    if (Acquired(wait, 1)) ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  if (m_pResampler != nullptr) {
    MyFreeGlobalPtr(m_pResampler, sizeof(ResamplerState), kMemType);
    m_pResampler = nullptr;
  }
  if (m_pSamples != nullptr) {
    // The release needs the size that was allocated, which is why m_nAllocatedBytes is cleared
    // only afterwards.
    MyFreeGlobalPtr(m_pSamples, m_nAllocatedBytes, kMemType);
    m_pSamples = nullptr;
  }
  m_nAllocatedBytes = 0;
  m_nFrames = 0;
}

// A format other than the two known ones counts as one byte per sample: such a buffer can be
// allocated and cleared, but the transfers and mixes leave it alone.
int CAudioBuffer::GetBytesPerSample() const {
  if (m_nFormat == eFormat16) return 2;
  if (m_nFormat == eFormatFloat) return 4;
  return 1;
}

// In float stereo, frame 10 starts at byte 80. There is no check against m_nFrames, so callers
// must keep start + count within the buffer.
void* CAudioBuffer::GetFramePointer(int n) const {
  if (n < 0 || m_pSamples == nullptr) return nullptr;
  return m_pSamples + BytesOf(uint64_t(n));
}

// ---- unlocked transfers ----

void CAudioBuffer::ReadFloat(float* dst, int start, int count) const {
  if (count <= 0 || !HasFrames()) return;
  if (m_nFormat == eFormatFloat) {
    FastMemCopy(dst, GetFramePointer(start), size_t(BytesOf(uint64_t(count))));
  } else if (m_nFormat == eFormat16) {
    // Conversions count samples as two per frame, so they expect stereo, whereas the plain copy
    // above follows m_nChannels.
    Int16sToFloat(dst, static_cast<const int16_t*>(GetFramePointer(start)), count * 2);
  }
}

void CAudioBuffer::Read16(int16_t* dst, int start, int count) const {
  if (count <= 0 || !HasFrames()) return;
  if (m_nFormat == eFormat16) {
    FastMemCopy(dst, GetFramePointer(start), size_t(BytesOf(uint64_t(count))));
  } else if (m_nFormat == eFormatFloat) {
    FloatsTo16(dst, static_cast<const float*>(GetFramePointer(start)), count * 2);
  }
}

void CAudioBuffer::Write16(const int16_t* src, int start, int count) {
  if (count <= 0 || !HasFrames()) return;
  if (m_nFormat == eFormat16) {
    FastMemCopy(GetFramePointer(start), src, size_t(BytesOf(uint64_t(count))));
  } else if (m_nFormat == eFormatFloat) {
    Int16sToFloat(static_cast<float*>(GetFramePointer(start)), src, count * 2);
  }
}

// outputChannels is the step between output frames in samples and must be at least 2. With 6, the
// pairs land at samples 0 and 1, then 6 and 7, and the four between them keep their contents.
void CAudioBuffer::ReadToOutput(int16_t* dst, int start, int count, int outputChannels) const {
  if (count <= 0 || !HasFrames()) return;
  if (m_nFormat == eFormat16) {
    const int16_t* src = static_cast<const int16_t*>(GetFramePointer(start));
    for (int i = 0; i < count; ++i, src += 2, dst += outputChannels) {
      dst[0] = src[0];
      dst[1] = src[1];
    }
  } else if (m_nFormat == eFormatFloat) {
    const float* src = static_cast<const float*>(GetFramePointer(start));
    for (int i = 0; i < count; ++i, src += 2, dst += outputChannels) {
      dst[0] = FloatTo16(src[0]);
      dst[1] = FloatTo16(src[1]);
    }
  }
}

// ---- locking ----

bool CAudioBuffer::LockSelf() const {
  if (m_hMutex == nullptr) return false;
  return Acquired(WaitForSingleObject(m_hMutex, INFINITE), 1);
}

// Call it only after LockSelf answered true. A Win32 mutex counts repeated locks by its owner, so
// each success needs its own release.
void CAudioBuffer::UnlockSelf() const { ReleaseMutex(m_hMutex); }

// Waiting for both at once takes neither mutex until both are free. Two threads copying A to B and
// B to A therefore can't each hold one and wait for the other.
bool CAudioBuffer::LockPair(const CAudioBuffer* src) const {
  if (m_hMutex == nullptr || src->m_hMutex == nullptr) return false;
  const HANDLE both[2] = {m_hMutex, src->m_hMutex};
  // One buffer given as both fails here (a mutex cannot be taken "twice at
  // once"), which the callers treat as a failed pair lock.
  return Acquired(WaitForMultipleObjects(2, both, TRUE, INFINITE), 2);
}

void CAudioBuffer::UnlockPair(const CAudioBuffer* src) const {
  ReleaseMutex(m_hMutex);
  ReleaseMutex(src->m_hMutex);
}

// ---- locked operations ----

void CAudioBuffer::ClearRange(int start, int count) {
  if (!LockSelf()) return;
  if (HasFrames() && count > 0) FastMemZero(GetFramePointer(start), size_t(BytesOf(uint64_t(count))));
  UnlockSelf();
}

void CAudioBuffer::ClearAll() {
  if (!LockSelf()) return;
  if (HasFrames()) FastMemZero(m_pSamples, size_t(BytesOf(m_nFrames)));
  UnlockSelf();
}

// True means the pair was locked, not that frames moved: a negative count or an unhandled format
// pair also answers true.
bool CAudioBuffer::CopyFrom(int dstStart, CAudioBuffer* src, int srcStart, int count) {
  if (src == nullptr || count == 0) return false;
  if (!LockPair(src)) return false;
  if (HasFrames() && src->HasFrames() && count > 0) {
    if (m_nFormat == src->m_nFormat) {
      // The size comes from the destination's channel count, so both buffers need the same number
      // of channels.
      FastMemCopy(GetFramePointer(dstStart), src->GetFramePointer(srcStart), size_t(BytesOf(uint64_t(count))));
    } else if (m_nFormat == eFormat16 && src->m_nFormat == eFormatFloat) {
      src->Read16(static_cast<int16_t*>(GetFramePointer(dstStart)), srcStart, count);
    } else if (m_nFormat == eFormatFloat && src->m_nFormat == eFormat16) {
      src->ReadFloat(static_cast<float*>(GetFramePointer(dstStart)), srcStart, count);
    }
  }
  UnlockPair(src);
  return true;
}

// Answers 0 for silence and also when nothing could be measured.
int CAudioBuffer::GetPeak(int start, int count) {
  if (!LockSelf()) return 0;
  int peak = 0;
  if (HasFrames() && count > 0) {
    const int64_t samples = int64_t(count) * m_nChannels;
    if (m_nFormat == eFormat16) {
      const int16_t* p = static_cast<const int16_t*>(GetFramePointer(start));
      for (int64_t i = 0; i < samples && peak < 32767; ++i) {
        // Widened to int first, because -32768 has no positive 16-bit counterpart. It becomes
        // 32768, which ends the loop and is then cut to 32767.
        const int v = std::abs(int(p[i]));
        if (v > peak) peak = v;
      }
      if (peak > 32767) peak = 32767;
    } else if (m_nFormat == eFormatFloat) {
      const float* p = static_cast<const float*>(GetFramePointer(start));
      float top = 0.0f;
      // fmax passes over a NaN sample and keeps the peak so far. A top of 0.5 gives 16383; one
      // above 1.0 gives more than 32767.
      for (int64_t i = 0; i < samples; ++i) top = std::fmax(top, std::fabs(p[i]));
      peak = static_cast<int>(top * 32767.0f);
    }
  }
  UnlockSelf();
  return peak;
}

int CAudioBuffer::AnalyseLoudness(int start, int count, LoudnessMeter* analyser) {
  // A negative start must be turned away here, as the range check below converts it to unsigned. A
  // range that runs over the end is refused whole, not shortened: 1000 frames with start 900 and
  // count 101 give 0.
  if (analyser == nullptr || count <= 0 || start < 0) return 0;
  if (m_nFormat != eFormat16 && m_nFormat != eFormatFloat) return 0;
  if (!LockSelf()) return 0;
  int result = 0;
  // Frames past the end would be read from beyond the memory.
  if (HasFrames() && uint64_t(start) + uint64_t(count) <= m_nFrames)
    result = LoudnessAddFrames(analyser, GetFramePointer(start), count, m_nFormat == eFormatFloat ? 1 : 0);
  UnlockSelf();
  return result;
}

// The source position comes before the destination position, the reverse of CopyFrom.
void CAudioBuffer::MixFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, int gain, int balance,
                           int shift, int overwrite) {
  if (src == nullptr || count == 0) return;
  if (!LockPair(src)) return;
  if (HasFrames() && src->HasFrames() && count > 0) {
    void* d = GetFramePointer(dstStart);
    const void* s = src->GetFramePointer(srcStart);
    const int n = count * 2;
    if (m_nFormat == eFormat16 && src->m_nFormat == eFormat16)
      MixSamples16(static_cast<int16_t*>(d), static_cast<const int16_t*>(s), n, gain, balance, shift, overwrite);
    else if (m_nFormat == eFormatFloat && src->m_nFormat == eFormatFloat)
      MixSamplesFloat(static_cast<float*>(d), static_cast<const float*>(s), n, gain, balance, shift, overwrite);
    else if (m_nFormat == eFormat16 && src->m_nFormat == eFormatFloat)
      MixFloatInto16(static_cast<int16_t*>(d), static_cast<const float*>(s), n, gain, balance, shift, overwrite);
    else if (m_nFormat == eFormatFloat && src->m_nFormat == eFormat16)
      Mix16IntoFloat(static_cast<float*>(d), static_cast<const int16_t*>(s), n, gain, balance, shift, overwrite);
  }
  UnlockPair(src);
}

// gainTo precedes gainFrom in this signature, while the ramp routines take gainFrom first. Buffers
// of different formats aren't mixed and give 0.
int CAudioBuffer::MixRampFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, int gainTo, int gainFrom,
                              int balance, int shift, int overwrite) {
  if (src == nullptr || count == 0) return 0;
  if (!LockPair(src)) return 0;
  int result = 0;
  if (HasFrames() && src->HasFrames() && count > 0 && m_nFormat == src->m_nFormat) {
    void* d = GetFramePointer(dstStart);
    const void* s = src->GetFramePointer(srcStart);
    if (m_nFormat == eFormat16)
      result = MixRamp16(static_cast<int16_t*>(d), static_cast<const int16_t*>(s), count * 2, gainFrom, gainTo,
                         balance, shift, overwrite);
    else if (m_nFormat == eFormatFloat)
      result = MixRampFloat(static_cast<float*>(d), static_cast<const float*>(s), count * 2, gainFrom, gainTo,
                            balance, shift, overwrite);
  }
  UnlockPair(src);
  return result;
}

// Works on 16-bit buffers and leaves float ones unchanged. Both gains are doubled as unsigned
// values, so 32768 is passed on as 65536.
void CAudioBuffer::GainRamp(int start, int count, int gainFrom, int gainTo) {
  if (!LockSelf()) return;
  if (HasFrames() && m_nFormat == eFormat16 && count > 0)
    GainRamp16(static_cast<int16_t*>(GetFramePointer(start)), count * 2, uint32_t(gainFrom) * 2u,
               uint32_t(gainTo) * 2u);
  UnlockSelf();
}

// The 16-bit routine is handed samples and the float one frames: a count of 100 goes in as 200 or
// as 100.
void CAudioBuffer::ApplyChannelGains(int start, int count, uint32_t gainLeft, uint32_t gainRight) {
  if (!LockSelf()) return;
  if (HasFrames() && count > 0) {
    if (m_nFormat == eFormat16)
      ScaleChannels16(static_cast<int16_t*>(GetFramePointer(start)), count * 2, gainLeft, gainRight);
    else if (m_nFormat == eFormatFloat)
      ScaleChannelsFloat(static_cast<float*>(GetFramePointer(start)), count, gainLeft, gainRight);
  }
  UnlockSelf();
}

void CAudioBuffer::ApplyGain(int start, int count, float gain) {
  if (!LockSelf()) return;
  if (HasFrames() && count > 0) {
    // Uses the real channel count, so it isn't tied to stereo. For 16-bit data a gain of 1.0
    // becomes 65535 and 0.5 becomes 32767.
    const int samples = count * m_nChannels;
    if (m_nFormat == eFormat16)
      ScaleSamples16(static_cast<int16_t*>(GetFramePointer(start)), samples, static_cast<int32_t>(gain * 65535.0f));
    else if (m_nFormat == eFormatFloat)
      ScaleSamplesFloat(static_cast<float*>(GetFramePointer(start)), samples, gain, 1);
  }
  UnlockSelf();
}

// Call it on the source buffer before its first ResampleFrom, which does nothing without a state,
// and again when a new stream should start from a zeroed one.
void CAudioBuffer::ResetResampler() {
  if (!LockSelf()) return;
  if (HasFrames()) {
    if (m_pResampler == nullptr)
      m_pResampler = static_cast<ResamplerState*>(MyAllocGlobalPtr(sizeof(ResamplerState), kMemType));
    if (m_pResampler != nullptr) std::memset(m_pResampler, 0, sizeof(ResamplerState));
  }
  UnlockSelf();
}

int CAudioBuffer::ResampleFrom(CAudioBuffer* src, int srcStart, int dstStart, int count, double ratio) {
  if (src == nullptr || count <= 0) return 0;
  if (!LockPair(src)) return 0;
  int consumed = 0;
  ResamplerState* state = src->m_pResampler;
  // The resampler reads and writes 16-bit frames: a float buffer on either
  // side would be read or written as something it is not.
  if (state != nullptr && HasFrames() && src->HasFrames() && m_nFormat == eFormat16 && src->m_nFormat == eFormat16) {
    const int16_t* from = static_cast<const int16_t*>(src->GetFramePointer(srcStart));
    // Both pointers are set anew on each call; the state's other fields carry on from the previous
    // block.
    state->source = from;
    state->destination = static_cast<int16_t*>(GetFramePointer(dstStart));
    // The ratio is passed as 16.16 fixed point: 1.5 becomes 98304.
    ResampleStereo16(state, count * 2, static_cast<int32_t>(ratio * 65536.0));
    // The source pointer's advance tells how much was read: 300 samples make 150 frames, by which
    // the caller can move srcStart on.
    consumed = static_cast<int>((state->source - from) / 2);
  }
  UnlockPair(src);
  return consumed;
}

// Ask the source buffer, whose state is the one ResampleFrom uses. Without a state the answer is
// 0.
int CAudioBuffer::GetResampleSourceFrames(int count, double ratio) {
  if (!LockSelf()) return 0;
  int frames = 0;
  if (m_pResampler != nullptr && count > 0) {
    // The advance runs on a copy, so asking doesn't disturb the stream.
    ResamplerState probe = *m_pResampler;
    const uintptr_t from = reinterpret_cast<uintptr_t>(probe.source);
    AdvanceStereo16(&probe, count * 2, static_cast<int32_t>(ratio * 65536.0));
    // Only the distance matters, so addresses are compared as integers; after a reset the pointer
    // starts as null. A stereo 16-bit frame takes 4 bytes, and one frame is added: an advance of
    // 1200 bytes gives 301.
    frames = static_cast<int>((reinterpret_cast<uintptr_t>(probe.source) - from) / 4) + 1;
  }
  UnlockSelf();
  return frames;
}
