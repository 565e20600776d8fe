#pragma once
// CVideoFrameSource: the pictures of a video file's first video stream for
// positions in milliseconds, decoded through FFmpeg (loaded at run time)
// and handed out as packed 24-bit pictures (bottom-up BGR rows, the form
// the video engine's readers use). A deck's AVI tracks show their file
// through one.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/gdi/GdiTypes.h"

class CVideoFrameSource {
 public:
  CVideoFrameSource();
  ~CVideoFrameSource();
  CVideoFrameSource(const CVideoFrameSource&) = delete;
  CVideoFrameSource& operator=(const CVideoFrameSource&) = delete;

  // Opens a host file. False (and closed) for a file that is not there,
  // has no video stream, no decoder for it, a pixel format it cannot show
  // or whose first picture does not decode.
  bool Open(const std::string& hostPath);
  void Close();
  bool IsOpen() const;
  int GetWidth() const;
  int GetHeight() const;
  double GetFrameRate() const;
  // The stream's length in milliseconds (0 when the file does not say).
  double GetLengthMs() const;
  // The index of the picture shown at `ms`.
  int64_t FrameIndexAt(double ms) const;
  // The picture shown at `ms` (free it with ReleasePackedPicture), or
  // null past the stream's end, before its start or when decoding fails.
  BITMAPINFOHEADER* GetFrame(double ms);
  // The index of the picture GetFrame gave last (-1 none).
  int64_t GetLastIndex() const;

 private:
  struct State;
  std::unique_ptr<State> m_p;
};
