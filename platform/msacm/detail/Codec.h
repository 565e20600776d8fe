#pragma once
// The codec table under the ACM streams: which conversions exist between
// two formats, and the converters that run them.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/msacm/MsAcm.h"

namespace sonvera::msacm::detail {

enum class Kind { None, PcmToPcm, PcmToAdpcm, AdpcmToPcm, PcmToMp3, Mp3ToPcm };

// A copy of a format the caller handed in, cbSize 0 for PCM; empty when the
// format fails the wave format check or its codec's own checks.
std::vector<BYTE> CopyFormat(const WAVEFORMATEX* format);
// The checks a codec makes of its own format (extra bytes, block sizes).
bool IsUsableFormat(const WAVEFORMATEX& format);
// The conversion between two usable formats, None when there is none.
Kind Classify(const WAVEFORMATEX& source, const WAVEFORMATEX& destination);

// Whether the libraries of a conversion are there (FFmpeg is loaded on
// first use and may be missing; LAME and mpg123 are linked).
bool IsAvailable(Kind kind);

// MP3 rates and bit rates the encoder and decoder take.
bool IsMp3Rate(DWORD rate);
bool IsMp3Bitrate(DWORD rate, DWORD kbps);
// Samples per block of an MS ADPCM block of `blockAlign` bytes.
DWORD AdpcmSamplesPerBlock(DWORD blockAlign, DWORD channels);
// The standard coefficient pairs of MS ADPCM.
extern const ADPCMCOEFSET kAdpcmCoefficients[7];

class Converter {
 public:
  virtual ~Converter() = default;
  // Source bytes of one whole block (ACM_STREAMCONVERTF_BLOCKALIGN) and the
  // smallest piece taken otherwise (a frame, a block, 1 for MP3).
  virtual DWORD SourceBlock() const = 0;
  virtual DWORD SourceUnit() const = 0;
  // Sizes as acmStreamSize reports them; false when they do not fit 32 bits.
  virtual bool DestinationFor(DWORD sourceBytes, DWORD& out) const = 0;
  virtual bool SourceFor(DWORD destinationBytes, DWORD& out) const = 0;
  // Converts `size` bytes (whole units), appending the output to `out`;
  // `end` drains what the converter holds back.
  virtual bool Convert(const BYTE* source, size_t size, bool end, std::vector<BYTE>& out) = 0;
  // A fresh stream (ACM_STREAMCONVERTF_START).
  virtual bool Reset() = 0;
};

std::unique_ptr<Converter> MakeConverter(Kind kind, const std::vector<BYTE>& source,
                                         const std::vector<BYTE>& destination);

}  // namespace sonvera::msacm::detail
