#pragma once
// Device actions: the work queued on a plug-in's device thread. An action
// aimed at a device names its identity; the thread finds the device, puts
// it into its root folder and runs the action with it (a null device when
// the device is no longer listed). Callers that need the answer wait for
// it with a time limit or are called back on the device thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "portable/devices/PortableFileList.h"
#include "portable/devices/PortableInfo.h"
#include "portable/devices/RCPtr.h"

class IOvPDevice;
class IOvPObject;

namespace portable {

class CPortableThread;

class IPortableAction : public CRefCounted {
 public:
  virtual void Run(IOvPDevice* device, CPortableThread* thread) = 0;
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

class CPortableDeviceActionBase : public IPortableAction {
 public:
  void SetTarget(IPortableInfo* identity) { m_identity = identity; }
  // The device's folder cache: after the action ran, the folders it
  // changed that the cache knows are read again into it.
  void SetFileList(IThreadedPortableFileList* list) { m_fileList = list; }
  IThreadedPortableFileList* GetFileList() const { return m_fileList.Get(); }
  IPortableInfo* GetPortableInfo() const override { return m_identity.Get(); }
  void Run(IOvPDevice* device, CPortableThread* thread) final;
  void Cancel() override { Finish(false, L""); }
  bool IsDeviceAction() const override { return true; }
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

 protected:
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
  bool m_done = false;
  bool m_ok = false;
  std::wstring m_error;
  std::wstring m_finalError;
  std::function<void(bool)> m_callback;
  CPortableThread* m_runningThread = nullptr;
};

}  // namespace portable
