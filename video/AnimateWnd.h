#pragma once
// The child window the video engine's pictures are shown in. Every such
// window is a video target: the engine thread has the engine compose the
// next frame into the window's work buffers (Render), the finished frame
// becomes the display buffer and the window is invalidated; its paint
// copies the display buffer 1:1 to the screen. Mouse input goes to the
// engine's current mode.
//
// Three packed 24-bit buffers of the client size: buffer 0 and 1 are the
// engine's work buffers A and B, buffer 2 the one shown. They are made and
// freed on the GUI thread only; the video lock (one for every window of the
// process, recursive) guards the three pointers.
//
// One composition per painted frame: Render sets the process-wide pending
// flag, the paint clears it; while it is set no window composes again.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/VideoComposition.h"
#include "video/VideoTargets.h"
#include "video/VideoWindowServices.h"

class CVideoEngine;
class CExclSurface;
// The track block (video/dialogs/VideoDlg.h; its effect entries and the
// arrangement's chunk reader in video/VideoTrackParams.h).
struct SVideoTrackParams;
using VideoTrackParams = SVideoTrackParams;

// The program's side of direct video in the video windows (installed at
// start-up): while the windows do not show the engine's frames, the top
// target's paint hands its window to the playing deck's direct video and
// paints only the borders that video leaves free.
class IAnimateWndDirectVideoHost {
 public:
  virtual ~IAnimateWndDirectVideoHost() = default;
  // Video windows draw what the engine composes (no deck plays direct
  // video).
  virtual int IsEngineOutput() = 0;
  // Any deck of the player plays.
  virtual int IsAnyPlayerActive() = 0;
  // Under the first playing deck's lock, waiting up to `waitMs`: shows the
  // direct-video window, has the deck's direct video use `window` and gives
  // the window's client rectangle and the picture's rectangle in it. 1
  // done, 0 when the lock was not had in time, -1 without direct video.
  virtual int AttachDirectVideo(HWND window, DWORD waitMs, RECT* client, RECT* picture) = 0;
};
void SetAnimateWndDirectVideoHost(IAnimateWndDirectVideoHost* host);
IAnimateWndDirectVideoHost* GetAnimateWndDirectVideoHost();

class CAnimateWnd : public CWnd, public CVideoTarget {
 public:
  CAnimateWnd();
  ~CAnimateWnd() override;
  CAnimateWnd(const CAnimateWnd&) = delete;
  CAnimateWnd& operator=(const CAnimateWnd&) = delete;

  // A child window of `parent` at `rect` (parent's client coordinates).
  BOOL CreateScreen(CWnd* parent, const RECT& rect, UINT id);

  // The listeners told when the wheel turned over the window (forwarded to
  // the engine); the photo-effect hub's joins at construction.
  void AddZoomListener(IZoomFxListener* listener);
  void RemoveZoomListener(IZoomFxListener* listener);
  // The owner gets the screen's key messages; priority 1 is the window that
  // composes and draws (the target manager picks the highest).
  // With `params`, the window shows that track block (all its bytes).
  void Attach(CWnd* owner, int priority, const VideoTrackParams* params = nullptr);

  // The track block the window shows. New settings keep the window's play
  // word (byte 28) and animation rate (byte 32); a new position takes only
  // the position override and its position (bytes 44 and 48) and repaints.
  const VideoTrackParams& GetTrackParams() const { return *m_params; }
  void SetTrackParams(const VideoTrackParams& params);
  void SetPlaybackPosition(const VideoTrackParams& params);
  // Bit 0 of the block's state flags.
  void SetAnimating(bool on);
  void SetEffectFlags(int flags);
  // Posted by the video dialog: 1226 animates at the rate in wparam (a
  // still track, mode bit 0x01 or 0x40, is repainted instead), 1227 stops.
  static constexpr UINT kMsgAnimate = WM_USER + 202;
  static constexpr UINT kMsgStopAnimate = WM_USER + 203;
  // Block offsets the window reads and writes beyond the dialog's.
  static constexpr int kPlayWord0 = 28;
  static constexpr int kAnimationRate = 32;
  void SetPriority(int priority) { m_priority.store(priority); }
  void EnableTarget() { m_enabled.store(1); }
  void DisableTarget() { m_enabled.store(0); }
  int IsTargetEnabled() const { return m_enabled.load(); }
  // The skin's background colour; false for none (black).
  bool GetBackgroundColor(COLORREF* out) const;
  void SetBackgroundColor(COLORREF colour);
  // Ready and visible.
  int IsVisibleAndReady();
  int IsReady() const { return m_ready.load(); }

  // ---- IVideoTarget (engine thread, under the target manager's lock) ----
  int IsActive() override;
  int RenderFrame(CVideoEngine* engine) override;
  void PassFrameTo(IVideoTarget* other) override;
  void ReceiveFrame(const BITMAPINFOHEADER* frame) override;
  int GetPriority() override { return m_priority.load(); }
  HWND GetWindowHandle() override { return m_hWnd; }
  void Refresh() override;

  // The idle cursor: 2.5 s after the pointer last moved, pressed or turned
  // the wheel over the window, the cursor is hidden while it stays there.
  // The mouse is not captured on hiding (a capture would take the clicks
  // meant for other windows); instead the same timer then watches the
  // pointer and shows the cursor again once it moved or left the window.
  static constexpr UINT kTimerIdleCursor = 117;
  static constexpr UINT kIdleCursorMs = 2500;
  static constexpr UINT kCursorWatchMs = 200;
  void RestartCursorTimer();
  void HideIdleCursor();
  // Shows a hidden cursor and stops the timer; ShowHiddenCursor only shows.
  void ShowCursorNow();
  void ShowHiddenCursor();
  int IsCursorHidden() const { return m_cursorHidden ? 1 : 0; }
  // The window's activation changed: an inactive window shows the cursor.
  void OnActiveChanged(int active);
  // The mouse goes to this window while a button is held (and comes back
  // with the release); the idle cursor does not capture it.
  virtual void CaptureMouse();
  virtual void ReleaseMouse();

  // Exclusive full-screen output: the frames go to an exclusive surface
  // over the display the full-screen options chose, in the mode they chose
  // (the buffers take the surface's size), instead of into this window.
  // False (the window stays on its own drawing) when the surface cannot
  // start; it showed why. The end gives the window its own buffers back.
  bool StartExclusiveOutput(bool useChosenDevice);
  void EndExclusiveOutput();
  CExclSurface* GetExclusiveOutput() { return m_exclusive.get(); }

  // The screen mode the window shows its pictures in: kScreenFull for a
  // window that covers the screen, kScreenExclusive while its frames go to
  // an exclusive surface. Non-zero with *mode set when it has one; 0 (and
  // *mode untouched) for a plain window.
  enum EScreenMode { kScreenWindowed = 0, kScreenFull = 1, kScreenExclusive = 2 };
  virtual int GetScreenMode(int* mode) const;

  // The pixel at (x, y) from the top of the display buffer (blue, green,
  // red); false without one.
  bool GetDisplayPixel(int x, int y, BYTE bgr[3]);
  // The process-wide pending flag (set by a composition, cleared by paint).
  static int IsFramePending();
  static void ClearFramePending();
  // The lock of every window's buffers.
  static std::recursive_mutex& VideoLock();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Left and right button presses and releases in client coordinates,
  // before the engine gets them; true when handled (the engine then does
  // not get it).
  virtual bool OnButton(UINT message, UINT flags, POINT client) {
    (void)message;
    (void)flags;
    (void)client;
    return false;
  }

 private:
  void OnSizeChanged(int width, int height);
  // New buffers of the client's size, or the exclusive surface's.
  void RebuildBuffers();
  // While a deck's direct video shows, the exclusive surface steps aside
  // (the video draws into this window); it comes back with the engine's
  // frames.
  void ShowExclusiveOutput(bool show);
  void OnPaint();
  // The direct-video paint of the top target; true when it painted.
  bool PaintDirectVideo(HDC dc, const RECT& client);
  void DrawFrame(HDC dc);
  void ClearBuffers();
  void ClearBuffer(BITMAPINFOHEADER* buffer);
  void ReleaseBuffers();
  // False when nothing was forwarded (no engine, or the window disabled).
  bool Forward(UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<VideoTrackParams> m_params;
  CWnd* m_pOwner = nullptr;
  std::atomic<int> m_priority{1};
  std::atomic<int> m_enabled{1};
  std::atomic<int> m_ready{0};
  std::atomic<int> m_width{0};
  std::atomic<int> m_height{0};
  int m_buffersCleared = 0;
  bool m_leftDown = false;
  bool m_cursorHidden = false;
  POINT m_lastMouse{-1, -1};
  POINT m_hiddenAt{0, 0};
  bool m_hasBackground = false;
  COLORREF m_background = 0;
  BITMAPINFOHEADER* m_buffers[3] = {nullptr, nullptr, nullptr};
  SVideoTargetPicture m_picture;
  std::unique_ptr<CExclSurface> m_exclusive;
  std::mutex m_zoomListenersLock;
  std::vector<IZoomFxListener*> m_zoomListeners;
};

// The screen of a dialog (the video monitor): its button presses and
// releases reach the owner first, in the owner's client coordinates.
class IAnimateDlgOwner {
 public:
  virtual ~IAnimateDlgOwner() = default;
  // True when the owner handled the message.
  virtual bool OnScreenButton(UINT message, UINT flags, POINT ownerClient) = 0;
};

class CAnimateDlgWnd : public CAnimateWnd {
 public:
  explicit CAnimateDlgWnd(IAnimateDlgOwner* owner) : m_pDlgOwner(owner) {}

 protected:
  bool OnButton(UINT message, UINT flags, POINT client) override;

 private:
  IAnimateDlgOwner* m_pDlgOwner;
};
