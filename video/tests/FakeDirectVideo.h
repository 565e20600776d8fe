#pragma once
// A direct-video player for tests: it opens what it is given (or answers
// the log's open result), shows nothing, and keeps in its log what was
// asked of it.

#include <memory>
#include <string>

#include "video/direct/IDirectVideo.h"

namespace videotest {

struct SFakeDirectVideoLog {
  int live = 0;
  HRESULT openResult = S_OK;
  std::wstring opened;
  float volume = -1.0f;
  HWND window = nullptr;
  int windowCalls = 0;
};

class CFakeDirectVideo final : public IDirectVideo {
 public:
  explicit CFakeDirectVideo(SFakeDirectVideoLog& log) : m_log(log) { ++m_log.live; }
  ~CFakeDirectVideo() override { --m_log.live; }
  HRESULT InitVideoStream(const std::wstring& path) override {
    m_log.opened = path;
    return m_log.openResult;
  }
  HRESULT GetStreamInfo(SDirectVideoStreamInfo*) override { return E_FAIL; }
  std::wstring GetVideofilePath() override { return m_log.opened; }
  int InvalidateDirect() override { return 0; }
  int SetHwnd(HWND target) override {
    m_log.window = target;
    ++m_log.windowCalls;
    return 0;
  }
  HWND GetHwnd() override { return m_log.window; }
  int Start() override { return 1; }
  int Pause() override { return 1; }
  int Stop() override { return 1; }
  int SetPosition(int64_t) override { return 1; }
  int SetFastPlay(int) override { return 1; }
  int SetPlaybackRate(double) override { return 1; }
  double GetCurrentPositionInPercent() override { return 0.0; }
  void SetVolume(float level) override { m_log.volume = level; }
  int SetPositions(int64_t, int64_t) override { return 1; }
  int GetFileLenInSamples() override { return 123456; }
  int IsNotInUse() override { return 0; }
  // A 160 × 90 window with the picture between x 20 and 140.
  int GetUnusedBorders(RECT* client, RECT* picture) override {
    *client = RECT{0, 0, 160, 90};
    *picture = RECT{20, 0, 140, 90};
    return 1;
  }

 private:
  SFakeDirectVideoLog& m_log;
};

}  // namespace videotest
