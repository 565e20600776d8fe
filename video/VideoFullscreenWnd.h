#pragma once
// The full-screen video window: a borderless top-level window over the
// whole screen (the display's mode stays as it is) that shows the engine's
// frames. While it shows it is the video target of the highest priority
// (priority 1, the one that composes and draws; the window it replaces is
// set back to 0 and gets the frames as a copy). Mouse input goes to the
// engine's mode like on every video window; Escape ends full screen, other
// keys go to the owner. On the end the replaced window's priority comes
// back and the listener gets `kMsgFullscreenVideoClosed`.
//
// GUI thread only, except the video target calls (engine thread).

#include "video/AnimateWnd.h"

// Posted to the listener when the full-screen window has gone (wParam 0).
constexpr UINT kMsgFullscreenVideoClosed = WM_USER + 1396;

class CVideoFullscreenWnd : public CAnimateWnd {
 public:
  CVideoFullscreenWnd() { DisableTarget(); }

  // Covers the screen and becomes the drawing target, owned by `owner`
  // (which gets the keys). `replaced` (may be null) is the window that drew
  // before; it is kept as a copy target at priority 0 until the end; the
  // listener (may be null) hears of the end. False when the window cannot
  // be made.
  bool Open(CWnd* owner, CWnd* listener, CAnimateWnd* replaced);
  // Hides the window, gives the replaced window its priority back and tells
  // the listener. Nothing when not open.
  void Close();
  bool IsOpen() const { return m_open; }
  // Full screen while open (exclusive while its frames go to an exclusive
  // surface); a closed window has no screen mode.
  int GetScreenMode(int* mode) const override {
    if (!m_open && CAnimateWnd::GetScreenMode(nullptr) == 0) return 0;
    if (mode != nullptr && CAnimateWnd::GetScreenMode(mode) == 0) *mode = kScreenFull;
    return 1;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* m_pListener = nullptr;
  CAnimateWnd* m_pReplaced = nullptr;
  int m_replacedPriority = 1;
  bool m_open = false;
};
