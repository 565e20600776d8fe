#pragma once
// CFMVideoFile: the abstract reader of a video file's pictures, the
// parallel of CFMFile for the video source reader. A reader fills the
// picture format when it opens: size 40, 1 plane, 24 bits per pixel, the
// pictures' width and height (the height may be negative for top-down
// pictures; callers use its absolute value). The duration in milliseconds
// is frame count x 1000 / frame rate.

#include <cstring>

#include "foundation/OvString.h"
#include "platform/win32/gdi/GdiTypes.h"

class CFMVideoFile {
 public:
  explicit CFMVideoFile(const OvOSAL::OvString& path) : m_strPath(path) {
    std::memset(&m_Format, 0, sizeof(m_Format));
  }
  virtual ~CFMVideoFile() = default;
  CFMVideoFile(const CFMVideoFile&) = delete;
  CFMVideoFile& operator=(const CFMVideoFile&) = delete;

  // 0 on success, otherwise an error number; fills the picture format.
  virtual int Open() = 0;
  virtual void Close() = 0;
  // Decodes picture `index` into `target` (24-bit rows of the format).
  virtual int ReadFrame(int index, void* target) = 0;
  virtual float GetFrameRate() = 0;
  virtual int GetFrameCount() = 0;

  const OvOSAL::OvString& GetPath() const { return m_strPath; }
  const BITMAPINFOHEADER& GetFormat() const { return m_Format; }
  // Frame count x 1000 / frame rate; 0 without a frame rate.
  LONGLONG GetDurationMs() {
    const float rate = GetFrameRate();
    if (!(rate > 0.0f)) return 0;
    return static_cast<LONGLONG>(static_cast<double>(GetFrameCount()) * 1000.0 / rate);
  }

 protected:
  OvOSAL::OvString m_strPath;
  BITMAPINFOHEADER m_Format;
};
