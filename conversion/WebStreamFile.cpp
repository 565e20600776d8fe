#include "conversion/WebStreamFile.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/OggVorbisFile.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/wininet/InternetOpenParams.h"
#include "platform/wininet/WinInet.h"

namespace {

std::atomic<unsigned long long> g_sizeLimit{256ull << 20};
std::atomic<DWORD> g_stallTimeout{30000};
std::atomic<WebStreamDecoderMaker> g_liveMaker{nullptr};
// OpenLive's answer when the station's format has no live decoder.
constexpr int kNoLiveDecoder = -1;

struct InternetCloser {
  void operator()(void* handle) const {
    if (handle != nullptr) InternetCloseHandle(static_cast<HINTERNET>(handle));
  }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

}  // namespace

WebStreamDecoderMaker SetWebStreamDecoderMaker(WebStreamDecoderMaker maker) { return g_liveMaker.exchange(maker); }

namespace {
std::atomic<CWebStreamFile::PlayingStreamFileFinder> g_playingFinder{nullptr};
}  // namespace

CWebStreamFile* CWebStreamFile::GetPlayingStreamFile() {
  const PlayingStreamFileFinder finder = g_playingFinder.load();
  return finder != nullptr ? finder() : nullptr;
}

CWebStreamFile::PlayingStreamFileFinder CWebStreamFile::SetPlayingStreamFileFinder(PlayingStreamFileFinder finder) {
  return g_playingFinder.exchange(finder);
}

namespace {
// The stream files alive; under its lock a file's live decoder is set,
// taken away and reached by the time-shift calls. Both outlive every file
// (a deck's content may go while the process ends).
std::mutex& LiveFilesLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::unordered_set<const CWebStreamFile*>& LiveFiles() {
  static auto* files = new std::unordered_set<const CWebStreamFile*>;
  return *files;
}
}  // namespace

CWebStreamFile::CWebStreamFile(const OvOSAL::OvString& url) : CFMFile(url) {
  std::lock_guard<std::mutex> hold(LiveFilesLock());
  LiveFiles().insert(this);
}

CWebStreamFile::CWebStreamFile(const OvOSAL::OvString& path, const CRadioDef& station)
    : CFMFile(path), m_Station(station), m_bAddressOnly(false) {
  std::lock_guard<std::mutex> hold(LiveFilesLock());
  LiveFiles().insert(this);
}

bool CWebStreamFile::SeekPercent(double percent) {
  std::lock_guard<std::mutex> hold(LiveFilesLock());
  // Nothing of the file is touched before it is known to be alive.
  if (LiveFiles().count(this) == 0 || !m_pLive) return false;
  return m_pLive->SeekTimeShift(percent);
}

bool CWebStreamFile::GetTimeShiftPosition(int64_t* readSamples, int64_t* lengthSamples) {
  std::lock_guard<std::mutex> hold(LiveFilesLock());
  if (LiveFiles().count(this) == 0 || !m_pLive) return false;
  return m_pLive->GetTimeShiftPosition(readSamples, lengthSamples);
}

bool CWebStreamFile::StepTimeShiftTitle(bool forward) {
  std::lock_guard<std::mutex> hold(LiveFilesLock());
  if (LiveFiles().count(this) == 0 || !m_pLive) return false;
  return m_pLive->StepTimeShiftTitle(forward);
}

void CWebStreamFile::SetSizeLimit(unsigned long long bytes) { g_sizeLimit = bytes; }
void CWebStreamFile::SetStallTimeout(DWORD milliseconds) { g_stallTimeout = milliseconds; }

CWebStreamFile::~CWebStreamFile() {
  {
    std::lock_guard<std::mutex> hold(LiveFilesLock());
    LiveFiles().erase(this);
  }
  Close();
}

void CWebStreamFile::Close() {
  // The decoder leaves the file before it closes: a time-shift call that
  // comes meanwhile finds none (and a call under way ends first).
  std::unique_ptr<IWebStreamDecoder> live;
  {
    std::lock_guard<std::mutex> hold(LiveFilesLock());
    live = std::move(m_pLive);
  }
  if (live) live->Close();
  live.reset();
  if (m_pDecoder) m_pDecoder->Close();
  m_pDecoder.reset();
  if (!m_sTemporary.empty()) ::DeleteFileW(m_sTemporary.c_str());
  m_sTemporary.clear();
  if (m_pFormat != nullptr) std::free(m_pFormat);
  m_pFormat = nullptr;
}

void CWebStreamFile::TakeMetadata(const std::string& block) {
  // StreamTitle='...'; (the text may hold quotes of its own).
  const std::string key = "StreamTitle='";
  const size_t start = block.find(key);
  if (start == std::string::npos) return;
  const size_t from = start + key.size();
  size_t end = block.find("';", from);
  if (end == std::string::npos) end = block.rfind('\'');
  if (end == std::string::npos || end < from) return;
  std::string title = block.substr(from, end - from);
  if (m_Titles.empty() || m_Titles.back() != title) m_Titles.push_back(std::move(title));
}

// Takes the stream into the temporary file: 0, or Open's error number.
int CWebStreamFile::Receive(const std::wstring& url) {
  InternetHandle session(InternetOpenW(L"Sonvera", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return eErrUnavailable;
  DWORD timeout = g_stallTimeout.load();
  InternetSetOptionW(static_cast<HINTERNET>(session.get()), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionW(static_cast<HINTERNET>(session.get()), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  const wchar_t headers[] = L"Icy-MetaData: 1\r\n";
  InternetHandle request(InternetOpenUrlW(static_cast<HINTERNET>(session.get()), url.c_str(),
                                          headers, DWORD(-1), INTERNET_FLAG_RELOAD, 0));
  if (!request) return eErrUnavailable;
  HINTERNET reply = static_cast<HINTERNET>(request.get());
  DWORD status = 0, length = sizeof status;
  if (!HttpQueryInfoW(reply, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) ||
      status != 200)
    return eErrUnavailable;
  // The number of sound bytes between two metadata blocks; 0 for none.
  unsigned long long interval = 0;
  wchar_t value[64] = L"icy-metaint";
  length = sizeof value;
  if (HttpQueryInfoW(reply, HTTP_QUERY_CUSTOM, value, &length, nullptr)) interval = std::wcstoull(value, nullptr, 10);

  wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"ovw", 0, name) == 0) return eErrNoSound;
  m_sTemporary = name;
  media_detail::CTagFile out;
  if (!out.Open(m_sTemporary, media_detail::CTagFile::eCreate)) return eErrNoSound;

  const unsigned long long limit = g_sizeLimit.load();
  unsigned long long sound = 0, untilMetadata = interval;
  size_t metadataLeft = 0;
  bool lengthByte = false;
  std::string metadata;
  std::vector<BYTE> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    // A failed read (the server fell silent) ends the stream as well.
    if (!InternetReadFile(reply, buffer.data(), DWORD(buffer.size()), &got)) break;
    if (got == 0) break;
    for (DWORD at = 0; at < got;) {
      if (lengthByte) {
        metadataLeft = size_t(buffer[at++]) * 16;
        lengthByte = false;
        metadata.clear();
        if (metadataLeft == 0) untilMetadata = interval;
        continue;
      }
      if (metadataLeft > 0) {
        const size_t take = std::min<size_t>(metadataLeft, got - at);
        metadata.append(reinterpret_cast<const char*>(buffer.data() + at), take);
        at += DWORD(take);
        metadataLeft -= take;
        if (metadataLeft == 0) {
          TakeMetadata(metadata);
          untilMetadata = interval;
        }
        continue;
      }
      DWORD take = got - at;
      if (interval != 0 && take > untilMetadata) take = DWORD(untilMetadata);
      if (sound + take > limit) take = DWORD(limit - sound);
      if (take > 0 && out.Write(buffer.data() + at, take) != take) return eErrNoSound;
      sound += take;
      at += take;
      if (interval != 0) {
        untilMetadata -= take;
        if (untilMetadata == 0) lengthByte = true;
      }
      if (sound >= limit) break;
    }
    if (sound >= limit) break;
  }
  if (!out.Flush()) return eErrNoSound;
  out.Close();
  return sound > 0 ? 0 : eErrNoSound;
}

int CWebStreamFile::OpenLive(WebStreamDecoderMaker maker) {
  // A file made from an address alone plays it as an MP3 station.
  CRadioDef station = m_Station;
  if (m_bAddressOnly) {
    station.kind = CRadioDef::eKindMP3;
    const std::wstring path = static_cast<const wchar_t*>(m_strPath);
    station.address = sonvera::win32::WideToUtf8(path);
    if (station.name.empty()) station.name = path;
  }
  if (station.address.empty()) return eErrUnavailable;
  std::unique_ptr<IWebStreamDecoder> made(maker(station));
  if (!made) return kNoLiveDecoder;
  {
    std::lock_guard<std::mutex> hold(LiveFilesLock());
    m_pLive = std::move(made);
  }
  m_pLive->SetFinished(false);
  int result = m_pLive->Open();
  if (result == 0) {
    if (m_pLive->GetState() == 0) {
      result = eErrUnavailable;
    } else {
      m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
      if (m_pFormat == nullptr || m_pLive->GetWaveFormat(m_pFormat) != 0 || m_pFormat->nBlockAlign == 0)
        result = eErrUnavailable;
    }
  }
  if (result != 0) Close();
  return result;
}

int CWebStreamFile::Open(int mode, BOOL loadIntoMemory, DWORD value) {
  Close();
  m_Titles.clear();
  if (const WebStreamDecoderMaker maker = g_liveMaker.load()) {
    const int live = OpenLive(maker);
    if (live != kNoLiveDecoder) return live;
  }
  // A reader made from an address reads it as MP3; a station says what it
  // sends, and only MP3 and Ogg Vorbis have a decoder here.
  const int kind = m_bAddressOnly ? CRadioDef::eKindMP3 : m_Station.kind;
  if (kind != CRadioDef::eKindMP3 && kind != CRadioDef::eKindOGG) return eErrNoSound;
  std::wstring url;
  if (m_bAddressOnly)
    url = static_cast<const wchar_t*>(m_strPath);
  else
    url.assign(m_Station.address.begin(), m_Station.address.end());
  if (url.empty()) return eErrUnavailable;
  if (const int error = Receive(url)) {
    Close();
    return error;
  }
  const OvOSAL::OvString received(m_sTemporary.c_str());
  if (kind == CRadioDef::eKindOGG)
    m_pDecoder = std::make_unique<COggVorbisFile>(received);
  else
    m_pDecoder = std::make_unique<CMP3Fraunhofer2009Decoder>(received);
  if (m_pDecoder->Open(mode, loadIntoMemory, value) != 0 || m_pDecoder->GetFormat() == nullptr) {
    Close();
    return eErrNoSound;
  }
  m_pFormat = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
  if (m_pFormat == nullptr) {
    Close();
    return eErrNoSound;
  }
  *m_pFormat = *m_pDecoder->GetFormat();
  m_pFormat->cbSize = 0;
  return 0;
}

ULONGLONG CWebStreamFile::GetSize() {
  if (m_pLive) return kLiveSize;
  return m_pDecoder ? m_pDecoder->GetSize() : 0;
}
DWORD CWebStreamFile::GetBlockAlign() {
  if (m_pLive) return m_pFormat != nullptr ? m_pFormat->nBlockAlign : 0;
  return m_pDecoder ? m_pDecoder->GetBlockAlign() : 0;
}
double CWebStreamFile::GetBitRate() {
  if (m_pLive) return double(m_Station.bitRate);
  return m_pDecoder ? m_pDecoder->GetBitRate() : 0.0;
}
DWORD CWebStreamFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (m_pLive) {
    // The decoder fills what its queue does not hold with silence; while
    // the station runs that is a gap, not the end, and the reader is given
    // the whole count so that it does not take the stream for a cut file.
    const DWORD got = m_pLive->GetBuffer(offset, count, destination);
    return m_pLive->HasEnded() ? got : count;
  }
  return m_pDecoder ? m_pDecoder->GetBuffer(offset, count, destination) : 0;
}
