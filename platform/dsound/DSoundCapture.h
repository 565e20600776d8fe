#pragma once
// DirectSound capture: the capture device object and its looping capture
// buffer, over the capture devices of platform/dsound/AudioDevice.h (PortAudio's
// inputs, the silent input, the file input). The driver reports itself as
// emulated; one capture buffer per capture object.

#include "platform/dsound/DSound.h"

#define DSCCAPS_EMULDRIVER DSCAPS_EMULDRIVER
#define DSCCAPS_CERTIFIED DSCAPS_CERTIFIED
#define DSCCAPS_MULTIPLECAPTURE 0x00000001u

#define DSCBCAPS_WAVEMAPPED 0x80000000u
#define DSCBCAPS_CTRLFX 0x00000200u

#define DSCBLOCK_ENTIREBUFFER 0x00000001u

#define DSCBSTATUS_CAPTURING 0x00000001u
#define DSCBSTATUS_LOOPING 0x00000002u

#define DSCBSTART_LOOPING 0x00000001u

typedef struct _DSCCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFormats;
  DWORD dwChannels;
} DSCCAPS, *LPDSCCAPS;
typedef const DSCCAPS* LPCDSCCAPS;

typedef struct _DSCEFFECTDESC {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidDSCFXClass;
  GUID guidDSCFXInstance;
  DWORD dwReserved1;
  DWORD dwReserved2;
} DSCEFFECTDESC, *LPDSCEFFECTDESC;

typedef struct _DSCBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  DWORD dwFXCount;
  LPDSCEFFECTDESC lpDSCFXDesc;
} DSCBUFFERDESC, *LPDSCBUFFERDESC;
typedef const DSCBUFFERDESC* LPCDSCBUFFERDESC;

// The DirectX 7 form without effects.
typedef struct _DSCBUFFERDESC1 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
} DSCBUFFERDESC1, *LPDSCBUFFERDESC1;

// What a 32-bit program writes into dwSize (its pointers are 4 bytes).
#define DSCBUFFERDESC_SIZE32 28u
#define DSCBUFFERDESC1_SIZE32 20u

typedef struct _DSCBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
} DSCBCAPS, *LPDSCBCAPS;
typedef const DSCBCAPS* LPCDSCBCAPS;

SONVERA_GUID(IID_IDirectSoundCapture, 0xB0210781, 0x89CD, 0x11D0, 0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16);
SONVERA_GUID(IID_IDirectSoundCaptureBuffer, 0xB0210782, 0x89CD, 0x11D0, 0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD,
             0x16);
SONVERA_GUID(IID_IDirectSoundCaptureBuffer8, 0x00990DF4, 0x0DBB, 0x4872, 0x83, 0x3E, 0x6D, 0x30, 0x3E, 0x80, 0xAE,
             0xB6);
SONVERA_GUID(DSDEVID_DefaultCapture, 0xDEF00001, 0x9C6D, 0x47ED, 0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03);
SONVERA_GUID(DSDEVID_DefaultVoiceCapture, 0xDEF00003, 0x9C6D, 0x47ED, 0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03);

struct IDirectSoundCaptureBuffer;

struct IDirectSoundCapture : IUnknown {
  STDMETHOD(CreateCaptureBuffer)(LPCDSCBUFFERDESC desc, IDirectSoundCaptureBuffer** buffer, LPUNKNOWN outer) PURE;
  STDMETHOD(GetCaps)(LPDSCCAPS caps) PURE;
  STDMETHOD(Initialize)(LPCGUID device) PURE;

 protected:
  ~IDirectSoundCapture() = default;
};

struct IDirectSoundCaptureBuffer : IUnknown {
  STDMETHOD(GetCaps)(LPDSCBCAPS caps) PURE;
  // The capture cursor (where the device writes next) and the read cursor
  // (everything before it is captured and may be read).
  STDMETHOD(GetCurrentPosition)(LPDWORD capture, LPDWORD read) PURE;
  STDMETHOD(GetFormat)(LPWAVEFORMATEX format, DWORD size, LPDWORD written) PURE;
  STDMETHOD(GetStatus)(LPDWORD status) PURE;
  STDMETHOD(Initialize)(IDirectSoundCapture* owner, LPCDSCBUFFERDESC desc) PURE;
  STDMETHOD(Lock)(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                  DWORD flags) PURE;
  STDMETHOD(Start)(DWORD flags) PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Unlock)(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) PURE;

 protected:
  ~IDirectSoundCaptureBuffer() = default;
};

struct IDirectSoundCaptureBuffer8 : IDirectSoundCaptureBuffer {
  STDMETHOD(GetObjectInPath)(REFGUID object, DWORD index, REFGUID iid, LPVOID* out) PURE;
  STDMETHOD(GetFXStatus)(DWORD count, LPDWORD results) PURE;

 protected:
  ~IDirectSoundCaptureBuffer8() = default;
};

typedef IDirectSoundCapture* LPDIRECTSOUNDCAPTURE;
typedef IDirectSoundCapture IDirectSoundCapture8;
typedef IDirectSoundCapture8* LPDIRECTSOUNDCAPTURE8;
typedef IDirectSoundCaptureBuffer* LPDIRECTSOUNDCAPTUREBUFFER;
typedef IDirectSoundCaptureBuffer8* LPDIRECTSOUNDCAPTUREBUFFER8;

// `device` null, GUID_NULL, DSDEVID_DefaultCapture or
// DSDEVID_DefaultVoiceCapture: the default capture device (AudioDevice.h);
// a GUID from DirectSoundCaptureEnumerateW: that device; DSERR_NODRIVER for
// any other.
HRESULT DirectSoundCaptureCreate(LPCGUID device, LPDIRECTSOUNDCAPTURE* out, LPUNKNOWN outer);
HRESULT DirectSoundCaptureCreate8(LPCGUID device, LPDIRECTSOUNDCAPTURE8* out, LPUNKNOWN outer);
// The system's default input first (null GUID, "Standard-Audioeingang"),
// then every capture device with a GUID derived from its name.
HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW callback, LPVOID context);
