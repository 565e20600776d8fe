/*
 * Connects libavformat's byte I/O to a CTagFile: CAvFile hands FFmpeg an AVIOContext whose
 * callbacks read, write and seek in the file it holds. OpenInput builds a demuxer context on that
 * AVIOContext without taking it over, so the CAvFile must outlive the format context, and
 * CloseInput comes before Close. Failures are reported as a false or null result, with the Windows
 * last error set where this code detects them itself.
 */
#include "conversion/detail/AvFileIo.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/base/Errors.h"

using media_detail::CTagFile;

namespace conversion_detail {

namespace {

constexpr int kBufferSize = 64 * 1024;

int AvRead(void* opaque, uint8_t* buffer, int size) {
  if (size <= 0) return 0;
  DWORD got = static_cast<CTagFile*>(opaque)->Read(buffer, DWORD(size));
  // FFmpeg expects AVERROR_EOF at the end of the data; a plain 0 does not count as the end.
  return got == 0 ? AVERROR_EOF : int(got);
}

// The buffer of the write callback became const in libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
typedef const uint8_t* WriteBuffer;
#else
typedef uint8_t* WriteBuffer;
#endif

int AvWrite(void* opaque, WriteBuffer buffer, int size) {
  if (size <= 0) return 0;
  DWORD put = static_cast<CTagFile*>(opaque)->Write(buffer, DWORD(size));
  // A short write counts as a failure, since FFmpeg would otherwise carry on as if the whole
  // buffer had reached the file.
  return put == DWORD(size) ? size : AVERROR(EIO);
}

int64_t AvSeek(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<CTagFile*>(opaque);
  // AVSEEK_SIZE asks only for the length, so the position stays where it is.
  if (whence & AVSEEK_SIZE) return file->Size();
  whence &= ~AVSEEK_FORCE;
  LONGLONG base = 0;
  if (whence == SEEK_CUR) {
    base = file->Tell();
  } else if (whence == SEEK_END) {
    base = file->Size();
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  // The target is checked before the seek: in a file of 1000 bytes, SEEK_END with -128 gives 872,
  // while -1001 is refused.
  if (base < 0 || base + offset < 0 || !file->Seek(base + offset)) return AVERROR(EIO);
  return base + offset;
}

}  // namespace

const sonvera::ffmpeg::Api& Av() {
  const sonvera::ffmpeg::Api* api = sonvera::ffmpeg::Av();
  // Unreachable without an opened file; a call from elsewhere is a fault.
  if (api == nullptr) std::abort();
  return *api;
}

CAvFile::~CAvFile() { Close(); }

bool CAvFile::Open(const std::wstring& path, CTagFile::EMode mode) {
  Close();
  // Without FFmpeg no file is opened: nothing would read or write it.
  if (sonvera::ffmpeg::Av() == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  if (!m_File.Open(path, mode)) return false;
  // An input opened for update is still read only through FFmpeg.
  m_bWritable = mode == CTagFile::eCreate || mode == CTagFile::eCreateNew;
  auto* buffer = static_cast<unsigned char*>(Av().av_malloc(kBufferSize));
  if (buffer != nullptr)
    m_pContext = Av().avio_alloc_context(buffer, kBufferSize, m_bWritable ? 1 : 0, &m_File, &AvRead,
                                    m_bWritable ? &AvWrite : nullptr, &AvSeek);
  if (m_pContext == nullptr) {
    // Until avio_alloc_context succeeds the buffer still belongs to this function; av_free accepts
    // null, so both failures end here.
    Av().av_free(buffer);
    m_File.Close();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

bool CAvFile::Flush() {
  if (m_pContext == nullptr) return false;
  if (m_bWritable) {
    Av().avio_flush(m_pContext);
    // Write errors inside FFmpeg show up only in the context's error field, so it is looked at
    // after the buffer has been pushed out.
    if (m_pContext->error < 0) return false;
  }
  return m_File.Flush();
}

void CAvFile::Close() {
  if (m_pContext != nullptr) {
    if (m_bWritable) Av().avio_flush(m_pContext);
    // Frees the buffer through the context, as FFmpeg may have replaced the one given to it;
    // avio_context_free does not release it. Both calls null their pointers, so a second Close
    // does nothing here.
    Av().av_freep(&m_pContext->buffer);
    Av().avio_context_free(&m_pContext);
  }
  m_File.Close();
}

AVFormatContext* OpenInput(CAvFile& file) {
  AVFormatContext* context = Av().avformat_alloc_context();
  if (context == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  context->pb = file.Context();
  // Marks pb as the caller's, so avformat_close_input leaves it for CAvFile to free.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (Av().avformat_open_input(&context, nullptr, nullptr, nullptr) < 0) {  // frees the context on failure
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  if (Av().avformat_find_stream_info(context, nullptr) < 0) {
    Av().avformat_close_input(&context);
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  return context;
}

void CloseInput(AVFormatContext*& context) {
  if (context != nullptr) Av().avformat_close_input(&context);
}

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    // Also ends the loop when one name is shorter: its terminator differs from the other's letter,
    // so neither string is read past its end.
    if (x != y) return false;
    if (x == 0) return true;
  }
}

const char* DictionaryKeyOf(const char* attribute) {
  struct NameMap {
    const char* attribute;
    const char* key;
  };
  static const NameMap kNames[] = {
      {"Title", "title"},          {"Author", "artist"},          {"WM/AlbumTitle", "album"},
      {"Description", "comment"},  {"WM/Genre", "genre"},         {"WM/TrackNumber", "track"},
      {"Copyright", "copyright"},  {"Rating", "rating"},          {"WM/AlbumArtist", "album_artist"},
      {"WM/Composer", "composer"}, {"WM/PartOfSet", "disc"},      {"WM/Publisher", "publisher"},
      {"WM/Language", "language"}, {"WM/EncodedBy", "encoded_by"},
  };
  for (const NameMap& map : kNames) {
    if (SameName(map.attribute, attribute)) return map.key;
  }
  // Hands back the caller's own pointer, which is valid only as long as the argument; mapped keys
  // are static strings.
  return attribute;
}

}  // namespace conversion_detail
