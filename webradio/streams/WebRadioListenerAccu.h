#pragma once
// The listener list of the web radio: listeners of one interface in the
// order they were added (each at most once), under a recursive lock that a
// call of all of them holds, so a listener may add or remove listeners -
// itself too - while it is called.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

template <class I>
class CWebRadioListenerAccu {
 public:
  void RemoveAll() {
    std::lock_guard<std::recursive_mutex> lock(m_ListenerLock);
    m_Listeners.clear();
  }
  void AddListener(I* listener) {
    std::lock_guard<std::recursive_mutex> lock(m_ListenerLock);
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
      m_Listeners.push_back(listener);
  }
  void RemoveListener(I* listener) {
    std::lock_guard<std::recursive_mutex> lock(m_ListenerLock);
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
  }
  size_t GetListenerCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_ListenerLock);
    return m_Listeners.size();
  }

 protected:
  // Calls `call` with every listener in order; the count is read again
  // after each call, so one that removes itself does not make the next one
  // be skipped twice or called on a freed slot.
  template <class F>
  void CallListeners(F&& call) {
    std::lock_guard<std::recursive_mutex> lock(m_ListenerLock);
    for (size_t i = 0; i < m_Listeners.size(); ++i) {
      I* listener = m_Listeners[i];
      call(listener);
      if (i < m_Listeners.size() && m_Listeners[i] != listener) --i;
    }
  }

 private:
  mutable std::recursive_mutex m_ListenerLock;
  std::vector<I*> m_Listeners;
};
