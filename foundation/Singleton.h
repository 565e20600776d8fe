#pragma once
// Process-wide objects with a common life cycle.
//
// - CApplicationClosingListener: the one list of IApplicationClosingListener
//   objects that the application tells, once, that it is closing. Listeners
//   are told in registration order, from a copy of the list, outside its lock.
// - CSingleton<T, F>: the one object of T, made on first use by a factory
//   (the application object's ISingletonFactory<T> when it has one, else the
//   default CSingletonFactory<T>), published lock-free and destroyed by that
//   same factory when the application closes.

#include <atomic>
#include <type_traits>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Types.h"

class IApplicationClosingListener {
 public:
  virtual void OnApplicationClosing() = 0;

 protected:
  ~IApplicationClosingListener() = default;
};

class CApplicationClosingListener : public CListenerAccu<IApplicationClosingListener> {
 public:
  // Makes the list on first use. Two first calls on different threads at
  // once still yield one list: the list is published with a compare-exchange
  // and the loser's copy is dropped.
  static CApplicationClosingListener* GetInstance();
  // Ignored while the notification runs: a listener that registers then is
  // not told.
  void AddListener(IApplicationClosingListener* listener) override;
  // Removes the listener from the list of this moment; nothing when there is
  // no list (it is not made for that).
  static void RemoveFromCurrent(IApplicationClosingListener* listener);
  // Tells every listener of a copy of the list, in registration order.
  static void NotifyApplicationClosing();
  // Deletes the list; a later GetInstance makes a new, empty one.
  static void DestroyInstance();

  BOOL IsClosing() const { return m_bClosing.load(); }

 private:
  CApplicationClosingListener() = default;
  std::atomic<BOOL> m_bClosing{FALSE};
};

template <class T>
class ISingletonFactory {
 public:
  virtual BOOL Create(T*& object) = 0;
  virtual void Destroy(T*& object) = 0;

 protected:
  virtual ~ISingletonFactory() = default;
};

// The default factory: constructs with the default constructor, deletes
// through the virtual destructor. Stateless; a temporary serves each call.
template <class T>
class CSingletonFactory : public ISingletonFactory<T> {
 public:
  BOOL Create(T*& object) override {
    if constexpr (std::is_default_constructible_v<T>) {
      object = new T();
    } else {
      object = nullptr;  // only the application's factory can make such a T
    }
    return object != nullptr;
  }
  void Destroy(T*& object) override {
    if (object != nullptr) delete object;
    object = nullptr;
  }
};

// The application object, which may implement ISingletonFactory<T> for some
// T (it is asked at run time). Set by the application layer when its object
// exists; null until then, so every singleton uses its default factory.
void SetSingletonFactoryHost(CObject* host);
CObject* GetSingletonFactoryHost();

template <class T, class F = CSingletonFactory<T>>
class CSingleton : public IApplicationClosingListener {
 public:
  static T* GetInstance() {
    T* current = s_pInstance.load();
    if (current != nullptr) return current;
    T* made = nullptr;
    WithFactory([&](ISingletonFactory<T>& factory) { factory.Create(made); });
    T* expected = nullptr;
    if (!s_pInstance.compare_exchange_strong(expected, made) && made != nullptr) {
      // Another thread published first: the factory that made ours frees it.
      WithFactory([&](ISingletonFactory<T>& factory) { factory.Destroy(made); });
    }
    return s_pInstance.load();
  }
  // The instance if it exists; never creates.
  static T* PeekInstance() { return s_pInstance.load(); }

  void OnApplicationClosing() override {
    T* instance = s_pInstance.exchange(nullptr);
    if (instance != nullptr) {
      WithFactory([&](ISingletonFactory<T>& factory) { factory.Destroy(instance); });
    }
  }

 protected:
  CSingleton() { CApplicationClosingListener::GetInstance()->AddListener(this); }
  virtual ~CSingleton() { CApplicationClosingListener::RemoveFromCurrent(this); }

 private:
  template <class Use>
  static void WithFactory(Use&& use) {
    CObject* host = GetSingletonFactoryHost();
    if (auto* own = dynamic_cast<ISingletonFactory<T>*>(host)) {
      use(*own);
      return;
    }
    F fallback;
    use(static_cast<ISingletonFactory<T>&>(fallback));
  }

  static inline std::atomic<T*> s_pInstance{nullptr};
};
