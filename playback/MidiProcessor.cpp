/*
 * Each message enters through Process, which splits it under the processor lock and hands it to
 * one handler. A note-on is offered to every track in turn; a track that takes it gets a node from
 * the fixed pool, and the node stays in the active list until NoteOff, Sustain or
 * ReleaseTrackNotes passes it to EndNode. Counters, voice flags and a copy of the pedal states
 * live in the arrangement's record, so the handlers read them afresh for each message. Filter
 * reads the same state without changing it and decides whether a message is kept, altered or
 * dropped.
 */
#include "playback/MidiProcessor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win32/kernel/Sync.h"
#include "playback/EngineFormat.h"
#include "playback/SetupInfo.h"

namespace {

// The processor lock and the note lock are process-wide: every deck's
// processor shares them (song events, routed input and the GUI thread).
using CProcessLock = CCriticalSectionHold;

CRITICAL_SECTION& MakeSection() {
  auto* cs = new CRITICAL_SECTION;  // lives as long as the process
  InitializeCriticalSection(cs);
  return *cs;
}
CRITICAL_SECTION& ProcessorLock() {
  static CRITICAL_SECTION& cs = MakeSection();
  return cs;
}
CRITICAL_SECTION& NoteLock() {
  static CRITICAL_SECTION& cs = MakeSection();
  return cs;
}

// Atomic because the setter takes no lock, while Filter reads the value under the processor lock.
std::atomic<int> g_guardMs{0};

constexpr DWORD kNoteOff = 0x80, kNoteOn = 0x90, kPolyPressure = 0xA0, kControl = 0xB0, kChannelPressure = 0xD0,
                kPitchBend = 0xE0;
constexpr int kSustain = 64;

// Packs the status into the low byte and the data bytes above it: (0x90, 60, 100) gives 0x643C90.
// Data is masked and not clamped, so 200 would become 72; values that may leave 0..127 have to be
// clamped beforehand.
DWORD Short(int status, int a, int b) { return DWORD(status & 0xFF) | DWORD(a & 0x7F) << 8 | DWORD(b & 0x7F) << 16; }

}  // namespace

// A negative time is stored as 0, which Filter takes as no guard.
void CMidiProcessor::SetNoteOffGuardMs(int ms) { g_guardMs = ms > 0 ? ms : 0; }
int CMidiProcessor::GetNoteOffGuardMs() { return g_guardMs; }

// The pool gets its full size here and is not resized afterwards, because the lists hold raw
// pointers into it.
CMidiProcessor::CMidiProcessor(CSetupInfo* content, IMidiProcessorHost* host)
    : m_pContent(content), m_pHost(host), m_pool(kPoolNodes) {
  InitNoteLists();
}

CMidiProcessor::~CMidiProcessor() = default;

int CMidiProcessor::Deck() const { return m_pContent->GetDeckIndex(); }

template <class T> T CMidiProcessor::Track(int n, int field) const { return m_pContent->GetTrack<T>(n, field); }
template <class T> void CMidiProcessor::PutTrack(int n, int field, T v) { m_pContent->PutTrack<T>(n, field, v); }

// Resets the bookkeeping only and stops no voice. ReleaseTrackNotes finds its notes through the
// active list, so it has to run before this when voices are still sounding.
void CMidiProcessor::InitNoteLists() {
  CProcessLock hold(ProcessorLock());
  CProcessLock notes(NoteLock());
  m_pFree = nullptr;
  // Linking from the last node down leaves node 0 at the head of the free list.
  for (int i = kPoolNodes - 1; i >= 0; --i) {
    m_pool[size_t(i)] = NoteNode{};
    m_pool[size_t(i)].next = m_pFree;
    m_pFree = &m_pool[size_t(i)];
  }
  m_pActive = m_pLast = nullptr;
  m_nFree = kPoolNodes;
  std::fill(std::begin(m_sustain), std::end(m_sustain), uint8_t(0));
  for (int i = 0; i < CSetupInfo::kTracks; ++i) ClearHeldNotes(i);
  if (m_pContent != nullptr) {
    // The record's own copies of the free count and the pedal states.
    m_pContent->Put<int16_t>(87756, int16_t(m_nFree));
    std::memcpy(m_pContent->Record() + 87758, m_sustain, sizeof m_sustain);
  }
}

// Pops the head of the free list, or answers null when the pool is used up. The node is then in
// neither list, and it has to pass through Activate before Free may take it.
CMidiProcessor::NoteNode* CMidiProcessor::TakeFree() {
  NoteNode* node = m_pFree;
  if (node == nullptr) return nullptr;
  // The link is read before the reset below clears it.
  m_pFree = node->next;
  *node = NoteNode{};
  --m_nFree;
  m_pContent->Put<int16_t>(87756, int16_t(m_nFree));
  return node;
}

// Appends at the tail, so walks over the active list meet the oldest note first.
void CMidiProcessor::Activate(NoteNode* node) {
  node->next = nullptr;
  node->prev = m_pLast;
  if (m_pLast != nullptr) m_pLast->next = node;
  else m_pActive = node;
  m_pLast = node;
}

// Takes a node out of the active list and puts it at the front of the free list. The node must be
// linked: one without neighbours is taken for the only active note, and both ends of the list
// would be set to null.
void CMidiProcessor::Free(NoteNode* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  else m_pActive = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  else m_pLast = node->prev;
  node->prev = nullptr;
  node->next = m_pFree;
  m_pFree = node;
  ++m_nFree;
  m_pContent->Put<int16_t>(87756, int16_t(m_nFree));
}

// The copies keep their next and prev pointers into the live pool, so these are not to be followed
// once the lock is released.
std::vector<CMidiProcessor::NoteNode> CMidiProcessor::ActiveNotes() const {
  CProcessLock hold(ProcessorLock());
  std::vector<NoteNode> out;
  for (const NoteNode* n = m_pActive; n != nullptr; n = n->next) out.push_back(*n);
  return out;
}

// Looks the value up in the track's own 128-byte table; the clamp keeps the index inside it.
uint8_t CMidiProcessor::MapValue(int track, int value) const {
  return m_pContent->Record()[CSetupInfo::TrackOffset(track, CSetupInfo::tValueMap) + std::clamp(value, 0, 127)];
}

bool CMidiProcessor::Matches(int track, int channel) const {
  return Track<int32_t>(track, CSetupInfo::tUsed) == 1 && Track<int32_t>(track, CSetupInfo::tInChannel) == channel;
}

// Any number above 127 goes to the one slot the track names, so the number itself does not select
// the slot. Valid slots are 0 to 36.
void CMidiProcessor::SendConverted(int track, int number, int value) {
  if (number > 127) {
    const int slot = m_pContent->Record()[CSetupInfo::TrackOffset(track, tSlotIndex)];
    // The slot index comes from the arrangement file: one outside the
    // slots writes nothing.
    if (slot < kValueSlots) m_pContent->Record()[CSetupInfo::TrackOffset(track, tValueSlots + slot)] = uint8_t(value);
    return;
  }
  if (m_pHost != nullptr)
    m_pHost->MidiOut(Short(int(kControl) | (Track<int32_t>(track, CSetupInfo::tOutChannel) & 0x0F), number, value));
}

void CMidiProcessor::Process(const MidiMessageRecord& record, CPlayEngine*, bool) {
  if (m_pContent == nullptr || m_pHost == nullptr) return;
  CProcessLock hold(ProcessorLock());
  const DWORD m = record.message;
  // For 0x643C92 this gives status 0x90, channel 2, key 60 and velocity 100.
  const int status = int(m & 0xF0);
  const int channel = int(m & 0x0F);
  const int a = int((m >> 8) & 0x7F), b = int((m >> 16) & 0x7F);
  // System messages (0xF0 and above) are not the processor's.
  if ((m & 0xFF) < 0x80 || status > int(kPitchBend)) return;
  switch (status) {
    case kNoteOff: NoteOff(channel, a, record.time); break;
    case kNoteOn:
      // MIDI lets a note-on with velocity 0 stand for a note-off.
      if (b == 0) NoteOff(channel, a, record.time);
      else NoteOn(channel, a, b, record.time);
      break;
    // Key pressure carries its value in the second data byte, channel pressure in the first.
    case kPolyPressure: Pressure(channel, b, m); break;
    case kControl: ControlChange(channel, a, b, record); break;
    case kChannelPressure: Pressure(channel, a, m); break;
    // Only the upper seven bits of the bend serve for conversion; the whole message goes along for
    // forwarding.
    case kPitchBend: PitchBend(channel, b, m); break;
    default: break;
  }
}

// One note can start on several tracks, each with a node of its own. Whatever CountNote enters for
// a track has to be undone when that node ends.
void CMidiProcessor::NoteOn(int c, int n, int v, int64_t t) {
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!TakesNote(i, c, n, v)) continue;
    // The ranges were tested with the velocity as played; the offset counts only from here on.
    // With an offset of 20, velocity 120 becomes 140 and is held at 127.
    const int v2 = std::clamp(v + Track<int32_t>(i, tVelocityOffset), 0, 127);
    // Tested before CountNote, so a note that can get no node leaves the counters and the priority
    // list alone. It also means TakeFree cannot answer null below.
    if (m_pFree == nullptr) continue;
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    const int placeholder = flags != 0 ? CountNote(i, c, n, flags) : 0;
    if (placeholder == kSkipNote) continue;
    NoteNode* node = TakeFree();
    node->channel = uint8_t(c);
    node->note = uint8_t(n);
    node->velocity = uint8_t(v);
    node->track = i;
    node->time = t;
    // A placeholder sounds nothing but stays active, so that its note-off finds it and takes back
    // its count and its place among the held notes.
    if (placeholder != 0) {
      node->status = uint8_t(placeholder);
      Activate(node);
      continue;
    }
    if (SendNoteControllers(i, flags, n, v2)) {
      // Kept from sounding: the node goes back, and with it its count and
      // its place in the priority list.
      if (flags & (fFirstSound | fFirstSilent))
        PutTrack<int32_t>(i, tHeldCounter, std::max(0, Track<int32_t>(i, tHeldCounter) - 1));
      if (flags & (fHighPriority | fLowPriority)) ReleaseHeldNote(i, c, n);
      // Free can only unlink a node that is in the active list, so the node is put there first.
      Activate(node);
      Free(node);
      continue;
    }
    // SoundNode reads the status, note and velocity that are set here.
    SetSoundingNote(*node, flags, n, v2);
    Activate(node);
    SoundNode(*node, t);
  }
}

// Both ends of the key and velocity ranges belong to them. A velocity that the track's map turns
// into 0 is refused as well.
bool CMidiProcessor::TakesNote(int i, int c, int n, int v) const {
  if (!Matches(i, c)) return false;
  if (n < Track<int32_t>(i, CSetupInfo::tKeyLow) || n > Track<int32_t>(i, CSetupInfo::tKeyHigh)) return false;
  if (v < Track<int32_t>(i, CSetupInfo::tVelLow) || v > Track<int32_t>(i, CSetupInfo::tVelHigh)) return false;
  return MapValue(i, v) != 0;
}

// Changes the track's counters and held notes as it decides, so it may run just once per note and
// track. The pedal test comes first and leaves everything untouched when it skips the note.
int CMidiProcessor::CountNote(int i, int c, int n, DWORD flags) {
  int placeholder = 0;  // 254 or 255: sounds nothing
  bool skip = false;
  // The kind of placeholder of the cycling flags.
  auto cyclePlaceholder = [&]() {
    // A note may be skipped outright only when it has entered neither the held counter nor the
    // priority list. Otherwise it needs a node whose end takes the entry back.
    if (flags & (fFirstSound | fFirstSilent)) placeholder = kPlaceholderCounted;
    else if (flags & (fLowPriority | fHighPriority)) { if (placeholder == 0) placeholder = kPlaceholder; }
    else skip = true;
  };
  const bool pedal = m_sustain[c] != 0;
  if (((flags & fPedalUp) && pedal) || ((flags & fPedalDown) && !pedal)) return kSkipNote;
  const int limit = Track<int32_t>(i, CSetupInfo::tCountLimit);
  // The counter follows the notes held now, since EndNode lowers it again. With a limit of 2, the
  // first two held notes sound and a third becomes a placeholder.
  if (flags & fFirstSound) {
    const int counter = Track<int32_t>(i, tHeldCounter) + 1;
    PutTrack<int32_t>(i, tHeldCounter, counter);
    if (counter > limit) placeholder = kPlaceholderCounted;
  } else if (flags & fFirstSilent) {
    // The reverse case: with a limit of 2, the first two held notes are silent and the third
    // sounds.
    const int counter = Track<int32_t>(i, tHeldCounter) + 1;
    PutTrack<int32_t>(i, tHeldCounter, counter);
    if (counter <= limit) placeholder = kPlaceholderCounted;
  }
  if (flags & (fHighPriority | fLowPriority)) {
    if (flags & fHighPriority) {
      // With 60 and 64 held, 62 stays silent and 67 sounds; an equal key stays silent too. A
      // counted placeholder chosen above is kept.
      if (n <= HighestNoteKey(m_held[i]) && placeholder == 0) placeholder = kPlaceholder;
    } else {
      if (n >= LowestNoteKey(m_held[i]) && placeholder == 0) placeholder = kPlaceholder;
    }
    // Added after the comparison, or the note would be measured against itself. Silent notes are
    // entered too.
    HoldNote(i, c, n);
  }
  const int length = Track<int32_t>(i, CSetupInfo::tCycleLength);
  if (flags & fEveryNth) {
    const int counter = Track<int32_t>(i, tCycleCounter) + 1;
    // With a length of 4, the counts 1, 2 and 3 are silent, and the fourth note sounds and sets
    // the counter to 0. A length of 1 or less lets every note through.
    if (counter >= length) {
      PutTrack<int32_t>(i, tCycleCounter, 0);
    } else {
      PutTrack<int32_t>(i, tCycleCounter, counter);
      cyclePlaceholder();
    }
  }
  if ((flags & fRoundRobin) && !skip) {
    // A cycle length of 0 or less from a damaged file never divides.
    const int offset = length > 0 ? i % length : 0;
    int counter = Track<int32_t>(i, tCycleCounter) + 1;
    // Track 1 with a length of 3 has the offset 1: the counts 2 and 3 pass, and the note that
    // reaches 4 is silenced and puts the counter back to 1.
    if (length > 0 && counter == length + offset) {
      counter = offset;
      cyclePlaceholder();
    }
    PutTrack<int32_t>(i, tCycleCounter, counter);
  }
  return skip ? kSkipNote : placeholder;
}

bool CMidiProcessor::SendNoteControllers(int i, DWORD flags, int n, int v2) {
  bool silent = false;
  // Five bytes of controller numbers are used in this file, in the order controller, pressure,
  // bend, note, velocity.
  const uint8_t* numbers = m_pContent->Record() + CSetupInfo::TrackOffset(i, CSetupInfo::tControllers);
  if (flags & fNoteController) {
    SendConverted(i, numbers[3], (flags & fMapNote) ? MapValue(i, n) : n);
    // 129 lies above 127, so the value went to the track's slot and not out as MIDI; it also keeps
    // the note from sounding.
    silent |= numbers[3] == 129;
  }
  if (flags & fVelocityController) {
    SendConverted(i, numbers[4], (flags & fMapVelocity) ? MapValue(i, v2) : v2);
    silent |= numbers[4] == 129;
  }
  return silent;
}

// Without flags the key is transposed and the velocity mapped: key 60 with a transpose of 5 sounds
// 65. A fixed pitch plays 60 plus the transpose for every key. With fMappedPitch added, the map
// serves the key, so the velocity stays unmapped.
void CMidiProcessor::SetSoundingNote(NoteNode& node, DWORD flags, int n, int v2) {
  const int i = node.track;
  const int outChannel = Track<int32_t>(i, CSetupInfo::tOutChannel) & 0x0F;
  // The high nibble marks a sounding note; NoteOff clears it and keeps the output channel in the
  // low one.
  node.status = uint8_t(kNoteOn | outChannel);
  int sounding, soundingVelocity;
  if (flags & fFixedPitch) {
    if (flags & fMappedPitch) {
      sounding = MapValue(i, n);
      soundingVelocity = v2;
    } else {
      sounding = Track<int32_t>(i, CSetupInfo::tTranspose) + 60;
      soundingVelocity = MapValue(i, v2);
    }
  } else {
    sounding = n + Track<int32_t>(i, CSetupInfo::tTranspose);
    soundingVelocity = MapValue(i, v2);
  }
  // Key 120 with a transpose of 12 gives 132 and is held at 127.
  node.soundingNote = uint8_t(std::clamp(sounding, 0, 127));
  node.soundingVelocity = uint8_t(std::clamp(soundingVelocity, 0, 127));
}

void CMidiProcessor::SoundNode(NoteNode& node, int64_t t) {
  const int i = node.track;
  const int type = Track<int32_t>(i, CSetupInfo::tType);
  const int kind = Track<int32_t>(i, CSetupInfo::tKind);
  if (type == CSetupInfo::eTypeAudio && kind != CSetupInfo::eKindStreamed) {
    StartSampleVoice(node, t);
  } else if (type == CSetupInfo::eTypeAudio) {
    StartStreamVoice(node, t);
  } else if (type == CSetupInfo::eTypeVideo) {
    // The track is in the upper word and the deck in the lower: track 3 on deck 1 gives 0x30001.
    m_pHost->PostMainWindow(kVideoNoteOn, WPARAM(i) << 16 | WPARAM(Deck() & 0xFFFF),
                            LPARAM(Short(node.status, node.soundingNote, node.soundingVelocity)));
  } else if (type == CSetupInfo::eTypeEmpty) {
    m_pHost->MidiOut(Short(node.status, node.soundingNote, node.soundingVelocity));
  }
}

// The note lock covers the reading, changing and writing back of the voice flags. Except for
// eKindMidi tracks, which play any key, only the track's lowest key starts a voice.
void CMidiProcessor::StartSampleVoice(NoteNode& node, int64_t t) {
  const int i = node.track;
  const int kind = Track<int32_t>(i, CSetupInfo::tKind);
  const int keyLow = Track<int32_t>(i, CSetupInfo::tKeyLow);
  const DWORD trackFlags = Track<DWORD>(i, CSetupInfo::tFlags);
  CProcessLock notes(NoteLock());
  DWORD vf = Track<DWORD>(i, CSetupInfo::tVoiceFlags);
  if ((trackFlags & 4) && node.soundingNote == keyLow) {
    // A toggle sample starts once; its second press arrives as a note-off.
    if (!(vf & CSetupInfo::eVoiceRetrigger)) {
      node.voice = int16_t(m_pHost->StartVoice(i, node.soundingNote, node.soundingVelocity, t));
      // The record names just the latest voice, while each node keeps its own, so overlapping
      // notes can be stopped one by one.
      PutTrack<int32_t>(i, CSetupInfo::tVoice, node.voice);
      vf |= CSetupInfo::eVoiceRetrigger | CSetupInfo::eVoiceStarted;
    }
  } else if (kind == CSetupInfo::eKindMidi || node.soundingNote == keyLow) {
    node.voice = int16_t(m_pHost->StartVoice(i, node.soundingNote, node.soundingVelocity, t));
    PutTrack<int32_t>(i, CSetupInfo::tVoice, node.voice);
    vf |= CSetupInfo::eVoiceStarted;
  }
  PutTrack<DWORD>(i, CSetupInfo::tVoiceFlags, vf);
}

void CMidiProcessor::StartStreamVoice(NoteNode& node, int64_t t) {
  const int i = node.track;
  if (node.soundingNote != Track<int32_t>(i, CSetupInfo::tBaseNote)) return;
  const DWORD trackFlags = Track<DWORD>(i, CSetupInfo::tFlags);
  bool justStarted = false;
  // The deck is started before the note lock is taken, and the flags are read afterwards, so they
  // include whatever the start changed in them.
  if (m_pContent->Get<int32_t>(CSetupInfo::kStreamsStarted) == 0) {
    m_pHost->StartDeck(t);
    justStarted = true;
  }
  CProcessLock notes(NoteLock());
  DWORD vf = Track<DWORD>(i, CSetupInfo::tVoiceFlags);
  if (!(vf & CSetupInfo::eVoiceStarted)) {
    node.voice = int16_t(m_pHost->StartVoice(i, node.soundingNote, node.soundingVelocity, t));
    PutTrack<int32_t>(i, CSetupInfo::tVoice, node.voice);
    // When no voice was free the flags stay as they were, and the next note tries again.
    if (node.voice >= 0) {
      vf |= CSetupInfo::eVoiceStarted | CSetupInfo::eVoiceVelocity;
      // A stream voice starts silent: its gain comes from the velocity.
      m_pHost->SetStreamVelocity(i, node.soundingVelocity);
    }
    PutTrack<DWORD>(i, CSetupInfo::tVoiceFlags, vf);
  } else if (trackFlags & 2) {
    // The flag is cleared before the linked tracks start, so a further note does not start them a
    // second time.
    PutTrack<DWORD>(i, CSetupInfo::tFlags, trackFlags & ~DWORD(2));
    m_pHost->StartLinkedTracks();
  } else if (m_pContent->Get<int32_t>(CSetupInfo::kStreamsStarted) != 0 &&
             (!(vf & CSetupInfo::eVoiceVelocity) || justStarted)) {
    m_pHost->SetStreamVelocity(i, node.soundingVelocity);
  }
}

// Stops whatever the node sounds, lowers the held counter and frees the node. Callers must fetch
// the next node beforehand, and the priority list is left to them.
void CMidiProcessor::EndNode(NoteNode* node, int64_t t, bool pedalRelease) {
  const int i = node->track;
  const bool placeholder = node->status == kPlaceholder || node->status == kPlaceholderCounted;
  if (!placeholder && i >= 0 && i < CSetupInfo::kTracks) {
    const int type = Track<int32_t>(i, CSetupInfo::tType);
    const int kind = Track<int32_t>(i, CSetupInfo::tKind);
    const int keyLow = Track<int32_t>(i, CSetupInfo::tKeyLow);
    // The low nibble is the output channel both while the note sounds and after its release.
    const int channel = node->status & 0x0F;
    if (type == CSetupInfo::eTypeAudio) {
      CProcessLock notes(NoteLock());
      DWORD vf = Track<DWORD>(i, CSetupInfo::tVoiceFlags);
      const DWORD trackFlags = Track<DWORD>(i, CSetupInfo::tFlags);
      if (pedalRelease) {
        // When the pedal goes up, toggle samples play on. A voice on the lowest key of a plain
        // track stops, as do the other keys of an eKindMidi track.
        if ((node->soundingNote == keyLow && !(trackFlags & 4) && !(vf & CSetupInfo::eVoiceRetrigger)) ||
            (node->soundingNote != keyLow && kind == CSetupInfo::eKindMidi)) {
          m_pHost->StopVoice(i, node->voice, m_pHost->CurrentTime());
          vf &= ~DWORD(CSetupInfo::eVoiceStarted);
        }
      } else if (kind == CSetupInfo::eKindStreamed && node->soundingNote == keyLow) {
        // A stream voice that no velocity has opened, or whose streams are not running, is left as
        // it is.
        if ((vf & CSetupInfo::eVoiceVelocity) && m_pContent->Get<int32_t>(CSetupInfo::kStreamsStarted) != 0) {
          m_pHost->StopVoice(i, node->voice, t);
          vf &= ~DWORD(CSetupInfo::eVoiceStarted | CSetupInfo::eVoiceVelocity);
        }
      } else if (kind == CSetupInfo::eKindMidi || node->soundingNote == keyLow) {
        m_pHost->StopVoice(i, node->voice, t);
        // Clearing the retrigger flag lets the next press start a toggle sample again.
        vf &= ~DWORD(CSetupInfo::eVoiceStarted | CSetupInfo::eVoiceRetrigger);
      }
      PutTrack<DWORD>(i, CSetupInfo::tVoiceFlags, vf);
    } else if (type == CSetupInfo::eTypeVideo) {
      m_pHost->PostMainWindow(kVideoNoteOff, WPARAM(i) << 16 | WPARAM(Deck() & 0xFFFF),
                              LPARAM(DWORD(node->soundingVelocity) << 16 | DWORD(node->soundingNote) << 8 | DWORD(channel)));
    } else if (type == CSetupInfo::eTypeEmpty && !pedalRelease) {
      m_pHost->MidiOut(Short(int(kNoteOff) | channel, node->soundingNote, node->soundingVelocity));
    }
  }
  if (i >= 0 && i < CSetupInfo::kTracks) {
    // Placeholders count down too, because they were counted when they began. The lower bound
    // keeps the counter from going negative if it was reset meanwhile.
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    if (flags & (fFirstSound | fFirstSilent))
      PutTrack<int32_t>(i, tHeldCounter, std::max(0, Track<int32_t>(i, tHeldCounter) - 1));
  }
  Free(node);
}

// A negative n matches every key of the channel.
void CMidiProcessor::NoteOff(int c, int n, int64_t t) {
  NoteNode* node = m_pActive;
  while (node != nullptr) {
    // Fetched first, because EndNode moves the node to the free list and overwrites its link.
    NoteNode* next = node->next;
    // Notes already waiting for the pedal are passed over, so playing the same key again does not
    // end them.
    if (node->channel != c || node->note == kHeldByPedal || (n >= 0 && node->note != n)) {
      node = next;
      continue;
    }
    const bool placeholder = node->status == kPlaceholder || node->status == kPlaceholderCounted;
    const int i = node->track;
    // The note leaves its track's priority list.
    if (i >= 0 && i < CSetupInfo::kTracks) ReleaseHeldNote(i, c, int(node->note));
    if (!placeholder) {
      // 0x93 becomes 0x03; a status below 16 is how Sustain recognises a released note.
      // Placeholders keep 254 or 255 and end at once, pedal or not.
      node->status = uint8_t(node->status & 0x0F);
      if (i >= 0 && i < CSetupInfo::kTracks && Track<int32_t>(i, CSetupInfo::tType) == CSetupInfo::eTypeAudio &&
          m_sustain[c] != 0 && !(Track<DWORD>(i, tMidiFlags) & fPedalDown)) {
        // Held by the pedal until it goes up.
        node->note = kHeldByPedal;
        node = next;
        continue;
      }
    }
    EndNode(node, t, false);
    node = next;
  }
}

// Values from 64 up count as down, by the MIDI convention. The new state is stored before the
// notes are ended and copied into the record.
void CMidiProcessor::Sustain(int c, int v, DWORD message) {
  m_sustain[c] = v >= 64 ? 127 : 0;
  m_pContent->Record()[87758 + c] = m_sustain[c];
  if (m_sustain[c] == 0) {
    NoteNode* node = m_pActive;
    while (node != nullptr) {
      NoteNode* next = node->next;
      // Keys still pressed have a status of 0x90 or more and go on sounding.
      if (node->channel == c && node->status < 16) EndNode(node, m_pHost->CurrentTime(), true);
      node = next;
    }
  }
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!Matches(i, c)) continue;
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    if ((flags & (fForwardControllers | fPedalUp)) && !(flags & fPedalDown)) m_pHost->MidiOut(message);
    // Each pedal message, down or up, sets the cycle back to its starting count.
    if (flags & (fEveryNth | fRoundRobin))
      PutTrack<int32_t>(i, tCycleCounter, Track<int32_t>(i, CSetupInfo::tCycleRestart));
  }
}

// The fixed controllers set deck and engine values whether or not a track matches; afterwards the
// message is offered to the tracks as well.
void CMidiProcessor::ControlChange(int c, int k, int v, const MidiMessageRecord& record) {
  switch (k) {
    case 3: m_pHost->SetPitchFromController(v); break;
    // 63 gives 0x7FFF, which is unity. Each deck owns 16 engine tracks, so channel 2 of deck 1 is
    // engine track 18.
    case 7: m_pHost->SetChannelGain(Deck() * 16 + c, int(double(v) / 63.0 * 0x7FFF)); break;
    // 63 gives 100, the middle of the range.
    case 10: m_pHost->SetChannelPan(Deck() * 16 + c, v * 200 / 126); break;
    case 12: m_pHost->SetUnitVolume(double(v) / 126.0); break;
    case 14: m_pHost->SetUnitLeftGain(v); break;
    case 15: m_pHost->SetUnitRightGain(v); break;
    // The integer division leaves whole percents: 64 gives 50 and 127 gives 100.
    case 13: m_pHost->SetPositionPercent(float(v * 100 / 127)); break;
    case 16: m_pHost->SetCrossfader(v); break;
    // Sustain does its own forwarding, so the loop below must not send the message again.
    case kSustain: Sustain(c, v, record.message); return;
    default: break;
  }
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!Matches(i, c)) continue;
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    if (!(flags & fForwardControllers)) continue;
    // Controllers from 120 up are MIDI channel mode messages and are not converted. A forwarded
    // message keeps its input channel, whereas a converted one goes out on the track's output
    // channel.
    if (!(flags & fConvertController) || k >= 120) {
      m_pHost->MidiOut(record.message);
    } else {
      const uint8_t number = m_pContent->Record()[CSetupInfo::TrackOffset(i, CSetupInfo::tControllers)];
      SendConverted(i, number, (flags & fMapController) ? MapValue(i, v) : v);
    }
  }
}

void CMidiProcessor::Pressure(int c, int value, DWORD message) {
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!Matches(i, c)) continue;
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    // Conversion goes before forwarding, so a track with both flags sends only the converted
    // controller.
    if (flags & fConvertPressure) {
      const uint8_t number = m_pContent->Record()[CSetupInfo::TrackOffset(i, CSetupInfo::tControllers) + 1];
      SendConverted(i, number, (flags & fMapPressure) ? MapValue(i, value) : value);
    } else if (flags & fForwardPressure) {
      m_pHost->MidiOut(message);
    }
  }
}

void CMidiProcessor::PitchBend(int c, int msb, DWORD message) {
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!Matches(i, c)) continue;
    const DWORD flags = Track<DWORD>(i, tMidiFlags);
    if (flags & fConvertBend) {
      const uint8_t number = m_pContent->Record()[CSetupInfo::TrackOffset(i, CSetupInfo::tControllers) + 2];
      // A centred bend gives 64.
      SendConverted(i, number, (flags & fMapBend) ? MapValue(i, msb) : msb);
    } else if (flags & fForwardBend) {
      m_pHost->MidiOut(message);
    }
  }
}

// The pedal does not hold anything back here: notes waiting for it are ended together with those
// still pressed. The range is cut to existing tracks.
void CMidiProcessor::ReleaseTrackNotes(int first, int last, int64_t time) {
  if (m_pContent == nullptr || m_pHost == nullptr) return;
  CProcessLock hold(ProcessorLock());
  first = std::max(first, 0);
  last = std::min(last, CSetupInfo::kTracks - 1);
  NoteNode* node = m_pActive;
  while (node != nullptr) {
    NoteNode* next = node->next;
    if (node->track >= first && node->track <= last) {
      if (node->status != kPlaceholder && node->status != kPlaceholderCounted)
        node->status = uint8_t(node->status & 0x0F);
      EndNode(node, time, false);
    }
    node = next;
  }
  // Toggle samples whose voice runs without a node.
  for (int i = first; i <= last; ++i) {
    if (Track<int32_t>(i, CSetupInfo::tUsed) != 1 || Track<int32_t>(i, CSetupInfo::tType) != CSetupInfo::eTypeAudio ||
        Track<int32_t>(i, CSetupInfo::tKind) != CSetupInfo::eKindSample)
      continue;
    const DWORD vf = Track<DWORD>(i, CSetupInfo::tVoiceFlags);
    if (!(vf & CSetupInfo::eVoiceRetrigger)) continue;
    CProcessLock notes(NoteLock());
    // No node is left to name the voice, so -1 lets the host take the one in the track's record.
    m_pHost->StopVoice(i, -1, time);
    PutTrack<DWORD>(i, CSetupInfo::tVoiceFlags, vf & ~DWORD(CSetupInfo::eVoiceStarted | CSetupInfo::eVoiceRetrigger));
  }
  // With all nodes of these tracks gone, nothing would take their held keys out one at a time.
  for (int i = first; i <= last; ++i) ClearHeldNotes(i);
}

// One matching track is enough to keep the message, and 0 is the answer when none matches. The
// first toggle track that drops or changes the message settles it for all the others.
DWORD CMidiProcessor::Filter(DWORD message) {
  if (m_pContent == nullptr) return 0;
  CProcessLock hold(ProcessorLock());
  const int status = int(message & 0xF0);
  if ((message & 0xFF) < 0x80 || status > int(kPitchBend)) return message;
  const int c = int(message & 0x0F);
  const int n = int((message >> 8) & 0x7F), v = int((message >> 16) & 0x7F);
  const bool noteOff = status == int(kNoteOff) || (status == int(kNoteOn) && v == 0);
  const bool noteOn = status == int(kNoteOn) && v != 0;
  bool matched = false;
  for (int i = 0; i < CSetupInfo::kTracks; ++i) {
    if (!Matches(i, c)) continue;
    const bool note = noteOn || noteOff;
    if (note && (n < Track<int32_t>(i, CSetupInfo::tKeyLow) || n > Track<int32_t>(i, CSetupInfo::tKeyHigh))) continue;
    matched = true;
    if (!note || Track<int32_t>(i, CSetupInfo::tType) != CSetupInfo::eTypeAudio ||
        !(Track<DWORD>(i, CSetupInfo::tFlags) & 4))
      continue;
    const int kind = Track<int32_t>(i, CSetupInfo::tKind);
    const DWORD vf = Track<DWORD>(i, CSetupInfo::tVoiceFlags);
    const NoteNode* active = nullptr;
    // Looks for a note still sounding on this key; released notes lie below this status range and
    // placeholders above it.
    for (const NoteNode* node = m_pActive; node != nullptr; node = node->next)
      if (node->track == i && node->channel == c && node->note == n && node->status >= kNoteOn &&
          node->status < 0xA0) {
        active = node;
        break;
      }
    if (noteOff) {
      if (kind == CSetupInfo::eKindSample && !(vf & CSetupInfo::eVoiceRetrigger)) return 0;
      // The guard is turned from milliseconds into engine frames, the unit of the node's start
      // time. A note-off that arrives sooner after the start is dropped.
      const int64_t guard = int64_t(double(g_guardMs.load()) * kEngineFramesPerMs);
      if (active != nullptr && guard > 0 && m_pHost != nullptr && m_pHost->CurrentTime() - active->time < guard)
        return 0;
    } else if ((kind == CSetupInfo::eKindSample || kind == CSetupInfo::eKindStreamed) &&
               (vf & CSetupInfo::eVoiceStarted) && active != nullptr) {
      // A second press stops the sample.
      return (message & 0xFFFF00u) | kNoteOff | DWORD(c);
    }
  }
  return matched ? message : 0;
}

// The chain links entries by address, which needs a container such as std::list whose elements do
// not move when others come or go.
void CMidiProcessor::HoldNote(int track, int c, int n) {
  SHeldNote& note = m_heldStore[track].emplace_back();
  note.channel = BYTE(c);
  note.key = BYTE(n);
  note.assignment = nullptr;
  PushHeldNote(m_held[track], note);
}

// Takes out a single entry, so a key held twice needs two releases. Tracks without a priority flag
// have no entry and return early.
void CMidiProcessor::ReleaseHeldNote(int track, int c, int n) {
  if (n < 0 || n > 127) return;
  SHeldNote* found = FindHeldNote(n, BYTE(c), m_held[track]);
  if (found == nullptr) return;
  // Unlinked from the chain, then dropped from the store.
  SHeldNote* const end = &m_held[track].end;
  // The chain is a ring through its end element, so the walk starts there and stops on coming
  // round.
  for (SHeldNote* at = end; at->next != nullptr && at->next != end; at = at->next) {
    if (at->next == found) {
      at->next = found->next;
      break;
    }
  }
  std::list<SHeldNote>& store = m_heldStore[track];
  for (auto it = store.begin(); it != store.end(); ++it) {
    if (&*it == found) {
      store.erase(it);
      break;
    }
  }
}

void CMidiProcessor::ClearHeldNotes(int track) {
  // The chain is emptied first, so that it never points at destroyed entries.
  InitHeldNoteList(m_held[track]);
  m_heldStore[track].clear();
}
