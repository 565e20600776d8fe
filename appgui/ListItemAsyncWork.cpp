/*
 * Runs the cycle in which a list lends a worker to an item, the worker reads details into its
 * scratch item on a pool thread, and the result reaches the item on the GUI thread. A pass offers
 * idle workers through TryLend; an accepted one leaves the idle set and holds the dispatcher by
 * its owner reference until OnWorkDone or HandOver puts it back. OnWorkDone then starts the next
 * pass, so loading feeds itself while items accept work. Owner and target must be set before the
 * work is queued, because the pool thread may finish first.
 */
#include "appgui/ListItemAsyncWork.h"

#include <algorithm>
#include <cmath>

#include "appgui/MVJorvoItem.h"
#include "platform/win32/process/Threads.h"
#include "skin/treelist/TreeListBaseListbox.h"

using OvOSAL::OvCriticalSectionLock;

// ---- worker ---------------------------------------------------------------------------------------

CMVItemAsyncWork::CMVItemAsyncWork(int kind, int index, CMVJorvoItem* scratch, AsyncWorking::CThreadPool* pool)
    : m_pScratch(scratch), m_nKind(kind), m_nIndex(index), m_pPool(pool) {
  if (m_pScratch != nullptr) m_pScratch->AddRef();
}

CMVItemAsyncWork::~CMVItemAsyncWork() {
  SetTarget(nullptr);
  SetOwner(nullptr);
  if (m_pScratch != nullptr) m_pScratch->Release();
}

void CMVItemAsyncWork::SetTarget(CMVJorvoItem* item) {
  // The new reference is taken before the old one is dropped, so setting the item already held
  // cannot destroy it in between.
  if (item != nullptr) item->AddRef();
  CMVJorvoItem* previous = m_pTarget;
  m_pTarget = item;
  if (previous != nullptr) previous->Release();
}

void CMVItemAsyncWork::SetOwner(CMVListboxAsyncWork* owner) {
  if (owner != nullptr) owner->AddRef();
  CMVListboxAsyncWork* previous = m_pOwner;
  m_pOwner = owner;
  if (previous != nullptr) previous->Release();
}

bool CMVItemAsyncWork::Start(CMVJorvoItem* target, DWORD flags, int order) {
  // The order (plus the index) and the kind's flag would be a priority; the
  // pool's default task serves its calls in arrival order, so they go unused.
  (void)order;
  if (target == nullptr || target->GetFileInfo() == nullptr || m_pScratch == nullptr) return false;
  m_pScratch->CopyFileRef(target);
  SetTarget(target);
  if (!CAsyncWorking::Start(static_cast<TAsyncWorkTask>(flags), m_pPool)) {
    SetTarget(nullptr);
    return false;
  }
  return true;
}

void CMVItemAsyncWork::Run(DWORD flags) {
  m_pScratch->DoAsyncWork(flags, m_nImageEdge);
  HandOver(flags);
  SwitchToThread();
}

void CDTLAsyncWork::Run(DWORD flags) {
  // With flags 0x3000 the scratch item works on 0x1000, while the target still gets 0x3000 in
  // TakeAsyncResult.
  GetScratch()->DoAsyncWork(flags & ~static_cast<DWORD>(0xE000), GetImageEdge());
  HandOver(flags);
}

void CMVItemAsyncWork::HandOver(DWORD flags) {
  AddRef();  // dropped by OnSynchronized
  if (InvokeInGUIThread(flags, 0)) return;
  // Nothing will run on the GUI thread for this result. Without this the
  // worker would stay lent for good and, once all of a kind were lost, the
  // list would stop loading; so it drops the result and returns itself.
  SetTarget(nullptr);
  // The owner moves to a local and the member is cleared first: once ReturnUnposted has put the
  // worker into the idle set, the GUI thread may lend it again and set a new owner.
  CMVListboxAsyncWork* owner = m_pOwner;
  m_pOwner = nullptr;
  if (owner != nullptr) {
    owner->ReturnUnposted(this);
    owner->Release();
  }
  Release();
}

void CMVItemAsyncWork::OnSynchronize(DWORD flags) {
  if (m_pTarget == nullptr || m_pScratch == nullptr) return;
  CMVJorvoItem* target = m_pTarget;
  // This reference keeps the item alive once the worker lets go of it. The target is cleared early
  // because OnWorkDone starts a pass that may lend this same worker to another item.
  target->AddRef();
  SetTarget(nullptr);
  target->TakeAsyncResult(flags, m_pScratch);
  if (m_pOwner != nullptr) m_pOwner->OnWorkDone(this, target);
  target->Release();
}

void CMVItemAsyncWork::OnSynchronized(bool) { Release(); }

// ---- dispatcher -----------------------------------------------------------------------------------

CMVListboxAsyncWork::CMVListboxAsyncWork(COV_OVTLCBaseListbox* listbox) : m_pListbox(listbox) {}

CMVListboxAsyncWork::~CMVListboxAsyncWork() {
  for (auto& entry : m_idle) entry.second->Release();
  m_idle.clear();
}

LONG CMVListboxAsyncWork::AddRef() { return ++m_nRefCount; }

// The count starts at 0, so the list must take a reference before the first pass. Otherwise a
// refused offer in TryLend, which sets and clears the owner, would bring the count back to 0 and
// delete the dispatcher.
LONG CMVListboxAsyncWork::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

bool CMVListboxAsyncWork::Add(CMVItemAsyncWork* worker) {
  if (worker == nullptr) return false;
  PutIdle(worker);
  return true;
}

void CMVListboxAsyncWork::PutIdle(CMVItemAsyncWork* worker) {
  worker->AddRef();
  OvCriticalSectionLock lock(m_idleLock);
  m_idle.emplace(worker->GetKind(), worker);
}

// Answers a borrowed pointer; the set's own reference keeps the worker alive until RemoveIdle or
// Detach.
CMVItemAsyncWork* CMVListboxAsyncWork::FirstIdle(int kind) {
  OvCriticalSectionLock lock(m_idleLock);
  auto it = m_idle.find(kind);
  return it == m_idle.end() ? nullptr : it->second;
}

void CMVListboxAsyncWork::RemoveIdle(CMVItemAsyncWork* worker) {
  bool found = false;
  {
    OvCriticalSectionLock lock(m_idleLock);
    auto range = m_idle.equal_range(worker->GetKind());
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == worker) {
        m_idle.erase(it);
        found = true;
        break;
      }
    }
  }
  // Released outside the lock, as this may be the last reference, and only when an entry was
  // erased, since each entry owns one.
  if (found) worker->Release();
}

int CMVListboxAsyncWork::GetIdleCount(int kind) {
  OvCriticalSectionLock lock(m_idleLock);
  return static_cast<int>(m_idle.count(kind));
}

int CMVListboxAsyncWork::GetIdleCount() {
  OvCriticalSectionLock lock(m_idleLock);
  return static_cast<int>(m_idle.size());
}

void CMVListboxAsyncWork::ReturnUnposted(CMVItemAsyncWork* worker) {
  // One lock covers the detached check and the insertion, so Detach cannot empty the set between
  // the two and leave a worker behind in it.
  OvCriticalSectionLock lock(m_idleLock);
  if (m_pListbox == nullptr) return;  // detached: the worker is let go
  worker->AddRef();
  m_idle.emplace(worker->GetKind(), worker);
}

void CMVListboxAsyncWork::Detach() {
  std::multimap<int, CMVItemAsyncWork*> idle;
  {
    OvCriticalSectionLock lock(m_idleLock);
    idle.swap(m_idle);
    m_pListbox = nullptr;
  }
  for (auto& entry : idle) {
    entry.second->SetOwner(nullptr);
    entry.second->Release();
  }
}

int CMVListboxAsyncWork::Run(bool aroundVisible, bool onlyIfVisible) {
  if (m_pListbox == nullptr) return 0;
  // The list-box window itself is an invisible 1 by 1 child; what shows is
  // the view's control window.
  if (onlyIfVisible) {
    HWND control = m_pListbox->GetViewHwnd();
    if (control == nullptr || !::IsWindowVisible(control)) return 0;
  }
  COV_OVTLCView* view = m_pListbox->GetView();
  if (view != nullptr && view->GetViewStyle() == 4) {
    const RECT& list = view->GetViewRect();
    // In mode 4 the view's height sets the edge: top 0 and bottom 121 give 120. In other modes an
    // image size of 96 by 64 gives 96.
    m_nImageEdge = (list.bottom - list.top) - 1;
  } else {
    m_nImageEdge = std::max(m_nImageWidth, m_nImageHeight);
  }
  return aroundVisible ? DispatchAroundVisible() : DispatchFromVisible();
}

int CMVListboxAsyncWork::TryLend(int kind, COV_OVTLCViewItem* item) {
  CMVItemAsyncWork* worker = FirstIdle(kind);
  if (worker == nullptr) return 1;
  worker->m_nImageEdge = m_nImageEdge;
  worker->SetOwner(this);
  auto* jorvo = dynamic_cast<CMVJorvoItem*>(item);
  if (jorvo != nullptr && jorvo->AcceptAsyncWork(worker)) {
    // A failed hand-over may already have returned the worker by now. The set then has it twice,
    // and removing one entry leaves it idle, as it should be.
    RemoveIdle(worker);
    // Answers 1 after a successful loan too when that took the last idle worker, so that the
    // caller can stop.
    return FirstIdle(kind) == nullptr ? 1 : 0;
  }
  worker->SetOwner(nullptr);
  return 0;
}

int CMVListboxAsyncWork::DispatchFromVisible() {
  if (FirstIdle(0) == nullptr) return 1;
  COV_OVTLCViewItem* item = m_pListbox->GetTopItem();
  if (item == nullptr) item = m_pListbox->GetChildItem(nullptr);
  for (; item != nullptr; item = m_pListbox->GetNextItem(item)) {
    if (TryLend(0, item) == 1) return 1;
  }
  return 0;
}

int CMVListboxAsyncWork::DispatchAroundVisible() {
  if (FirstIdle(3) == nullptr) return 1;
  COV_OVTLCViewItem* top = m_pListbox->GetTopItem();
  if (top == nullptr) top = m_pListbox->GetChildItem(nullptr);
  COV_OVTLCViewItem* before = top != nullptr ? m_pListbox->GetPrevItem(top) : nullptr;
  int extent = 0;
  if (COV_OVTLCView* view = m_pListbox->GetView()) {
    RECT window{0, 0, 0, 0};
    if (view->GetWindowRect(&window)) extent = std::max(window.right - window.left, window.bottom - window.top);
  }
  // The larger window side serves both directions. A side of 800 gives a range from -400 to 1200:
  // half a window before the visible part and half a window after it.
  const int forwardLimit = static_cast<int>(std::trunc(1.5 * extent));
  const int backwardLimit = static_cast<int>(std::trunc(-0.5 * extent));
  COV_OVTLCViewItem* forward = top;
  COV_OVTLCViewItem* backward = before;
  // Each kind starts again at the visible items, and running out of one kind ends the whole pass.
  // Kind 2 is therefore reached only while a kind 3 worker is still idle.
  for (int kind = 3; kind >= 0; --kind) {
    forward = top;
    backward = before;
    if (TryRange(forward, backward, &forwardLimit, &backwardLimit, kind) == 1) return 1;
  }
  // The rest of the list, from where the last bounded pass stopped.
  COV_OVTLCViewItem* const restForward = forward;
  COV_OVTLCViewItem* const restBackward = backward;
  for (int kind = 3; kind >= 0; --kind) {
    forward = restForward;
    backward = restBackward;
    if (TryRange(forward, backward, nullptr, nullptr, kind) == 1) return 1;
  }
  return DispatchFromVisible();
}

int CMVListboxAsyncWork::TryRange(COV_OVTLCViewItem*& forward, COV_OVTLCViewItem*& backward, const int* forwardLimit,
                                  const int* backwardLimit, int kind) {
  if (FirstIdle(kind) == nullptr) return 1;
  COV_OVTLCView* view = m_pListbox->GetView();
  while (forward != nullptr) {
    // The item is offered before its place is checked, so the first one past the limit still gets
    // an offer. The cursor stays on it, and the unbounded pass goes on from there.
    if (TryLend(kind, forward) == 1 && FirstIdle(kind) == nullptr) return 1;
    if (forwardLimit != nullptr && view != nullptr) {
      RECT rect{0, 0, 0, 0};
      if (view->GetItemRect(forward, &rect) && (rect.top > *forwardLimit || rect.left > *forwardLimit)) break;
    }
    forward = m_pListbox->GetNextItem(forward);
  }
  while (backward != nullptr) {
    if (TryLend(kind, backward) == 1 && FirstIdle(kind) == nullptr) return 1;
    if (backwardLimit != nullptr && view != nullptr) {
      RECT rect{0, 0, 0, 0};
      if (view->GetItemRect(backward, &rect) && (rect.bottom < *backwardLimit || rect.right < *backwardLimit)) break;
    }
    backward = m_pListbox->GetPrevItem(backward);
  }
  return 0;
}

void CMVListboxAsyncWork::OnWorkDone(CMVItemAsyncWork* worker, COV_OVTLCViewItem* item) {
  // Clearing the worker's owner may drop the last reference on this dispatcher, so it holds itself
  // until the end.
  AddRef();
  worker->SetOwner(nullptr);
  if (m_pListbox != nullptr) {
    PutIdle(worker);
    m_pListbox->InvalidateItem(item);
    // With the view hidden this pass lends nothing, and loading rests until the next Kick.
    Run(true, true);
  }
  Release();
}
