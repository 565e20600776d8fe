#pragma once
// CWindowMover slides a window between a hidden and a shown rectangle (the
// full-screen window's top bar). The owner drives it: Start picks the
// direction, Tick (on the owner's timer) moves the window along, and the
// listeners hear when the window has arrived. Rectangles are in screen
// coordinates; a child window is placed in its parent's client coordinates.

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class IWindowMoverListener {
 public:
  virtual ~IWindowMoverListener() = default;
  virtual void OnWindowShown() = 0;
  virtual void OnWindowHidden() = 0;
};

class CWindowMover : public CListenerAccu<IWindowMoverListener> {
 public:
  enum EState { eNone = 0, eSetUp = 1, eHidden = 2, eMoving = 3, eShown = 4 };

  CWindowMover();
  ~CWindowMover() override;
  CWindowMover(const CWindowMover&) = delete;
  CWindowMover& operator=(const CWindowMover&) = delete;

  // Takes the window and its rectangles and hides it at once in the
  // hidden rectangle.
  void Setup(HWND window, const RECT& hidden, const RECT& shown, DWORD duration, const RECT& trigger);
  // Starts showing (false) or hiding (true). A slide the other way turns
  // back where it is.
  void Start(bool hide);
  // Advances a running slide to the present time.
  void Tick();
  void FinishShow();
  void FinishHide();

  int GetState() const;
  bool IsRunning() const;
  bool IsHiding() const;
  bool IsSetUp() const;
  DWORD GetStartTick() const;
  const RECT& GetTriggerRect() const { return m_trigger; }
  const RECT& GetShownRect() const { return m_shown; }
  const RECT& GetHiddenRect() const { return m_hidden; }

  // The rectangle at `elapsed` ms of a slide of `duration` ms from `from`
  // to `to`: each edge linear, truncated; `to` from the end on.
  static RECT Interpolate(const RECT& from, const RECT& to, DWORD elapsed, DWORD duration);
  // The start tick that keeps the position when a slide of `duration` ms
  // that started at `start` turns back at `now` (a duration below 2 is
  // taken as 1).
  static DWORD ReversedStart(DWORD start, DWORD now, DWORD duration);

 protected:
  // The clock of the slides (the system tick count).
  virtual DWORD Now() const;

 private:
  void Place(const RECT& screenRect, bool show);

  mutable CRITICAL_SECTION m_lock;
  HWND m_hWnd = nullptr;
  RECT m_hidden{}, m_shown{}, m_trigger{};
  DWORD m_duration = 0;
  bool m_hide = false;
  DWORD m_start = 0;
  int m_state = eNone;
  bool m_setUp = false;
  bool m_running = false;
};
