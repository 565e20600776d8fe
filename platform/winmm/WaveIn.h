#pragma once
// The wave-in device list of winmm: the layer's capture devices (PortAudio's
// inputs, the silent input and the file input; see platform/dsound).
// Recording itself (waveInOpen and the buffers) is not here yet.

#include "platform/win32/base/Types.h"

#ifndef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_INVALPARAM 11u
#endif
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NODRIVER 6u
typedef UINT MMRESULT;
typedef UINT MMVERSION;

#define WAVE_MAPPER (static_cast<UINT>(-1))
#define MAXPNAMELEN 32

#define WAVE_FORMAT_1M08 0x00000001u
#define WAVE_FORMAT_1S08 0x00000002u
#define WAVE_FORMAT_1M16 0x00000004u
#define WAVE_FORMAT_1S16 0x00000008u
#define WAVE_FORMAT_2M08 0x00000010u
#define WAVE_FORMAT_2S08 0x00000020u
#define WAVE_FORMAT_2M16 0x00000040u
#define WAVE_FORMAT_2S16 0x00000080u
#define WAVE_FORMAT_4M08 0x00000100u
#define WAVE_FORMAT_4S08 0x00000200u
#define WAVE_FORMAT_4M16 0x00000400u
#define WAVE_FORMAT_4S16 0x00000800u
#define WAVE_FORMAT_44M08 0x00000100u
#define WAVE_FORMAT_44S08 0x00000200u
#define WAVE_FORMAT_44M16 0x00000400u
#define WAVE_FORMAT_44S16 0x00000800u
#define WAVE_FORMAT_48M08 0x00001000u
#define WAVE_FORMAT_48S08 0x00002000u
#define WAVE_FORMAT_48M16 0x00004000u
#define WAVE_FORMAT_48S16 0x00008000u
#define WAVE_FORMAT_96M08 0x00010000u
#define WAVE_FORMAT_96S08 0x00020000u
#define WAVE_FORMAT_96M16 0x00040000u
#define WAVE_FORMAT_96S16 0x00080000u

typedef struct tagWAVEINCAPSW {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  WCHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
} WAVEINCAPSW, *LPWAVEINCAPSW;

UINT waveInGetNumDevs();
// `size` bytes of the caps are filled (at most sizeof(WAVEINCAPSW)).
// WAVE_MAPPER: the default capture device, MMSYSERR_NODRIVER without one.
MMRESULT waveInGetDevCapsW(UINT_PTR deviceId, LPWAVEINCAPSW caps, UINT size);
