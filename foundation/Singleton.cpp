#include "foundation/Singleton.h"

#include <vector>

namespace {
std::atomic<CApplicationClosingListener*> g_closingList{nullptr};
std::atomic<CObject*> g_factoryHost{nullptr};
}  // namespace

CApplicationClosingListener* CApplicationClosingListener::GetInstance() {
  CApplicationClosingListener* current = g_closingList.load();
  if (current != nullptr) return current;
  auto* made = new CApplicationClosingListener();
  CApplicationClosingListener* expected = nullptr;
  if (!g_closingList.compare_exchange_strong(expected, made)) {
    delete made;
    return expected;
  }
  return made;
}

void CApplicationClosingListener::AddListener(IApplicationClosingListener* listener) {
  if (m_bClosing.load()) return;
  CListenerAccu<IApplicationClosingListener>::AddListener(listener);
}

void CApplicationClosingListener::RemoveFromCurrent(IApplicationClosingListener* listener) {
  CApplicationClosingListener* list = g_closingList.load();
  if (list != nullptr) list->RemoveListener(listener);
}

void CApplicationClosingListener::NotifyApplicationClosing() {
  CApplicationClosingListener* list = GetInstance();
  list->m_bClosing = TRUE;
  // The lock is held only while the list is copied; listeners are told
  // outside it, so one may remove itself (or others) while being told.
  const std::vector<IApplicationClosingListener*> copy = list->CopyListeners();
  for (IApplicationClosingListener* listener : copy) listener->OnApplicationClosing();
  list->m_bClosing = FALSE;
}

void CApplicationClosingListener::DestroyInstance() { delete g_closingList.exchange(nullptr); }

void SetSingletonFactoryHost(CObject* host) { g_factoryHost = host; }
CObject* GetSingletonFactoryHost() { return g_factoryHost.load(); }
