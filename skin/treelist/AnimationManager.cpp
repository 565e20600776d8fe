/*
 * Turns window timer messages into animation steps. WindowsTimer receives WM_TIMER in its hidden
 * window, measures the time since the previous tick and informs its listeners; AnimationHelper is
 * such a listener and passes the event to AnimationManager, which steps its running list. Newly
 * added animations wait in a second list until the next tick, so the running list is not extended
 * while it is being stepped. There is no lock around the lists, so calls to the manager belong on
 * the thread that handles the timer's messages.
 */
#include "skin/treelist/AnimationManager.h"

#include <mutex>

#include "platform/win32/system/Time.h"

namespace ovlibs {

MessageWindow::MessageWindow() {
  // No styles, cursor, brush or icon: the window is never seen.
  LPCTSTR cls = AfxRegisterWndClass(0);
  // If registration or creation fails, m_hWnd stays null; WindowsTimer checks for that before
  // using the window.
  if (cls) CreateEx(0, cls, L"COV_MessageWindow", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

MessageWindow::~MessageWindow() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

namespace timing {

// Runs before the base destructor, so the window still exists when the timer is killed.
WindowsTimer::~WindowsTimer() {
  if (m_running) Stop();
}

UINT_PTR WindowsTimer::Start(UINT_PTR id) {
  if (m_running) Stop();
  m_lastTick = timeGetTime();
  // Without a window SetTimer would make a thread timer whose ticks never
  // reach this object; the identifier stays 0 and no ticks come.
  m_timerId = m_hWnd ? ::SetTimer(m_hWnd, id, m_interval, nullptr) : 0;
  // Set even when SetTimer failed, so this flag records that Start was called; a nonzero
  // identifier tells that a timer exists.
  m_running = true;
  return m_timerId;
}

bool WindowsTimer::Stop() {
  // A window that is already gone took its timer with it, which counts as success.
  bool ok = true;
  if (m_hWnd && ::IsWindow(m_hWnd)) ok = ::KillTimer(m_hWnd, m_timerId) != FALSE;
  m_timerId = 0;
  m_running = false;
  return ok;
}

LRESULT WindowsTimer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // After Stop the identifier is 0, so a WM_TIMER still waiting in the queue is ignored here. The
  // message goes on to the base class in either case.
  if (message == WM_TIMER && m_timerId != 0 && wParam == m_timerId) OnTimerMessage();
  return MessageWindow::WindowProc(message, wParam, lParam);
}

void WindowsTimer::OnTimerMessage() {
  const DWORD now = timeGetTime();
  TimerEvent event;
  // Unsigned subtraction stays right when timeGetTime wraps: from 0xFFFFFFFB to 5 gives 10.
  event.elapsed = now - m_lastTick;
  event.lastTick = m_lastTick;
  event.interval = m_interval;
  ForEachListener([&](ITimerListener* l) { l->OnTimer(event); });
  // Uses the time taken before the listeners ran, so the time they spend counts towards the next
  // elapsed value.
  m_lastTick = now;
}

}  // namespace timing

namespace animation {

AnimationManager::AnimationManager() : m_lists(std::make_shared<Lists>()) {}

AnimationManager::~AnimationManager() = default;

void AnimationManager::Tick(const timing::TimerEvent& event) {
  // Hold the lists of this tick: an animation's events may add or remove
  // animations, which then take effect at the next tick.
  std::shared_ptr<Lists> lists = m_lists;
  // An animation that finishes during its step stays in the running list until this line of the
  // next tick.
  lists->running.remove_if([](const AnimationPtr& a) { return a->IsFinished(); });
  lists->running.splice(lists->running.end(), lists->pending);
  // Iterates over a copy: callbacks may change the lists, and the copied pointers keep each
  // animation alive. One removed in mid-tick is therefore still stepped this time.
  const std::list<AnimationPtr> stepping = lists->running;
  for (const AnimationPtr& a : stepping) a->Tick(event);
}

void AnimationManager::Add(const AnimationPtr& animation, bool replace) {
  if (!animation) return;
  if (replace) RemoveByName(animation->GetName());
  // Queued before Start, so code reached from Start can already find the animation by name.
  m_lists->pending.push_back(animation);
  animation->Start();
}

// The iterator is meaningful only when a list is returned; erasing needs that same list.
std::list<AnimationManager::AnimationPtr>* AnimationManager::FindByName(const std::wstring& name,
                                                                      std::list<AnimationPtr>::iterator& it) {
  for (std::list<AnimationPtr>* list : {&m_lists->running, &m_lists->pending}) {
    for (it = list->begin(); it != list->end(); ++it) {
      if ((*it)->GetName() == name) return list;
    }
  }
  return nullptr;
}

bool AnimationManager::RemoveByName(const std::wstring& name) {
  std::list<AnimationPtr>::iterator it;
  std::list<AnimationPtr>* list = FindByName(name, it);
  if (!list) return false;
  list->erase(it);
  return true;
}

bool AnimationManager::Remove(const AnimationPtr& animation) {
  auto& running = m_lists->running;
  for (auto it = running.begin(); it != running.end(); ++it) {
    if (*it == animation) {
      running.erase(it);
      return true;
    }
  }
  return false;
}

bool AnimationManager::FinishByName(const std::wstring& name) {
  std::list<AnimationPtr>::iterator it;
  // Removes nothing itself: the animation is left to finish, and Tick drops it once IsFinished
  // answers true.
  if (!FindByName(name, it)) return false;
  (*it)->SetCyclingBehavior(CycleOnce);
  return true;
}

// Answers false between Add and the next tick, while ContainsByName already answers true for the
// same animation.
bool AnimationManager::Contains(const AnimationPtr& animation) {
  for (const AnimationPtr& a : m_lists->running) {
    if (a == animation) return true;
  }
  return false;
}

bool AnimationManager::ContainsByName(const std::wstring& name) {
  for (const std::list<AnimationPtr>* list : {&m_lists->pending, &m_lists->running}) {
    for (const AnimationPtr& a : *list) {
      if (a->GetName() == name) return true;
    }
  }
  return false;
}

void AnimationManager::Clear() {
  m_lists->running.clear();
  m_lists->pending.clear();
}

std::list<AnimationManager::AnimationPtr> AnimationManager::RunningList() const { return m_lists->running; }
std::list<AnimationManager::AnimationPtr> AnimationManager::PendingList() const { return m_lists->pending; }

AnimationHelper::AnimationHelper()
    : m_manager(std::make_shared<AnimationManager>()), m_timer(std::make_shared<timing::WindowsTimer>()) {
  m_timer->AddListener(this);
  m_timer->SetInterval(30);
  m_timer->Start(1);
}

AnimationHelper::~AnimationHelper() {
  if (m_timer) {
    // GetTimer hands out shared pointers, so the timer may outlive this helper; it must not keep a
    // listener that is gone.
    m_timer->RemoveListener(this);
    if (m_timer->m_hWnd) {
      m_timer->Stop();
      // Destroyed explicitly, because another holder of the timer could otherwise keep the window
      // alive.
      m_timer->DestroyWindow();
    }
  }
  m_timer.reset();
  m_manager.reset();
}

std::shared_ptr<AnimationHelper> AnimationHelper::GetInstance() {
  // Deliberately never destroyed: its window belongs to the GUI thread's
  // queue, which is gone by the time static objects are torn down.
  static std::mutex lock;
  static std::shared_ptr<AnimationHelper>* instance = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (!instance) instance = new std::shared_ptr<AnimationHelper>(std::make_shared<AnimationHelper>());
  return *instance;
}

void AnimationHelper::OnTimer(const timing::TimerEvent& event) {
  if (m_manager) m_manager->Tick(event);
}

}  // namespace animation
}  // namespace ovlibs
