#pragma once
// CPortableProgress: one per listed device. Towards the plug-in it is the
// progress callback handed to the device before each action; towards the
// program it counts the device's queued and running actions, gives one
// overall fraction and a status text, and tells the device's listeners on
// the GUI thread.
//
// Lock order: the progress lock is never held while a listener is called
// or a notice is posted.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "portable/devices/RCPtr.h"

namespace portable {

// What a device tells its listeners, on the GUI thread.
class IPortableDeviceListener {
 public:
  virtual void OnNotify() {}
  virtual void OnError(const std::wstring& text, int code) {
    (void)text;
    (void)code;
  }
  virtual void OnProgress(double fraction, int pending) {
    (void)fraction;
    (void)pending;
  }
  virtual void OnStatus(const std::wstring& text) { (void)text; }
  virtual void OnReady() {}
  virtual void OnBusy() {}

 protected:
  ~IPortableDeviceListener() = default;
};

class CPortableProgress : public CRefCounted, public CUserInterfaceCallback {
 public:
  CPortableProgress();

  // ---- the plug-in's side ----
  void SetTitle(const wchar_t* text) override;
  void SetItem(const wchar_t* text, int minimum, int maximum) override;
  void SetPosition(int position) override;
  // The go-on flag, which it sets again.
  int Continue() override;
  void Error(const wchar_t* text) override;

  // ---- the program's side ----
  void AddWork(int weight);
  void RemoveWork(int weight);
  void DoneWork(int weight);
  void Reset();
  bool IsBusy() const { return m_busy.load() != 0; }
  bool IsIdle() const { return m_pending.load() <= 0; }
  double GetFraction();
  void PostProgress();
  void SetStatusText(const std::wstring& text);
  void ClearStatusText();
  std::wstring GetStatusText();

  // Listeners are called only on the GUI thread; one removed there is not
  // called any more.
  void AddListener(IPortableDeviceListener* listener);
  void RemoveListener(IPortableDeviceListener* listener);

 private:
  enum class ENotice { Progress, Busy, Ready, Error, Status };
  void Post(ENotice kind, double fraction = 0, int pending = 0, std::wstring text = {});
  void PostBusyOrReady();
  void PostStatus();
  void PostProgressOnly();
  void Dispatch(ENotice kind, double fraction, int pending, const std::wstring& text);

  std::mutex m_lock;
  int m_remaining = 0;
  int m_total = 0;
  std::atomic<int> m_pending{0};
  std::atomic<int> m_busy{0};
  double m_position = 0, m_itemMin = 0, m_itemMax = 100;
  std::atomic<bool> m_goOn{true};
  std::atomic<bool> m_customStatus{true};
  std::wstring m_itemText, m_title, m_errorText, m_statusText;

  std::mutex m_listenerLock;
  std::vector<IPortableDeviceListener*> m_listeners;
};

}  // namespace portable
