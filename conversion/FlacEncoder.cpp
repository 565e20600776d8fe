/*
 * Encodes 16-bit PCM to a FLAC file, with libFLAC calling back for every write, seek and position
 * query on a Windows file handle. Open sets up the encoder and the comment block, creates the file
 * and starts the stream; Encode widens the samples and passes them on; Close completes the stream
 * and reports the outcome. The handle in Stream doubles as the open flag: Encode refuses and Close
 * does nothing while it is INVALID_HANDLE_VALUE.
 */
#include "conversion/FlacEncoder.h"

#include <FLAC++/encoder.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/detail/SettingsBytes.h"
#include "media/ContentInfo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"

namespace {

using conversion_detail::Get;
using conversion_detail::Put;

std::string Utf8(const wchar_t* text) { return sonvera::win32::WideToUtf8(text ? text : L""); }

// Owns one libFLAC metadata object, so the early returns in Open do not leak it: the next Open or
// the destructor deletes it.
struct CommentBlock {
  FLAC__StreamMetadata* block = nullptr;
  void Reset() {
    if (block) FLAC__metadata_object_delete(block);
    block = nullptr;
  }
  ~CommentBlock() { Reset(); }
};

}  // namespace

// libFLAC's stream encoder over a file of the file layer (Windows paths, the
// layer's sharing rules); the seek back at the end rewrites STREAMINFO.
class CFlacEncoder::Stream : public FLAC::Encoder::Stream {
 public:
  HANDLE file = INVALID_HANDLE_VALUE;
  // Remembers a failed write until Close, which then returns FALSE even if finish succeeds.
  bool writeFailed = false;
  // The comment block handed to libFLAC, kept until the stream is finished
  // (the encoder holds the block list until then).
  CommentBlock comments;

 protected:
  ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t /*samples*/,
                                                  uint32_t /*frame*/) override {
    DWORD written = 0;
    // A count beyond a DWORD is refused because the cast would cut it, and a short write counts as
    // a failure.
    if (bytes > 0xFFFFFFFFu || !WriteFile(file, buffer, DWORD(bytes), &written, nullptr) || written != bytes) {
      writeFailed = true;
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }
  ::FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                           : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  }
  ::FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* offset) override {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // Moving by zero from the current position changes nothing and returns where the file stands.
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = FLAC__uint64(at.QuadPart);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }
};

namespace {

bool Append(FLAC__StreamMetadata* block, const std::string& entry) {
  FLAC__StreamMetadata_VorbisComment_Entry e;
  e.length = FLAC__uint32(entry.size());
  e.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(entry.data()));
  // With the copy flag libFLAC duplicates the text, so the block does not depend on the caller's
  // strings and the const_cast leads to no write.
  return FLAC__metadata_object_vorbiscomment_append_comment(block, e, /*copy=*/true);
}

// Gives one "name=value" entry per field the tags have. The names are those the decoder's
// ApplyComment looks for, and an empty list makes Open write no comment block.
std::vector<std::string> CommentsOf(const CContentInfo& tags) {
  std::vector<std::string> entries;
  char number[16];
  if (tags.HasAlbum()) entries.push_back("album=" + Utf8(tags.GetAlbum()));
  if (tags.HasTitle()) entries.push_back("title=" + Utf8(tags.GetTitle()));
  if (tags.HasArtist()) entries.push_back("artist=" + Utf8(tags.GetArtist()));
  if (tags.HasGenre()) entries.push_back("genre=" + Utf8(tags.GetGenre()));
  if (tags.HasDate()) {
    std::snprintf(number, sizeof number, "%i", int(tags.GetYear()));
    entries.push_back(std::string("date=") + number);
  }
  if (tags.HasTrackNumber()) {
    std::snprintf(number, sizeof number, "%i", int(tags.GetTrackNumber()));
    entries.push_back(std::string("tracknumber=") + number);
  }
  if (tags.HasComment()) entries.push_back("description=" + Utf8(tags.GetComment()));
  return entries;
}

}  // namespace

CFlacEncoder::CFlacEncoder() : m_stream(std::make_unique<Stream>()) {}

CFlacEncoder::~CFlacEncoder() {
  Close();
}

BOOL CFlacEncoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) {
  if (fileName == nullptr || tags == nullptr || params == nullptr || format == nullptr) return FALSE;
  // A stream still open is completed first. Null arguments are refused before that and leave it
  // running.
  if (m_stream->file != INVALID_HANDLE_VALUE) Close();
  // Encode widens 16-bit samples only.
  if (format->wBitsPerSample != 16 || format->nChannels < 1 || format->nChannels > 8 ||
      format->nSamplesPerSec == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Copies the fixed part only; extra bytes that cbSize may announce are left behind.
  std::memcpy(&m_format, format, sizeof(WAVEFORMATEX));
  m_stream->set_channels(format->nChannels);
  m_stream->set_bits_per_sample(16);
  m_stream->set_sample_rate(format->nSamplesPerSec);
  // Zero means the length is not known yet; the real count goes into STREAMINFO when the stream is
  // finished.
  m_stream->set_total_samples_estimate(0);
  // The only field of the parameter block used here, since channels and rate come from the format.
  // It is held to 0 through 8: -3 becomes 0 and 12 becomes 8.
  int level = Get(params, flac_block::kCompression);
  m_stream->set_compression_level(uint32_t(level < 0 ? 0 : level > 8 ? 8 : level));

  CommentBlock& comments = m_stream->comments;
  comments.Reset();
  const std::vector<std::string> entries = CommentsOf(*tags);
  FLAC__StreamMetadata* list[1] = {nullptr};
  if (!entries.empty()) {
    comments.block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (comments.block == nullptr) return FALSE;
    for (const std::string& e : entries)
      if (!Append(comments.block, e)) return FALSE;
    list[0] = comments.block;
    if (!m_stream->set_metadata(list, 1)) return FALSE;
  } else {
    // An earlier Open that failed to create its file left its block set in the encoder. That block
    // has just been deleted, so the list is emptied.
    m_stream->set_metadata(list, 0);
  }

  // Created only after the setup went through, because CREATE_ALWAYS empties an existing file.
  m_stream->file =
      CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                  nullptr);
  if (m_stream->file == INVALID_HANDLE_VALUE) return FALSE;
  m_stream->writeFailed = false;
  // init already writes the stream header through write_callback, so the handle and writeFailed
  // have to be set before it.
  const bool ok = m_stream->init() == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  if (!ok) {
    m_stream->finish();  // back to the unconfigured state for the next Open
    comments.Reset();
    CloseHandle(m_stream->file);
    m_stream->file = INVALID_HANDLE_VALUE;
    return FALSE;
  }
  return TRUE;
}

BOOL CFlacEncoder::Encode(const BYTE* samples, DWORD bytes) {
  if (samples == nullptr || bytes == 0 || m_stream->file == INVALID_HANDLE_VALUE) return FALSE;
  const unsigned channels = m_format.nChannels;
  // Only whole frames are encoded: 10 bytes of stereo give 2 frames and the last 2 bytes are
  // dropped. Less than one frame succeeds without doing anything.
  const size_t frames = bytes / (2 * channels);
  const size_t values = frames * channels;
  if (frames == 0) return TRUE;
  m_values.resize(values);
  const int16_t* in = reinterpret_cast<const int16_t*>(samples);
  // libFLAC takes each sample as a 32-bit integer, whatever its depth.
  for (size_t i = 0; i < values; ++i) m_values[i] = in[i];
  return m_stream->process_interleaved(m_values.data(), uint32_t(frames)) ? TRUE : FALSE;
}

BOOL CFlacEncoder::Close() {
  if (m_stream->file == INVALID_HANDLE_VALUE) return TRUE;
  // Must precede CloseHandle: finish writes the last frame and seeks back to STREAMINFO. The later
  // steps run even when it fails, so the handle and the comment block are released either way.
  bool ok = m_stream->finish();
  ok = !m_stream->writeFailed && ok;
  if (!CloseHandle(m_stream->file)) ok = false;
  m_stream->file = INVALID_HANDLE_VALUE;
  m_stream->comments.Reset();
  // Swapping with an empty vector gives the memory back, where clear would keep it.
  std::vector<int>().swap(m_values);
  return ok ? TRUE : FALSE;
}

void CFlacEncoder::InitDefaults(BYTE* params) {
  if (params == nullptr) return;
  Put(params, flac_block::kBitsPerSample, 16);
  Put(params, flac_block::kChannels, 2);
  Put(params, flac_block::kSampleRate, 44100);
  Put(params, flac_block::kCompression, 5);
}
