#pragma once
// The wave format structures of the multimedia headers (WAVEFORMAT,
// PCMWAVEFORMAT, WAVEFORMATEX) with Windows' byte packing, and the check
// every user of a caller's format runs before trusting its fields.

#include <cstddef>

#include "platform/win32/base/Types.h"

#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1u
#endif
#define WAVE_FORMAT_IEEE_FLOAT 3u
#define WAVE_FORMAT_EXTENSIBLE 0xFFFEu

#pragma pack(push, 1)
typedef struct waveformat_tag {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
} WAVEFORMAT, *LPWAVEFORMAT;

typedef struct pcmwaveformat_tag {
  WAVEFORMAT wf;
  WORD wBitsPerSample;
} PCMWAVEFORMAT, *LPPCMWAVEFORMAT;

// foundation/OvcsContainer.h declares the same record for the container
// code; whichever comes first declares it.
#ifndef SONVERA_WAVEFORMATEX_DEFINED
#define SONVERA_WAVEFORMATEX_DEFINED
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#endif
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#pragma pack(pop)

static_assert(sizeof(WAVEFORMAT) == 14 && sizeof(PCMWAVEFORMAT) == 16 && sizeof(WAVEFORMATEX) == 18,
              "wave format layout");

namespace sonvera::winmm {

// True when the `available` bytes at `format` hold a format whose fields can
// be used: a PCM format needs the 16 bytes of PCMWAVEFORMAT (its cbSize is
// ignored, as Windows ignores it), any other needs the 18 bytes of
// WAVEFORMATEX plus cbSize extra bytes (22 at least for WAVE_FORMAT_EXTENSIBLE).
// Channels, rate and block align must not be 0, and a PCM block is exactly
// one sample of every channel (8 to 32 bits in whole bytes).
bool IsValidWaveFormat(const WAVEFORMATEX* format, size_t available);

// The bytes a format occupies: 16 for PCM read from a PCMWAVEFORMAT-sized
// source is still reported as 18 (cbSize taken as 0), others 18 + cbSize.
size_t WaveFormatSize(const WAVEFORMATEX* format);

}  // namespace sonvera::winmm
