/*
 * Runs the actions queued for one plug-in on a worker thread and keeps the list of devices that
 * plug-in reports. Add counts an action's work and places it in the queue, ThreadMain waits for
 * work, and RunNextAction looks up the device, lends it the progress object for the run and
 * settles the count. Scan actions travel the same queue and come back through OnDeviceFound and
 * OnScanFinished, which post notices to the GUI thread. Start comes first; Stop must come before
 * Join, or the wait would not end.
 */
#include "portable/devices/PortableThread.h"

#include <algorithm>

#include "config/SettingsLibrary.h"
#include "media/GuiThreadCalls.h"
#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "platform/win32/process/Threads.h"
#include "portable/plugins/OvPExtern.h"

namespace portable {

namespace {

// Asks the plug-in for its devices; CPReinitializeDeviceListAction first
// forgets the known ones.
class CPActionScanForDevices : public IPortableAction {
 public:
  void Run(IOvPDevice*, IThreadedPortableActionList* queue) override {
    // The thread's own action: its queue is the thread.
    auto* thread = dynamic_cast<CPortableThread*>(queue);
    if (thread == nullptr) return;
    // Called through the listener interface, whose OnDeviceFound takes the plug-in's raw device.
    IThreadedDeviceFoundListener* found = thread;
    CRCPtr<COvPExtern> host = thread->GetPluginHost();
    if (host) {
      // A fast scan unless the user asked for the intensive one.
      const int fast = g_regPortable_UseIntensiveScan != 0 ? 0 : 1;
      if (IOvPDeviceEnum* devices = host->EnumDevices(fast); devices != nullptr) {
        devices->Reset();
        IOvPDevice* device = nullptr;
        while (devices->Next(&device) == kOvPSuccess && device != nullptr) {
          // OnDeviceFound takes its own reference for a device it keeps, so the one from Next is
          // given back here. Clearing the pointer ends the loop if a later Next reports success
          // without a device.
          found->OnDeviceFound(device);
          device->Release();
          device = nullptr;
        }
        devices->Release();
      }
    }
    // Told even when there is no host or no device list, because the manager counts one end for
    // each scan it queued.
    found->OnScanFinished();
  }
  void Cancel() override {}
};

class CPReinitializeDeviceListAction : public CPActionScanForDevices {
 public:
  void Run(IOvPDevice* device, IThreadedPortableActionList* queue) override {
    // Runs on the worker, so the old entries go between two actions and not in the middle of one.
    if (auto* thread = dynamic_cast<CPortableThread*>(queue)) thread->ClearDevices();
    CPActionScanForDevices::Run(device, queue);
  }
};

}  // namespace

// The reference taken here is given up by ThreadMain at its end, or by the destructor if the
// worker was never started.
CPortableThread::CPortableThread(const std::wstring& pluginPath, int index) : m_index(index) {
  m_host = new COvPExtern(pluginPath.c_str());
  m_host->AddRef();
}

CPortableThread::~CPortableThread() {
  Stop();
  Join();
  // Devices are released before the host, since their Release is plug-in code and needs the
  // library still loaded.
  ClearDevices();
  std::lock_guard<std::mutex> hold(m_hostLock);
  if (m_host != nullptr) m_host->Release();
  m_host = nullptr;
}

void CPortableThread::Start(const std::wstring& name) {
  if (m_worker.joinable()) return;
  // Set before the worker exists, so IsRunning is true from the start and the worker's own false
  // at its end cannot be overwritten. The worker holds a plain this without a reference; the
  // destructor's Stop and Join keep it from outliving the object.
  m_running = true;
  m_worker = std::thread([this, name] {
    SetThreadDescription(GetCurrentThread(), name.c_str());
    ThreadMain();
  });
}

void CPortableThread::Stop() { Close(); }

void CPortableThread::Join() {
  // A thread cannot join itself, so a call from the worker returns at once.
  if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

void CPortableThread::ThreadMain() {
  while (WaitForWork()) RunNextAction();
  // Actions left unrun tell their waiting callers.
  for (auto& action : TakeAll()) action->Cancel();
  // Same order as in the destructor: devices first, then the host they came from.
  ClearDevices();
  CRCPtr<COvPExtern> host;
  {
    std::lock_guard<std::mutex> hold(m_hostLock);
    // Emptied under the lock, so GetPluginHost gives null from here on, but released outside it,
    // because the release may unload the library.
    host = CRCPtr<COvPExtern>::Attach(std::exchange(m_host, nullptr));
  }
  host.Reset();  // may unload the plug-in now or after its retries
  m_running = false;
}

void CPortableThread::RunNextAction() {
  CRCPtr<IPortableAction> action;
  if (!PopFront(action)) return;
  IOvPDevice* device = nullptr;
  CRCPtr<CPortableProgress> progress;
  if (IPortableInfo* identity = action->GetPortableInfo(); identity != nullptr) {
    // The lookup adds a reference, so the device outlives a ClearDevices made by the action
    // itself. If the device is no longer listed, the action still runs, with a null device.
    device = FindDevice(identity, &progress);
    if (device != nullptr && device->SetRootDirectory(L"\\") != kOvPSuccess) device->ChangeDirectory(L"");
  }
  if (device != nullptr) {
    device->SetProgressCallback(progress.Get());
    if (action->IsDeviceAction() && !action->GetDescription().empty()) progress->SetStatusText(action->GetDescription());
  }
  action->Run(device, this);
  if (device != nullptr) {
    // Taken back before the references here go, so the device keeps no pointer to a progress
    // object that may be deleted.
    device->SetProgressCallback(nullptr);
    if (action->IsDeviceAction()) progress->DoneWork(action->GetProgressWeight());
    // Also repairs the counts after a CancelDevice during the run: its Reset set them to 0,
    // DoneWork took them to -1 for a weighted action, and this Reset brings them back to 0.
    if (progress->IsIdle()) progress->Reset();
    device->Release();
  }
  // Out of work: no action is left to carry a cancel mark.
  ResetCancel();
}

bool CPortableThread::Add(IPortableAction* action) {
  if (action == nullptr) return false;
  CRCPtr<CPortableProgress> progress;
  if (action->IsDeviceAction() && action->GetPortableInfo() != nullptr) {
    progress = FindProgress(action->GetPortableInfo());
    if (progress) progress->AddWork(action->GetProgressWeight());
  }
  CRCPtr<IPortableAction> replaced;
  if (!Place(action, replaced)) {
    // The action never ran, so its weight leaves the total too. It is not cancelled here; that is
    // left to the caller, as QueueAction does.
    if (progress) progress->RemoveWork(action->GetProgressWeight());
    return false;
  }
  if (replaced) {
    if (replaced->IsDeviceAction() && replaced->GetPortableInfo() != nullptr)
      if (CRCPtr<CPortableProgress> old = FindProgress(replaced->GetPortableInfo()))
        old->RemoveWork(replaced->GetProgressWeight());
    // An action pushed out of the queue will not run, so anyone waiting for it is told now.
    replaced->Cancel();
  }
  return true;
}

bool CPortableThread::Remove(IPortableAction* action) {
  CRCPtr<IPortableAction> removed = Take(action);
  if (!removed) return false;
  if (removed->GetPortableInfo() != nullptr)
    if (CRCPtr<CPortableProgress> progress = FindProgress(removed->GetPortableInfo())) {
      if (removed->IsDeviceAction()) progress->RemoveWork(removed->GetProgressWeight());
      if (!progress->IsIdle()) progress->Reset();
    }
  removed->Cancel();
  return true;
}

bool CPortableThread::CancelDevice(IPortableInfo* identity) {
  if (identity == nullptr) return false;
  CancelDeviceActions(identity);
  // Drops the counted work in one step, which is why the cancelled actions need no RemoveWork
  // each. A device that is not listed still gives true.
  if (CRCPtr<CPortableProgress> progress = FindProgress(identity)) progress->Reset();
  return true;
}

bool CPortableThread::GetDeviceProgress(IPortableInfo* identity, double* fraction) {
  CRCPtr<CPortableProgress> progress = FindProgress(identity);
  if (!progress) return false;
  // A null fraction turns the call into a plain test of whether the device is listed.
  if (fraction != nullptr) *fraction = progress->GetFraction();
  return true;
}

bool CPortableThread::AddDeviceListener(IPortableInfo* identity, IPortableDeviceListener* listener) {
  CRCPtr<CPortableProgress> progress = FindProgress(identity);
  if (!progress) return false;
  progress->AddListener(listener);
  return true;
}

bool CPortableThread::RemoveDeviceListener(IPortableInfo* identity, IPortableDeviceListener* listener) {
  CRCPtr<CPortableProgress> progress = FindProgress(identity);
  if (!progress) return false;
  progress->RemoveListener(listener);
  return true;
}

bool CPortableThread::HasDevice(IPortableInfo* identity) {
  IOvPDevice* device = FindDevice(identity);
  if (device == nullptr) return false;
  device->Release();
  return true;
}

IOvPDevice* CPortableThread::FindDevice(IPortableInfo* identity, CRCPtr<CPortableProgress>* progress) {
  if (identity == nullptr) return nullptr;
  std::shared_lock<std::shared_mutex> hold(m_deviceLock);
  for (const Entry& e : m_devices) {
    if (identity->IsSame(e.identity.Get())) {
      // Taken while the shared lock is held. ClearDevices needs the exclusive lock to empty the
      // list and releases only afterwards, so the device cannot vanish between the match and this
      // line.
      e.device->AddRef();
      if (progress != nullptr) *progress = e.progress;
      return e.device;
    }
  }
  return nullptr;
}

CRCPtr<CPortableProgress> CPortableThread::FindProgress(IPortableInfo* identity) {
  CRCPtr<CPortableProgress> progress;
  // Only the progress object is wanted, so the device reference that came with it is given back.
  if (IOvPDevice* device = FindDevice(identity, &progress)) device->Release();
  return progress;
}

size_t CPortableThread::GetDeviceCount() {
  std::shared_lock<std::shared_mutex> hold(m_deviceLock);
  return m_devices.size();
}

void CPortableThread::QueueScan() { Add(new CPActionScanForDevices); }

void CPortableThread::QueueReinitialize() { Add(new CPReinitializeDeviceListAction); }

CRCPtr<COvPExtern> CPortableThread::GetPluginHost() {
  // The copy takes its reference under the lock, so ThreadMain cannot drop the host between
  // reading the pointer and counting it.
  std::lock_guard<std::mutex> hold(m_hostLock);
  return CRCPtr<COvPExtern>(m_host);
}

void CPortableThread::AddDevice(IOvPDevice* device, IPortableInfo* identity) {
  device->AddRef();
  std::unique_lock<std::shared_mutex> hold(m_deviceLock);
  m_devices.push_back(Entry{device, CRCPtr<IPortableInfo>(identity), CRCPtr<CPortableProgress>(new CPortableProgress)});
}

void CPortableThread::ClearDevices() {
  std::vector<Entry> old;
  {
    std::unique_lock<std::shared_mutex> hold(m_deviceLock);
    old.swap(m_devices);
  }
  // Released after the lock is gone, because Release runs plug-in code.
  for (Entry& e : old) e.device->Release();
}

void CPortableThread::OnDeviceFound(IOvPDevice* device) {
  if (device == nullptr) return;
  CRCPtr<IPortableInfo> identity(new CPortableInfo);
  // A device without names cannot be matched later, so it is neither listed nor announced.
  if (!static_cast<CPortableInfo*>(identity.Get())->Init(device)) return;
  AddDevice(device, identity.Get());
  PostNotice(new CPTLDeviceFound(identity.Get()));
}

void CPortableThread::OnScanFinished() { PostNotice(new CPTLDeviceScanFinished); }

void CPortableThread::PostNotice(CPortableThreadListenerBase* notice) {
  CRCPtr<CPortableThreadListenerBase> held(notice);
  IGuiThreadCalls* calls = GetGuiThreadCalls();
  if (calls == nullptr) return;
  // The notice holds the thread until the GUI side has run.
  CRCPtr<CPortableThread> self(this);
  calls->Post([self, held] {
    // Read when the notice runs, on the same thread that sets it, so it needs no lock; a notice
    // that arrives after the manager detached itself does nothing.
    IDeviceFoundListener* listener = self->m_listener;
    if (listener == nullptr) return;
    if (auto* found = dynamic_cast<CPTLDeviceFound*>(held.Get()))
      listener->OnDeviceFound(found->identity.Get(), self.Get());
    else if (dynamic_cast<CPTLDeviceScanFinished*>(held.Get()) != nullptr)
      listener->OnScanFinished();
  });
}

}  // namespace portable
