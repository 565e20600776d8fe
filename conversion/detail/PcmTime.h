#pragma once
// Byte positions of 16-bit PCM and times in 100-ns units, as the Windows
// Media readers count them.

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX

namespace conversion_detail {

// 100-ns units in a second.
constexpr ULONGLONG kTimeUnitsPerSecond = 10000000ull;

// The time of a byte position: whole frames, then 100-ns units.
inline LONGLONG TimeOfPosition(ULONGLONG position, const WAVEFORMATEX& format) {
  const ULONGLONG frames = position * 8 / (ULONGLONG(format.nChannels) * format.wBitsPerSample);
  return LONGLONG(frames * kTimeUnitsPerSecond / format.nSamplesPerSec);
}

// The first frame at or after a time (the inverse of TimeOfPosition for
// the times it gives).
inline ULONGLONG FrameAtTime(LONGLONG time, const WAVEFORMATEX& format) {
  if (time <= 0) return 0;
  return (ULONGLONG(time) * format.nSamplesPerSec + kTimeUnitsPerSecond - 1) / kTimeUnitsPerSecond;
}

// The PCM bytes of a length in 100-ns units: its whole frames, cut to the
// block alignment; wide enough for any length a header states (a damaged
// one may state years), the result ends at 4 GiB.
inline DWORD PcmBytesOfDuration(ULONGLONG duration, const WAVEFORMATEX& format) {
  using Wide = unsigned __int128;
  const Wide frames = Wide(duration) * format.nSamplesPerSec / kTimeUnitsPerSecond;
  const Wide wideBytes = (format.nChannels * frames * format.wBitsPerSample + 4) / 8;  // + 0.5 rounded
  ULONGLONG bytes = wideBytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : ULONGLONG(wideBytes);
  if (format.nBlockAlign != 0) bytes -= bytes % format.nBlockAlign;
  return DWORD(bytes);
}

}  // namespace conversion_detail
