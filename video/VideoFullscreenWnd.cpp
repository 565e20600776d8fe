#include "video/VideoFullscreenWnd.h"

#include "platform/mfc/AfxWin.h"
#include "video/ExclusiveFullscreen.h"
#include "video/VideoEngine.h"

bool CVideoFullscreenWnd::Open(CWnd* owner, CWnd* listener, CAnimateWnd* replaced) {
  if (m_open) return true;
  // The display the full-screen options chose (the primary one by default).
  RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  {
    CTzDirectDraw display(true, 0);
    sonvera::ddraw::DisplayDevice device;
    if (display.GetDirectDraw(&device, nullptr) && device.bounds.right > device.bounds.left &&
        device.bounds.bottom > device.bounds.top) {
      screen = device.bounds;
    }
    display.Release();
  }
  if (m_hWnd == nullptr) {
    if (!CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(CS_DBLCLKS), L"Vollbild", WS_POPUP | WS_CLIPCHILDREN, screen,
                  owner, 0)) {
      return false;
    }
  } else {
    SetWindowPos(nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_pListener = listener;
  m_pReplaced = replaced;
  if (m_pReplaced != nullptr) {
    m_replacedPriority = m_pReplaced->GetPriority();
    m_pReplaced->SetPriority(0);
  }
  Attach(owner, 1);
  EnableTarget();
  m_open = true;
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  ::SetFocus(m_hWnd);
  // A mode of its own (the options' "Einstellen"): the frames go through
  // the exclusive surface over that display in that mode; keeping the
  // display's resolution draws straight into this window. A surface that
  // cannot start leaves this window drawing.
  if (GetFullscreenPreset(0).desktop == 0) StartExclusiveOutput(true);
  if (CVideoEngine* engine = GetVideoEngine()) engine->RequestRedraw();
  return true;
}

void CVideoFullscreenWnd::Close() {
  if (!m_open) return;
  m_open = false;
  DisableTarget();
  EndExclusiveOutput();
  if (m_hWnd != nullptr) ShowWindow(SW_HIDE);
  if (m_pReplaced != nullptr) {
    m_pReplaced->SetPriority(m_replacedPriority);
    // It painted itself as a mere copy while this window covered it (and
    // the window above it clips its children, so the uncovering repaints
    // only the frame): it paints as the drawing target now, without
    // waiting for the engine's next frame, and a deck's direct video moves
    // back into it on that paint.
    if (m_pReplaced->GetSafeHwnd() != nullptr) m_pReplaced->InvalidateRect(nullptr, FALSE);
    m_pReplaced = nullptr;
  }
  ClearFramePending();
  if (CVideoEngine* engine = GetVideoEngine()) engine->RequestRedraw();
  if (m_pListener != nullptr && m_pListener->GetSafeHwnd() != nullptr) {
    m_pListener->PostMessage(kMsgFullscreenVideoClosed, 0, 0);
  }
}

LRESULT CVideoFullscreenWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) return 0;
      break;
    case WM_CLOSE:
      Close();
      return 0;
    default:
      break;
  }
  return CAnimateWnd::WindowProc(message, wParam, lParam);
}
