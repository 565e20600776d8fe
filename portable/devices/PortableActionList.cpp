/*
 * Keeps device actions in running order between the threads that queue them and the worker that
 * runs them. Place marks and inserts an action under m_lock, then signals; the worker waits in
 * WaitForWork and fetches with PopFront. Actions that are replaced, removed or taken back by a
 * device cancel are moved into locals first and get their Cancel after the lock is released, so
 * Cancel may call back into the list. After Close, TakeAll hands out what is still queued.
 */
#include "portable/devices/PortableActionList.h"

#include <algorithm>

namespace portable {

bool CPortableActionList::Add(IPortableAction* action) {
  CRCPtr<IPortableAction> replaced;
  if (!Place(action, replaced)) return false;
  if (replaced) replaced->Cancel();
  return true;
}

bool CPortableActionList::Place(IPortableAction* action, CRCPtr<IPortableAction>& replaced) {
  if (action == nullptr) return false;
  {
    // Mark and insertion share one lock hold, so a device cancel comes either before both and is
    // in the mark, or after both and finds the action queued. With two cancels so far the mark is
    // 2; a third makes the count 3, and the action reads as cancelled.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed) return false;
    // What cancels the device from now on concerns this action too.
    action->SetCancelMark(CancelCountLocked(action->GetPortableInfo()));
    replaced = PlaceLocked(action);
  }
  m_signal.notify_all();
  return true;
}

// Walks the queue from the front; insertAt ends up behind the last action to be followed and stays
// 0 without one. Meeting an equal action ends the walk, whatever insertAt holds by then.
CRCPtr<IPortableAction> CPortableActionList::PlaceLocked(IPortableAction* action) {
  size_t insertAt = 0;
  size_t cursor = 0;
  while (cursor < m_queue.size()) {
    if (action->MustFollow(m_queue[cursor].Get())) {
      IPortableAction* followed = m_queue[cursor].Get();
      ++cursor;
      // Keeps a pair together: with A, B, C queued, B bound to follow A, and a new N that must
      // follow A, insertAt becomes 2 and the order A, B, N, C.
      if (cursor < m_queue.size() && m_queue[cursor]->MustFollow(followed)) ++cursor;
      insertAt = cursor;
    } else if (action->IsSameAs(m_queue[cursor].Get())) {
      // The new action inherits the queue position; the old reference goes back to Add, which
      // cancels it.
      CRCPtr<IPortableAction> old = std::move(m_queue[cursor]);
      m_queue[cursor] = CRCPtr<IPortableAction>(action);
      return old;
    } else {
      ++cursor;
    }
  }
  m_queue.emplace(m_queue.begin() + static_cast<std::ptrdiff_t>(insertAt), action);
  return {};
}

CRCPtr<IPortableAction> CPortableActionList::Take(IPortableAction* action) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Matches the very object, not an equal action as IsSameAs would.
  auto it = std::find_if(m_queue.begin(), m_queue.end(), [action](const auto& a) { return a.Get() == action; });
  if (it == m_queue.end()) return {};
  CRCPtr<IPortableAction> removed = std::move(*it);
  m_queue.erase(it);
  return removed;
}

bool CPortableActionList::Remove(IPortableAction* action) {
  CRCPtr<IPortableAction> removed = Take(action);
  if (!removed) return false;
  removed->Cancel();
  return true;
}

size_t CPortableActionList::GetCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_queue.size();
}

std::vector<CRCPtr<IPortableAction>> CPortableActionList::GetQueued() {
  std::lock_guard<std::mutex> hold(m_lock);
  return {m_queue.begin(), m_queue.end()};
}

bool CPortableActionList::IsCancelable(IPortableAction* action, IPortableInfo* identity) {
  if (action == nullptr || identity == nullptr || !action->IsDeviceAction()) return false;
  IPortableInfo* target = action->GetPortableInfo();
  return target != nullptr && identity->IsSame(target, 0) && action->GetProgressWeight() > 0;
}

void CPortableActionList::CancelDeviceActions(IPortableInfo* identity) {
  if (identity == nullptr) return;
  std::vector<CRCPtr<IPortableAction>> removed;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
      if (IsCancelable(it->Get(), identity)) {
        removed.push_back(std::move(*it));
        it = m_queue.erase(it);
      } else {
        ++it;
      }
    }
    // Counted even when nothing was taken out: a running action has already left the queue and can
    // learn of the cancel only through this count.
    auto known = std::find_if(m_cancels.begin(), m_cancels.end(),
                              [identity](const auto& c) { return identity->IsSame(c.first.Get(), 0); });
    if (known != m_cancels.end())
      ++known->second;
    else
      m_cancels.emplace_back(CRCPtr<IPortableInfo>(identity), 1u);
  }
  for (auto& action : removed) action->Cancel();
}

unsigned CPortableActionList::CancelCountLocked(IPortableInfo* identity) const {
  if (identity == nullptr) return 0;
  for (const auto& c : m_cancels)
    if (identity->IsSame(c.first.Get(), 0)) return c.second;
  return 0;
}

bool CPortableActionList::ResetCancel() {
  std::vector<std::pair<CRCPtr<IPortableInfo>, unsigned>> forgotten;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A queued action with mark 2 would be compared with a count of 0 after the reset and wrongly
    // read as cancelled.
    if (!m_queue.empty()) return false;
    forgotten.swap(m_cancels);
  }
  // The identities are released outside the lock.
  return true;
}

unsigned CPortableActionList::GetCancelCount(IPortableInfo* identity) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CancelCountLocked(identity);
}

bool CPortableActionList::WaitForWork() {
  std::unique_lock<std::mutex> hold(m_lock);
  // The predicate covers spurious wakeups and work queued before the wait began. Closing wins over
  // queued work: the result is then false even if actions remain.
  m_signal.wait(hold, [this] { return m_closed || !m_queue.empty(); });
  return !m_closed;
}

bool CPortableActionList::PopFront(CRCPtr<IPortableAction>& out) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_queue.empty()) return false;
  out = std::move(m_queue.front());
  m_queue.pop_front();
  return true;
}

void CPortableActionList::Close() {
  {
    // Setting the flag under the lock keeps the worker from missing it between testing the
    // predicate and going to sleep.
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
  }
  m_signal.notify_all();
}

bool CPortableActionList::IsClosed() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_closed;
}

std::deque<CRCPtr<IPortableAction>> CPortableActionList::TakeAll() {
  std::deque<CRCPtr<IPortableAction>> all;
  std::lock_guard<std::mutex> hold(m_lock);
  all.swap(m_queue);
  return all;
}

}  // namespace portable
