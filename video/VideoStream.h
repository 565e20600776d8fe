#pragma once
// IOVVideoStream: the decoded pictures of a video file by time, the one
// interface behind which the program's own motion-JPEG container
// (CJpegVideoStream, OvvStream.h) and every other video file (through
// FFmpeg, CFfmpegVideoStream) are read alike. Times are milliseconds (time
// format 2, the only one taken). A stream is named (Open or OpenAs),
// started, asked for frames and stopped; each has one owner.
//
// CVideoStreamReader serves a stream's frame i (the frame at the middle of
// its time) to the video slots' sources and the file-system manager's
// frame reads.

#include <cstdint>
#include <memory>
#include <string>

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
  int kind = 0;  // 1024 the program's own container, 8 a decoded file
  int width = 0;
  int height = 0;
  double framesPerSecond = 0.0;
  // The pictures the stream holds (0 when it does not say).
  int64_t frameCount = 0;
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

// The stream's second face: what its importer is.
class IOVVideoImportPlugIn {
 public:
  virtual ~IOVVideoImportPlugIn() = default;
  virtual HRESULT GetPlugInInfo(SVideoPlugInInfo* info) = 0;
};

class IOVVideoStream {
 public:
  virtual ~IOVVideoStream() = default;
  // The stream's plug-in face.
  virtual IOVVideoImportPlugIn* GetPlugIn() = 0;
  // Names the file and opens it at once.
  virtual HRESULT Open(const std::wstring& path, int* a, int* b) = 0;
  // Names the file for pictures of `subtype` (24-bit RGB is what every
  // stream here gives); it is opened when first needed.
  virtual HRESULT OpenAs(const std::wstring& path, const GUID* subtype = nullptr, DWORD flags = 0) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetInfo(SVideoStreamInfo* info) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
  // The picture shown at `*time` as a packed 24-bit bottom-up picture
  // owned by the stream, valid until the next GetFrame or the stream's end.
  virtual HRESULT GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame) = 0;
  virtual HRESULT Reserved10() = 0;
  // Kind 1: the start; kind 2: the length; in milliseconds.
  virtual HRESULT GetLength(int kind, int format, int64_t* out) = 0;
  // Opens the named file when it is not open.
  virtual HRESULT Reset() = 0;
};

class CVideoFrameSource;

// Any file FFmpeg decodes (its first video stream), kind 8. Frames before
// the start or at and past the length are refused (E_FAIL).
class CFfmpegVideoStream : public IOVVideoStream, public IOVVideoImportPlugIn {
 public:
  static constexpr int kKind = 8;
  CFfmpegVideoStream();
  ~CFfmpegVideoStream() override;
  CFfmpegVideoStream(const CFfmpegVideoStream&) = delete;
  CFfmpegVideoStream& operator=(const CFfmpegVideoStream&) = delete;

  HRESULT Open(const std::wstring& path, int* a, int* b) override;
  HRESULT OpenAs(const std::wstring& path, const GUID* subtype = nullptr, DWORD flags = 0) override;
  // Lets the file go; a later Reset opens it again.
  HRESULT Close() override;
  // Not opened (no file or one FFmpeg does not show): E_FAIL.
  HRESULT GetInfo(SVideoStreamInfo* info) override;
  // 0x80040001 while the file is not open.
  HRESULT Start() override;
  // 0x80040001 while not started.
  HRESULT Stop() override;
  HRESULT GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame) override;
  HRESULT Reserved10() override { return S_OK; }
  HRESULT GetLength(int kind, int format, int64_t* out) override;
  HRESULT Reset() override;
  IOVVideoImportPlugIn* GetPlugIn() override { return this; }
  // Like the filter-graph streams, this kind has no plug-in information.
  HRESULT GetPlugInInfo(SVideoPlugInInfo*) override { return E_FAIL; }

 private:
  void ReleaseFrame();
  std::wstring m_path;
  std::unique_ptr<CVideoFrameSource> m_frames;
  bool m_open = false;
  bool m_running = false;
  BITMAPINFOHEADER* m_picture = nullptr;
};

// The stream of a file: the program's own container for ".ovv", FFmpeg's
// decoding for every other file.
std::unique_ptr<IOVVideoStream> CreateVideoStream(const std::wstring& path);

// A reader of frame i of a stream (the frame at the middle of its time,
// so that rounding never picks its neighbour): named with OpenAs, asked
// for its size, rate and length and started; every frame has the stream's
// size. Open answers 4 for a file no stream shows or without pictures.
// The file-system manager's frame reader (CMMVideoFile, files/) opens
// its files through one.
class CVideoStreamReader : public IVideoFileReader {
 public:
  int Open(const std::wstring& path, SVideoFormat* format) override;
  int ReadFrame(int index, BYTE* buffer, size_t size) override;
  void Close() override;
  // What the stream gave at Open.
  const SVideoStreamInfo& GetInfo() const { return m_info; }
  // The open stream, null before Open and after Close.
  IOVVideoStream* GetStream() const { return m_stream.get(); }

 protected:
  virtual std::unique_ptr<IOVVideoStream> MakeStream(const std::wstring& path) { return CreateVideoStream(path); }

 private:
  std::unique_ptr<IOVVideoStream> m_stream;
  SVideoStreamInfo m_info;
};

// The reader of the program's own container alone.
class COvvVideoReader : public CVideoStreamReader {
 protected:
  std::unique_ptr<IOVVideoStream> MakeStream(const std::wstring& path) override;
};
