#include "video/files/MMVideoFile.h"

#include <cstring>
#include <string>

#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"
#include "video/VideoFrames.h"
#include "video/VideoSources.h"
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
  ++s_open;
  m_counted = true;
  int width = 0, height = 0;
  if (IsOvvPath(path)) {
    m_ovv = std::make_unique<COvvVideoReader>();
    SVideoFormat format;
    if (m_ovv->Open(path, &format) != 0 || format.rate <= 0) {
      Close();
      return 1;
    }
    width = format.width;
    height = format.height;
    m_rate = format.rate;
    m_frames = format.frameCount;
  } else {
    std::string host;
    m_source = std::make_unique<CVideoFrameSource>();
    if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host) || !m_source->Open(host)) {
      Close();
      return 1;
    }
    width = m_source->GetWidth();
    height = m_source->GetHeight();
    m_rate = m_source->GetFrameRate();
    if (!(m_rate > 0.0) || !(m_source->GetLengthMs() > 0.0)) {
      Close();
      return 2;
    }
    m_frames = static_cast<int64_t>(m_source->GetLengthMs() * m_rate / 1000.0 + 0.5);
  }
  m_Format.biSize = 40;
  m_Format.biWidth = width;
  m_Format.biHeight = height;
  m_Format.biPlanes = 1;
  m_Format.biBitCount = 24;
  m_Format.biCompression = BI_RGB;
  m_Format.biSizeImage = PackedPictureStride(width, 24) * static_cast<uint32_t>(height < 0 ? -height : height);
  return 0;
}

void CMMVideoFile::Close() {
  if (m_ovv) m_ovv->Close();
  m_ovv.reset();
  if (m_source) m_source->Close();
  m_source.reset();
  if (m_counted) {
    --s_open;
    m_counted = false;
  }
}

int CMMVideoFile::GetFrame(int index, void* buffer, int room) {
  if (buffer == nullptr || room <= 0 || m_frames <= 0 || (!m_source && !m_ovv)) return 0;
  if (index < 0) index = 0;
  if (m_frames <= 0x7FFFFFFF && index >= m_frames) index = static_cast<int>(m_frames - 1);
  const int rows = static_cast<int>(m_Format.biSizeImage);
  const int bytes = rows < room ? rows : room;
  if (m_ovv) {
    std::unique_ptr<BYTE[]> block(new BYTE[40 + static_cast<size_t>(rows)]);
    if (m_ovv->ReadFrame(index, block.get(), 40 + static_cast<size_t>(rows)) != 0) return 0;
    std::memcpy(buffer, block.get() + 40, static_cast<size_t>(bytes));
    return bytes + 40;
  }
  // The middle of the frame's time, so rounding never lands on its neighbour.
  const double ms = (index + 0.5) * 1000.0 / m_rate;
  BITMAPINFOHEADER* frame = m_source->GetFrame(ms);
  if (frame == nullptr) return 0;
  const bool fits = frame->biWidth == m_Format.biWidth && frame->biHeight == m_Format.biHeight;
  if (fits) std::memcpy(buffer, PackedPicturePixels(frame), static_cast<size_t>(bytes));
  ReleasePackedPicture(frame);
  return fits ? bytes + 40 : 0;
}

int CMMVideoFile::ReadFrame(int index, void* target) {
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
    if (size - at < 40 + image) break;
    std::memcpy(out + at, &format, 40);
    at += 40;
    const int got = m_file->GetFrame(i, out + at, static_cast<int>(image));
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
