/*
 * Runs an action against a device, refreshes the cached folders it changed, then publishes the
 * outcome once. Run and Cancel both end in Finish, which posts the notice, then wakes the waiters,
 * then calls the callback. m_lock guards the outcome and the callback, m_postLock only the queue
 * of notices. ChangeToDirectory and FindObject work from the device's current folder, while
 * ReadFolder goes back to the root first.
 */
#include "portable/actions/PortableAction.h"

#include <chrono>
#include <cwctype>

#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "portable/devices/PortableThread.h"
#include "portable/plugins/OvPortableFileInfo.h"

namespace portable {

void CPortableDeviceActionBase::Run(IOvPDevice* device, IThreadedPortableActionList* queue) {
  m_error.clear();
  bool ok = false;
  if (device != nullptr) {
    m_runningQueue = queue;
    ok = RunOnDevice(device);
    // The queue pointer holds only while RunOnDevice runs; from here on QueueFollowUp cancels what
    // it is given and IsCancelRequested answers false.
    m_runningQueue = nullptr;
    // A copy that failed part-way changed its folder as well.
    if (m_fileList)
      for (const std::wstring& folder : GetChangedFolders()) {
        IThreadedPortableDirectory* known = nullptr;
        // Folders the cache does not hold are passed over, so the refresh adds no entries for
        // them. The look-up hands over a reference, given back at once because StoreFolder fetches
        // the entry itself.
        if (!m_fileList->FindDirectory(folder, &known)) continue;
        known->Release();
        std::vector<CRCPtr<CPortableFileInfo>> records;
        // A failed read leaves the cached records as they were and does not change the action's
        // result.
        if (ReadFolder(device, folder, records)) StoreFolder(m_fileList.Get(), folder, records);
      }
  } else
    m_error = L"Das Gerät ist nicht mehr verbunden.";
  Finish(ok, m_error);
}

void CPortableDeviceActionBase::SetTarget(IPortableInfo* identity, IThreadedPortableFileList* files) {
  if (identity == nullptr || files == nullptr) return;
  m_identity = identity;
  m_fileList = files;
}

bool CPortableDeviceActionBase::QueueFollowUp(CPortableDeviceActionBase* action) {
  if (action == nullptr) return false;
  // Keeps the action alive through a refused Add, so that Cancel can still be called on it.
  CRCPtr<CPortableDeviceActionBase> hold(action);
  if (m_fileList)
    action->SetTarget(m_identity.Get(), m_fileList.Get());
  else
    action->SetTarget(m_identity.Get());
  if (m_runningQueue == nullptr || !m_runningQueue->Add(action)) {
    // Ends the follow-up at once, so a caller waiting on it does not sit out its time limit.
    action->Cancel();
    return false;
  }
  return true;
}

void CPortableDeviceActionBase::AddToFileList(CPortableFileInfo* file, const std::wstring& folder) {
  if (!m_fileList || file == nullptr) return;
  IThreadedPortableDirectory* made = nullptr;
  if (!m_fileList->GetOrCreateDirectory(folder, &made)) return;
  // Attach takes over the reference handed out by the call before, without counting a second one.
  CRCPtr<IThreadedPortableDirectory> entry = CRCPtr<IThreadedPortableDirectory>::Attach(made);
  if (entry->AddFile(file)) entry->Notify();
}

void CPortableDeviceActionBase::UpdateCapacity(IOvPDevice* device) {
  if (!m_fileList || device == nullptr) return;
  uint64_t total = 0, used = 0;
  if (device->GetCapacity(&total, &used) == kOvPSuccess) m_fileList->SetCapacity(total, used);
}

bool CPortableDeviceActionBase::IsCancelRequested() {
  return m_runningQueue != nullptr && m_runningQueue->IsCancelRequested(m_identity.Get(), GetCancelMark());
}

void CPortableDeviceActionBase::Finish(bool ok, const std::wstring& error) {
  std::function<void(bool)> callback;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The first ending wins: when Cancel came before Run ended, Run's later result and error text
    // are dropped.
    if (m_finishing) return;
    m_finishing = true;
    m_ok = ok;
    // GetError reads this copy under the lock, because the running action writes m_error without
    // it.
    m_finalError = error;
    callback = std::move(m_callback);
  }
  // The notice is posted (or, without a GUI thread, told) before a waiter
  // sees the action done.
  PostResult(ok);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_done = true;
  }
  m_doneSignal.notify_all();
  // Called outside the lock and after m_done is set, so the callback can use IsDone or GetError
  // without a deadlock and finds the action ended.
  if (callback) callback(ok);
}

void CPortableDeviceActionBase::PostToListeners(IPortableDeviceActionListenerParameter* parameter) {
  if (parameter == nullptr) return;
  CRCPtr<IPortableDeviceActionListenerParameter> held(parameter);
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    // Each post adds one notice and asks for one call, and each call takes one from the front. The
    // order therefore holds although the call itself carries no notice.
    m_posted.push_back(held);
  }
  // The post's reference on the action, released once the call ran.
  AddRef();
  if (InvokeInGUIThread(0, 0)) return;
  // Nothing runs calls on a GUI thread: told here, in the order posted.
  OnSynchronize(0);
  OnSynchronized(false);
}

void CPortableDeviceActionBase::OnSynchronize(DWORD) {
  CRCPtr<IPortableDeviceActionListenerParameter> next;
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    if (m_posted.empty()) return;
    next = std::move(m_posted.front());
    m_posted.pop_front();
  }
  // Told after m_postLock is released, so a listener may cause another post.
  DispatchToListeners(next.Get());
}

// Gives back the reference PostToListeners took, whether or not the call ran. The action may be
// destroyed here, so nothing may touch it afterwards.
void CPortableDeviceActionBase::OnSynchronized(bool) { Release(); }

// To be set before the action ends: Finish takes the callback once, and one stored later is not
// called.
void CPortableDeviceActionBase::SetDoneCallback(std::function<void(bool)> callback) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_callback = std::move(callback);
}

bool CPortableDeviceActionBase::WaitDone(unsigned timeoutMs) {
  std::unique_lock<std::mutex> hold(m_lock);
  // The predicate covers spurious wake-ups and an action that ended before the wait began.
  m_doneSignal.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return m_done; });
  return m_done && m_ok;
}

bool CPortableDeviceActionBase::IsDone() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_done;
}

bool CPortableDeviceActionBase::Succeeded() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_done && m_ok;
}

std::wstring CPortableDeviceActionBase::GetError() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_finalError;
}

int CPortableDeviceActionBase::ChangeToDirectory(const std::wstring& path, IOvPDevice* device) {
  std::wstring part;
  // The added separator flushes the last name: "\Music\Rock" enters Music, then Rock, and "\"
  // enters nothing and succeeds. The walk starts in the current folder, so the caller must go to
  // the root first. Folders entered before a refusal are not left again.
  for (wchar_t c : path + L"\\") {
    if (c == L'\\' || c == L'/') {
      if (!part.empty()) {
        int answer = device->ChangeDirectory(part.c_str());
        if (answer != kOvPSuccess) return answer;
      }
      part.clear();
    } else {
      part += c;
    }
  }
  return kOvPSuccess;
}

namespace {

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

int CPortableDeviceActionBase::FindObject(IOvPDevice* device, IOvPObject** out, const std::wstring& name) {
  if (out != nullptr) *out = nullptr;
  if (device == nullptr || out == nullptr || name.empty()) return kOvPFailure;
  int answer = device->GetObject(out, name.c_str());
  if (answer == kOvPSuccess && *out != nullptr) return answer;
  // An object handed out along with a failing answer still carries a reference to give back.
  if (*out != nullptr) (*out)->Release();
  *out = nullptr;
  IOvPObjectEnum* objects = nullptr;
  if (device->EnumObjects(&objects) != kOvPSuccess || objects == nullptr) return answer;
  IOvPObject* object = nullptr;
  while (objects->Next(&object) == kOvPSuccess && object != nullptr) {
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    if (object->GetFileInfo(record.Get(), 0) == kOvPSuccess &&
        SameNameNoCase(static_cast<const wchar_t*>(record->CFileInfo::GetName()), name)) {
      *out = object;
      // The object's reference passes to the caller, so only the enumerator is released.
      objects->Release();
      return kOvPSuccess;
    }
    object->Release();
    // Cleared so that a Next that succeeds without setting it ends the loop instead of reusing a
    // released object.
    object = nullptr;
  }
  objects->Release();
  return answer;
}

bool CPortableDeviceActionBase::ReadFolder(
    IOvPDevice* device, const std::wstring& path, std::vector<CRCPtr<CPortableFileInfo>>& records,
    const std::function<void(const std::vector<CRCPtr<CPortableFileInfo>>&)>& found) {
  records.clear();
  if (device == nullptr) return false;
  // From the root, whatever folder the action before left the device in.
  if (device->SetRootDirectory(L"\\") != kOvPSuccess) device->ChangeDirectory(L"");
  if (ChangeToDirectory(path, device) != kOvPSuccess) return false;
  IOvPObjectEnum* objects = nullptr;
  if (device->EnumObjects(&objects) != kOvPSuccess || objects == nullptr) return false;
  IOvPObject* object = nullptr;
  while (objects->Next(&object) == kOvPSuccess && object != nullptr) {
    CRCPtr<CPortableFileInfo> record(new CPortableFileInfo);
    // An object that does not give its information is left out, and the folder still counts as
    // read.
    if (object->GetFileInfo(record.Get(), 0) == kOvPSuccess) {
      records.push_back(record);
      if (found) found(records);
    }
    object->Release();
    object = nullptr;
  }
  objects->Release();
  return true;
}

void CPortableDeviceActionBase::StoreFolder(IThreadedPortableFileList* list, const std::wstring& path,
                                            const std::vector<CRCPtr<CPortableFileInfo>>& records) {
  if (list == nullptr) return;
  IThreadedPortableDirectory* made = nullptr;
  if (!list->GetOrCreateDirectory(path, &made)) return;
  CRCPtr<IThreadedPortableDirectory> entry = CRCPtr<IThreadedPortableDirectory>::Attach(made);
  // One notice for the whole folder: the records are swapped in quietly.
  entry->ReplaceAll(records);
}

}  // namespace portable
