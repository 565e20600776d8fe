#pragma once
// CWMA9File: the Windows Media audio reader's opening and tag half. It opens
// a ".wma"/".asf" file (through FFmpeg's ASF demuxer, in place of the
// Windows Media synchronous reader), takes the PCM output format the decoder
// delivers (16-bit, the stream's rate and channels), the length in PCM
// bytes, the "Duration" and "Bitrate" values, and reads the file's
// attributes into a content record. Decoding (Read) is not part of it.
//
// Attributes are the ASF names ("Title", "Author", "WM/AlbumTitle",
// "Description", "WM/Genre", "WM/Year", "WM/GenreID", "WM/Track",
// "WM/TrackNumber"); FFmpeg shows some of them under its own generic names,
// which ReadAttribute maps back. Numeric attributes arrive as decimal text;
// binary and GUID attributes, and texts over 1000 bytes in UTF-16 with
// their terminator (the Windows Media reader's buffer), count as absent.

#include <functional>
#include <string>

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "platform/win32/base/Types.h"

struct AVFormatContext;
class CContentInfo;
class CFileInfo;

namespace conversion_detail {
class CAvFile;
}

class CWMA9File {
 public:
  // The source-reader error numbers of Open.
  enum {
    eErrOpen = 2,         // the file cannot be opened or is not a Windows Media file
    eErrMemory = 5,       // out of memory
    eErrNoSystem = 11,    // the reader object cannot be created
    eErrNoAudio = 14,     // no audio output
    eErrAttribute = 24,   // "Duration" or "Bitrate" cannot be read
  };

  CWMA9File();
  ~CWMA9File();
  CWMA9File(const CWMA9File&) = delete;
  CWMA9File& operator=(const CWMA9File&) = delete;

  int GetReaderKind() const { return 8; }
  // 0 or one of the error numbers above; on failure the reader is closed
  // and the last error tells more (ERROR_FILE_NOT_FOUND …).
  int Open(LPCWSTR path);
  void Close();
  bool IsOpen() const { return m_pContext != nullptr; }

  // PCM bytes, a whole multiple of the block alignment.
  DWORD GetLength() const { return m_dwLength; }
  // A quarter of a second of data; 0 without a format.
  DWORD GetBlockAlign() const;
  // The "Bitrate" value in bits per second.
  DWORD GetBitRate() const { return m_dwBitRate; }
  int IsVariableBitRate() const { return 0; }
  // The "Duration" value in 100-ns units.
  ULONGLONG GetDuration() const { return m_ullDuration; }
  const WAVEFORMATEX* GetFormat() const { return IsOpen() ? &m_Format : nullptr; }
  // The index of the first audio output (stream).
  int GetOutputNumber() const { return m_nOutput; }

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
  conversion_detail::CAvFile* m_pFile = nullptr;
  AVFormatContext* m_pContext = nullptr;
  WAVEFORMATEX m_Format{};
  int m_nOutput = -1;
  DWORD m_dwLength = 0;
  DWORD m_dwBitRate = 0;
  ULONGLONG m_ullDuration = 0;
};

// The record form: opens the record's file, reads its attributes into the
// content part and the duration and bit rate into the stream part. False
// when the file cannot be opened as a Windows Media file.
bool ReadWmaTags(CFileInfo* record);
