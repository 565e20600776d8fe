/*
 * Draws a print job's preview into an off-screen page bitmap on a worker thread and stretches that
 * page into a static control. StartRendering ends a pass that is still running, makes sure the
 * page exists and starts RenderThread, which draws through the job and posts messages to the
 * windows. Paint shows whatever the page holds at that moment. m_PageLock guards the page between
 * the threads, and two flags carry the stop request and the running state. The detached worker
 * uses this object directly, so the object must not go away before it ends.
 */
#include "images/BitmapCtrl.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "platform/win32/Windows.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"

CBitmapCtrl::CBitmapCtrl() = default;

CBitmapCtrl::~CBitmapCtrl() { DropPage(); }

bool CBitmapCtrl::PostTo(CWnd* window, UINT message) {
  if (window == nullptr) return false;
  // Posting does not wait for the receiver, so the worker cannot block on a busy window thread. A
  // null or destroyed window just gives false.
  HWND hwnd = window->GetSafeHwnd();
  return hwnd != nullptr && IsWindow(hwnd) && PostMessageW(hwnd, message, 0, 0);
}

void CBitmapCtrl::FillWhite() {
  if (GetSafeHwnd() == nullptr) return;
  HDC dc = ::GetDC(GetSafeHwnd());
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ::ReleaseDC(GetSafeHwnd(), dc);
}

void CBitmapCtrl::SetJob(IPhotoPrintLayoutInterface* job, PRINTDLGW* setup, const CPhotoPrintOptions* options) {
  FillWhite();
  m_pJob = job;
  m_pSetup = setup;
  if (options != nullptr) m_Options = *options;
  if (setup == nullptr) return;
  m_dAspect = 4.0 / 3.0;
  if (setup->hDC != nullptr) {
    // These are millimetres, so the shape is right even if the printer's horizontal and vertical
    // resolutions differ. Without a usable size the 4:3 default stays.
    const int w = GetDeviceCaps(setup->hDC, HORZSIZE), h = GetDeviceCaps(setup->hDC, VERTSIZE);
    if (w > 0 && h > 0) m_dAspect = static_cast<double>(w) / h;
  }
  FitToPageAspect(m_dAspect);
  FillWhite();
}

void CBitmapCtrl::FitToPageAspect(double aspect) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr || aspect <= 0) return;
  HWND parent = ::GetParent(hwnd);
  // The first rectangle is kept in parent coordinates, as MoveWindow expects for a child. Later
  // fits start from it again, so changing between paper shapes does not shrink the control step by
  // step.
  if (!m_bFirstTaken) {
    ::GetWindowRect(hwnd, &m_rcFirst);
    if (parent != nullptr) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&m_rcFirst), 2);
    m_bFirstTaken = true;
  }
  RECT r = m_rcFirst;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // A page narrower than the control is inset at the sides, a wider one at top and bottom. For 400
  // x 300 and a 210 x 297 mm page, the width becomes 212 with an inset of 94 on each side.
  if (aspect < static_cast<double>(w) / h) {
    const int inset = (w - static_cast<int>(h * aspect)) / 2;
    r.left += inset;
    r.right -= inset;
  } else {
    const int inset = (h - static_cast<int>(w / aspect)) / 2;
    r.top += inset;
    r.bottom -= inset;
  }
  RECT now{};
  ::GetWindowRect(hwnd, &now);
  if (now.right - now.left == r.right - r.left && now.bottom - now.top == r.bottom - r.top) return;
  ::MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CBitmapCtrl::CreatePage() {
  // An existing page is kept whatever its size; a new size takes effect only after DropPage.
  if (m_bPageReady) return;
  m_PageLock.Lock();
  HDC printer = m_pSetup != nullptr ? m_pSetup->hDC : nullptr;
  if (printer != nullptr) {
    m_PageSize = SIZE{GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES)};
    m_hPageDc = CreateCompatibleDC(printer);
  } else {
    RECT client{};
    if (GetSafeHwnd() != nullptr) ::GetClientRect(GetSafeHwnd(), &client);
    m_PageSize = SIZE{client.right - client.left, client.bottom - client.top};
    m_hPageDc = CreateCompatibleDC(nullptr);
  }
  if (m_PageSize.cx < 1) m_PageSize.cx = 1;
  if (m_PageSize.cy < 1) m_PageSize.cy = 1;
  HDC screen = ::GetDC(nullptr);
  // Made to match the screen, not the new memory DC: that one starts with a monochrome bitmap, and
  // a bitmap compatible with it would be monochrome too.
  m_hPage = CreateCompatibleBitmap(screen, m_PageSize.cx, m_PageSize.cy);
  ::ReleaseDC(nullptr, screen);
  m_hOldBitmap = SelectObject(m_hPageDc, m_hPage);
  RECT page{0, 0, m_PageSize.cx, m_PageSize.cy};
  FillRect(m_hPageDc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  m_bPageReady = true;
  m_PageLock.Unlock();
}

// The stop is only a request, so this waits until the worker has ended. Messages are dispatched
// meanwhile, which means that handlers of this window can run inside the call.
void CBitmapCtrl::WaitUntilStopped() {
  if (!IsRendering()) return;
  SetStopRequest(true);
  while (IsRendering()) {
    // The job's items post to this window; keep the queue moving.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void CBitmapCtrl::StartRendering() {
  if (IsRendering()) {
    if (m_bNoRestart) return;
    WaitUntilStopped();
  }
  CreatePage();
  m_bStop.store(false);
  // Set before the thread exists, so a call that follows at once already sees a pass running.
  m_bRendering.store(true);
  std::thread([this] {
    pthread_setname_np(pthread_self(), "Preview");
    RenderThread();
  }).detach();
}

void CBitmapCtrl::RenderThread() {
  PostTo(m_pNotify, kMsgStarted);
  m_PageLock.Lock();
  RECT page{0, 0, m_PageSize.cx, m_PageSize.cy};
  FillRect(m_hPageDc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  m_PageLock.Unlock();
  if (m_pJob != nullptr) {
    PRINTDLGW setup{};
    if (m_pSetup != nullptr) setup = *m_pSetup;
    RECT client{};
    if (GetSafeHwnd() != nullptr) ::GetClientRect(GetSafeHwnd(), &client);
    HWND self = GetSafeHwnd();
    // The quick pass puts a rough page on view first; the full pass then draws over the same page.
    if (m_Options.IsQuickPreview()) {
      m_pJob->PrintPage(m_hPageDc, &setup, &m_bStop, client, &m_PageLock, true, m_Options, 1, self);
      PostTo(m_pNotify, kMsgQuickDone);
    }
    m_pJob->PrintPage(m_hPageDc, &setup, &m_bStop, client, &m_PageLock, false, m_Options, 1, self);
  }
  PostTo(this, photoprint::kMsgItemDrawn);
  PostTo(m_pNotify, kMsgFinished);
  PostTo(m_pNotify, WM_SETCURSOR);
  // The order matters: once m_bRendering is false, a waiting caller may start a new pass or
  // destroy the object. Clearing the stop flag later could wipe out a request meant for the next
  // pass, so the worker touches no member after these two lines.
  m_bStop.store(false);
  m_bRendering.store(false);
}

void CBitmapCtrl::DropPage() {
  if (!m_bPageReady) return;
  // Wait before taking the lock, because the worker needs the lock to finish. Holding it here
  // would leave both waiting for each other.
  WaitUntilStopped();
  m_PageLock.Lock();
  // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back in
  // first.
  SelectObject(m_hPageDc, m_hOldBitmap);
  DeleteObject(m_hPage);
  DeleteDC(m_hPageDc);
  m_hPage = nullptr;
  m_hPageDc = nullptr;
  m_hOldBitmap = nullptr;
  m_bPageReady = false;
  m_PageLock.Unlock();
}

void CBitmapCtrl::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(GetSafeHwnd(), &ps);
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  m_PageLock.Lock();
  // CreatePage takes m_PageLock again on the same thread, so the lock must allow nested entry.
  if (!m_bPageReady) CreatePage();
  if (m_hPageDc != nullptr && m_pSetup != nullptr && m_pSetup->hDC != nullptr) {
    const int old = SetStretchBltMode(dc, HALFTONE);
    // Windows requires the brush origin to be set again after HALFTONE is chosen, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, m_hPageDc, 0, 0, m_PageSize.cx,
               m_PageSize.cy, SRCCOPY);
    SetStretchBltMode(dc, old);
  } else {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  m_PageLock.Unlock();
  EndPaint(GetSafeHwnd(), &ps);
}

void CBitmapCtrl::OnUpdate() { ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE); }

LRESULT CBitmapCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so claiming that the background is erased avoids a
      // white flash before each repaint.
      return 1;
    case photoprint::kMsgItemDrawn:
      OnUpdate();
      return 0;
    default:
      return CStatic::WindowProc(message, wParam, lParam);
  }
}
