/*
 * Shows the video engine's composed frames in a child window, or makes way there for a deck's
 * direct video. RenderFrame lets the engine compose into two work buffers, swaps the finished one
 * into the display slot m_buffers[2] and invalidates the window; OnPaint then draws that slot and
 * clears the pending flag, which allows the next composition. The buffers and the exclusive
 * surface are used under one process-wide recursive lock, since painting and composing may run on
 * different threads. Window messages also drive the rest: resizing rebuilds the buffers, mouse
 * input goes to the engine and restarts the idle cursor timer, and destruction releases
 * everything.
 */
#include "video/AnimateWnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/Dc.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Timers.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/VideoEngine.h"
#include "video/VideoImageScaler.h"
#include "video/VideoTrackParams.h"
#include "video/dialogs/VideoDlg.h"
#include "visuals/pictures/IplBinding.h"
#include "video/direct/DirectVideoThread.h"
#include "video/ExclusiveFullscreen.h"

namespace {

// One flag for all windows: a frame composed for one holds back RenderFrame in the others too,
// until a paint or ClearFramePending resets it.
std::atomic<int> g_framePending{0};
std::atomic<IAnimateWndDirectVideoHost*> g_directVideoHost{nullptr};


// A negative biHeight, which marks a top-down DIB, counts as no pixels; the row arithmetic in
// GetDisplayPixel relies on bottom-up pictures.
bool HasPixels(const BITMAPINFOHEADER* buffer) {
  return buffer != nullptr && buffer->biWidth > 0 && buffer->biHeight > 0;
}

// The casts to short keep the sign. With the mouse captured the pointer may be left of or above
// the window: a low word of 0xFFFB must become -5, not 65531.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

void SetAnimateWndDirectVideoHost(IAnimateWndDirectVideoHost* host) { g_directVideoHost.store(host); }
IAnimateWndDirectVideoHost* GetAnimateWndDirectVideoHost() { return g_directVideoHost.load(); }

// Recursive because locked methods call one another: RebuildBuffers holds it while ClearBuffers
// takes it again. Never deleting it keeps it valid for threads or static destructors that run late
// at exit.
std::recursive_mutex& CAnimateWnd::VideoLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // lives as long as the process
  return *lock;
}

int CAnimateWnd::IsFramePending() { return g_framePending.load(); }
void CAnimateWnd::ClearFramePending() { g_framePending.store(0); }

CAnimateWnd::CAnimateWnd() : m_params(std::make_unique<VideoTrackParams>()) {
  static_assert(SVideoTrackParams::kBytes == video_track::kBlockBytes, "the window shows whole track blocks");
  // The skin's background ("BackgroundColor" of [Video] in its Surface.ini);
  // a colour with a component 0 is none, as SetBackgroundColor has it.
  std::vector<int> rgb;
  // The range is tested before RGB() because that macro cuts each value to a byte: 300 would
  // otherwise pass as 44.
  if (ReadSkinIntValues(L"Video", L"BackgroundColor", rgb) && rgb.size() >= 3 && rgb[0] > 0 && rgb[0] < 256 &&
      rgb[1] > 0 && rgb[1] < 256 && rgb[2] > 0 && rgb[2] < 256)
    SetBackgroundColor(RGB(rgb[0], rgb[1], rgb[2]));
  if (IZoomFxListener* hub = GetVideoZoomListener()) AddZoomListener(hub);
}

// A listener is entered once however often it is added, so a single removal is enough. Only the
// pointer is kept, so it must be removed before the listener dies.
void CAnimateWnd::AddZoomListener(IZoomFxListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(m_zoomListenersLock);
  if (std::find(m_zoomListeners.begin(), m_zoomListeners.end(), listener) == m_zoomListeners.end())
    m_zoomListeners.push_back(listener);
}

void CAnimateWnd::RemoveZoomListener(IZoomFxListener* listener) {
  std::lock_guard<std::mutex> hold(m_zoomListenersLock);
  m_zoomListeners.erase(std::remove(m_zoomListeners.begin(), m_zoomListeners.end(), listener), m_zoomListeners.end());
}

CAnimateWnd::~CAnimateWnd() {
  // Out of the target list first: once this returns, the engine thread is
  // in none of this window's target calls and starts no new one.
  if (CVideoTargetManager* manager = CVideoTargetManager::GetInstance()) manager->RemoveTarget(this);
  // Destroying the window sends WM_DESTROY, which already releases the surface and the buffers.
  // The release below serves an object whose window was never created or is already gone. The lock
  // is taken only afterwards.
  if (m_hWnd != nullptr) DestroyWindow();
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  ReleaseBuffers();
}

BOOL CAnimateWnd::CreateScreen(CWnd* parent, const RECT& rect, UINT id) {
  // CS_DBLCLKS is needed for the double-click cases of WindowProc; without it Windows sends a
  // second button-down instead and full screen could not be asked for this way.
  return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), L"AnimateWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect,
                  parent, id);
}

// With null params the present track block stays as it is; otherwise the block is copied and the
// caller keeps its own.
void CAnimateWnd::Attach(CWnd* owner, int priority, const VideoTrackParams* params) {
  m_pOwner = owner;
  m_priority.store(priority);
  if (params != nullptr) *m_params = *params;
}

// Takes over a whole block but keeps the window's own play word and animation rate. The rate is
// set by kMsgAnimate and kMsgStopAnimate, so a plain copy would undo a running animation.
void CAnimateWnd::SetTrackParams(const VideoTrackParams& params) {
  const int32_t playWord = m_params->Get(kPlayWord0);
  const int32_t rate = m_params->Get(kAnimationRate);
  *m_params = params;
  m_params->Put(kPlayWord0, playWord);
  m_params->Put(kAnimationRate, rate);
}

// Copies just the override switch and its position, leaving the rest of the shown track untouched,
// then asks for a repaint.
void CAnimateWnd::SetPlaybackPosition(const VideoTrackParams& params) {
  m_params->Put(SVideoTrackParams::kPositionOverride, params.Get(SVideoTrackParams::kPositionOverride));
  m_params->Put(SVideoTrackParams::kOverridePosition, params.Get(SVideoTrackParams::kOverridePosition));
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAnimateWnd::SetAnimating(bool on) {
  const uint32_t state = static_cast<uint32_t>(m_params->Get(SVideoTrackParams::kStateFlags));
  // Only bit 0 changes: 0x40 becomes 0x41 when switched on and 0x40 again when switched off.
  m_params->Put(SVideoTrackParams::kStateFlags, static_cast<int32_t>(on ? (state | 1u) : (state & ~1u)));
}

void CAnimateWnd::ShowHiddenCursor() {
  if (!m_cursorHidden) return;
  m_cursorHidden = false;
  // Back to shown, whatever other code did to the count meanwhile.
  int count = ::ShowCursor(TRUE);
  // ShowCursor returns a counter, and the pointer is visible from 0 up. From -3, the call above
  // gives -2 and the loop goes on to -1 and 0. The limit of 64 ends the loop should other code
  // keep lowering the count.
  for (int guard = 0; count < 0 && guard < 64; ++guard) count = ::ShowCursor(TRUE);
}

void CAnimateWnd::ShowCursorNow() {
  ShowHiddenCursor();
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kTimerIdleCursor);
}

// Any sign of use lands here: the pointer is shown and the idle period starts from zero.
// ShowCursorNow, in contrast, stops the timer as well.
void CAnimateWnd::RestartCursorTimer() {
  ShowHiddenCursor();
  if (m_hWnd == nullptr) return;
  ::KillTimer(m_hWnd, kTimerIdleCursor);
  ::SetTimer(m_hWnd, kTimerIdleCursor, kIdleCursorMs, nullptr);
}

void CAnimateWnd::HideIdleCursor() {
  if (m_cursorHidden || IsVisibleAndReady() == 0) return;
  POINT at{};
  // The pointer is hidden only while it is over this very window, as the display counter would
  // take it away from other windows of the thread too.
  if (!::GetCursorPos(&at) || ::WindowFromPoint(at) != m_hWnd) return;
  m_cursorHidden = true;
  // The position is kept so that the WM_TIMER case can tell whether the pointer has moved since.
  m_hiddenAt = at;
  int count = ::ShowCursor(FALSE);
  // Brings a count that was already negative back up to -1, so that a single ShowCursor(TRUE)
  // shows the pointer again. A count of -2 falls to -3 above and is raised here to -2, then -1.
  for (int guard = 0; count < -1 && guard < 64; ++guard) count = ::ShowCursor(TRUE);
}

void CAnimateWnd::CaptureMouse() {
  if (m_hWnd != nullptr) ::SetCapture(m_hWnd);
}

void CAnimateWnd::ReleaseMouse() {
  // Capture held by another window is left alone; ReleaseCapture would take it from that one.
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CAnimateWnd::OnActiveChanged(int active) {
  if (active == 0) ShowHiddenCursor();
}

void CAnimateWnd::SetEffectFlags(int flags) { m_params->Put(SVideoTrackParams::kEffectFlags, flags); }

bool CAnimateWnd::GetBackgroundColor(COLORREF* out) const {
  if (!m_hasBackground) return false;
  if (out != nullptr) *out = m_background;
  return true;
}

void CAnimateWnd::SetBackgroundColor(COLORREF colour) {
  // A colour with a component 0 is no colour of the skin's: black stays.
  m_hasBackground = GetRValue(colour) != 0 && GetGValue(colour) != 0 && GetBValue(colour) != 0;
  m_background = m_hasBackground ? colour : 0;
}

// Ready means that a WM_SIZE has arrived and WM_DESTROY has not. A hidden window answers 0 even
// when ready.
int CAnimateWnd::IsVisibleAndReady() {
  return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) ? m_ready.load() : 0;
}

int CAnimateWnd::IsActive() {
  return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) && ::IsWindowEnabled(m_hWnd) && m_enabled.load() != 0 ? 1 : 0;
}

// Returns what ComposeFrame gave, or 0 when nothing was composed. The lock is held through the
// composition, so a resize or the destruction of the window cannot free the buffers while the
// engine writes to them.
int CAnimateWnd::RenderFrame(CVideoEngine* engine) {
  if (engine == nullptr || g_framePending.load() != 0) return 0;
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  // The buffers count as drawn from here on, so that the next ClearBuffers really wipes them.
  m_buffersCleared = 0;
  BITMAPINFOHEADER* a = m_buffers[0];
  BITMAPINFOHEADER* b = m_buffers[1];
  BITMAPINFOHEADER* c = m_buffers[2];
  g_framePending.store(1);
  int made = 0;
  const int width = m_width.load();
  const int height = m_height.load();
  if (width > 0 && height > 0 && a != nullptr && b != nullptr) {
    SVideoFrameRequest request;
    request.targetPicture = &m_picture;
    request.width = width;
    request.height = height;
    request.bufferA = a;
    request.bufferB = b;
    request.targetMode = 1;
    request.targetWindow = m_hWnd;
    GetScreenMode(&request.screenMode);
    made = engine->ComposeFrame(&request);
    if (made != 0) {
      // The finished frame becomes the display buffer; the old display
      // buffer takes its place as a work buffer.
      if (request.result == b) {
        // Only pointers change places, so no picture is copied and each buffer stays in exactly
        // one slot. From slots P, Q, R a result in Q gives P, R, Q, and a result in P gives R, Q,
        // P.
        m_buffers[2] = b;
        m_buffers[1] = c;
      } else {
        m_buffers[2] = a;
        m_buffers[0] = c;
      }
    }
  }
  // The flag stays set only if a paint will follow to clear it. Left set for a hidden window, it
  // would stop composition for all windows.
  if (made != 0 && IsVisibleAndReady() != 0) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  } else {
    // No paint comes for this frame: the next one may be composed.
    g_framePending.store(0);
  }
  return made;
}

// Hands the display buffer to another target while the lock is held. If that target is a
// CAnimateWnd, its ReceiveFrame takes the same lock again, which works because it is recursive.
void CAnimateWnd::PassFrameTo(IVideoTarget* other) {
  if (other == nullptr || other == this) return;
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  if (HasPixels(m_buffers[2])) other->ReceiveFrame(m_buffers[2]);
}

void CAnimateWnd::ReceiveFrame(const BITMAPINFOHEADER* frame) {
  {
    std::lock_guard<std::recursive_mutex> hold(VideoLock());
    if (frame == nullptr || !HasPixels(m_buffers[2])) return;
    // The frame is scaled into this window's own display buffer, so the two windows may differ in
    // size and the caller's picture is not kept.
    ScaleImage(m_buffers[2], frame, 0);
    m_buffersCleared = 0;
  }
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CAnimateWnd::Refresh() {
  if (m_enabled.load() == 0) return;
  // Clearing also sets m_buffersCleared, which makes the coming paint fill the background instead
  // of showing the old frame.
  ClearBuffers();
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Gives the colour at a point counted from the top left, in blue, green, red order. Outside the
// picture, or without one, it returns false and leaves bgr untouched.
bool CAnimateWnd::GetDisplayPixel(int x, int y, BYTE bgr[3]) {
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  BITMAPINFOHEADER* shown = m_buffers[2];
  if (!HasPixels(shown) || x < 0 || y < 0 || x >= shown->biWidth || y >= shown->biHeight) return false;
  // Rows are stored from the bottom up: in a picture 240 high, y = 0 reads stored row 239 and y =
  // 239 reads row 0.
  const BYTE* pixel =
      PackedPicturePixels(shown) + static_cast<size_t>(shown->biHeight - 1 - y) * Row24(shown->biWidth) + x * 3;
  std::memcpy(bgr, pixel, 3);
  return true;
}

// Callers hold VideoLock. Each slot is set to null so that HasPixels and RenderFrame see at once
// that there is no buffer.
void CAnimateWnd::ReleaseBuffers() {
  for (BITMAPINFOHEADER*& buffer : m_buffers) {
    ReleasePackedPicture(buffer);
    buffer = nullptr;
  }
}

void CAnimateWnd::ClearBuffer(BITMAPINFOHEADER* buffer) {
  if (!HasPixels(buffer)) return;
  BYTE* pixels = PackedPicturePixels(buffer);
  if (m_hasBackground) {
    const BYTE colour[3] = {GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)};
    FillImageArea(pixels, buffer->biWidth, buffer->biHeight, Row24(buffer->biWidth), colour);
  } else {
    std::memset(pixels, 0, static_cast<size_t>(Row24(buffer->biWidth)) * buffer->biHeight);
  }
}

void CAnimateWnd::ClearBuffers() {
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  // Paints without a frame call this each time; the flag saves wiping three whole pictures again
  // when nothing was drawn in between.
  if (m_buffersCleared != 0) return;
  for (BITMAPINFOHEADER* buffer : m_buffers) ClearBuffer(buffer);
  m_buffersCleared = 1;
}

void CAnimateWnd::OnSizeChanged(int width, int height) {
  // A minimized window reports 0 by 0: its old buffers and size are kept, ready for when it is
  // restored.
  if (width > 0 && height > 0) RebuildBuffers();
  m_ready.store(1);
}

void CAnimateWnd::RebuildBuffers() {
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  int width = client.right, height = client.bottom;
  // The exclusive surface's mode (or its off-screen picture) is the size
  // the engine composes in.
  if (m_exclusive) m_exclusive->GetSize(&width, &height);
  ReleaseBuffers();
  m_width.store(width);
  m_height.store(height);
  // A buffer that cannot be made stays empty; nothing is composed then.
  for (BITMAPINFOHEADER*& buffer : m_buffers) CreatePackedPicture(&buffer, width, height, 24);
  // Must be reset before the call below: if the old buffers had been cleared, the flag would still
  // be 1 and the new ones would be skipped.
  m_buffersCleared = 0;
  ClearBuffers();
  if (CVideoEngine* engine = GetVideoEngine()) engine->RequestNewFrame();
}

bool CAnimateWnd::StartExclusiveOutput(bool useChosenDevice) {
  if (m_exclusive) return true;
  if (m_hWnd == nullptr) return false;
  auto surface = std::make_unique<CExclSurface>(useChosenDevice);
  if (!surface->InitExclusive(m_hWnd, true)) return false;
  // The surface is stored only once it has started, so a failure leaves the window output as it
  // was. It must be in place before RebuildBuffers, which asks it for the size.
  m_exclusive = std::move(surface);
  RebuildBuffers();
  return true;
}

void CAnimateWnd::EndExclusiveOutput() {
  if (!m_exclusive) return;
  {
    // DrawFrame uses the surface under this lock, so it cannot vanish in the middle of a draw. The
    // rebuild then goes back to the size of the client area.
    std::lock_guard<std::recursive_mutex> hold(VideoLock());
    m_exclusive.reset();
  }
  if (m_hWnd != nullptr) RebuildBuffers();
}

void CAnimateWnd::ShowExclusiveOutput(bool show) {
  if (!m_exclusive) return;
  HWND device = m_exclusive->DeviceWindow();
  // OnPaint calls this for each paint, so nothing may happen when the state already fits;
  // otherwise every frame would pull the device window to the foreground.
  if (device == nullptr || (::IsWindowVisible(device) != FALSE) == show) return;
  ::ShowWindow(device, show ? SW_SHOWNA : SW_HIDE);
  if (show) {
    ::SetForegroundWindow(device);
  } else if (m_hWnd != nullptr) {
    ::SetFocus(m_hWnd);
  }
}

void CAnimateWnd::DrawFrame(HDC dc) {
  std::lock_guard<std::recursive_mutex> hold(VideoLock());
  BITMAPINFOHEADER* shown = m_buffers[2];
  // Only a window with priority 1 draws the picture itself.
  if (m_priority.load() != 1 || !HasPixels(shown)) return;
  if (m_exclusive) {
    m_exclusive->Draw(shown, 1);
    return;
  }
  StretchDIBits(dc, 0, 0, shown->biWidth, shown->biHeight, 0, 0, shown->biWidth, shown->biHeight,
                PackedPicturePixels(shown), reinterpret_cast<const BITMAPINFO*>(shown), DIB_RGB_COLORS, SRCCOPY);
}

// Returns true only when the borders were painted here; after false the caller has to fill the
// whole client area.
bool CAnimateWnd::PaintDirectVideo(HDC dc, const RECT& client) {
  IAnimateWndDirectVideoHost* host = g_directVideoHost.load();
  if (host == nullptr || host->IsAnyPlayerActive() == 0) return false;
  CVideoTargetManager* manager = CVideoTargetManager::GetInstance();
  if (manager == nullptr || manager->GetPrimaryWindow() != m_hWnd) return false;
  RECT whole{}, picture{};
  const int attached = host->AttachDirectVideo(m_hWnd, 500, &whole, &picture);
  if (attached == 0) {
    // The deck is busy: try again soon, the background meanwhile.
    ::PostMessageW(m_hWnd, WM_PAINT, 0, 0);
    return false;
  }
  if (attached < 0) return false;
  // Only the borders around the picture; the video's window covers the rest.
  const COLORREF colour = m_hasBackground ? m_background : RGB(0, 0, 0);
  HBRUSH brush = ::CreateSolidBrush(colour);
  // With a client area of 800 by 600 and a picture from x = 100 to 700 at full height, the top and
  // bottom bands are empty and skipped, and a strip 100 wide is filled on each side.
  const RECT bands[4] = {{client.left, client.top, client.right, picture.top},
                         {client.left, picture.bottom, client.right, client.bottom},
                         {client.left, picture.top, picture.left, picture.bottom},
                         {picture.right, picture.top, client.right, picture.bottom}};
  for (const RECT& band : bands) {
    if (band.right > band.left && band.bottom > band.top) ::FillRect(dc, &band, brush);
  }
  ::DeleteObject(brush);
  return true;
}

void CAnimateWnd::OnPaint() {
  // CPaintDC has to be made on every path, as it validates the update region; otherwise Windows
  // would go on sending WM_PAINT.
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  if (IAnimateWndDirectVideoHost* host = g_directVideoHost.load(); host != nullptr && host->IsEngineOutput() == 0) {
    // The windows show a deck's direct video, not the engine's frames.
    ShowExclusiveOutput(false);
    if (!PaintDirectVideo(dc, client)) {
      dc.FillSolidRect(&client, m_hasBackground ? m_background : RGB(0, 0, 0));
      ClearBuffers();
    }
    // Cleared although no engine frame was shown: a flag left over from before the switch to
    // direct video would block RenderFrame.
    g_framePending.store(0);
    return;
  }
  if (g_directVideoHost.load() != nullptr) ShowDirectVideoWindow(false);
  ShowExclusiveOutput(true);
  bool shown = false;
  {
    std::lock_guard<std::recursive_mutex> hold(VideoLock());
    // The display buffer holds a frame from the last composition or copy
    // until the buffers are cleared.
    shown = m_buffersCleared == 0 && IsVisibleAndReady() != 0 && m_priority.load() == 1 && HasPixels(m_buffers[2]);
  }
  // The lock was let go after the test, so DrawFrame takes it and checks the display buffer once
  // more.
  if (shown) {
    DrawFrame(dc);
    NotifyFramePainted();
  } else {
    dc.FillSolidRect(&client, m_hasBackground ? m_background : RGB(0, 0, 0));
    ClearBuffers();
  }
  g_framePending.store(0);
}

// Returns whether the engine could take input at all, not whether it did something with the
// message. False means no engine or a disabled window.
bool CAnimateWnd::Forward(UINT message, WPARAM wParam, LPARAM lParam) {
  CVideoEngine* engine = GetVideoEngine();
  if (engine == nullptr || m_enabled.load() == 0) return false;
  // Only the low word holds the key flags; for the wheel the high word is the signed turn, so
  // 0xFF88 there means -120.
  const UINT flags = static_cast<UINT>(LOWORD(wParam));
  const POINT p = PointOf(lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      engine->OnMouseMove(flags, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      engine->OnLButtonDown(flags, p.x, p.y);
      break;
    case WM_LBUTTONUP:
      engine->OnLButtonUp(flags, p.x, p.y);
      break;
    case WM_RBUTTONDOWN:
      engine->OnRButtonDown(flags, p.x, p.y);
      break;
    case WM_RBUTTONUP:
      engine->OnRButtonUp(flags, p.x, p.y);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      engine->OnDoubleClick(flags, p.x, p.y);
      break;
    case WM_MOUSEWHEEL: {
      // The wheel's point comes in screen coordinates.
      POINT client = p;
      if (m_hWnd != nullptr) ::ScreenToClient(m_hWnd, &client);
      engine->OnMouseWheel(flags, static_cast<short>(HIWORD(wParam)), client.x, client.y);
      break;
    }
    default:
      break;
  }
  return true;
}

LRESULT CAnimateWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The base class handles the new size first; RebuildBuffers then reads the client area
      // itself and does not use the message's width and height.
      CWnd::WindowProc(message, wParam, lParam);
      OnSizeChanged(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) RestartCursorTimer();
      // A derived window may take the button for itself; then there is no capture here and the
      // engine hears nothing of it.
      if (OnButton(message, static_cast<UINT>(wParam), PointOf(lParam))) return 0;
      if (message == WM_LBUTTONDOWN) {
        CaptureMouse();
        m_leftDown = true;
        Forward(message, wParam, lParam);
      } else if (message == WM_LBUTTONUP) {
        ReleaseMouse();
        // A release goes to the engine only after a press that was handled here. The release after
        // a double click just ends the capture, since WM_LBUTTONDBLCLK does not set m_leftDown.
        if (m_leftDown) Forward(message, wParam, lParam);
        m_leftDown = false;
      } else if (message == WM_RBUTTONDOWN) {
        CaptureMouse();
        Forward(message, wParam, lParam);
      } else {
        // A right release while the left button is still held keeps the
        // capture of the left drag.
        if ((wParam & MK_LBUTTON) == 0) ReleaseMouse();
        Forward(message, wParam, lParam);
      }
      break;
    case WM_MOUSEMOVE: {
      Forward(message, wParam, lParam);
      const POINT p = PointOf(lParam);
      // Windows also sends WM_MOUSEMOVE when the pointer has not moved, for example after windows
      // change beneath it. Without the comparison such messages would keep bringing the hidden
      // pointer back.
      if (p.x != m_lastMouse.x || p.y != m_lastMouse.y) RestartCursorTimer();
      m_lastMouse = p;
      break;
    }
    case WM_MOUSEWHEEL:
      RestartCursorTimer();
      if (Forward(message, wParam, lParam)) {
        // The listeners run with this non-recursive lock held, so OnZoomChanged must not add or
        // remove a listener on the same thread.
        std::lock_guard<std::mutex> hold(m_zoomListenersLock);
        for (IZoomFxListener* listener : m_zoomListeners) listener->OnZoomChanged();
      }
      break;
    case WM_TIMER:
      if (wParam != kTimerIdleCursor) break;
      // One timer does two jobs: while the pointer is shown it marks the end of the idle period,
      // and once hidden it comes at the watch interval. If hiding was refused, it stops until the
      // mouse is used again.
      if (!m_cursorHidden) {
        HideIdleCursor();
        ::KillTimer(m_hWnd, kTimerIdleCursor);
        // Hidden: watch for the pointer moving on or leaving.
        if (m_cursorHidden) ::SetTimer(m_hWnd, kTimerIdleCursor, kCursorWatchMs, nullptr);
      } else {
        POINT at{};
        if (!::GetCursorPos(&at) || at.x != m_hiddenAt.x || at.y != m_hiddenAt.y ||
            ::WindowFromPoint(at) != m_hWnd || IsVisibleAndReady() == 0)
          ShowCursorNow();
      }
      return 0;
    case WM_SHOWWINDOW:
    case WM_CLOSE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      ShowCursorNow();
      return result;
    }
    case WM_WINDOWPOSCHANGED: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      if (m_cursorHidden) ShowCursorNow();
      return result;
    }
    case WM_LBUTTONDBLCLK:
      CaptureMouse();
      // The main window shows the video full screen.
      if (Forward(message, wParam, lParam)) RequestVideoFullscreen();
      break;
    case WM_RBUTTONDBLCLK:
      Forward(message, wParam, lParam);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // The video window does nothing with keys itself; the parent gets them first, so its
      // shortcuts work while the video has the focus.
      if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, wParam, lParam);
      break;
    case kMsgAnimate:
      m_params->Put(kAnimationRate, static_cast<int32_t>(wParam));
      // If bit 0 or bit 6 of the flags is set, a repaint is enough; otherwise the animation is
      // switched on.
      if ((m_params->Flags() & 0x41u) != 0)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      else
        SetAnimating(true);
      return 0;
    case kMsgStopAnimate:
      SetAnimating(false);
      m_params->Put(kAnimationRate, 0);
      return 0;
    case WM_DESTROY: {
      ShowCursorNow();
      // The lock covers the whole teardown, so a composition under way ends first. Later calls
      // find no buffers and a size of 0 and compose nothing. It is released at the break, before
      // the base class gets the message.
      std::lock_guard<std::recursive_mutex> hold(VideoLock());
      // The exclusive surface's window is owned by this one: it goes first.
      m_exclusive.reset();
      m_ready.store(0);
      ReleaseBuffers();
      m_width.store(0);
      m_height.store(0);
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

bool CAnimateDlgWnd::OnButton(UINT message, UINT flags, POINT client) {
  if (m_pDlgOwner == nullptr) return false;
  HWND parent = ::GetParent(m_hWnd);
  POINT point = client;
  // The owner expects coordinates of the parent window: for a screen at (10, 20) inside it, a
  // click at (5, 5) is passed on as (15, 25).
  if (parent != nullptr) ::MapWindowPoints(m_hWnd, parent, &point, 1);
  return m_pDlgOwner->OnScreenButton(message, flags, point);
}

// Without exclusive output it returns 0 and leaves *mode alone, so the value the caller put there
// stays in force.
int CAnimateWnd::GetScreenMode(int* mode) const {
  if (m_exclusive == nullptr) return 0;
  if (mode != nullptr) *mode = kScreenExclusive;
  return 1;
}
