#pragma once
// CMP3Decoder: the file side of MP3 decoding. It opens an MPEG audio file
// (from disk, or loaded whole into memory), finds where the frames begin
// and end between the tags (ID3v2 in front; the program's "ORVL" trailer
// and ID3v1 behind), learns layer, version, rate and the bit-rate
// character from the first frames (with a Xing/Info header when there is
// one) and answers length, bit-rate and seek-position questions. A stream
// whose Info header carries LAME's tag is served without the encoder's
// delay and padding, as the reference decoders serve it. Decoding is
// CMP3Fraunhofer2009Decoder's.

#include <cstdint>
#include <vector>

#include "conversion/detail/Mp3Scan.h"
#include "foundation/FMFile.h"

class CFileInfo;

class CMP3Decoder : public CFMFile {
 public:
  static constexpr int kReaderKind = 5;
  // OpenFile's status numbers.
  enum { eOk = 0, eErrOpen = 2, eErrMemory = 5, eErrRead = 9 };

  explicit CMP3Decoder(const OvOSAL::OvString& path);
  ~CMP3Decoder() override;

  int GetKind() override { return kReaderKind; }
  void Close() override;
  // The decoded length in bytes of 16-bit PCM in the output format.
  ULONGLONG GetSize() override { return GetLength(); }
  ULONGLONG GetLength() const;
  // For a file cut short of the size its Xing or Info header announces:
  // the length in bytes the header's frame count promised (GetLength
  // gives what the file holds); 0 for a file that holds what it
  // announces or announces nothing.
  ULONGLONG GetAnnouncedLength() const;
  // Bytes of one decoded frame; 0 without an open file or format.
  DWORD GetBlockAlign() override;
  double GetBitRate() override;
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override { return Read(offset, count, destination); }
  virtual DWORD Read(ULONGLONG position, DWORD count, BYTE* buffer) = 0;
  BOOL IsVariableBitRate() const { return m_bVbr ? TRUE : FALSE; }
  // The file's tags (ID3v2 over the trailer and ID3v1) into a record of
  // this file; false for a record of another file or a file that cannot
  // be read.
  bool ReadTags(CFileInfo* record);

  // Opens the file and scans it: 0, or a status above (the decoder is then
  // closed).
  int OpenFile(int mode, BOOL loadIntoMemory);
  // Offset relative to the audio start of the frame holding `frameIndex`;
  // 0 when the file is empty.
  ULONGLONG GetBytePosition(LONGLONG frameIndex);

  ULONGLONG GetAudioStart() const { return m_nAudioStart; }
  ULONGLONG GetAudioEnd() const { return m_nAudioEnd; }
  int GetSampleRate() const { return m_nSampleRate; }
  int GetSamplesPerFrame() const { return m_nSamplesPerFrame; }
  int GetLayer() const { return m_nLayer; }
  int GetMpegVersion() const { return m_nVersion; }
  double GetFrameSize() const { return m_fFrameSize; }
  const conversion_detail::XingHeader& GetXing() const { return m_xing; }
  BOOL HasId3v1() const { return m_bHasId3v1 ? TRUE : FALSE; }
  // The program's trailer: stream length and leading samples at 44.1 kHz.
  DWORD GetTrailerLength() const;
  DWORD GetTrailerLeadingSamples() const;

 protected:
  // Reads from the file at an absolute offset; the bytes read.
  DWORD ReadFileAt(ULONGLONG offset, void* destination, DWORD count);
  // Reads audio bytes at an offset relative to the audio start, never past
  // the audio end.
  DWORD ReadAudio(ULONGLONG offset, void* destination, DWORD count);
  ULONGLONG AudioBytes() const { return m_nAudioEnd > m_nAudioStart ? m_nAudioEnd - m_nAudioStart : 0; }
  int OutputChannels() const { return m_pFormat != nullptr ? m_pFormat->nChannels : 0; }
  int HeaderChannels() const { return m_bMono ? 1 : 2; }
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE || !m_memory.empty(); }
  double AverageFrameSize() const;

  int m_nSampleRate = 0;
  int m_nSamplesPerFrame = 0;
  int m_nVersion = 0;
  int m_nLayer = -1;
  bool m_bVbr = false;
  bool m_bMono = false;
  int m_nBitRate = 0;         // constant rate
  int m_nFirstFrameLength = 0;
  double m_fFrameSize = 0.0;  // constant rate
  bool m_bRounded = false;
  double m_fAverageBitRate = 0.0;
  conversion_detail::XingHeader m_xing;
  // Gapless reading by LAME's tag (a Layer III stream without the
  // program's trailer): the decoded samples to pass over in front (the
  // encoder's delay and the decoder's own of 529), and the stream's own
  // samples behind them; 0 without the tag.
  LONGLONG m_nGaplessSkip = 0;
  ULONGLONG m_nGaplessSamples = 0;
  // Samples at the stream's rate that the header of a cut file announced.
  ULONGLONG m_nAnnouncedSamples = 0;

 private:
  void FindTrailingTags();
  // The stream's first frames and what they tell: the steps of Open's scan.
  void ScanStreamHeader();
  // The position behind the ID3v2 tags in front.
  ULONGLONG SkipId3v2Tags();
  // The first run of frames from `from` on, in the block read at `blockAt`
  // (`got` bytes of it); false when the file holds none.
  bool FindFirstRun(ULONGLONG from, std::vector<BYTE>& block, conversion_detail::Mp3Run& run, ULONGLONG& blockAt,
                    DWORD& got);
  void TakeXingHeader(const conversion_detail::XingHeader& xing, const conversion_detail::Mp3Header& h,
                      ULONGLONG firstFrame);
  void EstimateAverageBitRate(const conversion_detail::Mp3Run& run, ULONGLONG blockAt, std::vector<BYTE>& block);
  void TakeConstantBitRate(const conversion_detail::Mp3Run& run);
  // Complete frames from the audio start, walked header by header.
  DWORD CountFrames();
  // The position of the frame holding `frameIndex`, walked from the first
  // frame behind the seek table's last position.
  ULONGLONG WalkLastPercent(ULONGLONG position, LONGLONG frameIndex, double total);

  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  std::vector<BYTE> m_memory;
  bool m_bMemoryMode = false;
  ULONGLONG m_nFileSize = 0;
  ULONGLONG m_nAudioStart = 0;
  ULONGLONG m_nAudioEnd = 0;
  bool m_bHasId3v1 = false;
  BYTE m_id3v1[128] = {};
  BYTE m_trailer[128] = {};
};
