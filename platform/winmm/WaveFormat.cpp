/*
 * Checks a caller's wave format and tells how many bytes one takes; both functions copy the fields
 * out before using them, so the pointer may be unaligned.
 */
#include "platform/winmm/WaveFormat.h"

#include <cstring>

namespace sonvera::winmm {

bool IsValidWaveFormat(const WAVEFORMATEX* format, size_t available) {
  if (!format || available < sizeof(PCMWAVEFORMAT)) return false;
  // The caller's bytes may be unaligned (a chunk read from a file).
  WAVEFORMATEX f{};
  std::memcpy(&f, format, available < sizeof f ? available : sizeof f);
  if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nBlockAlign == 0) return false;
  if (f.wFormatTag == WAVE_FORMAT_PCM) {
    if (f.wBitsPerSample < 8 || f.wBitsPerSample > 32 || f.wBitsPerSample % 8 != 0) return false;
    // For example, 2 channels of 16 bits need a block align of 2 * 2 = 4.
    return DWORD(f.nBlockAlign) == DWORD(f.nChannels) * (f.wBitsPerSample / 8);
  }
  if (available < sizeof(WAVEFORMATEX)) return false;
  // Summed as size_t, so the largest cbSize, 65535, gives 65553 and cannot wrap round to a small
  // size.
  if (sizeof(WAVEFORMATEX) + size_t(f.cbSize) > available) return false;
  if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.cbSize < 22) return false;
  return true;
}

size_t WaveFormatSize(const WAVEFORMATEX* format) {
  if (!format) return 0;
  WORD tag = 0, extra = 0;
  std::memcpy(&tag, &format->wFormatTag, sizeof tag);
  if (tag == WAVE_FORMAT_PCM) return sizeof(WAVEFORMATEX);
  std::memcpy(&extra, &format->cbSize, sizeof extra);
  return sizeof(WAVEFORMATEX) + extra;
}

}  // namespace sonvera::winmm
