#include "webradio/streams/StreamDecoder.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "conversion/ACMFile.h"
#include "foundation/PortionedTodo.h"
#include "foundation/TextCase.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/OleDateTime.h"
#include "platform/win32/base/Text.h"
#include "playback/BlockReads.h"
#include "playback/DeckAudioFile.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "webradio/StationManager.h"
#include "webradio/http/HttpFileParser.h"
#include "webradio/streams/WebradioInformationManager.h"
#include "webradio/ui/WebRadioOpenDlg.h"

namespace {

constexpr DWORD kQueueMilliseconds = 8000;
constexpr DWORD kDefaultBytesPerSecond = 176400;
constexpr double kHoldBackFill = 0.8;
constexpr double kPrebufferFill = 0.2;
constexpr auto kShortReadWait = std::chrono::milliseconds(100);

std::atomic<StreamTitleReceiver> g_titleReceiver{nullptr};
std::atomic<StreamPlayReceiver> g_playReceiver{nullptr};
std::atomic<StreamPositionReceiver> g_positionReceiver{nullptr};

IWebStreamDecoder* MakeDecoder(const CRadioDef& station) {
  // The stream class follows the station's format.
  if (station.kind == CRadioDef::eKindOGG) return new COggStream(station);
  if (station.kind == CRadioDef::eKindWM) return new CWmStreamDecoder(station);
  if (station.kind != CRadioDef::eKindMP3) return nullptr;
  return new CMP3Stream(station);
}

// The decoders alive, for the lookups of the player's time shift by the
// station's address. A decoder leaves before it lets its stream go, so a
// lookup under the lock never reaches a stream that is gone.
std::mutex g_decodersLock;
std::vector<CMP3Stream*> g_decoders;

bool SameAddress(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

}  // namespace

bool GetPlayerTimeShiftPosition(const std::wstring& address, int64_t* readSamples, int64_t* lengthSamples) {
  std::lock_guard<std::mutex> hold(g_decodersLock);
  for (CMP3Stream* decoder : g_decoders)
    if (SameAddress(decoder->GetAddress(), address) && decoder->GetTimeShiftPosition(readSamples, lengthSamples))
      return true;
  return false;
}

bool SeekPlayerTimeShift(const std::wstring& address, double percent) {
  std::lock_guard<std::mutex> hold(g_decodersLock);
  for (CMP3Stream* decoder : g_decoders)
    if (SameAddress(decoder->GetAddress(), address) && decoder->IsTimeShiftOpen())
      return decoder->SeekTimeShift(percent);
  return false;
}

StreamTitleReceiver SetStreamTitleReceiver(StreamTitleReceiver receiver) { return g_titleReceiver.exchange(receiver); }
StreamPlayReceiver SetStreamPlayReceiver(StreamPlayReceiver receiver) { return g_playReceiver.exchange(receiver); }
StreamPositionReceiver SetStreamPositionReceiver(StreamPositionReceiver receiver) {
  return g_positionReceiver.exchange(receiver);
}

namespace {

// From the player's active deck, when it plays, through its loaded content
// to the file a track reads: the deck's reader, the converting reader
// behind it and that one's source file.
CWebStreamFile* FindPlayingStreamFile() {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  if (player == nullptr) return nullptr;
  CJorvoSetup* deck = player->GetSetup(player->GetActiveDeck());
  if (deck == nullptr || deck->GetPlayState() != CMidiSong::ePlaying) return nullptr;
  CSetupInfo* content = deck->GetContent();
  if (content == nullptr) return nullptr;
  CWebStreamFile* found = nullptr;
  for (int track = 0; track < CSetupInfo::kTracks && found == nullptr; ++track) {
    IDeckAudioFile* file = content->Audio(track).decoder.get();
    auto* reader = file != nullptr ? dynamic_cast<CACMFile*>(file->GetVoiceReader()) : nullptr;
    if (reader != nullptr) found = dynamic_cast<CWebStreamFile*>(reader->GetReader());
  }
  content->Release();
  return found;
}

// The player's skip events: the decoder of the station the active deck
// plays takes the step within its time shift, through its stream file, so
// a step never reaches a file or a decoder that is going.
class CPlayerTitleSteps final : public IPlaylistPlayerListener {
 public:
  void OnDeckStartedGui(int) override {}
  void OnDeckStoppedGui(int) override {}
  void OnDeckPauseToggledGui(int) override {}
  void OnDeckPosition(int, int64_t) override {}
  void OnSkippedForward() override { Step(true); }
  void OnSkippedBackward() override { Step(false); }
  void OnDeckOutputsChanged(CPlaylistPlayer*, int) override {}
  void OnDeckContentChanged(CPlaylistPlayer*, int) override {}
  void OnDeckGainChanged(CPlaylistPlayer*, int) override {}
  void OnReservedA(CPlaylistPlayer*) override {}
  void OnDeckLoaded(CPlaylistPlayer*, int) override {}
  void OnReservedB(CPlaylistPlayer*) override {}

 private:
  static void Step(bool forward) {
    if (CWebStreamFile* playing = CWebStreamFile::GetPlayingStreamFile()) playing->StepTimeShiftTitle(forward);
  }
};

CPlayerTitleSteps g_titleSteps;
// The player that g_titleSteps listens to: each decoder made registers it
// with the connected player (a listener is added once).
std::mutex g_stepsLock;
CPlaylistPlayer* g_stepsPlayer = nullptr;

void HearPlayerSteps() {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  std::lock_guard<std::mutex> hold(g_stepsLock);
  if (player == nullptr) return;
  player->AddListener(&g_titleSteps);
  g_stepsPlayer = player;
}

void LeavePlayerSteps() {
  std::lock_guard<std::mutex> hold(g_stepsLock);
  if (g_stepsPlayer != nullptr && g_stepsPlayer == GetPlaylistPlayer()) g_stepsPlayer->RemoveListener(&g_titleSteps);
  g_stepsPlayer = nullptr;
}

}  // namespace

void InstallWebStreamDecoders() {
  SetWebStreamDecoderMaker(&MakeDecoder);
  CWebStreamFile::SetPlayingStreamFileFinder(&FindPlayingStreamFile);
}
void RemoveWebStreamDecoders() {
  SetWebStreamDecoderMaker(nullptr);
  CWebStreamFile::SetPlayingStreamFileFinder(nullptr);
  LeavePlayerSteps();
}

// ---- the PCM ring ----

CRadioStreamQueue::CRadioStreamQueue(const WAVEFORMATEX& format) {
  const DWORD perSecond = format.nAvgBytesPerSec != 0 ? format.nAvgBytesPerSec : kDefaultBytesPerSecond;
  m_Buffer.assign(size_t(kQueueMilliseconds) * perSecond / 1000, 0);
}

DWORD CRadioStreamQueue::Read(BYTE* buffer, DWORD length) {
  std::unique_lock<std::timed_mutex> lock(m_Lock, std::defer_lock);
  if (!lock.try_lock_for(kLockWait)) return 0;
  const DWORD take = std::min(m_nFill, length);
  const size_t size = m_Buffer.size();
  DWORD done = 0;
  while (done < take) {
    const DWORD run = DWORD(std::min<size_t>(take - done, size - m_nRead));
    std::memcpy(buffer + done, m_Buffer.data() + m_nRead, run);
    done += run;
    m_nRead = (m_nRead + run) % size;
  }
  m_nFill -= take;
  if (take < length) std::memset(buffer + take, 0, length - take);
  return take;
}

void CRadioStreamQueue::Write(const BYTE* data, DWORD length) {
  std::unique_lock<std::timed_mutex> lock(m_Lock, std::defer_lock);
  if (!lock.try_lock_for(kLockWait) || m_Buffer.empty()) return;
  const size_t size = m_Buffer.size();
  // More than the ring holds: only its last capacity's worth can survive.
  if (length > size) {
    data += length - size;
    length = DWORD(size);
  }
  DWORD done = 0;
  while (done < length) {
    const DWORD run = DWORD(std::min<size_t>(length - done, size - m_nWrite));
    std::memcpy(m_Buffer.data() + m_nWrite, data + done, run);
    done += run;
    m_nWrite = (m_nWrite + run) % size;
  }
  // A writer that laps the reader overwrote the oldest bytes: the reader
  // goes on from the oldest byte still there, and the fill never exceeds
  // what the ring holds.
  if (size_t(m_nFill) + length >= size) {
    m_nFill = DWORD(size);
    m_nRead = m_nWrite;
  } else {
    m_nFill += length;
  }
  lock.unlock();
  m_Written.notify_all();
}

bool CRadioStreamQueue::WaitForFill(DWORD length, std::chrono::milliseconds bound) {
  std::unique_lock<std::timed_mutex> lock(m_Lock, std::defer_lock);
  if (!lock.try_lock_for(kLockWait)) return false;
  const DWORD wanted = std::min<DWORD>(length, DWORD(m_Buffer.size()));
  return m_Written.wait_for(lock, bound, [&] { return m_nFill >= wanted; });
}

void CRadioStreamQueue::Reset() {
  std::unique_lock<std::timed_mutex> lock(m_Lock, std::defer_lock);
  if (!lock.try_lock_for(kLockWait)) return;
  m_nRead = m_nWrite = 0;
  m_nFill = 0;
  std::fill(m_Buffer.begin(), m_Buffer.end(), 0);
}

DWORD CRadioStreamQueue::GetFill() const {
  std::unique_lock<std::timed_mutex> lock(m_Lock, std::defer_lock);
  if (!lock.try_lock_for(kLockWait)) return 0;
  return m_nFill;
}

// ---- the decoder ----

CMP3Stream::CMP3Stream(const CRadioDef& station) : CMP3Stream(station, CRadioDef::eKindMP3) {}

CMP3Stream::CMP3Stream(const CRadioDef& station, int kind)
    : m_nKind(kind),
      m_Station(station), m_sAddress(sonvera::win32::Utf8ToWide(station.address)), m_Queue(station.audioFormat) {
  m_MetaInfo.title = station.name;
  m_hConnected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    std::lock_guard<std::mutex> hold(g_decodersLock);
    g_decoders.push_back(this);
  }
  HearPlayerSteps();
}

CMP3Stream::~CMP3Stream() {
  {
    std::lock_guard<std::mutex> hold(g_decodersLock);
    g_decoders.erase(std::remove(g_decoders.begin(), g_decoders.end(), this), g_decoders.end());
  }
  m_bBusy = true;
  m_bFinished = true;
  Detach();
  if (m_hConnected != nullptr) CloseHandle(m_hConnected);
  if (m_bAnnounced)
    if (StreamPlayReceiver receiver = g_playReceiver.load()) receiver(m_Station, false);
  m_Queue.Reset();
}

bool CMP3Stream::Attach() {
  if (m_pStream != nullptr) return true;
  CWebRadioStream* stream = nullptr;
  if (!CWebRadioStreamPool::GetInstance().GetStream(m_Station, m_nKind, &stream) || stream == nullptr)
    return false;
  CMp3WebRadioStream* mp3 = dynamic_cast<CMp3WebRadioStream*>(stream);
  COggWebRadioStream* ogg = dynamic_cast<COggWebRadioStream*>(stream);
  CWmWebRadioStream* wm = dynamic_cast<CWmWebRadioStream*>(stream);
  if (mp3 == nullptr && ogg == nullptr && wm == nullptr) {
    stream->Release();
    return false;
  }
  m_pStream = stream;
  m_bTimeShiftable = stream->GetTimeShiftKind() == 0 || stream->GetTimeShiftKind() == 1;
  m_pStream->GetTimeShift().AddListener(this, 0);
  if (mp3 != nullptr) mp3->AddStreamConsumer(static_cast<IMp3WebRadioStreamConsumer*>(this));
  if (ogg != nullptr) ogg->AddStreamConsumer(static_cast<IOggWebRadioStreamConsumer*>(this));
  if (wm != nullptr) wm->AddStreamConsumer(static_cast<IWmWebRadioStreamConsumer*>(this));
  m_pStream->AddConsumer(this);
  m_pStream->AddDataConsumer(this);
  return true;
}

void CMP3Stream::Detach() {
  CWebRadioStream* stream = m_pStream;
  if (stream == nullptr) return;
  stream->CloseTimeShift(eCommandPlayer, 0);
  stream->GetTimeShift().RemoveListener(this, 0);
  stream->Close(eCommandPlayer);
  if (auto* mp3 = dynamic_cast<CMp3WebRadioStream*>(stream))
    mp3->RemoveStreamConsumer(static_cast<IMp3WebRadioStreamConsumer*>(this));
  if (auto* ogg = dynamic_cast<COggWebRadioStream*>(stream))
    ogg->RemoveStreamConsumer(static_cast<IOggWebRadioStreamConsumer*>(this));
  if (auto* wm = dynamic_cast<CWmWebRadioStream*>(stream))
    wm->RemoveStreamConsumer(static_cast<IWmWebRadioStreamConsumer*>(this));
  stream->RemoveConsumer(this);
  stream->RemoveDataConsumer(this);
  m_pStream = nullptr;
  stream->Release();
}

int CMP3Stream::Open() {
  bool cancelled = false;
  const int result = OpenStation(cancelled);
  // A connection that failed (not one the user gave up) counts against the
  // station's reliability.
  if (result != 0 && result != eNoStream && !cancelled && CStationManager::Exists())
    CStationManager::GetInstance()->CountConnectionFailed(m_Station);
  return result;
}

int CMP3Stream::OpenStation(bool& cancelled) {
  if (!Attach()) return eNoStream;
  m_bBusy = false;
  {
    std::lock_guard<std::mutex> lock(m_ConnectedLock);
    m_bConnectedSignal = false;
    if (m_hConnected != nullptr) ResetEvent(m_hConnected);
  }
  m_Queue.Reset();
  const bool guiThread = GetGuiThreadId() != 0 && GetGuiThreadId() == GetCurrentThreadId() && m_hConnected != nullptr;
  // A station published as a playlist has its list read by the open: on
  // the interface's thread the open runs in the wait dialog with the start.
  const bool openInDialog = guiThread && IsStationPlaylistAddress(sonvera::win32::Utf8ToWide(m_Station.address));
  if (!openInDialog && m_pStream->Open(eCommandPlayer, m_Station.address) != 0) return eStreamError;
  // A stream that hands on decoded sound (Windows Media, Ogg Vorbis)
  // decodes as fast as the server sends: a station's first burst is
  // seconds of sound before this thread wakes to the first of it. Its time
  // shift is open before the stream starts, so that it takes the sound from
  // the first block on (one whose format is not known yet makes its file
  // with the first block's).
  if (TimeShiftOn() && m_pStream->GetTimeShiftKind() == 1) OpenTimeShift();
  m_bFirstFrame = true;
  m_bPrebuffering = true;
  bool signalled = false;
  if (guiThread) {
    // On the interface's thread the wait dialog starts the stream and waits,
    // so the window stays alive and the user can give up ("Abbrechen").
    CWebRadioOpenDlg dialog(AfxGetMainWnd());
    dialog.SetTitle(CWebRadioOpenDlg::TitleFor(m_Station.name));
    dialog.SetMessage(sonvera::win32::Utf8ToWide(m_Station.address));
    const int waited =
        dialog.Run(m_pStream, m_hConnected, static_cast<DWORD>(m_OpenTimeout.count()), m_Station.address,
                   openInDialog ? CWebRadioOpenDlg::eModeOpenAndStart : CWebRadioOpenDlg::eModeStart);
    cancelled = dialog.WasCancelled();
    if (waited == CWebRadioOpenDlg::eTimedOut) return eTimedOut;  // also cancelled: the caller closes
    if (waited != CWebRadioOpenDlg::eReady && dialog.OpenFailed()) return eStreamError;
    if (waited != CWebRadioOpenDlg::eReady)
      return m_pStream->GetErrorText().empty() ? eNotConnected : eStreamError;
    signalled = true;
  } else {
    if (m_pStream->Play(eCommandPlayer) != 0) return m_pStream->GetErrorText().empty() ? eNotConnected : eStreamError;
    std::unique_lock<std::mutex> lock(m_ConnectedLock);
    signalled = m_Connected.wait_for(lock, m_OpenTimeout, [this] { return m_bConnectedSignal; });
  }
  if (!signalled) return eTimedOut;
  // A station whose first connection sent its sound and closed before this
  // thread woke is connecting again already: it plays (silence until the
  // connection is made again), as it does when the drop comes a moment
  // after the open.
  const bool reconnecting = !m_bFirstFrame.load() && m_pStream->IsReconnecting();
  if (m_pStream->GetStatus(eCommandPlayer) == eWebRadioPlaying || reconnecting) {
    if (reconnecting) {
      int closed = 0;
      m_nState.compare_exchange_strong(closed, 2);
    }
    m_bConnectedOnce = true;
    // A station that plays may bring word of a newer station list.
    if (CStationManager::Exists()) {
      CStationManager::GetInstance()->StationStarted();
      // The station that opened counts as played and is the newest of the
      // recently played ones.
      CStationManager::GetInstance()->CountStationPlayed(m_Station);
      CStationManager::GetInstance()->AddLastVisited(m_Station);
    }
    // The time shift takes the stream from its first sound on, not only
    // from the deck's first read.
    if (TimeShiftOn()) OpenTimeShift();
    if (!m_bAnnounced) {
      if (StreamPlayReceiver receiver = g_playReceiver.load()) receiver(m_Station, true);
      // The titles that came while the station opened were kept back until
      // now: each of them, in order (the sound of the first plays first).
      std::vector<CWebRadioMetaInfo> held;
      {
        std::lock_guard<std::mutex> lock(m_MetaLock);
        m_bAnnounced = true;
        m_StartTime = static_cast<double>(COleDateTime::GetCurrentTime());
        held.swap(m_HeldTitles);
      }
      if (StreamTitleReceiver receiver = g_titleReceiver.load())
        for (const CWebRadioMetaInfo& title : held) receiver(m_Station, title);
      PostMetaInfo();
    }
    return 0;
  }
  if (m_pStream->IsUsable()) return eStreamError;
  auto* mp3 = dynamic_cast<CMp3WebRadioStream*>(m_pStream);
  return mp3 != nullptr && mp3->GetReplyError(nullptr) ? eRefused : eNotConnected;
}

int CMP3Stream::Stop() {
  m_bBusy = true;
  int result = eClosed;
  if (m_pStream != nullptr) {
    m_pStream->CloseTimeShift(eCommandPlayer, 0);
    if (m_pStream->Stop(eCommandPlayer) == 0) result = 0;
  }
  m_bBusy = false;
  return result;
}

int CMP3Stream::Close() {
  m_bBusy = true;
  m_bFinished = true;
  Stop();
  m_bBusy = false;
  return eClosed;
}

bool CMP3Stream::HasEnded() const {
  if (m_nState.load() != 0) return false;
  if (m_pStream == nullptr) return true;
  if (m_pStream->IsReconnecting()) return false;
  // A time shift that decodes its file on a thread of its own may be behind
  // with its last sound: the station ends for the deck once it has read
  // all of it.
  return !TimeShiftOn() || m_pStream->GetTimeShift().HasReadAll(0);
}

DWORD CMP3Stream::GetBuffer(ULONGLONG startByte, DWORD lenInByte, BYTE* buffer) {
  if (TimeShiftOn() && m_pStream != nullptr) {
    if (!m_pStream->IsTimeShiftOpen(0)) OpenTimeShift();
    DWORD got = 0;
    if (!m_bBusy) got = m_pStream->ReadTimeShift(int64_t(startByte), lenInByte, buffer);
    // What the time shift cannot give yet is silence.
    if (got < lenInByte) std::memset(buffer + got, 0, lenInByte - got);
    bool announced = false;
    {
      std::lock_guard<std::mutex> lock(m_MetaLock);
      announced = m_bAnnounced;
    }
    if (announced && m_pStream->IsTimeShiftOpen(0))
      if (StreamPositionReceiver receiver = g_positionReceiver.load())
        receiver(m_Station, m_pStream->GetTimeShiftReadSamples(), m_pStream->GetTimeShiftLength());
    PostMetaInfo();
    return got;
  }
  if (m_pStream != nullptr && m_pStream->IsTimeShiftOpen(0)) CloseTimeShift();
  // A start waits until a fifth of the ring is there, so that the deck does
  // not run dry on the first uneven arrivals.
  if (m_bPrebuffering) {
    if (m_Queue.GetFill() < DWORD(kPrebufferFill * m_Queue.GetCapacity()) && !HasEnded()) {
      std::memset(buffer, 0, lenInByte);
      return 0;
    }
    m_bPrebuffering = false;
  }
  if (m_bBusy) {
    std::memset(buffer, 0, lenInByte);
    return 0;
  }
  // The deck reads ahead of what it plays, and a read the queue cannot fill
  // is silence in the deck's sound: while the station plays, a read waits
  // for the stream's next blocks for at most the time the read plays (and
  // never more than a tenth of a second), so that a stream a moment behind
  // the reader leaves no gap.
  if (m_nState.load() == 2 && m_Queue.GetFill() < lenInByte) {
    const int64_t perSecond = std::max<int64_t>(1, int64_t(m_Queue.GetCapacity()) * 1000 / kQueueMilliseconds);
    const auto plays = std::chrono::milliseconds(int64_t(lenInByte) * 1000 / perSecond);
    m_Queue.WaitForFill(lenInByte, std::min(plays, kShortReadWait));
  }
  const DWORD got = m_Queue.Read(buffer, lenInByte);
  PostMetaInfo();
  return got;
}

void CMP3Stream::PostMetaInfo() {
  auto record = std::make_unique<CWebRadioMetaInfo>();
  double start = 0;
  {
    std::lock_guard<std::mutex> lock(m_MetaLock);
    if (!m_bAnnounced) return;
    *record = m_MetaInfo;
    start = m_StartTime;
  }
  record->title = L"Station: " + m_Station.name + L" Titel: " + record->title;
  record->stationAddress = m_sAddress;
  record->isTimeShift = TimeShiftOn();
  if (record->isTimeShift && m_pStream != nullptr && m_pStream->IsTimeShiftOpen(0)) {
    record->sampleFilePos = m_pStream->GetTimeShiftReadSamples();
    record->sampleLength = m_pStream->GetTimeShiftLength();
    record->timeSpan = static_cast<double>(record->sampleFilePos / 44100) / 86400.0;
  } else {
    record->isTimeShift = false;
    record->timeSpan = static_cast<double>(COleDateTime::GetCurrentTime()) - start;
  }
  CWebradioInformationManager::GetInstance()->Post(std::move(record));
}

int CMP3Stream::GetWaveFormat(WAVEFORMATEX* out) {
  if (out == nullptr || m_nState.load() == 0 || m_pStream == nullptr) return 1;
  WAVEFORMATEX format{};
  if (m_pStream->GetAudioFormat(&format) == 0) return 1;
  std::memset(out, 0, sizeof(*out));
  out->wFormatTag = format.wFormatTag;
  out->nChannels = format.nChannels;
  out->nSamplesPerSec = format.nSamplesPerSec;
  out->nAvgBytesPerSec = format.nAvgBytesPerSec;
  out->nBlockAlign = format.nBlockAlign;
  out->wBitsPerSample = format.wBitsPerSample;
  out->cbSize = 0;
  return 0;
}

CWebRadioMetaInfo CMP3Stream::GetCurrentMetaInfo() const {
  std::lock_guard<std::mutex> lock(m_MetaLock);
  return m_MetaInfo;
}

bool CMP3Stream::SetMetaInfo(const CWebRadioMetaInfo& info) {
  if (m_bBusy) return false;
  {
    std::lock_guard<std::mutex> lock(m_MetaLock);
    if (info.title == m_MetaInfo.title && info.author == m_MetaInfo.author && info.album == m_MetaInfo.album)
      return false;
    m_MetaInfo = info;
    if (!m_bAnnounced) {
      m_HeldTitles.push_back(info);  // told once the station plays
      return true;
    }
  }
  if (StreamTitleReceiver receiver = g_titleReceiver.load()) receiver(m_Station, info);
  PostMetaInfo();
  return true;
}

void CMP3Stream::OnSamplesReceived(int, const BYTE* data, DWORD length) {
  if (m_bBusy || data == nullptr || length == 0) return;
  if (m_pStream != nullptr && m_pStream->GetStatus(eCommandPlayer) == eWebRadioPaused) return;
  // With the time shift the stream feeds its file itself.
  if (!TimeShiftOn()) m_Queue.Write(data, length);
  if (m_bFirstFrame.exchange(false)) {
    {
      std::lock_guard<std::mutex> lock(m_ConnectedLock);
      m_bConnectedSignal = true;
      if (m_hConnected != nullptr) SetEvent(m_hConnected);
    }
    m_Connected.notify_all();
  }
}

void CMP3Stream::OnStatusChanged(int status, int mode) {
  if (mode != eCommandPlayer) return;
  switch (status) {
    case eWebRadioEmpty: m_nState = 0; break;
    case eWebRadioError: {
      m_nState = 0;
      {
        std::lock_guard<std::mutex> lock(m_ConnectedLock);
        m_bConnectedSignal = true;
        if (m_hConnected != nullptr) SetEvent(m_hConnected);
      }
      m_Connected.notify_all();
      break;
    }
    case eWebRadioOpened: m_nState = 1; break;
    case eWebRadioPlaying: m_nState = 2; break;
    case eWebRadioPaused: m_nState = 3; break;
    default: break;
  }
}

void CMP3Stream::AskContinue(bool& go) {
  // The time shift's file takes all the stream sends.
  if (TimeShiftOn()) return;
  if (m_pStream != nullptr && m_pStream->GetStatus(eCommandPlayer) == eWebRadioPaused) return;
  if (double(m_Queue.GetFill()) / double(std::max<DWORD>(1, m_Queue.GetCapacity())) > kHoldBackFill) go = false;
}

// ---- the player's time shift ----

bool CMP3Stream::IsTimeShiftOpen() { return m_pStream != nullptr && m_pStream->IsTimeShiftOpen(0); }

bool CMP3Stream::OpenTimeShift() {
  if (m_pStream == nullptr) return false;
  if (m_pStream->IsTimeShiftOpen(0)) return true;
  std::wstring name;
  if (!m_pStream->MakeRecordingFileName(GetWebRadioTimeShiftFolder(), L"", name)) return false;
  m_pStream->SetTimeShiftName(name, 0);
  return m_pStream->OpenTimeShift(eCommandPlayer, 0);
}

bool CMP3Stream::CloseTimeShift() { return m_pStream != nullptr && m_pStream->CloseTimeShift(eCommandPlayer, 0); }

bool CMP3Stream::SeekTimeShift(double percent) {
  return TimeShiftOn() && m_pStream != nullptr && m_pStream->SeekTimeShift(percent, 0);
}

bool CMP3Stream::GetTimeShiftPosition(int64_t* readSamples, int64_t* lengthSamples) {
  if (!TimeShiftOn() || m_pStream == nullptr || !m_pStream->IsTimeShiftOpen(0)) return false;
  if (readSamples != nullptr) *readSamples = m_pStream->GetTimeShiftReadSamples();
  if (lengthSamples != nullptr) *lengthSamples = m_pStream->GetTimeShiftLength();
  return true;
}

int64_t CMP3Stream::NextTimeShiftTitle() { return m_pStream != nullptr ? m_pStream->NextTimeShiftTitle(0) : 0; }

int64_t CMP3Stream::PreviousTimeShiftTitle() {
  return m_pStream != nullptr ? m_pStream->PreviousTimeShiftTitle(0) : 0;
}

bool CMP3Stream::StepTimeShiftTitle(bool forward) {
  if (!TimeShiftOn() || m_pStream == nullptr || !m_pStream->IsTimeShiftOpen(0)) return false;
  if (forward)
    NextTimeShiftTitle();
  else
    PreviousTimeShiftTitle();
  return true;
}
