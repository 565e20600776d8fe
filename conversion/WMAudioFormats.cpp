/*
 * Lists the audio formats the Windows Media encoder offers and builds stream profiles from them. A
 * replaceable lister supplies the raw codec formats; the list filters them, packs each into a
 * WAVEFORMATEX with its codec data behind it, and sorts them by bit rate. CreateCustomProfile
 * enumerates again, looks up the exact entry for each audio item and adds the video streams after
 * the audio ones. The lister, the notice and the told flag are shared by the whole process, and a
 * failed listing uses the notice at most once until the lister is set again.
 */
#include "conversion/WMAudioFormats.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>

#include "appgui/InformationDlg.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/wmf/WmAudio.h"

const GUID kMediaTypeAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kMediaTypeVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kMediaTypeScript = {0x73636D64, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kFormatWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kFormatVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Data1 is the same code that VideoInfo writes into the bitmap header; the two have to agree.
const GUID kSubtypeWmv2 = {0x32564D57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Audio subtypes differ only in Data1, which carries the format tag: 0x0161 gives 00000161 in
// front of the PCM tail, and tag 1 gives kSubtypePcm itself.
GUID AudioSubtypeOf(WORD formatTag) {
  GUID g = kSubtypePcm;
  g.Data1 = formatTag;
  return g;
}

namespace {

// The Windows Media audio codecs whose formats are offered: version 2
// (also 7 and 8), version 9 (Pro) and Lossless.
constexpr WORD kOfferedTags[] = {0x0161, 0x0162, 0x0163};

constexpr wchar_t kNotInstalled[] =
    L"Windows Media Audio ist nicht korrekt installiert!\n\nBitte installieren Sie die wmaudioredist.exe erneut.";

bool EncoderFormats(std::vector<WmaCodecFormat>& formats) {
  return WmaEnumCodecFormats(
             [](const WmaCodecFormat* f, void* c) { static_cast<std::vector<WmaCodecFormat>*>(c)->push_back(*f); },
             &formats) == WMA_OK;
}

void TellNotInstalled() { CBaseInformationDlg<>::PostFromAnyThread(kNotInstalled, 0, MB_ICONEXCLAMATION, nullptr, nullptr); }

std::atomic<conversion::WmaFormatLister> g_lister{&EncoderFormats};
std::atomic<conversion::WmaMissingNotice> g_notice{&TellNotInstalled};
std::atomic<bool> g_told{false};

// The user is told once per run that the codec is missing.
void TellMissingOnce() {
  // The exchange lets one thread through even when several miss the codec together. The flag is
  // spent before the notice is looked up, so a miss while the notice is null uses up the telling
  // as well.
  if (g_told.exchange(true)) return;
  conversion::WmaMissingNotice notice = g_notice.load();
  if (notice != nullptr) notice();
}

// The codec's formats; false (and the user told) when the codec is missing.
bool ListFormats(std::vector<WmaCodecFormat>& formats) {
  if (g_lister.load()(formats)) return true;
  TellMissingOnce();
  return false;
}

}  // namespace

namespace conversion {
void SetWmaFormatLister(WmaFormatLister lister) {
  // Null restores the encoder's own list, so ListFormats can call g_lister without a check.
  // Clearing the flag below lets a miss under the new lister be told again.
  g_lister = lister != nullptr ? lister : &EncoderFormats;
  g_told = false;
}
void SetWmaMissingNotice(WmaMissingNotice notice) { g_notice = notice; }
bool WmaCodecLoaded() {
  // The installed encoder answers without listing its formats.
  if (g_lister.load() == &EncoderFormats) {
    if (WmaIsAvailable() == WMA_OK) return true;
    TellMissingOnce();
    return false;
  }
  std::vector<WmaCodecFormat> formats;
  return ListFormats(formats);
}
}  // namespace conversion

// ---- entries ---------------------------------------------------------------------------------

CWMAudioCodecOption& CWMAudioCodecOption::operator=(const CWMAudioCodecOption& other) {
  if (this == &other) return *this;
  m_dwSampleRate = other.m_dwSampleRate;
  m_dwBitRate = other.m_dwBitRate;
  m_dwChannels = other.m_dwChannels;
  m_strDescription = other.m_strDescription;
  m_Format = other.m_Format;
  return *this;
}

const WAVEFORMATEX* CWMAudioCodecOption::GetFormat() const {
  // 18 bytes are a WAVEFORMATEX up to and including cbSize. The pointer leads into m_Format and
  // holds only until that vector changes.
  return m_Format.size() >= 18 ? reinterpret_cast<const WAVEFORMATEX*>(m_Format.data()) : nullptr;
}

void CWMAudioCodecOption::SetFormat(const WAVEFORMATEX* format) {
  m_Format.clear();
  if (format == nullptr) return;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(format);
  // Reads cbSize bytes beyond the header, so the caller must pass one block with the codec data
  // directly behind it.
  m_Format.assign(bytes, bytes + 18 + format->cbSize);
}

// ---- the list --------------------------------------------------------------------------------

CWMAudioCodecOptions::CWMAudioCodecOptions(bool enumerate) : CList(10) {
  if (enumerate) Enumerate();
}

bool CWMAudioCodecOptions::IsOffered(const WmaCodecFormat& f) {
  bool codec = false;
  for (WORD tag : kOfferedTags) codec = codec || f.formatTag == tag;
  return codec && (f.channels == 1 || f.channels == 2) && std::wcsstr(f.description, L"A/V") == nullptr &&
         f.bitsPerSample == 16 && f.bitRate > 1000;
}

void CWMAudioCodecOptions::Enumerate() {
  // Emptied first, so a missing codec leaves an empty list and not the old entries.
  RemoveAll();
  std::vector<WmaCodecFormat> formats;
  if (!ListFormats(formats)) return;
  for (const WmaCodecFormat& f : formats) {
    if (!IsOffered(f)) continue;
    CWMAudioCodecOption option;
    option.m_dwSampleRate = f.sampleRate;
    option.m_dwChannels = f.channels;
    option.m_dwBitRate = f.bitRate;
    option.m_strDescription = f.description;
    // The WAVEFORMATEX the codec describes, its codec data behind it.
    std::vector<BYTE> bytes(18 + f.extraSize);
    WAVEFORMATEX w{};
    w.wFormatTag = f.formatTag;
    w.nChannels = f.channels;
    w.nSamplesPerSec = f.sampleRate;
    w.nAvgBytesPerSec = f.avgBytesPerSec;
    w.nBlockAlign = f.blockAlign;
    w.wBitsPerSample = f.bitsPerSample;
    w.cbSize = f.extraSize;
    // The codec data has to start at offset 18, so the header is copied by that length and not by
    // sizeof, which padding could change.
    std::memcpy(bytes.data(), &w, 18);
    if (f.extraSize != 0) std::memcpy(bytes.data() + 18, f.extra, f.extraSize);
    option.SetFormat(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()));
    AddSorted(option);
  }
}

// Keeps bit rates ascending, with equal rates in order of arrival. An entry that is no faster and
// has the same sample rate, channels and whole kilobits makes the new one a duplicate: with 64000
// in the list, 64500 is dropped, as both divide to 64. The format tag is not compared, so the
// codec listed first keeps the place.
void CWMAudioCodecOptions::AddSorted(const CWMAudioCodecOption& option) {
  for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
    // GetNext moves pos on, so the entry's own position is kept for InsertBefore.
    const POSITION at = pos;
    const CWMAudioCodecOption& e = GetNext(pos);
    if (e.m_dwBitRate > option.m_dwBitRate) {
      InsertBefore(at, option);
      return;
    }
    if (e.m_dwSampleRate == option.m_dwSampleRate && e.m_dwChannels == option.m_dwChannels &&
        e.m_dwBitRate / 1000 == option.m_dwBitRate / 1000)
      return;
  }
  AddTail(option);
}

const CWMAudioCodecOption* CWMAudioCodecOptions::At(int index) const {
  if (index < 0) return nullptr;
  POSITION pos = GetHeadPosition();
  for (int i = 0; pos != nullptr; ++i) {
    const CWMAudioCodecOption& e = GetNext(pos);
    if (i == index) return &e;
  }
  return nullptr;
}

// If the codec is missing at the first call, the list stays empty until Enumerate is called on it
// again.
CWMAudioCodecOptions& GetWmaCodecOptions() {
  // Filled once, by the first caller of any thread.
  static CWMAudioCodecOptions list(true);
  return list;
}

// ---- profiles --------------------------------------------------------------------------------

namespace {

void PutDword(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = BYTE(v >> (8 * i));
}
void PutWord(std::vector<BYTE>& b, size_t at, WORD v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}

// The 88-byte VIDEOINFOHEADER of a WMV2 stream.
std::vector<BYTE> VideoInfo(const WMVideoProfileItem& v) {
  std::vector<BYTE> b(88, 0);
  PutDword(b, 8, DWORD(v.width));    // source rectangle right
  PutDword(b, 12, DWORD(v.height));  // ... bottom
  PutDword(b, 24, DWORD(v.width));   // target rectangle right
  PutDword(b, 28, DWORD(v.height));  // ... bottom
  PutDword(b, 32, v.bitRate);
  // Frame time in 100-ns units, rounded down: 25 frames per second give 400000, 30 give 333333. A
  // rate of 0 is stored as 0 and not divided by.
  const LONGLONG perFrame = v.framesPerSecond != 0 ? 10000000LL / LONGLONG(v.framesPerSecond) : 0;
  for (int i = 0; i < 8; ++i) b[40 + size_t(i)] = BYTE(uint64_t(perFrame) >> (8 * i));
  PutDword(b, 48, 40);  // BITMAPINFOHEADER size
  PutDword(b, 52, DWORD(v.width));
  PutDword(b, 56, DWORD(v.height));
  PutWord(b, 60, 1);   // planes
  PutWord(b, 62, 24);  // bits
  PutDword(b, 64, 0x32564D57);  // "WMV2"
  return b;
}

}  // namespace

// Numbers the audio streams from 1 and the video streams after them: 2 audio and 3 video items get
// 1, 2 and 3, 4, 5. On success the caller owns the profile in *out; a failure past the argument
// check leaves *out null and frees the half-built profile.
HRESULT CreateCustomProfile(DWORD audioCount, const WMAudioProfileItem* audio, DWORD /*reserved*/, DWORD videoCount,
                            const WMVideoProfileItem* video, CWMProfile** out) {
  if (audioCount == 0 || audio == nullptr || out == nullptr || videoCount > 12 ||
      (videoCount != 0 && video == nullptr))
    return E_INVALIDARG;
  *out = nullptr;
  // A missing codec gives S_OK with a null profile, so callers have to test the pointer as well as
  // the result.
  if (!conversion::WmaCodecLoaded()) return S_OK;
  std::unique_ptr<CWMProfile> profile(new (std::nothrow) CWMProfile());
  if (profile == nullptr) return E_OUTOFMEMORY;
  profile->version = 0x00090000;
  profile->name = L"Custom Profile";
  for (DWORD i = 0; i < audioCount; ++i) {
    const WMAudioProfileItem& item = audio[i];
    // The formats afresh, as the codec offers them now.
    const CWMAudioCodecOptions options(true);
    const CWMAudioCodecOption* found = nullptr;
    for (POSITION pos = options.GetHeadPosition(); pos != nullptr && found == nullptr;) {
      const CWMAudioCodecOption& e = options.GetNext(pos);
      // The bit rate must match exactly, not just in whole kilobits as in AddSorted, so an item
      // has to carry the figures of a listed entry.
      if (e.m_dwBitRate == item.bitRate && e.m_dwSampleRate == item.sampleRate && e.m_dwChannels == item.channels &&
          e.GetFormat() != nullptr && e.GetFormat()->wFormatTag == item.formatTag)
        found = &e;
    }
    if (found == nullptr) return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    const WAVEFORMATEX* f = found->GetFormat();
    WMStreamConfig s;
    s.streamNumber = WORD(i + 1);
    s.streamName = L"Audio Stream";
    s.connectionName = L"Audio";
    // Taken from the format's byte rate, not from the item: 16000 bytes per second give 128000.
    s.bitRate = f->nAvgBytesPerSec * 8;
    s.majorType = kMediaTypeAudio;
    s.subtype = AudioSubtypeOf(item.formatTag);
    s.fixedSizeSamples = true;
    s.temporalCompression = false;
    s.sampleSize = f->nBlockAlign;
    s.formatType = kFormatWaveFormatEx;
    s.format = found->GetFormatBytes();
    profile->streams.push_back(std::move(s));
  }
  // Several audio streams are alternatives, one of them used at a time, so their numbers form an
  // exclusion group; a single stream needs none.
  if (audioCount > 1) {
    std::vector<WORD> numbers;
    for (DWORD i = 0; i < audioCount; ++i) numbers.push_back(WORD(i + 1));
    profile->bitrateExclusions.push_back(numbers);
  }
  for (DWORD j = 0; j < videoCount; ++j) {
    const WMVideoProfileItem& v = video[j];
    WMStreamConfig s;
    s.streamNumber = WORD(audioCount + 1 + j);
    s.streamName = L"Video Stream";
    s.connectionName = L"Video";
    s.bitRate = v.bitRate;
    s.majorType = kMediaTypeVideo;
    s.subtype = kSubtypeWmv2;
    s.fixedSizeSamples = false;
    s.temporalCompression = true;
    s.formatType = kFormatVideoInfo;
    s.format = VideoInfo(v);
    s.quality = v.quality;
    // Seconds to 100-ns units: 8 seconds become 80000000.
    s.maxKeyFrameSpacing = LONGLONG(v.secondsPerKeyFrame) * 10000000LL;
    profile->streams.push_back(std::move(s));
  }
  if (videoCount > 1) {
    std::vector<WORD> numbers;
    // Must repeat the stream numbers given above: after 2 audio streams the first video stream is
    // 3.
    for (DWORD j = 0; j < videoCount; ++j) numbers.push_back(WORD(audioCount + 1 + j));
    profile->bitrateExclusions.push_back(numbers);
  }
  *out = profile.release();
  return S_OK;
}
