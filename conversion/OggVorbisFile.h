#pragma once
// COggVorbisFile reads ".ogg" files through libvorbis's vorbisfile layer
// into 16-bit little-endian signed PCM at the file's own rate and channel
// count, from any byte position; the Vorbis comments go into a content
// record. The length comes from the last page's granule position: nothing
// is decoded to learn it. The file is read through the program's file
// layer (Windows paths) by vorbisfile callbacks.

#include <memory>

#include "foundation/FMFile.h"

class CContentInfo;
class CFileInfo;

namespace conversion_detail {
struct SOggSource;
}

class COggVorbisFile : public CFMFile {
 public:
  static constexpr int kReaderKind = 7;

  explicit COggVorbisFile(const OvOSAL::OvString& path);
  ~COggVorbisFile() override;

  int GetKind() override { return kReaderKind; }
  int GetReaderKind() { return kReaderKind; }
  // 0, or 2 when the file cannot be opened, sought or read as Ogg Vorbis
  // (the arguments are those of the reader slot and not used).
  int Open(int mode = 0, BOOL loadIntoMemory = FALSE, DWORD value = 0) override;
  // Safe when closed.
  void Close() override;
  // Decoded PCM bytes: samples x channels x 2.
  ULONGLONG GetSize() override { return m_ullLength; }
  ULONGLONG GetLength() { return m_ullLength; }
  // 4 whatever the channel count.
  DWORD GetBlockAlign() override { return 4; }
  // The whole file's average bit rate; 0 when the library does not know it.
  double GetBitRate() override;
  int IsVariableBitRate() const { return 0; }
  // Up to `count` bytes from byte `offset`; the number delivered (0 when
  // the position cannot be reached).
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  DWORD Read(ULONGLONG offset, DWORD count, BYTE* destination) { return GetBuffer(offset, count, destination); }

  // The Vorbis comments into the record: false when the file has none.
  // The genre is emptied first; title, artist, album or genre set the tag
  // state to 2.
  bool ReadTags(CContentInfo* content) const;
  BOOL ReadTags(CFileInfo*, DWORD) { return FALSE; }

  bool IsOpen() const { return m_pSource != nullptr; }
  // Seeks done by GetBuffer since Open.
  unsigned GetSeekCount() const { return m_nSeeks; }

 private:
  std::unique_ptr<conversion_detail::SOggSource> m_pSource;
  ULONGLONG m_ullPosition = 0;
  ULONGLONG m_ullLength = 0;
  unsigned m_nSeeks = 0;
};

// The reader of ".ogg" files for the source reader's factory (not opened).
CFMFile* CreateOggVorbisReader(const OvOSAL::OvString& path);
