#pragma once
// CACMEncoder (type 13): 16-bit PCM compressed by any codec of the Audio
// Compression Manager into a RIFF WAVE file whose "fmt " chunk carries the
// codec's format; MPEG Layer-3 (format tag 85) is written as the bare
// stream, a plain MP3 file. The codec and format come from the ACM
// parameter block (the codec dialog chooses them).

#include "conversion/AudioEncoder.h"
#include "conversion/detail/ByteRing.h"
#include "platform/msacm/MsAcm.h"
#include "platform/winmm/Mmio.h"

#include <vector>

class CACMEncoder : public CAudioEncoder {
 public:
  static constexpr DWORD kOutputPiece = 16384;

  CACMEncoder() = default;
  ~CACMEncoder() override;

  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  BOOL Close() override;
  BOOL Encode(const BYTE* bytes, DWORD count) override;
  int GetType() override { return eEncAcm; }
  // Whether a stream between the two formats can be opened.
  virtual bool CanConvert(const WAVEFORMATEX* destination, const WAVEFORMATEX* source);

  static void InitDefaultSettings(BYTE* params);
  static void InitMp3DefaultSettings(BYTE* params);
  static int GetBitrateByIndex(int index);
  static int SetBitrate(int bitRate, BYTE* params);

 private:
  // One conversion of `length` source bytes with the flags; its output
  // goes into the output ring. False when the codec failed.
  bool ConvertBlock(DWORD length, DWORD flags);
  // Writes every whole piece of the output ring (and, with `pad`, the rest
  // as a whole piece padded with zeros).
  bool WritePieces(bool pad);
  void Release();

  HACMSTREAM m_hStream = nullptr;
  ACMSTREAMHEADER m_Header{};
  bool m_bPrepared = false;
  const WAVEFORMATEX* m_pDestination = nullptr;
  std::vector<BYTE> m_DestinationCopy;
  conversion_detail::CByteRing m_InputRing;
  conversion_detail::CByteRing m_OutputRing;
  std::vector<BYTE> m_Source;
  std::vector<BYTE> m_Output;
  ULONGLONG m_nInputBytes = 0;
  HMMIO m_hFile = nullptr;
  MMCKINFO m_Riff{};
  MMCKINFO m_Data{};
  bool m_bRiff = false;
  bool m_bWriteFailed = false;
};
