/*
 * Turns a video stream into 24-bit frames addressed by number, each handed out as a 40-byte bitmap
 * header with its pixel rows behind it. A request passes from CFileSystemVideoReader through
 * OpenVideoFile and ReadVideoFrame to CVCMFile, which owns one CMMVideoFile, which asks its stream
 * for the picture at a time worked out from the frame number. A successful open has to come first,
 * because it sets the rate, frame count and format that frame reading relies on. Two atomic
 * counters shared by the CMMVideoFile objects track living objects and open readers.
 */
#include "video/files/MMVideoFile.h"

#include <cstring>
#include <new>
#include <string>

#include "media/FileInfo.h"
#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"
#include "video/VideoFrames.h"
#include "video/VideoSources.h"
#include "video/VideoStream.h"
#include "video/files/VideoFileProbes.h"

std::atomic<int> CMMVideoFile::s_objects{0};
std::atomic<int> CMMVideoFile::s_open{0};

CMMVideoFile::CMMVideoFile(const OvOSAL::OvString& path) : CFMVideoFile(path) { ++s_objects; }

CMMVideoFile::~CMMVideoFile() {
  Close();
  --s_objects;
}

int CMMVideoFile::Open() {
  Close();
  const std::wstring path = static_cast<const wchar_t*>(m_strPath);
  // Counted before the open is tried and remembered in m_counted, so the failure paths below can
  // all go through Close and take the count back once.
  ++s_open;
  m_counted = true;
  // The program's own container through its stream, any other file
  // through FFmpeg's (the slots' reader: named for 24-bit pictures, asked
  // for its size and rate, started), then asked for its length.
  SVideoFormat format;
  if (m_reader.Open(path, &format) != 0) {
    Close();
    return 1;
  }
  const SVideoStreamInfo& info = m_reader.GetInfo();
  m_rate = info.framesPerSecond;
  m_frames = info.frameCount;
  int64_t length = 0;
  if (m_reader.GetStream()->GetLength(2, kVideoTimeFormatMs, &length) != S_OK || length <= 0) {
    Close();
    return 2;
  }
  const int width = info.width, height = info.height;
  m_Format.biSize = 40;
  m_Format.biWidth = width;
  m_Format.biHeight = height;
  m_Format.biPlanes = 1;
  m_Format.biBitCount = 24;
  m_Format.biCompression = BI_RGB;
  // The sign of a bitmap's height gives only the row order, so the size uses its magnitude.
  m_Format.biSizeImage = PackedPictureStride(width, 24) * static_cast<uint32_t>(height < 0 ? -height : height);
  return 0;
}

void CMMVideoFile::Close() {
  m_reader.Close();
  // Close can run several times on one object, from Open, CVCMFile::Close and the destructor; the
  // flag keeps s_open from dropping more than once per open.
  if (m_counted) {
    --s_open;
    m_counted = false;
  }
}

int CMMVideoFile::GetFrame(int index, void* buffer, int room) {
  IOVVideoStream* stream = m_reader.GetStream();
  if (buffer == nullptr || room <= 0 || m_frames <= 0 || stream == nullptr) return 0;
  if (index < 0) index = 0;
  // With 100 frames, index 250 becomes 99. A count above the int range needs no clamp, since no
  // int index can reach it.
  if (m_frames <= 0x7FFFFFFF && index >= m_frames) index = static_cast<int>(m_frames - 1);
  const int rows = static_cast<int>(m_Format.biSizeImage);
  const int bytes = rows < room ? rows : room;
  // The middle of the frame's time, so rounding never lands on its neighbour.
  int64_t time = static_cast<int64_t>((index + 0.5) * 1000.0 / m_rate);
  const BITMAPINFOHEADER* frame = nullptr;
  // At 25 frames per second, index 10 asks for 10.5 * 1000 / 25 = 420 ms, halfway between 400 and
  // 440.
  if (stream->GetFrame(kVideoTimeFormatMs, &time, nullptr, &frame) != S_OK || frame == nullptr) return 0;
  // The copy length comes from the format set in Open, so a picture of another size is refused.
  if (frame->biWidth != m_Format.biWidth || frame->biHeight != m_Format.biHeight) return 0;
  std::memcpy(buffer, reinterpret_cast<const BYTE*>(frame) + frame->biSize, static_cast<size_t>(bytes));
  return bytes + 40;
}

int CMMVideoFile::ReadFrame(int index, void* target) {
  // A copied frame gives at least 41, header share included, so any positive result is success.
  // The target must hold the whole image size.
  return GetFrame(index, target, static_cast<int>(m_Format.biSizeImage)) > 0 ? 0 : 1;
}

int CVCMFile::Open(const wchar_t* path, SVCMFileInfo* info) {
  Close();
  if (path == nullptr || *path == 0) return 3;
  m_path = path;
  if (!IsImportableVideoFile(path)) return 4;
  m_file = std::make_unique<CMMVideoFile>(OvOSAL::OvString(path));
  const int result = m_file->Open();
  if (result != 0) {
    // Dropping the object on failure keeps the rule that a non-null m_file is an open one.
    m_file.reset();
    return result;
  }
  if (info != nullptr) {
    const BITMAPINFOHEADER& f = m_file->GetFormat();
    info->width = f.biWidth;
    info->height = f.biHeight < 0 ? -f.biHeight : f.biHeight;
    info->frameRate = m_file->GetFrameRate();
    info->frameCount = m_file->GetFrameCount();
  }
  return 0;
}

size_t CVCMFile::ReadFrames(int first, int last, void* buffer, size_t size) {
  if (!m_file || buffer == nullptr) return 0;
  const BITMAPINFOHEADER& format = m_file->GetFormat();
  const size_t image = format.biSizeImage;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t at = 0;
  for (int i = first; i <= last; ++i) {
    // The subtraction cannot wrap, because `at` grows only by blocks that were found to fit. With
    // 100-byte images and 300 bytes of room, two blocks of 140 are written, 20 bytes remain and
    // the result is 280.
    if (size - at < 40 + image) break;
    std::memcpy(out + at, &format, 40);
    at += 40;
    const int got = m_file->GetFrame(i, out + at, static_cast<int>(image));
    // The block is kept and blanked, so later frames stay at their expected offsets.
    if (got <= 0) std::memset(out + at, 0, image);
    at += image;
  }
  return at;
}

const BITMAPINFOHEADER* CVCMFile::GetFrameFormat() const { return m_file ? &m_file->GetFormat() : nullptr; }

void CVCMFile::Close() {
  if (m_file) m_file->Close();
  m_file.reset();
}

int OpenVideoFile(const CFileInfo* record, CVCMFile** reader, int, SVideoFileFormat* format, int) {
  if (record == nullptr || reader == nullptr) return 1;
  *reader = nullptr;
  if (record->GetFileType() == 32) return 24;
  const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
  if (path.empty()) return 3;
  auto* opened = new (std::nothrow) CVCMFile();
  if (opened == nullptr) return 5;
  SVCMFileInfo info;
  if (opened->Open(path.c_str(), &info) != 0) {
    delete opened;
    return 4;
  }
  if (format != nullptr) {
    format->width = info.width;
    format->height = info.height;
    // Adding a half before the cut rounds to the nearest whole rate: 29.97 becomes 30.
    format->rate = static_cast<int>(info.frameRate + 0.5f);
    format->frameCount = info.frameCount;
    format->fifth = 0;
  }
  *reader = opened;
  return 0;
}

int ReadVideoFrame(CVCMFile* reader, int first, int count, void* buffer, size_t size) {
  if (reader == nullptr || buffer == nullptr || count <= 0 || first < 0) return 1;
  const BITMAPINFOHEADER* frameFormat = reader->GetFrameFormat();
  if (frameFormat == nullptr) return 1;
  const size_t each = sizeof(BITMAPINFOHEADER) + frameFormat->biSizeImage;
  // Dividing the room avoids the overflow that multiplying the count could cause; `each` is never
  // zero because it includes the header.
  if (size / each < static_cast<size_t>(count)) return 1;
  // ReadFrames counts zero-filled frames as written, so 0 here means that all blocks are in place,
  // not that each picture was decoded.
  return reader->ReadFrames(first, first + count - 1, buffer, size) == each * static_cast<size_t>(count) ? 0 : 1;
}

void CloseVideoFile(CVCMFile* reader) {
  if (reader == nullptr) return;
  reader->Close();
  delete reader;
}

int CFileSystemVideoReader::Open(const std::wstring& path, SVideoFormat* format) {
  Close();
  if (format == nullptr || path.empty()) return 1;
  CFileInfo record;
  record.SetPathString(path.c_str());
  SVideoFileFormat opened;
  // Close has left m_reader null and OpenVideoFile sets it only on success, so after a failure
  // ReadFrame simply returns 1.
  const int result = OpenVideoFile(&record, &m_reader, 0, &opened, 0);
  if (result != 0) return result;
  format->width = opened.width;
  format->height = opened.height;
  format->rate = opened.rate;
  format->frameCount = opened.frameCount;
  format->fifth = opened.fifth;
  return 0;
}

int CFileSystemVideoReader::ReadFrame(int index, BYTE* buffer, size_t size) {
  return m_reader != nullptr ? ReadVideoFrame(m_reader, index, 1, buffer, size) : 1;
}

void CFileSystemVideoReader::Close() {
  CloseVideoFile(m_reader);
  m_reader = nullptr;
}
