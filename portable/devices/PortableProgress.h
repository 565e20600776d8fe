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

// The notices of a device's progress, posted to the GUI thread: one
// counted object per notice.
class IPortableProgressListenerParamBase : public CRefCounted {
 public:
  ~IPortableProgressListenerParamBase() override = default;
};
class CPortableProgressListenerParamOnProgress : public IPortableProgressListenerParamBase {
 public:
  CPortableProgressListenerParamOnProgress(double f, int p) : fraction(f), pending(p) {}
  double fraction;
  int pending;
};
class CPortableProgressListenerParamOnBusy : public IPortableProgressListenerParamBase {};
class CPortableProgressListenerParamOnReady : public IPortableProgressListenerParamBase {};
class CPortableProgressListenerParamOnError : public IPortableProgressListenerParamBase {
 public:
  explicit CPortableProgressListenerParamOnError(std::wstring t) : text(std::move(t)) {}
  std::wstring text;
};
class CPortableProgressListenerParamOnStatus : public IPortableProgressListenerParamBase {
 public:
  explicit CPortableProgressListenerParamOnStatus(std::wstring t) : text(std::move(t)) {}
  std::wstring text;
};

// A device's progress as the program sees it: the plug-in's callback, the
// counted work, the fraction and status text, and the listeners.
class IPortableProgress : public CUserInterfaceCallback {
 public:
  virtual void AddWork(int weight) = 0;
  virtual void RemoveWork(int weight) = 0;
  virtual void DoneWork(int weight) = 0;
  virtual void Reset() = 0;
  virtual double GetFraction() = 0;
  virtual void SetStatusText(const std::wstring& text) = 0;
  virtual std::wstring GetStatusText() = 0;
  virtual void AddListener(IPortableDeviceListener* listener) = 0;
  virtual void RemoveListener(IPortableDeviceListener* listener) = 0;

 protected:
  ~IPortableProgress() = default;
};

class CPortableProgress : public CRefCounted, public IPortableProgress {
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
  void AddWork(int weight) override;
  void RemoveWork(int weight) override;
  void DoneWork(int weight) override;
  void Reset() override;
  bool IsBusy() const { return m_busy.load() != 0; }
  bool IsIdle() const { return m_pending.load() <= 0; }
  double GetFraction() override;
  void PostProgress();
  void SetStatusText(const std::wstring& text) override;
  void ClearStatusText();
  std::wstring GetStatusText() override;

  // Listeners are called only on the GUI thread; one removed there is not
  // called any more.
  void AddListener(IPortableDeviceListener* listener) override;
  void RemoveListener(IPortableDeviceListener* listener) override;

 private:
  // Hands the notice to the GUI thread (nothing without one).
  void Post(IPortableProgressListenerParamBase* notice);
  void PostBusyOrReady();
  void PostStatus();
  void PostProgressOnly();
  // Tells the listeners what the notice says.
  void Dispatch(IPortableProgressListenerParamBase* notice);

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
