#pragma once
// The background-activity indicator of the main window. Work code puts a
// CBackgroundActivity with a display name on its stack; while any lives,
// the indicator (CActivityCtrl, found through the IActivityCtrlFactory of
// the given window or one of its parents) animates its icon, and its
// tooltip lists the names, one per line. The animation stops one second
// after the last activity ended.
//
// Lock order: an activity's lock, then the indicator's lock. An activity
// holds its own lock while it registers and while it removes itself, and
// the indicator never waits for an activity's lock while it holds its own:
// the tooltip text reads the names (fixed at construction) under the
// indicator's lock alone — a listed activity cannot go away meanwhile,
// because it must take that lock to leave the list — and the indicator's
// destruction only tries an activity's lock, letting go of its own and
// trying again when the activity is busy leaving.
//
// CBkgActivityController (foundation) is a different thing: it brings the
// activities of the program to a level; this indicator only shows them.

#include <list>

#include "appgui/Mutex2.h"
#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/Static.h"
#include "skin/drawing/DIB.h"

class CActivityCtrl;
class COV_ToolTip;

// Listeners of the indicator (none is told anything yet).
class IActivityCtrl {
 public:
  virtual ~IActivityCtrl() = default;
};

// Implemented by the window that owns an indicator (the main window).
class IActivityCtrlFactory {
 public:
  virtual CActivityCtrl* GetActivityCtrl() = 0;

 protected:
  ~IActivityCtrlFactory() = default;
};

class CBackgroundActivity {
 public:
  // name may be null; window null means the application's main window.
  explicit CBackgroundActivity(const wchar_t* name, CWnd* window = nullptr);
  virtual ~CBackgroundActivity();
  CBackgroundActivity(const CBackgroundActivity&) = delete;
  CBackgroundActivity& operator=(const CBackgroundActivity&) = delete;

  const CString& GetName() const { return m_strName; }
  CMutex2& GetLock() { return m_lock; }
  // The indicator that shows the activity, or null.
  CActivityCtrl* GetIndicator();

 private:
  friend class CActivityCtrl;

  const CString m_strName;
  CMutex2 m_lock;  // guards m_pIndicator
  CActivityCtrl* m_pIndicator = nullptr;
};

class CActivityCtrl : public CWnd, public CListenerAccu<IActivityCtrl> {
 public:
  static constexpr UINT kActivitiesChanged = WM_USER + 1;
  static constexpr UINT_PTR kStopTimerId = 6544321;
  static constexpr UINT kStopDelay = 1000;
  static constexpr UINT kIconId = 0xFFFF;

  CActivityCtrl();
  ~CActivityCtrl() override;

  // False when the skin file cannot be opened or the window not created.
  bool Create(CWnd* parent, UINT id, const wchar_t* skinFile, const RECT& rect);

  // The tooltip text: string 64584 without activities, else the names in
  // registration order, one per line.
  virtual CString GetText();

  void AddActivity(CBackgroundActivity* activity);
  void RemoveActivity(CBackgroundActivity* activity);

  INT_PTR OnToolHitTest(CPoint point, tagTOOLINFOW* info) const override;

  // State, for the owner and tests.
  int GetActivityCount();
  bool IsRunning() const { return m_bRunning; }
  bool IsStopPending() const { return m_nStopTimer != 0; }
  bool IsToolTipShown() const { return m_bToolTipShown; }
  COV_Static& GetIcon() { return m_icon; }
  COV_ToolTip* GetToolTip() const { return m_pToolTip; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnActivitiesChanged();
  void OnStopTimer();
  void ShowToolTipAt(CPoint point, CString text);
  void OnMouseMoveOver(CPoint point);

 private:
  CCriticalSection m_lock;  // guards m_activities
  std::list<CBackgroundActivity*> m_activities;
  COV_Static m_icon;
  COV_DIB m_iconBitmap;
  bool m_bRunning = false;
  COV_ToolTip* m_pToolTip = nullptr;
  mutable bool m_bToolTipShown = false;
  mutable CPoint m_lastShown{-1, -1};
  UINT_PTR m_nStopTimer = 0;
};
