#pragma once
// Device actions: the work queued on a plug-in's device thread. An action
// aimed at a device names its identity; the thread finds the device, puts
// it into its root folder and runs the action with it (a null device when
// the device is no longer listed). Callers that need the answer wait for
// it with a time limit or are called back on the device thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ThreadSynchronizer.h"

#include "portable/devices/PortableFileList.h"
#include "portable/devices/PortableInfo.h"
#include "portable/devices/RCPtr.h"

class IOvPDevice;
class IOvPObject;

namespace portable {

class IThreadedPortableActionList;

class IPortableAction : public CRefCounted {
 public:
  // Runs the action on the device (null: the device is gone); `queue` is
  // the running thread's queue.
  virtual void Run(IOvPDevice* device, IThreadedPortableActionList* queue) = 0;
  // The device the action is aimed at; null for the thread's own actions.
  virtual IPortableInfo* GetPortableInfo() const { return nullptr; }
  // Drops the action unrun (its device's actions were cancelled, or the
  // thread stopped): a waiting caller hears a failure.
  virtual void Cancel() {}
  // A device action counts in its device's progress with its weight and
  // shows its description while it runs.
  virtual bool IsDeviceAction() const { return false; }
  virtual int GetProgressWeight() const { return 0; }
  virtual std::wstring GetDescription() const { return {}; }
  // The queue's order: a newer action takes the place of a queued one it
  // is the same as, and is put behind the queued ones it must follow (a
  // copy behind the making of its folder, a rename behind the copy of its
  // file); every other action goes to the front. Called under the queue's
  // lock: neither may call back into the queue.
  virtual bool IsSameAs(IPortableAction*) { return false; }
  virtual bool MustFollow(IPortableAction*) { return false; }
  // Set by the queue: how often the action's device had been cancelled
  // when the action was queued.
  void SetCancelMark(unsigned mark) { m_cancelMark = mark; }
  unsigned GetCancelMark() const { return m_cancelMark; }

 private:
  std::atomic<unsigned> m_cancelMark{0};
};

// An action aimed at one found device; the device names its identity and
// folder cache when the action is queued.
class IPortableDeviceAction : public IPortableAction {
 public:
  // Replaces the target pair as a whole; nothing when either is null.
  virtual void SetTarget(IPortableInfo* identity, IThreadedPortableFileList* files) = 0;
  bool IsDeviceAction() const override { return true; }
};

// What an action tells its listeners, posted from the device's thread to
// the GUI thread: one counted parameter object per notice, one class per
// listener interface.
class IPortableDeviceActionListenerParameter : public CRefCounted {
 public:
  ~IPortableDeviceActionListenerParameter() override = default;
};

// A copy off the device ended: its result (CPDACopyFromPortable::EResult)
// and the local path written.
class CPDACopyFromPortableParameter : public IPortableDeviceActionListenerParameter {
 public:
  CPDACopyFromPortableParameter(int r, std::wstring path) : result(r), localPath(std::move(path)) {}
  int result;
  std::wstring localPath;
};

// A folder was made (result 0) or not (1) in `parent`.
class CPDACreateDirParameter : public IPortableDeviceActionListenerParameter {
 public:
  CPDACreateDirParameter(int r, std::wstring p, std::wstring n) : result(r), parent(std::move(p)), name(std::move(n)) {}
  int result;
  std::wstring parent, name;
};

// An object was deleted (0) or not (1); its device path.
class CPDADeleteObjectParameter : public IPortableDeviceActionListenerParameter {
 public:
  CPDADeleteObjectParameter(int r, std::wstring p) : result(r), path(std::move(p)) {}
  int result;
  std::wstring path;
};

// One file of a copy onto the device: the plug-in's result (1 copied, 2 the
// device does not play such a file, another code a failure), the device
// folder and the file's name there.
class CPDAFileTransferListenerParameter : public IPortableDeviceActionListenerParameter {
 public:
  CPDAFileTransferListenerParameter(int r, std::wstring f, std::wstring n)
      : result(r), folder(std::move(f)), name(std::move(n)) {}
  int result;
  std::wstring folder, name;
};

// The device's total and used bytes.
class CPDAGetCapacityListenerParam : public IPortableDeviceActionListenerParameter {
 public:
  CPDAGetCapacityListenerParam(uint64_t t, uint64_t u) : total(t), used(u) {}
  uint64_t total, used;
};

// The device refused a rename (result 1); the object's old name.
class CPDARenameParameter : public IPortableDeviceActionListenerParameter {
 public:
  CPDARenameParameter(int r, std::wstring old) : result(r), oldName(std::move(old)) {}
  int result;
  std::wstring oldName;
};

// The listeners of the actions, each told one thing on the GUI thread.
class IPDACopyFromPortableListener {
 public:
  virtual ~IPDACopyFromPortableListener() = default;
  virtual void OnCopiedFromPortable(int result, const std::wstring& localPath) = 0;
};
class IPDACreateDirectoryListener {
 public:
  virtual ~IPDACreateDirectoryListener() = default;
  virtual void OnDirectoryCreated(int result, const std::wstring& parent, const std::wstring& name) = 0;
};
class IPDADeleteObjectListener {
 public:
  virtual ~IPDADeleteObjectListener() = default;
  virtual void OnObjectDeleted(int result, const std::wstring& path) = 0;
};
class IPDAFileTransferListener {
 public:
  virtual ~IPDAFileTransferListener() = default;
  virtual void OnFileTransferred(int result, const std::wstring& folder, const std::wstring& name) = 0;
};
class IPDAGetCapacityListener {
 public:
  virtual ~IPDAGetCapacityListener() = default;
  virtual void OnCapacity(const uint64_t* total, const uint64_t* used) = 0;
};
class IPDARenamePortableListener {
 public:
  virtual ~IPDARenamePortableListener() = default;
  virtual void OnRenameFailed(int result, const std::wstring& oldName) = 0;
};

// The listeners an action tells. They are held shared, so that a listener
// lives while an action that may still tell it does; the list is walked
// as a copy, so a listener may add or remove listeners while it is told.
template <class L>
class CActionListeners {
 public:
  void AddListener(std::shared_ptr<L> listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_listeners.push_back(std::move(listener));
  }
  void RemoveListener(const L* listener) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase_if(m_listeners, [&](const std::shared_ptr<L>& l) { return l.get() == listener; });
  }
  bool HasListeners() {
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_listeners.empty();
  }
  template <class F>
  void Tell(F&& call) {
    std::vector<std::shared_ptr<L>> now;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      now = m_listeners;
    }
    for (const std::shared_ptr<L>& l : now) call(*l);
  }

 private:
  std::mutex m_lock;
  std::vector<std::shared_ptr<L>> m_listeners;
};

class CPortableDeviceActionBase : public IPortableDeviceAction, protected CThreadSynchronizer {
 public:
  void SetTarget(IPortableInfo* identity, IThreadedPortableFileList* files) override;
  // The identity alone (a device without a folder cache).
  void SetTarget(IPortableInfo* identity) { m_identity = identity; }
  // The device's folder cache: after the action ran, the folders it
  // changed that the cache knows are read again into it.
  void SetFileList(IThreadedPortableFileList* list) { m_fileList = list; }
  IThreadedPortableFileList* GetFileList() const { return m_fileList.Get(); }
  IPortableInfo* GetPortableInfo() const override { return m_identity.Get(); }
  void Run(IOvPDevice* device, IThreadedPortableActionList* queue) final;
  void Cancel() override { Finish(false, L""); }
  // 1 for an action that counts as one step of the device's work (a file
  // copied either way, a deletion, a rename), 0 for the others.
  int GetProgressWeight() const override { return m_weight; }
  std::wstring GetDescription() const override { return m_description; }

  // Called on the device thread when the action ended (true: done).
  void SetDoneCallback(std::function<void(bool ok)> callback);
  // Waits up to `timeoutMs` for the end; false on time-out or failure.
  bool WaitDone(unsigned timeoutMs);
  bool IsDone();
  bool Succeeded();
  // The error text of a failed action (empty when it said none).
  std::wstring GetError();

  // Enters a device folder ("\" the root, "\Music\Rock") from the root one
  // folder name at a time; the plug-in's answer of the first folder that
  // cannot be entered, or 1 (empty names between two separators are passed over).
  static int ChangeToDirectory(const std::wstring& path, IOvPDevice* device);
  // Looks for the object `name` in the device's current folder: the
  // plug-in's own look-up, then its folder listing with the names compared
  // without regard to case. 1 with the object (one reference) in `out`;
  // otherwise the look-up's answer (0 for an empty name).
  static int FindObject(IOvPDevice* device, IOvPObject** out, const std::wstring& name);
  // Reads the records of a device folder through the plug-in; false when
  // the folder cannot be entered or listed.
  // `found`, when given, hears each record read, with the records so far.
  static bool ReadFolder(IOvPDevice* device, const std::wstring& path,
                         std::vector<CRCPtr<CPortableFileInfo>>& records,
                         const std::function<void(const std::vector<CRCPtr<CPortableFileInfo>>&)>& found = {});
  // Puts the records into the folder's entry of the cache (made when
  // missing), which tells its listeners once.
  static void StoreFolder(IThreadedPortableFileList* list, const std::wstring& path,
                          const std::vector<CRCPtr<CPortableFileInfo>>& records);

  // Hands a notice to the action's listeners on the GUI thread: the
  // parameter and the action are held until DispatchToListeners ran there.
  // Without a GUI call manager (a program without windows) the listeners
  // are told at once on the calling thread. A null parameter is ignored.
  void PostToListeners(IPortableDeviceActionListenerParameter* parameter);
  // Tells the listeners of the action the parameter's fields; a parameter
  // of another action's class is ignored.
  virtual void DispatchToListeners(IPortableDeviceActionListenerParameter*) {}

 protected:
  // When the action ended, ran or not (true: done): the listener-owning
  // actions post their notice.
  virtual void PostResult(bool) {}
  void OnSynchronize(DWORD argument) override;
  void OnSynchronized(bool ran) override;
  // The work on a listed device; false (with SetError) when it failed.
  virtual bool RunOnDevice(IOvPDevice* device) = 0;
  // The device folders whose content the action changes (read again into
  // the cache when it knows them).
  virtual std::vector<std::wstring> GetChangedFolders() const { return {}; }
  void SetError(std::wstring text) { m_error = std::move(text); }
  void SetDescription(std::wstring text) { m_description = std::move(text); }
  void SetProgressWeight(int weight) { m_weight = weight; }
  // During RunOnDevice: queues a follow-up action aimed at the same device
  // on the running thread; false when it could not be queued.
  bool QueueFollowUp(CPortableDeviceActionBase* action);
  // During RunOnDevice, after a change of the device's content: the
  // device's total and used bytes are stored in the file list (when the
  // action has one and the device tells them).
  void UpdateCapacity(IOvPDevice* device);
  // Adds `file` to the cache's entry of the device folder `folder` (made
  // when missing), which tells its listeners once; nothing without a file
  // list.
  void AddToFileList(CPortableFileInfo* file, const std::wstring& folder);
  // During RunOnDevice: whether the device's actions were cancelled since
  // this one was queued (an action of many steps then stops).
  bool IsCancelRequested();

 private:
  void Finish(bool ok, const std::wstring& error);

  CRCPtr<IPortableInfo> m_identity;
  CRCPtr<IThreadedPortableFileList> m_fileList;
  std::wstring m_description = L"Auf portables Gerät zugreifen";  // string 64744
  int m_weight = 0;
  std::mutex m_lock;
  std::condition_variable m_doneSignal;
  bool m_finishing = false;  // Finish began (it runs once)
  bool m_done = false;
  bool m_ok = false;
  std::wstring m_error;
  std::wstring m_finalError;
  std::function<void(bool)> m_callback;
  IThreadedPortableActionList* m_runningQueue = nullptr;
  // The notices posted and not yet told, in their order.
  std::mutex m_postLock;
  std::deque<CRCPtr<IPortableDeviceActionListenerParameter>> m_posted;
};

}  // namespace portable
