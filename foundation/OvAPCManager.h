#pragma once
// The call-posting framework: a call (COvAPCInvokation) holds a target
// object, a member function and its argument, and is posted to a manager
// (COvAPCManagerBase) that runs it on some thread: the thread pool's workers,
// or the GUI thread's call manager once the window layer brings it.
//
// Calls are reference counted (interlocked) and delete themselves at zero;
// whoever hands a call to another thread hands a reference with it. The
// wait event a waiter attaches to a call belongs to the call from then on:
// it goes back to the cache of the manager it came from only when the last
// holder (the worker that ran it, the waiter) has released the call, so a
// late signal can never reach the next user of the event.

#include <atomic>
#include <deque>

#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class COvAPCManagerBase;

class COvAPCInvokation {
 public:
  // Options of the GUI thread's calls: when a queued call may be run.
  enum EInvokationFlagsX {
    AllowNested = 1,         // also while another call of the same manager runs
    DeferWhileCaptured = 2,  // not while a window holds the mouse capture
    DeferWhileDisabled = 4,  // not while the reference window is disabled
  };

  // takeReference: hold a counted reference on the manager (the held manager).
  COvAPCInvokation(bool takeReference, COvAPCManagerBase* manager, void* userData);
  virtual ~COvAPCInvokation();
  COvAPCInvokation(const COvAPCInvokation&) = delete;
  COvAPCInvokation& operator=(const COvAPCInvokation&) = delete;

  // Calls are made on one thread and mostly freed on another (the worker
  // that ran them): their blocks come from a per-thread cache refilled in
  // batches, so a post costs no allocator lock handed between threads.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  virtual ULONG AddRef();
  virtual ULONG Release();
  virtual bool IsFinished() { return false; }
  // The key of the options record type that follows the call (see
  // COvAPCInvokationOpt); null for a call without one.
  virtual const void* GetOptionsKey() const { return nullptr; }
  // Runs the call; a finished call clears its manager and signals its wait
  // event when a waiter attached one.
  virtual void Execute() = 0;

  COvAPCManagerBase* GetManager() const { return m_pManager.load(); }
  // The manager reference a waitable call keeps; null for the others.
  COvAPCManagerBase* GetHeldManager() const { return m_pHeldManager; }
  // True once the call has run or was withdrawn (the manager is cleared).
  bool IsCompleted() const { return m_pManager.load() == nullptr; }
  // True when the call was withdrawn unrun.
  bool IsCancelled() const { return m_bCancelled.load(); }
  // Completes a withdrawn call without running it: a waiter wakes and sees
  // it cancelled. Managers call it on calls they took out of their queue.
  void Cancel();
  void* GetUserData() const { return m_pUserData; }
  HANDLE GetWaitEvent() const { return m_hWaitEvent.load(); }
  // Attaches an event of `owner`'s cache; given back there when the call goes.
  void AttachWaitEvent(HANDLE event, COvAPCManagerBase* owner);
  LONG GetRefCount() const { return m_nRefCount.load(); }

 protected:
  void Finish();

  std::atomic<COvAPCManagerBase*> m_pManager;
  std::atomic<LONG> m_nRefCount;
  std::atomic<HANDLE> m_hWaitEvent;
  COvAPCManagerBase* m_pHeldManager;
  void* m_pUserData;
  COvAPCManagerBase* m_pEventOwner = nullptr;
  std::atomic<bool> m_bCancelled{false};
};

class COvAPCManagerBase {
 public:
  COvAPCManagerBase();
  // Waits until the posted call has run, at most `milliseconds`.
  virtual bool Wait(COvAPCInvokation* call, DWORD milliseconds) = 0;
  // Resets the event and puts it back at the end of the cache.
  virtual void ReturnEvent(HANDLE event);
  virtual ~COvAPCManagerBase();
  virtual bool IsShuttingDown() = 0;
  virtual ULONG AddRef();
  virtual ULONG Release();
  // Runs the call as the current call of this thread.
  virtual void Run(COvAPCInvokation* call);
  virtual bool Post(COvAPCInvokation* call) = 0;
  // Removes every queued call whose user data is `userData`; their count.
  virtual int Withdraw(void* userData) = 0;
  // An auto-reset event from the cache (made when the cache is empty).
  virtual HANDLE GetEvent();

  // The call being run on the calling thread by this manager, or null.
  COvAPCInvokation* GetCurrentCall() const;

 protected:
  std::atomic<LONG> m_nRefCount;
  CRITICAL_SECTION m_baseLock;
  std::deque<HANDLE> m_events;
};

// A call followed by the manager's options record.
template <class O>
class COvAPCInvokationOpt : public COvAPCInvokation {
 public:
  COvAPCInvokationOpt(COvAPCManagerBase* manager, void* userData, const O& options, bool takeReference = false)
      : COvAPCInvokation(takeReference, manager, userData), m_options(options) {}
  // One address per options type: OptionsOf compares it before it falls
  // back to a dynamic_cast, whose type name comparisons cost a post more
  // than the rest of it.
  static const void* OptionsKey() {
    static const char key = 0;
    return &key;
  }
  const void* GetOptionsKey() const override { return OptionsKey(); }
  O m_options;
};

template <class O, class A>
class CInvokation1 : public COvAPCInvokationOpt<O> {
 public:
  CInvokation1(COvAPCManagerBase* manager, void* userData, const O& options, const A& argument,
               bool takeReference = false)
      : COvAPCInvokationOpt<O>(manager, userData, options, takeReference), m_argument(argument) {}
  A m_argument;
};

template <class O, class T, class R, class A>
class CInvokation1Impl : public CInvokation1<O, A> {
 public:
  using Member = R (T::*)(A, COvAPCInvokation*);
  CInvokation1Impl(COvAPCManagerBase* manager, T* target, Member member, const O& options, const A& argument,
                   bool takeReference = false)
      : CInvokation1<O, A>(manager, target, options, argument, takeReference),
        m_pTarget(target),
        m_pfnMember(member) {}
  void Execute() override {
    (m_pTarget->*m_pfnMember)(this->m_argument, this);
    this->Finish();
  }

 private:
  T* m_pTarget;
  Member m_pfnMember;
};

template <class O, class T, class R>
class CInvokation0Impl : public COvAPCInvokationOpt<O> {
 public:
  using Member = R (T::*)(COvAPCInvokation*);
  CInvokation0Impl(COvAPCManagerBase* manager, T* target, Member member, const O& options)
      : COvAPCInvokationOpt<O>(manager, target, options), m_pTarget(target), m_pfnMember(member) {}
  void Execute() override {
    (m_pTarget->*m_pfnMember)(this);
    this->Finish();
  }

 private:
  T* m_pTarget;
  Member m_pfnMember;
};

template <class O>
class COvAPCManager : public COvAPCManagerBase {
 public:
  // Builds the call (target as user data, the options copied, no manager
  // reference held) and posts it. With `outCall` the caller receives the
  // call with a reference of its own (for Wait), also when posting fails.
  template <class T, class R, class A>
  bool Invoke1(T* target, R (T::*member)(A, COvAPCInvokation*), const A& argument, const O& options,
               COvAPCInvokation** outCall = nullptr) {
    auto* call = new CInvokation1Impl<O, T, R, A>(this, target, member, options, argument);
    return PostNew(call, outCall);
  }
  template <class T, class R>
  bool Invoke0(T* target, R (T::*member)(COvAPCInvokation*), const O& options,
               COvAPCInvokation** outCall = nullptr) {
    auto* call = new CInvokation0Impl<O, T, R>(this, target, member, options);
    return PostNew(call, outCall);
  }

  // Posts a call of target->member(argument) or target->member() that nobody
  // waits for; the owner key is the target. The result is the post's.
  template <class T, class R>
  bool PostCall0(T* target, R (T::*member)(COvAPCInvokation*), const O& options) {
    return Invoke0(target, member, options);
  }
  template <class T, class R, class A>
  bool PostCall1(T* target, R (T::*member)(A, COvAPCInvokation*), const A& argument, const O& options) {
    return Invoke1(target, member, argument, options);
  }
  // Posts a call that keeps a reference on this manager, for Wait. The
  // caller receives the call with a reference of its own (Release it), or
  // null when the post failed.
  template <class T, class R, class A>
  COvAPCInvokation* PostWaitableCall1(T* target, R (T::*member)(A, COvAPCInvokation*), const A& argument,
                                      const O& options) {
    auto* call = new CInvokation1Impl<O, T, R, A>(this, target, member, options, argument, true);
    call->AddRef();
    if (!Post(call)) {
      call->Release();
      return nullptr;
    }
    return call;
  }

  // The options record of one of this manager's calls; null for another kind.
  static COvAPCInvokationOpt<O>* OptionsOf(COvAPCInvokation* call) {
    if (call == nullptr) return nullptr;
    if (call->GetOptionsKey() == COvAPCInvokationOpt<O>::OptionsKey())
      return static_cast<COvAPCInvokationOpt<O>*>(call);
    // A call made in another module may carry another copy of the key.
    return dynamic_cast<COvAPCInvokationOpt<O>*>(call);
  }

 private:
  bool PostNew(COvAPCInvokation* call, COvAPCInvokation** outCall) {
    if (outCall != nullptr) {
      call->AddRef();
      *outCall = call;
    }
    return Post(call);
  }
};
