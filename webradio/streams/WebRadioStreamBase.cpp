#include "webradio/streams/WebRadioStreamBase.h"

#include <algorithm>
#include <cwctype>

#include "platform/mfc/Internet.h"
#include "platform/win32/base/Text.h"
#include "webradio/streams/ReconnectingMp3WebRadioStream.h"

namespace {

bool ValidMode(int mode) { return mode >= 0 && mode < eCommandModes; }

bool SameAddress(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

CWebRadioStream::CWebRadioStream(const CRadioDef& station) : m_Station(station) {}

CWebRadioStream::~CWebRadioStream() = default;

LONG CWebRadioStream::AddRef() { return ++m_nRefs; }

LONG CWebRadioStream::Release() {
  const LONG left = --m_nRefs;
  if (left == 1) {
    CWebRadioStreamPool::GetInstance().Forget(this);  // brings it to 0 when listed
  } else if (left == 0) {
    delete this;
  }
  return left;
}

int CWebRadioStream::Open(int mode, const std::string& address) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_bOpened[0] || m_bOpened[1]) {
    m_bOpened[mode] = true;
    SetStatus(eWebRadioOpened, mode);
    return 0;
  }
  m_AudioFormat = WAVEFORMATEX{};
  m_nAudioFormatSize = 0;
  m_Candidates.clear();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(sonvera::win32::Utf8ToWide(address).c_str(), service, server, object, port)) return 1;
  return OnStreamOpen(mode, address) ? 0 : 1;
}

int CWebRadioStream::Close(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_bOpened[mode] = false;
  m_bPlaying[mode] = false;
  if (m_bOpened[0] || m_bOpened[1]) {
    SetStatus(eWebRadioEmpty, mode);
    return 0;
  }
  return OnStreamClose(mode) ? 0 : 1;
}

int CWebRadioStream::Play(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_bPlaying[0] || m_bPlaying[1]) {
    m_bPlaying[mode] = true;
    SetStatus(eWebRadioPlaying, mode);
    return 0;
  }
  m_strError.clear();
  m_nReceived = 0;
  return OnStreamPlay(mode) ? 0 : 1;
}

int CWebRadioStream::Stop(int mode) {
  if (!ValidMode(mode)) return 1;
  m_bStopPending = true;
  m_bDataSuspended = true;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_bPlaying[mode] = false;
  if (m_bPlaying[1 - mode]) {
    m_bStopPending = false;
    m_bDataSuspended = false;
    SetStatus(eWebRadioOpened, mode);
    return 0;
  }
  const bool ok = OnStreamStop(mode);
  m_bStopPending = false;
  m_bDataSuspended = false;
  return ok ? 0 : 1;
}

int CWebRadioStream::Pause(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] != eWebRadioPlaying) return 1;
  SetStatus(eWebRadioPaused, mode);
  return 0;
}

int CWebRadioStream::Resume(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] != eWebRadioPaused) return 1;
  SetStatus(eWebRadioPlaying, mode);
  return 0;
}

int CWebRadioStream::GetStatus(int mode) { return ValidMode(mode) ? m_Status[mode].load() : eWebRadioEmpty; }

int CWebRadioStream::GetOpenResult() {
  for (int m = 0; m < eCommandModes; ++m) {
    const int s = m_Status[m].load();
    if (s == eWebRadioPlaying || s == eWebRadioPaused || s == eWebRadioOpened) return eOpenOk;
    if (s == eWebRadioError) return eOpenFailed;
  }
  return eOpenNone;
}

void CWebRadioStream::SetFormat(const WAVEFORMATEX&) {}

void CWebRadioStream::AddConsumer(IWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  if (consumer != nullptr && std::find(m_Consumers.begin(), m_Consumers.end(), consumer) == m_Consumers.end())
    m_Consumers.push_back(consumer);
}

void CWebRadioStream::RemoveConsumer(IWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_Consumers.erase(std::remove(m_Consumers.begin(), m_Consumers.end(), consumer), m_Consumers.end());
}

void CWebRadioStream::AddDataConsumer(IWebRadioStreamDataConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  if (consumer != nullptr &&
      std::find(m_DataConsumers.begin(), m_DataConsumers.end(), consumer) == m_DataConsumers.end())
    m_DataConsumers.push_back(consumer);
}

void CWebRadioStream::RemoveDataConsumer(IWebRadioStreamDataConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_DataConsumers.erase(std::remove(m_DataConsumers.begin(), m_DataConsumers.end(), consumer), m_DataConsumers.end());
}

CRadioDef CWebRadioStream::GetRadioDef() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_Station;
}

void CWebRadioStream::SetRadioDef(const CRadioDef& station) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_Station = station;
}

std::wstring CWebRadioStream::GetErrorText() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_strError;
}

CWebRadioStationInfo CWebRadioStream::GetStationInfo() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_StationInfo;
}

WORD CWebRadioStream::GetAudioFormat(WAVEFORMATEX* out) const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (out != nullptr) *out = m_AudioFormat;
  return m_nAudioFormatSize;
}

bool CWebRadioStream::SetStatus(int status, int mode) {
  if (!ValidMode(mode)) return true;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] == status) return true;
  m_Status[mode] = status;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnStatusChanged(status, mode); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnStatusChanged(status, mode); });
  return true;
}

void CWebRadioStream::SetErrorText(const std::wstring& text) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_strError = text;
  SetStatus(eWebRadioError, 0);
  SetStatus(eWebRadioError, 1);
}

CWebRadioStreamPool& CWebRadioStreamPool::GetInstance() {
  static CWebRadioStreamPool pool;
  return pool;
}

bool CWebRadioStreamPool::GetStream(const CRadioDef& station, int format, CWebRadioStream** out) {
  if (out == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  *out = nullptr;
  for (CWebRadioStream* s : m_Streams) {
    const CRadioDef def = s->GetRadioDef();
    if (SameAddress(def.address, station.address) && def.kind == format) {
      s->AddRef();
      *out = s;
      return true;
    }
  }
  if (format != CRadioDef::eKindMP3) return false;
  CRadioDef def = station;
  def.kind = format;
  CWebRadioStream* stream = new CReconnectingMp3WebRadioStream(def);
  stream->AddRef();  // the pool's
  stream->AddRef();  // the caller's
  m_Streams.push_back(stream);
  *out = stream;
  return true;
}

bool CWebRadioStreamPool::Forget(CWebRadioStream* stream) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_Streams.begin(), m_Streams.end(), stream);
    if (it == m_Streams.end()) return false;
    m_Streams.erase(it);
  }
  stream->Release();
  return true;
}

size_t CWebRadioStreamPool::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Streams.size();
}
