#pragma once
// CFMFile: the abstract reader of one media file's sound, the base of every
// decoder (WAV, MP3, FLAC, Ogg Vorbis, Windows Media, AAC, the own container,
// audio-CD tracks, web streams, the own video's sound). The common source
// reader creates the reader that fits a record's type, opens it, asks for
// its format and length and pulls blocks from it.
//
// Contract every reader keeps:
// - constructed with its path, nothing opened; opened once, read any number
//   of times at any positions, closed, deleted; the destructor of a reader
//   closes it first when it is still open (the base cannot: Close is virtual);
// - Open returns 0 or an error number of the source reader's number space and
//   never throws; on success the format is set;
// - GetBlockAlign right after Open; 0 means there is nothing to read and the
//   caller rejects the format as not supported;
// - a read delivers fewer bytes than asked at the end of the data and none
//   past it;
// - GetPath returns the text given at construction, also after Close.
// A reader is used by one thread at a time.

#include <cstdlib>

#include "foundation/OvString.h"
#include "foundation/OvcsContainer.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CContentInfo;

class CFMFile {
 public:
  explicit CFMFile(const OvOSAL::OvString& path) : m_strPath(path) {}
  virtual ~CFMFile() {
    if (m_pFormat != nullptr) std::free(m_pFormat);
  }
  CFMFile(const CFMFile&) = delete;
  CFMFile& operator=(const CFMFile&) = delete;

  virtual int GetKind() = 0;
  virtual int Open(int mode, BOOL loadIntoMemory, DWORD value) = 0;
  virtual void Close() = 0;
  virtual ULONGLONG GetSize() = 0;
  virtual DWORD GetBlockAlign() = 0;
  virtual double GetBitRate() = 0;
  // Whether the reader can seek freely; every block reader can.
  virtual BOOL CanSeek() { return TRUE; }
  virtual DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) = 0;

  // The reader kinds: 0 audio-CD track, 1 own container, 2 DirectShow file,
  // 3 WAV, 5 MP3, 6 web stream (a synchronous read must keep the calling
  // thread's messages flowing), 7 Ogg Vorbis, 8 Windows Media, 9 AAC, 10 the
  // own video's sound, 11 FLAC. No reader has kind 4.
  enum EReaderKind {
    eKindAudioCD = 0, eKindCrypt = 1, eKindDirectShow = 2, eKindWave = 3, eKindMp3 = 5, eKindWebStream = 6,
    eKindOggVorbis = 7, eKindWindowsMedia = 8, eKindAac = 9, eKindOwnVideoSound = 10, eKindFlac = 11,
  };
  // A constant per reader class; by default the kind the reader reports
  // through GetKind.
  virtual int GetReaderKind() { return GetKind(); }
  // Length of the decodable data in bytes of the delivered format.
  virtual ULONGLONG GetLength() { return GetSize(); }
  // 1 for a file with a variable bit rate (GetBitRate is then its average).
  virtual int IsVariableBitRate() { return 0; }
  // Up to `count` bytes from byte `position` of the delivered data; the
  // number delivered, 0 past the end or for a negative position or count.
  virtual int Read(LONGLONG position, int count, void* buffer) {
    if (position < 0 || count <= 0 || buffer == nullptr) return 0;
    return static_cast<int>(
        GetBuffer(static_cast<ULONGLONG>(position), static_cast<DWORD>(count), static_cast<BYTE*>(buffer)));
  }
  // Fills the content part of a media record from the file's tags; a
  // reader without tags answers false.
  virtual bool ReadTags(CFileInfo* record, int extra) {
    (void)record;
    (void)extra;
    return false;
  }
  // Fills a content record (title, artist, album …) from the file's tags.
  virtual bool ReadTags(CContentInfo* content) {
    (void)content;
    return false;
  }

  const OvOSAL::OvString& GetPath() const { return m_strPath; }
  // The format record of the data delivered (owned; freed with free).
  const WAVEFORMATEX* GetFormat() const { return m_pFormat; }

 protected:
  OvOSAL::OvString m_strPath;
  WAVEFORMATEX* m_pFormat = nullptr;
  void* m_pData = nullptr;
};
