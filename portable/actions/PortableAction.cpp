#include "portable/actions/PortableAction.h"

#include <chrono>

#include "platform/outside/IOvPU/OvPInterfaces.h"

namespace portable {

void CPortableDeviceActionBase::Run(IOvPDevice* device, CPortableThread*) {
  m_error.clear();
  bool ok = false;
  if (device != nullptr)
    ok = RunOnDevice(device);
  else
    m_error = L"Das Gerät ist nicht mehr verbunden.";
  Finish(ok, m_error);
}

void CPortableDeviceActionBase::Finish(bool ok, const std::wstring& error) {
  std::function<void(bool)> callback;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_done) return;
    m_done = true;
    m_ok = ok;
    m_finalError = error;
    callback = std::move(m_callback);
  }
  m_doneSignal.notify_all();
  if (callback) callback(ok);
}

void CPortableDeviceActionBase::SetDoneCallback(std::function<void(bool)> callback) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_callback = std::move(callback);
}

bool CPortableDeviceActionBase::WaitDone(unsigned timeoutMs) {
  std::unique_lock<std::mutex> hold(m_lock);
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

int CPortableDeviceActionBase::EnterFolder(IOvPDevice* device, const std::wstring& path) {
  std::wstring part;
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

}  // namespace portable
