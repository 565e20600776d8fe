#pragma once
// The queue of device actions of one plug-in's devices. Its order: a new
// action goes behind the queued ones it must follow (and behind the one
// after that when it must follow that one too), takes the place of a
// queued one it is the same as, and otherwise goes to the front, so that
// it runs next. Cancelling a device takes back its queued actions that
// count in its progress and counts the cancel per device, so that running
// actions queued before it see it.
//
// One lock guards the queue and the cancel counts; MustFollow and IsSameAs
// of queued actions are asked under it and must not call back into the
// list. No action is run or cancelled while it is held.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "portable/actions/PortableAction.h"
#include "portable/devices/PortableInfo.h"
#include "portable/devices/RCPtr.h"

namespace portable {

class IPortableActionList {
 public:
  virtual bool Add(IPortableAction* action) = 0;
  virtual bool Remove(IPortableAction* action) = 0;
  virtual size_t GetCount() = 0;
  virtual void CancelDeviceActions(IPortableInfo* identity) = 0;

 protected:
  ~IPortableActionList() = default;
};

// The face of a device thread's queue that the thread and a running
// action see: an action queues its follow-up actions through it, the
// thread takes the next action from it, and an action of many steps asks
// through it whether its device's work was cancelled since the action was
// queued (`mark`, the device's cancel count at that time).
class IThreadedPortableActionList {
 public:
  virtual bool Add(IPortableAction* action) = 0;
  virtual bool PopFront(CRCPtr<IPortableAction>& out) = 0;
  virtual bool IsCancelRequested(IPortableInfo* identity, unsigned mark) = 0;
  // Forgets the devices' cancels once no action is queued (none can carry
  // a mark then); the thread calls it when it ran out of work, so that the
  // identities of cancelled devices are not held for the list's life.
  // False, nothing forgotten, while an action is queued.
  virtual bool ResetCancel() = 0;

 protected:
  ~IThreadedPortableActionList() = default;
};

class CPortableActionList : public IPortableActionList, public IThreadedPortableActionList {
 public:
  CPortableActionList() = default;
  CPortableActionList(const CPortableActionList&) = delete;
  CPortableActionList& operator=(const CPortableActionList&) = delete;

  // Queues the action in the list's order; an action it replaces is
  // cancelled. False for null or once the list is closed.
  bool Add(IPortableAction* action) override;
  // Takes the queued action out and cancels it; false when it is not
  // queued.
  bool Remove(IPortableAction* action) override;
  size_t GetCount() override;
  // Takes back (and cancels) the device's queued actions that count in its
  // progress (copies either way, deletions, renames); folder creations,
  // scans, capacity queries and whole playlists stay queued. The device's
  // cancel count goes up.
  void CancelDeviceActions(IPortableInfo* identity) override;
  // A device action aimed at the device whose progress weight is above 0.
  static bool IsCancelable(IPortableAction* action, IPortableInfo* identity);
  // How often the device's actions were cancelled so far.
  unsigned GetCancelCount(IPortableInfo* identity);
  bool IsCancelRequested(IPortableInfo* identity, unsigned mark) override {
    return GetCancelCount(identity) != mark;
  }
  bool ResetCancel() override;
  // The queued actions in the order they will run.
  std::vector<CRCPtr<IPortableAction>> GetQueued();

  // ---- the worker's side ----
  // Waits until an action is queued (true) or the list was closed (false).
  bool WaitForWork();
  // The first queued action, taken out of the list; false when none.
  bool PopFront(CRCPtr<IPortableAction>& out) override;
  // Refuses every later action and wakes the waiting worker.
  void Close();
  bool IsClosed();
  // Empties the list; the actions in their order.
  std::deque<CRCPtr<IPortableAction>> TakeAll();

 protected:
  // Places the action (marked with its device's cancel count) under the
  // lock; the queued action it replaced in `replaced`. False once closed.
  bool Place(IPortableAction* action, CRCPtr<IPortableAction>& replaced);
  // Takes the queued action out (not cancelled); null when not queued.
  CRCPtr<IPortableAction> Take(IPortableAction* action);

 private:
  CRCPtr<IPortableAction> PlaceLocked(IPortableAction* action);
  unsigned CancelCountLocked(IPortableInfo* identity) const;

  std::mutex m_lock;
  std::condition_variable m_signal;
  std::deque<CRCPtr<IPortableAction>> m_queue;
  // Per cancelled device, how often it was cancelled.
  std::vector<std::pair<CRCPtr<IPortableInfo>, unsigned>> m_cancels;
  bool m_closed = false;
};

}  // namespace portable
