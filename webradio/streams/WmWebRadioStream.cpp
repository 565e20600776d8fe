#include "webradio/streams/WmWebRadioStream.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/wmf/WmAudio.h"
#include "webradio/http/HttpFileParser.h"

namespace {

constexpr auto kDataWait = std::chrono::milliseconds(1000);
constexpr auto kHoldBackWait = std::chrono::milliseconds(20);
constexpr uint32_t kAttributeChars = 2048;

const wchar_t kNoMms[] = L"Windows-Media-Sender über \"mms://\" können nicht empfangen werden.";
const wchar_t kNotWindowsMedia[] = L"Der Sender liefert keinen Windows-Media-Datenstrom.";
const wchar_t kNoCodec[] = L"Der Windows-Media-Audio-Decoder ist nicht verfügbar.";
const wchar_t kNoConnection[] = L"Der Sender antwortet nicht.";

// The schemes of the MMS protocol family, which have no reader here.
bool IsMmsAddress(const std::string& address) {
  const std::wstring wide = sonvera::text::Lower(sonvera::win32::Utf8ToWide(address));
  return sonvera::text::StartsWithNoCase(wide, L"mms://") || sonvera::text::StartsWithNoCase(wide, L"mmsh://") ||
         sonvera::text::StartsWithNoCase(wide, L"mmst://") || sonvera::text::StartsWithNoCase(wide, L"mmsu://");
}

// A station published as a Windows media metafile: its extension, or a
// query in the address.
bool IsMetafileAddress(const std::string& address) {
  const std::wstring lower = sonvera::text::Lower(sonvera::win32::Utf8ToWide(address));
  return sonvera::text::EndsWithNoCase(lower, L".asx") || sonvera::text::EndsWithNoCase(lower, L".wax") ||
         sonvera::text::EndsWithNoCase(lower, L".wvx") || lower.find(L'?') != std::wstring::npos ||
         lower.find(L'&') != std::wstring::npos;
}

std::wstring Attribute(WmaStreamReader* reader, const char* name) {
  std::vector<wchar_t> text(kAttributeChars + 1, 0);
  if (WmaStreamGetAttribute(reader, name, text.data(), kAttributeChars) != WMA_OK) return {};
  return std::wstring(text.data());
}

}  // namespace

CWmWebRadioStream::CWmWebRadioStream(const CRadioDef& station) : CWebRadioStream(station) {}

CWmWebRadioStream::~CWmWebRadioStream() {
  m_bDataSuspended = true;
  {
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    CWebRadioStream::Close(0);
    CWebRadioStream::Close(1);
  }
  m_bQuit = true;
  if (WmaStreamReader* r = m_pReader.load()) WmaStreamAbort(r);
  if (m_Thread.joinable()) m_Thread.join();
  CloseReader();
}

void CWmWebRadioStream::AddStreamConsumer(IWmWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  if (consumer != nullptr &&
      std::find(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer) == m_StreamConsumers.end())
    m_StreamConsumers.push_back(consumer);
}

void CWmWebRadioStream::RemoveStreamConsumer(IWmWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  m_StreamConsumers.erase(std::remove(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer),
                          m_StreamConsumers.end());
}

CWebRadioMetaInfo CWmWebRadioStream::GetMetaInfo() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_MetaInfo;
}

std::string CWmWebRadioStream::GetOpenedAddress() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_strAddress;
}

int CWmWebRadioStream::OpenReader() {
  CloseReader();
  WmaStreamReader* reader = nullptr;
  if (WmaStreamCreate(&reader) != WMA_OK || reader == nullptr) return eWmCodecMissing;
  m_pReader = reader;
  m_bConnecting = true;
  const int r = WmaStreamOpen(reader, m_strAddress.c_str(), kWaitTime);
  m_bConnecting = false;
  switch (r) {
    case WMA_OK: return eWmOpened;
    case WMA_NOT_AVAILABLE: return eWmCodecMissing;
    default: return eWmOpenFailed;
  }
}

void CWmWebRadioStream::CloseReader() {
  if (WmaStreamReader* r = m_pReader.exchange(nullptr)) WmaStreamClose(r);
}

int CWmWebRadioStream::Open(int mode, const std::string& address) {
  if (IsMmsAddress(address)) {
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    m_nWmOpenResult = eWmOpenFailed;
    m_strError = kNoMms;
    return 1;
  }
  return CWebRadioStream::Open(mode, address);
}

bool CWmWebRadioStream::OnStreamOpen(int mode, const std::string& address) {
  // "mms://" has no reader: the station cannot be opened.
  if (IsMmsAddress(address)) {
    m_nWmOpenResult = eWmOpenFailed;
    m_strError = kNoMms;
    return false;
  }
  m_strAddress = address;
  if (IsMetafileAddress(address)) {
    std::vector<std::wstring> urls;
    std::atomic<bool> aborted{false};
    m_bConnecting = true;
    const bool read = ResolveStationPlaylist(sonvera::win32::Utf8ToWide(address), urls, &aborted);
    m_bConnecting = false;
    if (!read || urls.empty()) {
      m_nWmOpenResult = eWmOpenFailed;
      return false;
    }
    for (const std::wstring& url : urls) m_Candidates.push_back(sonvera::win32::WideToUtf8(url));
    m_strAddress = m_Candidates.front();
    m_Candidates.erase(m_Candidates.begin());
    if (IsMmsAddress(m_strAddress)) {
      m_nWmOpenResult = eWmOpenFailed;
      m_strError = kNoMms;
      return false;
    }
  }
  const int result = OpenReader();
  m_nWmOpenResult = result;
  if (result != eWmOpened) {
    m_strError = result == eWmCodecMissing ? kNoCodec : kNoConnection;
    CloseReader();
    return false;
  }
  ReadStreamInfo();
  SetStatus(eWebRadioOpened, mode);
  m_bOpened[mode] = true;
  return true;
}

bool CWmWebRadioStream::ReadStreamInfo() {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  WmaStreamReader* reader = m_pReader.load();
  WmaStreamInfo info{};
  if (reader == nullptr || WmaStreamGetInfo(reader, &info) != WMA_OK) return false;
  m_StationInfo.bitRate = DWORD(std::max(0, info.bitRate));
  m_StationInfo.channels = DWORD(info.channels);
  m_StationInfo.sampleRate = DWORD(info.sampleRate);
  m_StationInfo.name = m_Station.name;
  m_MetaInfo.bitRate = m_StationInfo.bitRate;
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = WORD(info.channels);
  format.nSamplesPerSec = DWORD(info.sampleRate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = WORD(format.nChannels * 2);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  m_AudioFormat = format;
  m_nAudioFormatSize = 18;
  m_MetaInfo.title = Attribute(reader, "title");
  m_MetaInfo.author = Attribute(reader, "artist");
  // The title is announced with the first sound.
  m_bNewMetadata = true;
  return true;
}

bool CWmWebRadioStream::OnStreamPlay(int mode) {
  // A stop let the reader go: the station is connected again.
  if (m_pReader.load() == nullptr) {
    const int result = OpenReader();
    m_nWmOpenResult = result;
    if (result != eWmOpened || !ReadStreamInfo()) {
      m_strError = result == eWmCodecMissing ? kNoCodec : kNoConnection;
      CloseReader();
      m_bPlaying[mode] = false;
      CWebRadioStream::Close(0);
      CWebRadioStream::Close(1);
      return false;
    }
  }
  if (m_Thread.joinable()) m_Thread.join();
  m_bQuit = false;
  m_Thread = std::thread(&CWmWebRadioStream::Run, this);
  WebRadioStationInfo player;
  player.bitRate = int(m_StationInfo.bitRate / 1000);
  player.text1 = m_StationInfo.name;
  player.text2 = m_StationInfo.genre;
  const CWebRadioStationInfo record = m_StationInfo;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewStationInfo(player); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnNewStationInfoRecord(record); });
  SetStatus(eWebRadioPlaying, mode);
  m_bPlaying[mode] = true;
  return true;
}

bool CWmWebRadioStream::OnStreamStop(int mode) {
  // The reader thread gives up its sample at once while the data is
  // suspended, so it ends although the caller holds the stream lock.
  const bool suspended = m_bDataSuspended.exchange(true);
  m_bQuit = true;
  m_Wake.notify_all();
  if (WmaStreamReader* r = m_pReader.load()) WmaStreamAbort(r);
  if (m_Thread.joinable()) m_Thread.join();
  m_bDataSuspended = suspended;
  CloseReader();
  SetStatus(eWebRadioOpened, mode);
  return true;
}

bool CWmWebRadioStream::OnStreamClose(int mode) {
  if (m_bPlaying[0] || m_bPlaying[1] || m_Thread.joinable()) OnStreamStop(mode);
  CloseReader();
  SetStatus(eWebRadioEmpty, mode);
  return true;
}

int CWmWebRadioStream::Pause(int mode) {
  if (mode < 0 || mode >= eCommandModes) return 1;
  SetStatus(eWebRadioPaused, mode);
  return 0;
}

int CWmWebRadioStream::Resume(int mode) {
  if (mode < 0 || mode >= eCommandModes) return 1;
  SetStatus(eWebRadioPlaying, mode);
  return 0;
}

void CWmWebRadioStream::Abort() {
  if (WmaStreamReader* r = m_pReader.load()) WmaStreamAbort(r);
  CWebRadioStream::Stop(0);
  CWebRadioStream::Stop(1);
}

bool CWmWebRadioStream::AskContinue() {
  bool go = true;
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  for (size_t i = 0; i < m_StreamConsumers.size() && go; ++i) m_StreamConsumers[i]->AskContinue(go);
  return go;
}

void CWmWebRadioStream::Run() {
  std::vector<BYTE> pcm(kReadBytes);
  while (!m_bQuit) {
    if (!AskContinue()) {
      std::unique_lock<std::mutex> lock(m_ThreadLock);
      m_Wake.wait_for(lock, kHoldBackWait, [&] { return m_bQuit.load(); });
      continue;
    }
    WmaStreamReader* reader = m_pReader.load();
    if (reader == nullptr) break;
    uint32_t got = 0;
    const int r = WmaStreamRead(reader, pcm.data(), uint32_t(pcm.size()), &got);
    if (r == WMA_OK) {
      if (got > 0) OnSample(pcm.data(), got);
      continue;
    }
    if (m_bQuit || r == WMA_ABORTED) break;
    // The server ended the stream or the connection broke: everything
    // decoded was delivered, the station is over for both modes.
    std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
    if (lock.try_lock_for(kDataWait) && !m_bDataSuspended) {
      if (r != WMA_END) m_strError = r == WMA_NOT_WINDOWS_MEDIA ? kNotWindowsMedia : kNoConnection;
      // The time shifts hold the station's last sound in their writers:
      // finished, their readers play it to the end before the deck stops.
      FinishTimeShifts();
      SetStatus(eWebRadioEmpty, 0);
      SetStatus(eWebRadioEmpty, 1);
      m_bPlaying[0] = m_bPlaying[1] = false;
    }
    break;
  }
}

void CWmWebRadioStream::OnSample(const BYTE* pcm, DWORD length) {
  if (m_bDataSuspended || length == 0) return;
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(kDataWait)) return;  // dropped while a command waits
  if (m_bDataSuspended) return;
  // The compressed bytes that correspond to the decoded time.
  const DWORD bytesPerSecond = m_AudioFormat.nAvgBytesPerSec;
  if (bytesPerSecond != 0)
    m_nReceived += uint64_t(double(m_StationInfo.bitRate) * (double(length) / bytesPerSecond) * 0.125);
  KeepDecodedAudio(pcm, length);
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnSamplesReceived(1, pcm, length); },
                [](IWebRadioStreamDataConsumer*) {});
  if (m_bNewMetadata.exchange(false) && (!m_MetaInfo.title.empty() || !m_MetaInfo.author.empty())) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    m_MetaInfo.year = localtime_r(&now, &local) != nullptr ? local.tm_year + 1900 : -1;
    m_MetaInfo.streamPosition = m_nReceived.load();
    const CWebRadioMetaInfo info = m_MetaInfo;
    const std::wstring text = info.author.empty() ? info.title : info.author + L" - " + info.title;
    CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewMetaInfo(text); },
                  [&](IWebRadioStreamDataConsumer* c) { c->OnNewMetaInfoRecord(info); });
    SetTimeShiftMetaInfo(&info);
  }
}
