#pragma once
// CAACFile: the reader of AAC audio in MP4 files (".mp4", ".m4a") and raw
// ADTS streams (".aac"): a transport finds the access units (the MP4
// track's sample table, or an index of the ADTS frames), the AAC decoder
// kit (platform/aacdec) decodes them, and Read serves 16-bit PCM from any
// byte offset. The length comes from the transport's unit count: nothing
// is decoded to learn it.

#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/detail/AdtsIndex.h"
#include "conversion/detail/Mp4Gapless.h"
#include "foundation/FMFile.h"
#include "platform/aacdec/AacDec.h"

class CFileInfo;
namespace conversion_detail {
class CFileSource;
}

// Status numbers of the transports and the reader.
enum EAACFileStatus {
  eAacOk = 0,
  eAacNoArgument = 1,
  eAacOpen = 2,        // cannot open, or no ADTS frame in the first 64 KB
  eAacMemory = 5,
  eAacIndex = 9,       // the ADTS frame index is broken
  eAacNoSoundTrack = 14,
  eAacTrack = 29,      // the sound track's description cannot be read
  eAacChannels = 31,   // other than mono or stereo
  eAacDecoder = 32,    // the decoder refuses the configuration
};

class CAACTransportFile {
 public:
  virtual ~CAACTransportFile() = default;
  virtual int Open(LPCWSTR fileName, DWORD* bitRate, DWORD* frameCount, AacStreamConfig* config) = 0;
  virtual void Close() = 0;
  // Hands the access unit to the decoder's input; false past the last
  // unit or when it cannot be read.
  virtual bool ReadFrame(DWORD index, AacDecInput* input) = 0;
};

class CADTSTransportFile : public CAACTransportFile {
 public:
  CADTSTransportFile();
  ~CADTSTransportFile() override;
  int Open(LPCWSTR fileName, DWORD* bitRate, DWORD* frameCount, AacStreamConfig* config) override;
  void Close() override;
  bool ReadFrame(DWORD index, AacDecInput* input) override;
  ULONGLONG GetFirstFrameOffset() const { return m_nFirst; }

 private:
  std::unique_ptr<conversion_detail::CFileSource> m_pFile;
  ULONGLONG m_nFirst = 0;
  std::vector<uint64_t> m_offsets;
  std::vector<uint8_t> m_frame;
};

class CMP4TransportFile : public CAACTransportFile {
 public:
  CMP4TransportFile();
  ~CMP4TransportFile() override;
  int Open(LPCWSTR fileName, DWORD* bitRate, DWORD* frameCount, AacStreamConfig* config) override;
  void Close() override;
  bool ReadFrame(DWORD index, AacDecInput* input) override;
  // The track's duration in its media time scale (the "mdhd" box) and the
  // scale; 0 when unknown.
  int64_t GetMediaDuration() const { return m_nDuration; }
  int GetTimeScale() const { return m_nTimeScale; }
  // The stretch of the track to play: its edit list, else the iTunes
  // gapless item.
  const conversion_detail::Mp4Trim& GetTrim() const { return m_trim; }

 private:
  std::unique_ptr<conversion_detail::CFileSource> m_pFile;
  std::vector<conversion_detail::SampleEntry> m_samples;
  std::vector<uint8_t> m_sample;
  int64_t m_nDuration = 0;
  int m_nTimeScale = 0;
  conversion_detail::Mp4Trim m_trim;
};

class CAACFile : public CFMFile {
 public:
  static constexpr int kReaderKind = 9;

  explicit CAACFile(const OvOSAL::OvString& path);
  ~CAACFile() override;

  int GetKind() override { return kReaderKind; }
  // 0 or a status number of EAACFileStatus; the arguments are not used.
  int Open(int mode = 0, BOOL loadIntoMemory = FALSE, DWORD argument = 0) override;
  void Close() override;
  // Bytes of the whole decoded stream: its units, or for an MP4 track the
  // length its media header gives when that is shorter; of a track with an
  // edit list (or the iTunes gapless item) the stretch it names, without
  // the encoder's priming samples in front and the padding behind.
  ULONGLONG GetSize() override;
  // Bytes of one decoded access unit.
  DWORD GetBlockAlign() override;
  double GetBitRate() override { return double(m_nBitRate); }
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override { return Read(offset, count, destination); }
  // PCM from `offset` (0: the first sample the track plays): `count`
  // bytes, fewer at the end of the stream; units that cannot be read or
  // decoded come out as silence.
  DWORD Read(ULONGLONG offset, DWORD count, BYTE* destination);

  // The MP4 items into a record of this file, counting whether the file
  // had any; false for a record of another file or when it cannot be read.
  bool ReadTags(CFileInfo* record);

  DWORD GetFrameCount() const { return m_nFrameCount; }
  // Decoded samples passed over in front (the priming), and the samples
  // played behind them (0: up to the end).
  ULONGLONG GetSkippedSamples() const { return m_nSkip; }
  ULONGLONG GetPlayedSamples() const { return m_nPlayed; }
  DWORD GetSamplesPerUnit() const { return m_nSamplesPerUnit; }
  // Whether the MP4 transport is in use (else ADTS).
  bool IsMp4() const { return m_pTransport == m_pMp4.get() && m_pTransport != nullptr; }
  const AacStreamConfig& GetConfig() const { return m_config; }

 private:
  // Decodes unit `index` into the unit buffer (silence when it fails).
  void DecodeUnit(DWORD index);

  std::unique_ptr<CMP4TransportFile> m_pMp4;
  std::unique_ptr<CADTSTransportFile> m_pAdts;
  CAACTransportFile* m_pTransport = nullptr;
  AacStreamConfig m_config{};
  AacDecoder* m_pDecoder = nullptr;
  AacDecOutput* m_pOutput = nullptr;
  AacDecInput* m_pInput = nullptr;
  DWORD m_nSamplesPerUnit = 0;
  DWORD m_nBitRate = 0;
  DWORD m_nFrameCount = 0;
  DWORD m_nNextUnit = 0;
  ULONGLONG m_nSkip = 0;
  ULONGLONG m_nPlayed = 0;
  // The unit last decoded, as 16-bit PCM, and its index (-1: none).
  std::vector<int16_t> m_unit;
  LONGLONG m_nUnitIndex = -1;
};
