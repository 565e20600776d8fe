#pragma once
// CWaveFile reads the samples of RIFF/WAVE files (32-bit float files are
// delivered as 16-bit PCM); CWaveEncoder writes 16-bit PCM WAV files. Both
// work through the multimedia-file chunk calls of media/detail/RiffFile.h.

#include <memory>

#include "foundation/FMFile.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/RiffFile.h"

class CWaveFile : public CFMFile {
 public:
  // Error codes of the last failure (GetError).
  enum EError : int {
    eErrorNone = 0,
    eErrorOpen = 1,      // the file cannot be opened
    eErrorFormat = 3,    // not a RIFF WAVE file, or no usable "fmt " chunk
    eErrorRead = 4,      // read error, no "data" chunk, short read
    eErrorMemory = 5,    // out of memory
  };
  static constexpr int kFileType = 3;

  explicit CWaveFile(const OvOSAL::OvString& path);
  ~CWaveFile() override;

  int GetKind() override { return kFileType; }
  // 0 on success, 2 on failure (GetError tells why). The arguments are
  // those of the reader slot and not used.
  int Open(int mode = 0, BOOL loadIntoMemory = FALSE, DWORD value = 0) override;
  void Close() override;
  // Data length in bytes as delivered (16-bit bytes for float sources).
  ULONGLONG GetSize() override { return m_nDataLength; }
  DWORD GetBlockAlign() override { return m_pFormat != nullptr ? m_pFormat->nBlockAlign : 0; }
  double GetBitRate() override { return m_pFormat != nullptr ? double(m_pFormat->nAvgBytesPerSec) * 8.0 : 0.0; }
  // Bytes delivered from `offset` of the data as delivered; 0 on failure.
  // A read that runs past the end zero-fills the rest of the buffer.
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  DWORD Read(ULONGLONG offset, DWORD count, BYTE* destination) { return GetBuffer(offset, count, destination); }
  // WAV files carry no tags for the program.
  BOOL ReadTags() { return FALSE; }

  int GetError() const { return m_nError; }
  BOOL IsFloatMode() const { return m_bFloatMode; }
  // A file cut short: the data length its data chunk announces (as
  // delivered), larger than GetSize, which ends with the file. 0 when the
  // chunk fits the file, or its size is the "unknown" 0xFFFFFFFF of a file
  // written to a pipe.
  ULONGLONG GetAnnouncedLength() const { return m_nAnnouncedLength; }
  DWORD GetFirstSampleOffset() const { return m_dwFirstSample; }

 private:
  int Fail(int error);
  // The steps of Open: the "fmt " chunk into the format (an error code),
  // the length the "fact" chunk gives (0 without one), the "data" chunk's
  // place and length.
  int ReadFormat(const media_detail::RiffChunkInfo& riff);
  ULONGLONG FactLength(const media_detail::RiffChunkInfo& riff);
  bool TakeDataChunk(const media_detail::RiffChunkInfo& riff, ULONGLONG length);

  std::unique_ptr<media_detail::CRiffFile> m_pMmio;
  DWORD m_dwFirstSample = 0;
  ULONGLONG m_nPosition = 0;
  ULONGLONG m_nDataLength = 0;
  ULONGLONG m_nAnnouncedLength = 0;
  BOOL m_bFloatMode = FALSE;
  int m_nError = eErrorNone;
};

class CWaveEncoder : public CAudioEncoder {
 public:
  static constexpr int kEncoderType = 1;
  static constexpr DWORD kNominalBitRate = 1411200;

  CWaveEncoder() = default;
  ~CWaveEncoder() override;
  // Creates the file, the RIFF form "WAVE", an 18 + cbSize byte "fmt "
  // chunk holding the whole WAVEFORMATEX, and the "data" chunk it stays in.
  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  // Writes the sizes of the "data" chunk and of the form (with the pad byte
  // of an odd data size) and closes the file.
  BOOL Close() override;
  // False when not all bytes were written. The RIFF form's 32-bit size
  // bounds the file to about 4 GiB: a write that would pass it writes the
  // whole frames that still fit and answers false, so the file closes as a
  // valid WAV of what it holds.
  BOOL Encode(const BYTE* bytes, DWORD count) override;
  int GetType() override { return kEncoderType; }

  // Testing hook: moves the write position `bytes` into the data chunk
  // without writing them (the file gets a hole that reads as silence), so
  // that a test reaches the size limit without gigabytes of disk.
  bool SkipDataForTesting(ULONGLONG bytes);

 private:
  // Data bytes the form can still take (a whole number of frames).
  ULONGLONG DataRoom() const;

  std::unique_ptr<media_detail::CRiffFile> m_pMmio;
  media_detail::RiffChunkInfo m_ckRiff;
  media_detail::RiffChunkInfo m_ckData;
  ULONGLONG m_nDataBytes = 0;
  WORD m_nBlockAlign = 1;
};
