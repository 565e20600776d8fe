/*
 * Converts bar, beat and tick positions into tick counts, posts control changes to the main window
 * as if they were MIDI input, and searches lists of held notes. The list functions share one walk
 * over a ring whose end marker is part of the list itself, so a list has to be initialised before
 * use and stay at its address afterwards. Each search hands the walk a small test that decides
 * whether to stop at an entry.
 */
#include "playback/MidiRoutines.h"

#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Messages.h"
#include "playback/MidiSong.h"

int32_t MidiPositionToTicks(const SMidiEventPosition& position, const CMidiSong& song) {
  // The products are formed in 64 bits and narrowed once at the end. With 384 ticks per beat and 4
  // beats per bar, bar 2, beat 1, tick 10 gives 2 * 1536 + 384 + 10 = 3466.
  const int64_t perBeat = song.GetTicksPerQuarter();
  const int64_t perBar = song.GetTicksPerBar();
  return static_cast<int32_t>(position.bar * perBar + position.beat * perBeat + position.tick);
}

int32_t MidiPositionToTicks(const uint8_t* event, const CMidiSong& song) {
  // Joins two bytes, low byte first, so the record needs no alignment; at least six readable bytes
  // are required.
  auto word = [event](int at) { return static_cast<uint16_t>(event[at] | (event[at + 1] << 8)); };
  return MidiPositionToTicks(SMidiEventPosition{word(0), word(2), word(4)}, song);
}

namespace {

void SendToMainWindow(DWORD source, DWORD message) {
  CWnd* main = AfxGetMainWnd();
  HWND window = main != nullptr ? main->GetSafeHwnd() : nullptr;
  // Without a window the message is dropped and the sender is not told.
  if (window == nullptr) return;
  ::SendMessageW(window, kMidiInputMessage, static_cast<WPARAM>(source), static_cast<LPARAM>(message));
}

// Walks from the first entry to the end marker; a missing link ends it too.
template <typename Visit>
SHeldNote* Walk(const SHeldNoteList& list, Visit visit) {
  const SHeldNote* end = &list.end;
  // A visitor that returns true ends the walk and its entry is the result.
  for (SHeldNote* note = list.end.next; note != nullptr && note != end; note = note->next)
    if (visit(*note)) return note;
  return nullptr;
}

}  // namespace

void SendPlayerControlChange(int channel, int value, int controller, int player) {
  SendToMainWindow(kMidiSourceAssigned + player, MakeControlChange(channel, controller, value));
}

void SendPlayerControlChangeDirect(int channel, int value, int controller, int player) {
  SendToMainWindow(kMidiSourceDirect + player, MakeControlChange(channel, controller, value));
}

void InitHeldNoteList(SHeldNoteList& list) {
  // The marker links to itself, so copying the list would leave the copy pointing at the old
  // marker.
  list.end = SHeldNote{&list.end, 0, 0, nullptr};
}

void PushHeldNote(SHeldNoteList& list, SHeldNote& note) {
  // A null link, as in a zeroed list, is replaced by the marker so the ring closes. The note is
  // linked in, not copied, and must outlive its stay in the list.
  note.next = list.end.next != nullptr ? list.end.next : &list.end;
  list.end.next = &note;
}

BYTE HighestNoteKey(const SHeldNoteList& list) {
  BYTE highest = 0;
  Walk(list, [&highest](const SHeldNote& n) {
    if (n.key > highest) highest = n.key;
    // Returning false keeps the walk going over the whole list.
    return false;
  });
  return highest;
}

BYTE LowestNoteKey(const SHeldNoteList& list) {
  BYTE lowest = 127;
  Walk(list, [&lowest](const SHeldNote& n) {
    if (n.key < lowest) lowest = n.key;
    return false;
  });
  return lowest;
}

SHeldNote* FindHeldNote(int key, BYTE channel, const SHeldNoteList& list) {
  return Walk(list, [key, channel](const SHeldNote& n) {
    return n.channel == channel && (key == -1 || n.key == key);
  });
}

SHeldNote* FindFlaggedHeldNote(int key, BYTE channel, const SHeldNoteList& list) {
  return Walk(list, [key, channel](const SHeldNote& n) {
    if (n.channel != channel) return false;
    // This comes before the flag test, so an entry without an assignment can match here.
    if (key == -1) return true;
    return n.key == key && n.assignment != nullptr && (n.assignment->flags & kHeldNoteFlagMask) != 0;
  });
}
