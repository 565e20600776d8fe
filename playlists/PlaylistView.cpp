/*
 * Keeps playlist entries steady for readers while writers change them, and carries change
 * notifications to the registered views. On the GUI thread the Fire methods reach the views at
 * once; on another thread they pack their arguments into a CAsyncNotification, which
 * PostNotification queues and OnSynchronize later runs through RunNotification and Deliver. A
 * packed entry sits in a use holder, so a writer arriving meanwhile normally works on a copy. Each
 * post holds a reference on the accumulator until OnNotificationDone gives it back.
 */
#include "playlists/PlaylistView.h"

#include <iterator>

#include "media/PlaylistSource.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/process/Threads.h"

// ---- use holder ----

CPlaylistEntryUseHolder::CPlaylistEntryUseHolder(const CPlaylistEntryUseHolder& other) : m_pEntry(other.m_pEntry) {
  // No lock is needed: the other holder already has a use on the entry, so the count does not rise
  // from zero behind a writer's check.
  if (m_pEntry) {
    m_pEntry->AddRef();
    m_pEntry->AddInUse();
  }
}

CPlaylistEntryUseHolder& CPlaylistEntryUseHolder::operator=(const CPlaylistEntryUseHolder& other) {
  if (this == &other) return *this;
  CPlaylistEntry* old = m_pEntry;
  if (old) old->DropInUse();
  if (other.m_pEntry) other.m_pEntry->AddRef();
  if (old) old->Release();
  m_pEntry = other.m_pEntry;
  if (m_pEntry) m_pEntry->AddInUse();
  return *this;
}

// Expects an empty holder: the old pointer is overwritten without giving back its reference and
// use. ReassignInUse is the one for a holder that may already have an entry.
void CPlaylistEntryUseHolder::AcquireInUse(CPlaylistEntry* entry) {
  m_pEntry = entry;
  if (!m_pEntry) return;
  m_pEntry->AddRef();
  // A write holder keeps this lock while it works, so the use is added only after that writer has
  // finished.
  m_pEntry->Lock();
  m_pEntry->AddInUse();
  m_pEntry->Unlock();
}

void CPlaylistEntryUseHolder::ReassignInUse(CPlaylistEntry* entry) {
  CPlaylistEntry* old = m_pEntry;
  if (old) old->DropInUse();
  // The new reference is taken before the old one goes: if both are the same entry, releasing
  // first could delete it.
  if (entry) entry->AddRef();
  if (old) old->Release();
  m_pEntry = entry;
  if (m_pEntry) {
    m_pEntry->Lock();
    m_pEntry->AddInUse();
    m_pEntry->Unlock();
  }
}

void CPlaylistEntryUseHolder::ReleaseInUse() {
  CPlaylistEntry* entry = m_pEntry;
  // Clearing the member first makes a second call do nothing, such as the destructor's after an
  // explicit release.
  m_pEntry = nullptr;
  if (!entry) return;
  entry->DropInUse();
  entry->Release();
}

// ---- write holder ----

CPlaylistEntryWriteHolder::CPlaylistEntryWriteHolder(CPlaylistEntry*& slot) : m_pEntry(slot) {
  if (!m_pEntry) return;
  m_pEntry->AddRef();
  m_pEntry->Lock();
  // The count is read under the entry's lock, which AcquireInUse also takes, so no first reader
  // can slip in between this check and the writer's changes.
  if (m_pEntry->GetInUseCount() == 0) return;
  CPlaylistEntry* copy = m_pEntry->Clone();
  if (!copy) return;  // no memory for a copy: the writer keeps the entry it has
  copy->AddRef();
  CPlaylistEntry* original = m_pEntry;
  // The copy is locked before the slot shows it to others. The original is unlocked while the
  // holder's reference still keeps it alive.
  copy->Lock();
  original->Unlock();
  copy->AddRef();  // the slot's reference
  slot = copy;
  // With one reader the original has three references here, from the slot, this holder and the
  // reader. The two releases leave the reader's one, and the last use holder to let go frees the
  // entry.
  original->Release();  // the slot's old reference
  original->Release();  // the holder's reference
  m_pEntry = copy;
}

CPlaylistEntryWriteHolder::CPlaylistEntryWriteHolder(const CPlaylistEntryWriteHolder& other)
    : m_pEntry(other.m_pEntry) {
  if (!m_pEntry) return;
  // The new holder takes its own reference and its own lock, since each holder's UnlockAndRelease
  // gives back one of both.
  m_pEntry->AddRef();
  m_pEntry->Lock();
}

void CPlaylistEntryWriteHolder::UnlockAndRelease() {
  CPlaylistEntry* entry = m_pEntry;
  m_pEntry = nullptr;
  if (!entry) return;
  entry->Unlock();
  entry->Release();
}

// ---- notifications ----

CAsyncNotification::CAsyncNotification(int kind, ISetupPlaylist* playlist) : m_nKind(kind), m_pPlaylist(playlist) {
  // The reference keeps the playlist alive while the notification waits in the queue; the
  // destructor returns it whether or not the notification was delivered.
  if (m_pPlaylist) m_pPlaylist->AddRef();
}

CAsyncNotification::~CAsyncNotification() {
  if (m_pPlaylist) m_pPlaylist->Release();
}

// Queued notifications still waiting go with the accumulator (their
// calls hold references, so only a failed post can leave one here).
CPlaylistViewListenerAccu::~CPlaylistViewListenerAccu() = default;

bool CPlaylistViewListenerAccu::OnGuiThread() {
  const DWORD gui = GetGuiCallThreadId();
  return gui == 0 || gui == GetCurrentThreadId();
}

bool CPlaylistViewListenerAccu::HasListeners() { return !m_listeners.IsEmpty(); }

bool CPlaylistViewListenerAccu::AddView(IPlaylistView* view) {
  if (!view) return false;
  m_listeners.AddListener(view);
  return true;
}

bool CPlaylistViewListenerAccu::RemoveView(IPlaylistView* view) {
  if (!view) return false;
  m_listeners.RemoveListener(view);
  return true;
}

LONG CPlaylistViewListenerAccu::AddRef() { return InterlockedIncrement(&m_lRefCount); }

// The count starts at 0, so without an owner's reference the AddRef and Release of a single post
// would go 0, 1, 0 and delete the object.
LONG CPlaylistViewListenerAccu::Release() {
  const LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

// The numbered fields change meaning with the kind: m_nFourth is selectNext for a removal but the
// change kind for a change, so the Fire methods and this switch must agree.
void CPlaylistViewListenerAccu::Deliver(const CAsyncNotification& n) {
  m_listeners.ForEachListener([&](IPlaylistView* view) {
    switch (n.m_nKind) {
      case CAsyncNotification::eInserted: view->OnEntryInserted(n.m_entry, n.m_nSecond); break;
      case CAsyncNotification::eRemoved: view->OnEntryRemoved(n.m_nFirst, n.m_nSecond, n.m_nFourth); break;
      case CAsyncNotification::eChanged: view->OnEntryChanged(n.m_entry, n.m_nSecond, n.m_nFourth); break;
      case CAsyncNotification::eReset: view->OnPlaylistReset(n.m_pPlaylist); break;
      case CAsyncNotification::eCurrentEntry: view->OnCurrentEntryChanged(n.m_nThird); break;
      case CAsyncNotification::ePlayState: view->OnPlayStateChanged(n.m_nThird); break;
      default: break;
    }
  });
}

void CPlaylistViewListenerAccu::RunNotification(CAsyncNotification* notification) {
  const std::unique_ptr<CAsyncNotification> owned(notification);
  if (owned) Deliver(*owned);
}

bool CPlaylistViewListenerAccu::PostNotification(CAsyncNotification* notification) {
  // The reference and the queue entry both come before the call is posted, because the GUI thread
  // may run that call before InvokeInGUIThread returns.
  AddRef();
  {
    OvOSAL::OvCriticalSectionLock hold(m_queueLock);
    m_queue.emplace_back(notification);
  }
  if (InvokeInGUIThread(0)) return true;
  // No call runs for this post: take the notification out again, unless
  // the call of a later post has already run it with the rest of the queue
  // (it was delivered and freed there).
  std::unique_ptr<CAsyncNotification> taken;
  {
    OvOSAL::OvCriticalSectionLock hold(m_queueLock);
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
      if (it->get() == notification) {
        taken = std::move(*it);
        // A reverse iterator's base lies one element past it, so the base of the next one is the
        // element found: for the last of three, index 2.
        m_queue.erase(std::next(it).base());
        break;
      }
    }
  }
  // Deleting the notification can release an entry and a playlist, so it happens outside the queue
  // lock. Release comes last, as it may delete this object together with the lock and the queue.
  taken.reset();
  Release();
  return false;
}

void CPlaylistViewListenerAccu::OnSynchronize(DWORD) {
  // Every notification queued so far, oldest first: the call of an earlier
  // post may not have been posted while its notification still stood in
  // front, so one call cannot count on finding only its own. A later call
  // then finds the queue empty.
  for (;;) {
    std::unique_ptr<CAsyncNotification> notification;
    {
      OvOSAL::OvCriticalSectionLock hold(m_queueLock);
      if (m_queue.empty()) return;
      // The notification leaves the queue under the lock but runs after it, so a slow view does
      // not hold up threads that are posting.
      notification = std::move(m_queue.front());
      m_queue.pop_front();
    }
    RunNotification(notification.release());
  }
}

// The argument is ignored: the post's reference goes back whether or not the call ran.
void CPlaylistViewListenerAccu::OnSynchronized(bool) { OnNotificationDone(); }

void CPlaylistViewListenerAccu::OnNotificationDone() { Release(); }

void CPlaylistViewListenerAccu::Raise(std::unique_ptr<CAsyncNotification> notification) {
  if (OnGuiThread()) {
    RunNotification(notification.release());
  } else if (HasListeners()) {
    PostNotification(notification.release());
  }
}

void CPlaylistViewListenerAccu::FireEntryInserted(CPlaylistEntry* entry, int position) {
  if (OnGuiThread()) {
    const CPlaylistEntryUseHolder holder(entry);
    m_listeners.ForEachListener([&](IPlaylistView* view) { view->OnEntryInserted(holder, position); });
    return;
  }
  if (!HasListeners()) return;
  auto packed = std::make_unique<CAsyncNotification>(CAsyncNotification::eInserted);
  // The assignment takes the reference and the use on the raising thread, before the notification
  // is queued.
  packed->m_entry = entry;
  packed->m_nSecond = position;
  PostNotification(packed.release());
}

void CPlaylistViewListenerAccu::FireEntryRemoved(int sequenceNumber, int positionHint, int selectNext) {
  // Checked before packing, so a thread whose change nobody hears allocates nothing.
  if (!OnGuiThread() && !HasListeners()) return;
  auto packed = std::make_unique<CAsyncNotification>(CAsyncNotification::eRemoved);
  packed->m_nFirst = sequenceNumber;
  packed->m_nSecond = positionHint;
  packed->m_nFourth = selectNext;
  Raise(std::move(packed));
}

void CPlaylistViewListenerAccu::FireEntryChanged(CPlaylistEntry* entry, int positionHint, int changeKind) {
  if (OnGuiThread()) {
    const CPlaylistEntryUseHolder holder(entry);
    m_listeners.ForEachListener([&](IPlaylistView* view) { view->OnEntryChanged(holder, positionHint, changeKind); });
    return;
  }
  if (!HasListeners()) return;
  auto packed = std::make_unique<CAsyncNotification>(CAsyncNotification::eChanged);
  packed->m_entry = entry;
  packed->m_nSecond = positionHint;
  packed->m_nFourth = changeKind;
  PostNotification(packed.release());
}

void CPlaylistViewListenerAccu::FirePlaylistReset(ISetupPlaylist* playlist) {
  if (OnGuiThread()) {
    m_listeners.ForEachListener([&](IPlaylistView* view) { view->OnPlaylistReset(playlist); });
    return;
  }
  if (!HasListeners()) return;
  PostNotification(std::make_unique<CAsyncNotification>(CAsyncNotification::eReset, playlist).release());
}

void CPlaylistViewListenerAccu::FireCurrentEntryChanged(int value) {
  if (!OnGuiThread() && !HasListeners()) return;
  auto packed = std::make_unique<CAsyncNotification>(CAsyncNotification::eCurrentEntry);
  packed->m_nThird = value;
  Raise(std::move(packed));
}

void CPlaylistViewListenerAccu::FirePlayStateChanged(int value) {
  if (!OnGuiThread() && !HasListeners()) return;
  auto packed = std::make_unique<CAsyncNotification>(CAsyncNotification::ePlayState);
  packed->m_nThird = value;
  Raise(std::move(packed));
}

bool CPlaylistViewListenerAccu::QueryFocusPosition(int& position) {
  if (!OnGuiThread()) return false;
  bool asked = false;
  int answer = 0;
  m_listeners.ForEachListener([&](IPlaylistView* view) {
    int value = 0;
    const bool counts = view->GetFocusPosition(value);
    // Answers of 3 (does not count), 5 (counts) and 7 (does not count) give 5. If a lone view
    // leaves the value alone, the answer is 0 and the result still true.
    if (!asked || counts) answer = value;
    asked = true;
  });
  if (asked) position = answer;
  return asked;
}
