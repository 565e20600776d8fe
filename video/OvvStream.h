#pragma once
// The program's own motion-JPEG container (".ovv"): a 64-bit chunk tree
// ("OVRIFF64" of form "OVJVID64") with a 64-byte header ("OVJVHD64"), a
// frame index of frame count + 1 file offsets ("OVJVFT64") and, at those
// offsets, frames of a 16-byte prefix followed by one JPEG picture.
// CJpegVideoStream hands out the decoded frame of a time in milliseconds;
// COvvVideoReader serves it to the video slots' sources.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Windows.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoSources.h"

// Answers of the stream's calls besides S_OK, E_POINTER and E_FAIL.
constexpr HRESULT kVideoStreamNotReady = static_cast<HRESULT>(0x80040001u);  // not opened or not started
constexpr HRESULT kVideoStreamBadTimeFormat = static_cast<HRESULT>(0x80040003u);
// The only time format the streams take: milliseconds.
constexpr int kVideoTimeFormatMs = 2;

// What GetInfo fills.
struct SVideoStreamInfo {
  int kind = 0;  // 1024 for this container
  int width = 0;
  int height = 0;
  double framesPerSecond = 0.0;
};

// What GetPlugInInfo fills.
struct SVideoPlugInInfo {
  int size = 0;
  GUID id{};
  int count = 0;
  std::wstring spare;
  std::wstring formatName;
  std::wstring description;
};

class CJpegVideoStream {
 public:
  static constexpr int kHeaderBytes = 64;
  static constexpr int kFramePrefix = 16;
  static constexpr int kKind = 1024;

  CJpegVideoStream() = default;
  ~CJpegVideoStream();
  CJpegVideoStream(const CJpegVideoStream&) = delete;
  CJpegVideoStream& operator=(const CJpegVideoStream&) = delete;

  // Names the file and opens it at once; a and b become 0 and -2.
  HRESULT Open(const std::wstring& path, int* a, int* b);
  // Names the file; it is opened by Start. A second name that is not the
  // first (case aside) is refused.
  HRESULT OpenAs(const std::wstring& path);
  HRESULT Close() { return S_OK; }
  HRESULT GetInfo(SVideoStreamInfo* info);
  // The first Start reads the frame index and makes the read buffer; a
  // second one while started fails and closes the stream.
  HRESULT Start();
  HRESULT Stop();
  // The frame of `*time` (milliseconds) as a packed 24-bit picture owned by
  // the stream, valid until the next GetFrame or the stream's end.
  HRESULT GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame);
  HRESULT Reserved10() { return E_FAIL; }
  // Kind 1: the start (0); kind 2: the length in milliseconds.
  HRESULT GetLength(int kind, int format, int64_t* out);
  // Opens the file and reads its header unless that is done.
  HRESULT Reset();
  static HRESULT GetPlugInInfo(SVideoPlugInInfo* info);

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

// A video slot's reader over CJpegVideoStream: frame i is the stream's
// frame at the middle of its time.
class COvvVideoReader : public IVideoFileReader {
 public:
  int Open(const std::wstring& path, SVideoFormat* format) override;
  int ReadFrame(int index, BYTE* buffer, size_t size) override;
  void Close() override;

 private:
  std::unique_ptr<CJpegVideoStream> m_stream;
};

// True for a path whose extension is ".ovv" (case aside).
bool IsOvvPath(const std::wstring& path);
