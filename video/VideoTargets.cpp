/*
 * Keeps the list of windows that show video and has one of them compose each frame for the others.
 * Targets enter and leave the list in their base constructor and destructor, and each walk over it
 * runs under one timed lock. Render picks one active target, lets it make the frame and has it
 * hand copies on. Refresh listeners are separate: they register with whichever list is installed
 * when they are built, and NotifyAll calls them.
 */
#include "video/VideoTargets.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

constexpr auto kLockTimeout = std::chrono::milliseconds(10000);

std::atomic<CVideoRefreshListenerAccu*> g_refreshListeners{nullptr};

}  // namespace

CVideoTarget::CVideoTarget() {
  if (CVideoTargetManager* manager = CVideoTargetManager::GetInstance()) manager->AddTarget(this);
}

CVideoTarget::~CVideoTarget() {
  if (CVideoTargetManager* manager = CVideoTargetManager::GetInstance()) manager->RemoveTarget(this);
}

// The manager is never deleted, so a target destroyed while the process shuts down can still take
// itself out of the list.
CVideoTargetManager* CVideoTargetManager::GetInstance() {
  // A function-local static is made once under the compiler's own lock.
  static CVideoTargetManager* const instance = new CVideoTargetManager();
  return instance;
}

void CVideoTargetManager::AddTarget(IVideoTarget* target) {
  if (target == nullptr) return;
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  if (!hold.owns_lock()) return;
  m_targets.push_back(target);
}

void CVideoTargetManager::RemoveTarget(IVideoTarget* target) {
  // The lock is waited for without limit: a target that stayed in the list
  // after its end would be rendered into by the engine thread.
  std::lock_guard<std::timed_mutex> hold(m_lock);
  auto at = std::find(m_targets.begin(), m_targets.end(), target);
  if (at != m_targets.end()) m_targets.erase(at);
}

// The lock is held through the calls into the targets and is not recursive, so a target must not
// call back into the manager from them.
void CVideoTargetManager::Render(CVideoEngine* engine) {
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  if (!hold.owns_lock()) return;
  IVideoTarget* primary = nullptr;
  // Starting at 0 with >= admits priority 0 and shuts out -1. Priorities 0, 2, 2 choose the third
  // target.
  int best = 0;
  for (IVideoTarget* target : m_targets) {
    if (target->IsActive() == 0) continue;
    const int priority = target->GetPriority();
    if (priority >= best) {
      best = priority;
      primary = target;
    }
  }
  if (primary == nullptr || primary->RenderFrame(engine) == 0) return;
  for (IVideoTarget* target : m_targets)
    if (target != primary && target->IsActive() != 0) primary->PassFrameTo(target);
}

int CVideoTargetManager::HasActiveTarget() {
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  if (!hold.owns_lock()) return 0;
  for (IVideoTarget* target : m_targets)
    if (target->IsActive() != 0) return 1;
  return 0;
}

HWND CVideoTargetManager::GetPrimaryWindow() {
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  if (!hold.owns_lock()) return nullptr;
  HWND window = nullptr;
  // Starting at -1 with > also admits 0, but the first target wins a tie: 0, 2, 2 give the second
  // one's window.
  int best = -1;
  for (IVideoTarget* target : m_targets) {
    if (target->IsActive() == 0) continue;
    HWND own = target->GetWindowHandle();
    if (own == nullptr) continue;
    const int priority = target->GetPriority();
    if (priority > best) {
      best = priority;
      window = own;
    }
  }
  return window;
}

void CVideoTargetManager::InvalidateAll() {
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  if (!hold.owns_lock()) return;
  for (IVideoTarget* target : m_targets) target->Refresh();
}

int CVideoTargetManager::GetTargetCount() {
  std::unique_lock<std::timed_mutex> hold(m_lock, kLockTimeout);
  return hold.owns_lock() ? static_cast<int>(m_targets.size()) : 0;
}

void CVideoRefreshListenerAccu::NotifyAll(int flags) {
  CGuardedWalk walk(*this);
  for (IVideoRefreshListener* listener : walk) listener->OnVideoRefresh(flags);
}

CVideoRefreshListenerAccu* SetVideoRefreshListenerAccu(CVideoRefreshListenerAccu* accu) {
  return g_refreshListeners.exchange(accu);
}

CVideoRefreshListenerAccu* GetVideoRefreshListenerAccu() { return g_refreshListeners.load(); }

// The list is remembered so that the destructor leaves the same one, even if another was installed
// since. It must therefore outlive the listener.
CVideoRefreshListener::CVideoRefreshListener() : m_pAccu(GetVideoRefreshListenerAccu()) {
  if (m_pAccu != nullptr) m_pAccu->AddListener(this);
}

CVideoRefreshListener::~CVideoRefreshListener() {
  if (m_pAccu != nullptr) m_pAccu->RemoveListener(this);
}
