// The deck's video tracks: AVI tracks that show a file's pictures through
// a frame source, their triggering by the MIDI processor's video note
// messages, and loading an AVI file with the sound of its ".wav".
//
// The effect sub-record's words used here (track index, note, velocity,
// state) sit at the start of the sub-record; its flags at offset 128.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/JorvoSetup.h"
#include "playback/EngineFormat.h"
#include "playback/MidiProcessor.h"
#include "playback/SetupInfo.h"
#include "video/VideoFrames.h"
#include "video/direct/DirectVideo.h"

namespace {

constexpr int kSub = 1968;
constexpr int kSubTrack = kSub + 0, kSubNote = kSub + 4, kSubVelocity = kSub + 8, kSubState = kSub + 12,
              kSubFlags = kSub + 128;
constexpr DWORD kSubAvi = 0x800, kSubEngineEffect = 0x4000, kSubEngineSource = 0x8000, kSubNoRelease = 0x2000,
                kSubResetOnOpen = 0x40, kSubNoSource = 0x400;
constexpr UINT kTypeOwnVideo = 16, kTypeAvi = 6, kTypeMpeg = 23;
constexpr int kVideoTrack1 = 16, kVideoTrack2 = 17, kPreviewTrack = 22;

// The video lock: releasing and using a track's video objects.
CRITICAL_SECTION& VideoLock() {
  static CRITICAL_SECTION* cs = [] {
    auto* s = new CRITICAL_SECTION;  // lives as long as the process
    InitializeCriticalSection(s);
    return s;
  }();
  return *cs;
}

bool ValidTrack(int n) { return n >= 0 && n < CSetupInfo::kTracks; }

// The picture size a player's stream information gives.
struct SDirectVideoStreamInfoSize {
  int width = 0;
  int height = 0;
  void Read(IDirectVideo& video) {
    SDirectVideoStreamInfo info;
    if (SUCCEEDED(video.GetStreamInfo(&info))) {
      width = info.width;
      height = info.height;
    }
  }
};

}  // namespace

int CJorvoSetup::OpenVideoTrack(int n, const char* text, int openFlag) {
  if (!ValidTrack(n) || m_pContent->GetTrack<int32_t>(n, CSetupInfo::tType) != CSetupInfo::eTypeVideo) return 1;
  const DWORD flags = m_pContent->Get<DWORD>(CSetupInfo::TrackOffset(n, 0) + kSubFlags);
  if (flags & kSubAvi) return OpenAviTrack(n, openFlag, text);
  // The video engine's sources and effects are not part of this program.
  if (flags & kSubEngineSource) return 1;
  if (flags & kSubEngineEffect) return 0;
  return (flags & kSubNoSource) ? 0 : 1;
}

int CJorvoSetup::OpenAviTrack(int n, int openFlag, const char*) {
  if (!ValidTrack(n)) return 1;
  CSetupInfo& c = *m_pContent;
  const DWORD flags = c.Get<DWORD>(CSetupInfo::TrackOffset(n, 0) + kSubFlags);
  if (flags & kSubResetOnOpen) {
    ReleaseVideoTrack(n);
    c.ResetTracks(n, n, m_nLayoutMode);
    return 1;
  }
  if ((flags & kSubAvi) && openFlag == 1) {
    ReleaseVideoTrack(n);
    CFileInfo file;
    std::string host;
    if (!c.GetSlotFileInfo(n, file) || !file.Exists() ||
        !sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file.GetPath()), sonvera::win32::MapPurpose::Existing,
                                       host)) {
      c.ResetTracks(n, n, m_nLayoutMode);
      return 1;
    }
    auto source = std::make_unique<CVideoFrameSource>();
    // A source that does not open leaves the track its record; it shows nothing.
    if (!source->Open(host)) return 1;
    CCriticalSectionHold hold(VideoLock());
    m_pVideo[n] = std::move(source);
    c.Put<int32_t>(CSetupInfo::kAviCount, c.Get<int32_t>(CSetupInfo::kAviCount) + 1);
  }
  return 0;
}

void CJorvoSetup::ReleaseVideoTrack(int n) {
  if (!ValidTrack(n)) return;
  CCriticalSectionHold hold(VideoLock());
  const DWORD flags = m_pContent->Get<DWORD>(CSetupInfo::TrackOffset(n, 0) + kSubFlags);
  if (m_pVideo[n] != nullptr && !(flags & kSubNoRelease)) {
    m_pVideo[n].reset();
    m_pContent->Put<int32_t>(CSetupInfo::kAviCount, std::max(0, m_pContent->Get<int32_t>(CSetupInfo::kAviCount) - 1));
  }
  m_pContent->VideoParams(n).clear();
}

void CJorvoSetup::ClearVideoSlots(int first, int last) {
  CSetupInfo& c = *m_pContent;
  for (int n = std::max(first, 0); n <= std::min(last, CSetupInfo::kTracks - 1); ++n) {
    if (c.GetTrack<int32_t>(n, CSetupInfo::tType) != CSetupInfo::eTypeVideo) continue;
    ReleaseVideoTrack(n);
    CCriticalSectionHold hold(VideoLock());
    c.PutTrack<int32_t>(n, CSetupInfo::tUsed, 0);
    std::memset(c.Record() + CSetupInfo::TrackOffset(n, 0) + kSub, 0, 1472);
  }
}

bool CJorvoSetup::IsVideoTrackOpen(int n) {
  if (!ValidTrack(n)) return false;
  CCriticalSectionHold hold(VideoLock());
  return m_pVideo[n] != nullptr;
}

void CJorvoSetup::ReleaseTriggeredVideo(int first, int last) {
  IMidiProcessorHost* host = m_pMidi->GetHost();
  if (host == nullptr) return;
  for (int n = std::max(first, 0); n <= std::min(last, CSetupInfo::kTracks - 1); ++n) {
    if (!IsVideoTrackActive(n)) continue;
    const int base = m_pContent->GetTrack<int32_t>(n, CSetupInfo::tBaseNote) & 0x7F;
    host->PostMainWindow(CMidiProcessor::kVideoNoteOff, WPARAM(n) << 16 | WPARAM(GetDeck() & 0xFFFF),
                         LPARAM(DWORD(base) << 8));
  }
}

bool CJorvoSetup::IsVideoTrackActive(int n) const {
  return ValidTrack(n) && (m_pContent->Get<DWORD>(CSetupInfo::TrackOffset(n, 0) + kSubState) & 1) != 0;
}

int64_t CJorvoSetup::GetVideoTrackFrameIndex(int n, int64_t songPosition) {
  if (!ValidTrack(n)) return -1;
  CCriticalSectionHold hold(VideoLock());
  return m_pVideo[n] != nullptr ? m_pVideo[n]->FrameIndexAt(double(songPosition) / kEngineFramesPerMs) : -1;
}

BITMAPINFOHEADER* CJorvoSetup::GetVideoTrackFrame(int n, int64_t songPosition) {
  if (!ValidTrack(n)) return nullptr;
  CCriticalSectionHold hold(VideoLock());
  return m_pVideo[n] != nullptr ? m_pVideo[n]->GetFrame(double(songPosition) / kEngineFramesPerMs) : nullptr;
}

void CJorvoSetup::OnVideoNoteOn(DWORD message, int n, int deck) {
  if (!ValidTrack(n)) return;
  CSetupInfo& c = *m_pContent;
  const int k = int((message >> 8) & 0x7F), v = int((message >> 16) & 0x7F);
  const int base = c.GetTrack<int32_t>(n, CSetupInfo::tBaseNote);
  const int at = CSetupInfo::TrackOffset(n, 0);
  if (k == base) {
    if (c.GetTrack<int32_t>(kPreviewTrack, CSetupInfo::tType) == CSetupInfo::eTypeVideo) ReleaseVideoTrack(kPreviewTrack);
    c.Put<int32_t>(at + kSubTrack, n);
    c.Put<int32_t>(at + kSubNote, std::clamp(k, 24, 96));
    c.Put<int32_t>(at + kSubVelocity, v);
    c.Put<DWORD>(at + kSubState, c.Get<DWORD>(at + kSubState) | 1u);
  }
  // Notes below track 16's base note also play track 17.
  if (n == kVideoTrack1 && k != base) {
    const int s = k - base + 11;
    const int note = c.GetTrack<int32_t>(kVideoTrack2, CSetupInfo::tBaseNote) + s - 11;
    if (note >= 0 && note < 128 && m_pMidi->GetHost() != nullptr)
      m_pMidi->GetHost()->PostMainWindow(CMidiProcessor::kVideoNoteOn, WPARAM(kVideoTrack2) << 16 | WPARAM(deck & 0xFFFF),
                                         LPARAM(DWORD(note) << 8 | DWORD(v) << 16));
  }
}

void CJorvoSetup::OnVideoNoteOff(DWORD message, int n, int deck) {
  if (!ValidTrack(n)) return;
  CSetupInfo& c = *m_pContent;
  const int k = int((message >> 8) & 0x7F), v = int((message >> 16) & 0x7F);
  const int base = c.GetTrack<int32_t>(n, CSetupInfo::tBaseNote);
  const int at = CSetupInfo::TrackOffset(n, 0);
  if (k == base) {
    c.Put<int32_t>(at + kSubNote, 0);
    c.Put<int32_t>(at + kSubVelocity, 0);
    c.Put<DWORD>(at + kSubState, c.Get<DWORD>(at + kSubState) & ~1u);
  }
  if (n == kVideoTrack1 && k != base) {
    const int s = k - base + 11;
    const int note = c.GetTrack<int32_t>(kVideoTrack2, CSetupInfo::tBaseNote) + s - 11;
    if (note >= 0 && note < 128 && m_pMidi->GetHost() != nullptr)
      m_pMidi->GetHost()->PostMainWindow(CMidiProcessor::kVideoNoteOff, WPARAM(kVideoTrack2) << 16 | WPARAM(deck & 0xFFFF),
                                         LPARAM(DWORD(note) << 8 | DWORD(v) << 16));
  }
}

namespace {

// The fields a track's run leaves in its record.
void ClearRunTimeFields(CSetupInfo& c, int n) {
  const int at = CSetupInfo::TrackOffset(n, 0);
  c.PutTrack<DWORD>(n, CSetupInfo::tVoiceFlags, 0);
  c.PutTrack<int32_t>(n, CSetupInfo::tVoice, -1);
  c.Put<int32_t>(at + kSubNote, 0);
  c.Put<int32_t>(at + kSubVelocity, 0);
  c.Put<DWORD>(at + kSubState, 0);
}

}  // namespace

int CJorvoSetup::SetTrack(int n, const uint8_t* source, const wchar_t* path) {
  if (!ValidTrack(n) || source == nullptr) return 1;
  UnloadTracks(n, n);
  CSetupInfo& c = *m_pContent;
  std::memmove(c.Record() + CSetupInfo::TrackOffset(n, 0), source, CSetupInfo::kTrackBytes);
  CFileInfo file;
  if (path != nullptr) file.SetPathText(path);
  c.SetSlotFileInfo(n, file);
  ClearRunTimeFields(c, n);
  c.PutTrack<int32_t>(n, CSetupInfo::tTrackIndex, n);
  c.PutTrack<int32_t>(n, CSetupInfo::tDeckIndex, c.GetDeckIndex());
  return OpenVideoTrack(n, ".", 1);
}

void CJorvoSetup::SwapVideoTracks() {
  CSetupInfo& c = *m_pContent;
  std::vector<uint8_t> first(c.Record() + CSetupInfo::TrackOffset(kVideoTrack1, 0),
                             c.Record() + CSetupInfo::TrackOffset(kVideoTrack1, 0) + CSetupInfo::kTrackBytes);
  std::vector<uint8_t> second(c.Record() + CSetupInfo::TrackOffset(kVideoTrack2, 0),
                              c.Record() + CSetupInfo::TrackOffset(kVideoTrack2, 0) + CSetupInfo::kTrackBytes);
  CFileInfo file1, file2;
  const bool has1 = c.GetSlotFileInfo(kVideoTrack1, file1), has2 = c.GetSlotFileInfo(kVideoTrack2, file2);
  std::vector<uint8_t> params1 = c.VideoParams(kVideoTrack1), params2 = c.VideoParams(kVideoTrack2);
  ReleaseVideoTrack(kVideoTrack1);
  ReleaseVideoTrack(kVideoTrack2);
  c.ReleaseSlots(kVideoTrack1, kVideoTrack2);
  // Crosswise: each record, file and parameter list to the other track.
  std::memcpy(c.Record() + CSetupInfo::TrackOffset(kVideoTrack1, 0), second.data(), second.size());
  std::memcpy(c.Record() + CSetupInfo::TrackOffset(kVideoTrack2, 0), first.data(), first.size());
  if (has2) c.SetSlotFileInfo(kVideoTrack1, file2);
  if (has1) c.SetSlotFileInfo(kVideoTrack2, file1);
  c.VideoParams(kVideoTrack1) = params2;
  c.VideoParams(kVideoTrack2) = params1;
  for (const int n : {kVideoTrack1, kVideoTrack2}) {
    ClearRunTimeFields(c, n);
    c.PutTrack<int32_t>(n, CSetupInfo::tTrackIndex, n);
    OpenVideoTrack(n, ".", 1);
  }
}

namespace {

std::atomic<CJorvoSetup::DirectVideoFactory> g_directVideoFactory{nullptr};
std::atomic<CJorvoSetup::VideoModeNotice> g_videoModeNotice{nullptr};

void TellVideoModeChanged() {
  if (const CJorvoSetup::VideoModeNotice notice = g_videoModeNotice.load()) notice();
}

}  // namespace

void CJorvoSetup::SetVideoModeNotice(VideoModeNotice notice) { g_videoModeNotice.store(notice); }

void CJorvoSetup::SetDirectVideoFactory(DirectVideoFactory factory) { g_directVideoFactory.store(factory); }

bool CJorvoSetup::IsDirectVideoAvailable() { return g_directVideoFactory.load() != nullptr; }

void CJorvoSetup::EndVideoMode() {
  std::unique_ptr<IDirectVideo> player;
  {
    CCriticalSectionHold hold(VideoLock());
    player = std::move(m_pDirectVideo);
    m_hDirectVideoWindow = nullptr;
  }
  // The player's end waits for its thread: outside the video lock.
  if (player == nullptr) return;
  player.reset();
  TellVideoModeChanged();
}

bool CJorvoSetup::IsVideoMode() {
  CCriticalSectionHold hold(VideoLock());
  return m_pDirectVideo != nullptr;
}

bool CJorvoSetup::LoadVideo(CFileInfo& file) {
  EndVideoMode();
  const DirectVideoFactory factory = g_directVideoFactory.load();
  if (factory == nullptr) return false;
  std::unique_ptr<IDirectVideo> player = factory();
  if (player == nullptr) return false;
  const HRESULT opened = player->InitVideoStream(static_cast<const wchar_t*>(file.GetPath()));
  if (FAILED(opened)) return false;
  // The deck plays the file's sound through its own track (the engine's
  // effects and fades apply); the player's own sound stays silent.
  player->SetVolume(0.0f);
  {
    CCriticalSectionHold hold(VideoLock());
    m_pDirectVideo = std::move(player);
  }
  TellVideoModeChanged();
  return true;
}

bool CJorvoSetup::WithDirectVideo(DWORD ms, void (*use)(IDirectVideo& video, void* context), void* context) {
  if (Lock(ms) != WAIT_OBJECT_0) return false;
  IDirectVideo* player = nullptr;
  {
    CCriticalSectionHold hold(VideoLock());
    player = m_pDirectVideo.get();
  }
  // The deck's lock keeps the player: it is replaced only under it.
  if (player != nullptr) use(*player, context);
  Unlock();
  return player != nullptr;
}

int CJorvoSetup::SetDirectVideoWindow(HWND window, DWORD ms) {
  struct SContext {
    CJorvoSetup* self;
    HWND window;
    int changed;
  } context{this, window, 0};
  WithDirectVideo(
      ms,
      [](IDirectVideo& video, void* p) {
        auto* c = static_cast<SContext*>(p);
        if (c->self->m_hDirectVideoWindow == c->window && video.GetHwnd() == c->window) return;
        video.SetHwnd(c->window);
        c->self->m_hDirectVideoWindow = c->window;
        c->changed = 1;
      },
      &context);
  return context.changed;
}

bool CJorvoSetup::GetUnusedBorders(RECT* client, RECT* picture) {
  struct SContext {
    RECT* client;
    RECT* picture;
  } context{client, picture};
  return WithDirectVideo(
      INFINITE, [](IDirectVideo& video, void* p) {
        auto* c = static_cast<SContext*>(p);
        video.GetUnusedBorders(c->client, c->picture);
      },
      &context);
}

int CJorvoSetup::GetVideoSize(int* width, int* height) {
  SDirectVideoStreamInfoSize size;
  const bool has = WithDirectVideo(
      INFINITE, [](IDirectVideo& video, void* p) { static_cast<SDirectVideoStreamInfoSize*>(p)->Read(video); }, &size);
  if (!has || size.width <= 0 || size.height <= 0) return 0;
  if (width != nullptr) *width = size.width;
  if (height != nullptr) *height = size.height;
  return 1;
}

bool CJorvoSetup::LoadFile(CFileInfo& file) {
  const UINT type = file.GetFileType();
  if (type != kTypeOwnVideo && type != kTypeAvi && type != kTypeMpeg) {
    Notify(&IJorvoSetupListener::OnContentChanged);
    return false;
  }
  if (type != kTypeOwnVideo) {
    // The pictures must be decodable before anything is loaded.
    std::string host;
    CVideoFrameSource probe;
    if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file.GetPath()), sonvera::win32::MapPurpose::Existing,
                                       host) ||
        !probe.Open(host)) {
      OvOSAL::OvString text;
      text.Format(L"Der folgende Video-Codec '%s' konnte nicht auf diesem System gefunden werden!\nDaher ist das "
                  L"Abspielen des Videos\n'%s'\nnicht m\u00f6glich!",
                  L"unbekannter Video-Codec", static_cast<const wchar_t*>(file.GetPath()));
      ShowDeckMessageText(text);
      Notify(&IJorvoSetupListener::OnContentChanged);
      return false;
    }
  }
  EndVideoMode();
  UnloadTracks(0, CSetupInfo::kTracks - 1);
  m_pContent->ResetTracks(0, CSetupInfo::kTracks - 1, m_nLayoutMode);
  CSetupInfo& c = *m_pContent;
  // AVI and MPEG files play through the direct-video player when the
  // program has one; a file it does not open plays as a video track.
  if ((type == kTypeAvi || type == kTypeMpeg) && IsDirectVideoAvailable() && LoadVideo(file)) {
    m_bLoadingVideo = true;
    CFileInfo copy(file);
    const bool sound = LoadAudioFile(0, copy, 0);
    m_bLoadingVideo = false;
    if (!sound) {
      UnloadTracks(kAudioTrack, kAudioTrack);
      int64_t length = file.GetStreamLengthSamples();
      if (length <= 0) {
        struct SLength {
          int samples = 0;
        } got;
        WithDirectVideo(
            INFINITE, [](IDirectVideo& video, void* p) { static_cast<SLength*>(p)->samples = video.GetFileLenInSamples(); },
            &got);
        length = got.samples;
      }
      c.SetLength(length);
    }
    const int64_t length = c.GetLength();
    file.ExportRecord(c.Record() + CSetupInfo::kSongFile);
    c.SetFileInfo(file);
    c.SetLength(length);
    Notify(&IJorvoSetupListener::OnContentChanged);
    return true;
  }
  bool audio = false;
  if (type == kTypeOwnVideo) {
    // The sound comes from the ".wav" of the same name.
    std::wstring path(static_cast<const wchar_t*>(file.GetPath()));
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
      CFileInfo sound;
      sound.SetPathText((path.substr(0, dot) + L".wav").c_str());
      sound.SetFileType(CFileInfo::eTypeWav);
      audio = sound.Exists() && LoadAudioFile(0, sound, 0);
    }
  } else {
    CFileInfo copy(file);
    audio = LoadAudioFile(0, copy, 0);
  }
  c.PutTrack<int32_t>(kVideoTrack1, CSetupInfo::tUsed, 1);
  c.PutTrack<int32_t>(kVideoTrack1, CSetupInfo::tType, CSetupInfo::eTypeVideo);
  c.Put<DWORD>(CSetupInfo::TrackOffset(kVideoTrack1, 0) + kSubFlags, kSubAvi);
  c.SetSlotFileInfo(kVideoTrack1, file);
  const bool video = OpenVideoTrack(kVideoTrack1, ".", 1) == 0;
  if (!video) ReleaseVideoTrack(kVideoTrack1);
  if (!audio) {
    UnloadTracks(kAudioTrack, kAudioTrack);
    int64_t length = file.GetStreamLengthSamples();
    if (length <= 0 && video) {
      CCriticalSectionHold hold(VideoLock());
      length = int64_t(m_pVideo[kVideoTrack1]->GetLengthMs() * kEngineFramesPerMs);
    }
    c.SetLength(length);
  }
  // The content presents the video file; its length stays the one found
  // above (the record may not know it).
  const int64_t length = c.GetLength();
  file.ExportRecord(c.Record() + CSetupInfo::kSongFile);
  c.SetFileInfo(file);
  c.SetLength(length);
  Notify(&IJorvoSetupListener::OnContentChanged);
  return video || audio;
}
