#pragma once
// FFmpeg's byte I/O (AVIOContext) over a file of the program's file layer,
// so that libavformat reads and writes the Windows paths the program uses
// with the layer's sharing rules, and the tag writers' temporary files.

#include <string>

#include "media/detail/TagFileIo.h"

struct AVIOContext;
struct AVFormatContext;

namespace sonvera::ffmpeg {
struct Api;
}

namespace conversion_detail {

// FFmpeg's functions. Everything that calls them works on an opened
// CAvFile, and Open fails (ERROR_MOD_NOT_FOUND) when FFmpeg is not there,
// so the table is loaded wherever this is called.
const sonvera::ffmpeg::Api& Av();

class CAvFile {
 public:
  CAvFile() = default;
  ~CAvFile();
  CAvFile(const CAvFile&) = delete;
  CAvFile& operator=(const CAvFile&) = delete;

  // Opens the file (CTagFile modes; FFmpeg writes only to a created file)
  // and wraps it; false with the file layer's last error,
  // ERROR_NOT_ENOUGH_MEMORY, or ERROR_MOD_NOT_FOUND when FFmpeg's libraries
  // cannot be loaded.
  bool Open(const std::wstring& path, media_detail::CTagFile::EMode mode);
  // Flushes FFmpeg's buffer into the file and the file to the disk.
  bool Flush();
  void Close();
  AVIOContext* Context() const { return m_pContext; }
  media_detail::CTagFile& File() { return m_File; }

 private:
  media_detail::CTagFile m_File;
  AVIOContext* m_pContext = nullptr;
  bool m_bWritable = false;
};

// An input format context over an opened file, with its stream
// information found; nullptr when FFmpeg cannot read it.
AVFormatContext* OpenInput(CAvFile& file);
void CloseInput(AVFormatContext*& context);

// The key under which FFmpeg's ASF demuxer and muxer keep an ASF attribute
// ("Title" is "title", "Author" "artist", "WM/AlbumTitle" "album",
// "Description" "comment", "WM/Genre" "genre", "WM/TrackNumber" "track",
// "Rating" "rating" …); other attributes keep their own name.
const char* DictionaryKeyOf(const char* attribute);
// ASCII names compared without regard to case.
bool SameName(const char* a, const char* b);

}  // namespace conversion_detail
