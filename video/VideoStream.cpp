/*
 * Serves video frames by time through FFmpeg and adapts such streams to readers that ask for
 * frames by index. A stream is named by OpenAs, opened by Reset (which GetInfo and GetLength call
 * on demand), and must be started before GetFrame delivers. It owns one picture at a time, which
 * the reader copies into the caller's buffer. The reader keeps the stream's info from opening, and
 * uses it to turn an index into a time and to check each picture's size.
 */
#include "video/VideoStream.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"
#include "video/VideoFrames.h"

// ---- FFmpeg's decoding ----------------------------------------------------------

CFfmpegVideoStream::CFfmpegVideoStream() = default;

CFfmpegVideoStream::~CFfmpegVideoStream() { Close(); }

void CFfmpegVideoStream::ReleaseFrame() {
  if (m_picture != nullptr) ReleasePackedPicture(m_picture);
  m_picture = nullptr;
}

HRESULT CFfmpegVideoStream::Open(const std::wstring& path, int* a, int* b) {
  const HRESULT named = OpenAs(path);
  if (named != S_OK) return named;
  // Both outputs are set before the file is opened, so they hold these values even when Reset
  // fails.
  if (a != nullptr) *a = 0;
  if (b != nullptr) *b = -2;
  return Reset();
}

// Only remembers the name; the file itself is opened by Reset. Naming the same file again while it
// is open succeeds.
HRESULT CFfmpegVideoStream::OpenAs(const std::wstring& path, const GUID*, DWORD) {
  if (path.empty()) return E_FAIL;
  // Another file than the one named is refused while that one is open.
  if (m_open && path != m_path) return E_FAIL;
  m_path = path;
  return S_OK;
}

HRESULT CFfmpegVideoStream::Reset() {
  if (m_open) return S_OK;
  std::string host;
  if (m_path.empty() || !sonvera::win32::MapToHostPath(m_path, sonvera::win32::MapPurpose::Existing, host))
    return E_FAIL;
  // Built in a local, so a failed open leaves the stream closed and a later Reset can try again.
  auto frames = std::make_unique<CVideoFrameSource>();
  if (!frames->Open(host)) return E_FAIL;
  m_frames = std::move(frames);
  m_open = true;
  return S_OK;
}

// Ends the life of the picture GetFrame handed out. The path is kept, so Reset can open the same
// file again.
HRESULT CFfmpegVideoStream::Close() {
  ReleaseFrame();
  if (m_frames) m_frames->Close();
  m_frames.reset();
  m_open = false;
  m_running = false;
  return S_OK;
}

HRESULT CFfmpegVideoStream::GetInfo(SVideoStreamInfo* info) {
  if (info == nullptr) return E_POINTER;
  const HRESULT reset = Reset();
  if (reset != S_OK) return reset;
  info->kind = kKind;
  info->width = m_frames->GetWidth();
  info->height = m_frames->GetHeight();
  const double rate = m_frames->GetFrameRate();
  info->framesPerSecond = rate > 0.0 ? rate : 25.0;
  // Adding 0.5 rounds to the nearest frame: 1990 ms at 25 frames per second is 49.75, which gives
  // 50.
  info->frameCount = static_cast<int64_t>(m_frames->GetLengthMs() * info->framesPerSecond / 1000.0 + 0.5);
  return S_OK;
}

HRESULT CFfmpegVideoStream::Start() {
  // Does not open the file itself, so Reset, or a call that runs it, must come first.
  if (!m_open) return kVideoStreamNotReady;
  m_running = true;
  return S_OK;
}

HRESULT CFfmpegVideoStream::Stop() {
  if (!m_running) return kVideoStreamNotReady;
  m_running = false;
  return S_OK;
}

HRESULT CFfmpegVideoStream::GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame) {
  if (frame == nullptr || time == nullptr) return E_POINTER;
  if (!m_open || !m_running) return kVideoStreamNotReady;
  if (format != kVideoTimeFormatMs) return kVideoStreamBadTimeFormat;
  if (*time < 0) return E_FAIL;
  BITMAPINFOHEADER* picture = m_frames->GetFrame(static_cast<double>(*time));
  if (picture == nullptr) return E_FAIL;
  // The previous picture is released only once a new one exists, so a failed call leaves the last
  // frame valid.
  ReleaseFrame();
  m_picture = picture;
  if (duration != nullptr) {
    // The duration is cut to whole milliseconds, 33 at 30 frames per second. An unknown rate gives
    // 0 here, not the 25 that GetInfo assumes.
    const double rate = m_frames->GetFrameRate();
    *duration = rate > 0.0 ? static_cast<int64_t>(1000.0 / rate) : 0;
  }
  *frame = m_picture;
  return S_OK;
}

HRESULT CFfmpegVideoStream::GetLength(int kind, int format, int64_t* out) {
  if (out == nullptr) return E_POINTER;
  if (format != kVideoTimeFormatMs) return kVideoStreamBadTimeFormat;
  const HRESULT reset = Reset();
  if (reset != S_OK) return reset;
  // Kind 1 answers 0 and kind 2 the length in milliseconds; the file must open for either.
  if (kind == 1) {
    *out = 0;
    return S_OK;
  }
  if (kind == 2) {
    *out = static_cast<int64_t>(m_frames->GetLengthMs());
    return S_OK;
  }
  return E_FAIL;
}

std::unique_ptr<IOVVideoStream> CreateVideoStream(const std::wstring& path) {
  if (IsOvvPath(path)) return std::make_unique<CJpegVideoStream>();
  return std::make_unique<CFfmpegVideoStream>();
}

// ---- the readers -------------------------------------------------------------------

int CVideoStreamReader::Open(const std::wstring& path, SVideoFormat* format) {
  Close();
  if (format == nullptr) return 4;
  std::unique_ptr<IOVVideoStream> stream = MakeStream(path);
  SVideoStreamInfo info;
  // The order matters: GetInfo opens the file that OpenAs named, and Start is refused while it is
  // not open.
  if (!stream || stream->OpenAs(path) != S_OK || stream->GetInfo(&info) != S_OK || stream->Start() != S_OK)
    return 4;
  // The frame count must fit the int in the format. The negated comparison also refuses a rate
  // that is not a number.
  if (info.frameCount <= 0 || info.frameCount > std::numeric_limits<int>::max() || !(info.framesPerSecond > 0.0) ||
      info.width <= 0 || info.height == 0) {
    stream->Stop();
    return 4;
  }
  format->width = info.width;
  format->height = info.height;
  // Rounded for the format only, 29.97 to 30; ReadFrame computes times from the exact rate in
  // m_info.
  format->rate = static_cast<int>(info.framesPerSecond + 0.5);
  format->frameCount = static_cast<int>(info.frameCount);
  format->fifth = 0;
  m_info = info;
  m_stream = std::move(stream);
  return 0;
}

int CVideoStreamReader::ReadFrame(int index, BYTE* buffer, size_t size) {
  if (!m_stream || index < 0 || buffer == nullptr) return 1;
  // Aims at the middle of the frame, so cutting to whole milliseconds cannot slip into the one
  // before. At 30 frames per second frame 1 starts at 33.3 ms, and 33 would still be frame 0; the
  // middle gives 50.
  int64_t time = static_cast<int64_t>((index + 0.5) * 1000.0 / m_info.framesPerSecond);
  const BITMAPINFOHEADER* picture = nullptr;
  if (m_stream->GetFrame(kVideoTimeFormatMs, &time, nullptr, &picture) != S_OK || picture == nullptr) return 1;
  // Every frame has the stream's size: a frame of another size would not
  // fit the slot's picture.
  if (picture->biWidth != m_info.width || picture->biHeight != m_info.height) return 1;
  const size_t bytes = size_t(picture->biSize) + picture->biSizeImage;
  if (bytes > size) return 1;
  // Copied because the stream releases its picture at the next successful GetFrame.
  std::memcpy(buffer, picture, bytes);
  return 0;
}

void CVideoStreamReader::Close() {
  if (m_stream) {
    // Stop's result is ignored, since a stream that is not running just reports not ready.
    m_stream->Stop();
    m_stream->Close();
  }
  m_stream.reset();
  m_info = SVideoStreamInfo();
}

// Ignores the path, so this reader uses the JPEG stream even where CreateVideoStream would pick
// FFmpeg's.
std::unique_ptr<IOVVideoStream> COvvVideoReader::MakeStream(const std::wstring&) {
  return std::make_unique<CJpegVideoStream>();
}
