#pragma once
// MIDI output and input of winmm. This system opens no MIDI device (there is
// no synthesizer or port to offer): the device counts are 0, opening any
// device or the mapper fails, and a short message on a handle that was never
// opened (the empty one the decks pass) answers MMSYSERR_INVALHANDLE and
// reaches nothing. An observer sees each short message given, so what the
// decks would have sent can be checked.

#include <functional>

#include "platform/win32/base/Types.h"
#include "platform/winmm/WaveIn.h"

#ifndef MMSYSERR_INVALHANDLE
#define MMSYSERR_INVALHANDLE 5u
#endif
#define MIDIERR_BASE 64u
#define MIDIERR_NODEVICE (MIDIERR_BASE + 4)
#define MIDI_MAPPER (static_cast<UINT>(-1))

SONVERA_DECLARE_HANDLE(HMIDIOUT);
typedef HMIDIOUT* LPHMIDIOUT;
SONVERA_DECLARE_HANDLE(HMIDIIN);
typedef HMIDIIN* LPHMIDIIN;

typedef struct tagMIDIOUTCAPSW {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  WCHAR szPname[MAXPNAMELEN];
  WORD wTechnology;
  WORD wVoices;
  WORD wNotes;
  WORD wChannelMask;
  DWORD dwSupport;
} MIDIOUTCAPSW, *LPMIDIOUTCAPSW;

UINT midiOutGetNumDevs();
// MMSYSERR_INVALPARAM without caps or with a size of 0; MMSYSERR_BADDEVICEID
// for every device (the mapper too: there is nothing to map to).
MMRESULT midiOutGetDevCapsW(UINT_PTR deviceId, LPMIDIOUTCAPSW caps, UINT size);
// The handle is set to null; MIDIERR_NODEVICE for the mapper,
// MMSYSERR_BADDEVICEID for a device number, MMSYSERR_INVALPARAM without a
// place for the handle.
MMRESULT midiOutOpen(LPHMIDIOUT handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// No handle is ever open: MMSYSERR_INVALHANDLE (the observer hears the
// message first).
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
MMRESULT midiOutReset(HMIDIOUT handle);
MMRESULT midiOutClose(HMIDIOUT handle);
UINT midiInGetNumDevs();

namespace sonvera::winmm {
// Sees every midiOutShortMsg call (any thread); an empty function removes
// the observer. Answers the one before.
using MidiOutObserver = std::function<void(HMIDIOUT handle, DWORD message)>;
MidiOutObserver SetMidiOutObserver(MidiOutObserver observer);
}  // namespace sonvera::winmm
