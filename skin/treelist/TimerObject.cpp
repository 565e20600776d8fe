#include "skin/treelist/TimerObject.h"

#include "platform/win32/user/Timers.h"
#include "skin/drawing/UILanguage.h"

namespace {
int g_instances = 0;
COVTimerObject::Registry* g_registry = nullptr;
}  // namespace

COVTimerObject::COVTimerObject() {
  if (g_instances > 0) throw COVTextException(L"COVTimerObject::COVTimerObject (): More than one instance requested. \n");
  ++g_instances;
  if (!g_registry) g_registry = new Registry();
}

COVTimerObject::~COVTimerObject() {
  --g_instances;
  if (g_instances == 0 && g_registry) {
    while (!g_registry->empty()) {
      auto it = g_registry->begin();
      ::KillTimer(nullptr, it->first);
      g_registry->erase(it);
    }
    delete g_registry;
    g_registry = nullptr;
  }
}

int COVTimerObject::GetInstanceCount() { return g_instances; }

COVTimerObject::Registry* COVTimerObject::GetRegistry() { return g_registry; }
