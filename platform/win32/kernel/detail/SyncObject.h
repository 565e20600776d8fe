#pragma once
// The kernel objects behind event, mutex, semaphore and timer handles, for
// the wait engine and the Create/Open functions.

#include <memory>

#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/detail/Namespace.h"
#include "platform/win32/kernel/detail/SyncState.h"

namespace sonvera::win32::kernel {

// Identity of the waiting or owning thread.
struct Me {
  int32_t pid;
  uint32_t tid;
  uint64_t start;
  static Me Current(DWORD tid);
};

class SyncObject : public Waitable, public std::enable_shared_from_this<SyncObject> {
 public:
  explicit SyncObject(ObjectKind kind) : kind_(kind) {}
  ObjectKind Kind() const { return kind_; }
  // The state; needs WaitHubMutex() held, and the table lock when Shared().
  virtual SyncState* State() = 0;
  // The namespace a named object lives in, or null for a process-local one.
  virtual Namespace* Shared() const { return nullptr; }

  // Whether a wait by `me` is satisfied now. `pulseBase` is the pulse
  // sequence the waiter saw at its previous check.
  bool Ready(const Me& me, uint32_t pulseBase, int64_t nowNs);
  // Consumes the signal for a satisfied wait; true when it was abandoned.
  bool Take(const Me& me);

  bool IsSignaled(DWORD tid) override;
  bool Acquire(DWORD tid) override;

  // After a state change: wakes this process's waiters and, for a shared
  // object, every other process's.
  void Signalled();

 private:
  ObjectKind kind_;
};

class LocalSyncObject : public SyncObject {
 public:
  explicit LocalSyncObject(const SyncState& state) : SyncObject(static_cast<ObjectKind>(state.kind)), state_(state) {}
  SyncState* State() override { return &state_; }

 private:
  SyncState state_;
};

class SharedSyncObject : public SyncObject {
 public:
  SharedSyncObject(Namespace* ns, int32_t index, uint32_t generation, ObjectKind kind)
      : SyncObject(kind), ns_(ns), index_(index), generation_(generation) {}
  ~SharedSyncObject() override;
  SyncState* State() override { return &ns_->At(index_)->sync; }
  Namespace* Shared() const override { return ns_; }
  bool IsCrossProcess() const override { return true; }
  int32_t Index() const { return index_; }
  uint32_t Generation() const { return generation_; }

 private:
  Namespace* ns_;
  int32_t index_;
  uint32_t generation_;
};

int64_t MonotonicNs();

// SignalObjectAndWait's signalling half, with WaitHubMutex() held: sets an
// event, releases a mutex once or a semaphore by one. False with the last
// error set (ERROR_NOT_OWNER, ERROR_TOO_MANY_POSTS, ERROR_INVALID_HANDLE).
bool SignalLocked(SyncObject& object, const Me& me);

}  // namespace sonvera::win32::kernel
