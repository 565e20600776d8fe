#pragma once
// CDSFile: the reader of any file whose sound DirectShow decodes (the
// common source reader's choice for every extension without a reader of
// its own): a read multimedia stream with its primary audio stream gives
// 16-bit PCM at the file's rate, one or two channels. Reads may start
// anywhere; a read that does not follow the last one seeks first (exact to
// the sample).

#include "foundation/FMFile.h"

struct IAMMultiMediaStream;
struct IAudioMediaStream;
struct IAudioData;
struct IAudioStreamSample;

class CDSFile : public CFMFile {
 public:
  static constexpr int kReaderKind = eKindDirectShow;
  explicit CDSFile(const OvOSAL::OvString& path) : CFMFile(path) {}
  ~CDSFile() override;

  int GetKind() override { return kReaderKind; }
  // 0, or 5 when the file has no sound the layer decodes.
  // The second argument asks for the asynchronous file source.
  int Open(int mode, BOOL useAsyncSource, DWORD value) override;
  void Close() override;
  ULONGLONG GetSize() override { return m_nSize; }
  DWORD GetBlockAlign() override;
  double GetBitRate() override;
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;

 private:
  bool SeekTo(ULONGLONG offset);

  IAMMultiMediaStream* m_pStream = nullptr;
  IAudioMediaStream* m_pAudio = nullptr;
  IAudioData* m_pData = nullptr;
  IAudioStreamSample* m_pSample = nullptr;
  ULONGLONG m_nSize = 0;
  ULONGLONG m_nNext = 0;  // the byte the next sequential read starts at
  bool m_bEnded = false;
  double m_dBitRate = 0.0;  // the file's bytes over its duration
  bool m_bComInitialised = false;
};
