#pragma once
// CACMFile: the common source reader. It picks the reader that fits a
// source (by the file type of its path, through conversion::CreateReader),
// decompresses a compressed format through the Audio Compression Manager
// (CDecompression), converts any other rate or channel count, and hands
// out frames of 16-bit stereo PCM at 44100 Hz (4 bytes a frame).
//
// A CACMFile has no lock: its user serialises the calls on one object.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/OvString.h"
#include "platform/msacm/MsAcm.h"
#include "platform/win32/base/Types.h"

class CFMFile;
class CFileInfo;
class CFileInfoEx;

namespace conversion_detail {
class CSampleConv;
}

class CDecompression {
 public:
  CDecompression();
  virtual ~CDecompression();
  CDecompression(const CDecompression&) = delete;
  CDecompression& operator=(const CDecompression&) = delete;

  // False when memory runs out or no conversion to PCM exists.
  bool Init(const WAVEFORMATEX* source);
  ULONGLONG SourceToDecoded(ULONGLONG bytes) const;
  ULONGLONG DecodedToSource(ULONGLONG bytes) const;
  // Converts one block as a complete stream; the bytes stored (0 on
  // failure). Without a stream (16-bit PCM) it copies.
  DWORD Convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD capacity);
  const WAVEFORMATEX& GetDestinationFormat() const { return m_destination; }
  bool HasStream() const { return m_hStream != nullptr; }
  double GetRatio() const { return m_ratio; }

 private:
  std::vector<BYTE> m_source;  // the source format with its extra bytes
  HACMSTREAM m_hStream = nullptr;
  WAVEFORMATEX m_destination{};
  std::vector<BYTE> m_work;
  double m_ratio = 1.0;
};

class CACMFile {
 public:
  enum {
    eOk = 0,
    eErrCdInfo = 1,      // a CD track without valid CD information
    eErrBlockSize = 2,   // the reader reports block size 0
    eErrConversion = 3,  // decompression or sample conversion cannot be set up
    eErrNoReader = 5,    // no reader, no memory, or open kind 2
  };
  static constexpr int kOutputRate = 44100;
  static constexpr int kFrameBytes = 4;
  // Open kinds: 1 has the reader load the file into memory, 2 opens
  // nothing (eErrNoReader); any other kind reads from the file.
  static constexpr int kOpenIntoMemory = 1, kOpenNever = 2;

  CACMFile();
  virtual ~CACMFile();
  CACMFile(const CACMFile&) = delete;
  CACMFile& operator=(const CACMFile&) = delete;

  // Opens the source: 0, a status above, or the reader's own Open status.
  // The output format is not used (the output is always 16-bit stereo at
  // 44100 Hz). `cdInfo` is the CD information of a CD track, `startFrame`
  // frames are skipped at the start of the source.
  int Open(int drive, LPCWSTR path, int mode = 0, const WAVEFORMATEX* outputFormat = nullptr,
           const void* cdInfo = nullptr, int openKind = 0, LONGLONG startFrame = 0, DWORD readerArgument = 0,
           CFileInfo* record = nullptr);
  void Close();
  // Fills count × 4 bytes: 0; 1 without a destination, without an open
  // reader (zeros), from at or past the end, or when the source holds less
  // than it announced (a cut file: the missing part is zeros); 5 when
  // memory runs out.
  int ReadFrames(ULONGLONG first, DWORD count, BYTE* destination);
  ULONGLONG GetLengthInFrames() const { return m_nLength / kFrameBytes; }
  // A source that ends before its header says: a read met the end of what
  // it holds (a WAV file whose data chunk is larger than the file), or its
  // reader knows it holds less than announced (an MP3 file cut short of
  // its Info header's size).
  bool EndedEarly() const;
  // The frames (as ReadFrames counts them) up to where the source ended:
  // the length when no read met an early end.
  ULONGLONG GetHeldLengthInFrames() const;
  // The frames the source's header announced (at least the length).
  ULONGLONG GetAnnouncedLengthInFrames() const;
  // The whole source into the player's audio buffer (CAudioBuffer, which
  // lives above this library: any buffer with its Free, Allocate,
  // GetFramePointer and GetFrameCount), emptied first and allocated for
  // every frame in the 16-bit format: 1 when nothing is open or the
  // length is 0, 5 when the buffer cannot hold it, else what the read gave.
  template <class AudioBuffer>
  int ReadAll(AudioBuffer& buffer);

  // Tags edited while the file is open for playback: kept until the file
  // closes, then written into it by its type (MP3, Ogg Vorbis, Windows
  // Media, FLAC, MP4). False for a record of another file.
  BOOL SetPendingTags(const CFileInfo* record);
  // The kept copy into a record of the open file (with its picture into an
  // extended record); false when there is none or the paths differ.
  BOOL GetPendingTags(CFileInfo* record);
  bool HasPendingTags() const { return m_pPending != nullptr; }

  CFMFile* GetReader() const { return m_pReader.get(); }
  const OvOSAL::OvString& GetPath() const { return m_strPath; }
  bool IsConverting() const { return m_pConverter != nullptr; }
  bool IsDecompressing() const { return m_pDecompression != nullptr; }
  DWORD GetBlockSize() const { return m_nBlockSize; }
  DWORD GetDecodedBlockSize() const { return m_nDecodedBlockSize; }

 private:
  // Decoded source bytes [pos, pos + n) into dst, zeros past the end.
  int ReadDecoded(ULONGLONG pos, DWORD n, BYTE* dst);
  // One decoded block (or a run of them) at a decoded position; the bytes
  // it gave (the rest of dst is zeroed by the caller).
  DWORD DecodeBlocks(ULONGLONG pos, DWORD bytes, BYTE* dst);
  int ReadConverted(ULONGLONG first, DWORD count, BYTE* destination);
  // The steps of Open, each eOk or a status of Open. The reader of the
  // path (`type` its reader type, 0 for a web stream).
  int MakeReader(LPCWSTR path, const void* cdInfo, const CFileInfo* record, int& type);
  // A WAV file holding an MPEG Layer-3 stream: its MP3 reader instead.
  void TakeMp3InWav(LPCWSTR path, int mode, BOOL loadIntoMemory, DWORD readerArgument);
  // Block sizes, the decompression and sample conversion, the cache.
  int SetUpDecoding();
  // The decoded, held and announced ends and the output length.
  void TakeLengths(int type);

  OvOSAL::OvString m_strPath;
  std::unique_ptr<CFMFile> m_pReader;
  ULONGLONG m_nLength = 0;
  std::unique_ptr<conversion_detail::CSampleConv> m_pConverter;
  ULONGLONG m_nConverterPosition = 0;
  std::vector<BYTE> m_work;
  std::vector<BYTE> m_sourceWork;
  std::unique_ptr<CDecompression> m_pDecompression;
  ULONGLONG m_nSourcePosition = 0;
  DWORD m_nBlockSize = 0;
  DWORD m_nDecodedBlockSize = 0;
  DWORD m_nFrameBytes = 0;
  ULONGLONG m_nDecodedEnd = 0;
  // How far before its stated end a decoded source may stop without being
  // taken for a cut file: a Windows Media header's play duration counts one
  // codec frame (2048 samples) more than the stream gives.
  ULONGLONG m_nEndSlack = 0;
  // Decoded bytes up to the first place a read found the source ended
  // (the stated end when none did), and the decoded bytes the reader's
  // header announced beyond its stated end (0 for none).
  ULONGLONG m_nHeldEnd = 0;
  ULONGLONG m_nAnnouncedEnd = 0;
  ULONGLONG OutputFramesOf(ULONGLONG decodedBytes) const;
  std::vector<BYTE> m_cache;
  LONGLONG m_nCachePosition = -1;
  LONGLONG m_nStartFrame = 0;
  std::unique_ptr<CFileInfoEx> m_pPending;
};

template <class AudioBuffer>
int CACMFile::ReadAll(AudioBuffer& buffer) {
  buffer.Free();
  const ULONGLONG frames = GetLengthInFrames();
  if (m_pReader == nullptr || frames == 0) return 1;
  // The buffer counts its frames in 32 bits: a longer source is refused
  // rather than cut.
  if (frames > 0x7FFFFFFFull || buffer.Allocate(uint32_t(frames), 0) != 1 || buffer.GetFrameCount() != frames)
    return 5;
  BYTE* data = static_cast<BYTE*>(buffer.GetFramePointer(0));
  if (data == nullptr) return 5;
  return ReadFrames(0, DWORD(frames), data);
}
