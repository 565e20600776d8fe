#pragma once
// The controller through which foreground work quiets the program's
// background activities. Level 0 stops them, 1 and 2 let them run.
// Work that must not compete with them calls Suspend before it starts and
// Resume when it ends; suspensions nest. Applying a level asks every
// registered activity, in turns of 5 ms each, until all confirmed it or the
// time-out passed, under the waiting dialog.
//
// Lock order: the level lock, then the listener list's lock (held while a
// level is applied, so no activity can register or leave meanwhile), then
// whatever lock an activity takes (the thread pool's one lock). An activity
// must not register or leave from another thread while the controller
// waits for it inside ApplyActivityLevel.

#include <atomic>
#include <functional>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "foundation/PortionedTodo.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class IBkgActivityControlListener {
 public:
  // Bring the activity to the level, waiting at most `milliseconds`; TRUE
  // when reached. Called again until it answers TRUE.
  virtual BOOL ApplyActivityLevel(int level, DWORD milliseconds) = 0;

 protected:
  ~IBkgActivityControlListener() = default;
};

class CBkgActivityController : public CSingleton<CBkgActivityController>,
                               public CListenerAccu<IBkgActivityControlListener> {
 public:
  CBkgActivityController();
  ~CBkgActivityController() override;

  // Stores the level as requested and, while nothing is suspended, applies
  // it (1500 ms, no feedback). The requested level itself returns at once.
  void SetLevel(int level);
  // Applies level 0 (60000 ms, feedback when asked); TRUE when reached. The
  // suspension counts even when it failed: the caller still calls Resume.
  BOOL Suspend(BOOL showFeedback);
  // The last Resume applies the requested level again, with feedback. The
  // wait is bounded (60000 ms, like a suspension) so that a hanging activity
  // can't freeze the GUI thread; an activity that did not confirm is asked
  // again by the next application of a level.
  void Resume();

  // Calls Resume when the scope of the suspended work is left.
  class ResumeOnExit {
   public:
    ResumeOnExit() = default;
    ~ResumeOnExit() {
      if (CBkgActivityController* controller = CBkgActivityController::PeekInstance()) controller->Resume();
    }
    ResumeOnExit(const ResumeOnExit&) = delete;
    ResumeOnExit& operator=(const ResumeOnExit&) = delete;
  };

  int GetRequestedLevel() const { return m_nRequestedLevel.load(); }
  int GetAppliedLevel() const { return m_nAppliedLevel.load(); }
  LONG GetSuspendCount() const { return m_nSuspendCount.load(); }
  BOOL IsReached();

  static constexpr DWORD kSetLevelTimeout = 1500;
  static constexpr DWORD kSuspendTimeout = 60000;
  static constexpr DWORD kResumeTimeout = 60000;
  static constexpr DWORD kFeedbackDelay = 1000;
  // Scales the three time-outs above (tests; 0 restores them).
  static void SetTimeoutsForTesting(DWORD setLevel, DWORD suspend, DWORD resume);

 private:
  BOOL Apply(int level, DWORD timeout, BOOL showFeedback);

  std::atomic<int> m_nRequestedLevel;
  std::atomic<int> m_nAppliedLevel;
  std::atomic<LONG> m_nSuspendCount;
  CRITICAL_SECTION m_levelLock;
  BOOL m_bReached;
};

// One application of a level over a copy of the listener list: a portion
// asks one pending listener (5 ms) and drops it from the list once it
// confirmed; done when no listener is pending. With `registered`, a pending
// listener that has left the controller's list meanwhile (removed by another
// listener while it was asked) is dropped without being asked.
class CStopList : public CPortionedTodo {
 public:
  using Registered = std::function<bool(IBkgActivityControlListener*)>;
  CStopList(const std::vector<IBkgActivityControlListener*>& listeners, int level, DWORD timeout, DWORD feedbackDelay,
            Registered registered = {});
  void DoPortion() override;
  bool IsDone() override { return m_pending.empty(); }
  const std::vector<IBkgActivityControlListener*>& GetPending() const { return m_pending; }

 private:
  std::vector<IBkgActivityControlListener*> m_pending;
  size_t m_nPosition;
  int m_nLevel;
  Registered m_registered;
};
