/*
 * Runs one deck: loads files into the 24 tracks of its content, starts, stops and moves its song
 * and voices on the play engine, and sets tempo, gain and outputs. Loading goes from LoadAudioFile
 * through LoadTrack and OpenTrackAudio to ReadTrackAudio, which reads the audio into memory or
 * hands a long file to OpenTrackStream. PlayFrom ends what still sounds, starts the song, then the
 * stream tracks, and then sends the note that makes the audio track heard. Positions are song
 * frames; the tempo factor converts between them and engine frames. New track audio is handed over
 * under the engine lock.
 */
#include "playback/JorvoSetup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/system/Time.h"
#include "playback/AudioBuffer.h"
#include "playback/AudioFileInfo.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/DeckAudioFile.h"
#include "playback/EngineFormat.h"
#include "playback/MidiProcessor.h"
#include "playback/PlayEngine.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "playback/SetupPlaylist.h"
#include "video/VideoFrames.h"

namespace {

void ShowDeckMessage(const wchar_t* text) { AfxMessageBox(text, MB_OK); }
// Holds a function at all times, since the setter puts the default in place of null; callers need
// no test.
std::atomic<DeckMessageSink> g_sink{&ShowDeckMessage};
void NoFileErrorReport(const CFileInfo&, int) {}
std::atomic<DeckFileErrorReporter> g_fileErrors{&NoFileErrorReport};

constexpr int kBytesPerFrame = 4;
// One second of audio for each decoder read.
constexpr int kReadChunk = kEngineRate;
// Frames the resampler may take from a streamed track in one go.
constexpr int kStreamScratchFrames = 32768;

// Read-ahead buffers of a streamed track: the engine's (its write size in
// frames, at least the read-ahead's default).
uint32_t ReadAheadFrames() {
  CPlayEngine* engine = GetPlayEngine();
  return engine != nullptr ? engine->GetReadAheadFrames() : CAudioFileInfo::kDefaultFrames;
}

// A file worth streaming: its decoder has a fill worker and the file is
// longer than the read-ahead would hold. "SONVERA_DECK_READ_WHOLE=1" keeps
// every file whole in memory.
bool StreamingWanted(IDeckAudioFile* decoder, int64_t fileFrames) {
  if (decoder == nullptr || decoder->GetVoiceReader() == nullptr) return false;
  const char* whole = std::getenv("SONVERA_DECK_READ_WHOLE");
  if (whole != nullptr && std::strcmp(whole, "1") == 0) return false;
  // A file of exactly three read-ahead buffers is still read whole, as streaming it would save no
  // memory.
  return fileFrames > 3 * int64_t(ReadAheadFrames());
}

// The deck's lock guard over its mutex.
class CDeckLock {
 public:
  // Callers with a finite wait must ask Held() before they touch the deck. A Win32 mutex may be
  // taken again by the thread that owns it, so nested guards do not block.
  CDeckLock(HANDLE mutex, DWORD ms) : m_h(mutex), m_held(WaitForSingleObject(mutex, ms) == WAIT_OBJECT_0) {}
  ~CDeckLock() {
    if (m_held) ReleaseMutex(m_h);
  }
  bool Held() const { return m_held; }

 private:
  HANDLE m_h;
  bool m_held;
};


}  // namespace

void ShowDeckMessageText(const wchar_t* text) { g_sink.load()(text); }

// Returns the sink that was set before, so a caller can put it back; null brings back the message
// box.
DeckMessageSink SetDeckMessageSink(DeckMessageSink sink) {
  return g_sink.exchange(sink != nullptr ? sink : &ShowDeckMessage);
}

DeckFileErrorReporter SetDeckFileErrorReporter(DeckFileErrorReporter reporter) {
  return g_fileErrors.exchange(reporter != nullptr ? reporter : &NoFileErrorReport);
}

CJorvoSetup::CJorvoSetup(CJorvoMain* mainController) : m_pMain(mainController) {
  // The content comes first because the MIDI processor is given the plain pointer to it. The
  // reference taken here is the deck's own and is released in the destructor.
  m_pContent = new CSetupInfo();
  m_pContent->AddRef();
  m_hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  m_pMidiHost = CreateDeckMidiHost(*this);
  m_pMidi = std::make_unique<CMidiProcessor>(m_pContent, m_pMidiHost.get());
}

CJorvoSetup::~CJorvoSetup() {
  EndVideoMode();
  // Takes the deck mutex, so the handle has to stay open until the end of the destructor.
  UnloadTracks(0, 23);
  // The song is told to forget the deck while the content that gives access to it still exists.
  if (CMidiSong* song = Song()) song->SetOwner(nullptr);
  for (int n = 0; n < 24; ++n) ReleaseVideoTrack(n);
  // The processor goes before its host and both before the content.
  m_pMidi.reset();
  m_pMidiHost.reset();
  m_pContent->Release();
  CloseHandle(m_hMutex);
}

void CJorvoSetup::Init(int deck, int layoutMode) {
  CDeckLock hold(m_hMutex, INFINITE);
  m_nLayoutMode = layoutMode;
  m_pContent->SetDeckIndex(deck);
  m_pContent->Reset(layoutMode);
  if (CMidiSong* song = Song()) song->SetOwner(this);
  InitNoteLists();
}

DWORD CJorvoSetup::Lock(DWORD ms) { return WaitForSingleObject(m_hMutex, ms); }
void CJorvoSetup::Unlock() { ReleaseMutex(m_hMutex); }
// A probe: the mutex is released again at once, so true means it was free, not that the caller
// holds it.
bool CJorvoSetup::TryLock(DWORD ms) {
  if (WaitForSingleObject(m_hMutex, ms) != WAIT_OBJECT_0) return false;
  ReleaseMutex(m_hMutex);
  return true;
}
bool CJorvoSetup::IsBusy() {
  // A wait of 0 makes this a test that never blocks. The thread that holds the mutex gets through
  // and is answered by the flag.
  CDeckLock hold(m_hMutex, 0);
  if (!hold.Held()) return true;
  return m_bBusy.load();
}

// The caller gets a reference of its own and must release it.
CSetupInfo* CJorvoSetup::GetContent() {
  if (m_pContent == nullptr) return nullptr;
  m_pContent->AddRef();
  return m_pContent;
}

int CJorvoSetup::GetDeck() const { return m_pContent->GetDeckIndex(); }
CMidiSong* CJorvoSetup::Song() const { return m_pContent != nullptr ? m_pContent->GetSong() : nullptr; }

// The member pointer names the callback, so one walk over the listeners serves all the notices.
void CJorvoSetup::Notify(void (IJorvoSetupListener::*what)(CJorvoSetup*)) {
  CGuardedWalk walk(*this);
  for (IJorvoSetupListener* l : walk) (l->*what)(this);
}

void CJorvoSetup::ReportMissing(const CFileInfo& file) {
  OvOSAL::OvString text;
  text.Format(L"Audiodatei \"%s\" kann nicht gefunden werden!", static_cast<const wchar_t*>(file.GetPath()));
  g_sink.load()(text);
}

// ---- loading ----------------------------------------------------------------

OvOSAL::OvString CJorvoSetup::GetPlaylistBaseFolder(const CFileInfo& file) {
  // Stays empty when there is no player or its list is of another class; the folder then has to
  // come from the file.
  OvOSAL::OvPath listFile;
  if (CPlaylistPlayer* player = GetPlaylistPlayer())
    if (auto* list = dynamic_cast<CSetupPlaylist*>(player->GetPlaylist())) listFile = list->GetPath();
  return CSetupPlaylist::BaseFolder(listFile, &file);
}

bool CJorvoSetup::LoadAudioFile(int reason, CFileInfo& file, int report) {
  // Another song ends the video mode; the video's own sound keeps it.
  if (!m_bLoadingVideo) EndVideoMode();
  bool result = false;
  // The check may change the path, so the work is done on a copy and the caller's file stays as it
  // was.
  CFileInfo copy(file);
  CSetupInfo& c = *m_pContent;
  // The file-system manager decides first whether the file can be played;
  // it may find it moved below the base folder (the copy then carries the
  // new path) or ask the user. A refusal leaves the tracks as they are.
  // Without the manager the track's own existence test decides below, as it
  // does for what lies outside the file system (streams, device items).
  media_detail::COrvelFM* check = media_detail::COrvelFM::GetPlayFileCheckFor(copy);
  if (check != nullptr) {
    const OvOSAL::OvString base = GetPlaylistBaseFolder(copy);
    if (check->CheckFileBeforePlay(&copy, report != 0, false, base) != media_detail::COrvelFM::ePlayUsable) {
      Notify(&IJorvoSetupListener::OnContentChanged);
      return false;
    }
  }
  // Layout mode 2 keeps the other tracks, so a new song replaces the audio track alone; in the
  // other modes all 24 tracks are emptied first.
  if (m_nLayoutMode != 2) {
    UnloadTracks(0, 23);
    c.ResetTracks(0, 23, m_nLayoutMode);
  }
  // The pictures of a video loaded before do not stay with a sound file.
  ClearVideoSlots(0, 23);
  if (CMidiSong* song = Song()) song->Reset(true);
  // Only a file of a known type is loaded; the type follows the path, which
  // the check may have changed.
  const bool known = media_detail::COrvelFM::GetInstance().UpdateFileType(copy);
  if (known && c.GetTrack<int32_t>(kAudioTrack, CSetupInfo::tType) == CSetupInfo::eTypeAudio)
    c.ClearTrack(kAudioTrack, false);
  // The file checked above is not checked again when its track opens.
  if (known && LoadTrack(reason, kAudioTrack, copy, check != nullptr ? DWORD{kFileChecked} : DWORD{0}, report == 0)) {
    // The length comes from the decoder where there is one, otherwise from the object that was
    // just filled.
    const CSetupInfo::TrackAudio& a = c.Audio(kAudioTrack);
    const int64_t decoded = a.decoder != nullptr ? a.decoder->GetLengthInFrames() : a.object.length;
    // A stream keeps the length its record gives; a station, whose record
    // has none, plays as long as its reader says (a live stream has no end).
    if ((!copy.IsStreamType() || copy.GetStreamLengthSamples() <= 0) && copy.GetStreamLengthSamples() != decoded)
      copy.SetStreamLength(CStreamInfo::SamplesToTime(decoded));
    const double tempo = copy.HasTempo() ? double(copy.GetTempo()) : 120.0;
    c.SetFileInfo(copy);
    if (CMidiSong* song = Song()) song->SetTempo(tempo);
    c.Put<double>(CSetupInfo::kBaseTempo, tempo);
    // The pitch is a percentage of the file's tempo: 120 with a pitch of 5 gives 126.
    c.Put<double>(CSetupInfo::kCurrentTempo, tempo + tempo * c.Get<double>(CSetupInfo::kPitch) / 100.0);
    c.PutTrack<float>(kAudioTrack, CSetupInfo::tTempo, float(tempo));
    // The object gets its tempo again here because it was filled before the file's tempo was put
    // into the track.
    c.Audio(kAudioTrack).object.tempo = tempo;
    c.SetLength(copy.GetStreamLengthSamples());
    // Marks: the file's in marker and play end, unless the stored start and
    // end say otherwise; an end beyond what was decoded is cut to it.
    int64_t start = copy.HasInMarker() ? CStreamInfo::TimeToSamples(copy.GetInMarker()) : 0;
    // With 441000 decoded frames and a play end of 500000, a stored end of 300000 is used; without
    // a stored end the mark becomes 441000.
    int64_t end = CStreamInfo::TimeToSamples(copy.GetPlayEnd());
    // A stored start above zero goes before the in marker; a stored start of zero does not replace
    // it.
    if (copy.HasStart() && copy.GetStart() > 0) start = CStreamInfo::TimeToSamples(copy.GetStart());
    c.SetStartMark(start);
    if (end <= 0 || end >= decoded) {
      const int64_t stored = copy.HasEnd() ? CStreamInfo::TimeToSamples(copy.GetEnd()) : 0;
      end = stored > 0 && stored < decoded ? stored : decoded;
    }
    c.SetEndMark(end);
    if (CMidiSong* song = Song()) song->SetStartOffset(0);
    result = true;
  }
  // Reached after a failed load too, so listeners see the emptied deck as well as the new song.
  m_bChanged = 0;
  Notify(&IJorvoSetupListener::OnContentChanged);
  return result;
}

// Fills one track and gives it its type, tempo and beats. When opening fails the track is reset,
// so no half-loaded track stays behind.
bool CJorvoSetup::LoadTrack(int reason, int n, CFileInfo& file, DWORD kindFlags, bool quiet) {
  if (n < 0 || n > 23) return false;
  CSetupInfo& c = *m_pContent;
  if (n != kAudioTrack) m_bChanged = 1;
  CPlayEngine* engine = GetPlayEngine();
  // Voices started from this track are stopped before OpenTrackAudio frees the audio they read.
  DWORD voice = c.GetTrack<DWORD>(n, CSetupInfo::tVoiceFlags);
  if ((voice & CSetupInfo::eVoiceStarted) && engine != nullptr)
    StopObjectVoices(*engine, c.Audio(n).object, engine->GetSamplePosition());
  c.PutTrack<DWORD>(n, CSetupInfo::tVoiceFlags, voice & ~DWORD(CSetupInfo::eVoiceStarted));
  if (c.Audio(n).object.length == 0)
    c.PutTrack<DWORD>(n, CSetupInfo::tFlags, c.GetTrack<DWORD>(n, CSetupInfo::tFlags) & ~DWORD(CSetupInfo::eFlagInverseTempo));
  kindFlags |= n == kAudioTrack ? 0x10 : 0x1;
  // The file has to be in the slot before the open, because CheckTrackFile reads it back from
  // there.
  c.SetSlotFileInfo(n, file);
  if (OpenTrackAudio(reason, n, kindFlags, quiet) != 0) {
    c.ResetTrack(n, m_nLayoutMode);
    return false;
  }
  c.PutTrack<int32_t>(n, CSetupInfo::tUsed, 1);
  c.PutTrack<int32_t>(n, CSetupInfo::tType, CSetupInfo::eTypeAudio);
  if (c.GetTrack<DWORD>(n, CSetupInfo::tFlags) & CSetupInfo::eFlagBeatLoop) {
    // The loop's own tempo is read before it is replaced by the deck's base tempo further down.
    const float tempo = c.GetTrack<float>(n, CSetupInfo::tTempo);
    const int64_t bar = tempo > 0 ? int64_t(kBarFramesAtOneBpm / double(tempo)) : 0;
    const int64_t loop =
        int64_t(c.GetTrack<int32_t>(n, CSetupInfo::tLoopEnd)) - c.GetTrack<int32_t>(n, CSetupInfo::tLoopStart);
    // Whole bars count: at 120 bpm a bar has 88200 frames, so a loop of 352800 gives 16 beats, and
    // one of 132300 (a bar and a half) gives 4.
    if (bar > 0) c.PutTrack<int32_t>(n, CSetupInfo::tBeats, int32_t(loop / bar * 4));
    if (c.GetBaseTempo() > 0) c.PutTrack<float>(n, CSetupInfo::tTempo, float(c.GetBaseTempo()));
  } else {
    c.PutTrack<float>(n, CSetupInfo::tTempo, 120.0f);
  }
  // A song with events keeps the length it has; the file decides it just for a deck without any.
  if (n == kAudioTrack && (Song() == nullptr || Song()->GetEventCount() == 0))
    c.SetLength(file.GetStreamLengthSamples());
  return true;
}

// Returns 0 or an error number. The old audio goes first, then the file is checked, opened and
// read, each step running only when the one before it succeeded.
int CJorvoSetup::OpenTrackAudio(int reason, int n, DWORD kindFlags, bool quiet) {
  if (n < 0 || n > 23) return eLoadIndex;
  CSetupInfo& c = *m_pContent;
  CSetupInfo::TrackAudio& a = c.Audio(n);
  // The last file's audio goes; its decoder is used again below.
  c.FreeTrackAudio(n, false);
  const DWORD flags = ApplyKindFlags(n, kindFlags);

  if (a.decoder == nullptr) a.decoder.reset(CreateDeckAudioFile());
  else a.decoder->Close();
  CFileInfo file;
  int error = CheckTrackFile(n, file, kindFlags, quiet);
  const bool missing = error != 0;
  if (error == 0) {
    // The streamed flag wins: mode 1 is used for a buffer-only track that is not streamed as well.
    const int mode = (flags & CSetupInfo::eFlagStreamed) ? 0 : (flags & CSetupInfo::eFlagBufferOnly) ? 1 : 0;
    error = a.decoder->Open(file, reason, mode);
  }
  if (error == 0) error = ReadTrackAudio(n, flags);
  c.PutTrack<DWORD>(n, CSetupInfo::tVoiceFlags,
                    c.GetTrack<DWORD>(n, CSetupInfo::tVoiceFlags) & ~DWORD(CSetupInfo::eVoiceStarted));
  c.PutTrack<int32_t>(n, CSetupInfo::tSampleRate, kEngineRate);
  // A release of 0 counts as not set and becomes 400.
  if (c.GetTrack<int32_t>(n, CSetupInfo::tRelease) == 0) c.PutTrack<int32_t>(n, CSetupInfo::tRelease, 400);
  // The audio track counts as streamed once it is open.
  if (error == 0 && (kindFlags & kKindAudioTrack))
    c.PutTrack<DWORD>(n, CSetupInfo::tFlags, c.GetTrack<DWORD>(n, CSetupInfo::tFlags) | CSetupInfo::eFlagStreamed);
  if (error == 0) return 0;
  // Error 11 is passed on to the caller without a report, even when quiet is off. The message
  // about a missing file follows only a failed file check, not a failed open or read.
  if (!quiet && error != 11) {
    g_fileErrors.load()(file, error);
    if (missing) ReportMissing(file);
  }
  // After a failure neither the track entry nor its audio stays, so playing skips the track.
  if (c.GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeAudio) c.ClearTrack(n, false);
  c.FreeTrackAudio(n);
  return error;
}

// Writes the kind's note range into the track and returns the flags it stored, which the rest of
// the open works with.
DWORD CJorvoSetup::ApplyKindFlags(int n, DWORD kindFlags) {
  CSetupInfo& c = *m_pContent;
  DWORD flags = c.GetTrack<DWORD>(n, CSetupInfo::tFlags);
  if (kindFlags & kKindAudioTrack) {
    c.PutTrack<int32_t>(n, CSetupInfo::tKind, CSetupInfo::eKindStreamed);
    c.PutTrack<int32_t>(n, CSetupInfo::tBaseNote, 44);
    c.PutTrack<int32_t>(n, CSetupInfo::tKeyLow, 44);
    c.PutTrack<int32_t>(n, CSetupInfo::tKeyHigh, 44);
    flags = (flags | 4) & ~DWORD(1);
  } else if (kindFlags & kKindSample) {
    if (c.GetTrack<int32_t>(n, CSetupInfo::tKind) == CSetupInfo::eKindMidi)
      c.PutTrack<int32_t>(n, CSetupInfo::tKind, CSetupInfo::eKindStreamed);
    // One key for each track: tracks 0 to 7 get notes 36 to 43, tracks 8 to 23 get 72 to 87. Track
    // 3 answers to 39 and track 10 to 74.
    const int note = n + (n <= 7 ? 36 : 64);
    c.PutTrack<int32_t>(n, CSetupInfo::tBaseNote, note);
    c.PutTrack<int32_t>(n, CSetupInfo::tKeyLow, note);
    c.PutTrack<int32_t>(n, CSetupInfo::tKeyHigh, note);
  }
  if (kindFlags & kKindStreamed) flags |= CSetupInfo::eFlagStreamed;
  if (kindFlags & kKindBufferOnly) flags |= CSetupInfo::eFlagBufferOnly;
  c.PutTrack<DWORD>(n, CSetupInfo::tFlags, flags);
  return flags;
}

int CJorvoSetup::CheckTrackFile(int n, CFileInfo& file, DWORD kindFlags, bool quiet) {
  CSetupInfo& c = *m_pContent;
  if (!c.GetSlotFileInfo(n, file)) return eLoadNotFound;
  // A CD track skips the test here, and so does a file that LoadAudioFile has already had checked.
  if (file.GetFileType() == CFileInfo::eTypeCDTrack || (kindFlags & kFileChecked)) return 0;
  // A station or web stream is an address, not a file on disk: its reader
  // finds out whether it can be reached.
  if (file.IsStreamType()) return 0;
  // The file-system manager's quick check (existence, a moved file below
  // the file's folder), else the plain existence test; a file the
  // manager checked for this load already opens as it is.
  media_detail::COrvelFM* check = media_detail::COrvelFM::GetPlayFileCheckFor(file);
  // The search for a moved file starts in the file's own folder, not in the playlist's base folder
  // as in LoadAudioFile.
  const OvOSAL::OvString folder = file.GetPath().GetRootAndDir();
  const bool usable = check != nullptr
                          ? check->CheckFileBeforePlay(&file, !quiet, true, folder) == media_detail::COrvelFM::ePlayUsable
                          : file.Exists();
  if (!usable) return eLoadNotFound;
  // The check may have found the file elsewhere; the slot has to carry the path that is really
  // opened.
  if (check != nullptr) c.SetSlotFileInfo(n, file);
  return 0;
}

int CJorvoSetup::ReadTrackAudio(int n, DWORD flags) {
  CSetupInfo& c = *m_pContent;
  CSetupInfo::TrackAudio& a = c.Audio(n);
  // A beat loop reads its loop, a buffer-only track reads nothing, every
  // other track (the audio track too) is read whole into its buffer; a
  // reader with its own read-ahead can stream the audio track instead.
  const int64_t fileFrames = a.decoder->GetLengthInFrames();
  int64_t first = 0;
  int64_t frames = fileFrames;
  bool read = true;
  if (flags & CSetupInfo::eFlagBeatLoop) {
    first = c.GetTrack<int32_t>(n, CSetupInfo::tLoopStart);
    frames = int64_t(c.GetTrack<int32_t>(n, CSetupInfo::tLoopEnd)) - first;
    // Without a usable loop end the length comes from the beats: 16 beats at 120 bpm give 352800
    // frames. The end is stored so that later readers see the same loop.
    if (frames <= 0) {
      const float tempo = c.GetTrack<float>(n, CSetupInfo::tTempo);
      frames = int64_t(double(c.GetTrack<int32_t>(n, CSetupInfo::tBeats)) * kEngineRate * 60.0 /
                       (tempo > 0 ? double(tempo) : 120.0));
      c.PutTrack<int32_t>(n, CSetupInfo::tLoopEnd, int32_t(first + frames));
    }
  } else if (flags & (CSetupInfo::eFlagBufferOnly | CSetupInfo::eFlagBufferOnly2)) {
    CPlayEngine* engine = GetPlayEngine();
    // As many frames as the engine's buffer holds, or two seconds when there is no engine.
    frames = engine != nullptr ? engine->GetBufferBytes() / kBytesPerFrame : 88200;
    read = false;
  } else {
    c.PutTrack<int32_t>(n, CSetupInfo::tLoopStart, 0);
    // The loop fields have 32 bits, so a longer file is capped there while its frame count stays
    // exact.
    c.PutTrack<int32_t>(n, CSetupInfo::tLoopEnd, int32_t(std::min<int64_t>(fileFrames, INT32_MAX)));
  }
  // The audio track of a long file streams through the read-ahead when
  // the decoder has a fill worker: three buffers instead of the whole
  // file; should that fail the file is still read whole. The engine then
  // plays the track from its read-ahead.
  if (read && n == kAudioTrack && !(flags & CSetupInfo::eFlagBeatLoop) && StreamingWanted(a.decoder.get(), fileFrames) &&
      OpenTrackStream(n, fileFrames))
    return 0;
  // The buffer is filled aside and reaches the track when it is complete, so a read error leaves
  // no partly filled audio.
  auto buffer = std::make_unique<CAudioBuffer>();
  // The limit keeps the byte count within an int: at 4 bytes a frame that is 536870911 frames. It
  // is tested before the length is narrowed to int.
  if (frames <= 0 || first < 0 || frames > INT32_MAX / kBytesPerFrame ||
      !buffer->Allocate(int(frames), CAudioBuffer::eFormat16))
    return frames <= 0 ? eLoadRead : eLoadMemory;
  for (int64_t at = 0; read && at < frames; at += kReadChunk) {
    // The last piece is shorter: 100000 frames are read as 44100, 44100 and 11800.
    const int count = int(std::min<int64_t>(kReadChunk, frames - at));
    if (a.decoder->ReadFrames(first + at, count, buffer->GetFramePointer(int(at))) != 0) return eLoadRead;
  }
  if (!read) buffer->ClearAll();
  // The engine must not read the object while its fields change. The slow decoding is done before
  // the lock is taken, so playback does not wait for it.
  CEngineLockHold hold(GetPlayEngine());
  a.object = CEngineAudioObject{};
  a.object.SetKind(CEngineAudioObject::EKind::eTempoSynced);  // the stream track's object
  a.object.audio = buffer.get();
  a.object.length = frames;
  a.object.setup = c.GetDeckIndex();
  // Each deck has 16 engine tracks and the audio track takes the ninth: 8 on deck 0, 24 on deck 1.
  // Tracks 16 to 23 fold back onto the first eight.
  a.object.track = n == kAudioTrack ? c.GetDeckIndex() * 16 + 8 : c.GetDeckIndex() * 16 + (n % 16);
  a.object.rootKey = c.GetTrack<int32_t>(n, CSetupInfo::tBaseNote);
  a.object.tempo = c.GetTrack<float>(n, CSetupInfo::tTempo) > 0 ? c.GetTrack<float>(n, CSetupInfo::tTempo) : 120.0;
  // Moving the owner does not move the buffer, so the pointer put into the object above stays
  // valid.
  a.buffer = std::move(buffer);
  return 0;
}

// False sends ReadTrackAudio on to reading the whole file, so nothing of the track is changed
// before the stream and its scratch buffer both exist.
bool CJorvoSetup::OpenTrackStream(int n, int64_t fileFrames) {
  CSetupInfo& c = *m_pContent;
  CSetupInfo::TrackAudio& a = c.Audio(n);
  CPlayEngine* engine = GetPlayEngine();
  if (engine == nullptr) return false;
  // The engine makes the file with its read-ahead size and knows it, so
  // that a new size reaches the loaded track.
  std::unique_ptr<CAudioFileInfo> stream = engine->CreateFileInfo();
  auto scratch = std::make_unique<CAudioBuffer>();
  if (!stream->Load(a.decoder.get(), c.GetDeckIndex()) ||
      scratch->Allocate(kStreamScratchFrames, CAudioBuffer::eFormat16) == 0) {
    // The engine knows the file it made, so it is handed back there and not just dropped.
    engine->DeleteFileInfo(stream);
    return false;
  }
  scratch->ClearAll();
  c.PutTrack<int32_t>(n, CSetupInfo::tLoopStart, 0);
  c.PutTrack<int32_t>(n, CSetupInfo::tLoopEnd, int32_t(std::min<int64_t>(fileFrames, INT32_MAX)));
  CEngineLockHold hold(engine);
  // The track's buffer is just working space here; StartStreamTracks also needs it to be set, as
  // it passes over tracks without one.
  a.buffer = std::move(scratch);
  a.stream = std::move(stream);
  a.object = CEngineAudioObject{};
  a.object.SetKind(CEngineAudioObject::EKind::eTempoSynced);  // the stream track's object
  a.object.flags = CEngineAudioObject::eStreamed;
  a.object.audio = a.buffer.get();
  a.object.readAhead = a.stream->GetVoice();
  // The length is that of the whole file, although the buffer holds no more than the scratch
  // frames.
  a.object.length = fileFrames;
  a.object.setup = c.GetDeckIndex();
  a.object.track = c.GetDeckIndex() * 16 + 8;
  a.object.rootKey = c.GetTrack<int32_t>(n, CSetupInfo::tBaseNote);
  a.object.tempo = c.GetTrack<float>(n, CSetupInfo::tTempo) > 0 ? c.GetTrack<float>(n, CSetupInfo::tTempo) : 120.0;
  return true;
}

void CJorvoSetup::UnloadTracks(int first, int last) {
  CDeckLock hold(m_hMutex, INFINITE);
  CSetupInfo& c = *m_pContent;
  // The range is cut to 0..23, and an empty range does nothing. The audio is freed for tracks of
  // any type, so leftovers of an untyped track go too.
  for (int n = std::max(first, 0); n <= std::min(last, 23); ++n) {
    const int type = c.GetTrack<int32_t>(n, CSetupInfo::tType);
    if (type == CSetupInfo::eTypeVideo) {
      ReleaseVideoTrack(n);
      c.ResetTracks(n, n, m_nLayoutMode);
    } else if (type == CSetupInfo::eTypeAudio) {
      c.ClearTrack(n, false);
    }
    c.FreeTrackAudio(n);
  }
  m_bChanged = 0;
}

void CJorvoSetup::ResetTracks(int first, int last) { m_pContent->ResetTracks(first, last, m_nLayoutMode); }

namespace {

// The type of the drive a path lies on (DRIVE_UNKNOWN for none).
UINT DriveTypeOf(const CFileInfo& file) {
  // Drive 2 gives the root C:\; a path without a drive letter is answered as unknown.
  const int drive = file.GetDriveNumber();
  if (drive < 0 || drive >= 26) return DRIVE_UNKNOWN;
  const wchar_t root[] = {wchar_t(L'A' + drive), L':', L'\\', 0};
  return GetDriveTypeW(root);
}

bool SamePath(const CFileInfo& a, const CFileInfo& b) {
  const OvOSAL::OvString pa(static_cast<const wchar_t*>(a.GetPath()));
  // Two empty paths do not match, so an empty slot is not taken for a file without a path.
  return !pa.IsEmpty() && pa.CompareNoCase(static_cast<const wchar_t*>(b.GetPath())) == 0;
}

}  // namespace

bool CJorvoSetup::IsFileLoaded(const CFileInfo& file) {
  CSetupInfo& c = *m_pContent;
  const UINT type = file.GetFileType();
  static const UINT kOwnFileTypes[] = {16, 6, 23, 20, 21, 29, 30, 17, 37, 9};
  bool own = c.GetOwnFileType() == 16;
  for (UINT t : kOwnFileTypes) own |= type == t;
  // For these types the path is compared with the file the content presents and not with a track's
  // slot; the length plays no part.
  if (own) {
    CFileInfo presented;
    c.GetFileInfo(presented);
    return SamePath(presented, file);
  }
  // Slot 16 stands in when the audio track has no file.
  const int slot = c.HasSlotFile(kAudioTrack) ? kAudioTrack : 16;
  CFileInfo loaded;
  if (!c.GetSlotFileInfo(slot, loaded) || !SamePath(loaded, file)) return false;
  // The same path with another length may be another disc in the drive.
  if (c.GetLength() == file.GetStreamLengthSamples() || file.IsStreamType() || file.IsOffline()) return true;
  const UINT drive = DriveTypeOf(file);
  if (drive == DRIVE_CDROM) return false;
  if (drive == DRIVE_REMOVABLE) return file.GetDriveNumber() > 1;  // A: and B: are floppy drives
  return type != CFileInfo::eTypeCDTrack;
}

bool CJorvoSetup::HasVideo() {
  if (IsVideoMode()) return true;
  for (int n = 0; n < 24; ++n)
    if (m_pContent->GetTrack<int32_t>(n, CSetupInfo::tUsed) == 1 &&
        m_pContent->GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeVideo)
      return true;
  return false;
}

int CJorvoSetup::CountActiveStreams() {
  CPlayEngine* engine = GetPlayEngine();
  if (engine == nullptr) return 0;
  // The lock keeps the records steady during the count; a record may otherwise lose its object
  // between the test and the use.
  CEngineLockHold hold(engine);
  int n = 0;
  for (int i = 0; i < CPlayEngine::kRecords; ++i) {
    const CEngineStreamRecord* r = engine->GetStreamRecord(i);
    if (r != nullptr && r->inUse && r->object != nullptr && r->object->setup == GetDeck()) ++n;
  }
  return n;
}

bool CJorvoSetup::HasStreamTrack() {
  // Looks at tracks 0 to 8 and not at all 24.
  for (int n = 0; n <= 8; ++n)
    if (m_pContent->GetTrack<int32_t>(n, CSetupInfo::tUsed) == 1 &&
        m_pContent->GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeAudio &&
        m_pContent->GetTrack<int32_t>(n, CSetupInfo::tKind) == CSetupInfo::eKindStreamed)
      return true;
  return false;
}

// ---- transport --------------------------------------------------------------

bool CJorvoSetup::PlayFrom(int64_t start, int, int64_t skip) {
  CPlayEngine* engine = GetPlayEngine();
  CMidiSong* song = Song();
  if (engine == nullptr || song == nullptr) return false;
  CountPlay();
  engine->SetStartFlag(true);
  if (engine->IsOutputClosed() && !engine->OpenOutput()) return false;
  if (engine->GetSetupSong(GetDeck()) != song) engine->SetSetupSong(GetDeck(), song);
  // Notes and streams of the last play end before the song starts; done later, this would also
  // stop the new voices.
  ReleaseAllNotes(start, 0, 23);
  engine->StopSetupStreams(GetDeck(), start);
  m_nStartTime = 0;
  // The gain is set anew at each start, so a manual gain lasts until the next play.
  SetGain(m_bGainFromFile ? FileGainFor(GetFileGain()) : 1.0f);
  if (!song->Start(engine, start)) {
    song->SetSongState(CMidiSong::eStopPoint);
    engine->SetStartFlag(false);
    return false;
  }
  // A pitch set while the output was closed never reached the engine: the
  // voices would start at the tempo of an earlier deck.
  ApplyTempoToEngine(engine);
  {
    CEngineLockHold hold(engine);
    // The song counts its offset in frames, the tracks take bytes: 44100 frames become 176400.
    StartStreamTracks(song->GetStartOffset() * kBytesPerFrame, start);
  }
  if (skip != 0) SkipBy(skip);
  // Has to follow StartStreamTracks, since the note turns up a voice that must already exist.
  TriggerAudioTrack(engine, start);
  // The video tracks start with their base notes.
  bool video = false;
  for (int n = 0; n < 24; ++n) {
    if (m_pContent->GetTrack<int32_t>(n, CSetupInfo::tUsed) != 1 ||
        m_pContent->GetTrack<int32_t>(n, CSetupInfo::tType) != CSetupInfo::eTypeVideo)
      continue;
    const int base = m_pContent->GetTrack<int32_t>(n, CSetupInfo::tBaseNote) & 0x7F;
    // A MIDI note-on packed into one number, with status, note and velocity from the low byte up:
    // note 44 gives 0x7F2C90.
    OnVideoNoteOn(0x90u | DWORD(base) << 8 | 0x7Fu << 16, n, GetDeck());
    video = true;
  }
  // The main window learns whether a video was started: the last parameter is 0 with one and 1
  // without.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(1363, 0, video ? 0 : 1);
  return true;
}

// One play more for the file being played, written to the library when
// the copy goes (only while there is a library).
void CJorvoSetup::CountPlay() {
  if (GetFileInfoLibrary() == nullptr) return;
  CFileInfo file;
  const bool has = m_pContent->GetSlotFileInfo(kAudioTrack, file) && !file.GetPath().IsEmpty();
  if (!has && !m_pContent->GetSlotFileInfo(16, file)) return;
  const OvOSAL::OvString path(static_cast<const wchar_t*>(file.GetPath()));
  const OvOSAL::OvString name(file.GetName());
  // Nothing is counted for an empty path, a folder or the placeholder name of an empty deck.
  if (path.IsEmpty() || path[path.GetLength() - 1] == L'\\' || name.Compare(L"Keine Datei geladen") == 0) return;
  CFileInfo copy(file);
  copy.CountPlay();
}

void CJorvoSetup::StartStreamTracks(int64_t byteOffset, int64_t start) {
  CSetupInfo& c = *m_pContent;
  CPlayEngine* engine = GetPlayEngine();
  c.Put<int32_t>(CSetupInfo::kStreamsStarted, 1);
  for (int n = 0; n < 24; ++n) {
    if (c.GetTrack<int32_t>(n, CSetupInfo::tUsed) != 1 || c.GetTrack<int32_t>(n, CSetupInfo::tType) != CSetupInfo::eTypeAudio ||
        c.GetTrack<int32_t>(n, CSetupInfo::tKind) != CSetupInfo::eKindStreamed)
      continue;
    CSetupInfo::TrackAudio& a = c.Audio(n);
    if (a.buffer == nullptr) continue;
    // A track whose voice flags already carry the velocity bit is passed over and not started a
    // second time.
    if (c.GetTrack<DWORD>(n, CSetupInfo::tVoiceFlags) & CSetupInfo::eVoiceVelocity) continue;
    if (byteOffset > 0) {
      // The offset is noted twice, in the track and in the object the engine plays from. At an
      // offset of 0 neither is touched.
      c.PutTrack<int64_t>(n, CSetupInfo::tPendingOffset, byteOffset);
      c.PutTrack<int32_t>(n, CSetupInfo::tPendingFlag, 1);
      a.object.startOffsetBytes = byteOffset;
      a.object.startOffsetPending = true;
    }
    // The sum is cut to one byte, so a transpose below note 0 wraps round: 10 - 12 gives 254.
    const int note = uint8_t(c.GetTrack<int32_t>(n, CSetupInfo::tBaseNote) + c.GetTrack<int32_t>(n, CSetupInfo::tTranspose));
    int index = -1;
    if (engine->StartStream(&a.object, &index, note, 0, start)) {
      // The voice number and the started flag are kept just for a start that worked, because the
      // stop code goes by that flag.
      c.PutTrack<int32_t>(n, CSetupInfo::tVoice, index);
      c.PutTrack<DWORD>(n, CSetupInfo::tVoiceFlags, c.GetTrack<DWORD>(n, CSetupInfo::tVoiceFlags) | CSetupInfo::eVoiceStarted);
    }
  }
}

void CJorvoSetup::TriggerAudioTrack(CPlayEngine* engine, int64_t position) {
  CSetupInfo& c = *m_pContent;
  if (engine == nullptr || c.GetTrack<int32_t>(kAudioTrack, CSetupInfo::tType) != CSetupInfo::eTypeAudio ||
      c.GetTrack<int32_t>(kAudioTrack, CSetupInfo::tUsed) != 1)
    return;
  // Gives up without waiting when the deck is busy or another thread holds its mutex; the track
  // then stays silent.
  if (m_bBusy.load() || !TryLock(0)) return;
  // The note-on at full velocity makes the silently started audio track sound.
  const int note = c.GetTrack<int32_t>(kAudioTrack, CSetupInfo::tBaseNote) & 0x7F;
  m_pMidi->Process({0x90u | DWORD(note) << 8 | 0x7Fu << 16, position}, engine, false);
}

void CJorvoSetup::StopStreamTracks(int64_t position, int first, int last) {
  CSetupInfo& c = *m_pContent;
  CPlayEngine* engine = GetPlayEngine();
  // Works on the streamed tracks of the range, cut to 0..23. The started flag is cleared even
  // without an engine.
  for (int n = std::max(first, 0); n <= std::min(last, 23); ++n) {
    if (c.GetTrack<int32_t>(n, CSetupInfo::tUsed) != 1 || c.GetTrack<int32_t>(n, CSetupInfo::tKind) != CSetupInfo::eKindStreamed)
      continue;
    const DWORD voice = c.GetTrack<DWORD>(n, CSetupInfo::tVoiceFlags);
    if ((voice & CSetupInfo::eVoiceStarted) && engine != nullptr) StopObjectVoices(*engine, c.Audio(n).object, position);
    c.PutTrack<DWORD>(n, CSetupInfo::tVoiceFlags, voice & ~DWORD(CSetupInfo::eVoiceStarted));
  }
  c.Put<int32_t>(CSetupInfo::kStreamsStarted, 0);
}

// Ends the three kinds of sounding things in turn: streamed tracks, notes held by the MIDI
// processor, and triggered videos.
void CJorvoSetup::ReleaseAllNotes(int64_t position, int first, int last) {
  if (m_pContent->Get<int32_t>(CSetupInfo::kStreamsStarted) != 0) StopStreamTracks(position, first, last);
  m_pMidi->ReleaseTrackNotes(first, last, position);
  ReleaseTriggeredVideo(first, last);
}

void CJorvoSetup::ReleaseSoundingNotes(int64_t engineTime) { ReleaseAllNotes(engineTime, 0, 23); }

void CJorvoSetup::PauseVoices(bool pause) {
  if (CPlayEngine* engine = GetPlayEngine()) engine->HoldSetup(GetDeck(), pause);
}

int CJorvoSetup::Stop(int64_t position) {
  CPlayEngine* engine = GetPlayEngine();
  // A position of -1 means now; without an engine it becomes 0.
  if (position == -1) position = engine != nullptr ? engine->GetSamplePosition() : 0;
  ReleaseAllNotes(position, 0, 23);
  if (engine != nullptr) engine->StopSetupStreams(GetDeck(), position);
  if (CMidiSong* song = Song()) song->Stop(engine);
  // When neither player deck plays any more the main window hears of it.
  bool playing = false;
  if (engine != nullptr)
    for (int deck = 0; deck < 2; ++deck)
      if (CMidiSong* s = engine->GetSetupSong(deck)) playing |= s->GetState() != CMidiSong::eStopped;
  if (!playing)
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(1259, 0, LPARAM(-1));
  return 1;
}

int CJorvoSetup::TogglePause() {
  if (CMidiSong* song = Song()) song->TogglePause(GetPlayEngine());
  return 1;
}

void CJorvoSetup::SetPause(int flag) {
  // Stores the flag and tells the listeners; TogglePause acts on the song and PauseVoices on the
  // voices.
  m_nPause = flag;
  Notify(&IJorvoSetupListener::OnPauseChanged);
}

void CJorvoSetup::Tick(CJorvoMain*, CPlayEngine* engine, int samples) {
  if (CMidiSong* song = Song()) song->Advance(engine, samples);
  const DWORD now = timeGetTime();
  // The unsigned difference survives the wrap of the timer: from 0xFFFFFFF0 to 0x60 is 112 ms.
  // Listeners hear of the position at most about ten times a second, however often the engine
  // ticks.
  if (now - m_nLastNotice > 100) {
    m_nLastNotice = now;
    Notify(&IJorvoSetupListener::OnPositionChanged);
  }
}

// Under the song mutex: the start offset moves with the position, and the
// engine moves the voices by the seek offset on its next block.
void CJorvoSetup::MoveSong(int64_t newPosition, int64_t seekOffset) {
  CMidiSong* song = Song();
  if (song == nullptr || !song->Lock()) return;
  // The distance has to be taken before the position is overwritten. A move from 1000 to 5000
  // turns a start offset of 200 into 4200.
  const int64_t moved = newPosition - song->GetPosition();
  song->SetStartOffset(song->GetStartOffset() + moved);
  song->SetPosition(newPosition);
  song->SetSeekOffset(seekOffset);
  song->Unlock();
}

void CJorvoSetup::SkipBy(int64_t offset) {
  CMidiSong* song = Song();
  // A move still waiting for the engine is not replaced by a second one.
  if (song == nullptr || song->HasSeek()) return;
  const int state = song->GetState();
  // The song can be moved in its odd-numbered states; in the even ones the call does nothing.
  if (state % 2 == 0) return;
  // The offset is in frames as heard: at a tempo factor of 1.05, 44100 of them are 46305 song
  // frames. MoveSong gets both values, the song position and the unscaled offset.
  const int64_t position = song->GetPosition() + int64_t(double(offset) * GetTempoFactor());
  // A target outside the song cancels the skip, where SeekRelative would cut it to the limit.
  if (position <= 0 || position >= m_pContent->GetLength()) return;
  MoveSong(position, offset);
}

void CJorvoSetup::SetPositionPercent(float x) {
  CMidiSong* song = Song();
  if (song == nullptr || song->GetState() % 2 == 0) return;
  const int64_t start = GetStartPosition();
  const int64_t end = m_pContent->GetEndPosition();
  // The two minus signs cancel out: from 1000 to 101000 with x = 25, d is -25000 and the target
  // 26000.
  const int64_t d = int64_t(double(end - start) * x / -100.0);
  const int64_t target = start - d;
  const int64_t moved = target - song->GetPosition();
  // The reverse of SkipBy: song frames are divided by the factor to give engine frames.
  MoveSong(target, int64_t(double(moved) / GetTempoFactor()));
}

void CJorvoSetup::SetPositionMs(unsigned ms) {
  // Sets how long before the end mark the song stops, not where it plays: 2000 ms give 88200
  // frames.
  m_nStopLead = uint32_t(float(ms) * float(kEngineRate) / 1000.0f);
  CMidiSong* song = Song();
  // A playing song already holds its stop position and must be given the new one.
  if (song != nullptr && song->GetState() == CMidiSong::ePlaying) song->SetStopPosition(GetStopPosition());
}

namespace {

// 100-ns units that read back as `samples` (the conversion to time truncates,
// and so does the one back).
LONGLONG MarkerTime(int64_t samples) {
  // Sample 1 lies at 226.76 units. Cut to 226 it would read back as sample 0, so the loop goes on
  // to 227.
  LONGLONG time = CStreamInfo::SamplesToTime(samples);
  while (CStreamInfo::TimeToSamples(time) < samples) ++time;
  return time;
}

}  // namespace

void CJorvoSetup::SetPlayStart(int64_t samples) {
  // Waits a second at most and then leaves the marker as it was, without telling the caller.
  CDeckLock hold(m_hMutex, 1000);
  if (!hold.Held()) return;
  CFileInfo* file = m_pContent->GetSlotFileInfoRef(kAudioTrack);
  if (file == nullptr) return;
  // A negative position is taken as the beginning of the file.
  file->SetInMarker(MarkerTime(std::max<int64_t>(samples, 0)));
  // The slot handed out a counted reference, which must be given back.
  file->Release();
}

void CJorvoSetup::SetPlayEnd(int64_t samples) {
  {
    // The inner block releases the deck mutex before the song is touched, so the two are not held
    // together here.
    CDeckLock hold(m_hMutex, 1000);
    if (!hold.Held()) return;
    CFileInfo* file = m_pContent->GetSlotFileInfoRef(kAudioTrack);
    if (file == nullptr) return;
    file->SetOutMarker(MarkerTime(std::max<int64_t>(samples, 0)));
    file->Release();
  }
  CMidiSong* song = Song();
  if (song != nullptr && song->GetState() == CMidiSong::ePlaying) song->SetStopPosition(GetStopPosition());
}

bool CJorvoSetup::SeekRelative(int64_t samples) {
  CMidiSong* song = Song();
  if (song == nullptr || song->HasSeek() || song->GetState() % 2 == 0) return false;
  const int64_t position = song->GetPosition();
  // The samples are song frames here, not scaled by the tempo. The inner maximum matters because
  // std::clamp needs an upper limit that is not below the lower one, and a long stop lead can push
  // the stop position below zero.
  const int64_t target = std::clamp<int64_t>(position + samples, 0, std::max<int64_t>(GetStopPosition(), 0));
  // False also means that the song already stands at the limit.
  if (target == position) return false;
  MoveSong(target, int64_t(double(target - position) / GetTempoFactor()));
  return true;
}

// The end mark less the lead kept by SetPositionMs: an end of 441000 with a lead of 88200 stops at
// 352800.
int64_t CJorvoSetup::GetStopPosition() { return m_pContent->GetEndPosition() - int64_t(m_nStopLead); }
int64_t CJorvoSetup::GetStartPosition() { return m_pContent->GetStartPosition(); }
int64_t CJorvoSetup::GetPlayPosition() { return Song() != nullptr ? Song()->GetPosition() : 0; }
int CJorvoSetup::GetPlayState() { return Song() != nullptr ? Song()->GetState() : 0; }
int64_t CJorvoSetup::GetOvershoot() { return Song() != nullptr ? Song()->GetOvershoot() : 0; }

int64_t CJorvoSetup::GetAudiblePosition() {
  CMidiSong* song = Song();
  CPlayEngine* engine = GetPlayEngine();
  if (song == nullptr) return 0;
  const int64_t writable = engine != nullptr ? engine->GetWritableFrames() : 0;
  // The writable count is in engine frames and is scaled to song frames first. With 4410 of them
  // at factor 1.05 and a rendered end of 100000 the answer is 95370; early in a song it is held at
  // 0.
  return std::max<int64_t>(0, song->GetRenderedEnd() - int64_t(double(writable) * GetTempoFactor()));
}

// Time as the listener hears it: 4630500 frames are 105 s of the file, but 100 s at a factor of
// 1.05.
double CJorvoSetup::GetPlayPositionMs() { return double(GetPlayPosition()) * 1000.0 / kEngineRate / GetTempoFactor(); }
double CJorvoSetup::GetPlayLengthMs() {
  return double(m_pContent->GetEndPosition() - GetStartPosition()) * 1000.0 / kEngineRate / GetTempoFactor();
}

void CJorvoSetup::SetStartRequest(int reason, int64_t position) {
  CPlayEngine* engine = GetPlayEngine();
  m_pContent->Put<int32_t>(CSetupInfo::kStartReason, reason);
  m_pContent->Put<int64_t>(CSetupInfo::kStartPosition, position);
  // The engine's clock is noted with the request, so that the time passed since can be worked out;
  // without an engine it is 0.
  m_pContent->Put<int64_t>(CSetupInfo::kStartEngineTime, engine != nullptr ? engine->GetSamplePosition() : 0);
}

double CJorvoSetup::GetTempoFactor() {
  const double base = m_pContent->GetBaseTempo();
  // 126 over a base of 120 gives 1.05. Without a base tempo the factor is 1, which lets the
  // callers convert without a test of their own.
  return base > 0 ? m_pContent->GetCurrentTempo() / base : 1.0;
}

void CJorvoSetup::SetPitch(double x) {
  CSetupInfo& c = *m_pContent;
  const double base = c.GetBaseTempo();
  c.Put<double>(CSetupInfo::kPitch, x);
  // The new tempo is worked out from the base and not from the current tempo, so repeated changes
  // do not add up.
  c.Put<double>(CSetupInfo::kCurrentTempo, base + base * x / 100.0);
  CPlayEngine* engine = GetPlayEngine();
  // With the output closed the value just stays in the content, and PlayFrom hands it over at the
  // next start.
  if (engine != nullptr && !engine->IsOutputClosed()) ApplyTempoToEngine(engine);
  m_dPitch = x;
  Notify(&IJorvoSetupListener::OnContentChanged);
}

// The deck's key shift and tempo ratio for its tempo-synchronised voices.
// A key shift of 0 is given first so that an earlier shift does not stay.
void CJorvoSetup::ApplyTempoToEngine(CPlayEngine* engine) {
  CSetupInfo& c = *m_pContent;
  CEngineLockHold hold(engine);
  engine->SetSetupPitch(GetDeck(), 0.0);
  // The lock keeps the engine from rendering a block with the new key and the old tempo.
  engine->SetSetupTempo(GetDeck(), c.GetCurrentTempo());
  const double keys = c.Get<double>(CSetupInfo::kKeyShift);
  if (keys != 0) engine->SetSetupPitch(GetDeck(), keys);
}

// The controller runs backwards: 0 gives +20 percent, 63 gives 0 and 126 gives -20.
void CJorvoSetup::SetPitchFromController(int v) { SetPitch((double(v) / 126.0 * 400.0 - 200.0) / -10.0); }

float CJorvoSetup::FileGainFor(float loudness) {
  const float level = -10.0f - 2.0f * loudness;
  // A loudness of 2.5 gives level -15 and gain 1. A loudness of 0 gives level -10, that is -5 dB
  // or about 0.56. The limits 0.1 and 10 are 20 dB either way.
  const float gain = std::pow(10.0f, (-15.0f - level) / 20.0f);
  return std::clamp(gain, 0.1f, 10.0f);
}

void CJorvoSetup::SetGain(float g) {
  m_fGain = g;
  if (CPlayEngine* engine = GetPlayEngine()) {
    // The engine track of the deck's audio track. The limit lets decks 0 to 2 through (8, 24, 40)
    // and passes over deck 3 (56); the gain is kept and announced in either case.
    const int index = GetDeck() * 16 + 8;
    if (index <= 48) {
      CEngineLockHold hold(engine);
      engine->SetTrackVolume(index, g);
    }
  }
  Notify(&IJorvoSetupListener::OnGainChanged);
}

void CJorvoSetup::ApplyFileGain() { SetGain(FileGainFor(GetFileGain())); }

// Tells a file without a loudness from one whose loudness is 0, which GetFileGain answers alike.
bool CJorvoSetup::HasFileGain() {
  CFileInfo f;
  return m_pContent->GetSlotFileInfo(kAudioTrack, f) && f.HasLoudness();
}

float CJorvoSetup::GetFileGain() {
  CFileInfo f;
  // The 0 for a missing loudness still goes through FileGainFor, so such a file plays at about
  // 0.56 and not at 1.
  if (!m_pContent->GetSlotFileInfo(kAudioTrack, f) || !f.HasLoudness()) return 0.0f;
  return f.GetLoudness();
}

void CJorvoSetup::SetOutputUnit(int unit, bool on) {
  CPlayEngine* engine = GetPlayEngine();
  // With a single play unit there is nothing to switch.
  if (engine == nullptr || engine->GetPlayUnitCount() <= 1) return;
  {
    CEngineLockHold hold(engine);
    // Units start at bit 1: unit 0 has the value 2 and unit 1 the value 4. Bit 0 is not touched
    // here.
    const int bit = 1 << (unit + 1);
    if (CTableInfo* t = engine->GetTable(GetDeck())) t->unitMask = on ? (t->unitMask | bit) : (t->unitMask & ~bit);
    // The deck's own mask changes even when the engine has no table for it.
    m_nOutputMask = on ? (m_nOutputMask | bit) : (m_nOutputMask & ~bit);
  }
  Notify(&IJorvoSetupListener::OnOutputsChanged);
}

void CJorvoSetup::SetSongState(int state) {
  if (CMidiSong* song = Song()) song->SetSongState(state);
}
