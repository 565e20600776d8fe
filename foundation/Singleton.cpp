#include "foundation/Singleton.h"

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
  // The list lock is not held while a listener is told, so one may remove
  // itself (or others) while being told; a removed one is not told.
  list->ForEachListener([](IApplicationClosingListener* listener) { listener->OnApplicationClosing(); });
  list->m_bClosing = FALSE;
}

void CApplicationClosingListener::DestroyInstance() { delete g_closingList.exchange(nullptr); }

void SetSingletonFactoryHost(CObject* host) { g_factoryHost = host; }
CObject* GetSingletonFactoryHost() { return g_factoryHost.load(); }
