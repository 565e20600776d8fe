#pragma once
// Listener accumulators: the thread-safe lists through which the framework
// (and the foundation's thread environments, closing listeners and
// background activities) tells registered listeners about events.
//
// CListenerAccu<T> holds T pointers in registration order, never owns them,
// ignores null and keeps no duplicates. The list lock guards every change
// and is held for the whole of a guarded walk; the reader lock guards the
// count of walks in progress.
//
// COV_ListenerAccu adds an event mask per listener (0: every event) and the
// busy-word fan-out that derived accumulators use for their notifications.

#include <list>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class COV_Listener {
 public:
  virtual ~COV_Listener() = default;
};

// Names the object that fires a notification; built on the stack per event.
class COV_Sender {
 public:
  explicit COV_Sender(void* sender = nullptr, UINT id = 0) : m_pSender(sender), m_nId(id) {}
  virtual ~COV_Sender() = default;
  void* GetSender() const { return m_pSender; }
  UINT GetId() const { return m_nId; }

 private:
  void* m_pSender;
  UINT m_nId;
};

template <class T>
class CListenerAccu {
 public:
  CListenerAccu() {
    InitializeCriticalSection(&m_listLock);
    InitializeCriticalSection(&m_readerLock);
  }
  virtual ~CListenerAccu() {
    EnterCriticalSection(&m_listLock);
    m_listeners.clear();
    LeaveCriticalSection(&m_listLock);
    DeleteCriticalSection(&m_readerLock);
    DeleteCriticalSection(&m_listLock);
  }
  CListenerAccu(const CListenerAccu&) = delete;
  CListenerAccu& operator=(const CListenerAccu&) = delete;

  virtual void RemoveAll() {
    EnterCriticalSection(&m_listLock);
    m_listeners.clear();
    LeaveCriticalSection(&m_listLock);
  }
  virtual void AddListener(T* listener) {
    if (listener == nullptr) return;
    EnterCriticalSection(&m_listLock);
    bool present = false;
    for (T* entry : m_listeners) {
      if (entry == listener) {
        present = true;
        break;
      }
    }
    if (!present) m_listeners.push_back(listener);
    LeaveCriticalSection(&m_listLock);
  }
  // Removes every occurrence; an absent or null listener changes nothing.
  virtual void RemoveListener(T* listener) {
    if (listener == nullptr) return;
    EnterCriticalSection(&m_listLock);
    m_listeners.remove(listener);
    LeaveCriticalSection(&m_listLock);
  }
  // Own lock first, then the other's; copying an accumulator onto itself is a no-op.
  virtual void CopyFrom(CListenerAccu<T>& other) {
    EnterCriticalSection(&m_listLock);
    if (&other != this) {
      EnterCriticalSection(&other.m_listLock);
      m_listeners = other.m_listeners;
      LeaveCriticalSection(&other.m_listLock);
    }
    LeaveCriticalSection(&m_listLock);
  }

  // The list lock is recursive, so the test also works inside a walk on the
  // same thread; another thread waits until the walk has ended.
  bool IsEmpty() {
    EnterCriticalSection(&m_listLock);
    const bool empty = m_listeners.empty();
    LeaveCriticalSection(&m_listLock);
    return empty;
  }

  // A snapshot of the list in registration order, taken under the list lock.
  std::vector<T*> CopyListeners() {
    EnterCriticalSection(&m_listLock);
    std::vector<T*> copy(m_listeners.begin(), m_listeners.end());
    LeaveCriticalSection(&m_listLock);
    return copy;
  }

  // The guarded walk: the list lock is held for the whole walk, so no
  // listener can register or leave on another thread while the listeners
  // are called. Walks nest on one thread (the lock is recursive); a walk on
  // another thread waits for the first to end. (Sharing one thread's hold
  // among readers of several threads would let the first reader's end
  // expose the others' walks, and an emptiness test waiting for the list
  // lock under the reader lock would deadlock the walk's end.) Listeners
  // must not add or remove themselves from another thread while a walk
  // waits for them.
  class CGuardedWalk {
   public:
    explicit CGuardedWalk(CListenerAccu<T>& accu) : m_accu(accu) {
      EnterCriticalSection(&m_accu.m_listLock);
      EnterCriticalSection(&m_accu.m_readerLock);
      ++m_accu.m_nReaders;
      LeaveCriticalSection(&m_accu.m_readerLock);
    }
    ~CGuardedWalk() {
      EnterCriticalSection(&m_accu.m_readerLock);
      --m_accu.m_nReaders;
      LeaveCriticalSection(&m_accu.m_readerLock);
      LeaveCriticalSection(&m_accu.m_listLock);
    }
    CGuardedWalk(const CGuardedWalk&) = delete;
    CGuardedWalk& operator=(const CGuardedWalk&) = delete;
    typename std::list<T*>::const_iterator begin() const { return m_accu.m_listeners.begin(); }
    typename std::list<T*>::const_iterator end() const { return m_accu.m_listeners.end(); }

   private:
    CListenerAccu<T>& m_accu;
  };

 protected:
  // For derived lists that must hold the list still over a longer step (the
  // background-activity controller holds it while a level is applied).
  void LockList() { EnterCriticalSection(&m_listLock); }
  void UnlockList() { LeaveCriticalSection(&m_listLock); }

  std::list<T*> m_listeners;
  CRITICAL_SECTION m_listLock;
  CRITICAL_SECTION m_readerLock;
  int m_nReaders = 0;
};

// The same list under the name some interfaces are declared with.
template <class T>
class CListenerAccuEx : public CListenerAccu<T> {};

// Listener list with an event mask per listener. A listener without an
// entry in the mask table has mask 0, which receives every notification.
class COV_ListenerAccu : public CListenerAccu<COV_Listener> {
 public:
  using CListenerAccu<COV_Listener>::AddListener;
  using CListenerAccu<COV_Listener>::RemoveListener;

  DWORD GetListenerMask(COV_Listener* listener) const;
  // An existing entry takes the new mask, 0 included; a new pair is
  // recorded only for a mask other than 0.
  void SetListenerMask(COV_Listener* listener, DWORD mask);
  bool AddListener(COV_Listener* listener, DWORD mask);
  // The mask entry stays: a later AddListener(listener) keeps the old mask.
  void RemoveListenerMasked(COV_Listener* listener) { RemoveListener(listener); }

 protected:
  BYTE m_bFlag = 0;
  std::vector<std::pair<COV_Listener*, DWORD>> m_masks;
};

// The fan-out of one notification of a derived accumulator. The busy word
// has one bit per notification; a notification raised again during its own
// fan-out is dropped (neutral result). The walk runs over a snapshot of the
// list so that a listener may leave while being told. Notifications run on
// the firing object's own thread; the busy word is not shared across threads.
template <class I>
class COV_ListenerAccuT : public COV_ListenerAccu {
 public:
  // Void notifications.
  template <class F>
  void FireVoid(DWORD bit, F&& call) {
    Fan(bit, /*wholeWord=*/false, [&](I* l) {
      call(l);
      return true;
    });
  }
  // All agree: starts true, a listener is asked only while the result is true.
  template <class F>
  bool FireAllAgree(DWORD bit, F&& call) {
    bool result = true;
    Fan(bit, false, [&](I* l) {
      result = call(l) && result;
      return result;
    });
    return result;
  }
  // Any claims: every listener is asked; true when any answered true.
  template <class F>
  bool FireAnyClaims(DWORD bit, F&& call) {
    bool result = false;
    Fan(bit, false, [&](I* l) {
      if (call(l)) result = true;
      return true;
    });
    return result;
  }
  // First claims: stops at the first listener that answers true.
  template <class F>
  bool FireFirstClaims(DWORD bit, F&& call) {
    bool result = false;
    Fan(bit, false, [&](I* l) {
      result = call(l);
      return !result;
    });
    return result;
  }
  // The whole-word variant: dropped while any fan-out of this accumulator runs.
  template <class F>
  void FireVoidWholeWord(DWORD bit, F&& call) {
    Fan(bit, true, [&](I* l) {
      call(l);
      return true;
    });
  }

  DWORD GetBusyWord() const { return m_dwBusy; }

 private:
  // visit returns false to stop the walk.
  template <class V>
  void Fan(DWORD bit, bool wholeWord, V&& visit) {
    if (IsEmpty()) return;
    if (wholeWord ? m_dwBusy != 0 : (m_dwBusy & bit) != 0) return;
    const DWORD saved = m_dwBusy;
    m_dwBusy = wholeWord ? 1u : (m_dwBusy | bit);
    for (COV_Listener* listener : CopyListeners()) {
      const DWORD mask = GetListenerMask(listener);
      if (mask != 0 && (mask & bit) == 0) continue;
      I* typed = dynamic_cast<I*>(listener);
      if (typed == nullptr) continue;
      if (!visit(typed)) break;
    }
    m_dwBusy = wholeWord ? saved : (m_dwBusy & ~bit);
  }

  DWORD m_dwBusy = 0;
};
