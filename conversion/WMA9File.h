#pragma once
// CWMA9File: the Windows Media audio reader (the synchronous one). It opens
// a ".wma"/".asf" file (through FFmpeg's ASF demuxer and decoder, in place
// of the Windows Media synchronous reader), takes the PCM output format the
// decoder delivers (16-bit, the stream's rate and channels), the length in
// PCM bytes, the "Duration" and "Bitrate" values, decodes from any byte
// position (Read), and reads the file's attributes into a content record.
// Protected content is refused.
//
// Attributes are the ASF names ("Title", "Author", "WM/AlbumTitle",
// "Description", "WM/Genre", "WM/Year", "WM/GenreID", "WM/Track",
// "WM/TrackNumber"); FFmpeg shows some of them under its own generic names,
// which ReadAttribute maps back. Numeric attributes arrive as decimal text;
// binary and GUID attributes, and texts over 1000 bytes in UTF-16 with
// their terminator (the Windows Media reader's buffer), count as absent.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FMFile.h"
#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "platform/win32/base/Types.h"

struct AVFormatContext;
class CContentInfo;
class CFileInfo;

namespace conversion_detail {
class CAvFile;
class CByteRing;
class CWmaDecoder;
}

class CWMA9File : public CFMFile {
 public:
  // The source-reader error numbers of Open.
  enum {
    eErrOpen = 2,         // the file cannot be opened or is not a Windows Media file
    eErrMemory = 5,       // out of memory
    eErrNoSystem = 11,    // the reader object cannot be created
    eErrNoAudio = 14,     // no audio output
    eErrAttribute = 24,   // "Duration" or "Bitrate" cannot be read
  };

  static constexpr int kReaderKind = 8;

  CWMA9File();
  explicit CWMA9File(const OvOSAL::OvString& path);
  ~CWMA9File() override;

  int GetKind() override { return kReaderKind; }
  int GetReaderKind() const { return kReaderKind; }
  // The reader slot: opens the path given at construction (the arguments
  // are not used).
  int Open(int mode, BOOL loadIntoMemory, DWORD value) override;
  // 0 or one of the error numbers above; on failure the reader is closed
  // and the last error tells more (ERROR_FILE_NOT_FOUND, ERROR_NOT_SUPPORTED
  // for protected content …).
  int Open(LPCWSTR path);
  void Close() override;
  bool IsOpen() const { return m_pContext != nullptr; }

  // PCM bytes, a whole multiple of the block alignment.
  DWORD GetLength() const { return m_dwLength; }
  ULONGLONG GetSize() override { return m_dwLength; }
  // A quarter of a second of data; 0 without a format.
  DWORD GetBlockAlign() override;
  // The "Bitrate" value in bits per second.
  double GetBitRate() override { return m_dwBitRate; }
  int IsVariableBitRate() const { return 0; }
  // The "Duration" value in 100-ns units.
  ULONGLONG GetDuration() const { return m_ullDuration; }
  // The index of the first audio output (stream).
  int GetOutputNumber() const { return m_nOutput; }

  // Up to `count` bytes of PCM from byte `position` (clamped to the
  // length); the number delivered, 0 without an open file or at the end.
  DWORD Read(DWORD position, DWORD count, BYTE* buffer);
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  // Seeks done by Read since Open (a read that continues where the last
  // one ended does none).
  unsigned GetSeekCount() const { return m_nSeeks; }

  // The attribute's value as text (UTF-8); false when absent.
  bool ReadAttribute(const char* name, std::string& text) const;
  // The attributes into the content record; false without an open file.
  bool ReadTags(CContentInfo* content) const;

  // The tag rules over any attribute source: "Title" → title … "WM/Track"
  // then "WM/TrackNumber" → track number when not empty. The tag state
  // (metadata source) becomes 2 when title, artist, album, genre or genre
  // number were present.
  typedef std::function<bool(const char* name, std::string& text)> AttributeLookup;
  static void ApplyAttributes(const AttributeLookup& lookup, CContentInfo& content);

 private:
  bool SeekTo(DWORD position);
  // The steps of Open, each 0 or the error number with the last error set.
  int OpenContainer(LPCWSTR path, ULONGLONG& playLength, bool& stated);
  int FindAudioOutput();
  int TakeDurationAndBitRate(bool stated, ULONGLONG playLength);
  int OpenDecoder();

  std::unique_ptr<conversion_detail::CAvFile> m_pFile;
  AVFormatContext* m_pContext = nullptr;
  std::unique_ptr<conversion_detail::CWmaDecoder> m_pDecoder;
  std::unique_ptr<conversion_detail::CByteRing> m_pRing;
  std::vector<BYTE> m_Sample;
  DWORD m_dwPosition = 0;
  unsigned m_nSeeks = 0;
  WAVEFORMATEX m_Format{};
  int m_nOutput = -1;
  DWORD m_dwLength = 0;
  DWORD m_dwBitRate = 0;
  ULONGLONG m_ullDuration = 0;
};

// The reader of ".wma" files for the source reader's factory (not opened).
CFMFile* CreateWmaReader(const OvOSAL::OvString& path);

// The record form: opens the record's file, reads its attributes into the
// content part and the duration and bit rate into the stream part. False
// when the file cannot be opened as a Windows Media file.
bool ReadWmaTags(CFileInfo* record);
