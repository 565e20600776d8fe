#pragma once
// Device actions: the work queued on a plug-in's device thread. An action
// aimed at a device names its identity; the thread finds the device, puts
// it into its root folder and runs the action with it (a null device when
// the device is no longer listed). Callers that need the answer wait for
// it with a time limit or are called back on the device thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "portable/devices/PortableInfo.h"
#include "portable/devices/RCPtr.h"

class IOvPDevice;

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
};

class CPortableDeviceActionBase : public IPortableAction {
 public:
  void SetTarget(IPortableInfo* identity) { m_identity = identity; }
  IPortableInfo* GetPortableInfo() const override { return m_identity.Get(); }
  void Run(IOvPDevice* device, CPortableThread* thread) final;
  void Cancel() override { Finish(false, L""); }
  bool IsDeviceAction() const override { return true; }
  int GetProgressWeight() const override { return 1; }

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
  // cannot be entered, or 1.
  static int EnterFolder(IOvPDevice* device, const std::wstring& path);

 protected:
  // The work on a listed device; false (with SetError) when it failed.
  virtual bool RunOnDevice(IOvPDevice* device) = 0;
  void SetError(std::wstring text) { m_error = std::move(text); }

 private:
  void Finish(bool ok, const std::wstring& error);

  CRCPtr<IPortableInfo> m_identity;
  std::mutex m_lock;
  std::condition_variable m_doneSignal;
  bool m_done = false;
  bool m_ok = false;
  std::wstring m_error;
  std::wstring m_finalError;
  std::function<void(bool)> m_callback;
};

}  // namespace portable
