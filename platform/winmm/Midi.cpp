/*
 * Gives the fixed answers of a system without MIDI devices; the only state is one observer
 * function, swapped by SetMidiOutObserver and copied by midiOutShortMsg, both under
 * g_observerLock.
 */
#include "platform/winmm/Midi.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_observerLock;
sonvera::winmm::MidiOutObserver& Observer() {
  static sonvera::winmm::MidiOutObserver observer;
  return observer;
}

}  // namespace

UINT midiOutGetNumDevs() { return 0; }

MMRESULT midiOutGetDevCapsW(UINT_PTR, LPMIDIOUTCAPSW caps, UINT size) {
  if (caps == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  return MMSYSERR_BADDEVICEID;
}

MMRESULT midiOutOpen(LPHMIDIOUT handle, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD) {
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  return deviceId == MIDI_MAPPER ? MIDIERR_NODEVICE : MMSYSERR_BADDEVICEID;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  sonvera::winmm::MidiOutObserver observer;
  {
    // The observer is copied under the lock and called after its release, so it may itself call
    // SetMidiOutObserver without deadlock. A call already past the copy still reaches an observer
    // that has just been replaced.
    std::lock_guard<std::mutex> hold(g_observerLock);
    observer = Observer();
  }
  if (observer) observer(handle, message);
  return MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutReset(HMIDIOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT midiOutClose(HMIDIOUT) { return MMSYSERR_INVALHANDLE; }
UINT midiInGetNumDevs() { return 0; }

namespace sonvera::winmm {

MidiOutObserver SetMidiOutObserver(MidiOutObserver observer) {
  std::lock_guard<std::mutex> hold(g_observerLock);
  return std::exchange(Observer(), std::move(observer));
}

}  // namespace sonvera::winmm
