#pragma once
// CFlacDecoder reads FLAC files for playback, conversion and analysis: the
// frames libFLAC decodes are packed as interleaved little-endian 16-bit
// PCM (deeper files reduced with noise-shaped dither, shallower ones
// scaled up) and queued in a byte ring from which GetBuffer serves any
// byte position. The file's Vorbis comments are collected into a content
// record for the tag readers.
//
// The file is read through the program's file layer (Windows paths), fed
// to libFLAC's stream decoder by callbacks.
//
// The length is the PCM the file really holds: the sample count of
// STREAMINFO when the last of those samples can be reached, otherwise (a
// cut file, or an encoder that left the count unknown) the end of the last
// frame that decodes.

#include <memory>

#include "foundation/FMFile.h"
#include "media/ContentInfo.h"

class CFileInfo;

namespace conversion_detail {
class CFlacStream;
}

class CFlacDecoder : public CFMFile {
 public:
  static constexpr int kReaderKind = 11;
  // The bit rate claimed before a format is known.
  static constexpr double kDefaultBitRate = 1441000.0;

  explicit CFlacDecoder(const OvOSAL::OvString& path);
  ~CFlacDecoder() override;

  int GetKind() override { return kReaderKind; }
  int GetReaderKind() { return kReaderKind; }
  // 0, or 2 when the file cannot be opened or is not a FLAC stream (the
  // arguments are those of the reader slot and not used).
  int Open(int mode = 0, BOOL loadIntoMemory = FALSE, DWORD value = 0) override;
  void Close() override;
  // PCM bytes as delivered (samples x channels x 2); 0 without a format.
  ULONGLONG GetSize() override;
  ULONGLONG GetLength() { return GetSize(); }
  // For a file cut short of the samples STREAMINFO counts: the PCM bytes
  // that count promised (GetSize gives what the file holds); 0 for a file
  // that holds them all or counts none.
  ULONGLONG GetAnnouncedLength() const;
  DWORD GetBlockAlign() override { return m_pFormat != nullptr ? m_pFormat->nBlockAlign : 0; }
  double GetBitRate() override;
  int IsVariableBitRate() const { return 0; }
  // Up to `count` bytes from byte `offset` of the PCM; the number
  // delivered (fewer at the end of the stream, 0 past it or when the
  // position cannot be reached).
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  DWORD Read(ULONGLONG offset, DWORD count, BYTE* destination) { return GetBuffer(offset, count, destination); }

  // The reader slot's record form: not served here.
  BOOL ReadTags(CFileInfo*, DWORD) { return FALSE; }
  // Copies the collected comments into the record; false before Open.
  bool ReadTags(CContentInfo* content) const;
  const CContentInfo& GetContent() const { return m_Content; }

  // The source's bits per sample (STREAMINFO).
  unsigned GetSourceBits() const { return m_nSourceBits; }
  // Seeks done by GetBuffer since Open (a read that continues where the
  // previous one ended does none).
  unsigned GetSeekCount() const { return m_nSeeks; }

 private:
  friend class conversion_detail::CFlacStream;
  bool FindRealEnd();

  std::unique_ptr<conversion_detail::CFlacStream> m_pStream;
  CContentInfo m_Content;
  ULONGLONG m_ullPosition = 0;     // byte position the ring's front belongs to
  ULONGLONG m_ullTotalSamples = 0;  // samples per channel the file holds
  ULONGLONG m_ullClaimedSamples = 0;  // STREAMINFO's count (0 unknown)
  unsigned m_nSourceBits = 0;
  unsigned m_nSeeks = 0;
  bool m_bPositionKnown = false;
};

// The reader of ".flac" files for the source reader's factory.
CFMFile* CreateFlacReader(const OvOSAL::OvString& path);
