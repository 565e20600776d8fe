#pragma once
// CMMVideoFile: the pictures of a video file for the file-system manager's
// frame reading, through the file's video stream (VideoStream.h): the
// program's own ".ovv" videos through their stream, any other file the
// video decoder opens through FFmpeg's. Frames are 24-bit
// bottom-up rows in the format's size.
//
// CVCMFile: the cache object of the frame read-ahead that holds one; it
// reads ranges of frames as header-and-pixels blocks one after the other.

#include <atomic>
#include <memory>
#include <string>

#include "foundation/FMVideoFile.h"
#include "video/VideoSources.h"
#include "video/VideoStream.h"

class IOVVideoStream;

class CMMVideoFile : public CFMVideoFile {
 public:
  explicit CMMVideoFile(const OvOSAL::OvString& path);
  ~CMMVideoFile() override;

  // 0; 1 when no reader opens the file; 2 when it has no length.
  int Open() override;
  void Close() override;
  // Frame `index` into `target` (room for the format's image size); 0 on
  // success.
  int ReadFrame(int index, void* target) override;
  float GetFrameRate() override { return static_cast<float>(m_rate); }
  int GetFrameCount() override { return static_cast<int>(m_frames & 0x7FFFFFFF); }

  // The pixel rows of frame `index` (an index at or past the count reads
  // the last frame), at most `room` bytes; the bytes written + 40 (the
  // header the caller puts in front), 0 when no frame came.
  int GetFrame(int index, void* buffer, int room);

  static int LivingObjects() { return s_objects.load(); }
  static int OpenReaders() { return s_open.load(); }

 private:
  CVideoStreamReader m_reader;
  double m_rate = 25.0;
  int64_t m_frames = 0;
  bool m_counted = false;
  static std::atomic<int> s_objects;
  static std::atomic<int> s_open;
};

struct SVCMFileInfo {
  int width = 0;
  int height = 0;
  float frameRate = 0.0f;
  int frameCount = 0;
};

class CVCMFile {
 public:
  CVCMFile() = default;
  ~CVCMFile() { Close(); }
  CVCMFile(const CVCMFile&) = delete;
  CVCMFile& operator=(const CVCMFile&) = delete;

  // 0; 3 without a path; 4 for a file no reader takes; else the file's
  // own error.
  int Open(const wchar_t* path, SVCMFileInfo* info);
  // Frames first … last, each the 40-byte format and its pixels, into
  // `buffer` (`size` bytes); a frame that cannot be read is zeros. Stops
  // at the first frame that does not fit. The bytes written.
  size_t ReadFrames(int first, int last, void* buffer, size_t size);
  const BITMAPINFOHEADER* GetFrameFormat() const;
  void Close();

 private:
  std::wstring m_path;
  std::unique_ptr<CMMVideoFile> m_file;
};

// The file-system manager's frame access to a video file: the file of a
// media record opened as a frame reader, its frames read in ranges, and the
// reader closed again. The five values of the format record: width,
// height, rate (frames per second, rounded), frame count, 0.
class CFileInfo;
struct SVideoFileFormat {
  int width = 0;
  int height = 0;
  int rate = 0;
  int frameCount = 0;
  int fifth = 0;
};
// 0 with `*reader` a new reader of the record's file and `format` filled;
// 1 without a record or reader pointer, 24 for a record of file kind 32,
// 3 for a record without a path, 5 when no reader can be made, 4 when the
// file does not open or no video reader takes it (`*reader` is then null).
int OpenVideoFile(const CFileInfo* record, CVCMFile** reader, int reserved, SVideoFileFormat* format, int flag);
// Frames first .. first + count - 1 into `buffer`, each its 40-byte format
// and its pixels; 0 when all of them were written, 1 for missing
// arguments, no frames or a buffer too small for them. The read is done on
// the calling thread.
int ReadVideoFrame(CVCMFile* reader, int first, int count, void* buffer, size_t size);
// Closes and deletes the reader.
void CloseVideoFile(CVCMFile* reader);

// The video slots' reader (the default of SetVideoFileReaderFactory): a
// file opened through the file-system manager's frame access above, each
// frame read as one range.
class CFileSystemVideoReader : public IVideoFileReader {
 public:
  ~CFileSystemVideoReader() override { Close(); }
  int Open(const std::wstring& path, SVideoFormat* format) override;
  int ReadFrame(int index, BYTE* buffer, size_t size) override;
  void Close() override;

 private:
  CVCMFile* m_reader = nullptr;
};
