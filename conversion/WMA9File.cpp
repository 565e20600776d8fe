#include "conversion/WMA9File.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "conversion/detail/AsfHeader.h"
#include "conversion/detail/AvFileIo.h"
#include "conversion/detail/ByteRing.h"
#include "conversion/detail/PcmTime.h"
#include "conversion/detail/WmaDecode.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

using conversion_detail::Av;
using conversion_detail::CAvFile;
using conversion_detail::kTimeUnitsPerSecond;
using conversion_detail::PcmBytesOfDuration;
using conversion_detail::TimeOfPosition;

namespace {

bool LeadingNumber(const std::string& text, long& number) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9) number = number * 10 + (text[i++] - '0');
  return i > start;
}

}  // namespace

CWMA9File::CWMA9File() : CFMFile(OvOSAL::OvString()) {}

CWMA9File::CWMA9File(const OvOSAL::OvString& path) : CFMFile(path) {}

CWMA9File::~CWMA9File() { Close(); }

int CWMA9File::Open(int, BOOL, DWORD) {
  const OvOSAL::OvString path = m_strPath;
  return Open(static_cast<const wchar_t*>(path));
}

namespace {

// A damaged header may state more than a signed 100-ns length holds; such
// a length counts as not stated.
constexpr ULONGLONG kMaxDuration = 0x7FFFFFFFFFFFFFFFull;
// The bytes the ring of decoded, not yet delivered PCM starts with (it
// grows when a sample does not fit).
constexpr size_t kRingStartBytes = 44100;

// Fails a step of Open: the error for GetLastError, the reader's number.
int Fail(DWORD error, int result) {
  SetLastError(error);
  return result;
}

}  // namespace

int CWMA9File::Open(LPCWSTR path) {
  Close();
  if (path == nullptr || *path == 0) return Fail(ERROR_INVALID_PARAMETER, eErrOpen);
  m_strPath = path;
  ULONGLONG playLength = 0;
  bool stated = false;
  int result = OpenContainer(path, playLength, stated);
  if (result == 0) result = FindAudioOutput();
  if (result == 0) result = TakeDurationAndBitRate(stated, playLength);
  if (result == 0) result = OpenDecoder();
  if (result != 0) {
    // Closing keeps the step's error.
    const DWORD error = GetLastError();
    Close();
    SetLastError(error);
    return result;
  }
  m_dwPosition = 0;
  m_nSeeks = 0;
  return 0;
}

int CWMA9File::OpenContainer(LPCWSTR path, ULONGLONG& playLength, bool& stated) {
  m_pFile = std::make_unique<CAvFile>();
  if (!m_pFile->Open(path, media_detail::CTagFile::eRead)) {
    const DWORD error = GetLastError();
    // No memory or no FFmpeg: the reader itself cannot be made.
    return Fail(error, error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_MOD_NOT_FOUND ? eErrNoSystem : eErrOpen);
  }
  // Protected content would decode to noise: refused before FFmpeg sees it.
  if (DWORD error = conversion_detail::CheckAsfHeader(m_pFile->File())) return Fail(error, eErrOpen);
  // The play length the header states (play duration less preroll).
  // FFmpeg takes it only while the header's file size matches the file's
  // and otherwise estimates one from the bit rate, counting the header too:
  // a tagger that grows the header (a picture) without that field gives a
  // length past the sound's end.
  stated = conversion_detail::ReadAsfPlayLength(m_pFile->File(), playLength) && playLength <= kMaxDuration;
  if (!m_pFile->File().Seek(0)) return Fail(ERROR_READ_FAULT, eErrOpen);
  conversion_detail::QuietFfmpegLog();
  m_pContext = conversion_detail::OpenInput(*m_pFile);
  if (m_pContext == nullptr || m_pContext->iformat == nullptr || std::strcmp(m_pContext->iformat->name, "asf") != 0)
    return Fail(ERROR_BAD_FORMAT, eErrOpen);
  return 0;
}

int CWMA9File::FindAudioOutput() {
  const AVStream* audio = nullptr;
  for (unsigned i = 0; i < m_pContext->nb_streams; ++i) {
    const AVStream* stream = m_pContext->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->sample_rate > 0 &&
        stream->codecpar->ch_layout.nb_channels > 0) {
      audio = stream;
      m_nOutput = int(i);
      break;
    }
  }
  if (audio == nullptr) return Fail(ERROR_BAD_FORMAT, eErrNoAudio);
  // The decoder's output as the Windows Media reader offers it: 16-bit PCM.
  m_Format.wFormatTag = WAVE_FORMAT_PCM;
  m_Format.nChannels = WORD(audio->codecpar->ch_layout.nb_channels);
  m_Format.nSamplesPerSec = DWORD(audio->codecpar->sample_rate);
  m_Format.wBitsPerSample = 16;
  m_Format.nBlockAlign = WORD(m_Format.nChannels * 2);
  m_Format.nAvgBytesPerSec = m_Format.nSamplesPerSec * m_Format.nBlockAlign;
  m_Format.cbSize = 0;
  return 0;
}

int CWMA9File::TakeDurationAndBitRate(bool stated, ULONGLONG playLength) {
  // "Duration" and "Bitrate": the file's play duration and the sum of its
  // streams' bit rates.
  LONGLONG bitRate = 0;
  for (unsigned i = 0; i < m_pContext->nb_streams; ++i) bitRate += m_pContext->streams[i]->codecpar->bit_rate;
  if (bitRate <= 0) bitRate = m_pContext->bit_rate;
  if ((!stated && (m_pContext->duration == AV_NOPTS_VALUE || m_pContext->duration < 0 ||
                   ULONGLONG(m_pContext->duration) > kMaxDuration / 10)) ||
      bitRate <= 0 || bitRate > 0xFFFFFFFFLL)
    return Fail(ERROR_INVALID_DATA, eErrAttribute);
  m_ullDuration = stated ? playLength : ULONGLONG(m_pContext->duration) * 10;  // microseconds to 100 ns
  m_dwBitRate = DWORD(bitRate);
  m_dwLength = PcmBytesOfDuration(m_ullDuration, m_Format);
  return 0;
}

int CWMA9File::OpenDecoder() {
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  m_pDecoder.reset(new (std::nothrow) conversion_detail::CWmaDecoder);
  m_pRing.reset(new (std::nothrow) conversion_detail::CByteRing(kRingStartBytes));
  if (m_pFormat == nullptr || !m_pDecoder || !m_pRing) return Fail(ERROR_NOT_ENOUGH_MEMORY, eErrMemory);
  *m_pFormat = m_Format;
  if (!m_pDecoder->Open(m_pContext, m_nOutput, m_Format.nChannels, int(m_Format.nSamplesPerSec)))
    return Fail(ERROR_NOT_SUPPORTED, eErrNoAudio);
  return 0;
}

void CWMA9File::Close() {
  m_pDecoder.reset();
  m_pRing.reset();
  m_Sample.clear();
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  m_dwPosition = 0;
  conversion_detail::CloseInput(m_pContext);
  m_pFile.reset();
  m_Format = WAVEFORMATEX{};
  m_nOutput = -1;
  m_dwLength = m_dwBitRate = 0;
  m_ullDuration = 0;
}

DWORD CWMA9File::GetBlockAlign() {
  if (!IsOpen()) return 0;
  return DWORD(m_Format.wBitsPerSample) * m_Format.nChannels * m_Format.nSamplesPerSec / 32;
}

bool CWMA9File::SeekTo(DWORD position) {
  ++m_nSeeks;
  m_pRing->Clear();
  const LONGLONG target = TimeOfPosition(position, m_Format);
  if (!m_pDecoder->Seek(target)) return false;
  // Samples that end before the target are dropped; the one that holds it
  // is cut at the target.
  LONGLONG time = 0, duration = 0;
  while (m_pDecoder->Next(m_Sample, time, duration)) {
    if (time + duration <= target) continue;
    size_t skip = 0;
    if (time <= target) {
      const ULONGLONG frames = ULONGLONG(double(target - time) * m_Format.nSamplesPerSec / double(kTimeUnitsPerSecond) + 0.5);
      skip = size_t(frames) * m_Format.nBlockAlign;
    }
    if (skip < m_Sample.size()) m_pRing->Append(m_Sample.data() + skip, m_Sample.size() - skip);
    break;
  }
  m_dwPosition = position;
  return true;
}

DWORD CWMA9File::Read(DWORD position, DWORD count, BYTE* buffer) {
  if (!IsOpen() || !m_pDecoder || buffer == nullptr) return 0;
  if (position >= m_dwLength) position = m_dwLength;
  if (count > m_dwLength - position) count = m_dwLength - position;
  if (count == 0) return 0;
  if (position != m_dwPosition && !SeekTo(position)) return 0;
  size_t delivered = m_pRing->Take(buffer, count);
  LONGLONG time = 0, duration = 0;
  while (delivered < count && m_pDecoder->Next(m_Sample, time, duration)) {
    m_pRing->Append(m_Sample.data(), m_Sample.size());
    delivered += m_pRing->Take(buffer + delivered, count - delivered);
  }
  m_dwPosition = position + DWORD(delivered);
  return DWORD(delivered);
}

DWORD CWMA9File::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (offset >= m_dwLength) return 0;
  return Read(DWORD(offset), count, destination);
}

bool CWMA9File::ReadAttribute(const char* name, std::string& text) const {
  text.clear();
  if (m_pContext == nullptr || name == nullptr) return false;
  const AVDictionaryEntry* entry =
      Av().av_dict_get(m_pContext->metadata, conversion_detail::DictionaryKeyOf(name), nullptr, 0);
  if (entry == nullptr || entry->value == nullptr) return false;
  // The Windows Media reader asks with a 1000-byte buffer: longer values
  // (UTF-16 with the terminator) are not delivered.
  const std::wstring wide = sonvera::win32::Utf8ToWide(entry->value);
  if ((sonvera::win32::Utf16Length(wide) + 1) * 2 > 1000) return false;
  text = entry->value;
  return true;
}

void CWMA9File::ApplyAttributes(const AttributeLookup& lookup, CContentInfo& content) {
  std::string text;
  bool tagged = false;
  auto wide = [&] { return sonvera::win32::Utf8ToWide(text); };
  if (lookup("Title", text)) content.SetTitle(wide().c_str()), tagged = true;
  if (lookup("Author", text)) content.SetArtist(wide().c_str()), tagged = true;
  if (lookup("WM/AlbumTitle", text)) content.SetAlbum(wide().c_str()), tagged = true;
  if (lookup("Description", text)) content.SetComment(wide().c_str());
  if (lookup("WM/Genre", text)) content.SetGenre(wide().c_str()), tagged = true;
  if (lookup("WM/Year", text)) content.SetYearFromText(wide().c_str());
  long number = 0;
  if (lookup("WM/GenreID", text)) {
    if (LeadingNumber(text, number)) content.SetGenreByNumber(UINT(number));
    tagged = true;
  }
  if (lookup("WM/Track", text) && !text.empty() && LeadingNumber(text, number) && number < 0x7FFF)
    content.SetTrackNumber(SHORT(number));
  if (lookup("WM/TrackNumber", text) && !text.empty() && LeadingNumber(text, number) && number < 0x7FFF)
    content.SetTrackNumber(SHORT(number));
  if (tagged) content.SetMetaDataSource(2);
}

bool CWMA9File::ReadTags(CContentInfo* content) const {
  if (content == nullptr || !IsOpen()) return false;
  ApplyAttributes([this](const char* name, std::string& text) { return ReadAttribute(name, text); }, *content);
  return true;
}

CFMFile* CreateWmaReader(const OvOSAL::OvString& path) { return new (std::nothrow) CWMA9File(path); }

bool ReadWmaTags(CFileInfo* record) {
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  CWMA9File file;
  if (file.Open(static_cast<const wchar_t*>(record->GetPath())) != 0) return false;
  file.ReadTags(record);
  record->SetStreamLength(LONGLONG(file.GetDuration()));
  record->SetBitrate(float(file.GetBitRate()));
  return true;
}
