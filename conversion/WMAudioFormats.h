#pragma once
// The Windows Media audio formats the installed codec can write
// (CWMAudioCodecOptions of CWMAudioCodecOption entries, sorted by bit
// rate) and the writer profile built for a chosen format
// (CreateCustomProfile). The codec is FFmpeg's, through platform/wmf.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX

struct WmaCodecFormat;

// Results of the Windows Media system the callers see.
#define NS_E_INVALID_OUTPUT_FORMAT static_cast<HRESULT>(0xC00D0BBBu)
#define NS_E_AUDIO_CODEC_NOT_INSTALLED static_cast<HRESULT>(0xC00D0BC2u)
#define NS_E_AUDIO_CODEC_ERROR static_cast<HRESULT>(0xC00D0BC3u)

// The format tag of Windows Media Audio 7, 8 and 9 standard.
constexpr WORD kWmaFormatTag = 0x0161;

class CWMAudioCodecOption {
 public:
  CWMAudioCodecOption() = default;
  CWMAudioCodecOption(const CWMAudioCodecOption& other) { *this = other; }
  CWMAudioCodecOption& operator=(const CWMAudioCodecOption& other);
  virtual ~CWMAudioCodecOption() = default;

  // The codec's WAVEFORMATEX with its extra bytes (18 + extra size), or
  // null when none was given.
  const WAVEFORMATEX* GetFormat() const;
  void SetFormat(const WAVEFORMATEX* format);
  const std::vector<BYTE>& GetFormatBytes() const { return m_Format; }

  DWORD m_dwSampleRate = 0;
  DWORD m_dwBitRate = 0;  // as the codec's stream configuration reports it
  DWORD m_dwChannels = 0;
  CString m_strDescription;

 private:
  std::vector<BYTE> m_Format;
};

class CWMAudioCodecOptions : public CList<CWMAudioCodecOption, const CWMAudioCodecOption&> {
 public:
  explicit CWMAudioCodecOptions(bool enumerate = false);

  // Empties the list and fills it from the installed codec.
  void Enumerate();
  // Inserts keeping the order by bit rate (lowest first); an entry met
  // before the insertion place with the same sample rate, channels and
  // whole kbit/s makes the new one a duplicate, which is dropped.
  void AddSorted(const CWMAudioCodecOption& option);
  // Whether the codec format may be offered (audio of a Windows Media
  // codec, 16 bits, 1 or 2 channels, above 1000 bit/s, not "A/V").
  static bool IsOffered(const WmaCodecFormat& format);
  // The entry at `index` (list order), null outside.
  const CWMAudioCodecOption* At(int index) const;
};

// The process-wide list of the encoder-type routines, filled on first use.
CWMAudioCodecOptions& GetWmaCodecOptions();

// One audio stream of a custom profile.
struct WMAudioProfileItem {
  DWORD bitRate;
  WORD formatTag;
  DWORD sampleRate;
  WORD channels;
};

struct WMVideoProfileItem {
  DWORD bitRate;
  LONG width;
  LONG height;
  DWORD framesPerSecond;
  DWORD quality;
  DWORD secondsPerKeyFrame;
};

// A stream configuration of a profile.
struct WMStreamConfig {
  WORD streamNumber = 0;
  std::wstring streamName;
  std::wstring connectionName;
  DWORD bitRate = 0;
  GUID majorType{};
  GUID subtype{};
  bool fixedSizeSamples = false;
  bool temporalCompression = false;
  ULONG sampleSize = 0;
  GUID formatType{};
  std::vector<BYTE> format;  // WAVEFORMATEX + extra, or the 88-byte VIDEOINFOHEADER
  DWORD quality = 0;
  LONGLONG maxKeyFrameSpacing = 0;  // 100 ns
};

class CWMProfile {
 public:
  std::wstring name;
  int version = 0;  // 0x00090000 for version 9
  std::vector<WMStreamConfig> streams;
  // Bit-rate mutual exclusions, each over its stream numbers.
  std::vector<std::vector<WORD>> bitrateExclusions;
};

// Builds a profile; the caller deletes it. E_INVALIDARG without audio
// items or out pointer, with more than 12 video items or video items
// announced but missing; NS_E_AUDIO_CODEC_NOT_INSTALLED for an audio item
// the codec does not offer. Without the codec: S_OK and a null profile.
HRESULT CreateCustomProfile(DWORD audioCount, const WMAudioProfileItem* audio, DWORD reserved, DWORD videoCount,
                            const WMVideoProfileItem* video, CWMProfile** profile);

// Media type identifiers the profiles use.
extern const GUID kMediaTypeAudio;
extern const GUID kMediaTypeVideo;
extern const GUID kMediaTypeScript;
extern const GUID kFormatWaveFormatEx;
extern const GUID kFormatVideoInfo;
extern const GUID kSubtypePcm;
extern const GUID kSubtypeWmv2;
// {tag-0000-0010-8000-00AA00389B71}
GUID AudioSubtypeOf(WORD formatTag);

namespace conversion {
// Where the codec formats come from: the installed encoder unless a test
// sets its own list (null restores the encoder). The second value tells
// whether the codec is there at all.
using WmaFormatLister = bool (*)(std::vector<WmaCodecFormat>& formats);
void SetWmaFormatLister(WmaFormatLister lister);
// Shown once when the codec is missing (message 12194); tests replace it.
using WmaMissingNotice = void (*)();
void SetWmaMissingNotice(WmaMissingNotice notice);
// Whether the codec can be used; tells the user once when it cannot.
bool WmaCodecLoaded();
}  // namespace conversion
