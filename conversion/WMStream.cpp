/*
 * Runs a Windows Media radio station as a stream that decks can play, stop and pause. Connect
 * creates the reception, registers this object as its consumer and blocks on an event until a
 * status notice or the time-out ends the wait. From then on the reception calls back: samples go
 * to the received-data buffer, status notices drive m_nState, and texts are kept under a lock.
 * Disconnect undoes all of this and also serves as the cleanup of a failed Connect.
 */
#include "conversion/WMStream.h"

#include "conversion/WmWebRadioStream.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"

CWMStream::CWMStream(const CRadioDef& station) : CMStream(station) {
  // Auto-reset and initially unsignalled: one successful wait consumes the signal.
  m_hOpenEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CWMStream::~CWMStream() {
  // Must come before the handle is closed, because status notices signal the event.
  Disconnect();
  if (m_hOpenEvent != nullptr) CloseHandle(m_hOpenEvent);
}

DWORD CWMStream::OpenAndWait() {
  // The program shows no open dialog for a station: the calling thread
  // waits, bounded by the open time-out, on every thread.
  if (m_pStream->Open(GetCommandMode(), m_Station.address) != 0) return WAIT_FAILED;
  return WaitForSingleObject(m_hOpenEvent, m_dwOpenTimeout);
}

int CWMStream::Connect() {
  // OnDeckStop also signals the event through OnStatusChanged, so a leftover signal would end the
  // next wait before the station has answered.
  ResetEvent(m_hOpenEvent);
  IWebRadioStream* stream = CreateWebRadioStream(m_Station);
  // The cast yields null both for a failed creation and for another kind of stream; only the
  // latter has a reference to release.
  if (dynamic_cast<CWmStationReception*>(stream) == nullptr) {
    if (stream != nullptr) stream->Release();
    Disconnect();
    return eCannotOpen;
  }
  if (m_pStream != nullptr) {
    m_pStream->RemoveConsumer(this);
    m_pStream->Release();
  }
  m_pStream = stream;
  SetCurrentStream(stream);
  // Registered before opening, since the notice that ends the wait arrives through
  // OnStatusChanged.
  stream->AddConsumer(this);

  const DWORD wait = OpenAndWait();
  int result;
  if (wait == WAIT_OBJECT_0) {
    // The event only says that the attempt ended, as errors signal it too; the open result tells
    // how.
    switch (m_pStream->GetOpenResult()) {
      case eOpenOk:
        m_pStream->SetFormat(m_Station.audioFormat);
        m_pStream->SetBufferLength(m_nBufferLength);
        // Play moves the state to playing only from eOpened, so this has to be set first.
        m_nState = eOpened;
        return Play();
      case eOpenNone:
        m_dwFailedOpen = GetTickCount();
        result = eCannotOpen;
        break;
      case eOpenUnavailable: result = eResourceUnavailable; break;
      case eOpenNoCodec: result = eCodecNotFound; break;
      case eOpenFailed: result = eUnknown; break;
      default: result = eCannotOpen; break;
    }
  } else if (wait == WAIT_ABANDONED) {
    result = eResourceUnavailable;
  } else if (wait == WAIT_TIMEOUT) {
    result = eTimeout;
  } else {
    // Also reached when Open itself is refused, which OpenAndWait reports as WAIT_FAILED.
    result = eUnknown;
  }
  Disconnect();
  return result;
}

int CWMStream::Play() {
  if (m_bClosing || m_pStream == nullptr) return eWindowsMedia;
  if (m_pStream->Play(GetCommandMode()) != 0) return eWindowsMedia;
  // The stream's notice made the side playing, or closed it when the
  // station ended meanwhile: only a side still opened becomes playing here.
  int opened = eOpened;
  m_nState.compare_exchange_strong(opened, ePlaying);
  return eOk;
}

int CWMStream::Stop() {
  const int result = m_pStream != nullptr && m_pStream->Stop(GetCommandMode()) == 0 ? eOk : eWindowsMedia;
  m_nState = eOpened;
  return result;
}

int CWMStream::Disconnect() {
  // While this is set, Play refuses and OnSamplesReceived drops its data.
  m_bClosing = true;
  SetStopWanted(true);
  if (m_pStream != nullptr) {
    m_pStream->Stop(GetCommandMode());
    m_pStream->Close(GetCommandMode());
    m_pStream->RemoveConsumer(this);
    m_pStream->Release();
    m_pStream = nullptr;
  }
  SetCurrentStream(nullptr);
  // Set after the stream is let go, so it overrides a state left by notices during Stop or Close.
  m_nState = eClosed;
  m_bClosing = false;
  return eWindowsMedia;
}

int CWMStream::OnDeckPlay(int deck) {
  // Remembers the deck that started playback; stop and pause requests from other decks are
  // ignored.
  m_nDeck = deck;
  if (m_pStream == nullptr) return 0;
  const int mode = GetCommandMode();
  int status = m_pStream->GetStatus(mode);
  if (status == eWebRadioPlaying) return status;
  FlushReceivedData();
  int result = status;
  if (status == eWebRadioEmpty) {
    ResetEvent(m_hOpenEvent);
    OpenAndWait();
    // The wait's result is not used: the status read afterwards decides, so after a time-out with
    // the stream still empty neither Play nor Resume is called.
    status = m_pStream->GetStatus(mode);
    result = status;
  }
  if (status == eWebRadioOpened)
    result = m_pStream->Play(mode);
  else if (status == eWebRadioPaused)
    result = m_pStream->Resume(mode);
  return result;
}

int CWMStream::OnDeckStop(int deck) {
  if (deck != m_nDeck) return 0;
  if (m_pStream != nullptr) {
    const int status = m_pStream->GetStatus(GetCommandMode());
    if (status == eWebRadioPlaying || status == eWebRadioPaused || status == eWebRadioOpened) {
      m_pStream->Close(GetCommandMode());
      FlushReceivedData();
    }
  }
  // Reported locally even without a stream: m_nState becomes eOpened and the open event is
  // signalled.
  OnStatusChanged(eWebRadioOpened, eCommandPlayer);
  return 0;
}

int CWMStream::OnDeckPause(int deck) {
  if (deck != m_nDeck) return 0;
  if (m_pStream != nullptr && m_pStream->GetStatus(GetCommandMode()) == eWebRadioPlaying) {
    m_pStream->Pause(GetCommandMode());
    FlushReceivedData();
  }
  OnStatusChanged(eWebRadioPaused, eCommandPlayer);
  return 0;
}

int CWMStream::TimeShiftRequest(int a, int b, int c, int d) {
  if (IsTimeShiftActive() && m_pStream != nullptr) return m_pStream->TimeShiftRequest(a, b, c, d);
  return 0;
}

void CWMStream::OnSamplesReceived(int /*value*/, const BYTE* data, DWORD length) {
  if (m_bClosing) return;
  if (m_nStreamStatus == eWebRadioPaused) return;
  // Data is stored in the opened state too, but its arrival is announced only while playing or
  // paused.
  PushReceivedData(data, length);
  const int state = m_nState;
  if (state == ePlaying || state == ePaused) NotifyDataArrived();
}

void CWMStream::OnStatusChanged(int status, int mode) {
  if (mode != eCommandPlayer) return;
  m_nStreamStatus = status;
  switch (status) {
    case eWebRadioEmpty: m_nState = eClosed; break;
    case eWebRadioError:
      m_nState = eClosed;
      SetEvent(m_hOpenEvent);
      break;
    case eWebRadioOpened:
      m_nState = eOpened;
      SetEvent(m_hOpenEvent);
      break;
    case eWebRadioPlaying: m_nState = ePlaying; break;
    case eWebRadioPaused: m_nState = ePaused; break;
    default: break;
  }
}

void CWMStream::OnNewMetaInfo(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(m_MetaLock);
  m_strMeta = text;
}

std::wstring CWMStream::GetMetaInfo() const {
  std::lock_guard<std::mutex> lock(m_MetaLock);
  return m_strMeta;
}

void CWMStream::OnNewStationInfo(const WebRadioStationInfo& info) {
  TakeStationInfo(info);
  if (m_pStream != nullptr) m_pStream->SetFormat(m_Station.audioFormat);
}
