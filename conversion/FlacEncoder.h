#pragma once
// The FLAC encoder (type 18): libFLAC++'s stream encoder writing through the
// program's file layer, with a Vorbis comment block made from the tags.

#include <memory>
#include <vector>

#include "media/detail/AudioEncoder.h"

// The FLAC parameter block (type 18): four little-endian 32-bit fields.
namespace flac_block {
constexpr int kBitsPerSample = 0, kChannels = 4, kSampleRate = 8, kCompression = 12;
constexpr unsigned kSize = 16;
}  // namespace flac_block

class CFlacEncoder : public CAudioEncoder {
 public:
  CFlacEncoder();
  ~CFlacEncoder() override;

  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  // Completes the stream (STREAMINFO rewritten with the totals) and closes
  // the file; true when that succeeded.
  BOOL Close() override;
  BOOL Encode(const BYTE* samples, DWORD bytes) override;
  int GetType() override { return eEncFlac; }

  static void InitDefaults(BYTE* params);
  static int GetBitrateCount() { return 1; }
  static int GetBitrateAt(int) { return 1441000; }

 private:
  class Stream;
  std::unique_ptr<Stream> m_stream;
  WAVEFORMATEX m_format{};
  std::vector<int> m_values;
};
