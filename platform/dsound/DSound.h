/*
 * Gives programs the binary contract of DirectSound output: result codes, flag bits, structures
 * and COM interfaces laid out as DirectX callers expect. A program obtains a device object from
 * DirectSoundCreate or DirectSoundCreate8, sets its cooperative level, and describes a buffer in a
 * DSBUFFERDESC whose dwSize tells which form it uses. Samples then go in through Lock and Unlock,
 * and Play starts them; offsets and cursors count bytes from the start of the ring. Success or
 * failure travels in the HRESULT, results in pointer arguments.
 */
#pragma once
// DirectSound output: the device object, primary and secondary buffers and
// the enumeration of output devices, over the layer's own mixer and the
// devices of platform/dsound/AudioDevice.h. Everything is software mixing:
// the driver reports itself as emulated and no buffer is in hardware.

#include "platform/com/Unknown.h"
#include "platform/winmm/WaveFormat.h"

#define _FACDS 0x878
// Puts the failure bit and facility 0x878 above a 16-bit code: MAKE_DSHRESULT(30) gives
// 0x8878001E, the number programs compare against.
#define MAKE_DSHRESULT(code) SONVERA_HR(0x88780000u | (code))

#define DS_OK S_OK
// The severity bit is clear, so SUCCEEDED accepts this code although it differs from DS_OK.
#define DS_NO_VIRTUALIZATION SONVERA_HR(0x0878000Au)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION CLASS_E_NOAGGREGATION
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED E_ACCESSDENIED

// Levels are ordered numbers, not bits: DSSCL_NORMAL | DSSCL_PRIORITY would equal DSSCL_EXCLUSIVE.
// Test them with comparisons such as level >= DSSCL_PRIORITY.
#define DSSCL_NORMAL 0x00000001u
#define DSSCL_PRIORITY 0x00000002u
#define DSSCL_EXCLUSIVE 0x00000003u
#define DSSCL_WRITEPRIMARY 0x00000004u

#define DSCAPS_PRIMARYMONO 0x00000001u
#define DSCAPS_PRIMARYSTEREO 0x00000002u
#define DSCAPS_PRIMARY8BIT 0x00000004u
#define DSCAPS_PRIMARY16BIT 0x00000008u
#define DSCAPS_CONTINUOUSRATE 0x00000010u
#define DSCAPS_EMULDRIVER 0x00000020u
#define DSCAPS_CERTIFIED 0x00000040u
#define DSCAPS_SECONDARYMONO 0x00000100u
#define DSCAPS_SECONDARYSTEREO 0x00000200u
#define DSCAPS_SECONDARY8BIT 0x00000400u
#define DSCAPS_SECONDARY16BIT 0x00000800u

#define DSBCAPS_PRIMARYBUFFER 0x00000001u
#define DSBCAPS_STATIC 0x00000002u
#define DSBCAPS_LOCHARDWARE 0x00000004u
#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRL3D 0x00000010u
#define DSBCAPS_CTRLFREQUENCY 0x00000020u
#define DSBCAPS_CTRLPAN 0x00000040u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100u
#define DSBCAPS_CTRLFX 0x00000200u
#define DSBCAPS_STICKYFOCUS 0x00004000u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000u
// Leaves the placement to Play; a secondary buffer needs this flag for its Play to accept a
// nonzero priority.
#define DSBCAPS_LOCDEFER 0x00040000u
#define DSBCAPS_TRUEPLAYPOSITION 0x00080000u

#define DSBPLAY_LOOPING 0x00000001u
#define DSBPLAY_LOCHARDWARE 0x00000002u
#define DSBPLAY_LOCSOFTWARE 0x00000004u

#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
// The looping bit is 4 here but 1 in DSBPLAY_LOOPING, so play flags and status bits must be
// translated, not passed through.
#define DSBSTATUS_LOOPING 0x00000004u
#define DSBSTATUS_LOCHARDWARE 0x00000008u
#define DSBSTATUS_LOCSOFTWARE 0x00000010u
#define DSBSTATUS_TERMINATED 0x00000020u

// Replaces the offset given to Lock, while DSBLOCK_ENTIREBUFFER replaces the byte count; the two
// may be combined.
#define DSBLOCK_FROMWRITECURSOR 0x00000001u
#define DSBLOCK_ENTIREBUFFER 0x00000002u

#define DSBSIZE_MIN 4u
#define DSBSIZE_MAX 0x0FFFFFFFu
#define DSBFREQUENCY_ORIGINAL 0u
#define DSBFREQUENCY_MIN 100u
#define DSBFREQUENCY_MAX 200000u
// Hundredths of a decibel of attenuation: -10000 is -100 dB and 0 is the unchanged sound, so a
// volume cannot amplify.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000

#define DSSPEAKER_HEADPHONE 0x00000001u
#define DSSPEAKER_MONO 0x00000002u
#define DSSPEAKER_QUAD 0x00000003u
#define DSSPEAKER_STEREO 0x00000004u
#define DSSPEAKER_SURROUND 0x00000005u

// The caller sets dwSize before GetCaps, which refuses any other value than sizeof(DSCAPS). All 24
// fields are DWORDs, so the size is 96 bytes for 32-bit and 64-bit programs alike.
typedef struct _DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
} DSCAPS, *LPDSCAPS;
typedef const DSCAPS* LPCDSCAPS;

typedef struct _DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;
typedef const DSBCAPS* LPCDSBCAPS;

// Check dwSize before reading further: guid3DAlgorithm exists only in this longer form, and a
// caller with a DSBUFFERDESC1 has no memory behind lpwfxFormat that belongs to the structure.
typedef struct _DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  // Must be 0 for the primary buffer. For a secondary buffer it lies between DSBSIZE_MIN and
  // DSBSIZE_MAX and is cut down to whole frames.
  DWORD dwBufferBytes;
  DWORD dwReserved;
  // Null for the primary buffer, whose format is changed with SetFormat; required for a secondary
  // buffer.
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

// The DirectX 6 form without the 3D algorithm.
typedef struct _DSBUFFERDESC1 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
} DSBUFFERDESC1, *LPDSBUFFERDESC1;

// What a 32-bit program writes into dwSize (its pointer is 4 bytes).
#define DSBUFFERDESC_SIZE32 36u
// Four DWORDs and a 4-byte pointer make 20 bytes, and the 16-byte GUID of the longer form makes
// 36. With 8-byte pointers the same forms take 24 and 40, so the size alone tells the four apart.
#define DSBUFFERDESC1_SIZE32 20u

typedef struct _DSBPOSITIONNOTIFY {
  DWORD dwOffset;
  HANDLE hEventNotify;
} DSBPOSITIONNOTIFY, *LPDSBPOSITIONNOTIFY;
typedef const DSBPOSITIONNOTIFY* LPCDSBPOSITIONNOTIFY;

typedef GUID* LPGUID;
typedef const GUID* LPCGUID;

// Programs carry their own copies of these identifiers, so a changed digit would make
// QueryInterface refuse them.
SONVERA_GUID(IID_IDirectSound, 0x279AFA83, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
SONVERA_GUID(IID_IDirectSound8, 0xC50A7E93, 0xF395, 0x4834, 0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66);
SONVERA_GUID(IID_IDirectSoundBuffer, 0x279AFA85, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
SONVERA_GUID(IID_IDirectSoundBuffer8, 0x6825A449, 0x7524, 0x4D82, 0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E);
SONVERA_GUID(IID_IDirectSoundNotify, 0xB0210783, 0x89CD, 0x11D0, 0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16);
SONVERA_GUID(DSDEVID_DefaultPlayback, 0xDEF00000, 0x9C6D, 0x47ED, 0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03);
SONVERA_GUID(DSDEVID_DefaultVoicePlayback, 0xDEF00002, 0x9C6D, 0x47ED, 0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C,
             0x03);

struct IDirectSoundBuffer;

// The order of the methods is the vtable order compiled into callers: after the three IUnknown
// slots, CreateSoundBuffer is the fourth. New methods belong in a derived interface, as
// IDirectSound8 does it.
struct IDirectSound : IUnknown {
  STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, LPUNKNOWN outer) PURE;
  STDMETHOD(GetCaps)(LPDSCAPS caps) PURE;
  STDMETHOD(DuplicateSoundBuffer)(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) PURE;
  STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) PURE;
  STDMETHOD(Compact)() PURE;
  STDMETHOD(GetSpeakerConfig)(LPDWORD config) PURE;
  STDMETHOD(SetSpeakerConfig)(DWORD config) PURE;
  STDMETHOD(Initialize)(LPCGUID device) PURE;

 protected:
  // Protected, so deleting through an interface pointer does not compile; an object ends through
  // Release.
  ~IDirectSound() = default;
};

struct IDirectSound8 : IDirectSound {
  STDMETHOD(VerifyCertification)(LPDWORD certified) PURE;

 protected:
  ~IDirectSound8() = default;
};

struct IDirectSoundBuffer : IUnknown {
  STDMETHOD(GetCaps)(LPDSBCAPS caps) PURE;
  STDMETHOD(GetCurrentPosition)(LPDWORD playCursor, LPDWORD writeCursor) PURE;
  // With a null format this reports the needed size through written; a second call with a large
  // enough buffer then fetches the format.
  STDMETHOD(GetFormat)(LPWAVEFORMATEX format, DWORD size, LPDWORD written) PURE;
  STDMETHOD(GetVolume)(LPLONG volume) PURE;
  STDMETHOD(GetPan)(LPLONG pan) PURE;
  STDMETHOD(GetFrequency)(LPDWORD frequency) PURE;
  STDMETHOD(GetStatus)(LPDWORD status) PURE;
  STDMETHOD(Initialize)(IDirectSound* owner, LPCDSBUFFERDESC desc) PURE;
  // A range that runs past the end of the ring comes back as two parts, the second starting at the
  // beginning of the buffer.
  STDMETHOD(Lock)(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                  DWORD flags) PURE;
  STDMETHOD(Play)(DWORD reserved, DWORD priority, DWORD flags) PURE;
  STDMETHOD(SetCurrentPosition)(DWORD position) PURE;
  STDMETHOD(SetFormat)(LPCWAVEFORMATEX format) PURE;
  STDMETHOD(SetVolume)(LONG volume) PURE;
  STDMETHOD(SetPan)(LONG pan) PURE;
  STDMETHOD(SetFrequency)(DWORD frequency) PURE;
  STDMETHOD(Stop)() PURE;
  // Takes the pointers and byte counts that Lock returned, including a null second part with 0
  // bytes when the range did not wrap.
  STDMETHOD(Unlock)(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) PURE;
  STDMETHOD(Restore)() PURE;

 protected:
  ~IDirectSoundBuffer() = default;
};

struct IDirectSoundBuffer8 : IDirectSoundBuffer {
  STDMETHOD(SetFX)(DWORD count, void* effects, LPDWORD results) PURE;
  STDMETHOD(AcquireResources)(DWORD flags, DWORD count, LPDWORD results) PURE;
  STDMETHOD(GetObjectInPath)(REFGUID object, DWORD index, REFGUID iid, LPVOID* out) PURE;

 protected:
  ~IDirectSoundBuffer8() = default;
};

// Reached by QueryInterface on a secondary buffer made with DSBCAPS_CTRLPOSITIONNOTIFY; it shares
// that buffer's reference count.
struct IDirectSoundNotify : IUnknown {
  STDMETHOD(SetNotificationPositions)(DWORD count, LPCDSBPOSITIONNOTIFY positions) PURE;

 protected:
  ~IDirectSoundNotify() = default;
};

typedef IDirectSound* LPDIRECTSOUND;
typedef IDirectSound8* LPDIRECTSOUND8;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;
typedef IDirectSoundBuffer8* LPDIRECTSOUNDBUFFER8;
typedef IDirectSoundNotify* LPDIRECTSOUNDNOTIFY;

// Returning FALSE ends the enumeration. The GUID and strings belong to the enumerating call, so a
// callback that needs them later must copy them.
typedef BOOL(CALLBACK* LPDSENUMCALLBACKW)(LPGUID guid, LPCWSTR description, LPCWSTR module, LPVOID context);

// `device` null or DSDEVID_DefaultPlayback: the default output (see
// AudioDevice.h); a GUID from DirectSoundEnumerateW: that device;
// DSERR_NODRIVER for any other.
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* out, LPUNKNOWN outer);
// Picks the device by the same rules as DirectSoundCreate and hands out the same kind of object,
// through its IDirectSound8 interface.
HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* out, LPUNKNOWN outer);
// The primary driver first (null GUID, "Standard-Audioausgabe": the default
// output), then every output device with a GUID derived from its name,
// stable across runs.
HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW callback, LPVOID context);
