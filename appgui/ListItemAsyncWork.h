#pragma once
// Background loading of list items. A list owns one dispatcher
// (CMVListboxAsyncWork) with a small fixed set of reusable workers
// (CMVItemAsyncWork), keyed by kind 0 to 3. The dispatcher lends idle
// workers to the items that want work, the items on screen and around them
// first; a worker reads the item's details on the thread pool into its own
// scratch item, hands the result to the item on the GUI thread through the
// GUI-thread call manager and goes back to the dispatcher, which lends the
// idle workers again.
//
// Lending, hand-over and dispatch passes run on the GUI thread. The idle set
// is also guarded by a lock: a worker whose hand-over cannot be posted (no
// call manager) returns itself to it from its pool thread, so that the list
// never runs out of workers.

#include <atomic>
#include <map>

#include "foundation/OvCriticalSection.h"
#include "foundation/ThreadPool.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"

class CMVJorvoItem;
class CMVListboxAsyncWork;
class COV_OVTLCBaseListbox;
class COV_OVTLCViewItem;

class CMVItemAsyncWork : public CAsyncWorking, public CThreadSynchronizer {
 public:
  // The worker holds a reference on the scratch item (may be null: such a
  // worker refuses every start). A null pool means the process's pool.
  CMVItemAsyncWork(int kind, int index, CMVJorvoItem* scratch, AsyncWorking::CThreadPool* pool = nullptr);
  ~CMVItemAsyncWork() override;

  virtual void Run(DWORD flags);
  ULONG AddRef() override { return CAsyncWorking::AddRef(); }
  ULONG Release() override { return CAsyncWorking::Release(); }
  // Called by the target from CMVJorvoItem::AcceptAsyncWork: the scratch
  // item takes the target's record and the work is queued on the pool.
  // False without a record or scratch item, or when the pool refuses.
  virtual bool Start(CMVJorvoItem* target, DWORD flags, int order);

  int GetKind() const { return m_nKind; }
  int GetIndex() const { return m_nIndex; }
  int GetImageEdge() const { return m_nImageEdge; }
  CMVJorvoItem* GetTarget() const { return m_pTarget; }
  CMVJorvoItem* GetScratch() const { return m_pScratch; }
  CMVListboxAsyncWork* GetOwner() const { return m_pOwner; }

 protected:
  void DoWork(TAsyncWorkTask flags) override { Run(static_cast<DWORD>(flags)); }
  void OnSynchronize(DWORD flags) override;
  void OnSynchronized(bool) override;
  // The hand-over of Run: takes the reference that OnSynchronized drops and
  // posts; when nothing can be posted the result is dropped and the worker
  // goes back to its dispatcher's idle set from here.
  void HandOver(DWORD flags);

 private:
  friend class CMVListboxAsyncWork;
  void SetTarget(CMVJorvoItem* item);
  void SetOwner(CMVListboxAsyncWork* owner);

  CMVJorvoItem* m_pTarget = nullptr;
  CMVJorvoItem* m_pScratch = nullptr;
  CMVListboxAsyncWork* m_pOwner = nullptr;
  int m_nImageEdge = 0;
  int m_nKind;
  int m_nIndex;
  AsyncWorking::CThreadPool* m_pPool;
};

// The desktop tree list's worker: its scratch item works without the bits
// 0xE000 of the flags (the hand-over keeps them) and it does not yield.
class CDTLAsyncWork : public CMVItemAsyncWork {
 public:
  using CMVItemAsyncWork::CMVItemAsyncWork;
  void Run(DWORD flags) override;
};

class CMVListboxAsyncWork {
 public:
  explicit CMVListboxAsyncWork(COV_OVTLCBaseListbox* listbox);
  virtual ~CMVListboxAsyncWork();
  CMVListboxAsyncWork(const CMVListboxAsyncWork&) = delete;
  CMVListboxAsyncWork& operator=(const CMVListboxAsyncWork&) = delete;

  // One dispatch pass: 1 when it stopped for want of an idle worker of the
  // kind it needed, 0 when every item was offered.
  virtual int Run(bool aroundVisible, bool onlyIfVisible);
  virtual void OnWorkDone(CMVItemAsyncWork* worker, COV_OVTLCViewItem* item);
  virtual LONG AddRef();
  virtual LONG Release();

  // Puts a worker into the idle set (a counted reference); false for null.
  bool Add(CMVItemAsyncWork* worker);
  // Run(true, true): the list's items changed or it scrolled.
  int Kick() { return Run(true, true); }
  // The list's window is going: idle workers are let go and lent ones are
  // not taken back when they hand over.
  void Detach();
  // The list's item image size (its larger side is the image edge outside
  // view mode 4).
  void SetImageSize(int width, int height) {
    m_nImageWidth = width;
    m_nImageHeight = height;
  }
  COV_OVTLCBaseListbox* GetListbox() const { return m_pListbox; }
  int GetImageEdge() const { return m_nImageEdge; }
  int GetIdleCount(int kind);
  int GetIdleCount();

  // From a worker's pool thread when its hand-over could not be posted.
  void ReturnUnposted(CMVItemAsyncWork* worker);

 protected:
  int DispatchFromVisible();
  int DispatchAroundVisible();
  int TryRange(COV_OVTLCViewItem*& forward, COV_OVTLCViewItem*& backward, const int* forwardLimit,
               const int* backwardLimit, int kind);
  // Offers the first idle worker of the kind to the item: 1 when no idle
  // worker of the kind is (or is any more) left, else 0.
  int TryLend(int kind, COV_OVTLCViewItem* item);
  CMVItemAsyncWork* FirstIdle(int kind);
  void RemoveIdle(CMVItemAsyncWork* worker);
  void PutIdle(CMVItemAsyncWork* worker);

  int m_nImageEdge = 0;
  COV_OVTLCBaseListbox* m_pListbox;

 private:
  OvOSAL::OvCriticalSection m_idleLock;  // guards m_idle and the detach of m_pListbox
  std::multimap<int, CMVItemAsyncWork*> m_idle;
  std::atomic<LONG> m_nRefCount{0};
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
};
