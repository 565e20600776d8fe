#pragma once
// Small MIDI helpers of the song player, the MIDI processor and the main
// window: a song event's musical position in ticks, a player's control
// change fed into the main controller as if that player had sent it, and
// lookups in the processor's lists of held notes.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CMidiSong;

// The first three fields of a song event (little-endian 16-bit words in
// the song's event buffer, in this order).
struct SMidiEventPosition {
  uint16_t bar;
  uint16_t beat;
  uint16_t tick;
};

// bar x ticks per bar + beat x ticks per beat + tick, with the song's
// timing (ticks per beat, beats per bar).
int32_t MidiPositionToTicks(const SMidiEventPosition& position, const CMidiSong& song);
// The same for an event record as it lies in the song's event buffer.
int32_t MidiPositionToTicks(const uint8_t* event, const CMidiSong& song);

// The main controller's MIDI sources for a player's own control changes:
// through the player's MIDI assignment, or applied to the player directly.
constexpr DWORD kMidiSourceAssigned = 10;
constexpr DWORD kMidiSourceDirect = 1000;
// The window message that carries MIDI input to the main window
// (MM_MIM_DATA: wParam the source, lParam the short message).
constexpr UINT kMidiInputMessage = 0x3C3;

// A control-change short message: status 0xB0 | channel, the controller
// as the first data byte, the value as the second.
constexpr DWORD MakeControlChange(int channel, int controller, int value) {
  return static_cast<DWORD>((0xB0 | (channel & 0x0F)) | ((controller & 0x7F) << 8) | ((value & 0x7F) << 16));
}

// Sends the control change to the main window's MIDI input, from source
// 10 + player (the player's MIDI assignment applies) or 1000 + player
// (applied to the player directly). Nothing happens without a main window.
void SendPlayerControlChange(int channel, int value, int controller, int player);
void SendPlayerControlChangeDirect(int channel, int value, int controller, int player);

// The assignment a held note came from; FindFlaggedHeldNote reads its flags.
struct SMidiAssignment {
  DWORD flags;
};
constexpr DWORD kHeldNoteFlagMask = 0x6;

// One held note. The list's own end marker closes the chain; a null link
// ends a walk as well.
struct SHeldNote {
  SHeldNote* next;
  BYTE channel;
  BYTE key;
  const SMidiAssignment* assignment;
};

// A held-note list: `end` is the end marker; its link is the first entry
// (the marker itself when the list is empty).
struct SHeldNoteList {
  SHeldNote end;
};
// An empty list.
void InitHeldNoteList(SHeldNoteList& list);
// The entry goes in front of the others.
void PushHeldNote(SHeldNoteList& list, SHeldNote& note);

// The highest key held; 0 for an empty list.
BYTE HighestNoteKey(const SHeldNoteList& list);
// The lowest key held, starting from 127; 127 for an empty list.
BYTE LowestNoteKey(const SHeldNoteList& list);
// The first entry of that key and channel, or with key -1 the first entry
// on the channel; null when there is none.
SHeldNote* FindHeldNote(int key, BYTE channel, const SHeldNoteList& list);
// As FindHeldNote, but an entry of that key matches only when its
// assignment has a flag of kHeldNoteFlagMask; with key -1 the first entry
// on the channel whatever its flags.
SHeldNote* FindFlaggedHeldNote(int key, BYTE channel, const SHeldNoteList& list);
