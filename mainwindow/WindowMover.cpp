/*
 * Keeps the state of one window's slide behind a critical section and works out its position from
 * the clock. Setup stores the rectangles and places the window hidden, Start sets the direction
 * and the start tick, and Tick turns the elapsed time into a rectangle or ends the slide through
 * FinishShow or FinishHide. Those two set the resting state, place the window exactly and then
 * call the listeners, after the lock is released.
 */
#include "mainwindow/WindowMover.h"

#include "platform/win32/system/Time.h"
#include "platform/win32/user/WinUser.h"

namespace {

using CLock = CCriticalSectionHold;

}  // namespace

CWindowMover::CWindowMover() { InitializeCriticalSection(&m_lock); }

CWindowMover::~CWindowMover() { DeleteCriticalSection(&m_lock); }

DWORD CWindowMover::Now() const { return ::GetTickCount(); }

RECT CWindowMover::Interpolate(const RECT& from, const RECT& to, DWORD elapsed, DWORD duration) {
  if (duration == 0 || elapsed >= duration) return to;
  const double p = static_cast<double>(elapsed) / static_cast<double>(duration);
  auto edge = [p](LONG a, LONG b) { return static_cast<LONG>(a + (b - a) * p); };
  return RECT{edge(from.left, to.left), edge(from.top, to.top), edge(from.right, to.right),
              edge(from.bottom, to.bottom)};
}

DWORD CWindowMover::ReversedStart(DWORD start, DWORD now, DWORD duration) {
  // Turning back mirrors the elapsed time: the new one is the duration less the old. With start
  // 1000, now 1100 and duration 400 the result is 800, so 300 ms count as elapsed and the window
  // stays where it was.
  if (duration < 2) duration = 1;
  return 2 * now - start - duration;
}

void CWindowMover::Place(const RECT& screenRect, bool show) {
  HWND window = m_hWnd;
  if (window == nullptr || !::IsWindow(window)) return;
  POINT topLeft{screenRect.left, screenRect.top};
  HWND parent = ::GetParent(window);
  // GetParent gives a popup's owner as well, so the style decides whether the coordinates are
  // converted.
  if (parent != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) ::ScreenToClient(parent, &topLeft);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  ::SetWindowPos(window, nullptr, topLeft.x, topLeft.y, screenRect.right - screenRect.left,
                 screenRect.bottom - screenRect.top, flags);
}

void CWindowMover::Setup(HWND window, const RECT& hidden, const RECT& shown, DWORD duration, const RECT& trigger) {
  {
    CLock lock(m_lock);
    m_hWnd = window;
    m_hidden = hidden;
    m_shown = shown;
    m_trigger = trigger;
    m_duration = duration;
    m_hide = false;
    m_running = false;
    m_state = eSetUp;
    m_setUp = true;
  }
  Place(hidden, false);
}

void CWindowMover::Start(bool hide) {
  CLock lock(m_lock);
  if (!m_setUp || m_hWnd == nullptr || !::IsWindow(m_hWnd)) return;
  if (!hide) ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const DWORD now = Now();
  switch (m_state) {
    // A second call in the same direction leaves the start tick alone, otherwise the slide would
    // begin anew.
    case eMoving:
      if (m_hide == hide) return;
      m_start = ReversedStart(m_start, now, m_duration);
      m_hide = hide;
      return;
    case eHidden:
      if (hide) return;
      break;
    case eShown:
      if (!hide) return;
      break;
    case eSetUp:
      break;
    default:
      return;
  }
  m_hide = hide;
  m_state = eMoving;
  m_running = true;
  m_start = now;
}

void CWindowMover::Tick() {
  bool finish = false, hide = false;
  RECT at{};
  {
    CLock lock(m_lock);
    // Setup's duration must lie between 1 and 0x7FFFFFFF ms for a slide to advance.
    if (static_cast<LONG>(m_duration) <= 0 || !m_running) return;
    // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32.
    const DWORD elapsed = Now() - m_start;
    hide = m_hide;
    if (elapsed >= m_duration) {
      m_running = false;
      finish = true;
    } else {
      at = hide ? Interpolate(m_shown, m_hidden, elapsed, m_duration)
                : Interpolate(m_hidden, m_shown, elapsed, m_duration);
    }
  }
  if (finish) {
    if (hide)
      FinishHide();
    else
      FinishShow();
    return;
  }
  // SetWindowPos sends messages to the window before it returns, so the lock is released first.
  Place(at, true);
}

void CWindowMover::FinishShow() {
  {
    CLock lock(m_lock);
    m_running = false;
    m_state = eShown;
  }
  Place(m_shown, true);
  CGuardedWalk walk(*this);
  for (IWindowMoverListener* listener : walk) listener->OnWindowShown();
}

void CWindowMover::FinishHide() {
  {
    CLock lock(m_lock);
    m_running = false;
    m_state = eHidden;
  }
  Place(m_hidden, false);
  CGuardedWalk walk(*this);
  for (IWindowMoverListener* listener : walk) listener->OnWindowHidden();
}

int CWindowMover::GetState() const {
  CLock lock(m_lock);
  return m_state;
}
bool CWindowMover::IsRunning() const {
  CLock lock(m_lock);
  return m_running;
}
bool CWindowMover::IsHiding() const {
  CLock lock(m_lock);
  return m_hide;
}
bool CWindowMover::IsSetUp() const {
  CLock lock(m_lock);
  return m_setUp;
}
DWORD CWindowMover::GetStartTick() const {
  CLock lock(m_lock);
  return m_start;
}
