#pragma once
// A video file played directly (not composed by the video engine) in a
// window of the program. What an arrangement holds for its video mode;
// every call may come from any thread.

#include <cstdint>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiTypes.h"

struct SDirectVideoStreamInfo;

class IDirectVideo {
 public:
  virtual ~IDirectVideo() = default;
  virtual HRESULT InitVideoStream(const std::wstring& path) = 0;
  virtual HRESULT GetStreamInfo(SDirectVideoStreamInfo* info) = 0;
  virtual std::wstring GetVideofilePath() = 0;
  virtual int InvalidateDirect() = 0;
  // The window the video shows in (null: none, the video hidden).
  virtual int SetHwnd(HWND target) = 0;
  virtual HWND GetHwnd() = 0;
  virtual int Start() = 0;
  virtual int Pause() = 0;
  virtual int Stop() = 0;
  virtual int SetPosition(int64_t ms) = 0;
  virtual int SetFastPlay(int mode) = 0;
  virtual int SetPlaybackRate(double rate) = 0;
  virtual double GetCurrentPositionInPercent() = 0;
  // 1.0 full volume, 0 silent.
  virtual void SetVolume(float level) = 0;
  virtual int SetPositions(int64_t startMs, int64_t stopMs) = 0;
  // The length in samples at 44.1 kHz.
  virtual int GetFileLenInSamples() = 0;
  virtual int IsNotInUse() = 0;
  // The target's client rectangle and the picture's rectangle in it.
  virtual int GetUnusedBorders(RECT* client, RECT* picture) = 0;
};
