#pragma once
// CMidiProcessor: a deck's MIDI handling. Short messages (song events,
// routed MIDI input, the deck's own note releases) become actions on the
// tracks of the deck's arrangement: engine voices of sample and stream
// tracks started and stopped, video tracks triggered through the main
// window, the list of sounding notes with its fixed pool of 512 nodes, the
// sustain pedal, forwarded and converted controllers, and controllers that
// set deck and engine values.
//
// Everything outside the arrangement is reached through IMidiProcessorHost
// (the deck gives one over itself and the play engine), so the processor's
// decisions can be watched on their own.
//
// Locks: the processor lock (process-wide), then the note lock around the
// voice changes; stream voices take the engine lock inside them.

#include <cstdint>
#include <list>
#include <vector>

#include "platform/win32/base/Types.h"
#include "playback/MidiRoutines.h"

class CPlayEngine;
class CSetupInfo;

// A short message and the engine sample time at which it takes effect.
struct MidiMessageRecord {
  DWORD message = 0;
  int64_t time = 0;
};

class IMidiProcessorHost {
 public:
  virtual ~IMidiProcessorHost() = default;
  // Engine voices of a track's audio. StartVoice answers the voice number
  // (-1 when none was free).
  virtual int StartVoice(int track, int note, int velocity, int64_t time) = 0;
  // Stops voice `voice` of the track (-1: the voice the track record names)
  // when it still plays the track's audio.
  virtual void StopVoice(int track, int voice, int64_t time) = 0;
  // A stream track's gain from a velocity (its voice runs already).
  virtual void SetStreamVelocity(int track, int velocity) = 0;
  // The main controller starts the deck at `time` (its streams were not running).
  virtual void StartDeck(int64_t time) = 0;
  // The deck sends start notes to the streams that wait for a linked start.
  virtual void StartLinkedTracks() = 0;
  virtual void PostMainWindow(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void MidiOut(DWORD message) = 0;
  // The engine's current output sample.
  virtual int64_t CurrentTime() = 0;
  // Controllers that set deck and engine values.
  virtual void SetPitchFromController(int value) = 0;
  virtual void SetChannelGain(int engineTrack, int gain) = 0;  // 0..0x7FFF unity
  virtual void SetChannelPan(int engineTrack, int pan) = 0;    // 0..200
  virtual void SetUnitVolume(double factor) = 0;
  virtual void SetUnitLeftGain(int value) = 0;   // 0..126
  virtual void SetUnitRightGain(int value) = 0;  // 0..126
  virtual void SetPositionPercent(float percent) = 0;
  virtual void SetCrossfader(int value) = 0;
};

class CMidiProcessor {
 public:
  static constexpr int kPoolNodes = 512;
  // Window messages to the main window for video tracks.
  static constexpr UINT kVideoNoteOn = 1232, kVideoNoteOff = 1233;
  // MIDI flags of a track.
  enum : DWORD {
    fLowPriority = 0x1, fHighPriority = 0x2, fPedalUp = 0x4, fPedalDown = 0x8, fForwardControllers = 0x10,
    fForwardBend = 0x20, fForwardPressure = 0x40, fFixedPitch = 0x200, fFirstSound = 0x800,
    fFirstSilent = 0x1000, fEveryNth = 0x4000, fRoundRobin = 0x8000, fConvertController = 0x10000,
    fMapController = 0x20000, fConvertPressure = 0x40000, fMapPressure = 0x80000, fConvertBend = 0x100000,
    fMapBend = 0x200000, fNoteController = 0x400000, fMapNote = 0x800000, fVelocityController = 0x1000000,
    fMapVelocity = 0x2000000, fMappedPitch = 0x4000000,
  };
  // Track record fields the processor uses beyond CSetupInfo's names.
  enum : int { tVelocityOffset = 20, tMidiFlags = 48, tHeldCounter = 228, tCycleCounter = 240,
               tSlotIndex = 254, tValueSlots = 255, kValueSlots = 292 - 255 };
  enum : uint8_t { kPlaceholderCounted = 254, kPlaceholder = 255, kHeldByPedal = 255 };

  struct NoteNode {
    NoteNode* next = nullptr;
    NoteNode* prev = nullptr;
    uint8_t channel = 0;
    uint8_t note = 0;      // 255: held by the sustain pedal
    uint8_t velocity = 0;
    uint8_t status = 0;    // 0x90 | output channel sounding, the channel after release, 254/255 placeholder
    uint8_t soundingNote = 0;
    uint8_t soundingVelocity = 0;
    int track = -1;
    int16_t voice = -1;
    int64_t time = 0;
  };

  // The deck index comes from the content's record.
  CMidiProcessor(CSetupInfo* content, IMidiProcessorHost* host);
  virtual ~CMidiProcessor();
  CMidiProcessor(const CMidiProcessor&) = delete;
  CMidiProcessor& operator=(const CMidiProcessor&) = delete;

  void SetHost(IMidiProcessorHost* host) { m_pHost = host; }
  IMidiProcessorHost* GetHost() const { return m_pHost; }

  // Fresh free and active lists over the whole pool, empty held lists and
  // the pedals up.
  void InitNoteLists();
  void Process(const MidiMessageRecord& record, CPlayEngine* engine, bool external);
  // The message, a changed one, or 0 to drop it.
  DWORD Filter(DWORD message);

  // ---- state the deck and the tests look at ----
  int GetFreeCount() const { return m_nFree; }
  bool IsPedalDown(int channel) const { return channel >= 0 && channel < 16 && m_sustain[channel] != 0; }
  // The active nodes, first to last.
  std::vector<NoteNode> ActiveNotes() const;
  // Note-offs for every sounding, non-placeholder note of tracks first …
  // last (the deck's release of all notes).
  void ReleaseTrackNotes(int first, int last, int64_t time);

  // The application's note-off guard in milliseconds (0: none).
  static void SetNoteOffGuardMs(int ms);
  static int GetNoteOffGuardMs();

 private:
  void NoteOn(int channel, int note, int velocity, int64_t time);
  // The steps of NoteOn for track `track`. Whether the track takes the note
  // (channel, key and velocity range, velocity map).
  bool TakesNote(int track, int channel, int note, int velocity) const;
  // The counting, priority and cycling flags: 0 to sound the note, a
  // placeholder status (kPlaceholder, kPlaceholderCounted) to hold it
  // silently, or kSkipNote to leave it out.
  static constexpr int kSkipNote = -1;
  int CountNote(int track, int channel, int note, DWORD midiFlags);
  // Sends note and velocity as controllers; true when a controller keeps
  // the note from sounding.
  bool SendNoteControllers(int track, DWORD midiFlags, int note, int velocity);
  void SetSoundingNote(NoteNode& node, DWORD midiFlags, int note, int velocity);
  // Sounds the node by its track's type: a sample voice, a stream voice,
  // a video note to the main window or a MIDI message out.
  void SoundNode(NoteNode& node, int64_t time);
  void StartSampleVoice(NoteNode& node, int64_t time);
  void StartStreamVoice(NoteNode& node, int64_t time);
  void NoteOff(int channel, int note, int64_t time);
  void ControlChange(int channel, int controller, int value, const MidiMessageRecord& record);
  void Sustain(int channel, int value, DWORD message);
  void Pressure(int channel, int value, DWORD message);
  void PitchBend(int channel, int msb, DWORD message);
  // Sends controller `number` with `value` on the track's output channel,
  // or stores it in the track's value slot for numbers above 127.
  void SendConverted(int track, int number, int value);
  void EndNode(NoteNode* node, int64_t time, bool pedalRelease);
  bool Matches(int track, int channel) const;
  NoteNode* TakeFree();
  void Activate(NoteNode* node);
  void Free(NoteNode* node);
  uint8_t MapValue(int track, int value) const;
  template <class T> T Track(int n, int field) const;
  template <class T> void PutTrack(int n, int field, T v);

  int Deck() const;

  CSetupInfo* m_pContent;
  IMidiProcessorHost* m_pHost;
  std::vector<NoteNode> m_pool;
  NoteNode* m_pFree = nullptr;
  NoteNode* m_pActive = nullptr;  // first active
  NoteNode* m_pLast = nullptr;    // last active
  int m_nFree = 0;
  uint8_t m_sustain[16] = {};
  // Held notes of the priority tracks, one list per track; the entries
  // live in the track's store.
  void HoldNote(int track, int c, int n);
  void ReleaseHeldNote(int track, int c, int n);
  void ClearHeldNotes(int track);
  SHeldNoteList m_held[24];
  std::list<SHeldNote> m_heldStore[24];
};
