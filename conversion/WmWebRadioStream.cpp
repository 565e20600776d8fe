#include "conversion/WmWebRadioStream.h"

#include <atomic>
#include <chrono>
#include <new>

#include "platform/wmf/WmAudio.h"

namespace {

std::atomic<DWORD> g_noticeDelay{0};

int OpenResultOf(int result) {
  switch (result) {
    case WMA_OK: return eOpenOk;
    case WMA_NOT_AVAILABLE: return eOpenNoCodec;
    case WMA_IO_ERROR:
    case WMA_TIMEOUT: return eOpenUnavailable;
    default: return eOpenFailed;
  }
}

}  // namespace

CWmStationReception::CWmStationReception(DWORD connectTimeoutMs) : m_dwTimeout(connectTimeoutMs) {}

CWmStationReception::~CWmStationReception() {
  StopReception();
}

LONG CWmStationReception::AddRef() { return ++m_nRefs; }

LONG CWmStationReception::Release() {
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CWmStationReception::SetNoticeDelayForTesting(DWORD milliseconds) { g_noticeDelay = milliseconds; }

void CWmStationReception::SetStatus(int mode, int status) {
  // The delivery lock from the change to its notice: the consumers hear the
  // changes in the order they were made, and the reception thread, which
  // delivers under it too, hands out no sample of a mode that now plays
  // before the consumers were told (nor ends the station before it).
  std::lock_guard<std::recursive_mutex> deliver(m_Deliver);
  std::vector<IWebRadioStreamConsumer*> consumers;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (mode < 0 || mode >= eCommandModes || m_Status[mode] == status) return;
    m_Status[mode] = status;
    consumers = m_Consumers;
  }
  m_Wake.notify_all();
  if (const DWORD delay = g_noticeDelay.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  for (IWebRadioStreamConsumer* c : consumers) c->OnStatusChanged(status, mode);
}

void CWmStationReception::SetAllStatus(int status) {
  for (int mode = 0; mode < eCommandModes; ++mode) {
    bool used;
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      used = m_Status[mode] != eWebRadioEmpty;
    }
    if (used) SetStatus(mode, status);
  }
}

bool CWmStationReception::AnyPlaying() {
  for (int s : m_Status)
    if (s == eWebRadioPlaying) return true;
  return false;
}

int CWmStationReception::Open(int mode, const std::string& address) {
  if (mode < 0 || mode >= eCommandModes || address.empty()) return 1;
  bool start = false, opened = false;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Status[mode] != eWebRadioEmpty && m_Status[mode] != eWebRadioError) return 0;
    if (!m_bRunning)
      start = true;
    else
      opened = m_nOpenResult == eOpenOk;
    // A mode that waits for the open counts as in use (Error until opened
    // would tell it too early; the status stays until the open ends).
    m_Status[mode] = eWebRadioEmpty;
    // Wanted together with the look at the open's result: an open that
    // ends right after is either seen here or sees the mode.
    m_OpenWanted[mode] = true;
  }
  if (start) {
    // A failed open before: its reception thread has ended and is joined here.
    StopReception();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bQuit = false;
    m_nOpenResult = eOpenNone;
    m_bRunning = true;
    m_Thread = std::thread(&CWmStationReception::Run, this, address);
  }
  if (opened) SetStatus(mode, eWebRadioOpened);
  return 0;
}

void CWmStationReception::StopReception() {
  std::thread thread;
  WmaStreamReader* reader = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bQuit = true;
    if (m_pReader != nullptr) WmaStreamAbort(m_pReader);
    thread = std::move(m_Thread);
  }
  m_Wake.notify_all();
  if (thread.joinable()) thread.join();
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    reader = m_pReader;
    m_pReader = nullptr;
    m_nOpenResult = eOpenNone;
  }
  WmaStreamClose(reader);
}

int CWmStationReception::Close(int mode) {
  if (mode < 0 || mode >= eCommandModes) return 1;
  bool last;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OpenWanted[mode] = false;
    last = true;
    for (int m = 0; m < eCommandModes; ++m)
      if (m != mode && (m_OpenWanted[m] || m_Status[m] != eWebRadioEmpty)) last = false;
  }
  if (last) StopReception();
  SetStatus(mode, eWebRadioEmpty);
  return 0;
}

int CWmStationReception::Play(int mode) {
  const int s = GetStatus(mode);
  if (s == eWebRadioPlaying) return 0;
  if (s != eWebRadioOpened && s != eWebRadioPaused) return 1;
  SetStatus(mode, eWebRadioPlaying);
  return 0;
}

int CWmStationReception::Stop(int mode) {
  const int s = GetStatus(mode);
  if (s == eWebRadioOpened) return 0;
  if (s != eWebRadioPlaying && s != eWebRadioPaused) return 1;
  SetStatus(mode, eWebRadioOpened);
  return 0;
}

int CWmStationReception::Pause(int mode) {
  if (GetStatus(mode) != eWebRadioPlaying) return 1;
  SetStatus(mode, eWebRadioPaused);
  return 0;
}

int CWmStationReception::Resume(int mode) {
  if (GetStatus(mode) != eWebRadioPaused) return 1;
  SetStatus(mode, eWebRadioPlaying);
  return 0;
}

int CWmStationReception::GetStatus(int mode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  return mode >= 0 && mode < eCommandModes ? m_Status[mode] : eWebRadioEmpty;
}

// A live stream received as it comes cannot be moved in time.
int CWmStationReception::TimeShiftRequest(int, int, int, int) { return 0; }

int CWmStationReception::GetOpenResult() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_nOpenResult;
}

void CWmStationReception::SetFormat(const WAVEFORMATEX& format) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Format = format;
}

void CWmStationReception::SetBufferLength(int value) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_nBufferLength = value;
}

int CWmStationReception::GetBufferLength() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_nBufferLength;
}

WAVEFORMATEX CWmStationReception::GetDeliveredFormat() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Delivered;
}

void CWmStationReception::AddConsumer(IWebRadioStreamConsumer* consumer) {
  if (consumer == nullptr) return;
  std::lock_guard<std::mutex> lock(m_Lock);
  for (IWebRadioStreamConsumer* c : m_Consumers)
    if (c == consumer) return;
  m_Consumers.push_back(consumer);
}

void CWmStationReception::RemoveConsumer(IWebRadioStreamConsumer* consumer) {
  // Waits for a delivery in progress: after this the consumer is not called.
  std::lock_guard<std::recursive_mutex> deliver(m_Deliver);
  std::lock_guard<std::mutex> lock(m_Lock);
  for (size_t i = 0; i < m_Consumers.size(); ++i)
    if (m_Consumers[i] == consumer) {
      m_Consumers.erase(m_Consumers.begin() + long(i));
      return;
    }
}

void CWmStationReception::Run(std::string address) {
  Receive(address);
  std::lock_guard<std::mutex> lock(m_Lock);
  m_bRunning = false;
}

void CWmStationReception::Receive(const std::string& address) {
  WmaStreamReader* reader = nullptr;
  int result = WmaStreamCreate(&reader);
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_pReader = reader;
    if (m_bQuit && reader != nullptr) WmaStreamAbort(reader);
  }
  if (result == WMA_OK) result = WmaStreamOpen(reader, address.c_str(), m_dwTimeout);
  WmaStreamInfo info{};
  if (result == WMA_OK) result = WmaStreamGetInfo(reader, &info);
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_bQuit) return;
    m_nOpenResult = OpenResultOf(result);
    if (result == WMA_OK) {
      m_Delivered = WAVEFORMATEX{1, WORD(info.channels), DWORD(info.sampleRate),
                                 DWORD(info.sampleRate * info.channels * 2), WORD(info.channels * 2), 16, 0};
    }
  }
  const int status = result == WMA_OK ? eWebRadioOpened : eWebRadioError;
  for (int mode = 0; mode < eCommandModes; ++mode) {
    bool wanted;
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      wanted = m_OpenWanted[mode];
    }
    if (wanted) SetStatus(mode, status);
  }
  if (result != WMA_OK) return;
  {
    // The delivery lock before the copy, as for the samples: a consumer
    // removed meanwhile is not in the copy.
    std::lock_guard<std::recursive_mutex> deliver(m_Deliver);
    std::vector<IWebRadioStreamConsumer*> consumers;
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      consumers = m_Consumers;
    }
    WebRadioStationInfo station;
    station.bitRate = info.bitRate;
    for (IWebRadioStreamConsumer* c : consumers) c->OnNewStationInfo(station);
  }

  std::vector<BYTE> buffer(16384);
  for (;;) {
    {
      // Nothing is read while no mode plays: the server waits with us.
      std::unique_lock<std::mutex> lock(m_Lock);
      m_Wake.wait(lock, [this] { return m_bQuit || AnyPlaying(); });
      if (m_bQuit) return;
    }
    uint32_t got = 0;
    const int r = WmaStreamRead(reader, buffer.data(), uint32_t(buffer.size()), &got);
    if (r == WMA_ABORTED) return;
    if (r != WMA_OK) {
      // The station ended or the connection broke: the modes that use the
      // stream are told (ended: empty, broken: error).
      SetAllStatus(r == WMA_END ? eWebRadioEmpty : eWebRadioError);
      return;
    }
    std::lock_guard<std::recursive_mutex> deliver(m_Deliver);
    std::vector<IWebRadioStreamConsumer*> consumers;
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      if (!AnyPlaying()) continue;
      consumers = m_Consumers;
    }
    for (IWebRadioStreamConsumer* c : consumers) c->OnSamplesReceived(0, buffer.data(), got);
  }
}
