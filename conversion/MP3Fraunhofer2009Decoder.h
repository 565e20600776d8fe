#pragma once
// The MP3 decoders over the Fraunhofer MP3 decoder kit (platform/fhmp3):
// CMP3Fraunhofer2009Decoder, the reader of MP3 files (16-bit PCM at any
// byte offset, seeking by frames), and CMP3Fraunhofer2009PosDecoder, the
// same for callers that map sample positions to frame byte positions.

#include <vector>

#include "conversion/MP3Decoder.h"

struct FhMp3Decoder;

class CMP3Fraunhofer2009Decoder : public CMP3Decoder {
 public:
  explicit CMP3Fraunhofer2009Decoder(const OvOSAL::OvString& path);
  ~CMP3Fraunhofer2009Decoder() override;

  // 0; 2 the file or the kit cannot be opened, fewer than 8192 bytes of
  // audio, or no frame that decodes; 5 out of memory; OpenFile's others.
  // `loadIntoMemory` reads the whole file first.
  int Open(int mode, BOOL loadIntoMemory, DWORD extra) override;
  void Close() override;
  // 16-bit interleaved PCM from the byte position of the decoded stream;
  // the bytes delivered (all of `count` unless the stream ends first).
  DWORD Read(ULONGLONG position, DWORD count, BYTE* buffer) override;
  // Byte offset (relative to the audio start) of the frame holding a
  // position given in samples at 44.1 kHz.
  ULONGLONG GetBytePositionOfSample(ULONGLONG position);

  // The number of seeks made (sequential reads make none).
  int GetSeekCount() const { return m_nSeeks; }

 private:
  bool Refill();
  bool DecodeNextFrame();
  bool Seek(LONGLONG sample);
  void DestroyKit();

  FhMp3Decoder* m_pKit = nullptr;
  bool m_bPrimed = false;
  std::vector<BYTE> m_input;
  size_t m_nReadPos = 0;
  size_t m_nUnread = 0;
  ULONGLONG m_nBufferOffset = 0;  // audio offset of m_input[0]
  bool m_bEndTold = false;
  bool m_bKitEnded = false;
  int m_nNominalFrame = 0;
  DWORD m_nChunk = 0;
  std::vector<float> m_window;
  size_t m_nWindowValues = 0;
  LONGLONG m_nWindowStart = 0;
  LONGLONG m_nNext = 0;
  int m_nSeeks = 0;
  BYTE m_aux[4096] = {};
};

class CMP3Fraunhofer2009PosDecoder : public CMP3Fraunhofer2009Decoder {
 public:
  using CMP3Fraunhofer2009Decoder::CMP3Fraunhofer2009Decoder;
  // The file offset of the frame that holds sample `position` (44.1 kHz) of
  // the open file.
  ULONGLONG SampleToByteOffset(ULONGLONG position) { return GetAudioStart() + GetBytePositionOfSample(position); }
};
