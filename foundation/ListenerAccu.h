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
// Every walk over the list survives its listeners changing the list while
// they are told, on the walking thread or (where the walk does not hold the
// list lock) on another: a listener removed before the walk reaches it is not
// called; one added during the walk - also one that left and came back - is
// first called by the next walk; nobody is called twice in one walk. While
// any walk runs, a removal leaves an empty slot behind instead of closing the
// gap, so the positions of the walks stay valid; the last walk to end closes
// the gaps.
//
// Telling the listeners goes through a walk: ForEachListener (holds no lock
// while a listener is told; the usual way) or CallListeners / CGuardedWalk
// (holds the list lock for the whole walk). A loop over CopyListeners() would
// still call a listener removed meanwhile, whose owner may have freed it; the
// copy is for callers that need the list itself.
//
// COV_ListenerAccu adds an event mask per listener (0: every event) and the
// busy-word fan-out that derived accumulators use for their notifications.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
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
    // A listener may destroy the list while a stepped walk on this thread is
    // telling it: the walk learns that the list is gone and ends without
    // touching it again.
    for (CSteppedWalk* walk = m_pSteppedWalks; walk != nullptr; walk = walk->m_pNextWalk)
      walk->m_bListGone.store(true, std::memory_order_release);
    m_pSteppedWalks = nullptr;
    m_listeners.clear();
    LeaveCriticalSection(&m_listLock);
    DeleteCriticalSection(&m_readerLock);
    DeleteCriticalSection(&m_listLock);
  }
  CListenerAccu(const CListenerAccu&) = delete;
  CListenerAccu& operator=(const CListenerAccu&) = delete;

  virtual void RemoveAll() {
    EnterCriticalSection(&m_listLock);
    ClearLocked();
    LeaveCriticalSection(&m_listLock);
  }
  virtual void AddListener(T* listener) {
    if (listener == nullptr) return;
    EnterCriticalSection(&m_listLock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
    LeaveCriticalSection(&m_listLock);
  }
  // Removes every occurrence; an absent or null listener changes nothing.
  virtual void RemoveListener(T* listener) {
    if (listener == nullptr) return;
    EnterCriticalSection(&m_listLock);
    if (m_nWalks == 0) {
      std::erase(m_listeners, listener);
    } else {
      for (T*& entry : m_listeners) {
        if (entry == listener) {
          entry = nullptr;
          ++m_nGaps;
          m_nRemovals.fetch_add(1, std::memory_order_release);
        }
      }
    }
    LeaveCriticalSection(&m_listLock);
  }
  // Own lock first, then the other's; copying an accumulator onto itself is a no-op.
  virtual void CopyFrom(CListenerAccu<T>& other) {
    EnterCriticalSection(&m_listLock);
    if (&other != this) {
      EnterCriticalSection(&other.m_listLock);
      // The walks in progress find the old entries gone and do not reach the
      // new ones.
      ClearLocked();
      for (T* entry : other.m_listeners)
        if (entry != nullptr) m_listeners.push_back(entry);
      LeaveCriticalSection(&other.m_listLock);
    }
    LeaveCriticalSection(&m_listLock);
  }

  // The list lock is recursive, so the test also works inside a walk on the
  // same thread; another thread waits until the walk has ended.
  bool IsEmpty() {
    EnterCriticalSection(&m_listLock);
    const bool empty = m_listeners.size() == m_nGaps;
    LeaveCriticalSection(&m_listLock);
    return empty;
  }
  size_t GetListenerCount() const {
    CRITICAL_SECTION* lock = const_cast<CRITICAL_SECTION*>(&m_listLock);
    EnterCriticalSection(lock);
    const size_t count = m_listeners.size() - m_nGaps;
    LeaveCriticalSection(lock);
    return count;
  }

  // A snapshot of the list in registration order, taken under the list lock.
  std::vector<T*> CopyListeners() {
    EnterCriticalSection(&m_listLock);
    std::vector<T*> copy;
    copy.reserve(m_listeners.size() - m_nGaps);
    for (T* entry : m_listeners)
      if (entry != nullptr) copy.push_back(entry);
    LeaveCriticalSection(&m_listLock);
    return copy;
  }

  // The guarded walk: the list lock is held for the whole walk, so no
  // listener can register or leave on another thread while the listeners
  // are called; on the walking thread they may (see the top of the file).
  // Walks nest on one thread (the lock is recursive); a walk on another
  // thread waits for the first to end. (Sharing one thread's hold among
  // readers of several threads would let the first reader's end expose the
  // others' walks, and an emptiness test waiting for the list lock under the
  // reader lock would deadlock the walk's end.) Listeners must not add or
  // remove themselves from another thread while a walk waits for them.
  class CGuardedWalk {
   public:
    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = T*;
      using difference_type = std::ptrdiff_t;
      using pointer = T* const*;
      using reference = T*;
      const_iterator() = default;
      T* operator*() const { return (*m_pList)[m_nPos]; }
      const_iterator& operator++() {
        ++m_nPos;
        SkipGaps();
        return *this;
      }
      const_iterator operator++(int) {
        const_iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const const_iterator& other) const { return m_nPos == other.m_nPos; }

     private:
      friend class CGuardedWalk;
      const_iterator(const std::vector<T*>* list, size_t pos, size_t end) : m_pList(list), m_nPos(pos), m_nEnd(end) {
        SkipGaps();
      }
      void SkipGaps() {
        while (m_nPos < m_nEnd && (*m_pList)[m_nPos] == nullptr) ++m_nPos;
      }
      const std::vector<T*>* m_pList = nullptr;
      size_t m_nPos = 0;
      size_t m_nEnd = 0;
    };

    explicit CGuardedWalk(CListenerAccu<T>& accu) : m_accu(accu) {
      EnterCriticalSection(&m_accu.m_listLock);
      EnterCriticalSection(&m_accu.m_readerLock);
      ++m_accu.m_nReaders;
      LeaveCriticalSection(&m_accu.m_readerLock);
      m_nEnd = m_accu.BeginWalk();
    }
    ~CGuardedWalk() {
      EnterCriticalSection(&m_accu.m_readerLock);
      --m_accu.m_nReaders;
      LeaveCriticalSection(&m_accu.m_readerLock);
      m_accu.EndWalk();
      LeaveCriticalSection(&m_accu.m_listLock);
    }
    CGuardedWalk(const CGuardedWalk&) = delete;
    CGuardedWalk& operator=(const CGuardedWalk&) = delete;
    // The walk reaches the listeners registered when it began.
    const_iterator begin() const { return const_iterator(&m_accu.m_listeners, 0, m_nEnd); }
    const_iterator end() const { return const_iterator(&m_accu.m_listeners, m_nEnd, m_nEnd); }

   private:
    CListenerAccu<T>& m_accu;
    size_t m_nEnd = 0;
  };

  // Calls `call` with every listener in order, within a guarded walk.
  template <class F>
  void CallListeners(F&& call) {
    CGuardedWalk walk(*this);
    for (T* listener : walk) call(listener);
  }

  // Calls `call` with every listener in order, within a stepped walk: the
  // list lock is not held while a listener is told, so listeners may register
  // and leave meanwhile on any thread (also through a wait on another thread
  // that does); one removed before the walk reaches it is not called. Should
  // a listener destroy the list, the walk ends there.
  template <class F>
  void ForEachListener(F&& call) {
    CSteppedWalk walk(*this);
    while (T* listener = walk.Next()) call(listener);
  }
  // The same walk while `call` answers true; false when a listener stopped it.
  template <class F>
  bool ForEachListenerWhile(F&& call) {
    CSteppedWalk walk(*this);
    while (T* listener = walk.Next())
      if (!call(listener)) return false;
    return true;
  }

 protected:
  // A walk that does not hold the list lock while a listener is called:
  // others may register and leave on any thread meanwhile. It works on a
  // copy of the positions it will visit, taken when it begins, and reads
  // them again from the list only when a listener left since (the change
  // count tells), so a step costs no lock. Next() gives null at the end.
  class CSteppedWalk {
   public:
    explicit CSteppedWalk(CListenerAccu<T>& accu) : m_accu(accu) {
      EnterCriticalSection(&m_accu.m_listLock);
      m_nEnd = m_accu.BeginWalk();
      m_nGaps = m_accu.m_nGaps;
      if (m_nEnd > kInline) m_more.resize(m_nEnd);
      Copy();
      m_pNextWalk = m_accu.m_pSteppedWalks;
      m_accu.m_pSteppedWalks = this;
      LeaveCriticalSection(&m_accu.m_listLock);
    }
    ~CSteppedWalk() {
      if (IsListGone()) return;
      EnterCriticalSection(&m_accu.m_listLock);
      CSteppedWalk** link = &m_accu.m_pSteppedWalks;
      while (*link != this) link = &(*link)->m_pNextWalk;
      *link = m_pNextWalk;
      m_accu.EndWalk();
      LeaveCriticalSection(&m_accu.m_listLock);
    }
    CSteppedWalk(const CSteppedWalk&) = delete;
    CSteppedWalk& operator=(const CSteppedWalk&) = delete;
    // No listener was registered when the walk began.
    bool IsEmpty() const { return m_nEnd == m_nGaps; }
    // A listener destroyed the list during the walk: its owner must not
    // touch it either.
    bool IsListGone() const { return m_bListGone.load(std::memory_order_acquire); }
    T* Next() {
      while (m_nPos < m_nEnd) {
        if (IsListGone()) return nullptr;
        if (m_accu.m_nRemovals.load(std::memory_order_acquire) != m_nRemovals) {
          EnterCriticalSection(&m_accu.m_listLock);
          Copy();
          LeaveCriticalSection(&m_accu.m_listLock);
        }
        T* listener = Slots()[m_nPos++];
        if (listener != nullptr) return listener;
      }
      return nullptr;
    }

   private:
    friend class CListenerAccu<T>;
    static constexpr size_t kInline = 8;
    T** Slots() { return m_nEnd > kInline ? m_more.data() : m_inline; }
    // Under the list lock: the positions not yet visited, as they are now
    // (no gap closes while a walk runs).
    void Copy() {
      m_nRemovals = m_accu.m_nRemovals.load(std::memory_order_relaxed);
      std::copy(m_accu.m_listeners.begin() + static_cast<std::ptrdiff_t>(m_nPos),
                m_accu.m_listeners.begin() + static_cast<std::ptrdiff_t>(m_nEnd), Slots() + m_nPos);
    }

    CListenerAccu<T>& m_accu;
    size_t m_nPos = 0;
    size_t m_nEnd = 0;
    size_t m_nGaps = 0;
    unsigned m_nRemovals = 0;
    T* m_inline[kInline];
    std::vector<T*> m_more;
    // The list's chain of stepped walks in progress (under the list lock).
    CSteppedWalk* m_pNextWalk = nullptr;
    std::atomic<bool> m_bListGone{false};
  };

  // For derived lists that must hold the list still over a longer step (the
  // background-activity controller holds it while a level is applied).
  void LockList() { EnterCriticalSection(&m_listLock); }
  void UnlockList() { LeaveCriticalSection(&m_listLock); }

  CRITICAL_SECTION m_listLock;
  CRITICAL_SECTION m_readerLock;
  int m_nReaders = 0;

 private:
  // Both under the list lock. BeginWalk gives the end of the new walk.
  size_t BeginWalk() {
    ++m_nWalks;
    return m_listeners.size();
  }
  void EndWalk() {
    if (--m_nWalks == 0 && m_nGaps != 0) {
      std::erase(m_listeners, nullptr);
      m_nGaps = 0;
    }
  }
  // Empties the list; while walks run every entry becomes a gap, so their
  // positions stay valid and they call nobody further.
  void ClearLocked() {
    if (m_nWalks == 0) {
      m_listeners.clear();
      m_nGaps = 0;
    } else {
      std::fill(m_listeners.begin(), m_listeners.end(), nullptr);
      m_nGaps = m_listeners.size();
      m_nRemovals.fetch_add(1, std::memory_order_release);
    }
  }

  // Registration order; a null entry is the gap of a listener removed
  // during a walk.
  std::vector<T*> m_listeners;
  size_t m_nGaps = 0;
  int m_nWalks = 0;
  // Counts the removals made while walks run (changed under the list lock;
  // read without it by the stepped walks).
  std::atomic<unsigned> m_nRemovals{0};
  CSteppedWalk* m_pSteppedWalks = nullptr;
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
// fan-out is dropped (neutral result). The walk does not hold the list lock
// while a listener is told (a stepped walk, see CListenerAccu: listeners may
// leave or register meanwhile on any thread). Notifications run on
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
    // Busy or empty: the neutral result (which test comes first cannot be seen).
    if (wholeWord ? m_dwBusy != 0 : (m_dwBusy & bit) != 0) return;
    CSteppedWalk walk(*this);
    if (walk.IsEmpty()) return;
    const DWORD saved = m_dwBusy;
    m_dwBusy = wholeWord ? 1u : (m_dwBusy | bit);
    while (COV_Listener* listener = walk.Next()) {
      const DWORD mask = GetListenerMask(listener);
      if (mask != 0 && (mask & bit) == 0) continue;
      I* typed = dynamic_cast<I*>(listener);
      if (typed == nullptr) continue;
      if (!visit(typed)) break;
    }
    if (walk.IsListGone()) return;
    m_dwBusy = wholeWord ? saved : (m_dwBusy & ~bit);
  }

  DWORD m_dwBusy = 0;
};
