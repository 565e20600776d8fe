#pragma once
// The clock of the framework's animations: WindowsTimer turns WM_TIMER of a
// hidden message-only window into ticks with the elapsed milliseconds,
// AnimationManager steps every registered animation on each tick, and
// AnimationHelper ties one 30 ms timer to one manager. One helper is
// process-wide (GetInstance); a window running on a thread of its own
// makes its own helper, which then ticks on that thread.
#include <list>
#include <memory>
#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Wnd.h"
#include "skin/drawing/AnimationInterfaces.h"

namespace ovlibs {

// A hidden message-only window (parent HWND_MESSAGE) titled
// "COV_MessageWindow", created by the constructor.
class MessageWindow : public CWnd {
 public:
  MessageWindow();
  ~MessageWindow() override;
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
};

namespace timing {

class ITimerListener {
 public:
  virtual ~ITimerListener() = default;
  virtual void OnTimer(const TimerEvent& event) = 0;
};

using TimerListenerAccu = CListenerAccu<ITimerListener>;

class WindowsTimer : public MessageWindow, public TimerListenerAccu {
 public:
  WindowsTimer() = default;
  ~WindowsTimer() override;

  // Takes effect at the next Start.
  void SetInterval(DWORD milliseconds) { m_interval = milliseconds; }
  DWORD GetInterval() const { return m_interval; }
  // Restarts a running timer; answers SetTimer's result (0: no ticks will come).
  UINT_PTR Start(UINT_PTR id);
  // True when the timer was killed or the window no longer exists.
  bool Stop();
  bool IsRunning() const { return m_running; }
  UINT_PTR GetTimerId() const { return m_timerId; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTimerMessage();

  DWORD m_interval = 40;
  UINT_PTR m_timerId = 0;
  DWORD m_lastTick = 0;
  bool m_running = false;
};

}  // namespace timing

namespace animation {

// Two ordered lists: the running animations and those added since the last
// tick. Used on the thread of its helper only; no lock.
class AnimationManager {
 public:
  using AnimationPtr = std::shared_ptr<IAnimation>;

  AnimationManager();
  virtual ~AnimationManager();

  // Drops the finished, moves the pending ones to the end of the running
  // list, then steps every running animation in list order.
  virtual void Tick(const timing::TimerEvent& event);
  // With replace, first drops the first animation of the same name. The
  // new one is queued and started at once; it is first stepped at the next tick.
  virtual void Add(const AnimationPtr& animation, bool replace);
  // The first of that name in the running list, else in the pending list.
  virtual bool RemoveByName(const std::wstring& name);
  // The same object, running list only.
  virtual bool Remove(const AnimationPtr& animation);
  // Lets the first of that name end after its current pass.
  virtual bool FinishByName(const std::wstring& name);
  // The same object in the running list.
  virtual bool Contains(const AnimationPtr& animation);
  // An animation of that name in the pending list or the running list.
  virtual bool ContainsByName(const std::wstring& name);
  virtual void Clear();

  // For tests and diagnostics: the lists as they are now.
  std::list<AnimationPtr> RunningList() const;
  std::list<AnimationPtr> PendingList() const;

 private:
  struct Lists {
    std::list<AnimationPtr> running;
    std::list<AnimationPtr> pending;
  };
  // Finds by name in the running list, else the pending one; null when absent.
  std::list<AnimationPtr>* FindByName(const std::wstring& name, std::list<AnimationPtr>::iterator& it);
  std::shared_ptr<Lists> m_lists;
};

// A 30 ms timer (identifier 1) and a manager; the timer's ticks go to the
// manager's Tick.
class AnimationHelper : public timing::ITimerListener {
 public:
  AnimationHelper();
  ~AnimationHelper() override;
  AnimationHelper(const AnimationHelper&) = delete;
  AnimationHelper& operator=(const AnimationHelper&) = delete;

  // The process-wide helper, made on first use (under a lock; make the
  // first call on the GUI thread, whose queue gets the timer). It lives
  // until program end and its timer runs all that time.
  static std::shared_ptr<AnimationHelper> GetInstance();

  std::shared_ptr<AnimationManager> GetManager() const { return m_manager; }
  std::shared_ptr<timing::WindowsTimer> GetTimer() const { return m_timer; }

  void OnTimer(const timing::TimerEvent& event) override;

 private:
  std::shared_ptr<AnimationManager> m_manager;
  std::shared_ptr<timing::WindowsTimer> m_timer;
};

}  // namespace animation
}  // namespace ovlibs
