#pragma once
// The MP3 encoders' common base and the LAME encoder (type 5), which drives
// "lame_enc.dll" from the program's folder through its be* calls and writes
// the MP3 stream itself.
//
// Locks: the library and the count of encoder objects that use it are
// process-wide, under one lock taken alone; an encoder object itself is
// used by one thread at a time (its owner's).

#include <cstdint>
#include <vector>

#include "media/ContentInfo.h"
#include "media/detail/AudioEncoder.h"
#include "foundation/OvString.h"

// The LAME parameter block (type 5): 13 little-endian 32-bit fields.
namespace lame_block {
constexpr int kSampleRate = 0, kBitRate = 4, kMode = 8, kMaxBitRate = 12, kPrivate = 16, kCrc = 20,
              kCopyright = 24, kOriginal = 28, kRateMode = 32, kWriteVbrHeader = 36, kVbrQuality = 40,
              kAverageBitRate = 44, kNoReservoir = 48;
constexpr unsigned kSize = 52;
}  // namespace lame_block

struct BE_CONFIG;
struct BE_VERSION;

class CMP3Encoder : public CAudioEncoder {
 public:
  CMP3Encoder() = default;
  // Keeps path, tags and the input format; false (and the defaults back)
  // when one of them is missing.
  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;

  const OvOSAL::OvString& GetPath() const { return m_path; }
  const CContentInfo& GetTags() const { return m_tags; }
  uint64_t GetByteCount() const { return m_byteCount; }

 protected:
  OvOSAL::OvString m_path;
  CContentInfo m_tags;
  int m_sampleRate = 44100;
  int m_bitsPerSample = 16;
  int m_channels = 2;
  uint64_t m_byteCount = 0;
};

class CLameMP3Encoder : public CMP3Encoder {
 public:
  CLameMP3Encoder();
  ~CLameMP3Encoder() override;

  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  // Flushes, writes the tail, closes the file and, when asked, rewrites the
  // first frame with the VBR header. True when every write succeeded.
  BOOL Close() override;
  BOOL Encode(const BYTE* samples, DWORD bytes) override;
  int GetType() override { return eEncLame; }

  // ---- the type's routines ----
  // The stored block of the current settings set, else the defaults (then
  // marked to be stored with the set).
  static void InitDefaults(BYTE* params);
  static int GetBitrateCount();
  static int GetBitrateAt(int index);
  static BOOL SetBitrate(int bitRate, BYTE* params);
  static int GetSampleRateCount();
  static int GetSampleRateAt(int index);
  // Whether "lame_enc.dll" loads from the program's folder with every
  // entry point the encoder binds.
  static bool IsAvailable();
  // Whether the library is loaded now (while an encoder object lives).
  static bool IsLibraryLoaded();
  // The library's version record while it is loaded; false (the record
  // zeroed) otherwise.
  static bool GetLibraryVersion(BE_VERSION* version);

  // Block size in frames as the library reported it (0 when not open).
  DWORD GetBlockFrames() const { return m_blockFrames; }
  DWORD GetBufferedFrames() const { return m_bufferedFrames; }

 private:
  // The library's stream settings from the parameter block; sets the
  // down-mix, the stream's channels and whether the VBR header is written.
  void MakeConfig(const BYTE* params, BE_CONFIG& config);
  bool EncodeBlock(DWORD frames);
  bool WriteAll(const BYTE* data, DWORD count);
  // Fits `frames` input frames into the buffer at `frameOffset` (down-mixed
  // or spread to the stream's channels).
  void Store(const int16_t* source, DWORD frames, DWORD frameOffset);

  bool m_ownsFile = true;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  DWORD m_stream = 0;
  bool m_writeVbrHeader = false;
  WAVEFORMATEX m_format{};
  DWORD m_blockFrames = 0;
  std::vector<int16_t> m_input;
  DWORD m_bufferedFrames = 0;
  std::vector<BYTE> m_output;
  bool m_downMix = false;
  int m_streamChannels = 2;
};
