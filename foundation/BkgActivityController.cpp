#include "foundation/BkgActivityController.h"

#include <algorithm>
#include <utility>

#include "platform/mfc/Exceptions.h"

namespace {
std::atomic<DWORD> g_setLevelTimeout{0};
std::atomic<DWORD> g_suspendTimeout{0};
std::atomic<DWORD> g_resumeTimeout{0};

DWORD Or(const std::atomic<DWORD>& configured, DWORD standard) {
  const DWORD value = configured.load();
  return value != 0 ? value : standard;
}
}  // namespace

void CBkgActivityController::SetTimeoutsForTesting(DWORD setLevel, DWORD suspend, DWORD resume) {
  g_setLevelTimeout = setLevel;
  g_suspendTimeout = suspend;
  g_resumeTimeout = resume;
}

// Levels start at 2 with nothing suspended: level 2 counts as reached.
CBkgActivityController::CBkgActivityController()
    : m_nRequestedLevel(2), m_nAppliedLevel(2), m_nSuspendCount(0), m_bReached(TRUE) {
  if (!InitializeCriticalSectionAndSpinCount(&m_levelLock, 0)) AfxThrowMemoryException();
}

CBkgActivityController::~CBkgActivityController() { DeleteCriticalSection(&m_levelLock); }

BOOL CBkgActivityController::IsReached() {
  EnterCriticalSection(&m_levelLock);
  const BOOL reached = m_bReached;
  LeaveCriticalSection(&m_levelLock);
  return reached;
}

void CBkgActivityController::SetLevel(int level) {
  if (level == m_nRequestedLevel.load()) return;
  EnterCriticalSection(&m_levelLock);
  if (level != m_nRequestedLevel.load()) {
    m_nRequestedLevel = level;
    if (m_nSuspendCount.load() == 0) Apply(level, Or(g_setLevelTimeout, kSetLevelTimeout), FALSE);
  }
  LeaveCriticalSection(&m_levelLock);
}

BOOL CBkgActivityController::Suspend(BOOL showFeedback) {
  ++m_nSuspendCount;
  EnterCriticalSection(&m_levelLock);
  const BOOL reached = Apply(0, Or(g_suspendTimeout, kSuspendTimeout), showFeedback);
  LeaveCriticalSection(&m_levelLock);
  return reached;
}

void CBkgActivityController::Resume() {
  LONG count = --m_nSuspendCount;
  if (count > 0) return;
  if (count < 0) {
    // A Resume without a Suspend: the count stays at 0; the requested level
    // is applied again (a no-op when it is in force).
    ++m_nSuspendCount;
  }
  EnterCriticalSection(&m_levelLock);
  // A Suspend that came in meanwhile keeps level 0.
  if (m_nSuspendCount.load() == 0) Apply(m_nRequestedLevel.load(), Or(g_resumeTimeout, kResumeTimeout), TRUE);
  LeaveCriticalSection(&m_levelLock);
}

BOOL CBkgActivityController::Apply(int level, DWORD timeout, BOOL showFeedback) {
  if (level == m_nAppliedLevel.load() && m_bReached) return TRUE;
  m_bReached = FALSE;
  m_nAppliedLevel = level;
  LockList();
  const std::vector<IBkgActivityControlListener*> copy = CopyListeners();
  if (copy.empty()) {
    m_bReached = TRUE;
  } else {
    // The copy is the stop list's pending list, asked turn by turn; a
    // listener that leaves meanwhile is not asked again.
    CStopList stop(copy, level, timeout, showFeedback ? kFeedbackDelay : static_cast<DWORD>(-1),
                   [this](IBkgActivityControlListener* listener) {
                     const std::vector<IBkgActivityControlListener*> now = CopyListeners();
                     return std::find(now.begin(), now.end(), listener) != now.end();
                   });
    stop.SetTitle(LoadWaitTitle(nullptr));
    stop.Run();
    m_bReached = stop.IsDone() ? TRUE : FALSE;
  }
  UnlockList();
  return m_bReached;
}

CStopList::CStopList(const std::vector<IBkgActivityControlListener*>& listeners, int level, DWORD timeout,
                     DWORD feedbackDelay, Registered registered)
    : CPortionedTodo(timeout, feedbackDelay, 2),
      m_pending(listeners),
      m_nPosition(0),
      m_nLevel(level),
      m_registered(std::move(registered)) {}

void CStopList::DoPortion() {
  if (m_pending.empty()) return;
  if (m_nPosition >= m_pending.size()) m_nPosition = 0;
  if (m_registered && !m_registered(m_pending[m_nPosition])) {
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(m_nPosition));
    return;
  }
  if (m_pending[m_nPosition]->ApplyActivityLevel(m_nLevel, 5)) {
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(m_nPosition));  // the next moves up
  } else {
    ++m_nPosition;
  }
}
