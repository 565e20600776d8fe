/*
 * Sets up, resets and tears down the content of one deck, keeping in step the fixed-offset record,
 * the file objects (m_file and the slots) and the live audio in m_audio. Resetting a track first
 * takes its audio away from the engine, then rewrites its record fields. SetLength spreads a
 * length over record, song and m_file, while GetLength reads it back from m_file alone. The engine
 * may be absent, and its lock is held only while a track's audio is detached. Reset and
 * ApplyTrackDefaults read the deck index from the record, so it has to be set before them.
 */
#include "playback/SetupInfo.h"

#include <algorithm>
#include <cstdio>

#include "foundation/GlobalMemory.h"
#include "platform/win32/kernel/Interlocked.h"
#include "playback/AudioBuffer.h"
#include "playback/AudioFileInfo.h"
#include "playback/DeckAudioFile.h"
#include "playback/EngineFormat.h"
#include "playback/MidiSong.h"
#include "playback/PlayEngine.h"

namespace {
// Given to both the allocation and the free of the record, so the two name the same type.
constexpr int kRecordMemoryType = 10;
}

CSplit::~CSplit() { Release(); }

void CSplit::Release() {
  if (file != nullptr) file->Release();
  // Cleared so that a second call, such as the destructor's after ReleaseSlots, does not drop the
  // same reference twice.
  file = nullptr;
}

// Only zeroes the record. The defaults and the song come with Reset; until then m_pSong is null
// and the tempos read 0.
CSetupInfo::CSetupInfo() {
  m_pRecord = static_cast<uint8_t*>(MyAllocGlobalPtr(kRecordBytes, kRecordMemoryType));
  if (m_pRecord == nullptr) m_pRecord = static_cast<uint8_t*>(::operator new(kRecordBytes));
  std::memset(m_pRecord, 0, kRecordBytes);
}

CSetupInfo::~CSetupInfo() {
  for (int n = 0; n < kTracks; ++n) FreeTrackAudio(n);
  // The engine's tables may still point at this song, so each matching entry is cleared before the
  // song is deleted.
  if (CPlayEngine* engine = GetPlayEngine())
    for (int i = 0; i < CPlayEngine::kTables; ++i)
      if (engine->GetSetupSong(i) == m_pSong && m_pSong != nullptr) engine->SetSetupSong(i, nullptr);
  delete m_pSong;
  MyFreeGlobalPtr(m_pRecord, kRecordBytes, kRecordMemoryType);
}

// The count starts at 0, so a new object belongs to nobody until its first AddRef.
LONG CSetupInfo::AddRef() { return InterlockedIncrement(&m_lRefs); }

LONG CSetupInfo::Release() {
  const LONG n = InterlockedDecrement(&m_lRefs);
  if (n == 0) delete this;
  // Returns the local copy, because m_lRefs is gone once the object has deleted itself.
  return n;
}

// ---- slots ------------------------------------------------------------------

bool CSetupInfo::GetSlotFileInfo(int n, CFileInfo& out) const {
  if (!HasSlotFile(n)) return false;
  out.CopyFrom(m_slots.slots[n].file);
  return true;
}

CFileInfo* CSetupInfo::GetSlotFileInfoRef(int n) {
  if (!HasSlotFile(n)) return nullptr;
  // The reference added here belongs to the caller, who must release it. The caller gets the
  // slot's own object, not a copy, so later changes to the slot's file show through it.
  m_slots.slots[n].file->AddRef();
  return m_slots.slots[n].file;
}

// Copies the content into the slot's own object instead of keeping `in`. An existing object is
// reused, so holders of a pointer from GetSlotFileInfoRef see the new file. Passing the slot's own
// object changes nothing.
void CSetupInfo::SetSlotFileInfo(int n, const CFileInfo& in) {
  if (n < 0 || n >= kTracks) return;
  CSplit& s = m_slots.slots[n];
  if (s.file == nullptr) {
    s.file = new CFileInfo();
    s.file->AddRef();
  }
  if (s.file != &in) s.file->CopyFrom(&in);
}

void CSetupInfo::ReleaseSlots(int first, int last) {
  // The range is cut to the existing tracks: 20 to 99 releases 20 to 23, and a reversed range
  // releases none.
  for (int n = std::max(first, 0); n <= std::min(last, kTracks - 1); ++n) m_slots.slots[n].Release();
}

OvOSAL::OvString CSetupInfo::GetSlotPath(int n) const {
  if (!HasSlotFile(n)) return OvOSAL::OvString();
  return OvOSAL::OvString(static_cast<const wchar_t*>(m_slots.slots[n].file->GetPath()));
}

bool CSetupInfo::HasAudioTrackFile() const {
  // A slot whose file has an empty path counts as having no file.
  return HasSlotFile(kAudioTrack) && !m_slots.slots[kAudioTrack].file->GetPath().IsEmpty();
}

// ---- lengths and marks ------------------------------------------------------

int64_t CSetupInfo::GetLength() const {
  return m_file.HasStreamLength() ? CStreamInfo::TimeToSamples(m_file.GetStreamLength()) : 0;
}

void CSetupInfo::SetLength(int64_t samples) {
  // A stream has no fixed end, so the record and the song get the largest length, while m_file
  // below still stores the given samples. GetLength therefore returns the given value, not
  // INT64_MAX.
  const int64_t length = m_file.IsStreamType() ? INT64_MAX : samples;
  CFileInfo::SetExchangeRecordLength(m_pRecord + kSongFile, length);
  if (m_pSong != nullptr) {
    m_pSong->SetLength(length);
    Put<int32_t>(kLengthMs, int32_t(m_pSong->GetLengthMs()));
  }
  m_file.SetStreamLength(CStreamInfo::SamplesToTime(samples));
}

int64_t CSetupInfo::GetStartPosition() const {
  if (!HasSlotFile(kAudioTrack)) return 0;
  const CFileInfo* f = m_slots.slots[kAudioTrack].file;
  return f->HasInMarker() ? CStreamInfo::TimeToSamples(f->GetInMarker()) : 0;
}

int64_t CSetupInfo::GetEndPosition() const {
  const int64_t length = GetLength();
  if (!HasSlotFile(kAudioTrack)) return length;
  const CFileInfo* f = m_slots.slots[kAudioTrack].file;
  const int64_t end = CStreamInfo::TimeToSamples(f->HasOutMarker() ? f->GetOutMarker() : f->GetStreamLength());
  // An end outside 1 to length is ignored: with a length of 1000, an out marker at 1200 gives
  // 1000, and so does one at 0.
  return end > 0 && end <= length ? end : length;
}

void CSetupInfo::SetLengthFromAudioTrack() {
  if (GetTrack<int32_t>(kAudioTrack, tUsed) != 1 || GetTrack<int32_t>(kAudioTrack, tType) != eTypeAudio) return;
  // A song with events keeps its length; the audio track decides only when there are none. The
  // type test above also matters: the defaults give this track eTypeAudioTrack, with which nothing
  // happens here.
  if (m_pSong != nullptr && m_pSong->GetEventCount() != 0) return;
  if (!HasSlotFile(kAudioTrack)) return;
  SetLength(m_slots.slots[kAudioTrack].file->GetStreamLengthSamples());
}

void CSetupInfo::SetStartMark(int64_t samples) { m_file.SetStart(CStreamInfo::SamplesToTime(samples)); }
void CSetupInfo::SetEndMark(int64_t samples) { m_file.SetEnd(CStreamInfo::SamplesToTime(samples)); }

// ---- resets -----------------------------------------------------------------

void CSetupInfo::Reset(int mode) {
  // Reset writes the header field by field and leaves kDeckIndex alone, so the index survives. It
  // is zero-based: deck 0 is titled "Empty Song 1".
  const int deck = GetDeckIndex();
  std::memset(m_pRecord + kSongFile, 0, CFileInfo::kExchangeRecordSize);
  Put<int32_t>(kSongFile + 580, 9);
  char title[32];
  std::snprintf(title, sizeof title, "Empty Song %d", deck + 1);
  std::memcpy(m_pRecord + kSongFile, title, std::strlen(title) + 1);
  Put<double>(kCurrentTempo, 120.0);
  // Has to be set before ResetTracks, since ApplyTrackDefaults copies the base tempo into each
  // track.
  Put<double>(kBaseTempo, 120.0);
  Put<int32_t>(kStartReason, 0);
  Put<int64_t>(kStartPosition, 0);
  Put<int64_t>(kStartEngineTime, 0);
  Put<double>(kKeyShift, 0.0);
  Put<int32_t>(kLengthMs, 0);
  Put<double>(kPitch, 0.0);
  Put<int32_t>(kHeaderFlags, 1);
  Put<int32_t>(kResetMark, -1);
  ResetTracks(0, kTracks - 1, mode);
  // The song is created on the first Reset and reused afterwards, so pointers to it held elsewhere
  // stay valid across resets.
  if (m_pSong == nullptr) m_pSong = new CMidiSong(120.0, deck + 1000);
  m_pSong->Reset(false);
  m_pSong->InitTiming(120.0);
  Put<int32_t>(kStreamsStarted, 0);
  // Nine entries of 32 bytes fill the table exactly: 87024 + 9 x 32 = 87312, which is kDeckIndex.
  // A tenth entry would overwrite the deck index.
  for (int i = 0; i < 9; ++i) {
    const int at = kMidiTable + i * 32;
    std::memset(m_pRecord + at, 0, 32);
    Put<int32_t>(at, i);
    Put<int32_t>(at + 4, 0x7FFF);
    Put<int32_t>(at + 8, 100);
    Put<int32_t>(at + 12, 0x4000);
  }
  m_file.Clear();
  OvOSAL::OvString own;
  own.Format(L"Empty Song %d", deck + 1);
  m_file.SetName(own);
  // Comes last because it needs the song created above to write kLengthMs, and asks m_file for its
  // type, which must no longer be that of the previous file.
  SetLength(0);
}

void CSetupInfo::ResetTracks(int first, int last, int mode) {
  for (int n = std::max(first, 0); n <= std::min(last, kTracks - 1); ++n) {
    FreeTrackAudio(n);
    // The defaults do not write every field and rely on these zeroes for the rest, such as tUsed
    // outside mode 2. Both the text and the defaults must therefore follow the memset.
    std::memset(m_pRecord + TrackOffset(n, 0), 0, kTrackBytes);
    WriteNoFileText(n);
    ApplyTrackDefaults(n, mode);
    m_slots.slots[n].Release();
  }
}

// An empty track's file record names no file, in wide text (16-bit, as the
// arrangement files store it).
void CSetupInfo::WriteNoFileText(int n) {
  static const char16_t kText[] = u"Keine Datei geladen";
  // sizeof counts the terminating zero as well: 20 units of 16 bits, 40 bytes.
  std::memcpy(m_pRecord + TrackOffset(n, tFileRecord), kText, sizeof kText);
}

// Writes the values common to all tracks first, then lets the branches by track number override
// them, so the order matters. Fields it does not name keep what they held.
void CSetupInfo::ApplyTrackDefaults(int n, int mode) {
  const int deck = GetDeckIndex();
  PutTrack<int32_t>(n, tTrackIndex, n);
  PutTrack<int32_t>(n, tDeckIndex, deck);
  PutTrack<float>(n, tTempo, float(GetBaseTempo()));
  PutTrack<int32_t>(n, tInChannel, 0);
  PutTrack<int32_t>(n, tOutChannel, n % 16);
  PutTrack<int32_t>(n, tVelLow, 0);
  PutTrack<int32_t>(n, tVelHigh, 127);
  PutTrack<int32_t>(n, tKeyLow, 0);
  PutTrack<int32_t>(n, tKeyHigh, 127);
  PutTrack<int32_t>(n, tType, eTypeEmpty);
  char name[20];
  if (n == 16)
    std::snprintf(name, sizeof name, "Video 1");
  else if (n == 17)
    std::snprintf(name, sizeof name, "Video 2");
  else if (n == 20)
    std::snprintf(name, sizeof name, "AudioTrack");
  else
    std::snprintf(name, sizeof name, "Sample %d", n + 1);
  // The 20-byte field is cleared first, so a longer old name leaves no tail and the new one ends
  // in a zero.
  std::memset(m_pRecord + TrackOffset(n, tName), 0, 20);
  std::memcpy(m_pRecord + TrackOffset(n, tName), name, std::strlen(name));
  // Identity map: each of the 128 values maps to itself.
  for (int v = 0; v < 128; ++v) m_pRecord[TrackOffset(n, tValueMap) + v] = uint8_t(v);
  PutTrack<int32_t>(n, t180, 1);
  PutTrack<int32_t>(n, tCountLimit, 1);
  PutTrack<int32_t>(n, tCycleLength, 2);
  PutTrack<int32_t>(n, tCycleRestart, 1);
  for (int c = 0; c < 5; ++c) m_pRecord[TrackOffset(n, tControllers) + c] = 1;
  PutTrack<int32_t>(n, t576, 8);
  PutTrack<int32_t>(n, t600, 24);
  PutTrack<int32_t>(n, tSampleRate, kEngineRate);
  PutTrack<int32_t>(n, tFullVolume, 0x7FFF);
  PutTrack<int32_t>(n, tVolume, 0x7FFF);
  PutTrack<int32_t>(n, tRelease, 400);
  PutTrack<int32_t>(n, t3516, 10);
  PutTrack<int32_t>(n, t3552, 3);
  PutTrack<int32_t>(n, tChannel, n % 16);
  PutTrack<int32_t>(n, tMixer, 3 * (n % 16));
  const auto setKeys = [&](int note, int low, int high) {
    PutTrack<int32_t>(n, tBaseNote, note);
    PutTrack<int32_t>(n, tKeyLow, low);
    PutTrack<int32_t>(n, tKeyHigh, high);
  };
  if (n <= 15) {
    PutTrack<int32_t>(n, tBeats, 4);
    // Tracks 0 to 7 get notes 36 to 43 and tracks 8 to 15 get 72 to 79. Low, high and base note
    // are equal, so each track answers to a single key.
    const int note = n + (n <= 7 ? 36 : 64);
    setKeys(note, note, note);
    if (mode == 2) {
      PutTrack<int32_t>(n, tUsed, 1);
      PutTrack<int32_t>(n, tType, eTypeEmptySample);
      PutTrack<DWORD>(n, tFlags, 0x5);
      PutTrack<int32_t>(n, tKind, eKindStreamed);
    } else if (mode == 3 || mode == 5) {
      PutTrack<int32_t>(n, tType, eTypeAudio);
      PutTrack<DWORD>(n, tFlags, 0);
      PutTrack<int32_t>(n, tKind, eKindSample);
    } else {
      PutTrack<int32_t>(n, tType, eTypeAudio);
      PutTrack<DWORD>(n, tFlags, 0x5);
      PutTrack<int32_t>(n, tKind, eKindStreamed);
    }
    // Modes 5 and 6 add the beat loop to the flags chosen above: mode 5 ends with 0x1000, mode 6
    // with 0x1005.
    if (mode == 5 || mode == 6) PutTrack<DWORD>(n, tFlags, GetTrack<DWORD>(n, tFlags) | eFlagBeatLoop);
  } else if (n == 16) {
    PutTrack<int32_t>(n, tBaseNote, 47);
  } else if (n == 17) {
    PutTrack<int32_t>(n, tBaseNote, 83);
  } else if (n == kAudioTrack) {
    PutTrack<int32_t>(n, tType, eTypeAudioTrack);
    PutTrack<int32_t>(n, tKind, eKindStreamed);
    setKeys(44, 44, 44);
    PutTrack<DWORD>(n, tFlags, 0x4);
    PutTrack<int32_t>(n, tChannel, 8);
    // Replaces the general value of 3 x (n % 16) with one that depends on the deck: 8 for deck 0,
    // 24 for deck 1.
    PutTrack<int32_t>(n, tMixer, deck * 16 + 8);
  } else {
    PutTrack<int32_t>(n, tKind, eKindMidi);
    PutTrack<DWORD>(n, tFlags, 0);
    setKeys(60, 0, 127);
  }
}

// Every record that plays the object, not only the one its index names: a
// record of an earlier start that ends on its own clears that index while a
// later record of the same object plays on.
void StopObjectVoices(CPlayEngine& engine, CEngineAudioObject& object, int64_t position) {
  for (int i = 0; i < CPlayEngine::kRecords; ++i) {
    const CEngineStreamRecord* r = engine.GetStreamRecord(i);
    if (r != nullptr && r->inUse && r->object == &object) engine.StopStream(i, position, true);
  }
}

void CSetupInfo::FreeTrackAudio(int n, bool closeDecoder) {
  if (n < 0 || n >= kTracks) return;
  TrackAudio& a = m_audio[n];
  CPlayEngine* engine = GetPlayEngine();
  // Under the engine lock: the renderer never sees a half-freed track.
  if (engine != nullptr) EnterCriticalSection(engine->GetEngineLock());
  // Voices stop first, then the object loses its pointers, and the buffer is freed last, because a
  // record still in use reaches the audio through the object.
  if (engine != nullptr) StopObjectVoices(*engine, a.object, 0);
  a.object.audio = nullptr;
  a.object.readAhead = nullptr;
  a.object.flags &= ~DWORD(CEngineAudioObject::eStreamed);
  a.object.recordIndex = -1;
  a.buffer.reset();
  if (engine != nullptr) LeaveCriticalSection(engine->GetEngineLock());
  // Outside the engine lock: stopping the read-ahead waits for its reads.
  // It stops before its decoder closes.
  if (engine != nullptr)
    engine->DeleteFileInfo(a.stream);
  else
    a.stream.reset();
  if (closeDecoder && a.decoder != nullptr) {
    a.decoder->Close();
    a.decoder.reset();
  }
}

// Empties a track's file but keeps its name, keys, type and tempo. The file record and the slot go
// in either case; resetAudio decides only whether volumes, rate, release and loop points return to
// their defaults.
void CSetupInfo::ClearTrack(int n, bool resetAudio) {
  if (n < 0 || n >= kTracks) return;
  FreeTrackAudio(n);
  std::memset(m_pRecord + TrackOffset(n, tFileRecord), 0, CFileInfo::kExchangeRecordSize);
  if (resetAudio) {
    PutTrack<int32_t>(n, tFullVolume, 0x7FFF);
    PutTrack<int32_t>(n, tSampleRate, kEngineRate);
    PutTrack<int32_t>(n, tRelease, 400);
    PutTrack<int32_t>(n, t3516, 10);
    PutTrack<int32_t>(n, tVolume, 0x7FFF);
    PutTrack<DWORD>(n, tVoiceFlags, 0);
    PutTrack<int32_t>(n, t3552, 3);
    PutTrack<int32_t>(n, tLoopStart, 0);
    PutTrack<int32_t>(n, tLoopEnd, 0);
  }
  m_slots.slots[n].Release();
}

void CSetupInfo::ResetTrack(int n, int mode) {
  if (n < 0 || n >= kTracks) return;
  // Unlike ResetTracks, this does not zero the track's bytes, so fields that no step here writes,
  // such as tTranspose, keep their values. The kind set here remains for tracks 16 and 17, whose
  // defaults name none.
  PutTrack<int32_t>(n, tKind, eKindMidi);
  PutTrack<int32_t>(n, tKeyLow, 36);
  PutTrack<int32_t>(n, tKeyHigh, 96);
  PutTrack<int32_t>(n, tBaseNote, 60);
  PutTrack<int32_t>(n, tType, eTypeEmpty);
  PutTrack<int32_t>(n, tUsed, 0);
  ClearTrack(n, true);
  // Runs last so that its values win over those above: the key range of 36 to 96 is replaced for
  // every track, and mode 2 sets tUsed back to 1 for tracks 0 to 15.
  ApplyTrackDefaults(n, mode);
}
