#pragma once
// The program's own motion-JPEG container (".ovv"): a 64-bit chunk tree
// ("OVRIFF64" of form "OVJVID64") with a 64-byte header ("OVJVHD64"), a
// frame index of frame count + 1 file offsets ("OVJVFT64") and, at those
// offsets, frames of a 16-byte prefix followed by one JPEG picture.
// CJpegVideoStream hands out the decoded frame of a time in milliseconds
// (an IOVVideoStream, VideoStream.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Windows.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoSources.h"
#include "video/VideoStream.h"

class CJpegVideoStream : public IOVVideoStream, public IOVVideoImportPlugIn {
 public:
  static constexpr int kHeaderBytes = 64;
  static constexpr int kFramePrefix = 16;
  static constexpr int kKind = 1024;

  CJpegVideoStream() = default;
  ~CJpegVideoStream() override;
  CJpegVideoStream(const CJpegVideoStream&) = delete;
  CJpegVideoStream& operator=(const CJpegVideoStream&) = delete;

  // Names the file and opens it at once; a and b become 0 and -2.
  HRESULT Open(const std::wstring& path, int* a, int* b) override;
  // Names the file; it is opened by Start. A second name that is not the
  // first (case aside) is refused. The pictures are 24-bit whatever the
  // subtype asks.
  HRESULT OpenAs(const std::wstring& path, const GUID* subtype = nullptr, DWORD flags = 0) override;
  HRESULT Close() override { return S_OK; }
  HRESULT GetInfo(SVideoStreamInfo* info) override;
  // The first Start reads the frame index and makes the read buffer; a
  // second one while started fails and closes the stream.
  HRESULT Start() override;
  HRESULT Stop() override;
  // The frame of `*time` (milliseconds) as a packed 24-bit picture owned by
  // the stream, valid until the next GetFrame or the stream's end.
  HRESULT GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame) override;
  HRESULT Reserved10() override { return E_FAIL; }
  // Kind 1: the start (0); kind 2: the length in milliseconds.
  HRESULT GetLength(int kind, int format, int64_t* out) override;
  // Opens the file and reads its header unless that is done.
  HRESULT Reset() override;
  IOVVideoImportPlugIn* GetPlugIn() override { return this; }
  // "OVV", "Internal OVV Import".
  HRESULT GetPlugInInfo(SVideoPlugInInfo* info) override;

  int64_t GetFrameCount() const { return m_frameCount; }
  // How often a frame read had to move the file position (the file is
  // read in order without moving).
  int GetSeekCount() const { return m_seeks; }

 private:
  void Free();
  bool ReadHeaderAndIndex(bool index);
  bool ReadFrameBytes(int64_t n, uint32_t* size);
  bool Decode(uint32_t size);

  // The file's name as UTF-8, at most 259 bytes.
  std::string m_fileName;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::unique_ptr<uint8_t[]> m_header;
  std::vector<uint64_t> m_index;
  bool m_indexRead = false;
  BITMAPINFOHEADER* m_picture = nullptr;
  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_bufferSize = 0;
  volatile LONG m_startCount = 0;
  volatile LONG m_openCount = 0;
  // Header values, checked when read.
  int64_t m_frameCount = 0;
  uint32_t m_largestFrame = 0;
  double m_framesPerSecond = 0.0;
  int m_width = 0;
  int m_height = 0;
  // Where the frame read last ended (-1: the position is unknown).
  int64_t m_nextOffset = -1;
  int m_seeks = 0;
};

// True for a path whose extension is ".ovv" (case aside).
bool IsOvvPath(const std::wstring& path);
